// Brush realisation as GDI asks a driver for it: the pattern surface and translation a hatch
// brush is realised from; the halftone brushes GDI paints colours a band's palette lacks with.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"

namespace {

struct Seen {
  bool called = false;
  ULONG hatch = 0;
  ULONG format = 0;
  SIZEL size{};
  std::vector<BYTE> rows;
  std::vector<ULONG> colours;
};
Seen gSeen;

BOOL Record(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  gSeen.called = true;
  gSeen.hatch = hatch;
  if (pattern != nullptr) {
    gSeen.format = pattern->iBitmapFormat;
    gSeen.size = pattern->sizlBitmap;
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y) {
      gSeen.rows.push_back(static_cast<const BYTE*>(pattern->pvScan0)[ptrdiff_t(pattern->lDelta) * y]);
    }
  }
  for (ULONG i = 0; xlate != nullptr && i < xlate->cEntries; ++i) gSeen.colours.push_back(XLATEOBJ_iXlate(xlate, i));
  return BRUSHOBJ_pvAllocRbrush(pbo, 4) != nullptr;
}

// HS_CROSS: a vertical line in column 4 and a horizontal one in row 4, as 0 bits, which the
// translation's entry 0 (the foreground) colours; entry 1 is the background.
TEST(EngBrushRealisation, AHatchIsRealisedFromItsEightByEightOneBitImage) {
  gSeen = Seen();
  EngHostSetRealizeBrush(&Record);
  BRUSHOBJ* brush = EngHostCreateHatchBrush(HS_CROSS, 0x0000FF, 0xFFFFFF, nullptr);
  ASSERT_NE(brush, nullptr);
  const size_t surfaces = EngHostLiveSurfaces();
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EngHostSetRealizeBrush(nullptr);
  EXPECT_TRUE(gSeen.called);
  EXPECT_EQ(gSeen.hatch, ULONG(HS_CROSS));
  EXPECT_EQ(gSeen.format, ULONG(BMF_1BPP));
  EXPECT_EQ(gSeen.size.cx, 8);
  EXPECT_EQ(gSeen.size.cy, 8);
  EXPECT_EQ(gSeen.rows, (std::vector<BYTE>{0xF7, 0xF7, 0xF7, 0xF7, 0x00, 0xF7, 0xF7, 0xF7}));
  EXPECT_EQ(gSeen.colours, (std::vector<ULONG>{0x0000FF, 0xFFFFFF}));
  // The image lived for the call only.
  EXPECT_EQ(EngHostLiveSurfaces(), surfaces);
  EngHostDeleteBrush(brush);
}

// An engine bitmap, locked, freed with the test.
struct EngineBitmap {
  HBITMAP bitmap = nullptr;
  SURFOBJ* so = nullptr;
  EngineBitmap(LONG cx, LONG cy, ULONG format) {
    bitmap = EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
    so = bitmap != nullptr ? EngLockSurface(bitmap) : nullptr;
  }
  ~EngineBitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (bitmap != nullptr) EngDeleteSurface(bitmap);
  }
  ULONG Pixel(LONG x, LONG y, ULONG bpp) const {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + ptrdiff_t(so->lDelta) * y;
    if (bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  }
};

// Paints the whole bitmap with the halftone brush of rgb laid from origin.
bool PaintHalftone(EngineBitmap& target, ULONG rgb, POINTL origin) {
  std::unique_ptr<CLIPOBJ, void (*)(CLIPOBJ*)> clip(EngCreateClip(), &EngDeleteClip);
  const RECTL whole = {0, 0, target.so->sizlBitmap.cx, target.so->sizlBitmap.cy};
  BRUSHOBJ* brush = EngHostCreateHalftoneBrush(rgb, target.so);
  if (clip == nullptr || brush == nullptr || !EngHostSetClipRegion(clip.get(), &whole, 1)) return false;
  const BOOL painted = EngPaint(target.so, clip.get(), brush, &origin, 0x0D0D);
  EngHostDeleteBrush(brush);
  return painted != FALSE;
}

