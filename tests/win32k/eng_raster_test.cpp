// The engine's rasteriser: raster operations, formats, clips, fills, strokes and transfers,
// each checked against pixels worked out by hand.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "os/win32k/eng_dash.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_surface.h"

namespace {

// A bitmap over our own memory, rows padded to 32 bits, top-down.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Bitmap(LONG cx, LONG cy, ULONG format, ULONG bpp, BYTE fill = 0) {
    LONG delta = ((cx * static_cast<LONG>(bpp) + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(delta) * cy, fill);
    so.sizlBitmap = {cx, cy};
    so.cjBits = static_cast<ULONG>(bits.size());
    so.pvBits = bits.data();
    so.pvScan0 = bits.data();
    so.lDelta = delta;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
  }
  BYTE* Row(LONG y) { return bits.data() + so.lDelta * y; }
};

struct ClipDeleter {
  void operator()(CLIPOBJ* pco) const { EngDeleteClip(pco); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;
struct BrushDeleter {
  void operator()(BRUSHOBJ* pbo) const { EngHostDeleteBrush(pbo); }
};
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
struct PathDeleter {
  void operator()(PATHOBJ* ppo) const { EngDeletePath(ppo); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

ClipPtr Region(std::vector<RECTL> rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

TEST(EngRop, EveryRop3OnTheTruthTableBytes) {
  // With pattern 0xF0, source 0xCC and destination 0xAA in every pixel, any ROP3 leaves its
  // own code in the destination.
  const BYTE rops[] = {0x00, 0x11, 0x1E, 0x33, 0x44, 0x55, 0x5A, 0x66, 0x88, 0x96,
                       0xB8, 0xBB, 0xC0, 0xCC, 0xE2, 0xEE, 0xF0, 0xFB, 0xFF, 0x6A};
  for (BYTE rop : rops) {
    Bitmap target(3, 1, BMF_8BPP, 8, 0xAA);
    Bitmap source(3, 1, BMF_8BPP, 8, 0xCC);
    BrushPtr brush(EngHostCreateSolidBrush(0xF0));
    RECTL rcl = {0, 0, 3, 1};
    POINTL at = {0, 0};
    ASSERT_TRUE(EngBitBlt(&target.so, &source.so, nullptr, nullptr, nullptr, &rcl, &at, nullptr, brush.get(), &at,
                          rop | (rop << 8)));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(target.Row(0)[x], rop) << std::hex << int(rop);
  }
}

TEST(EngRop, MixesAreRop2sOnThePen) {
  struct Case {
    MIX mix;
    BYTE expected;  // pen 0xF0 on destination 0xAA
  } cases[] = {{0x0D0D, 0xF0}, {0x0101, 0x00}, {0x1010, 0xFF}, {0x0606, 0x55},
               {0x0707, 0x5A}, {0x0909, 0xA0}, {0x0F0F, 0xFA}, {0x0B0B, 0xAA}};
  for (const Case& c : cases) {
    Bitmap target(2, 1, BMF_8BPP, 8, 0xAA);
    BrushPtr brush(EngHostCreateSolidBrush(0xF0));
    ClipPtr clip = Region({{0, 0, 2, 1}});
    ASSERT_TRUE(EngPaint(&target.so, clip.get(), brush.get(), nullptr, c.mix));
    EXPECT_EQ(target.Row(0)[0], c.expected) << std::hex << c.mix;
  }
  EXPECT_EQ(Rop2ToRop3(R2_COPYPEN), 0xF0);
  EXPECT_EQ(Rop2ToRop3(R2_NOTCOPYPEN), 0x0F);
  EXPECT_EQ(Rop2ToRop3(0), 0);
}

TEST(EngPaint, PartialBytesOfPackedFormats) {
  {
    Bitmap target(16, 1, BMF_1BPP, 1, 0xFF);
    BrushPtr black(EngHostCreateSolidBrush(0));
    ClipPtr clip = Region({{3, 0, 13, 1}});
    ASSERT_TRUE(EngPaint(&target.so, clip.get(), black.get(), nullptr, 0x0D0D));
    EXPECT_EQ(target.Row(0)[0], 0xE0);  // pixels 0-2 stay white
    EXPECT_EQ(target.Row(0)[1], 0x07);  // pixels 13-15 stay white
  }
  {
    Bitmap target(4, 1, BMF_4BPP, 4, 0x00);
    BrushPtr brush(EngHostCreateSolidBrush(0xA));
    ClipPtr clip = Region({{1, 0, 3, 1}});
    ASSERT_TRUE(EngPaint(&target.so, clip.get(), brush.get(), nullptr, 0x0D0D));
    EXPECT_EQ(target.Row(0)[0], 0x0A);
    EXPECT_EQ(target.Row(0)[1], 0xA0);
  }
  {
    // A complex region paints only its rectangles.
    Bitmap target(5, 2, BMF_8BPP, 8, 0);
    BrushPtr brush(EngHostCreateSolidBrush(7));
    ClipPtr clip = Region({{0, 0, 2, 1}, {3, 0, 4, 1}, {1, 1, 2, 2}});
    ASSERT_TRUE(EngPaint(&target.so, clip.get(), brush.get(), nullptr, 0x0D0D));
    EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 5), (std::vector<BYTE>{7, 7, 0, 7, 0}));
    EXPECT_EQ(std::vector<BYTE>(target.Row(1), target.Row(1) + 5), (std::vector<BYTE>{0, 7, 0, 0, 0}));
  }
}

// Glyph rows on a byte-a-pixel surface in a solid brush, each ROP of the brush and the target
// where the mask is set and the target elsewhere: spans ending at the row's last byte (rows of
// exactly the width, so a byte written past the end is an overrun) from every start within the
// last sixteen pixels, masks read from a byte's first bit and from within a byte, full bytes of
// ink and scattered ink.  The row above is never touched.
TEST(EngPaint, SolidGlyphRowsUpToTheRowsEnd) {
  const LONG cx = 37;
  const BYTE colour = 0x3C;
  struct Rop {
    BYTE rop3;
    BYTE (*ink)(BYTE p, BYTE d);
  };
  const Rop rops[] = {{0xF0, [](BYTE p, BYTE) { return p; }},
                      {0x55, [](BYTE, BYTE d) { return static_cast<BYTE>(~d); }},
                      {0x5A, [](BYTE p, BYTE d) { return static_cast<BYTE>(p ^ d); }},
                      {0xA0, [](BYTE p, BYTE d) { return static_cast<BYTE>(p & d); }},
                      {0xFA, [](BYTE p, BYTE d) { return static_cast<BYTE>(p | d); }}};
  const std::vector<BYTE> masks[] = {std::vector<BYTE>(4, 0xFF), {0xA5, 0x3C, 0xFF, 0x81}};
  const auto before = [](LONG x, LONG y) { return static_cast<BYTE>(x * 11 + y * 5 + 2); };
  engrast::Pattern brush;
  brush.colour = colour;
  for (const Rop& rop : rops) {
    for (const std::vector<BYTE>& mask : masks) {
      for (LONG maskBit0 : {0, 3}) {
        for (LONG x0 = cx - 16; x0 < cx; ++x0) {
          std::vector<BYTE> rows(2 * cx);
          for (LONG y = 0; y < 2; ++y) {
            for (LONG x = 0; x < cx; ++x) rows[y * cx + x] = before(x, y);
          }
          engrast::Target target;
          target.scan0 = rows.data();
          target.delta = cx;
          target.cx = cx;
          target.cy = 2;
          target.bpp = 8;
          engrast::RowPainter painter(target, rop.rop3 | (0xAA << 8), &brush);
          painter.Paint(1, x0, cx, nullptr, mask.data(), maskBit0);
          for (LONG y = 0; y < 2; ++y) {
            for (LONG x = 0; x < cx; ++x) {
              const LONG bit = maskBit0 + (x - x0);
              const bool ink = y == 1 && x >= x0 && ((mask[bit >> 3] >> (7 - (bit & 7))) & 1);
              ASSERT_EQ(rows[y * cx + x], ink ? rop.ink(colour, before(x, y)) : before(x, y))
                  << "rop " << int(rop.rop3) << ", mask " << int(mask[0]) << " from bit " << maskBit0 << ", span from "
                  << x0 << ", pixel " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(EngBitBlt, TranslationsAcrossFormats) {
  {
    // One-bit source to 24 bpp through a table: 1 is red, 0 is blue (bytes blue, green, red).
    Bitmap source(2, 1, BMF_1BPP, 1, 0x80);
    Bitmap target(2, 1, BMF_24BPP, 24, 0);
    ULONG table[] = {0x0000FF, 0xFF0000};
    XLATEOBJ* xlate = EngHostCreateXlate(0, PAL_INDEXED, PAL_RGB, table, 2);
    RECTL rcl = {0, 0, 2, 1};
    POINTL at = {0, 0};
    ASSERT_TRUE(EngCopyBits(&target.so, &source.so, nullptr, xlate, &rcl, &at));
    EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 6),
              (std::vector<BYTE>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
    EngHostDeleteXlate(xlate);
  }
  {
    // SRCINVERT of 0x00123456 on white at 32 bpp.
    Bitmap source(1, 1, BMF_32BPP, 32);
    Bitmap target(1, 1, BMF_32BPP, 32, 0xFF);
    source.bits = {0x56, 0x34, 0x12, 0x00};
    RECTL rcl = {0, 0, 1, 1};
    POINTL at = {0, 0};
    ASSERT_TRUE(
        EngBitBlt(&target.so, &source.so, nullptr, nullptr, nullptr, &rcl, &at, nullptr, nullptr, nullptr, 0x6666));
    EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 4), (std::vector<BYTE>{0xA9, 0xCB, 0xED, 0xFF}));
  }
  {
    // 24 bpp to one bit without a translation goes by luminance.
    Bitmap source(2, 1, BMF_24BPP, 24);
    source.bits = {0xF0, 0xF0, 0xF0, 0x10, 0x10, 0x10, 0, 0};
    Bitmap target(8, 1, BMF_1BPP, 1, 0x00);
    RECTL rcl = {0, 0, 2, 1};
    POINTL at = {0, 0};
    ASSERT_TRUE(EngCopyBits(&target.so, &source.so, nullptr, nullptr, &rcl, &at));
    EXPECT_EQ(target.Row(0)[0], 0x80);
  }
}

TEST(EngBitBlt, MaskChoosesForegroundOrBackground) {
  Bitmap target(4, 1, BMF_8BPP, 8, 0x11);
  Bitmap source(4, 1, BMF_8BPP, 8, 0x22);
  Bitmap mask(4, 1, BMF_1BPP, 1, 0xA0);  // pixels 0 and 2 set
  RECTL rcl = {0, 0, 4, 1};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngBitBlt(&target.so, &source.so, &mask.so, nullptr, nullptr, &rcl, &at, &at, nullptr, nullptr, 0xAACC));
  EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 4), (std::vector<BYTE>{0x22, 0x11, 0x22, 0x11}));
}

// Masked transfers over spans long enough to be painted eight bytes at a time, the mask read
// from every bit offset, in packed and byte formats, against the ROPs worked out bit by bit.
TEST(EngBitBlt, WideMaskedSpansAsThePlainRule) {
  struct Format {
    ULONG format;
    ULONG bpp;
  };
  const Format formats[] = {{BMF_1BPP, 1}, {BMF_4BPP, 4}, {BMF_8BPP, 8}, {BMF_32BPP, 32}};
  const ROP4 rops[] = {0xAACC, 0x5566, 0xCC88, 0x33EE};
  const LONG cx = 150;
  for (const Format& f : formats) {
    for (ROP4 rop4 : rops) {
      // Masks of mixed bits; of two bits (the span's second pixel and its fourth from the end, with
      // blank bytes between: a glyph's image of parts far apart); blank.
      for (int kind = 0; kind < 3; ++kind) {
        for (LONG maskX : {0, 3, 8, 13}) {
          Bitmap target(cx, 1, f.format, f.bpp);
          Bitmap source(cx, 1, f.format, f.bpp);
          Bitmap mask(cx + 16, 1, BMF_1BPP, 1);
          const size_t pixelBytes = (static_cast<size_t>(cx) * f.bpp + 7) / 8;
          for (size_t i = 0; i < pixelBytes; ++i) {
            target.Row(0)[i] = static_cast<BYTE>(i * 37 + 11);
            source.Row(0)[i] = static_cast<BYTE>(i * 91 + 5);
          }
          for (size_t i = 0; i < (cx + 16 + 7) / 8; ++i) mask.Row(0)[i] = kind == 0 ? static_cast<BYTE>(i * 53 + 7) : 0;
          if (kind == 1) {
            for (const LONG m : {maskX + 1, maskX + (cx - 10) - 4})
              mask.Row(0)[m / 8] |= static_cast<BYTE>(0x80 >> (m % 8));
          }
          const std::vector<BYTE> before(target.Row(0), target.Row(0) + pixelBytes);
          // Pixels 5 to 145: the span starts and ends inside bytes of the packed formats.
          RECTL rcl = {5, 0, cx - 5, 1};
          POINTL sourceAt = {5, 0};
          POINTL maskAt = {maskX, 0};
          ASSERT_TRUE(EngBitBlt(&target.so, &source.so, &mask.so, nullptr, nullptr, &rcl, &sourceAt, &maskAt, nullptr,
                                nullptr, rop4));
          std::vector<BYTE> expected = before;
          for (size_t bit = 5 * f.bpp; bit < (cx - 5) * size_t{f.bpp}; ++bit) {
            const size_t x = bit / f.bpp;
            const size_t m = static_cast<size_t>(maskX) + (x - 5);
            const bool set = (mask.Row(0)[m / 8] >> (7 - m % 8)) & 1;
            const BYTE rop = static_cast<BYTE>(set ? rop4 : rop4 >> 8);
            const int s = (source.Row(0)[bit / 8] >> (7 - bit % 8)) & 1;
            const int d = (before[bit / 8] >> (7 - bit % 8)) & 1;
            const BYTE one = static_cast<BYTE>(0x80 >> (bit % 8));
            if ((rop >> (s * 2 + d)) & 1) {
              expected[bit / 8] |= one;
            } else {
              expected[bit / 8] &= static_cast<BYTE>(~one);
            }
          }
          EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + pixelBytes), expected)
              << "bpp " << f.bpp << ", rop " << std::hex << rop4 << std::dec << ", mask at " << maskX << ", kind "
              << kind;
        }
      }
    }
  }
}

TEST(EngBitBlt, OverlappingCopyReadsTheOldBits) {
  Bitmap bitmap(5, 1, BMF_8BPP, 8);
  for (int i = 0; i < 5; ++i) bitmap.Row(0)[i] = static_cast<BYTE>(i + 1);
  RECTL rcl = {1, 0, 5, 1};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngCopyBits(&bitmap.so, &bitmap.so, nullptr, nullptr, &rcl, &at));
  EXPECT_EQ(std::vector<BYTE>(bitmap.Row(0), bitmap.Row(0) + 5), (std::vector<BYTE>{1, 1, 2, 3, 4}));
}

TEST(EngBitBlt, SourceOutsideItsBitmapIsNotRead) {
  Bitmap source(2, 2, BMF_8BPP, 8, 9);
  Bitmap target(4, 4, BMF_8BPP, 8, 0);
  RECTL rcl = {0, 0, 4, 4};
  POINTL at = {1, 1};  // only one source pixel exists from there
  ASSERT_TRUE(EngCopyBits(&target.so, &source.so, nullptr, nullptr, &rcl, &at));
  EXPECT_EQ(target.Row(0)[0], 9);
  EXPECT_EQ(target.Row(0)[1], 0);
  EXPECT_EQ(target.Row(1)[0], 0);
}

TEST(EngBitBlt, HatchBrushFollowsItsOrigin) {
  BrushPtr hatch(EngHostCreateHatchBrush(HS_HORIZONTAL, 1, 0, nullptr));
  for (LONG origin : {0, 1}) {
    Bitmap target(8, 8, BMF_1BPP, 1, 0x55);
    RECTL rcl = {0, 0, 8, 8};
    POINTL org = {0, origin};
    ASSERT_TRUE(
        EngBitBlt(&target.so, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, hatch.get(), &org, 0xF0F0));
    for (LONG y = 0; y < 8; ++y) {
      EXPECT_EQ(target.Row(y)[0], y == 4 + origin ? 0xFF : 0x00) << origin << " " << y;
    }
  }
}

TEST(EngBitBlt, PatternBrushesRepeatAcrossTheSpanFromTheirOrigin) {
  {
    // 8 bpp, 3 pixels {1, 2, 3} from x 1: pixel x takes entry (x - 1) mod 3; [2, 9) painted.
    Bitmap pattern(3, 1, BMF_8BPP, 8);
    pattern.bits[0] = 1, pattern.bits[1] = 2, pattern.bits[2] = 3;
    BrushPtr brush(EngHostCreatePatternBrush(&pattern.so, nullptr, nullptr));
    Bitmap target(10, 1, BMF_8BPP, 8, 0xEE);
    RECTL rcl = {2, 0, 9, 1};
    POINTL org = {1, 0};
    ASSERT_TRUE(
        EngBitBlt(&target.so, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, brush.get(), &org, 0xF0F0));
    EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 10),
              (std::vector<BYTE>{0xEE, 0xEE, 2, 3, 1, 2, 3, 1, 2, 0xEE}));
  }
  {
    // 1 bpp, 16 pixels 1100 0000 0000 0001 from x 3, painted over [5, 45) of a row of zeros.
    Bitmap pattern(16, 1, BMF_1BPP, 1);
    pattern.bits[0] = 0xC0, pattern.bits[1] = 0x01;
    BrushPtr brush(EngHostCreatePatternBrush(&pattern.so, nullptr, nullptr));
    Bitmap target(48, 1, BMF_1BPP, 1);
    RECTL rcl = {5, 0, 45, 1};
    POINTL org = {3, 0};
    ASSERT_TRUE(
        EngBitBlt(&target.so, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, brush.get(), &org, 0xF0F0));
    // Set: x = 3 + 16k, 4 + 16k and 18 + 16k inside [5, 45): 18, 19, 20, 34, 35, 36.
    EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 6),
              (std::vector<BYTE>{0x00, 0x00, 0x38, 0x00, 0x38, 0x00}));
  }
  {
    // 1 bpp, 3 pixels 101 (a width of no whole byte) from x 0 over [0, 12).
    Bitmap pattern(3, 1, BMF_1BPP, 1);
    pattern.bits[0] = 0xA0;
    BrushPtr brush(EngHostCreatePatternBrush(&pattern.so, nullptr, nullptr));
    Bitmap target(16, 1, BMF_1BPP, 1);
    RECTL rcl = {0, 0, 12, 1};
    POINTL org = {0, 0};
    ASSERT_TRUE(
        EngBitBlt(&target.so, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, brush.get(), &org, 0xF0F0));
    EXPECT_EQ(target.Row(0)[0], 0xB6);  // 1011 0110
    EXPECT_EQ(target.Row(0)[1], 0xD0);  // 1101, then untouched
  }
}

