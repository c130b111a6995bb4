// EngBitBlt and EngStretchBlt against a plain pixel-by-pixel reference written here: sources in
// the target's format and one-bit sources, across target formats, raster operations, bit and
// byte offsets, widths, scale factors, flips, masks and clip regions.  The transfers copy and
// gather whole rows where they can; any pixel they put differently fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"
#include "tests/support/eng_objects.h"

namespace {

// A top-down bitmap over our own memory, rows padded to 32 bits, filled with noise.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  ULONG bpp;
  Bitmap(LONG cx, LONG cy, ULONG bitsPerPixel, uint32_t seed) : bpp(bitsPerPixel) {
    LONG delta = ((cx * static_cast<LONG>(bpp) + 31) / 32) * 4;
    bits.resize(static_cast<size_t>(delta) * cy);
    for (BYTE& b : bits) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<BYTE>(seed >> 16);
    }
    so.sizlBitmap = {cx, cy};
    so.cjBits = static_cast<ULONG>(bits.size());
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = delta;
    so.iBitmapFormat = Format(bpp);
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
  }
  static ULONG Format(ULONG bpp) {
    switch (bpp) {
      case 1:
        return BMF_1BPP;
      case 4:
        return BMF_4BPP;
      case 8:
        return BMF_8BPP;
      case 16:
        return BMF_16BPP;
      case 24:
        return BMF_24BPP;
      default:
        return BMF_32BPP;
    }
  }
  BYTE* Row(LONG y) { return bits.data() + so.lDelta * y; }
  ULONG Get(LONG x, LONG y) {
    const BYTE* row = Row(y);
    if (bpp < 8) return (row[x * bpp / 8] >> (8 - bpp - (x * bpp) % 8)) & ((1u << bpp) - 1);
    ULONG v = 0;
    for (ULONG k = 0; k < bpp / 8; ++k) v |= ULONG{row[x * bpp / 8 + k]} << (8 * k);
    return v;
  }
  void Put(LONG x, LONG y, ULONG v) {
    BYTE* row = Row(y);
    if (bpp < 8) {
      const int shift = static_cast<int>(8 - bpp - (x * bpp) % 8);
      const BYTE field = static_cast<BYTE>(((1u << bpp) - 1) << shift);
      row[x * bpp / 8] = static_cast<BYTE>((row[x * bpp / 8] & ~field) | ((v << shift) & field));
      return;
    }
    for (ULONG k = 0; k < bpp / 8; ++k) row[x * bpp / 8 + k] = static_cast<BYTE>(v >> (8 * k));
  }
};

struct XlateDeleter {
  void operator()(XLATEOBJ* pxlo) const { EngHostDeleteXlate(pxlo); }
};
using XlatePtr = std::unique_ptr<XLATEOBJ, XlateDeleter>;

// Clip regions over a 70 x 9 target: none, one rectangle cutting every edge, and pieces on
// several rows that start and end inside bytes.
const std::vector<std::vector<RECTL>> kClips = {
    {},
    {{5, 1, 61, 8}},
    {{0, 0, 9, 3}, {13, 0, 40, 3}, {3, 3, 67, 5}, {21, 6, 22, 9}, {30, 7, 70, 9}},
};
constexpr LONG kWidth = 70, kHeight = 9;

