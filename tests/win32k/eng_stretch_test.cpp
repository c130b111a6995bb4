// Stretch modes of the engine's EngStretchBlt, worked out by hand: shrinking a grid of black
// lines, its negative, and a checkerboard, into 1, 8 and 24 bpp.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"

namespace {

// A top-down bitmap over our own memory, rows padded to 32 bits.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  ULONG bpp;
  Bitmap(LONG cx, LONG cy, ULONG format, ULONG bitsPerPixel, BYTE fill) : bpp(bitsPerPixel) {
    LONG delta = ((cx * static_cast<LONG>(bpp) + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(delta) * cy, fill);
    so.sizlBitmap = {cx, cy};
    so.cjBits = static_cast<ULONG>(bits.size());
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = delta;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
  }
  BYTE* Row(LONG y) { return bits.data() + so.lDelta * y; }
  ULONG At(LONG x, LONG y) {
    const BYTE* row = Row(y);
    switch (bpp) {
      case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
      case 8:
        return row[x];
      default:
        return row[3 * x] | (row[3 * x + 1] << 8) | (ULONG(row[3 * x + 2]) << 16);
    }
  }
};

struct Format {
  ULONG format;
  ULONG bpp;
  ULONG black;
  ULONG white;
};
const Format kFormats[] = {{BMF_1BPP, 1, 0, 1}, {BMF_8BPP, 8, 0, 0xFF}, {BMF_24BPP, 24, 0, 0xFFFFFF}};

// 8 x 8 grey: lines one pixel wide at columns 2 and 5 and rows 2 and 5, in `line` on `ground`.
Bitmap Grid(BYTE line, BYTE ground) {
  Bitmap grid(8, 8, BMF_8BPP, 8, ground);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      if (x == 2 || x == 5 || y == 2 || y == 5) grid.Row(y)[x] = line;
    }
  }
  return grid;
}

// Shrunk by 2, target pixel t covers source pixels 2t and 2t + 1, and nearest pixel samples the
// source pixel under its centre, 2t + 1.  The lines at 2 and 5 fall on targets 1 and 2: an area
// rule keeps both, nearest pixel sees only the one at 5 (sampled) and drops the one at 2.
TEST(EngStretchModes, ShrinkingAGridKeepsEveryLineByAreaAndEveryOtherByNearestPixel) {
  struct Case {
    const char* name;
    ULONG mode;
    bool blackLines;
    bool (*onLine)(LONG);  // target rows and columns where a line shows
  } cases[] = {
      {"BLACKONWHITE", BLACKONWHITE, true, [](LONG t) { return t == 1 || t == 2; }},
      {"WHITEONBLACK", WHITEONBLACK, false, [](LONG t) { return t == 1 || t == 2; }},
      {"COLORONCOLOR black", COLORONCOLOR, true, [](LONG t) { return t == 2; }},
      {"COLORONCOLOR white", COLORONCOLOR, false, [](LONG t) { return t == 2; }},
  };
  for (const Case& c : cases) {
    for (const Format& f : kFormats) {
      SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(f.bpp) + " bpp");
      Bitmap source = c.blackLines ? Grid(0x00, 0xFF) : Grid(0xFF, 0x00);
      Bitmap target(4, 4, f.format, f.bpp, 0x5A);
      RECTL dest = {0, 0, 4, 4}, src = {0, 0, 8, 8};
      ASSERT_TRUE(EngStretchBlt(&target.so, &source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                nullptr, c.mode));
      const ULONG line = c.blackLines ? f.black : f.white, ground = c.blackLines ? f.white : f.black;
      for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 4; ++x) {
          EXPECT_EQ(target.At(x, y), c.onLine(x) || c.onLine(y) ? line : ground) << x << "," << y;
        }
      }
    }
  }
}

Bitmap Checkerboard(LONG side) {
  Bitmap board(side, side, BMF_8BPP, 8, 0);
  for (LONG y = 0; y < side; ++y) {
    for (LONG x = 0; x < side; ++x) board.Row(y)[x] = (x + y) % 2 ? 0xFF : 0x00;
  }
  return board;
}

// Each target pixel of a checkerboard shrunk by 2 averages two black and two white pixels:
// 127.5, rounded to 128.  Deep targets take the mean; a 1-bpp target sets half the pixels of
// every 16 x 16 cell of the threshold matrix, the matrix laid from the halftone origin.
TEST(EngStretchModes, HalftoneAveragesTheSourceAreaAndDithersItIntoOneBit) {
  Bitmap board = Checkerboard(64);
  RECTL src = {0, 0, 64, 64};
  for (const Format& f : {kFormats[1], kFormats[2]}) {
    Bitmap target(32, 32, f.format, f.bpp, 0x5A);
    RECTL dest = {0, 0, 32, 32};
    ASSERT_TRUE(EngStretchBlt(&target.so, &board.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                              HALFTONE));
    for (LONG y = 0; y < 32; ++y) {
      for (LONG x = 0; x < 32; ++x) EXPECT_EQ(target.At(x, y), f.bpp == 8 ? 0x80u : 0x808080u) << x << "," << y;
    }
  }
  Bitmap plain(32, 32, BMF_1BPP, 1, 0), moved(32, 32, BMF_1BPP, 1, 0);
  RECTL dest = {0, 0, 32, 32};
  POINTL origin = {0, 0}, shifted = {3, 5};
  ASSERT_TRUE(
      EngStretchBlt(&plain.so, &board.so, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src, nullptr, HALFTONE));
  ASSERT_TRUE(EngStretchBlt(&moved.so, &board.so, nullptr, nullptr, nullptr, nullptr, &shifted, &dest, &src, nullptr,
                            HALFTONE));
  for (LONG top = 0; top < 32; top += 16) {
    for (LONG left = 0; left < 32; left += 16) {
      int set = 0;
      for (LONG y = top; y < top + 16; ++y) {
        for (LONG x = left; x < left + 16; ++x) set += int(plain.At(x, y));
      }
      EXPECT_EQ(set, 128) << left << "," << top;
    }
  }
  // The same pattern, moved with the origin.
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) EXPECT_EQ(moved.At(x, y), plain.At((x + 29) % 32, (y + 27) % 32)) << x << "," << y;
  }
  // Black and white stay black and white.
  Bitmap black(8, 8, BMF_8BPP, 8, 0x00), white(8, 8, BMF_8BPP, 8, 0xFF);
  RECTL small = {0, 0, 8, 8};
  RECTL four = {0, 0, 4, 4};
  for (Bitmap* solid : {&black, &white}) {
    Bitmap target(4, 4, BMF_1BPP, 1, 0x5A);
    ASSERT_TRUE(EngStretchBlt(&target.so, &solid->so, nullptr, nullptr, nullptr, nullptr, nullptr, &four, &small,
                              nullptr, HALFTONE));
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, y), solid == &white ? 1u : 0u) << x << "," << y;
    }
  }
}

}  // namespace
