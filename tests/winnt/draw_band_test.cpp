// Drawing into the band bitmap: clips limited to the band, scaled pages, and the black-text
// rule, checked on the band bitmap's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"
#include "winnt/band_hatch.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_band.h"

namespace {

class NullSink : public GBandSink {
 public:
  int SendBand(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, ULONG) override { return 1; }
};

const HDEV kDevice = reinterpret_cast<HDEV>(0x1357);

ClipPtr Region(std::vector<RECTL> rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

BYTE Pixel(SURFOBJ* pso, LONG x, LONG y) { return static_cast<BYTE*>(pso->pvScan0)[pso->lDelta * y + x]; }

class BandDrawing : public ::testing::Test {
 protected:
  // A 64 x 96 grey page in bands of 32 rows, on its first band.
  void StartFirstBand() {
    bands_.Init(&sink_, kDevice, SIZEL{64, 96}, BMF_8BPP, 0);
    GRealPoint unscaled(GReal(1.0f), GReal(1.0f));
    bands_.BeginPage(unscaled);
    POINTL origin;
    bands_.NextBand(&origin, unscaled);
  }
  // A 64 x 64 page drawn at half size in one band.
  void StartHalfPage() {
    bands_.Init(&sink_, kDevice, SIZEL{64, 64}, BMF_8BPP, 1);
    bands_.BeginPage(GRealPoint(GReal(0.5f), GReal(0.5f)));
  }
  NullSink sink_;
  GBandManagerNT bands_;
};

TEST_F(BandDrawing, ComplexClipIsCutToTheBand) {
  StartFirstBand();
  SURFOBJ* band = bands_.GetBandSurface();
  ASSERT_NE(band, nullptr);
  ASSERT_GE(band->sizlBitmap.cy, 41);  // the spare rows below the band exist
  ClipPtr clip = Region({{0, 0, 8, 4}, {0, 40, 8, 44}});
  PathPtr rect = RectanglePath(0, 0, 8, 50);
  BrushPtr black(EngHostCreateSolidBrush(0));
  ASSERT_TRUE(FillPathInBand(bands_, band, rect.get(), clip.get(), black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  EXPECT_EQ(Pixel(band, 0, 0), 0);
  EXPECT_EQ(Pixel(band, 7, 3), 0);
  EXPECT_EQ(Pixel(band, 8, 3), 0xFF);
  EXPECT_EQ(Pixel(band, 0, 4), 0xFF);
  EXPECT_EQ(Pixel(band, 0, 40), 0xFF) << "below the band";
  // The caller's clip is as it was.
  EXPECT_EQ(clip->rclBounds.bottom, 44);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
}

TEST_F(BandDrawing, ClipOutsideTheBandDrawsNothing) {
  StartFirstBand();
  SURFOBJ* band = bands_.GetBandSurface();
  ClipPtr clip = Region({{0, 50, 8, 60}});
  PathPtr rect = RectanglePath(0, 0, 8, 64);
  BrushPtr black(EngHostCreateSolidBrush(0));
  ASSERT_TRUE(FillPathInBand(bands_, band, rect.get(), clip.get(), black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 32; ++y) EXPECT_EQ(Pixel(band, 0, y), 0xFF) << y;
}

TEST_F(BandDrawing, ScaledPageScalesPathsAndPaints) {
  StartHalfPage();
  SURFOBJ* band = bands_.GetBandSurface();
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(band->sizlBitmap.cx, 32);
  PathPtr rect = RectanglePath(8, 8, 40, 40);  // (4, 4)-(20, 20) at half size
  BrushPtr black(EngHostCreateSolidBrush(0));
  ASSERT_TRUE(FillPathInBand(bands_, band, rect.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  EXPECT_EQ(Pixel(band, 4, 4), 0);
  EXPECT_EQ(Pixel(band, 19, 19), 0);
  EXPECT_EQ(Pixel(band, 3, 4), 0xFF);
  EXPECT_EQ(Pixel(band, 20, 20), 0xFF);

  // A solid paint of a region: its outline, scaled, filled through its scaled bounds.
  ClipPtr region = Region({{40, 0, 48, 8}, {40, 8, 64, 16}});  // (20, 0)-(24, 4) and (20, 4)-(32, 8)
  BrushPtr grey(EngHostCreateSolidBrush(0x80));
  ASSERT_TRUE(PaintInBand(bands_, band, region.get(), grey.get(), nullptr, 0x0D0D));
  EXPECT_EQ(Pixel(band, 20, 0), 0x80);
  EXPECT_EQ(Pixel(band, 24, 0), 0xFF);
  EXPECT_EQ(Pixel(band, 31, 7), 0x80);
  EXPECT_EQ(Pixel(band, 31, 8), 0xFF);
}

// A hatch painted over a region (DrvPaint) is the driver's hatch at the printer's pattern size,
// through the region and cut to the band, as a fill of the same figure draws it; not the brush
// GDI's engine would paint.
TEST_F(BandDrawing, AHatchPaintsTheRegionAtThePatternSize) {
  StartFirstBand();
  SURFOBJ* band = bands_.GetBandSurface();
  ASSERT_NE(band, nullptr);
  static const uint8_t kHorizontalRows[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  BandHatch hatch;
  hatch.rows = kHorizontalRows;
  hatch.colours[0] = 0x00;  // lines
  hatch.colours[1] = 0x80;  // gaps
  hatch.cell = 4;           // 600 dpi: a pattern pixel is four band pixels
  hatch.origin = POINTL{0, 0};
  // An L of two rectangles reaching below the first band.
  ClipPtr region = Region({{0, 0, 24, 16}, {0, 16, 48, 40}});
  BrushPtr solid(EngHostCreateSolidBrush(0xC0));
  ASSERT_TRUE(PaintInBand(bands_, band, region.get(), solid.get(), nullptr, 0x0D0D, &hatch));
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      const bool inside = y < 32 && ((y < 16 && x < 24) || (y >= 16 && x < 48));
      // Rows 0-7 of each 32 are the line (two pattern rows four pixels high).
      const BYTE want = !inside ? 0xFF : (y % 32) < 8 ? 0x00 : 0x80;
      ASSERT_EQ(Pixel(band, x, y), want) << x << "," << y;
    }
  }
}

// A hatch blitted over a rectangle (DrvBitBlt with a brush alone) is the driver's hatch at the
// printer's pattern size through the clip and cut to the band, as a fill of the rectangle draws
// it: ROP4 0xF0F0 copies lines and gaps, 0xAAF0 keeps the band in the gaps.  A ROP4 that reads a
// source is left to GDI's blit.
TEST_F(BandDrawing, AHatchBlitFillsTheRectangleAtThePatternSize) {
  StartFirstBand();
  SURFOBJ* band = bands_.GetBandSurface();
  ASSERT_NE(band, nullptr);
  static const uint8_t kVerticalRows[8] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  BandHatch hatch;
  hatch.rows = kVerticalRows;
  hatch.colours[0] = 0x00;  // lines
  hatch.colours[1] = 0x80;  // gaps
  hatch.cell = 4;           // 600 dpi: a pattern pixel is four band pixels
  hatch.origin = POINTL{0, 0};
  BOOL result = FALSE;
  // Opaque, over a rectangle reaching below the first band, through a clip of its left part.
  ClipPtr left = Region({{0, 0, 40, 96}});
  ASSERT_TRUE(HatchBltInBand(bands_, band, left.get(), RECTL{4, 2, 60, 20}, 0xF0F0, hatch, &result));
  EXPECT_TRUE(result);
  // See-through gaps, given right to left, the clip trivial.
  ASSERT_TRUE(HatchBltInBand(bands_, band, nullptr, RECTL{60, 22, 4, 40}, 0xAAF0, hatch, &result));
  EXPECT_TRUE(result);
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      // Columns 0-7 of each 32 are the line (two pattern columns four pixels wide).
      const bool line = (x % 32) < 8;
      BYTE want = 0xFF;
      if (y >= 2 && y < 20 && x >= 4 && x < 40) want = line ? 0x00 : 0x80;
      if (y >= 22 && y < 32 && x >= 4 && x < 60 && line) want = 0x00;
      ASSERT_EQ(Pixel(band, x, y), want) << x << "," << y;
    }
  }
  result = TRUE;
  EXPECT_FALSE(HatchBltInBand(bands_, band, nullptr, RECTL{0, 0, 8, 8}, 0xCCCC, hatch, &result));
  EXPECT_FALSE(HatchBltInBand(bands_, band, nullptr, RECTL{0, 0, 8, 8}, 0xCCF0, hatch, &result));
  EXPECT_EQ(Pixel(band, 0, 0), 0xFF);
}

TEST(ScaledPath, RecordsKeepTheirKind) {
  PathPtr path(EngCreatePath());
  POINTFIX curve[3] = {{32, 0}, {32, 32}, {0, 32}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  PathPtr scaled(ScaledPath(path.get(), 2.0f, 0.5f));
  ASSERT_NE(scaled, nullptr);
  PATHOBJ_vEnumStart(scaled.get());
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(scaled.get(), &pd));
  EXPECT_EQ(pd.flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS);
  ASSERT_EQ(pd.count, 4u);
  EXPECT_EQ(pd.pptfx[1].x, 64);
  EXPECT_EQ(pd.pptfx[2].y, 16);
}

TEST(TextBlack, ForegroundIsBlackUnlessWhiteAndRestored) {
  BRUSHOBJ brush{0x123456, nullptr, 0};
  {
    TextBlackScope scope(1, &brush);
    EXPECT_EQ(brush.iSolidColor, 0u);
  }
  EXPECT_EQ(brush.iSolidColor, 0x123456u);
  brush.iSolidColor = 0xFFFFFF;
  {
    TextBlackScope scope(1, &brush);
    EXPECT_EQ(brush.iSolidColor, 0xFFFFFFu);
  }
  {
    TextBlackScope off(0, &brush);
    TextBlackScope none(1, nullptr);
  }
  EXPECT_EQ(brush.iSolidColor, 0xFFFFFFu);
}

}  // namespace
