// What the drawing entries make of a complex clip that the device does not take: a stroked
// path cut into its visible pieces, a filled rectangle exchanged with the clip's outline, and a
// region of stacked rectangles as one outline path.
#pragma once

#include "os/win32k/eng_objects.h"
#include "winnt/cosmetic_dashes.h"

// The paths and clips the entries make for one call are deleted when the call ends.
struct PathOwner {
  PATHOBJ* path;
  ~PathOwner() { EngDeletePath(path); }
};

struct ClipOwner {
  CLIPOBJ* clip;
  ~ClipOwner() { EngDeleteClip(clip); }
};

// The pieces of the path's lines that the clip leaves visible, each a move and one line, in a
// new path; null when nothing is visible (or no memory is left: *failed is then set).  A
// cosmetic styled line's pieces are its visible dashes, laid in the device's style steps from
// the style state GDI hands with each line: they are to be drawn without the style.
PATHOBJ* ClipLinesToPath(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla, const CosmeticStyleSteps& steps,
                         bool* failed);

// Whether the path is one closed axis-parallel rectangle (four points, or five whose last
// repeats the first, in one record without curves); its device rectangle, ordered, in *rect.
bool IsClosedRectanglePath(PATHOBJ* ppo, RECTL* rect);

// Whether GDI's clip leaves nothing of the bounds (device pixels, right and bottom excluded)
// visible: such a drawing is done without sending anything.
bool ClippedAway(const CLIPOBJ* pco, const RECTL& bounds);

// The pixels a path may touch: its bounds, widened by half the pen and a pixel of rounding on
// each side when it is stroked.
RECTL PathReach(PATHOBJ* ppo, const LINEATTRS* line, bool stroked);

// Adds the rectangle [x0, x1) x [y0, y1) as a closed figure, every one turning the same way.
bool AddRectangle(PATHOBJ* path, LONG x0, LONG y0, LONG x1, LONG y1);

// A new rectangular clip object of the given bounds; null when no memory is left.
CLIPOBJ* MakeRectangleClip(const RECTL& bounds);

// The outline of a region whose rectangles stack one under the other, each touching the
// previous one's bottom and overlapping it horizontally, as one closed figure in 28.4; null for
// any other region or one whose outline needs more than 509 points on a side.
PATHOBJ* RegionToOutlinePath(CLIPOBJ* pco);
