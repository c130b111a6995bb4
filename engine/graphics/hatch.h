// Hatch patterns: the six fixed 8 x 8 one-bit images of hatched brushes, with a two-colour
// palette whose first colour draws the lines.
#pragma once

#include "engine/graphics/bitmap.h"
#include "engine/graphics/color.h"

// Hatch styles; any other value gives the cross.
constexpr int32_t kHatchHorizontal = 0;
constexpr int32_t kHatchVertical = 1;
constexpr int32_t kHatchDiagonalDown = 2;  // top left to bottom right
constexpr int32_t kHatchDiagonalUp = 3;    // top right to bottom left
constexpr int32_t kHatchDiagonalCross = 4;
constexpr int32_t kHatchCross = 5;

// A hatch pattern is a bitmap in every respect: its class id is the bitmap's, and it is stored
// and restored as a bitmap.  It is not registered with the factory, whose entry for the id
// must stay the bitmap's own, so that every stored bitmap restores the same way.
class GHatchPattern : public GBitmap {
 public:
  static constexpr RWClassID kClassId = GBitmapId;
  GHatchPattern() = default;
  // The style's 8 x 8 image: 0 bits take palette entry 0 (first), 1 bits entry 1 (second).
  GHatchPattern(int32_t style, const GRGBColor& first, const GRGBColor& second);
  GHatchPattern(const GHatchPattern& other) = default;
  GHatchPattern& operator=(const GHatchPattern& other) = default;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  bool IsKindOf(RWClassID id) const override;

  // The eight pattern bytes of a style, top row first, leftmost pixel in the high bit.
  static const uint8_t* PatternBytes(int32_t style);
};