TEST(EngStretchBlt, MirroredAndEnlarged) {
  Bitmap source(4, 1, BMF_8BPP, 8);
  source.bits = {1, 2, 3, 4};
  Bitmap target(4, 1, BMF_8BPP, 8);
  RECTL dst = {4, 0, 0, 1};
  RECTL src = {0, 0, 4, 1};
  ASSERT_TRUE(EngStretchBlt(&target.so, &source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 4), (std::vector<BYTE>{4, 3, 2, 1}));

  RECTL two = {0, 0, 2, 1};
  RECTL four = {0, 0, 4, 1};
  source.bits = {7, 9, 0, 0};
  ASSERT_TRUE(EngStretchBlt(&target.so, &source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &four, &two, nullptr,
                            HALFTONE));
  EXPECT_EQ(std::vector<BYTE>(target.Row(0), target.Row(0) + 4), (std::vector<BYTE>{7, 7, 9, 9}));
}

PathPtr Polygon(std::vector<POINTFIX> points) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), points[0]));
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), points.data() + 1, static_cast<ULONG>(points.size() - 1)));
  EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  return path;
}

std::vector<BYTE> Pixels(Bitmap& b, LONG y, LONG n) { return std::vector<BYTE>(b.Row(y), b.Row(y) + n); }

TEST(EngFillPath, PixelCentresAndFillRules) {
  {
    Bitmap target(6, 4, BMF_8BPP, 8);
    PathPtr rect = Polygon({{16, 16}, {64, 16}, {64, 48}, {16, 48}});
    BrushPtr brush(EngHostCreateSolidBrush(5));
    ASSERT_TRUE(EngFillPath(&target.so, rect.get(), nullptr, brush.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
    EXPECT_EQ(Pixels(target, 0, 6), (std::vector<BYTE>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Pixels(target, 1, 6), (std::vector<BYTE>{0, 5, 5, 5, 0, 0}));
    EXPECT_EQ(Pixels(target, 2, 6), (std::vector<BYTE>{0, 5, 5, 5, 0, 0}));
    EXPECT_EQ(Pixels(target, 3, 6), (std::vector<BYTE>{0, 0, 0, 0, 0, 0}));
  }
  // Two overlapping squares turning the same way: the overlap is a hole under the alternate
  // rule and filled under the winding rule.
  struct Case {
    FLONG rule;
    std::vector<BYTE> row;
  } cases[] = {{FP_ALTERNATEMODE, {1, 1, 0, 0, 1, 1, 0}}, {FP_WINDINGMODE, {1, 1, 1, 1, 1, 1, 0}}};
  for (const Case& c : cases) {
    Bitmap target(7, 1, BMF_8BPP, 8);
    PathPtr path = Polygon({{0, 0}, {64, 0}, {64, 16}, {0, 16}});
    POINTFIX second[] = {{96, 0}, {96, 16}, {32, 16}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {32, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), second, 3));
    BrushPtr brush(EngHostCreateSolidBrush(1));
    ASSERT_TRUE(EngFillPath(&target.so, path.get(), nullptr, brush.get(), nullptr, 0x0D0D, c.rule));
    EXPECT_EQ(Pixels(target, 0, 7), c.row) << c.rule;
  }
}

TEST(EngStrokePath, CosmeticAndWideLines) {
  {
    Bitmap target(8, 1, BMF_8BPP, 8);
    PathPtr line(EngCreatePath());
    POINTFIX end = {80, 8};
    ASSERT_TRUE(PATHOBJ_bMoveTo(line.get(), {0, 8}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(line.get(), &end, 1));
    BrushPtr brush(EngHostCreateSolidBrush(3));
    LINEATTRS la{};
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(Pixels(target, 0, 8), (std::vector<BYTE>{3, 3, 3, 3, 3, 0, 0, 0}));  // end excluded
  }
  {
    Bitmap target(8, 4, BMF_8BPP, 8);
    PathPtr line(EngCreatePath());
    POINTFIX end = {112, 32};
    ASSERT_TRUE(PATHOBJ_bMoveTo(line.get(), {16, 32}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(line.get(), &end, 1));
    BrushPtr brush(EngHostCreateSolidBrush(2));
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 2.0f;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    std::vector<BYTE> band = {0, 2, 2, 2, 2, 2, 2, 0};
    EXPECT_EQ(Pixels(target, 0, 8), std::vector<BYTE>(8, 0));
    EXPECT_EQ(Pixels(target, 1, 8), band);
    EXPECT_EQ(Pixels(target, 2, 8), band);
    EXPECT_EQ(Pixels(target, 3, 8), std::vector<BYTE>(8, 0));
  }
}

// A path of straight figures, each from pixel centre to pixel centre.
PathPtr Figures(const std::vector<std::vector<POINTL>>& figures) {
  PathPtr path(EngCreatePath());
  for (const std::vector<POINTL>& f : figures) {
    EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), {f[0].x * 16 + 8, f[0].y * 16 + 8}));
    for (size_t i = 1; i < f.size(); ++i) {
      POINTFIX p = {f[i].x * 16 + 8, f[i].y * 16 + 8};
      EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), &p, 1));
    }
  }
  return path;
}

