// The rectangles of a band that a clip path leaves visible, worked out by hand: a pixel is
// inside when its centre is.
#include "winnt/band_path_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ExpectRects(const std::vector<RECTL>& got, const std::vector<RECTL>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(Same(got[i], want[i])) << "rectangle " << i << ": (" << got[i].left << ", " << got[i].top << ", "
                                       << got[i].right << ", " << got[i].bottom << ")";
  }
}

PathFigure Box(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

const RECTL kBand = {0, 0, 8, 5};

TEST(BandPathRegion, ABoxCoversThePixelsWhoseCentresItHolds) {
  ExpectRects(BandPathRegion({Box(2, 1, 6, 4)}, 1, 1, false, false, kBand), {{2, 1, 6, 4}});
  // Edges through pixel centres: the centre on the left or top edge is in, on the right or
  // bottom edge out.
  ExpectRects(BandPathRegion({Box(1.5, 0.5, 3.5, 2.5)}, 1, 1, false, false, kBand), {{1, 0, 3, 2}});
  // Scaled by two into the band's pixels.
  ExpectRects(BandPathRegion({Box(1, 0, 3, 2)}, 2, 2, false, false, kBand), {{2, 0, 6, 4}});
  // Cut to the band.
  ExpectRects(BandPathRegion({Box(-5, 3, 20, 9)}, 1, 1, false, false, kBand), {{0, 3, 8, 5}});
  // At 75 % on a band that starts on the bitmap's row 32, whose GDI origin 42 was cut from
  // 42.67: rows 1 to 4 of GDI's band are the page's 43 to 46, rows 32.25 to 34.5 of the bitmap,
  // the band's 0.25 to 2.5.  Scaled as they are they would be 0.75 to 3, a row lower.
  ExpectRects(BandPathRegion({Box(0, 1, 4, 4)}, 0.75, 0.75, false, false, kBand, POINTL{0, 42}, POINTL{0, 32}),
              {{0, 0, 3, 2}});
}

TEST(BandPathRegion, OutsideIsEveryOtherPixelOfTheBand) {
  ExpectRects(BandPathRegion({Box(2, 1, 6, 4)}, 1, 1, false, true, kBand),
              {{0, 0, 8, 1}, {0, 1, 2, 4}, {6, 1, 8, 4}, {0, 4, 8, 5}});
  // No figure (an empty path): nothing inside, the whole band outside.
  EXPECT_TRUE(BandPathRegion({}, 1, 1, false, false, kBand).empty());
  ExpectRects(BandPathRegion({}, 1, 1, true, true, kBand), {{0, 0, 8, 5}});
  // A figure wholly off the band.
  EXPECT_TRUE(BandPathRegion({Box(10, 0, 20, 5)}, 1, 1, true, false, kBand).empty());
}

TEST(BandPathRegion, TheRuleDecidesWhereFiguresOverlap) {
  // Two boxes drawn the same way round overlap in columns 2 and 3.
  const std::vector<PathFigure> both = {Box(0, 0, 4, 2), Box(2, 0, 6, 2)};
  ExpectRects(BandPathRegion(both, 1, 1, false, false, kBand), {{0, 0, 2, 2}, {4, 0, 6, 2}});
  ExpectRects(BandPathRegion(both, 1, 1, true, false, kBand), {{0, 0, 6, 2}});
  // Drawn the other way round, the second box cancels the first under the winding rule too.
  const PathFigure reversed = {{2, 0}, {2, 2}, {6, 2}, {6, 0}};
  ExpectRects(BandPathRegion({Box(0, 0, 4, 2), reversed}, 1, 1, true, false, kBand), {{0, 0, 2, 2}, {4, 0, 6, 2}});
}

TEST(BandPathRegion, ASlantedEdgeGivesARectangleARow) {
  // The hypotenuse crosses row y's centre at x = 7.5 - y: the row holds the columns left of it.
  const RECTL band = {0, 0, 8, 8};
  ExpectRects(BandPathRegion({{{0, 0}, {8, 0}, {0, 8}}}, 1, 1, false, false, band),
              {{0, 0, 7, 1}, {0, 1, 6, 2}, {0, 2, 5, 3}, {0, 3, 4, 4}, {0, 4, 3, 5}, {0, 5, 2, 6}, {0, 6, 1, 7}});
}

TEST(BandPathRegion, EdgesThatCrossChangeOrderBetweenRows) {
  // A bow tie lying on its side: its two slanted edges cross at y 4, where they change order.
  // Row y holds the columns left of the nearer one (x = y + 0.5 or 7.5 - y) and right of the
  // farther one, under both rules.
  const RECTL band = {0, 0, 8, 8};
  const PathFigure bow = {{0, 0}, {8, 8}, {8, 0}, {0, 8}};
  const std::vector<RECTL> want = {{7, 0, 8, 1}, {0, 1, 1, 2}, {6, 1, 8, 2}, {0, 2, 2, 3}, {5, 2, 8, 3}, {0, 3, 3, 5},
                                   {4, 3, 8, 5}, {0, 5, 2, 6}, {5, 5, 8, 6}, {0, 6, 1, 7}, {6, 6, 8, 7}, {7, 7, 8, 8}};
  ExpectRects(BandPathRegion({bow}, 1, 1, false, false, band), want);
  ExpectRects(BandPathRegion({bow}, 1, 1, true, false, band), want);
}

TEST(BandPathRegion, ALongWalkEndsEmptyOnceAskedToStop) {
  const RECTL tall = {0, 0, 8, 1000};
  int asked = 0;
  const std::vector<RECTL> stopped = BandPathRegion({{{0, 0}, {8, 0}, {0, 1000}}}, 1, 1, false, false, tall, {0, 0},
                                                    {0, 0}, [&asked] { return ++asked == 2; });
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(asked, 2) << "asked every few dozen rows, and not again once it said stop";
  // Never stopped: the same walk as without the question.
  const std::vector<RECTL> whole = BandPathRegion({{{0, 0}, {8, 0}, {0, 1000}}}, 1, 1, false, false, tall);
  ExpectRects(
      BandPathRegion({{{0, 0}, {8, 0}, {0, 1000}}}, 1, 1, false, false, tall, {0, 0}, {0, 0}, [] { return false; }),
      whole);
}

// Regions as BandPathRegion makes them: rows top down sharing top and bottom, left to right.
TEST(IntersectBandRegions, KeepsThePixelsBothHoldRowByRow) {
  // A: rows 0-4 two runs, rows 4-6 one run.  B: one tall run across A's row boundary, and a
  // row below A's end.
  const std::vector<RECTL> a = {{0, 0, 3, 4}, {5, 0, 8, 4}, {1, 4, 7, 6}};
  const std::vector<RECTL> b = {{2, 2, 6, 5}, {0, 7, 8, 9}};
  ExpectRects(IntersectBandRegions(a, b), {{2, 2, 3, 4}, {5, 2, 6, 4}, {2, 4, 6, 5}});
  ExpectRects(IntersectBandRegions(b, a), {{2, 2, 3, 4}, {5, 2, 6, 4}, {2, 4, 6, 5}});
  // Runs that only touch share no pixel; an empty region leaves nothing.
  EXPECT_TRUE(IntersectBandRegions({{0, 0, 4, 2}}, {{4, 0, 8, 2}}).empty());
  EXPECT_TRUE(IntersectBandRegions({}, a).empty());
  // Many runs a row against one run: each run cut once.
  std::vector<RECTL> comb;
  for (LONG x = 0; x < 100; x += 2) comb.push_back({x, 0, x + 1, 3});
  const std::vector<RECTL> cut = IntersectBandRegions(comb, {{10, 1, 20, 2}});
  ExpectRects(cut, {{10, 1, 11, 2}, {12, 1, 13, 2}, {14, 1, 15, 2}, {16, 1, 17, 2}, {18, 1, 19, 2}});
}

TEST(BandPathRegion, UprightRowsBetweenEventsBecomeOneRectangle) {
  // A box over many rows, and two boxes one above the other: the rows between their edges hold
  // the same runs, one rectangle each.
  const RECTL tall = {0, 0, 8, 1000};
  ExpectRects(BandPathRegion({Box(2, 10, 6, 990)}, 1, 1, false, false, tall), {{2, 10, 6, 990}});
  ExpectRects(BandPathRegion({Box(2, 10, 6, 400), Box(1, 600, 7, 700)}, 1, 1, true, true, tall), {{0, 0, 8, 10},
                                                                                                  {0, 10, 2, 400},
                                                                                                  {6, 10, 8, 400},
                                                                                                  {0, 400, 8, 600},
                                                                                                  {0, 600, 1, 700},
                                                                                                  {7, 600, 8, 700},
                                                                                                  {0, 700, 8, 1000}});
}

}  // namespace

