// Comparing and printing device points and rectangles in test expectations, and building
// point lists from literals.
#pragma once

#include "engine/graphics/point_list.h"
#include "engine/graphics/rect.h"

#include <ostream>
#include <vector>

// Lets test assertions compare device points and rectangles coordinate by coordinate and print
// them on failure, and turns literal vectors into point lists.
inline bool operator==(const GPoint16& a, const GPoint16& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const GPoint16& a, const GPoint16& b) { return !(a == b); }
inline bool operator==(const GRect& a, const GRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// type it prints.
inline void PrintTo(const GPoint16& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const GRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

typedef std::vector<GPoint16> Points;

inline GPointList OwningList(const Points& points) { return GPointList::Copy(points.data(), uint32_t(points.size())); }

// Keep the vector alive and unchanged while the list is in use.
inline GPointList ReferringList(const Points& points) {
  return GPointList::Refer(points.data(), uint32_t(points.size()));
}
