// The threshold matrix, built once: M(2n) = [[4M, 4M + 2], [4M + 3, 4M + 1]] from M(1) = [0].
#include "os/win32k/eng_halftone.h"

namespace engrast {

namespace {

struct Matrix {
  BYTE cells[kHalftoneSide][kHalftoneSide] = {};
  Matrix() {
    for (LONG y = 0; y < kHalftoneSide; ++y) {
      for (LONG x = 0; x < kHalftoneSide; ++x) {
        ULONG value = 0;
        // Two bits a level, from the coarsest quadrant to the finest.
        for (LONG bit = 0; bit < 4; ++bit) {
          ULONG bx = (x >> bit) & 1, by = (y >> bit) & 1;
          ULONG quadrant = by == 0 ? (bx == 0 ? 0 : 2) : (bx == 0 ? 3 : 1);
          value |= quadrant << (2 * (3 - bit));
        }
        cells[y][x] = static_cast<BYTE>(value);
      }
    }
  }
};

const Matrix& TheMatrix() {
  static const Matrix matrix;
  return matrix;
}

}  // namespace

BYTE HalftoneThreshold(LONG x, LONG y, LONG ox, LONG oy) {
  LONG cx = (x - ox) % kHalftoneSide, cy = (y - oy) % kHalftoneSide;
  if (cx < 0) cx += kHalftoneSide;
  if (cy < 0) cy += kHalftoneSide;
  return TheMatrix().cells[cy][cx];
}

}  // namespace engrast
