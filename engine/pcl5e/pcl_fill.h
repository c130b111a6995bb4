// The fill state of the PCL 5e generator beyond the GL/2 state it shares: the colours the
// printer holds for the pen and the brush in each print mode, and the fill types and levels.
#pragma once

#include <cstdint>

// A raster paint kind that is never filled from the pattern cache.
constexpr int32_t kPaintRasterNoCache = 3;

// GL/2 fill types and shading levels.
constexpr int32_t kGL2FillSolid = 1;
constexpr int32_t kGL2FillShading = 10;
constexpr int32_t kGL2FillUserPattern = 22;
constexpr int32_t kGL2ShadingBlack = 100;
constexpr int32_t kGL2ShadingWhite = 0;

// A colour the printer holds and the print mode it was sent at (10: none).
struct GPcl5eColourSent {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t printMode = 10;
  // Cleared when the printer's colour is no longer known: the next colour goes out.
  bool known = true;

  bool Holds(uint8_t r, uint8_t g, uint8_t b) const { return known && red == r && green == g && blue == b; }
};
