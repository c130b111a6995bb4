// Strokes thinner than a pixel that the centre fill drops, kept as a font's rasteriser keeps
// them; worked by hand on rectangles in 28.4 units (a pixel is 16, its centre at 16p + 8).
#include "winnt/glyph_dropout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<LONG, LONG>;

DropoutFigure Box(FIX left, FIX top, FIX right, FIX bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

std::set<Pixel> Kept(const std::vector<DropoutFigure>& figures, std::set<Pixel> filled, SIZEL area = {16, 16}) {
  std::set<Pixel> kept;
  KeepThinStrokes(
      figures, area,
      [&](LONG x, LONG y) {
        return filled.count({x, y}) != 0 || kept.count({x, y}) != 0;
      },
      [&](LONG x, LONG y) {
        EXPECT_TRUE(x >= 0 && x < area.cx && y >= 0 && y < area.cy) << x << "," << y;
        kept.insert({x, y});
      });
  return kept;
}

TEST(KeepThinStrokes, AStrokeBetweenTwoLinesOfCentresKeepsThePixelNearerItsMiddle) {
  struct Case {
    const char* name;
    DropoutFigure figure;
    std::set<Pixel> filled;  // what the centre fill inked, by hand
    std::set<Pixel> kept;
  };
  const Case cases[] = {
      // x 3.125..3.375 holds no centre (2.5, 3.5); rows 1..3 have their centres (1.5..3.5) in
      // y 1..4.  The middle, 3.25, lies in pixel 3.  No column's centre lies in the stem.
      {"stem in one pixel", Box(50, 16, 54, 64), {}, {{3, 1}, {3, 2}, {3, 3}}},
      // x 4.5625..4.9375 lies between the centres of 4 and 5; its middle 4.75 is nearer 4.5.
      {"stem nearer the left centre", Box(73, 16, 79, 32), {}, {{4, 1}}},
      // x 5.0625..5.4375: middle 5.25, nearer 5.5.
      {"stem nearer the right centre", Box(81, 16, 87, 32), {}, {{5, 1}}},
      // y 6.625..6.875 lies between rows 6 and 7; columns 1..4 cross it.
      {"bar in one row", Box(16, 106, 80, 110), {}, {{1, 6}, {2, 6}, {3, 6}, {4, 6}}},
      // x 9.25..9.75 holds the centre 9.5: the fill inked it, nothing more.
      {"stem over centres", Box(148, 16, 156, 48), {{9, 1}, {9, 2}}, {}},
      // A neighbour the fill inked already (another stroke touching) keeps the stroke.
      {"stem beside ink", Box(186, 16, 190, 32), {{12, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kept({c.figure}, c.filled), c.kept);
  }
}

// Two contours of one glyph overlap by the winding rule: the stretch is the whole inside, not
// the pieces between crossings.  x 2.5625..2.75 and 2.75..2.9375 overlap at 2.75 (winding 2
// nowhere wider): one stretch 2.5625..2.9375, middle 2.75, in pixel 2, kept once.
TEST(KeepThinStrokes, OverlappingContoursMakeOneStretch) {
  EXPECT_EQ(Kept({Box(41, 16, 45, 32), Box(43, 16, 47, 32)}, {}), (std::set<Pixel>{{2, 1}}));
  // A hole (its contour the other way round) leaves two walls: x 1.125..1.375 and 4.625..4.875
  // between x 1.125..4.875 and the hole 1.375..4.625, rows 1 and 2.
  DropoutFigure hole = Box(22, 16, 74, 48);
  std::reverse(hole.begin(), hole.end());
  EXPECT_EQ(Kept({Box(18, 16, 78, 48), hole}, {}), (std::set<Pixel>{{1, 1}, {1, 2}, {4, 1}, {4, 2}}));
}

// Only the area's pixels are inked, whatever the figures' reach.
TEST(KeepThinStrokes, NothingOutsideTheArea) {
  EXPECT_EQ(Kept({Box(50, -160, 54, 1600)}, {}, {8, 4}), (std::set<Pixel>{{3, 0}, {3, 1}, {3, 2}, {3, 3}}));
  EXPECT_TRUE(Kept({Box(-54, 16, -50, 32), Box(1000, 16, 1004, 32)}, {}, {8, 4}).empty());
}

// A quarter of a circle of radius 10 pixels about (0, 0) as one cubic, moved by (32, 16): the
// pieces end on the curve's ends and stay within a quarter pixel of the circle (the cubic
// itself lies within 0.03 % of the radius).
TEST(FlattenedFigures, CurvesBecomeLinesCloseToThem) {
  PATHOBJ* path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  const double k = 0.5522847 * 160;
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, {160, 0}));
  POINTFIX curve[] = {{160, FIX(std::lround(k))}, {FIX(std::lround(k)), 160}, {0, 160}};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  std::vector<DropoutFigure> figures;
  ASSERT_TRUE(FlattenedFigures(
      path,
      [](POINTFIX p) {
        return POINTFIX{p.x + 32 * 16, p.y + 16 * 16};
      },
      &figures));
  ASSERT_EQ(figures.size(), 1u);
  const DropoutFigure& f = figures[0];
  ASSERT_GT(f.size(), 4u);
  EXPECT_EQ(f.front().x, 160 + 512);
  EXPECT_EQ(f.front().y, 256);
  EXPECT_EQ(f.back().x, 512);
  EXPECT_EQ(f.back().y, 160 + 256);
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    const double mx = (f[i].x + f[i + 1].x) / 2.0 - 512, my = (f[i].y + f[i + 1].y) / 2.0 - 256;
    EXPECT_NEAR(std::hypot(f[i].x - 512.0, f[i].y - 256.0), 160, 1);
    EXPECT_NEAR(std::hypot(mx, my), 160, 4) << i;
  }
  EngDeletePath(path);
}

}  // namespace
