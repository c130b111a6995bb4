// Strokes thinner than a pixel in a glyph filled at pixel centres.  A glyph's outline filled
// by the centre rule loses a stem or bar that runs between two rows or columns of centres: at
// a few dots high a "|" or the bar of a "-" vanishes.  A font's own rasteriser keeps it (its
// dropout control), and so does the printer that draws a downloaded font: a page of text
// reduced onto a sheet prints every thin stroke.
#pragma once

#include <functional>
#include <vector>

#include "os/win32k/eng_objects.h"

// A closed polygon in 28.4 units (its last point joins its first).
using DropoutFigure = std::vector<POINTFIX>;

// The figures' curves (cubic Béziers, as a path holds them) flattened to within about a quarter
// pixel, each figure closed; the points put through `map` first.  False when memory runs out.
bool FlattenedFigures(PATHOBJ* path, const std::function<POINTFIX(POINTFIX)>& map, std::vector<DropoutFigure>* out);

// The pixels that the figures (filled by the winding rule) keep beyond the centre rule, within
// pixels [0, area.cx) x [0, area.cy).  Along each row of centres and each column of centres, a
// stretch inside the figures that holds no centre lies between two neighbouring pixels; when
// neither is inked (`inked`, which sees the centre fill and what was kept before) the one
// whose centre is nearer the stretch's middle is inked (`ink`), as a font's rasteriser keeps a
// stroke it would otherwise drop.  Work is the figures' edges times the rows and columns of the
// area they span.  False when memory runs out.
bool KeepThinStrokes(const std::vector<DropoutFigure>& figures, SIZEL area,
                     const std::function<bool(LONG x, LONG y)>& inked, const std::function<void(LONG x, LONG y)>& ink);