bool InClip(const std::vector<RECTL>& clip, LONG x, LONG y) {
  if (clip.empty()) return true;
  for (const RECTL& r : clip) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

ClipPtr MakeClip(const std::vector<RECTL>& rects) {
  if (rects.empty()) return nullptr;
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

// The ROP3 on every bit of a pixel.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d, ULONG bpp) {
  ULONG r = 0;
  for (ULONG k = 0; k < bpp; ++k) {
    const ULONG index = ((p >> k) & 1) << 2 | ((s >> k) & 1) << 1 | ((d >> k) & 1);
    r |= ((rop >> index) & 1u) << k;
  }
  return r;
}

// A source kind: the target's own format (no translation), or one bit through a two-entry
// table, or one bit with the engine's black and white.
struct SourceKind {
  ULONG bpp;
  bool table;
};

// How a source pixel comes out in the target: as it is, or through the table or the engine's
// default colours.
ULONG Mapped(const SourceKind& kind, ULONG targetBpp, const ULONG* table, ULONG pixel) {
  if (kind.bpp == targetBpp && !kind.table) return pixel;
  if (kind.table) return table[pixel];
  // The engine's default one-bit colours: black and white.
  return pixel ? (targetBpp >= 24 ? 0xFFFFFFu : (1u << targetBpp) - 1) : 0;
}

struct Transfer {
  std::string name;
  ULONG targetBpp;
  SourceKind source;
  const ULONG* table;
};

std::vector<Transfer> Transfers() {
  static const ULONG kTwoBytes[] = {0x3C, 0xA5};
  static const ULONG kTwoColours[] = {0x123456, 0xFEDCBA};
  static const ULONG kTwoWords[] = {0x1234, 0xBEEF};
  static const ULONG kTwoWide[] = {0x00ABCDEF, 0x00102030};
  static const ULONG kInverted[] = {1, 0};
  static const ULONG kKept[] = {0, 1};
  std::vector<Transfer> all;
  for (ULONG bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
    all.push_back({"same " + std::to_string(bpp), bpp, {bpp, false}, nullptr});
  }
  all.push_back({"1 to 8 table", 8, {1, true}, kTwoBytes});
  all.push_back({"1 to 8 plain", 8, {1, false}, nullptr});
  all.push_back({"1 to 16 table", 16, {1, true}, kTwoWords});
  all.push_back({"1 to 24 table", 24, {1, true}, kTwoColours});
  all.push_back({"1 to 24 plain", 24, {1, false}, nullptr});
  all.push_back({"1 to 32 table", 32, {1, true}, kTwoWide});
  all.push_back({"1 to 1 inverted", 1, {1, true}, kInverted});
  all.push_back({"1 to 1 kept", 1, {1, true}, kKept});
  return all;
}

XlatePtr MakeXlate(const Transfer& t) {
  if (!t.source.table) return nullptr;
  return XlatePtr(EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_INDEXED, t.table, 2));
}

// Target rectangle's left, source column, width: offsets on and off bytes and words, widths
// under, at and over a byte and a word.
struct Span {
  LONG dstX;
  LONG srcX;
  LONG width;
};
const Span kSpans[] = {{0, 0, 70}, {1, 0, 8}, {5, 3, 9}, {8, 13, 23}, {11, 7, 1}, {3, 8, 64}, {-4, 2, 40}, {60, 1, 17}};

TEST(EngBlitRows, BitBltPutsEveryPixelAsThePixelByPixelRule) {
  // Copies, the bit operations, the text stencil's operations over a solid brush, and a mask.
  const ROP4 rops[] = {0xCCCC, 0x8888, 0xEEEE, 0x6666, 0x3333, 0xB8B8, 0xE2E2, 0xAACC, 0xCCAA};
  for (const Transfer& t : Transfers()) {
    XlatePtr xlate = MakeXlate(t);
    for (ROP4 rop : rops) {
      const ULONG brushColour = 0x5A3C97u & ((t.targetBpp >= 32 ? 0u : 1u << t.targetBpp) - 1);
      BrushPtr brush(EngHostCreateSolidBrush(brushColour));
      for (size_t c = 0; c < kClips.size(); ++c) {
        for (const Span& span : kSpans) {
          SCOPED_TRACE(t.name + " rop " + std::to_string(rop) + " clip " + std::to_string(c) + " at " +
                       std::to_string(span.dstX) + " from " + std::to_string(span.srcX) + " width " +
                       std::to_string(span.width));
          Bitmap source(80, 12, t.source.bpp, 7 + static_cast<uint32_t>(span.srcX));
          Bitmap mask(80, 12, 1, 99);
          Bitmap target(kWidth, kHeight, t.targetBpp, 31 + static_cast<uint32_t>(c));
          Bitmap expected = target;
          expected.so.pvBits = expected.so.pvScan0 = expected.bits.data();
          RECTL trg = {span.dstX, 1, span.dstX + span.width, 8};
          POINTL from = {span.srcX, 2}, maskAt = {span.srcX + 3, 1};
          ClipPtr clip = MakeClip(kClips[c]);
          const bool masked = (rop & 0xFF) != (rop >> 8);
          ASSERT_TRUE(EngBitBlt(&target.so, &source.so, masked ? &mask.so : nullptr, clip.get(), xlate.get(), &trg,
                                &from, masked ? &maskAt : nullptr, brush.get(), nullptr, rop));
          for (LONG y = std::max<LONG>(trg.top, 0); y < std::min(trg.bottom, kHeight); ++y) {
            for (LONG x = std::max<LONG>(trg.left, 0); x < std::min(trg.right, kWidth); ++x) {
              const LONG sx = x - trg.left + from.x, sy = y - trg.top + from.y;
              if (sx < 0 || !InClip(kClips[c], x, y)) continue;
              const bool fore = !masked || mask.Get(x - trg.left + maskAt.x, y - trg.top + maskAt.y);
              const BYTE rop3 = static_cast<BYTE>(fore ? rop : rop >> 8);
              const ULONG s = Mapped(t.source, t.targetBpp, t.table, source.Get(sx, sy));
              expected.Put(x, y, Rop3(rop3, brushColour, s, expected.Get(x, y), t.targetBpp));
            }
          }
          ASSERT_EQ(target.bits, expected.bits);
        }
      }
    }
  }
}