// A wide line of thousands of pieces is filled a batch at a time: its union is still painted
// once a pixel.  The line runs back and forth over one stretch, so its pieces lie on each other
// and it covers what one stroke of the stretch with round ends covers; an exclusive-or pen shows
// a pixel painted twice (it would turn back to the background).
TEST(EngStrokePath, ALongWideLineIsPaintedOnceAPixel) {
  BrushPtr brush(EngHostCreateSolidBrush(0xF0));
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 5.0f;
  la.iEndCap = ENDCAP_ROUND;
  la.iJoin = JOIN_ROUND;
  const MIX xorPen = 0x0707;
  Bitmap once(64, 16, BMF_8BPP, 8, 0xAA);
  PathPtr stretch = Figures({{{8, 8}, {56, 8}}});
  ASSERT_TRUE(EngStrokePath(&once.so, stretch.get(), nullptr, nullptr, brush.get(), nullptr, &la, xorPen));
  std::vector<POINTL> there(5001);
  for (size_t i = 0; i < there.size(); ++i) there[i] = {i % 2 ? 56 : 8, 8};
  Bitmap many(64, 16, BMF_8BPP, 8, 0xAA);
  PathPtr backAndForth = Figures({there});
  ASSERT_TRUE(EngStrokePath(&many.so, backAndForth.get(), nullptr, nullptr, brush.get(), nullptr, &la, xorPen));
  EXPECT_EQ(once.Row(8)[32], 0x5A);  // pen over background, once
  EXPECT_EQ(once.Row(0)[32], 0xAA);
  EXPECT_EQ(many.bits, once.bits);
}

