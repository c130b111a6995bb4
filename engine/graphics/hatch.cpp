// Hatch patterns.
#include "engine/graphics/hatch.h"

#include "engine/graphics/palette.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kPatterns[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // horizontal line, two rows thick
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // vertical line, two columns thick
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // diagonal, top left to bottom right
    {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E},  // diagonal, top right to bottom left
    {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72},  // diagonal cross
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // cross
};

GBitmapDescription HatchDescription(int32_t style, const GRGBColor& first, const GRGBColor& second) {
  GBitmapDescription description;
  description.bounds = GRect{0, 0, 8, 8};
  description.bitsPerPlane = 1;
  description.planes = 1;
  description.rowAlignment = 1;
  uint8_t* data = new (std::nothrow) uint8_t[8];
  RWTPtrOrderedVector<GColor> colors(2);
  colors.append(const_cast<GRGBColor*>(&first));
  colors.append(const_cast<GRGBColor*>(&second));
  GPaletteTable* palette = new (std::nothrow) GPaletteTable(colors);
  if (!data || !palette) {
    // Without memory for eight bytes the pattern is an image without pixels.
    delete[] data;
    delete palette;
    description.bounds = GRect{};
    return description;
  }
  std::memcpy(data, GHatchPattern::PatternBytes(style), 8);
  description.ownsData = 1;
  description.data = data;
  description.dataSize = 8;
  description.palette = palette;
  return description;
}

}  // namespace

GHatchPattern::GHatchPattern(int32_t style, const GRGBColor& first, const GRGBColor& second)
    : GBitmap(HatchDescription(style, first, second)) {}

const uint8_t* GHatchPattern::PatternBytes(int32_t style) {
  if (style < kHatchHorizontal || style > kHatchDiagonalCross) return kPatterns[kHatchCross];
  return kPatterns[style];
}

RWCollectable* GHatchPattern::newSpecies() const { return new GHatchPattern; }
RWCollectable* GHatchPattern::copy() const { return new GHatchPattern(*this); }
bool GHatchPattern::IsKindOf(RWClassID id) const { return GBitmap::IsKindOf(id); }