// Source widths and heights drawn over target widths and heights: one to one, shrunk by whole
// and odd factors, enlarged (rows repeat), and mirrored.
struct Scale {
  RECTL src;
  RECTL dst;
};
const Scale kScales[] = {
    {{0, 0, 40, 10}, {0, 0, 40, 10}}, {{3, 1, 26, 11}, {7, 0, 18, 9}}, {{0, 0, 23, 5}, {2, 0, 49, 9}},
    {{5, 2, 69, 12}, {-3, 1, 37, 8}}, {{1, 0, 6, 3}, {4, 0, 21, 9}},   {{0, 0, 33, 12}, {60, 9, 9, 0}},
    {{40, 0, 2, 12}, {0, 0, 70, 9}},  {{8, 0, 72, 12}, {0, 1, 64, 7}},
};

TEST(EngBlitRows, StretchBltPutsEveryPixelAsThePixelByPixelRule) {
  for (const Transfer& t : Transfers()) {
    XlatePtr xlate = MakeXlate(t);
    // Nearest pixel; the area modes where each target pixel is one source pixel (enlarged) come
    // out the same.
    for (ULONG mode : {ULONG{COLORONCOLOR}, ULONG{BLACKONWHITE}, ULONG{WHITEONBLACK}, ULONG{HALFTONE}}) {
      // Halftoning into one or four bits dithers: not one source pixel each.
      if (mode == HALFTONE && t.targetBpp < 8) continue;
      for (size_t c = 0; c < kClips.size(); ++c) {
        for (const Scale& scale : kScales) {
          const RECTL& src = scale.src;
          const RECTL& dst = scale.dst;
          const LONG sw = std::abs(src.right - src.left), sh = std::abs(src.bottom - src.top);
          const LONG dw = std::abs(dst.right - dst.left), dh = std::abs(dst.bottom - dst.top);
          if (mode != COLORONCOLOR && (sw > dw || sh > dh)) continue;
          SCOPED_TRACE(t.name + " mode " + std::to_string(mode) + " clip " + std::to_string(c) + " from " +
                       std::to_string(src.left) + "," + std::to_string(src.right) + " to " + std::to_string(dst.left) +
                       "," + std::to_string(dst.right));
          Bitmap source(80, 12, t.source.bpp, 5);
          Bitmap target(kWidth, kHeight, t.targetBpp, 17 + static_cast<uint32_t>(c));
          Bitmap expected = target;
          expected.so.pvBits = expected.so.pvScan0 = expected.bits.data();
          ClipPtr clip = MakeClip(kClips[c]);
          RECTL d = dst, s = src;
          ASSERT_TRUE(EngStretchBlt(&target.so, &source.so, nullptr, clip.get(), xlate.get(), nullptr, nullptr, &d, &s,
                                    nullptr, mode));
          const bool flipX = (dst.right < dst.left) != (src.right < src.left);
          const bool flipY = (dst.bottom < dst.top) != (src.bottom < src.top);
          const LONG left = std::min(dst.left, dst.right), top = std::min(dst.top, dst.bottom);
          const LONG srcLeft = std::min(src.left, src.right), srcTop = std::min(src.top, src.bottom);
          for (LONG y = std::max<LONG>(top, 0); y < std::min(top + dh, kHeight); ++y) {
            for (LONG x = std::max<LONG>(left, 0); x < std::min(left + dw, kWidth); ++x) {
              if (!InClip(kClips[c], x, y)) continue;
              // The source pixel under the target pixel's centre.
              LONG cx = static_cast<LONG>((2 * int64_t{x - left} + 1) * sw / (2 * int64_t{dw}));
              LONG cy = static_cast<LONG>((2 * int64_t{y - top} + 1) * sh / (2 * int64_t{dh}));
              if (flipX) cx = sw - 1 - cx;
              if (flipY) cy = sh - 1 - cy;
              expected.Put(x, y, Mapped(t.source, t.targetBpp, t.table, source.Get(srcLeft + cx, srcTop + cy)));
            }
          }
          ASSERT_EQ(target.bits, expected.bits);
        }
      }
    }
  }
}

}  // namespace
