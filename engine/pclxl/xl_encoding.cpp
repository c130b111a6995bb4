// The PCL XL image compression table and photograph test.
#include "engine/pclxl/xl_encoding.h"

#include "engine/graphics/bitmap_description.h"
#include "engine/graphics/rect_operations.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kSmallestSide = 40;
constexpr int32_t kSmallestPerimeterHalf = 100;
constexpr uint32_t kSampledRows = 16;
// Differences of 224 and more are sharp edges; this many of them make a drawing, not a photograph.
constexpr int kFirstSharpStep = 224;
constexpr uint32_t kMostSharpSteps = 230;

}  // namespace

XLImageEncoding XLEncodingFor(int16_t compression, bool pattern, bool photograph) {
  if (pattern) return {XLRowEncoder::kRaw, 0};
  switch (compression) {
    case 1:
    case 2:
      return {XLRowEncoder::kPackBits, 1};
    case 4:
    // Settings 8 and 16 once chose an adaptive mode numbered 5, which the protocol does not
    // define and interpreters refuse; delta rows are the protocol's nearest.
    case 8:
    case 16:
      return {XLRowEncoder::kDeltaRow, 3};
    case 512:
      return photograph ? XLImageEncoding{XLRowEncoder::kJpeg, 2} : XLImageEncoding{XLRowEncoder::kDeltaRow, 3};
    default:
      return {XLRowEncoder::kRaw, 0};
  }
}

// Each sampled pixel is compared with the pixel before it, channel by channel: comparing every
// byte with the byte before it would set red against green within one pixel and call a flat
// pure red sharp.
bool XLIsPhotograph(const GBitmap& bitmap, const GRect& source, int16_t compressionMode) {
  if (RectWidth(source) <= kSmallestSide || RectHeight(source) <= kSmallestSide) return false;
  const GRect bounds = bitmap.GetBounds();
  const int32_t width = RectWidth(bounds);
  const int32_t height = RectHeight(bounds);
  if (bitmap.IsNull() || width <= kSmallestSide || height <= kSmallestSide ||
      width + height <= kSmallestPerimeterHalf || bitmap.GetBitsPerPixel() != 24)
    return false;
  if (compressionMode != 0) return true;

  const uint32_t rowBytes = 3 * uint32_t(width);
  std::vector<uint8_t> row(rowBytes);
  uint32_t counters[256] = {};
  const int32_t step = height < int32_t(kSampledRows) ? 1 : height / int32_t(kSampledRows);
  for (int32_t y = 0; y < height; y += step) {
    if (bitmap.GetScanLine(row.data(), bounds.left, bounds.right, bounds.top + y, kRowKindColor) < rowBytes) continue;
    for (uint32_t at = 3; at < rowBytes; ++at) ++counters[std::abs(int(row[at]) - int(row[at - 3]))];
    uint32_t sharp = 0;
    for (int difference = kFirstSharpStep; difference < 256; ++difference) sharp += counters[difference];
    if (sharp >= kMostSharpSteps) return false;
  }
  return true;
}
