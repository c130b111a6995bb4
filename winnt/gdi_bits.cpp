// Source bitmaps of the bit-block transfers.
#include "winnt/gdi_bits.h"

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"

#include "engine/graphics/color.h"
#include "engine/graphics/lzw.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/palette.h"

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace {

uint64_t PaddedRow(LONG width, uint8_t bitsPerPixel) { return ((uint64_t(width) * bitsPerPixel + 31) / 32) * 4; }

// The engine's layout: rows padded to 32 bits and following each other in the bits GDI
// allocated, in the direction lDelta says.
bool HasEngineLayout(const SURFOBJ& so, uint8_t bpp) {
  const uint64_t row = PaddedRow(so.sizlBitmap.cx, bpp);
  const int64_t delta = so.lDelta;
  if (!so.pvBits || !so.pvScan0 || uint64_t(delta < 0 ? -delta : delta) != row) return false;
  if (uint64_t(so.cjBits) < row * uint64_t(so.sizlBitmap.cy)) return false;
  const bool topDown = delta > 0;
  const uint8_t* first = static_cast<const uint8_t*>(so.pvBits);
  const uint8_t* scan0 = static_cast<const uint8_t*>(so.pvScan0);
  return topDown ? scan0 == first : scan0 == first + row * uint64_t(so.sizlBitmap.cy - 1);
}

// The bytes of a row that hold pixels.
uint64_t UsedBytes(LONG width, uint8_t bpp) { return (uint64_t(width) * bpp + 7) / 8; }

const uint8_t* SourceRow(const SURFOBJ& so, LONG y) {
  return static_cast<const uint8_t*>(so.pvScan0) + int64_t(y) * so.lDelta;
}

uint32_t GetPixel(const uint8_t* row, LONG x, uint8_t bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return 0;
  }
}

void SetPixel(uint8_t* row, LONG x, uint8_t bpp, uint32_t value) {
  if (bpp == 1) {
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = value ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
  } else {
    uint8_t& byte = row[x >> 1];
    byte = (x & 1) ? uint8_t((byte & 0xF0) | (value & 0x0F)) : uint8_t((byte & 0x0F) | (value << 4));
  }
}

// One row, mirrored left to right when asked.
void CopyRow(uint8_t* to, const uint8_t* from, LONG width, uint8_t bpp, bool mirror, uint64_t rowBytes) {
  if (!mirror) {
    // Only the padding is cleared: a picture's rows are most of a page's memory traffic.
    const uint64_t used = UsedBytes(width, bpp);
    std::memcpy(to, from, used);
    std::memset(to + used, 0, rowBytes - used);
    return;
  }
  std::memset(to, 0, rowBytes);
  if (bpp >= 8) {
    const uint32_t size = bpp / 8;
    for (LONG x = 0; x < width; ++x) std::memcpy(to + uint64_t(x) * size, from + uint64_t(width - 1 - x) * size, size);
    return;
  }
  for (LONG x = 0; x < width; ++x) SetPixel(to, x, bpp, GetPixel(from, width - 1 - x, bpp));
}

GColor* EntryColour(ULONG entry, USHORT destinationType) {
  // An RGB palette keeps red in the low byte; the others hold device colours 0x00RRGGBB.
  if (destinationType & PAL_RGB)
    return new (std::nothrow) GRGBColor(uint8_t(entry), uint8_t(entry >> 8), uint8_t(entry >> 16), 255);
  return new (std::nothrow) GRGBColor(uint8_t(entry >> 16), uint8_t(entry >> 8), uint8_t(entry), 255);
}

}  // namespace

RunLengthSourceCopy::~RunLengthSourceCopy() {
  if (locked_) EngUnlockSurface(locked_);
  // The copy was made for this call only; its deletion cannot fail in a way the call could use.
  if (bitmap_) (void)EngDeleteSurface(bitmap_);
}

SURFOBJ* RunLengthSourceCopy::Expand(SURFOBJ* source) {
  if (!source || (source->iBitmapFormat != BMF_4RLE && source->iBitmapFormat != BMF_8RLE)) return source;
  const SIZEL size = source->sizlBitmap;
  if (size.cx <= 0 || size.cy <= 0 || size.cx > kMaxSourceSide || size.cy > kMaxSourceSide) return source;
  bitmap_ = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap_) return nullptr;
  locked_ = EngLockSurface(bitmap_);
  if (!locked_) return nullptr;
  XLATEOBJ keepIndices{};
  keepIndices.flXlate = XO_TRIVIAL;
  RECTL whole = {0, 0, size.cx, size.cy};
  POINTL origin = {0, 0};
  if (!EngCopyBits(locked_, source, nullptr, &keepIndices, &whole, &origin)) return nullptr;
  return locked_;
}

