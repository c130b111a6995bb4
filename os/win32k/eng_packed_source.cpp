// Packed source rows: copies by bytes and shifted bits, and one-bit sources spread to colours.
#include "os/win32k/eng_packed_source.h"

#include <array>
#include <cstring>

namespace engrast {

namespace {

// Whether colours leaves every pixel of a source of the target's size as it is: no translation,
// or one that maps each index to itself.
bool KeepsPixels(ULONG sourceBpp, ULONG targetBpp, const ColourMap& colours) {
  if (sourceBpp != targetBpp) return false;
  if (colours.Identity()) return true;
  if (sourceBpp > 8) return false;
  for (ULONG i = 0; i < (1u << sourceBpp); ++i) {
    if (colours.Map(i) != i) return false;
  }
  return true;
}

// Copies n bits from bit srcBit of src to bit dstBit of dst, a byte of dst at a time; the bits of
// dst's end bytes outside the run are kept.
void CopyBitRun(const BYTE* src, int64_t srcBit, BYTE* dst, int64_t dstBit, int64_t n) {
  if (n <= 0) return;
  const int64_t firstByte = srcBit >> 3, lastByte = (srcBit + n - 1) >> 3;
  const int64_t dstFirst = dstBit >> 3, dstLast = (dstBit + n - 1) >> 3;
  if ((srcBit & 7) == (dstBit & 7)) {
    // Aligned alike: the inner bytes as they are.
    const unsigned headKeep = 0xFF00u >> (dstBit & 7) & 0xFF;
    const unsigned tailKeep = 0xFFu >> ((dstBit + n - 1) % 8 + 1);
    if (dstFirst == dstLast) {
      const unsigned keep = headKeep | tailKeep;
      dst[dstFirst] = static_cast<BYTE>((dst[dstFirst] & keep) | (src[firstByte] & ~keep));
      return;
    }
    dst[dstFirst] = static_cast<BYTE>((dst[dstFirst] & headKeep) | (src[firstByte] & ~headKeep));
    std::memcpy(dst + dstFirst + 1, src + firstByte + 1, static_cast<size_t>(dstLast - dstFirst - 1));
    dst[dstLast] = static_cast<BYTE>((dst[dstLast] & tailKeep) | (src[lastByte] & ~tailKeep));
    return;
  }
  for (int64_t d = dstFirst; d <= dstLast; ++d) {
    const int64_t from = d * 8, to = from + 8;
    unsigned keep = 0;
    if (from < dstBit) keep |= 0xFF00u >> (dstBit - from) & 0xFF;
    if (to > dstBit + n) keep |= 0xFFu >> (dstBit + n - from);
    const unsigned bits = BitsAt(src, srcBit + (from - dstBit), firstByte, lastByte);
    dst[d] = static_cast<BYTE>((dst[d] & keep) | (bits & ~keep));
  }
}

inline void PutBytes(BYTE* at, ULONG value, ULONG bytes) {
  for (ULONG k = 0; k < bytes; ++k) at[k] = static_cast<BYTE>(value >> (8 * k));
}

// One-bit pixels gathered eight into a byte, each byte written whole: the bits before x0 and
// after the last pixel in the end bytes are kept.
void GatherBits(const BYTE* source, const LONG* columns, BYTE* row, LONG x0, LONG n) {
  LONG i = 0;
  while (i < n) {
    const LONG x = x0 + i;
    const LONG byteAt = x >> 3;
    unsigned bits = row[byteAt];
    for (LONG b = x & 7; b < 8 && i < n; ++b, ++i) {
      const unsigned bit = (source[columns[i] >> 3] >> (7 - (columns[i] & 7))) & 1;
      bits = (bits & ~(0x80u >> b)) | (bit << (7 - b));
    }
    row[byteAt] = static_cast<BYTE>(bits);
  }
}

// Each bit of the bytes holding pixels [x0, x0 + n) of a one-bit row turned into colour0's or
// colour1's bit (kept, inverted, or all one value).
void MapBits(BYTE* row, LONG x0, LONG n, ULONG colour0, ULONG colour1) {
  const BYTE ones = (colour1 & 1) ? 0xFF : 0x00, zeros = (colour0 & 1) ? 0xFF : 0x00;
  for (LONG i = x0 >> 3; i <= (x0 + n - 1) >> 3; ++i) row[i] = static_cast<BYTE>((row[i] & ones) | (~row[i] & zeros));
}

}  // namespace

PackedSource::PackedSource(ULONG sourceBpp, ULONG targetBpp, const ColourMap& colours) : bpp_(targetBpp) {
  if (KeepsPixels(sourceBpp, targetBpp, colours)) {
    if (targetBpp == 1 || targetBpp == 4 || targetBpp % 8 == 0) way_ = Way::Same;
    return;
  }
  if (sourceBpp != 1) return;
  colour0_ = colours.Map(0);
  colour1_ = colours.Map(1);
  if (targetBpp == 1) {
    way_ = Way::BitToBit;
  } else if (targetBpp == 8) {
    way_ = Way::BitToByte;
  } else if (targetBpp == 16 || targetBpp == 24 || targetBpp == 32) {
    way_ = Way::BitToBytes;
  }
}

void PackedSource::Lay(const BYTE* source, LONG sx, BYTE* row, LONG x0, LONG n) const {
  if (n <= 0) return;
  switch (way_) {
    case Way::None:
      return;
    case Way::BitToBit:
      CopyBitRun(source, sx, row, x0, n);
      MapBits(row, x0, n, colour0_, colour1_);
      return;
    case Way::Same:
      if (bpp_ % 8 == 0) {
        const size_t bytes = bpp_ / 8;
        std::memcpy(row + static_cast<size_t>(x0) * bytes, source + static_cast<size_t>(sx) * bytes,
                    static_cast<size_t>(n) * bytes);
      } else {
        CopyBitRun(source, int64_t{sx} * bpp_, row, int64_t{x0} * bpp_, int64_t{n} * bpp_);
      }
      return;
    case Way::BitToByte: {
      const std::array<uint64_t, 256>& spread = SpreadBits();
      const uint64_t ink1 = uint64_t{static_cast<BYTE>(colour1_)} * 0x0101010101010101u;
      const uint64_t ink0 = uint64_t{static_cast<BYTE>(colour0_)} * 0x0101010101010101u;
      const int64_t firstByte = sx >> 3, lastByte = (int64_t{sx} + n - 1) >> 3;
      LONG i = 0;
      for (; i + 8 <= n; i += 8) {
        const uint64_t m = spread[BitsAt(source, int64_t{sx} + i, firstByte, lastByte)];
        const uint64_t r = (ink1 & m) | (ink0 & ~m);
        std::memcpy(row + x0 + i, &r, 8);
      }
      for (; i < n; ++i) row[x0 + i] = static_cast<BYTE>(GetPixel(source, sx + i, 1) ? colour1_ : colour0_);
      return;
    }
    case Way::BitToBytes: {
      const ULONG bytes = bpp_ / 8;
      BYTE* at = row + static_cast<size_t>(x0) * bytes;
      for (LONG i = 0; i < n; ++i, at += bytes) PutBytes(at, GetPixel(source, sx + i, 1) ? colour1_ : colour0_, bytes);
      return;
    }
  }
}

void PackedSource::Gather(const BYTE* source, const LONG* columns, BYTE* row, LONG x0, LONG n) const {
  if (n <= 0) return;
  switch (way_) {
    case Way::None:
      return;
    case Way::BitToBit:
      GatherBits(source, columns, row, x0, n);
      MapBits(row, x0, n, colour0_, colour1_);
      return;
    case Way::Same:
      switch (bpp_) {
        case 8:
          for (LONG i = 0; i < n; ++i) row[x0 + i] = source[columns[i]];
          return;
        case 16:
        case 24:
        case 32: {
          const size_t bytes = bpp_ / 8;
          BYTE* at = row + static_cast<size_t>(x0) * bytes;
          for (LONG i = 0; i < n; ++i, at += bytes)
            std::memcpy(at, source + static_cast<size_t>(columns[i]) * bytes, bytes);
          return;
        }
        case 1:
          GatherBits(source, columns, row, x0, n);
          return;
        default:
          for (LONG i = 0; i < n; ++i) PutPixel(row, x0 + i, bpp_, GetPixel(source, columns[i], bpp_));
          return;
      }
    case Way::BitToByte:
      for (LONG i = 0; i < n; ++i) {
        row[x0 + i] = static_cast<BYTE>(GetPixel(source, columns[i], 1) ? colour1_ : colour0_);
      }
      return;
    case Way::BitToBytes: {
      const ULONG bytes = bpp_ / 8;
      BYTE* at = row + static_cast<size_t>(x0) * bytes;
      for (LONG i = 0; i < n; ++i, at += bytes) {
        PutBytes(at, GetPixel(source, columns[i], 1) ? colour1_ : colour0_, bytes);
      }
      return;
    }
  }
}

}  // namespace engrast
