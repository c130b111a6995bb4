// The byte that fills raster rows with white, for rows an image owes its header after its
// raster pipeline stopped early: every bit set for direct grey and RGB (white is the highest
// value there); with a palette, the index of its lightest entry repeated across the byte.
#pragma once

#include "engine/graphics/color.h"
#include "engine/graphics/palette.h"

#include <cstddef>
#include <cstdint>

inline uint8_t WhiteFillByte(GPaletteTable* palette, uint8_t bitsPerPixel, bool indexed) {
  if (!indexed || !palette || bitsPerPixel == 0 || bitsPerPixel > 8) return 0xFF;
  const size_t entries = size_t(1) << bitsPerPixel;
  size_t lightest = 0;
  int best = -1;
  for (size_t i = 0; i < entries && i < palette->Count(); ++i) {
    const GRGBColor* entry = DynCast<GRGBColor>(palette->At(i));
    if (!entry) continue;
    const int sum = entry->GetRed() + entry->GetGreen() + entry->GetBlue();
    if (sum > best) {
      best = sum;
      lightest = i;
    }
  }
  uint8_t fill = 0;
  for (int shift = 0; shift < 8; shift += bitsPerPixel) fill = uint8_t(fill | (lightest << shift));
  return fill;
}
