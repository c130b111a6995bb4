// Glyph images cut from their 32-bit row padding to rows of whole bytes.
#include "engine/fonts/glyph_rows.h"

#include <algorithm>
#include <cstring>

namespace glyph_rows {

namespace {

// Bytes of a glyph-image row of `bits` pixels padded to 32 bits.
int64_t PaddedRowBytes(int32_t bits) { return (int64_t(bits) + 31) / 32 * 4; }

}  // namespace

int32_t SendWidth(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width) {
  if (rowBits <= 0) return 1;
  const int64_t rowBytes = PaddedRowBytes(rowBits);
  // Only rows the image wholly holds are scanned; a null image or a negative row count gives none.
  const int64_t usableRows = std::min<int64_t>(std::max(rows, 0), image ? size / rowBytes : 0);
  int32_t ink = 0;
  for (int64_t r = 0; r < usableRows; ++r) {
    const uint8_t* row = image + r * rowBytes;
    // Runs from the row's end and stops once the bytes left could not pass the widest ink so far.
    for (int64_t b = rowBytes - 1; b >= 0 && 8 * (b + 1) > ink; --b) {
      if (!row[b]) continue;
      int32_t bit = 7;
      while (!(row[b] & (0x80 >> bit))) --bit;
      // For byte 2 holding 0x50 the lowest set bit is at position 3 from the left, so the ink
      // reaches 16 + 3 + 1 = 20 pixels.
      ink = std::max(ink, int32_t(8 * b + bit + 1));
      break;
    }
  }
  return std::min(std::max({ink, width, 1}), rowBits);
}

std::vector<uint8_t> Pack(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width) {
  if (rowBits <= 0 || rows <= 0 || width <= 0) return {};
  // Keeps a packed row no longer than a padded one, so the copy below stays inside its source row.
  width = std::min(width, rowBits);
  const int64_t rowBytes = PaddedRowBytes(rowBits);
  const size_t packedRowBytes = size_t(width + 7) / 8;
  std::vector<uint8_t> packed(packedRowBytes * size_t(rows), 0);
  const int64_t usableRows = std::min<int64_t>(rows, image ? size / rowBytes : 0);
  // Keeps the pixels used in the last byte: width 10 uses 2, giving 0xC0, and width 8 uses all,
  // giving 0xFF.
  const uint8_t lastMask = uint8_t(0xFF00 >> (((width - 1) & 7) + 1));
  for (int64_t r = 0; r < usableRows; ++r) {
    uint8_t* target = packed.data() + size_t(r) * packedRowBytes;
    std::memcpy(target, image + r * rowBytes, packedRowBytes);
    target[packedRowBytes - 1] &= lastMask;
  }
  return packed;
}

}  // namespace glyph_rows
