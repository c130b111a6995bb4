// The part of a picture with transparency that GDI lets through to the page: the driver draws
// pictures opaque, so the host clips a picture to its opaque pixels, and what lies beneath the
// transparent ones stays on the page as it is.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>
#include <vector>

namespace trvhost {

// The device rectangles covered by the pixels of a width x height picture (alpha one byte a
// pixel, top-down) that are drawn when the picture lands on `target` (stretched to it):
// opaque pixels, none of the fully transparent ones, and of the partly transparent ones a
// share of rows as large as their opacity (an ordered line screen over 16 rows), so that the
// picture and what lies beneath mix in proportion.  Rows with the same runs are joined into
// one rectangle.
std::vector<RECTL> OpaqueRegion(const uint8_t* alpha, LONG width, LONG height, const RECTL& target);

// The rectangles of `region` cut to each rectangle of `clip`, empty pieces left out.
std::vector<RECTL> IntersectRegions(const std::vector<RECTL>& region, const std::vector<RECTL>& clip);

}  // namespace trvhost