// The pixels of a region as a mask of the band, row by row.
std::vector<std::vector<bool>> Pixels(const std::vector<RECTL>& rects, const RECTL& band) {
  std::vector<std::vector<bool>> mask(size_t(band.bottom - band.top),
                                      std::vector<bool>(size_t(band.right - band.left)));
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) mask[size_t(y - band.top)][size_t(x - band.left)] = true;
    }
  }
  return mask;
}

PathFigure Star(int points, double cx, double cy, double inner, double outer) {
  PathFigure star;
  for (int i = 0; i < points; ++i) {
    const double angle = 2 * 3.14159265358979323846 * i / points, radius = i % 2 ? inner : outer;
    star.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return star;
}

PathFigure Zigzag(int points, double left, double right, double top, double bottom) {
  PathFigure zigzag;
  for (int i = 0; i < points; ++i) zigzag.push_back({i % 2 ? right : left, top + (bottom - top) * i / (points - 1)});
  return zigzag;
}

// A star of many points over many rows, zigzags, figures that overlap under either rule, the
// outside of each and a scaled, moved page: the rows hold exactly the plain region's
// rectangles, and the rows alike (the upright sides of a box) are one row.
TEST(BandRegion, HoldsThePlainRegionsRowsAndRuns) {
  const RECTL band = {0, 0, 160, 200};
  const PathFigure bow = {{0, 0}, {150, 190}, {150, 0}, {0, 190}};
  struct Case {
    const char* name;
    std::vector<PathFigure> figures;
    double scale;
    POINTL origin, topLeft;
  } cases[] = {
      {"star", {Star(400, 80, 100, 20, 95)}, 1, {0, 0}, {0, 0}},
      {"zigzag", {Zigzag(301, 5, 150, -10, 210)}, 1, {0, 0}, {0, 0}},
      {"bow", {bow}, 1, {0, 0}, {0, 0}},
      {"boxes overlapping", {Box(10, 10, 100, 120), Box(50, 60, 150, 190), Box(20, 130, 40, 150)}, 1, {0, 0}, {0, 0}},
      {"scaled star below the band's top", {Star(120, 100, 300, 30, 120)}, 0.75, {0, 40}, {0, 150}},
  };
  for (const Case& c : cases) {
    for (bool winding : {false, true}) {
      for (bool outside : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (winding ? " winding" : " even-odd") + (outside ? " outside" : ""));
        const std::vector<RECTL> plain =
            BandPathRegion(c.figures, c.scale, c.scale, winding, outside, band, c.origin, c.topLeft);
        BandRegion rows;
        ASSERT_TRUE(
            BandPathRows(c.figures, c.scale, c.scale, winding, outside, band, c.origin, c.topLeft, nullptr, &rows));
        ExpectRects(rows.Rectangles(), plain);
        EXPECT_EQ(rows.RunCount(), plain.size());
        // Rows top down that do not overlap, each with runs left to right that do not touch.
        for (size_t i = 0; i < rows.RowCount(); ++i) {
          EXPECT_LT(rows.RowAt(i).top, rows.RowAt(i).bottom);
          if (i > 0) {
            EXPECT_LE(rows.RowAt(i - 1).bottom, rows.RowAt(i).top);
          }
          EXPECT_GT(rows.RunCount(i), 0u);
          for (const BandRegion::Run* r = rows.RunsBegin(i); r != rows.RunsEnd(i); ++r) {
            EXPECT_LT(r->left, r->right);
            if (r != rows.RunsBegin(i)) {
              EXPECT_LT((r - 1)->right, r->left);
            }
          }
        }
      }
    }
  }
  // A box's rows are one row however tall: what the region holds does not grow with its height.
  BandRegion box;
  ASSERT_TRUE(BandPathRows({Box(2, 10, 6, 190)}, 1, 1, false, false, band, {0, 0}, {0, 0}, nullptr, &box));
  ASSERT_EQ(box.RowCount(), 1u);
  EXPECT_EQ(box.RowAt(0).top, 10);
  EXPECT_EQ(box.RowAt(0).bottom, 190);
}

