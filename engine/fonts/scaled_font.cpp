// A font viewed at a page scale: scaled metrics and glyph images enlarged or reduced pixel by
// pixel, each source pixel becoming the block of destination pixels its scaled edges span.
#include "engine/fonts/scaled_font.h"

#include "engine/fonts/bitmap_font.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Factors from settings may be anything: only a positive finite factor scales.
GReal UsableFactor(GReal factor) {
  // Replacing a zero, negative or non-finite factor by 1 leaves the view with positive factors, so
  // scaled edges never run backwards: Scale(j + 1) is at least Scale(j), which the block spans in
  // GetGlyphBitmap rely on.
  if (!factor.IsFinite() || !(factor > GReal(0.0f))) return GReal(1.0f);
  return factor;
}

// 1.0 by its stored value, not by closeness.
bool IsOne(GReal factor) { return factor == GReal(1.0f); }

// The integer part of value x factor, computed in the engine's real.
int64_t Scale(int64_t value, GReal factor) { return Trunc(GReal(static_cast<int32_t>(value)) * factor).ToLong(); }

// A scaled metric in its 16-bit field: extreme factors stop at the field's ends.
int16_t Scale16(int16_t value, GReal factor) {
  // The value is compared in 64 bits before it is narrowed: a height of 20000 at factor 2 gives
  // 40000, which a plain cast would turn into -25536; here it stops at 32767.
  const int64_t scaled = Scale(value, factor);
  if (scaled > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (scaled < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(scaled);
}

// Sets the bits from `from` up to, not including, `to` of a row, most significant bit leftmost.
void SetBits(uint8_t* row, int64_t from, int64_t to) {
  // Single bits up to the next byte boundary. For from 3 and to 20 this sets bits 3 to 7, the
  // memset below fills byte 1, and the last loop sets bits 16 to 19.
  while (from < to && (from & 7)) {
    row[from >> 3] |= static_cast<uint8_t>(0x80 >> (from & 7));
    ++from;
  }
  if (to - from >= 8) {
    std::memset(row + (from >> 3), 0xFF, static_cast<size_t>((to - from) >> 3));
    from += (to - from) & ~int64_t(7);
  }
  for (; from < to; ++from) row[from >> 3] |= static_cast<uint8_t>(0x80 >> (from & 7));
}

}  // namespace

GScaledFont::GScaledFont(GFont* font, GReal xFactor, GReal yFactor)
    : font_(font), xFactor_(UsableFactor(xFactor)), yFactor_(UsableFactor(yFactor)) {}

GFontDownloadRecord* GScaledFont::GetDownloadRecord() const { return font_->GetDownloadRecord(); }

int16_t GScaledFont::GetXResolution() const { return font_->GetXResolution(); }

int16_t GScaledFont::GetResolution() const { return font_->GetResolution(); }

uint16_t GScaledFont::GetFirstChar() const { return font_->GetFirstChar(); }

uint16_t GScaledFont::GetLastChar() const { return font_->GetLastChar(); }

GAngle GScaledFont::GetBaselineAngle() const { return font_->GetBaselineAngle(); }

const RWCString& GScaledFont::GetFaceName() const { return font_->GetFaceName(); }

int16_t GScaledFont::GetHeight() const {
  const int16_t height = font_->GetHeight();
  // A factor of exactly 1 gives the font's height without a trip through GReal.
  return IsOne(yFactor_) ? height : Scale16(height, yFactor_);
}

void GScaledFont::GetInfo(GFontInfo& out) const {
  out.Assign(font_->GetInfo());
  // The fields not scaled below keep the font's own values at any factor.
  if (IsOne(xFactor_) && IsOne(yFactor_)) return;
  out.ascent = Scale16(out.ascent, yFactor_);
  out.internalLeading = Scale16(out.internalLeading, yFactor_);
  out.externalLeading = Scale16(out.externalLeading, yFactor_);
  out.height = Scale16(out.height, yFactor_);
  out.averageWidth = Scale16(out.averageWidth, xFactor_);
  out.maxWidth = Scale16(out.maxWidth, xFactor_);
}

uint32_t GScaledFont::GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                     GByteBuffer** out) {
  // Cleared before anything can fail, so each early return without an image leaves the caller a
  // null pointer.
  if (out) *out = nullptr;
  GGlyphBitmapPlacement own;
  // The source dimensions are needed for the scaling even when the caller wants no placement, so a
  // local one stands in.
  GGlyphBitmapPlacement& place = placement ? *placement : own;
  GBitmapFont* font = DynCast<GBitmapFont>(font_);
  // Images come from a GBitmapFont only; another kind of font gives size 0 and a zeroed placement.
  if (!font) {
    place = GGlyphBitmapPlacement();
    return 0;
  }
  if (IsOne(xFactor_) && IsOne(yFactor_)) return font->GetGlyphBitmap(code, cacheFlag, placement, out);

  GByteBuffer* sourceBuffer = nullptr;
  // From here until the end, place holds the unscaled placement: the source row length and row
  // count are read from it, so the scaled values must not be stored before the image is done.
  const uint32_t sourceSize = font->GetGlyphBitmap(code, cacheFlag, &place, &sourceBuffer);
  std::unique_ptr<GByteBuffer> source(sourceBuffer);
  const int64_t x = Scale(place.x, xFactor_);
  const int64_t y = Scale(place.y, yFactor_);
  const int64_t width = Scale(place.rowBits, xFactor_);
  const int64_t rows = Scale(place.rows, yFactor_);
  // Checked before the image size is worked out and before the four values are narrowed to 16 bits
  // at the end.
  if (!GBitmapFontManager::FitsPlacement(x, y, width, rows)) {
    place = GGlyphBitmapPlacement();
    return 0;
  }
  const int64_t rowBytes = GBitmapFontManager::RowBytes(width);
  uint32_t size = 0;
  // Without a source image the size stays 0 and no buffer is made, but the placement is still
  // scaled.
  if (sourceSize && source && source->GetData() && place.rowBits > 0 && place.rows > 0) {
    size = static_cast<uint32_t>(rowBytes * rows);
    // The trailing parentheses zero the memory, so only set pixels need writing. A reduction can
    // bring the size to 0, as one row at factor 0.5 does; then an empty buffer is made without
    // pixel memory.
    std::unique_ptr<uint8_t[]> image(size ? new (std::nothrow) uint8_t[size]() : nullptr);
    GByteBuffer* buffer = (image || !size) ? new (std::nothrow) GByteBuffer(image.get(), size, 1) : nullptr;
    if (!buffer) {
      place = GGlyphBitmapPlacement();
      return 0;
    }
    // The buffer holds the pixels from here on. Until this point the unique_ptr would free them if
    // the buffer could not be made.
    image.release();
    const int64_t sourceBits = place.rowBits;
    const int64_t sourceRowBytes = GBitmapFontManager::RowBytes(sourceBits);
    // Only rows wholly inside the font's buffer are read.
    const int64_t sourceRows = std::min<int64_t>(place.rows, source->GetSize() / sourceRowBytes);
    std::vector<int64_t> columns(static_cast<size_t>(sourceBits) + 1);
    // Pixel j covers columns[j] up to columns[j + 1], hence one edge more than there are pixels.
    // At 1.5, three pixels have the edges 0, 1, 3, 4 and become 1, 2 and 1 wide.
    for (int64_t j = 0; j <= sourceBits; ++j) columns[static_cast<size_t>(j)] = std::min(Scale(j, xFactor_), width);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    uint8_t* destination = buffer->GetData();
    for (int64_t v = 0; v < sourceRows; ++v) {
      const int64_t first = Scale(v, yFactor_);
      const int64_t end = std::min(Scale(v + 1, yFactor_), rows);
      // A reduction can leave a source row no destination row: at 0.5, row 0 spans 0 to 0 and is
      // skipped, while row 1 spans 0 to 1 and is drawn.
      if (first >= end) continue;
      std::fill(row.begin(), row.end(), uint8_t(0));
      const uint8_t* sourceRow = source->GetData() + v * sourceRowBytes;
      for (int64_t j = 0; j < sourceBits; ++j) {
        if (sourceRow[j >> 3] & (0x80 >> (j & 7))) {
          SetBits(row.data(), columns[static_cast<size_t>(j)], columns[static_cast<size_t>(j) + 1]);
        }
      }
      // The widened row is built once and copied to each destination row it spans.
      for (int64_t r = first; r < end; ++r) std::memcpy(destination + r * rowBytes, row.data(), row.size());
    }
    // A caller that passes no out still gets the size and placement of the image.
    if (out) {
      *out = buffer;
    } else {
      delete buffer;
    }
  }
  place.x = static_cast<int16_t>(x);
  place.y = static_cast<int16_t>(y);
  // The row width reported is that of the stored row, padding bits included, not the bare scaled
  // width.
  place.rowBits = static_cast<int16_t>(rowBytes * 8);
  place.rows = static_cast<int16_t>(rows);
  return size;
}
