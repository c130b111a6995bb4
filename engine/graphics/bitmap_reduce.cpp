// Colour reduction of bitmaps: small true-colour images to palette images, two-colour palette
// images to one bit per pixel.
#include "engine/graphics/bitmap.h"

#include "engine/graphics/palette.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// A new owning bitmap of one plane, alignment 1, component order 1, over (0, 0, width, height).
GBitmap MakePaletteImage(std::unique_ptr<uint8_t[]> pixels, uint32_t size, uint8_t bits, int16_t width, int16_t height,
                         GPaletteTable* palette) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = pixels.release();
  description.dataSize = size;
  description.rowAlignment = 1;
  description.bounds = GRect{0, 0, width, height};
  description.bitsPerPlane = bits;
  description.planes = 1;
  description.componentOrder = 1;
  description.palette = palette;
  return GBitmap(description);
}

// The 24-bit image as 8-bit indices into the colours met, in order of first meeting; an
// empty handle when it has too many pixels or colours, or a row cannot be read.
GBitmap IndexColors(const GBitmap& image) {
  const GRect bounds = image.GetBounds();
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return GBitmap();
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kReduceColorsMaxPixels) return GBitmap();
  const uint32_t size = static_cast<uint32_t>(width * height);
  std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[size]);
  if (!indices) return GBitmap();
  std::vector<uint8_t> row(image.GetRowBytes(bounds.left, bounds.right));
  // Colours as 0xRRGGBB: every colour met is made with alpha 255, so comparing the three bytes
  // is the colours' own equality.
  std::vector<uint32_t> seen;
  seen.reserve(kReduceColorsMaxColors);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t length = image.GetScanLine(row.data(), bounds.left, bounds.right, bounds.top + y, kRowKindColor);
    if (length < 3 * static_cast<uint32_t>(width)) return GBitmap();
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = &row[3 * x];
      const uint32_t color = (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[0];
      size_t index = 0;
      while (index < seen.size() && seen[index] != color) ++index;
      if (index == seen.size()) {
        if (seen.size() == kReduceColorsMaxColors) return GBitmap();
        seen.push_back(color);
      }
      indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
    }
  }
  RWTPtrOrderedVector<GColor> colors(seen.size());
  std::vector<std::unique_ptr<GRGBColor>> owned;
  for (uint32_t color : seen) {
    owned.emplace_back(new GRGBColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                     static_cast<uint8_t>(color), 255));
    colors.append(owned.back().get());
  }
  GPaletteTable* palette = new (std::nothrow) GPaletteTable(colors);
  if (!palette) return GBitmap();
  return MakePaletteImage(std::move(indices), size, 8, static_cast<int16_t>(width), static_cast<int16_t>(height),
                          palette);
}

// An 8-bit palette image of at most two colours as one bit per pixel (index 0 clear, any
// other set); an empty handle when it does not qualify.
GBitmap ToOneBit(const GBitmap& image) {
  GPaletteTable* palette = image.GetPalette();
  if (!palette || palette->Count() >= 3 || image.GetBitsPerPixel() != 8) return GBitmap();
  const GRect bounds = image.GetBounds();
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return GBitmap();
  const uint32_t stride = static_cast<uint32_t>(width + 7) / 8;
  const uint64_t size = static_cast<uint64_t>(stride) * static_cast<uint32_t>(height);
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size]());
  if (!bits) return GBitmap();
  std::vector<uint8_t> row(image.GetRowBytes(bounds.left, bounds.right));
  for (int32_t y = 0; y < height; ++y) {
    if (image.GetScanLine(row.data(), bounds.left, bounds.right, bounds.top + y, kRowKindColorSwapped) <
        static_cast<uint32_t>(width)) {
      return GBitmap();
    }
    uint8_t* out = bits.get() + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] != 0) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  GPaletteTable* copy = static_cast<GPaletteTable*>(palette->copy());
  return MakePaletteImage(std::move(bits), static_cast<uint32_t>(size), 1, static_cast<int16_t>(width),
                          static_cast<int16_t>(height), copy);
}

}  // namespace

void GBitmap::ReduceColors(GBitmap& result) const {
  result = *this;
  if (IsNull() || GetBitsPerPixel() <= 7) return;
  GBitmap reduced = *this;
  if (GetBitsPerPixel() == 24) {
    GBitmap indexed = IndexColors(*this);
    if (indexed.IsNull()) return;
    reduced = indexed;
  }
  GBitmap oneBit = ToOneBit(reduced);
  result = oneBit.IsNull() ? reduced : oneBit;
}
