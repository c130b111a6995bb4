// Whole-degree angles and integer lengths of vectors in device space, as the text output
// measures a realised font's transform with them.
#pragma once

#include <cstdint>

// floor(tan((i + 0.5) degrees) x 65536) for i = 0..89: the boundaries between whole degrees.
extern const int32_t kHalfDegreeTangents[90];

// The direction of (a, b) in whole degrees, 0 to 359, counted clockwise from the b axis
// ((0, 5) is 0, (5, 0) is 90, (1, -1) is 135).  Components beyond 16 bits are halved together
// first; the degree comparison is exact in 64 bits.
int32_t VectorAngle(int32_t a, int32_t b);

// The smallest integer r with r x r at least x x x + y x y (the length rounded up), exactly |x|
// or |y| when the other is 0.
uint32_t VectorLength(int32_t x, int32_t y);
