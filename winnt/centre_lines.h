// Pixel centres as the engine's fill finds them, for the scans that walk a glyph's outline across
// the lines of centres (the dropout rule and the kept glyph forms): a line's crossings are
// worked out the same way by both, so that what one keeps the other would have drawn.
#pragma once

#include <cstdint>

// The first pixel whose centre (16p + 8 in 28.4) lies at or after v, as the centre fill finds it.
inline int64_t FirstCentreAtOrAfter(int64_t v) {
  const int64_t w = v - 8;
  return w >= 0 ? (w + 15) / 16 : -((-w) / 16);
}

// An outline's edge turned so that v runs across the lines of centres and u along them.
struct CentreEdge {
  int64_t u0, v0, u1, v1;  // v0 < v1
  int dir;
};

// Where an edge crosses a line of centres, and which way it winds.
struct CentreCrossing {
  int64_t u;
  int dir;
};