uint8_t SourceBitsPerPixel(ULONG format) { return static_cast<uint8_t>(EngBitsPerPixel(format)); }

SourceUse ClassifySource(const SURFOBJ* so) {
  if (!so) return SourceUse::Refuse;
  const LONG width = so->sizlBitmap.cx;
  const LONG height = so->sizlBitmap.cy;
  if (width == 0 || height == 0) return SourceUse::Nothing;
  const uint8_t bpp = SourceBitsPerPixel(so->iBitmapFormat);
  if (bpp == 0 || width < 0 || height < 0 || width > kMaxSourceSide || height > kMaxSourceSide || !so->pvScan0) {
    return SourceUse::Refuse;
  }
  const int64_t delta = so->lDelta < 0 ? -int64_t(so->lDelta) : int64_t(so->lDelta);
  return uint64_t(delta) < UsedBytes(width, bpp) ? SourceUse::Refuse : SourceUse::Draw;
}

GPaletteTable* MakeTranslationPalette(XLATEOBJ* xlo, uint8_t bpp) {
  if (!xlo || xlo->cEntries == 0 || bpp >= 16) return nullptr;
  // More entries than the pixels can index are never read.
  const ULONG count = xlo->cEntries < (1u << bpp) ? xlo->cEntries : (1u << bpp);
  const ULONG* table = xlo->pulXlate ? xlo->pulXlate : XLATEOBJ_piVector(xlo);
  RWTPtrOrderedVector<GColor> none(1);
  std::unique_ptr<GPaletteTable> palette(new (std::nothrow) GPaletteTable(none));
  if (!palette) return nullptr;
  for (ULONG i = 0; i < count; ++i) {
    GColor* colour = EntryColour(table ? table[i] : XLATEOBJ_iXlate(xlo, i), xlo->iDstType);
    if (!colour) return nullptr;
    palette->Append(colour);
  }
  return palette.release();
}

GBitmap MakeGdiSourceBitmap(SURFOBJ* so, XLATEOBJ* translation, const GSourceBitmapRequest& request) {
  if (!so) return GBitmap();
  const uint8_t bpp = SourceBitsPerPixel(so->iBitmapFormat);
  const LONG width = so->sizlBitmap.cx;
  const LONG height = so->sizlBitmap.cy;
  if (bpp == 0 || width <= 0 || height <= 0 || width > kMaxSourceSide || height > kMaxSourceSide || !so->pvScan0) {
    return GBitmap();
  }
  const uint64_t row = PaddedRow(width, bpp);
  // Rows closer together than their pixels would be read past their end.
  const int64_t delta = so->lDelta < 0 ? -int64_t(so->lDelta) : int64_t(so->lDelta);
  if (uint64_t(delta) < UsedBytes(width, bpp)) return GBitmap();
  GBitmapDescription description;
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
  description.bitsPerPlane = bpp;
  description.planes = 1;
  const bool borrow = !request.copyPixels && !request.flipX && HasEngineLayout(*so, bpp);
  if (borrow) {
    description.data = static_cast<uint8_t*>(so->pvBits);
    description.dataSize = uint32_t(row * uint64_t(height));
    description.bottomUp = (so->lDelta < 0) != request.flipY ? 1 : 0;
  } else {
    uint8_t* data = new (std::nothrow) uint8_t[row * uint64_t(height)];
    if (!data) return GBitmap();
    for (LONG y = 0; y < height; ++y)
      CopyRow(data + row * uint64_t(y), SourceRow(*so, y), width, bpp, request.flipX, row);
    description.ownsData = 1;
    description.data = data;
    description.dataSize = uint32_t(row * uint64_t(height));
    description.bottomUp = request.flipY ? 1 : 0;
  }
  description.palette = MakeTranslationPalette(translation, bpp);
  return GBitmap(description);
}

