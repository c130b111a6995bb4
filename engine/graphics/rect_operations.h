// Rectangle arithmetic shared by clipping and the raster pipeline.
#pragma once

#include <vector>

#include "engine/graphics/rect.h"

// Empty when it has no width or no height.
inline bool IsEmptyRect(const GRect& r) { return r.left >= r.right || r.top >= r.bottom; }
inline bool SameRect(const GRect& a, const GRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline int32_t RectWidth(const GRect& r) { return int32_t(r.right) - r.left; }
inline int32_t RectHeight(const GRect& r) { return int32_t(r.bottom) - r.top; }

// The common part of a and b, or all four zero when they do not overlap.
void IntersectRectangles(const GRect& a, GRect& out, const GRect& b);
// Bounds narrowed clip by clip: `b` cuts `bounds` when they are known, or becomes them.
inline void NarrowBounds(GRect& bounds, bool& known, const GRect& b) {
  if (known) {
    GRect both;
    IntersectRectangles(bounds, both, b);
    bounds = both;
  } else {
    bounds = b;
    known = true;
  }
}
// The smallest rectangle holding every one of `rectangles`; false for an empty list, which
// bounds nothing.
bool BoundsOfRectangles(const std::vector<GRect>& rectangles, GRect& bounds);
// Each of `rectangles` cut to `area`, in order, those left empty dropped.
std::vector<GRect> CutRectanglesToArea(const std::vector<GRect>& rectangles, const GRect& area);