TEST(EngStrokePath, CosmeticStylesAndTheirState) {
  FLOAT_LONG threeTwo[2];
  threeTwo[0].l = 3;
  threeTwo[1].l = 2;
  FLOAT_LONG zeros[2];
  zeros[0].l = 0;
  zeros[1].l = 0;
  struct Case {
    const char* name;
    FLONG fl;
    FLOAT_LONG* style;
    LONG stateIn;
    std::vector<BYTE> row;  // pixels 0..11 of a line from 0 to 12, end excluded
    LONG stateOut;
  } cases[] = {
      {"3 on 2 off", LA_STYLED, threeTwo, 0, {1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1}, 2 << 16},
      {"start gap", LA_STYLED | LA_STARTGAP, threeTwo, 0, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}, 2 << 16},
      {"state carried in", LA_STYLED, threeTwo, 4 << 16, {0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1}, 1 << 16},
      {"alternate", LA_ALTERNATE, nullptr, 0, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 0},
      {"alternate from an odd state", LA_ALTERNATE, nullptr, 1 << 16, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 1 << 16},
      {"zeros are solid", LA_STYLED, zeros, 0, std::vector<BYTE>(12, 1), 0},
      {"styled without an array is solid", LA_STYLED, nullptr, 0, std::vector<BYTE>(12, 1), 0},
  };
  for (const Case& c : cases) {
    Bitmap target(12, 1, BMF_8BPP, 8);
    PathPtr line = Figures({{{0, 0}, {12, 0}}});
    BrushPtr brush(EngHostCreateSolidBrush(1));
    LINEATTRS la{};
    la.fl = c.fl;
    la.elWidth.l = 1;
    la.cstyle = c.style ? 2 : 0;
    la.pstyle = c.style;
    la.elStyleState.l = c.stateIn;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(Pixels(target, 0, 12), c.row) << c.name;
    EXPECT_EQ(la.elStyleState.l, c.stateOut) << c.name;
  }
  {
    // The state runs on from one figure into the next and into the next call.
    Bitmap target(6, 3, BMF_8BPP, 8);
    PathPtr two = Figures({{{0, 0}, {4, 0}}, {{0, 1}, {6, 1}}});
    BrushPtr brush(EngHostCreateSolidBrush(7));
    LINEATTRS la{};
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
    la.cstyle = 2;
    la.pstyle = threeTwo;
    ASSERT_TRUE(EngStrokePath(&target.so, two.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(Pixels(target, 0, 6), (std::vector<BYTE>{7, 7, 7, 0, 0, 0}));
    EXPECT_EQ(Pixels(target, 1, 6), (std::vector<BYTE>{0, 7, 7, 7, 0, 0}));
    EXPECT_EQ(la.elStyleState.l, 0);
    la.elStyleState.l = 2 << 16;
    PathPtr third = Figures({{{0, 2}, {5, 2}}});
    ASSERT_TRUE(EngStrokePath(&target.so, third.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(Pixels(target, 2, 6), (std::vector<BYTE>{7, 0, 0, 7, 7, 0}));
  }
  {
    // Lines from a million pixels off: the style has stepped over every pixel before the
    // surface and on past it, forwards and backwards.
    struct Far {
      const char* name;
      FIX from, to;
      std::vector<BYTE> row;
      LONG stateOut;
    } cases[] = {
        {"from the left", -1000003 * 16, 13 * 16, {0, 0, 7, 7, 7, 0, 0, 7, 7, 7, 0, 0}, 1 << 16},
        {"from the right", 1000013 * 16, -16, {0, 7, 7, 7, 0, 0, 7, 7, 7, 0, 0, 7}, 4 << 16},
    };
    for (const Far& c : cases) {
      Bitmap target(12, 1, BMF_8BPP, 8);
      PathPtr far(EngCreatePath());
      POINTFIX to = {c.to, 0};
      ASSERT_TRUE(PATHOBJ_bMoveTo(far.get(), POINTFIX{c.from, 0}));
      ASSERT_TRUE(PATHOBJ_bPolyLineTo(far.get(), &to, 1));
      BrushPtr brush(EngHostCreateSolidBrush(7));
      LINEATTRS la{};
      la.fl = LA_STYLED;
      la.elWidth.l = 1;
      la.cstyle = 2;
      la.pstyle = threeTwo;
      ASSERT_TRUE(EngStrokePath(&target.so, far.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
      EXPECT_EQ(Pixels(target, 0, 12), c.row) << c.name;
      EXPECT_EQ(la.elStyleState.l, c.stateOut) << c.name;
    }
  }
  {
    // A device of 3 steps to the unit and 2 steps to a pixel: pixel i is at unit 2i / 3.
    Bitmap target(12, 1, BMF_8BPP, 8);
    target.so.hdev = reinterpret_cast<HDEV>(0x57E9);
    EngHostSetDeviceStyleSteps(target.so.hdev, 2, 2, 3);
    PathPtr line = Figures({{{0, 0}, {12, 0}}});
    BrushPtr brush(EngHostCreateSolidBrush(1));
    LINEATTRS la{};
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
    la.cstyle = 2;
    la.pstyle = threeTwo;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EngHostSetDeviceStyleSteps(target.so.hdev, 0, 0, 0);
    EXPECT_EQ(Pixels(target, 0, 12), (std::vector<BYTE>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(la.elStyleState.l, 3 << 16);  // 24 steps: unit 8, the pattern's unit 3, no steps over
  }
  {
    // 1 bpp: alternate pixels are every other bit, most significant first.
    Bitmap target(16, 1, BMF_1BPP, 1);
    PathPtr line = Figures({{{0, 0}, {16, 0}}});
    BrushPtr brush(EngHostCreateSolidBrush(1));
    LINEATTRS la{};
    la.fl = LA_ALTERNATE;
    la.elWidth.l = 1;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(target.Row(0)[0], 0xAA);
    EXPECT_EQ(target.Row(0)[1], 0xAA);
  }
  {
    // 24 bpp, a vertical line: the style counts rows.
    Bitmap target(3, 6, BMF_24BPP, 24);
    PathPtr line = Figures({{{1, 0}, {1, 6}}});
    BrushPtr brush(EngHostCreateSolidBrush(0x123456));
    LINEATTRS la{};
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
    la.cstyle = 2;
    la.pstyle = threeTwo;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    const bool on[6] = {true, true, true, false, false, true};
    for (LONG y = 0; y < 6; ++y) {
      std::vector<BYTE> expected(9, 0);
      if (on[y]) expected[3] = 0x56, expected[4] = 0x34, expected[5] = 0x12;
      EXPECT_EQ(std::vector<BYTE>(target.Row(y), target.Row(y) + 9), expected) << y;
    }
  }
}

TEST(EngStrokePath, AStylePatternLongerThanTheHighWordRunsOnAcrossCalls) {
  // {20000, 20000, 20000} runs twice: on 0-20000, off -40000, on -60000, off -80000, on -100000,
  // off -120000, one pixel a unit.  A line of 70,000 pixels ends at unit 70,000, in the second
  // gap; the high word holds 70,000 - 65,536 and the low word carries one 65,536 (den 1).
  FLOAT_LONG long3[3];
  for (FLOAT_LONG& entry : long3) entry.l = 20000;
  constexpr LONG kLength = 70000;
  Bitmap target(kLength, 2, BMF_8BPP, 8);
  BrushPtr brush(EngHostCreateSolidBrush(9));
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.elWidth.l = 1;
  la.cstyle = 3;
  la.pstyle = long3;
  PathPtr line = Figures({{{0, 0}, {kLength, 0}}});
  ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
  const LONG edges[] = {0, 20000, 40000, 60000, kLength};
  for (size_t k = 0; k + 1 < std::size(edges); ++k) {
    const BYTE expected = k % 2 == 0 ? 9 : 0;
    EXPECT_EQ(target.Row(0)[edges[k]], expected) << edges[k];
    EXPECT_EQ(target.Row(0)[edges[k + 1] - 1], expected) << edges[k + 1] - 1;
  }
  EXPECT_EQ(la.elStyleState.l, static_cast<LONG>((4464u << 16) | 1u));
  // The next call starts in that gap and reaches the next dash 10,000 pixels on; read as unit
  // 4,464 (the high word alone) it would start inside the first dash.
  PathPtr next = Figures({{{0, 1}, {10002, 1}}});
  ASSERT_TRUE(EngStrokePath(&target.so, next.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
  EXPECT_EQ(target.Row(1)[0], 0);
  EXPECT_EQ(target.Row(1)[9999], 0);
  EXPECT_EQ(target.Row(1)[10000], 9);
  EXPECT_EQ(target.Row(1)[10001], 9);
  EXPECT_EQ(la.elStyleState.l, static_cast<LONG>((14466u << 16) | 1u));
  // A state past the pattern's length is taken modulo it: 54,467 + 65,536 is unit 120,003, which
  // is unit 3, on.
  la.elStyleState.l = static_cast<LONG>((54467u << 16) | 1u);
  PathPtr third = Figures({{{0, 1}, {2, 1}}});
  Bitmap small(2, 2, BMF_8BPP, 8);
  ASSERT_TRUE(EngStrokePath(&small.so, third.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
  EXPECT_EQ(Pixels(small, 1, 2), (std::vector<BYTE>{9, 9}));
}

TEST(EngStrokePath, StyledPixelsOfOneRowAreOneSpan) {
  engrast::LineStyle style;
  style.lengths = {3, 2};
  style.period = 5;
  struct Span {
    LONG y, x0, x1;
    bool operator==(const Span& o) const { return y == o.y && x0 == o.x0 && x1 == o.x1; }
  };
  struct Case {
    const char* name;
    POINTFIX a, b;
    engrast::StyleSteps steps;
    std::vector<Span> spans;
  } cases[] = {
      {"along x", {8, 8}, {12 * 16 + 8, 8}, {1, 1, 1}, {{0, 0, 3}, {0, 5, 8}, {0, 10, 12}}},
      {"right to left", {11 * 16 + 8, 8}, {-16 + 8, 8}, {1, 1, 1}, {{0, 9, 12}, {0, 4, 7}, {0, 0, 2}}},
      {"two steps a pixel, three a unit", {8, 8}, {12 * 16 + 8, 8}, {2, 2, 3}, {{0, 0, 5}, {0, 8, 12}}},
      {"shallow slope", {8, 8}, {8 * 16 + 8, 2 * 16 + 8}, {1, 1, 1}, {{0, 0, 2}, {1, 2, 3}, {1, 5, 6}, {2, 6, 8}}},
      {"along y", {8, 8}, {8, 4 * 16 + 8}, {1, 1, 1}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<Span> spans;
    int64_t position = 0;
    engrast::StyledCosmeticLine(c.a, c.b, style, c.steps, position, [&](LONG y, LONG x0, LONG x1) {
      spans.push_back({y, x0, x1});
    });
    EXPECT_TRUE(spans == c.spans) << c.name;
  }
}

// A figure may repeat a point (a polygon whose corner is given twice): the segment of no length
// draws nothing of its own, and the rest of the figure draws as without it, plain or styled.
TEST(EngStrokePath, ASegmentOfNoLengthDrawsNothingOfItsOwn) {
  BrushPtr brush(EngHostCreateSolidBrush(9));
  for (const bool styled : {false, true}) {
    LINEATTRS la{};
    if (styled) la.fl = LA_ALTERNATE;
    Bitmap target(8, 3, BMF_8BPP, 8);
    PathPtr figure = Figures({{{1, 1}, {1, 1}, {5, 1}, {5, 1}}});
    ASSERT_TRUE(EngStrokePath(&target.so, figure.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D)) << styled;
    const std::vector<BYTE> row =
        styled ? std::vector<BYTE>{0, 9, 0, 9, 0, 0, 0, 0} : std::vector<BYTE>{0, 9, 9, 9, 9, 0, 0, 0};
    EXPECT_EQ(Pixels(target, 1, 8), row) << styled;
    EXPECT_EQ(Pixels(target, 0, 8), std::vector<BYTE>(8, 0)) << styled;
  }
}

TEST(EngStrokePath, GeometricDashesEndInTheCap) {
  FLOAT_LONG threeFour[2];
  threeFour[0].e = 3.0f;
  threeFour[1].e = 4.0f;
  struct Case {
    ULONG cap;
    std::vector<BYTE> band;  // rows 1 and 2 of a width-2 line from x 1 to 11 along y 2
  } cases[] = {
      {ENDCAP_BUTT, {0, 4, 4, 4, 0, 0, 0, 0, 4, 4, 4, 0}},
      {ENDCAP_SQUARE, {4, 4, 4, 4, 4, 0, 0, 4, 4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    Bitmap target(12, 4, BMF_8BPP, 8);
    PathPtr line(EngCreatePath());
    POINTFIX end = {176, 32};
    ASSERT_TRUE(PATHOBJ_bMoveTo(line.get(), {16, 32}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(line.get(), &end, 1));
    BrushPtr brush(EngHostCreateSolidBrush(4));
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC | LA_STYLED;
    la.elWidth.e = 2.0f;
    la.iEndCap = c.cap;
    la.iJoin = JOIN_MITER;
    la.cstyle = 2;
    la.pstyle = threeFour;
    ASSERT_TRUE(EngStrokePath(&target.so, line.get(), nullptr, nullptr, brush.get(), nullptr, &la, 0x0D0D));
    EXPECT_EQ(Pixels(target, 0, 12), std::vector<BYTE>(12, 0)) << c.cap;
    EXPECT_EQ(Pixels(target, 1, 12), c.band) << c.cap;
    EXPECT_EQ(Pixels(target, 2, 12), c.band) << c.cap;
    EXPECT_EQ(Pixels(target, 3, 12), std::vector<BYTE>(12, 0)) << c.cap;
  }
}

TEST(EngDraw, RefusedInput) {
  Bitmap target(4, 4, BMF_8BPP, 8);
  BrushPtr brush(EngHostCreateSolidBrush(1));
  RECTL rcl = {0, 0, 4, 4};
  SURFOBJ device{};  // no bits: the engine cannot draw it
  device.iType = STYPE_DEVICE;
  EXPECT_FALSE(
      EngBitBlt(&device, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, brush.get(), nullptr, 0xF0F0));
  EXPECT_FALSE(EngBitBlt(&target.so, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, brush.get(), nullptr,
                         0xCCCC));  // a source ROP without a source
  Bitmap narrow(4, 1, BMF_8BPP, 8);
  narrow.so.lDelta = 2;  // rows shorter than their pixels
  EXPECT_FALSE(EngPaint(&narrow.so, nullptr, brush.get(), nullptr, 0x0D0D));
  BRUSHOBJ foreign{BRUSHOBJ_NOT_SOLID, nullptr, 0};  // a pattern the engine cannot read
  EXPECT_FALSE(EngPaint(&target.so, nullptr, &foreign, nullptr, 0x0D0D));
}

}  // namespace