TEST(BandRegion, AWalkToldToStopLeavesItEmpty) {
  const RECTL tall = {0, 0, 8, 1000};
  BandRegion region;
  region.AddRows(0, 1, std::vector<BandRegion::Run>{{0, 8}}.data(), 1);
  int asked = 0;
  EXPECT_FALSE(BandPathRows(
      {{{0, 0}, {8, 0}, {0, 1000}}}, 1, 1, false, false, tall, {0, 0}, {0, 0}, [&asked] { return ++asked == 2; },
      &region));
  EXPECT_TRUE(region.Empty());
  EXPECT_EQ(asked, 2);
}

TEST(BandRegion, RowsAddedJoinOnlyWhereTheyTouchWithTheSameRuns) {
  const std::vector<BandRegion::Run> one = {{1, 3}, {5, 6}}, other = {{1, 3}};
  BandRegion region;
  region.AddRows(0, 2, one.data(), one.size());
  region.AddRows(2, 5, one.data(), one.size());      // touches, same runs: one row 0-5
  region.AddRows(5, 6, other.data(), other.size());  // other runs
  region.AddRows(8, 9, other.data(), other.size());  // same runs after a gap
  region.AddRows(9, 12, nullptr, 0);                 // nothing
  ExpectRects(region.Rectangles(), {{1, 0, 3, 5}, {5, 0, 6, 5}, {1, 5, 3, 6}, {1, 8, 3, 9}});
  EXPECT_EQ(region.RowCount(), 3u);
}

