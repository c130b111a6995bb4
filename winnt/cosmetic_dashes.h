// A cosmetic (one-pixel) styled line cut into its dashes where GDI lays them: GDI counts a
// cosmetic style in steps along each line's major axis, one step a pixel, where the printers
// measure dashes along the line's length.  On a diagonal the two part ways (a 45-degree dash
// is 1.41 times longer under GDI), so the driver sends the dashes themselves, as open lines of
// a solid pen.
#pragma once

#include <functional>

#include "os/win32k/eng_objects.h"

// The device's style steps: a style unit is `den` steps; a pixel along a line whose major axis
// is x (or y) advances `x` (or `y`) steps.  The values GDIINFO reports.
struct CosmeticStyleSteps {
  LONG x = 1;
  LONG y = 1;
  LONG den = 1;
};

// Whether the line attributes are those of a cosmetic pen with a style array (the only pens cut
// here; the alternate style keeps its one-pixel dashes).
bool IsCosmeticStyled(const LINEATTRS* line);

// The path's dashes as open figures, the style running on from segment to segment and figure to
// figure from the style state in `line`, which is left where the path ends, as GDI leaves it.
// Each dash runs from the start of its first pixel to the start of the pixel after its last,
// turning with the figure where it runs through a vertex.  Curves are flattened as GDI flattens
// them for a cosmetic pen.  Dashes are laid only within `window` (pixels, a pixel more on each
// side), where they may be seen: the style steps through the rest of a far line at once, so a
// line across the whole coordinate range costs what its visible part costs.  Null when the path
// is not cut: a style of nothing but zeros (solid), or steps that are not usable; null with
// *failed set when memory ran out.  The answer belongs to the caller (EngDeletePath).
PATHOBJ* CosmeticDashPath(PATHOBJ* path, LINEATTRS* line, const CosmeticStyleSteps& steps, const RECTL& window,
                          bool* failed);
// The dashes among pixels [first, last] of one line whose pixel 0 stands at GDI's style state
// `state` (the state a clip line carries), each pixel advancing the style by the steps of the
// line's major axis (x when `alongX`): `dash` is called with the first and last pixel of each.
// False when the style draws no dashes (nothing but zeros): the run is then solid.
bool CosmeticRunDashes(const LINEATTRS& line, const CosmeticStyleSteps& steps, LONG state, bool alongX, LONG first,
                       LONG last, const std::function<void(LONG, LONG)>& dash);

// The same over the whole coordinate range.
PATHOBJ* CosmeticDashPath(PATHOBJ* path, LINEATTRS* line, const CosmeticStyleSteps& steps, bool* failed);
