// A hatch brush on the band bitmap: the driver's 8 x 8 hatch laid at the printer's pattern
// size, from its origin, through the fill's path and clip, combined by the mix; and the size of
// a pattern pixel at each resolution with and without Scale Patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"
#include "tests/support/eng_objects.h"
#include "winnt/band_hatch.h"

namespace {

// The driver's hatch patterns, top row first, leftmost pixel in the high bit; 0 bits are lines.
const uint8_t kHorizontal[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kDiagonalDown[8] = {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E};
const uint8_t kDiagonalCross[8] = {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72};

constexpr BYTE kLine = 0x00;
constexpr BYTE kBackground = 0xFF;
constexpr BYTE kPaper = 0x80;  // what the band held before the fill

class Surface {
 public:
  explicit Surface(SIZEL size) {
    bitmap_ = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    surface_ = bitmap_ ? EngLockSurface(bitmap_) : nullptr;
    if (surface_) {
      EXPECT_TRUE(EngEraseSurface(surface_, nullptr, kPaper));
    }
  }
  ~Surface() {
    if (surface_) EngUnlockSurface(surface_);
    if (bitmap_) {
      EXPECT_TRUE(EngDeleteSurface(bitmap_));
    }
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  SURFOBJ* get() const { return surface_; }
  BYTE At(LONG x, LONG y) const { return static_cast<const BYTE*>(surface_->pvScan0)[surface_->lDelta * y + x]; }

 private:
  HBITMAP bitmap_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

BandHatch Hatch(const uint8_t* rows, double cell, POINTL origin = {0, 0}) {
  BandHatch hatch;
  hatch.rows = rows;
  hatch.colours[0] = kLine;
  hatch.colours[1] = kBackground;
  hatch.cell = cell;
  hatch.origin = origin;
  return hatch;
}

// The pattern pixel a band pixel at v takes: the one its left (or top) edge lies in.
LONG Cell(LONG v, double cell) {
  const double period = 8 * cell;
  const double into = v - period * std::floor(v / period);
  return std::min(LONG(into / cell), LONG(7));
}

// The pixel the hatch lays at (x, y).
BYTE Expected(const uint8_t* rows, double cell, POINTL origin, LONG x, LONG y) {
  const LONG row = Cell(y - origin.y, cell);
  const LONG column = Cell(x - origin.x, cell);
  return ((rows[row] >> (7 - column)) & 1) ? kBackground : kLine;
}

// Pixels of the box that differ from the hatch, and pixels outside it that are no longer paper.
void ExpectHatched(const Surface& band, const RECTL& box, const uint8_t* rows, double cell, POINTL origin) {
  long wrong = 0, spilled = 0;
  const SIZEL size = band.get()->sizlBitmap;
  for (LONG y = 0; y < size.cy; ++y) {
    for (LONG x = 0; x < size.cx; ++x) {
      const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (inside && band.At(x, y) != Expected(rows, cell, origin, x, y)) ++wrong;
      if (!inside && band.At(x, y) != kPaper) ++spilled;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(spilled, 0);
}

TEST(BandHatch, LaysThePatternAtItsCellFromItsOrigin) {
  struct Case {
    const char* name;
    const uint8_t* rows;
    double cell;
    POINTL origin;
  };
  const Case cases[] = {
      {"horizontal, one pixel a pattern pixel", kHorizontal, 1, {0, 0}},
      {"horizontal at 600 dpi", kHorizontal, 4, {0, 0}},
      {"diagonal at 300 dpi", kDiagonalDown, 2, {0, 0}},
      {"diagonal cross at 1200 dpi", kDiagonalCross, 8, {0, 0}},
      {"diagonal from a band's origin further down the page", kDiagonalDown, 4, {3, -2192}},
      {"diagonal cross from an origin left and above", kDiagonalCross, 4, {-5, -7}},
      {"diagonal cross at 1.25 pixels a pattern pixel", kDiagonalCross, 1.25, {0, 0}},
      {"diagonal at 150 %, 6 pixels a pattern pixel, from a band further down", kDiagonalDown, 6, {0, -2190}},
      {"horizontal at 1.5 pixels a pattern pixel from an origin above", kHorizontal, 1.5, {0, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface band(SIZEL{160, 150});
    ASSERT_NE(band.get(), nullptr);
    PathPtr path = RectanglePath(10, 20, 150, 140);
    ASSERT_TRUE(
        FillHatchInBand(Hatch(c.rows, c.cell, c.origin), band.get(), path.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
    ExpectHatched(band, RECTL{10, 20, 150, 140}, c.rows, c.cell, c.origin);
  }
}

TEST(BandHatch, KeepsToTheClip) {
  Surface band(SIZEL{128, 128});
  ASSERT_NE(band.get(), nullptr);
  ClipPtr clip(EngCreateClip());
  RECTL shown = {40, 30, 100, 90};
  ASSERT_TRUE(EngHostSetClipRegion(clip.get(), &shown, 1));
  PathPtr path = RectanglePath(0, 0, 128, 128);
  ASSERT_TRUE(FillHatchInBand(Hatch(kHorizontal, 4), band.get(), path.get(), clip.get(), 0x0D0D, FP_ALTERNATEMODE));
  ExpectHatched(band, shown, kHorizontal, 4, POINTL{0, 0});
}

TEST(BandHatch, CombinesWithTheBandByTheMix) {
  Surface band(SIZEL{64, 64});
  ASSERT_NE(band.get(), nullptr);
  RECTL black = {0, 0, 64, 32};
  ASSERT_TRUE(EngEraseSurface(band.get(), &black, 0x00));
  PathPtr path = RectanglePath(0, 0, 64, 64);
  // R2_XORPEN: over black the hatch stays as it is, over paper grey each pixel flips by it.
  ASSERT_TRUE(FillHatchInBand(Hatch(kHorizontal, 4), band.get(), path.get(), nullptr, 0x0707, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 64; ++y) {
    const BYTE hatch = Expected(kHorizontal, 4, POINTL{0, 0}, 0, y);
    const BYTE want = y < 32 ? hatch : BYTE(hatch ^ kPaper);
    EXPECT_EQ(band.At(5, y), want) << "row " << y;
  }
}

// GDI paints the gaps between a hatch's lines by the mix's background operation: R2_NOP (a
// transparent background mode) leaves the band there, over ink and over paper alike.
TEST(BandHatch, GapsTakeTheMixBackgroundOperation) {
  struct Case {
    const char* name;
    MIX mix;
    BYTE line(BYTE under) const { return (mix & 0xFF) == R2_XORPEN ? BYTE(kLine ^ under) : kLine; }
    BYTE gap(BYTE under) const {
      switch ((mix >> 8) & 0xFF) {
        case R2_NOP:
          return under;
        case R2_BLACK:
          return 0x00;
        case R2_XORPEN:
          return BYTE(kBackground ^ under);
        default:
          return kBackground;
      }
    }
  };
  const Case cases[] = {
      {"opaque copy", 0x0D0D},
      {"transparent copy", 0x0B0D},
      {"transparent XOR", 0x0B07},
      {"black gaps under copied lines", 0x010D},
      {"XOR gaps under copied lines", 0x070D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface band(SIZEL{64, 64});
    ASSERT_NE(band.get(), nullptr);
    RECTL ink = {0, 0, 64, 32};
    ASSERT_TRUE(EngEraseSurface(band.get(), &ink, 0x00));
    PathPtr path = RectanglePath(8, 8, 56, 56);
    ASSERT_TRUE(FillHatchInBand(Hatch(kDiagonalCross, 4), band.get(), path.get(), nullptr, c.mix, FP_ALTERNATEMODE));
    long wrong = 0;
    for (LONG y = 0; y < 64; ++y) {
      for (LONG x = 0; x < 64; ++x) {
        const BYTE under = y < 32 ? 0x00 : kPaper;
        const bool inside = x >= 8 && x < 56 && y >= 8 && y < 56;
        const bool isLine = Expected(kDiagonalCross, 4, POINTL{0, 0}, x, y) == kLine;
        const BYTE want = !inside ? under : isLine ? c.line(under) : c.gap(under);
        if (band.At(x, y) != want && wrong++ < 3) {
          ADD_FAILURE() << "(" << x << ", " << y << ") is " << int(band.At(x, y)) << ", not " << int(want);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BandHatch, CellFollowsResolutionAndScalePatterns) {
  EXPECT_EQ(HatchCell(300, true), 2);
  EXPECT_EQ(HatchCell(600, true), 4);
  EXPECT_EQ(HatchCell(1200, true), 8);
  // Below 150 dpi a pattern keeps its own size rather than shrinking.
  EXPECT_EQ(HatchCell(100, true), 1);
  for (LONG resolution : {300, 600, 1200}) EXPECT_EQ(HatchCell(resolution, false), 1);
}

// On a reduced or enlarged page the band is the sheet's pixels: the pattern's pixel takes the
// page's scale of its size there, not always a whole number of pixels, never less than one;
// without Scale Patterns it stays one pixel.
TEST(BandHatch, CellFollowsThePageScale) {
  struct Case {
    LONG resolution;
    bool scalePatterns;
    float scale;
    double cell;
  };
  const Case cases[] = {
      {600, true, 0.5f, 2},   {600, true, 0.31f, 1.24}, {600, true, 0.25f, 1}, {600, true, 0.2f, 1},
      {1200, true, 0.25f, 2}, {300, true, 0.5f, 1},     {600, true, 1.5f, 6},  {600, true, 2.0f, 8},
      {600, true, -0.5f, 2},  {600, false, 0.5f, 1},    {600, false, 2.0f, 1}, {600, true, 1.0f, 4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(HatchCell(c.resolution, c.scalePatterns, c.scale), c.cell, 1e-5)
        << c.resolution << " dpi at " << c.scale << (c.scalePatterns ? "" : " without Scale Patterns");
  }
}

// A horizontal hatch at 1.25 pixels a pattern pixel repeats every 10 rows: its two line rows
// cover the rows whose top edge lies in their first 2.5 pixels, three rows, then seven clear.
TEST(BandHatch, AFractionalCellKeepsItsRepeat) {
  Surface band(SIZEL{20, 60});
  ASSERT_NE(band.get(), nullptr);
  PathPtr path = RectanglePath(0, 0, 20, 60);
  ASSERT_TRUE(FillHatchInBand(Hatch(kHorizontal, 1.25), band.get(), path.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
  for (LONG y = 0; y < 60; ++y) EXPECT_EQ(band.At(7, y), y % 10 < 3 ? kLine : kBackground) << "row " << y;
}

}  // namespace
