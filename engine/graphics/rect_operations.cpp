// Rectangle intersection.
#include "engine/graphics/rect_operations.h"

#include <algorithm>

// Works edge by edge: an intersection takes the larger left and top and the smaller right and
// bottom, a union the reverse. Cutting a list intersects each entry with the area and drops the
// empty results.
void IntersectRectangles(const GRect& a, GRect& out, const GRect& b) {
  GRect common;
  common.left = std::max(a.left, b.left);
  common.top = std::max(a.top, b.top);
  common.right = std::min(a.right, b.right);
  common.bottom = std::min(a.bottom, b.bottom);
  // Spans 0 to 10 and 20 to 30 give left 20 and right 10, which counts as empty.
  out = IsEmptyRect(common) ? GRect() : common;
}

bool BoundsOfRectangles(const std::vector<GRect>& rectangles, GRect& bounds) {
  if (rectangles.empty()) return false;
  GRect united = rectangles.front();
  for (const GRect& r : rectangles) {
    united.left = std::min(united.left, r.left);
    united.top = std::min(united.top, r.top);
    united.right = std::max(united.right, r.right);
    united.bottom = std::max(united.bottom, r.bottom);
  }
  // Written only here, so an empty list leaves the caller's value untouched.
  bounds = united;
  return true;
}

std::vector<GRect> CutRectanglesToArea(const std::vector<GRect>& rectangles, const GRect& area) {
  std::vector<GRect> inside;
  inside.reserve(rectangles.size());
  for (const GRect& r : rectangles) {
    GRect cut;
    IntersectRectangles(r, cut, area);
    if (!IsEmptyRect(cut)) inside.push_back(cut);
  }
  return inside;
}
