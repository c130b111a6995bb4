// The host layer's halftone: a 16 x 16 ordered-dither threshold matrix of our own (the
// recursive Bayer arrangement: every threshold 0 to 255 once, so a level of L sets L * 256 / 255
// of the 256 cells) that turns a grey level into pixels of a 1-bpp or 4-bpp target, aligned to
// a halftone origin.
#pragma once

#include "os/win32k/wintypes.h"

namespace engrast {

constexpr LONG kHalftoneSide = 16;

// The threshold (0 to 255) of cell (x, y) of the matrix laid from origin (ox, oy).
BYTE HalftoneThreshold(LONG x, LONG y, LONG ox, LONG oy);

// A grey level 0 (black) to 255 (white) as the pixel value at (x, y) of a target of 1 bit (the
// default palette: 1 is white) or 4 bits (a grey ramp of 16 levels, dithered between the two
// nearest).
// Levels are spread over the 256 cells so that white sets them all: at level * 256 / 255 a
// white of 255 leaves no black dot in the cell of threshold 255.
inline ULONG HalftonePixel(ULONG level, ULONG bpp, BYTE threshold) {
  if (bpp == 1) return level * 256 / 255 > threshold ? 1 : 0;
  return (level * 15 + threshold * 255 / 256) / 255;
}

}  // namespace engrast