bool SourceBitmapMatches(const GBitmap& bitmap, SURFOBJ* so, const GPaletteTable* palette, bool flipY) {
  if (bitmap.IsNull() || !so || !so->pvScan0) return false;
  const int64_t delta = so->lDelta < 0 ? -int64_t(so->lDelta) : int64_t(so->lDelta);
  const uint8_t bpp = SourceBitsPerPixel(so->iBitmapFormat);
  const GRect bounds = bitmap.GetBounds();
  // A copy holds the source's rows in their order; pixels first read in place and copied when a
  // command kept them hold the rows as GDI's bits do, last row first for a bottom-up surface.
  const bool rowsReversed = so->lDelta < 0 && bitmap.IsBottomUp() != (flipY ? 1 : 0);
  if (bpp == 0 || bitmap.GetBitsPerPixel() != bpp || bounds.right != so->sizlBitmap.cx ||
      bounds.bottom != so->sizlBitmap.cy || (!rowsReversed && bitmap.IsBottomUp() != (flipY ? 1 : 0))) {
    return false;
  }
  const GPaletteTable* own = bitmap.GetPalette();
  if ((own == nullptr) != (palette == nullptr) || (own && !own->IsEqualTo(palette))) return false;
  const uint64_t row = PaddedRow(so->sizlBitmap.cx, bpp);
  if (uint64_t(delta) < UsedBytes(so->sizlBitmap.cx, bpp)) return false;
  const uint8_t* data = bitmap.GetData();
  if (!data || bitmap.GetDataSize() < row * uint64_t(so->sizlBitmap.cy)) return false;
  const LONG height = so->sizlBitmap.cy;
  for (LONG y = 0; y < height; ++y) {
    const uint8_t* source = SourceRow(*so, rowsReversed ? height - 1 - y : y);
    if (std::memcmp(data + row * uint64_t(y), source, UsedBytes(so->sizlBitmap.cx, bpp)) != 0) return false;
  }
  return true;
}

namespace {

constexpr uint64_t kSmallestCompressed = 12;
// What the compressed form must save: the size word and one byte.
constexpr uint64_t kCompressionSaving = 5;

}  // namespace

GBitmap MakeStoredPageBitmap(const GBitmap& source, StoredPageColour colour) {
  if (source.IsNull()) return GBitmap();
  const GRect bounds = source.GetBounds();
  const int32_t width = int32_t(bounds.right) - bounds.left;
  const int32_t height = int32_t(bounds.bottom) - bounds.top;
  if (width <= 0 || height <= 0) return GBitmap();
  // A printer that prints colour gets the colour back from the held page: its rows stay three
  // bytes a pixel (blue, green, red, as GDI's own), where grey output needs only one.
  const bool keepColour = colour == StoredPageColour::kKeep && source.GetBitsPerPixel() == 24;
  const uint64_t used = uint64_t(width) * (keepColour ? 3 : 1);
  const uint64_t row = (used + 3) & ~uint64_t(3);
  const uint64_t raw = row * uint64_t(height);
  // The data size of a bitmap is 32 bits: a larger source cannot be held.
  if (raw > UINT32_MAX) return GBitmap();
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[raw]);
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[source.GetRowBytes(bounds.left, bounds.right) + 4]);
  if (!rows || !line) return GBitmap();
  std::memset(rows.get(), 0, raw);
  const int32_t kind = keepColour ? kRowKindColor : kRowKindGrey;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t n = source.GetScanLine(line.get(), bounds.left, bounds.right, bounds.top + y, kind);
    if (n < used) return GBitmap();
    std::memcpy(rows.get() + row * uint64_t(y), line.get(), size_t(used));
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
  description.bitsPerPlane = keepColour ? 24 : 8;
  description.planes = 1;
  description.compression = kBitmapUncompressed;
  description.data = rows.get();
  description.dataSize = uint32_t(raw);
  // Colour rows stay raw: the held page's store codes a band's rows as differences from the row
  // above in one pass, where compressing three bytes a pixel here cost five times the page.
  // What the expansion would refuse stays raw too.
  if (!keepColour && raw > kSmallestCompressed && raw <= kLargestExpandedImage) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(rows.get()), size_t(raw)));
    std::ostringstream output;
    GLzwCodec codec;
    if (codec.Compress(input, output)) {
      const std::string stream = output.str();
      if (uint64_t(stream.size()) <= raw - kCompressionSaving) {
        uint8_t* packed = new (std::nothrow) uint8_t[stream.size() + 4];
        if (packed) {
          packed[0] = uint8_t(raw);
          packed[1] = uint8_t(raw >> 8);
          packed[2] = uint8_t(raw >> 16);
          packed[3] = uint8_t(raw >> 24);
          std::memcpy(packed + 4, stream.data(), stream.size());
          description.data = packed;
          description.dataSize = uint32_t(stream.size() + 4);
          description.compression = kBitmapLzw;
        }
      }
    }
  }
  if (keepColour) {
    if (description.data == rows.get()) rows.release();
    return GBitmap(description);
  }
  description.palette = NewGreyRampPalette();
  if (!description.palette) {
    if (description.data != rows.get()) delete[] description.data;
    return GBitmap();
  }
  if (description.data == rows.get()) rows.release();
  return GBitmap(description);
}
