// A clip path cut to a rectangle of the page.
#pragma once

#include "engine/graphics/rect.h"

class GPathGraphic;

enum class PathCut {
  kWithin,      // the path lies inside the rectangle: nothing to cut
  kCut,         // *cut holds the part of the path inside the rectangle
  kOutside,     // nothing of the path lies inside the rectangle
  kUncuttable,  // a member the cut does not know (an arc, a rounded corner): keep the path
};

// The part of a clip path inside `area`, as closed figures of straight lines that enclose the
// same points inside the area under either fill rule: each figure is cut on its own, what it
// has past an edge replaced by a run along that edge, which winds around no point inside.
// Curves and ellipses are flattened to within a quarter dot first.  With kCut, *cut is a new
// path without attributes that the caller owns.
PathCut CutPathToArea(GPathGraphic& path, const GRect& area, GPathGraphic** cut);
