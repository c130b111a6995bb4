// A clip path cut to a rectangle of the page.
#pragma once

#include "engine/graphics/rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A point of a flattened figure, in dots.
struct PathPoint {
  double x;
  double y;
};
// A closed figure of straight lines: the last point joins the first, as a fill closes it.
using PathFigure = std::vector<PathPoint>;

// The path's figures as its fill sees them, curves and ellipses flattened to within a quarter
// dot as the cut flattens them; figures of fewer than three points enclose nothing and are
// left out.  False when a member is of a kind the walk does not know.
bool FlattenPath(GPathGraphic& path, std::vector<PathFigure>* figures);

// The path moved by (dx, dy) dots, flattened into closed figures of straight lines; a new path
// the caller owns, or null when a member is of a kind the walk does not know or without memory.
GPathGraphic* MovedPath(GPathGraphic& path, int32_t dx, int32_t dy);