// On one bit a pixel (1 white) every 16 x 16 square, wherever it lies, holds each cell of the
// pattern once: a grey of level L leaves L * 256 / 255 of its 256 pixels white.
TEST(EngHalftoneBrush, GreysOnOneBitAreDitheredPatterns) {
  struct Case {
    ULONG rgb;
    LONG white;  // of 256
  } cases[] = {
      {0x000000, 0}, {0xFFFFFF, 256}, {0x808080, 128}, {0x666666, 102}, {0x999999, 153}, {0xFF0000, 76},
  };
  for (const Case& c : cases) {
    EngineBitmap target(40, 36, BMF_1BPP);
    ASSERT_NE(target.so, nullptr);
    ASSERT_TRUE(PaintHalftone(target, c.rgb, POINTL{0, 0}));
    for (LONG top = 0; top + 16 <= 36; top += 5) {
      for (LONG left = 0; left + 16 <= 40; left += 3) {
        LONG white = 0;
        for (LONG y = top; y < top + 16; ++y) {
          for (LONG x = left; x < left + 16; ++x) white += LONG(target.Pixel(x, y, 1));
        }
        ASSERT_EQ(white, c.white) << std::hex << c.rgb << std::dec << " at " << left << "," << top;
      }
    }
  }
  // 50 % grey is a pattern, neither black nor white in any row of a square.
  EngineBitmap grey(16, 16, BMF_1BPP);
  ASSERT_TRUE(PaintHalftone(grey, 0x808080, POINTL{0, 0}));
  for (LONG y = 0; y < 16; ++y) {
    LONG white = 0;
    for (LONG x = 0; x < 16; ++x) white += LONG(grey.Pixel(x, y, 1));
    EXPECT_GT(white, 0) << y;
    EXPECT_LT(white, 16) << y;
  }
}

TEST(EngHalftoneBrush, ThePatternIsLaidFromTheBrushOrigin) {
  // The darkest grey but black (level 1) whitens one cell of 256: the matrix's first, at the
  // origin and every 16 pixels from it.
  EngineBitmap target(40, 40, BMF_1BPP);
  ASSERT_NE(target.so, nullptr);
  ASSERT_TRUE(PaintHalftone(target, 0x010101, POINTL{3, 5}));
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      const bool atOrigin = (x - 3 + 16) % 16 == 0 && (y - 5 + 16) % 16 == 0;
      ASSERT_EQ(target.Pixel(x, y, 1), atOrigin ? 1u : 0u) << x << "," << y;
    }
  }
}

TEST(EngHalftoneBrush, FourBitsDitherBetweenTheTwoNearestGreysAndDeeperTargetsAreSolid) {
  // Level 0x88 = 136 is 8 of 15 steps exactly: every pixel 8.  Level 0x80 = 128 lies between 7
  // (119) and 8 (136): only those two, in a 16 x 16 mean of 128 * 15 / 255 = 7.5 give or take a
  // step of the matrix.
  EngineBitmap exact(16, 16, BMF_4BPP);
  ASSERT_TRUE(PaintHalftone(exact, 0x888888, POINTL{0, 0}));
  EngineBitmap between(16, 16, BMF_4BPP);
  ASSERT_TRUE(PaintHalftone(between, 0x808080, POINTL{0, 0}));
  LONG sum = 0;
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      ASSERT_EQ(exact.Pixel(x, y, 4), 8u);
      const ULONG v = between.Pixel(x, y, 4);
      ASSERT_TRUE(v == 7 || v == 8) << v;
      sum += LONG(v);
    }
  }
  EXPECT_NEAR(sum / 256.0, 7.5, 1.0 / 16);
  EngineBitmap deep(2, 2, BMF_8BPP);
  BRUSHOBJ* solid = EngHostCreateHalftoneBrush(0x808080, deep.so);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->iSolidColor, 128u);
  EngHostDeleteBrush(solid);
}

TEST(EngHalftoneBrush, ItIsRealisedFromItsPatternInTheTargetsFormat) {
  gSeen = Seen();
  EngHostSetRealizeBrush(&Record);
  EngineBitmap band(8, 8, BMF_1BPP);
  const size_t surfaces = EngHostLiveSurfaces();
  BRUSHOBJ* brush = EngHostCreateHalftoneBrush(0x000000, band.so);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->iSolidColor, BRUSHOBJ_NOT_SOLID);
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EngHostSetRealizeBrush(nullptr);
  EXPECT_EQ(gSeen.hatch, ULONG(HS_DDI_MAX));
  EXPECT_EQ(gSeen.format, ULONG(BMF_1BPP));
  EXPECT_EQ(gSeen.size.cx, 16);
  EXPECT_EQ(gSeen.size.cy, 16);
  EXPECT_EQ(gSeen.rows, std::vector<BYTE>(16, 0x00));
  EngHostDeleteBrush(brush);
  // The brush's own pattern went with it.
  EXPECT_EQ(EngHostLiveSurfaces(), surfaces);
}

}  // namespace
