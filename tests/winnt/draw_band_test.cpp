// Drawing into the band bitmap: clips limited to the band, scaled pages, and the black-text
// rule, checked on the band bitmap's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"
#include "tests/support/quiet_band_sink.h"
#include "winnt/band_hatch.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_band.h"

namespace {

const HDEV kDevice = reinterpret_cast<HDEV>(0x1357);

ClipPtr Region(std::vector<RECTL> rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

BYTE Pixel(SURFOBJ* pso, LONG x, LONG y) { return static_cast<BYTE*>(pso->pvScan0)[pso->lDelta * y + x]; }

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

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
  QuietBandSink sink_;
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

// The page's rows a banded page sends with any black in them, each band as it is sent.
class InkedRows : public GBandSink {
 public:
  int SendBand(SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* target, POINTL* from, ULONG) override {
    for (LONG row = target->top; row < target->bottom; ++row) {
      for (LONG x = target->left; x < target->right; ++x) {
        if (Pixel(source, from->x + x - target->left, from->y + row - target->top) == 0) {
          rows.push_back(row);
          break;
        }
      }
    }
    return 1;
  }
  std::vector<LONG> rows;
};

// A 16 x 160 page at 75 % is 12 x 120 rows in bands of 32 (a third, down to a multiple of 16).
// GDI draws band 2 from page row 42 (32 / 0.75 = 42.67, cut) and band 3 from 85 (85.33), so
// a band's coordinates scaled as they are would lie half a row low: a bar's last row could land
// a row below the page's, past where the band above ended it.  Every band takes its rows from
// the page's scale: a rectangle's rows [trunc(0.75 top), trunc(0.75 bottom)), a path's those
// whose centres lie in [0.75 top, 0.75 bottom).
TEST(ScaledBands, RowsLieWhereThePagesScalePutsThemWhateverTheBandsOriginWasCutFrom) {
  struct Bar {
    const char* what;
    LONG top, bottom;  // page pixels
    std::vector<LONG> rectangleRows, pathRows;
  };
  const Bar bars[] = {
      // 30 to 34.5: rows 30-31 in band 1, 32-33 in band 2 (GDI's rows -2 to 4, which scaled
      // as they were, -1.5 to 3, took row 34 too).
      {"over bands 1 and 2", 40, 46, {30, 31, 32, 33}, {30, 31, 32, 33}},
      // 33 to 34.5: one row; GDI's rows 2 to 4 scaled as they were gave 1.5 to 3, two rows.
      {"within band 2", 44, 46, {33}, {33}},
      // 67.5 to 69.75: the rectangle's rows 67-68 (it took 67-69 with GDI's 5 to 8 scaled
      // as they were), the path's 67-69 (it took 68-69).
      {"within band 3", 90, 93, {67, 68}, {67, 68, 69}},
  };
  const GRealPoint scale(GReal(0.75f), GReal(0.75f));
  for (const Bar& bar : bars) {
    for (const bool path : {false, true}) {
      SCOPED_TRACE(std::string(bar.what) + (path ? ", path" : ", rectangle"));
      InkedRows sink;
      GBandManagerNT bands;
      bands.Init(&sink, kDevice, SIZEL{16, 160}, BMF_8BPP, 0);
      ASSERT_EQ(bands.BeginPage(scale), kBandContinue);
      ASSERT_EQ(bands.GetBandHeight(), 32);
      const LONG origins[] = {0, 42, 85, 128};
      BrushPtr black(EngHostCreateSolidBrush(0));
      POINTL origin;
      for (int code = bands.NextBand(&origin, scale); code != kBandLastDone; code = bands.NextBand(&origin, scale)) {
        ASSERT_EQ(origin.y, origins[bands.GetBandIndex() - 1]);
        SURFOBJ* band = bands.GetBandSurface();
        // The bar as GDI passes it to this band.
        const LONG top = bar.top - origin.y, bottom = bar.bottom - origin.y;
        if (path) {
          PathPtr outline = RectanglePath(4, top, 10, bottom);
          ASSERT_TRUE(
              FillPathInBand(bands, band, outline.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
        } else {
          ClipPtr clip = Region({{4, top, 10, bottom}});
          ASSERT_TRUE(ForEachBandClip(
              bands, clip.get(), [&](CLIPOBJ* piece) { return EngPaint(band, piece, black.get(), nullptr, 0x0D0D); }));
        }
      }
      EXPECT_EQ(sink.rows, path ? bar.pathRows : bar.rectangleRows);
    }
  }
}

// What a banded page sends onto the sheet's printable area (sheet x sheet pixels, black true),
// each band's pixels past the sheet left out as the stages after the device cut them; and each
// band's clip and target.
class SheetPixels : public GBandSink {
 public:
  explicit SheetPixels(SIZEL sheet) : sheet_(sheet), black(size_t(sheet.cx) * size_t(sheet.cy), false) {}
  int SendBand(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ*, RECTL* target, POINTL* from, ULONG) override {
    clips.push_back(clip->rclBounds);
    targets.push_back(*target);
    for (LONG y = target->top; y < std::min(target->bottom, sheet_.cy); ++y) {
      for (LONG x = target->left; x < std::min(target->right, sheet_.cx); ++x) {
        if (Pixel(source, from->x + x - target->left, from->y + y - target->top) == 0) {
          black[size_t(y) * size_t(sheet_.cx) + size_t(x)] = true;
        }
      }
    }
    return 1;
  }
  SIZEL sheet_;
  std::vector<bool> black;
  std::vector<RECTL> clips;
  std::vector<RECTL> targets;
};

// A 40 x 64 page at 150 % is 60 x 96 pixels in three bands of 32; its sheet shows the first 40 x
// 64 of them.  Told so, the bands draw and erase only that: what lies past it is not drawn
// (a band wholly past it draws nothing at all) and the bitmap is only 40 pixels wide, but the
// bands go as they went, under the same clips onto the same rows, and what reaches the sheet is
// what it was.  A bar across the sheet's right and
// bottom edges, page (20, 30)-(40, 50), covers rows 45 to 74 and columns 30 to 59 of the
// enlarged page: on the sheet, columns 30-39 of rows 45-63, the edge's last column and row
// inked.  A bar a pixel wide at page column 26 (sheet column 39) stays whole down the sheet.
// The page after draws nothing: the sheet is white, whatever the first page left in the
// bitmap past the sheet.
TEST(ScaledBands, AnEnlargedPageDrawsOnlyWhatReachesTheSheetAndSendsWhatItSent) {
  const SIZEL sheet = {40, 64};
  const GRealPoint scale(GReal(1.5f), GReal(1.5f));
  std::vector<bool> expected(size_t(sheet.cx) * size_t(sheet.cy), false);
  for (LONG y = 45; y < 64; ++y) {
    for (LONG x = 30; x < 40; ++x) expected[size_t(y) * size_t(sheet.cx) + size_t(x)] = true;
  }
  // Column 26 of the page: [39, 40.5) enlarged, sheet column 39 (a path fills the centres).
  for (LONG y = 0; y < 64; ++y) expected[size_t(y) * size_t(sheet.cx) + 39] = true;
  const std::vector<RECTL> clips = {{0, 0, 60, 32}, {0, 32, 60, 64}, {0, 64, 60, 96}};
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "told the sheet's reach" : "not told");
    SheetPixels sink(sheet);
    GBandManagerNT bands;
    bands.Init(&sink, kDevice, SIZEL{40, 64}, BMF_8BPP, 0);
    bands.SetPrintableSize(sheet);
    std::vector<std::vector<bool>> pages;
    for (int page = 0; page < 2; ++page) {
      sink.black.assign(sink.black.size(), false);
      sink.clips.clear();
      sink.targets.clear();
      if (told) bands.SetSheetReach(sheet);
      ASSERT_EQ(bands.BeginPage(scale), kBandContinue);
      ASSERT_EQ(bands.GetBandHeight(), 32);
      BrushPtr black(EngHostCreateSolidBrush(0));
      POINTL origin;
      for (int code = bands.NextBand(&origin, scale); code != kBandLastDone; code = bands.NextBand(&origin, scale)) {
        if (page == 1) continue;
        SURFOBJ* band = bands.GetBandSurface();
        ClipPtr clip = Region({{20, 30 - origin.y, 40, 50 - origin.y}});
        int pieces = 0;
        ASSERT_TRUE(ForEachBandClip(bands, clip.get(), [&](CLIPOBJ* piece) {
          ++pieces;
          return EngPaint(band, piece, black.get(), nullptr, 0x0D0D);
        }));
        PathPtr bar = RectanglePath(26, -origin.y, 27, 64 - origin.y);
        ASSERT_TRUE(FillPathInBand(bands, band, bar.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
        if (told && bands.GetBandIndex() == 3) {
          EXPECT_EQ(pieces, 0) << "the band past the sheet draws nothing";
        }
      }
      ASSERT_EQ(bands.GetBandSurface()->sizlBitmap.cx, told ? 40 : 60);
      ASSERT_EQ(sink.clips.size(), clips.size());
      ASSERT_EQ(sink.targets.size(), clips.size());
      for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_TRUE(SameRect(sink.clips[i], clips[i])) << i;
        // The target's pixels past the bitmap lie past the sheet.
        RECTL target = clips[i];
        if (told) target.right = 40;
        EXPECT_TRUE(SameRect(sink.targets[i], target)) << i;
      }
      pages.push_back(sink.black);
    }
    EXPECT_EQ(pages[0], expected);
    EXPECT_EQ(std::count(pages[1].begin(), pages[1].end(), true), 0);
  }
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
