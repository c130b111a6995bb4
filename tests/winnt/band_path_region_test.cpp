// The rectangles of a band that a clip path leaves visible, worked out by hand: a pixel is
// inside when its centre is.
#include "winnt/band_path_region.h"

#include <gtest/gtest.h>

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

}  // namespace