// The rows' intersection covers the pixels the plain regions' intersection covers: a star
// within a zigzag, an exclusive star within a box, and regions that share nothing.
TEST(BandRegion, IntersectionHoldsThePixelsBothHold) {
  const RECTL band = {0, 0, 160, 200};
  struct Case {
    const char* name;
    std::vector<PathFigure> a, b;
    bool outsideA;
  } cases[] = {
      {"star in zigzag", {Star(300, 80, 100, 25, 95)}, {Zigzag(41, 10, 150, 0, 200)}, false},
      {"outside of a star in a box", {Star(200, 80, 100, 25, 95)}, {Box(20, 30, 140, 170)}, true},
      {"apart", {Box(0, 0, 50, 50)}, {Box(60, 60, 100, 100)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandRegion a, b;
    ASSERT_TRUE(BandPathRows(c.a, 1, 1, false, c.outsideA, band, {0, 0}, {0, 0}, nullptr, &a));
    ASSERT_TRUE(BandPathRows(c.b, 1, 1, false, false, band, {0, 0}, {0, 0}, nullptr, &b));
    const std::vector<RECTL> plain = IntersectBandRegions(BandPathRegion(c.a, 1, 1, false, c.outsideA, band),
                                                          BandPathRegion(c.b, 1, 1, false, false, band));
    const BandRegion both = IntersectBandRegions(a, b);
    EXPECT_EQ(Pixels(both.Rectangles(), band), Pixels(plain, band));
    EXPECT_EQ(Pixels(IntersectBandRegions(b, a).Rectangles(), band), Pixels(plain, band));
  }
  EXPECT_TRUE(IntersectBandRegions(BandRegion(), BandRegion()).Empty());
}
