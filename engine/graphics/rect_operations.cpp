// Rectangle intersection.
#include "engine/graphics/rect_operations.h"

#include <algorithm>

void IntersectRectangles(const GRect& a, GRect& out, const GRect& b) {
  GRect common;
  common.left = std::max(a.left, b.left);
  common.top = std::max(a.top, b.top);
  common.right = std::min(a.right, b.right);
  common.bottom = std::min(a.bottom, b.bottom);
  out = IsEmptyRect(common) ? GRect() : common;
}
