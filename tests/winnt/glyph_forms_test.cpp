// Glyphs of a scaled page worked out once and drawn again from what was kept: the kept raster
// must ink what filling and scanning the outline where it stands inks, the kept flattening must
// be the flattening of the outline placed there (curve points on a half unit included), and
// the cache must hold no more than its budget.
#include "winnt/glyph_forms.h"

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/glyph_dropout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<LONG, LONG>;
using Figures = std::vector<std::vector<POINTFIX>>;

std::vector<POINTFIX> Box(FIX left, FIX top, FIX right, FIX bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

std::vector<POINTFIX> Reversed(std::vector<POINTFIX> figure) {
  std::reverse(figure.begin(), figure.end());
  return figure;
}

constexpr SIZEL kArea = {24, 24};

// What the engine's fill of the figures (winding rule) and the thin-stroke scan ink on an area.
std::set<Pixel> FilledAndScanned(const Figures& figures) {
  HSURF surface = EngCreateBitmap(kArea, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* locked = EngLockSurface(surface);
  std::fill_n(static_cast<BYTE*>(locked->pvBits), locked->cjBits, BYTE{0xFF});
  PathOwner path{EngCreatePath()};
  for (const std::vector<POINTFIX>& figure : figures) {
    std::vector<POINTFIX> rest(figure.begin() + 1, figure.end());
    PATHOBJ_bMoveTo(path.path, figure.front());
    PATHOBJ_bPolyLineTo(path.path, rest.data(), ULONG(rest.size()));
    PATHOBJ_bCloseFigure(path.path);
  }
  BRUSHOBJ black = {0, nullptr, 0};
  EXPECT_TRUE(EngFillPath(locked, path.path, nullptr, &black, nullptr, 0x0D0D, FP_WINDINGMODE));
  auto at = [&](LONG x, LONG y) -> BYTE& { return static_cast<BYTE*>(locked->pvScan0)[y * locked->lDelta + x]; };
  KeepThinStrokes(
      figures, kArea, [&](LONG x, LONG y) { return at(x, y) == 0; }, [&](LONG x, LONG y) { at(x, y) = 0; });
  std::set<Pixel> inked;
  for (LONG y = 0; y < kArea.cy; ++y) {
    for (LONG x = 0; x < kArea.cx; ++x) {
      if (at(x, y) == 0) inked.insert({x, y});
    }
  }
  EngUnlockSurface(locked);
  EngDeleteSurface(surface);
  return inked;
}

// What the raster inks on the same area moved by whole pixels: its runs, then its stretches
// where neither neighbour is inked (rows first, then columns), as the band draws it.
std::set<Pixel> Painted(const GlyphRaster& raster, LONG dx, LONG dy) {
  std::set<Pixel> inked;
  for (const GlyphRaster::Run& run : raster.runs) {
    for (LONG x = run.x0; x < run.x1; ++x) {
      if (run.y + dy >= 0 && run.y + dy < kArea.cy && x + dx >= 0 && x + dx < kArea.cx)
        inked.insert({x + dx, run.y + dy});
    }
  }
  const auto taken = [&](LONG x, LONG y, LONG along, LONG limit) {
    return along < 0 || along >= limit || inked.count({x, y}) != 0;
  };
  for (const ThinStretch& s : raster.acrossRows) {
    const LONG y = s.line + dy;
    if (y < 0 || y >= kArea.cy) continue;
    if (taken(s.right - 1 + dx, y, s.right - 1 + dx, kArea.cx) || taken(s.right + dx, y, s.right + dx, kArea.cx))
      continue;
    inked.insert({s.pixel + dx, y});
  }
  for (const ThinStretch& s : raster.acrossColumns) {
    const LONG x = s.line + dx;
    if (x < 0 || x >= kArea.cx) continue;
    if (taken(x, s.right - 1 + dy, s.right - 1 + dy, kArea.cy) || taken(x, s.right + dy, s.right + dy, kArea.cy))
      continue;
    inked.insert({x, s.pixel + dy});
  }
  return inked;
}

// The figures' points as pairs, to compare.
std::vector<std::vector<std::pair<FIX, FIX>>> Pairs(const Figures& figures) {
  std::vector<std::vector<std::pair<FIX, FIX>>> pairs;
  for (const std::vector<POINTFIX>& figure : figures) {
    pairs.emplace_back();
    for (const POINTFIX& p : figure) pairs.back().push_back({p.x, p.y});
  }
  return pairs;
}

Figures Moved(const Figures& figures, FIX dx, FIX dy) {
  Figures moved = figures;
  for (std::vector<POINTFIX>& figure : moved) {
    for (POINTFIX& p : figure) p = {p.x + dx, p.y + dy};
  }
  return moved;
}

// The raster of figures worked out where they stand inks what their fill and scan ink there,
// and moved by whole pixels it inks the same pixels moved.
TEST(GlyphRaster, InksWhatTheFillAndTheScanInk) {
  struct Case {
    const char* name;
    Figures figures;
  };
  // Worked in 28.4 (a pixel is 16, its centre at 16p + 8).
  const Case cases[] = {
      // x 3.125..3.375 holds no centre: rows 1..3 keep pixel 3.
      {"stem between centres", {Box(50, 16, 54, 64)}},
      // y 6.625..6.875: columns 1..4 keep row 6.
      {"bar between centres", {Box(16, 106, 80, 110)}},
      {"square over centres", {Box(20, 20, 100, 90)}},
      // A ring: the hole winds the other way; its walls are thinner than a pixel.
      {"ring", {Box(18, 16, 78, 48), Reversed(Box(22, 20, 74, 44))}},
      // Two contours overlapping by the winding rule make one stretch.
      {"overlapping stems", {Box(41, 16, 45, 32), Box(43, 16, 47, 32)}},
      {"sliver", {{{20, 20}, {200, 60}, {200, 64}, {20, 24}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphRaster raster;
    ASSERT_TRUE(RasterOfFigures(c.figures, &raster));
    EXPECT_EQ(raster.columnSigns == 3 || raster.rowSigns == 3, false);
    EXPECT_EQ(Painted(raster, 0, 0), FilledAndScanned(c.figures));
    EXPECT_EQ(Painted(raster, 3, 2), FilledAndScanned(Moved(c.figures, 48, 32)));
  }
  // The stem's stretches, by hand: rows 1 to 3, between the centres of pixels 2 and 3, the
  // middle (3.25) in pixel 3; no column's centre lies in it.
  GlyphRaster stem;
  ASSERT_TRUE(RasterOfFigures({Box(50, 16, 54, 64)}, &stem));
  EXPECT_TRUE(stem.runs.empty());
  ASSERT_EQ(stem.acrossRows.size(), 3u);
  for (int row = 1; row <= 3; ++row) {
    const ThinStretch& s = stem.acrossRows[size_t(row - 1)];
    EXPECT_EQ(s.line, row);
    EXPECT_EQ(s.start, 50);
    EXPECT_EQ(s.right, 3);
    EXPECT_EQ(s.pixel, 3);
  }
  EXPECT_TRUE(stem.acrossColumns.empty());
}

// A figure wound the other way is seen so: the band draws a string of both ways whole.
TEST(GlyphRaster, KnowsWhichWayItsFiguresWind) {
  GlyphRaster one, other;
  ASSERT_TRUE(RasterOfFigures({Box(20, 20, 100, 90)}, &one));
  ASSERT_TRUE(RasterOfFigures({Reversed(Box(20, 20, 100, 90))}, &other));
  EXPECT_NE(one.rowSigns, 3);
  EXPECT_NE(other.rowSigns, 3);
  EXPECT_NE(one.rowSigns, other.rowSigns);
  EXPECT_NE(one.columnSigns, other.columnSigns);
}

// Two glyphs meet where they cross a line of centres at places that meet: their stretches
// there would join in a scan of both.  Apart on every line they are scanned as each alone.
TEST(GlyphRaster, ExtentsMeetWhereTheOutlinesCrossALineOfCentresTogether) {
  GlyphRaster stem, box;
  // The stem x 50..54 crosses rows 1..3; the box x 20..40 rows 1..5 (y 20..90).
  ASSERT_TRUE(RasterOfFigures({Box(50, 16, 54, 64)}, &stem));
  ASSERT_TRUE(RasterOfFigures({Box(20, 20, 40, 90)}, &box));
  EXPECT_EQ(stem.firstRow, 1);
  ASSERT_EQ(stem.rowExtents.size(), 3u);
  EXPECT_EQ(stem.rowExtents[0].low, 50);
  EXPECT_EQ(stem.rowExtents[0].high, 54);
  EXPECT_FALSE(ExtentsMeet(box, stem, 0, 0));  // 40 < 50 on every row
  // The stem moved a pixel left: x 34..38 lies within the box's 20..40 on rows 1..3.
  EXPECT_TRUE(ExtentsMeet(box, stem, -1, 0));
  // Moved below the box (rows 7..9): no line of centres is crossed by both.
  EXPECT_FALSE(ExtentsMeet(box, stem, -1, 6));
  // The box moved right by 10 pixels (x 180..200) against the stem at 50..54: apart.
  EXPECT_FALSE(ExtentsMeet(stem, box, 10, 0));
  // Edge on edge meets: a box ending where the stem starts (x 50).
  GlyphRaster left;
  ASSERT_TRUE(RasterOfFigures({Box(20, 20, 50, 90)}, &left));
  EXPECT_TRUE(ExtentsMeet(left, stem, 0, 0));
}

// An outline of a line and curves in 28.4 units.  The second curve is cut in two pieces, and its
// middle point lies on a half unit in y: (0 + 3 x 10 + 3 x 10 + 0) / 8 = 7.5 at scale 1, which
// GDI rounds away from zero, up where the glyph stands right of or below 0, down where left or
// above: its pixels then differ from those the glyph had elsewhere.
struct Outline {
  PathOwner path{EngCreatePath()};
  Outline(double scale) {
    const auto p = [&](double x, double y) {
      return POINTFIX{FIX(std::lround(x / scale)), FIX(std::lround(y / scale))};
    };
    PATHOBJ_bMoveTo(path.path, p(0, 0));
    POINTFIX line[] = {p(0, 40)};
    PATHOBJ_bPolyLineTo(path.path, line, 1);
    POINTFIX curves[] = {p(13, 75), p(61, 70), p(90, 0), p(94, 10), p(98, 10), p(102, 0)};
    PATHOBJ_bPolyBezierTo(path.path, curves, 6);
    PATHOBJ_bCloseFigure(path.path);
    // A second figure: a small counter of straight edges.
    PATHOBJ_bMoveTo(path.path, p(30, 10));
    POINTFIX counter[] = {p(40, 10), p(40, 20), p(30, 20)};
    PATHOBJ_bPolyLineTo(path.path, counter, 3);
    PATHOBJ_bCloseFigure(path.path);
  }
};

// The flattening kept for a shape, placed anywhere (half-unit points rounded for the place),
// is the flattening of the outline scaled and placed there.
TEST(GlyphShape, PlacedAnywhereItIsTheOutlineFlattenedThere) {
  for (const double scale : {1.0, 0.5, 1.5}) {
    SCOPED_TRACE(scale);
    Outline outline(scale);
    std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, scale, scale);
    ASSERT_NE(shape, nullptr);
    ASSERT_FALSE(shape->Huge());
    for (const FIX dx : {0, 5, 16, 123, -8, -16, -200, 40000}) {
      for (const FIX dy : {0, 9, -8, -7, -9, -100, 3000}) {
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        std::vector<DropoutFigure> expected;
        ASSERT_TRUE(FlattenedFigures(
            outline.path.path,
            [&](POINTFIX p) {
              return POINTFIX{FIX(std::round(p.x * scale) + dx), FIX(std::round(p.y * scale) + dy)};
            },
            &expected));
        uint32_t bits = 0;
        ASSERT_TRUE(shape->HalfUnitRounding(dx, dy, &bits));
        EXPECT_EQ(Pairs(shape->Figures(dx, dy, bits)), Pairs(expected));
      }
    }
  }
  // At scale 1 the half-unit point rounds up below 0.5 units and down above -0.5: two keys.
  Outline outline(1.0);
  std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, 1.0, 1.0);
  uint32_t down = 0, up = 0;
  ASSERT_TRUE(shape->HalfUnitRounding(0, 0, &up));
  ASSERT_TRUE(shape->HalfUnitRounding(0, -16, &down));
  EXPECT_NE(up, down);
}

// The bounds are those of the scaled outline's points, curve controls included.
TEST(GlyphShape, BoundsHoldEveryScaledPoint) {
  Outline outline(1.0);
  std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, 1.0, 1.0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Bounds().xLeft, 0);
  EXPECT_EQ(shape->Bounds().xRight, 102);
  EXPECT_EQ(shape->Bounds().yTop, 0);
  EXPECT_EQ(shape->Bounds().yBottom, 75);
}

// An outline too far out to be moved exactly is not kept as a shape to draw from.
TEST(GlyphShape, FarOffOutlineIsHuge) {
  PathOwner path{EngCreatePath()};
  PATHOBJ_bMoveTo(path.path, {0, 0});
  POINTFIX far[] = {{0x7FFFFFF0, 0}, {0, 40}};
  PATHOBJ_bPolyLineTo(path.path, far, 2);
  std::unique_ptr<GlyphShape> shape = GlyphShape::Make(path.path, 1.0, 1.0);
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(shape->Huge());
}

// The same raster comes back for the same phase and rounding; a shape keeps a few.
TEST(GlyphShape, KeepsTheRasterOfAPhase) {
  Outline outline(1.0);
  std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, 1.0, 1.0);
  const std::shared_ptr<const GlyphRaster> first = shape->Raster(3, 5, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(shape->Raster(3, 5, 0), first);
  const std::shared_ptr<const GlyphRaster> other = shape->Raster(4, 5, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  // Many phases: the shape's size stays that of a few rasters and of a pass a phase each way,
  // and a raster it dropped lives on with whoever holds it.
  for (int phase = 0; phase < 16; ++phase) ASSERT_NE(shape->Raster(phase, phase, 0), nullptr);
  const size_t full = shape->Bytes();
  for (int phaseY = 0; phaseY < 16; ++phaseY) {
    for (int phaseX = 0; phaseX < 16; ++phaseX) ASSERT_NE(shape->Raster(phaseX, phaseY, 0), nullptr);
  }
  EXPECT_LT(shape->Bytes(), full + full / 2);
  EXPECT_FALSE(first->runs.empty());
  EXPECT_NE(shape->Raster(3, 5, 0), first);
}

void ExpectSameRaster(const GlyphRaster& got, const GlyphRaster& want) {
  const auto runs = [](const GlyphRaster& r) {
    std::vector<std::vector<int32_t>> out;
    for (const GlyphRaster::Run& run : r.runs) out.push_back({run.y, run.x0, run.x1});
    return out;
  };
  const auto stretches = [](const std::vector<ThinStretch>& list) {
    std::vector<std::vector<int32_t>> out;
    for (const ThinStretch& s : list) out.push_back({s.line, s.start, s.right, s.pixel});
    return out;
  };
  const auto extents = [](const std::vector<GlyphRaster::Extent>& list) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const GlyphRaster::Extent& e : list) out.push_back({e.low, e.high});
    return out;
  };
  EXPECT_EQ(runs(got), runs(want));
  EXPECT_EQ(stretches(got.acrossRows), stretches(want.acrossRows));
  EXPECT_EQ(stretches(got.acrossColumns), stretches(want.acrossColumns));
  EXPECT_EQ(got.firstRow, want.firstRow);
  EXPECT_EQ(got.firstColumn, want.firstColumn);
  EXPECT_EQ(extents(got.rowExtents), extents(want.rowExtents));
  EXPECT_EQ(extents(got.columnExtents), extents(want.columnExtents));
  EXPECT_EQ(got.rowSigns, want.rowSigns);
  EXPECT_EQ(got.columnSigns, want.columnSigns);
  EXPECT_EQ(got.touching, want.touching);
}

// A shape's raster at any phase is that of its outline flattened and set there, though it is
// sampled from passes made for other phases: the row pass of its phase down serves every phase
// across, the column pass of its phase across every phase down.  Visited by rows and then by
// columns, each raster is made from passes another phase made.
TEST(GlyphShape, RasterAtAnyPhaseIsTheOutlineSetThere) {
  for (const double scale : {1.0, 0.5, 1.5}) {
    SCOPED_TRACE(scale);
    Outline outline(scale);
    std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, scale, scale);
    ASSERT_NE(shape, nullptr);
    // Every phase along a line against a few across it, on and either side of 0, where the
    // half-unit point rounds both ways.
    const FIX few[] = {-9, -1, 0, 5, 15, 23};
    for (const bool byRows : {true, false}) {
      for (const FIX outer : few) {
        for (FIX inner = -16; inner < 16; ++inner) {
          const FIX x = byRows ? inner : outer, y = byRows ? outer : inner;
          SCOPED_TRACE(testing::Message() << x << "," << y);
          uint32_t bits = 0;
          ASSERT_TRUE(shape->HalfUnitRounding(x, y, &bits));
          const FIX wholeX = x >= 0 ? x / 16 : -((-x + 15) / 16), wholeY = y >= 0 ? y / 16 : -((-y + 15) / 16);
          const FIX phaseX = x - wholeX * 16, phaseY = y - wholeY * 16;
          const std::shared_ptr<const GlyphRaster> got = shape->Raster(phaseX, phaseY, bits);
          ASSERT_NE(got, nullptr);
          GlyphRaster want;
          ASSERT_TRUE(RasterOfFigures(Moved(shape->Figures(x, y, bits), -wholeX * 16, -wholeY * 16), &want));
          ExpectSameRaster(*got, want);
          if (testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// A raster that goes out to make room is made over for the next phase only when nothing else
// holds it: one a string still draws from keeps what it drew, however many phases follow, and
// one made over from an older phase (larger or smaller) holds nothing of it.
TEST(GlyphShape, ARasterStillHeldIsNeverMadeOver) {
  for (const double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    Outline outline(scale);
    std::unique_ptr<GlyphShape> shape = GlyphShape::Make(outline.path.path, scale, scale);
    ASSERT_NE(shape, nullptr);
    const auto expected = [&](int phaseX, int phaseY) {
      GlyphRaster want;
      EXPECT_TRUE(RasterOfFigures(shape->Figures(FIX(phaseX), FIX(phaseY), 0), &want));
      return want;
    };
    const std::shared_ptr<const GlyphRaster> held = shape->Raster(3, 5, 0);
    ASSERT_NE(held, nullptr);
    const GlyphRaster copy = *held;
    for (int phaseY = 0; phaseY < 16; phaseY += 5) {
      for (int phaseX = 0; phaseX < 16; ++phaseX) {
        SCOPED_TRACE(testing::Message() << phaseX << "," << phaseY);
        const std::shared_ptr<const GlyphRaster> got = shape->Raster(phaseX, phaseY, 0);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got, held);
        ExpectSameRaster(*got, expected(phaseX, phaseY));
        if (testing::Test::HasFailure()) return;
      }
    }
    ExpectSameRaster(*held, copy);
    ExpectSameRaster(*held, expected(3, 5));
  }
}

// A large glyph's passes are tens of kilobytes each: however many phases it meets, it keeps them
// within a bound (the latest each way stays), and what it draws stays right.
TEST(GlyphShape, KeepsALargeGlyphsPassesWithinABound) {
  constexpr FIX kSide = 3000 * 16;  // 3000 pixels: a pass of about 60 KB each way
  PathOwner path{EngCreatePath()};
  PATHOBJ_bMoveTo(path.path, {0, 0});
  POINTFIX corners[] = {{kSide, 0}, {kSide, kSide}, {0, kSide}};
  PATHOBJ_bPolyLineTo(path.path, corners, 3);
  PATHOBJ_bCloseFigure(path.path);
  std::unique_ptr<GlyphShape> shape = GlyphShape::Make(path.path, 1.0, 1.0);
  ASSERT_NE(shape, nullptr);
  size_t rasterBytes = 0;
  for (int phase = 0; phase < 16; ++phase) {
    const std::shared_ptr<const GlyphRaster> raster = shape->Raster(phase, 15 - phase, 0);
    ASSERT_NE(raster, nullptr);
    rasterBytes = std::max(rasterBytes, raster->Bytes());
  }
  // Four rasters, the passes' bound, the outline.
  EXPECT_LT(shape->Bytes(), 4 * rasterBytes + (size_t(256) << 10) + 4096);
  const std::shared_ptr<const GlyphRaster> got = shape->Raster(3, 9, 0);
  ASSERT_NE(got, nullptr);
  GlyphRaster want;
  ASSERT_TRUE(RasterOfFigures(shape->Figures(3, 9, 0), &want));
  ExpectSameRaster(*got, want);
}

GlyphFormCache::Key KeyOf(HGLYPH glyph) {
  GlyphFormCache::Key key{};
  key.unique = 7;
  key.glyph = glyph;
  return key;
}

// The cache keeps shapes within its budget, dropping those used longest ago.
TEST(GlyphFormCache, HoldsItsBudgetDroppingTheLeastRecentlyUsed) {
  Outline outline(1.0);
  const size_t one = GlyphShape::Make(outline.path.path, 1.0, 1.0)->Bytes();
  GlyphFormCache cache(one * 3);
  for (HGLYPH g = 1; g <= 3; ++g)
    ASSERT_NE(cache.Keep(KeyOf(g), GlyphShape::Make(outline.path.path, 1.0, 1.0)), nullptr);
  cache.Trim();
  EXPECT_EQ(cache.Count(), 3u);
  ASSERT_NE(cache.Find(KeyOf(1)), nullptr);  // 1 used again: 2 is now the oldest
  cache.Keep(KeyOf(4), GlyphShape::Make(outline.path.path, 1.0, 1.0));
  // Nothing goes before Trim: a string's shapes stay while it is drawn.
  EXPECT_NE(cache.Find(KeyOf(2)), nullptr);
  cache.Trim();
  EXPECT_LE(cache.Bytes(), one * 3);
  EXPECT_EQ(cache.Find(KeyOf(3)), nullptr);
  EXPECT_NE(cache.Find(KeyOf(1)), nullptr);
  EXPECT_NE(cache.Find(KeyOf(2)), nullptr);
  EXPECT_NE(cache.Find(KeyOf(4)), nullptr);
  // A raster made later counts against the budget.
  GlyphShape* shape = cache.Find(KeyOf(4));
  ASSERT_NE(shape->Raster(0, 0, 0), nullptr);
  cache.Grown(KeyOf(4));
  cache.Trim();
  EXPECT_LE(cache.Bytes(), one * 3);
  // Another glyph, font or scale is another key.
  GlyphFormCache::Key other = KeyOf(4);
  other.scaleX = 1;
  EXPECT_EQ(cache.Find(other), nullptr);
  other = KeyOf(4);
  other.object = &other;
  EXPECT_EQ(cache.Find(other), nullptr);
}

}  // namespace
