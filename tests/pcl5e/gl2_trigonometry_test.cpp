// The fixed-point trigonometry of the GL/2 shapes: table values, the arc tangent of device
// vectors, the cutting of arcs into quarter segments and the Bezier points of an ellipse.
#include "engine/pcl5e/gl2_trigonometry.h"
#include "engine/pcl5e/pcl5e.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AngleRow {
  int32_t angle;
  int32_t sine;
};

// 1.0 is 32768; table entries are halved, and tenths between whole degrees are interpolated.
TEST(PclTrigonometry, SineAndCosine) {
  const AngleRow rows[] = {
      {0, 0},        {300, 16384},   {450, 23170},   {900, 32768}, {1800, 0}, {2700, -32768},
      {3600, 0},     {-900, -32768}, {4500, 32768},  {895, 32765},  // entry 89 (65526) and 1.0: (65526 + 5) / 2
      {225, 12539},  // entries 22 and 23 (24550, 25606): (24550 + 5 x 1056 / 10) / 2
      {1350, 23170}, {2250, -23170}, {3150, -23170},
  };
  for (const AngleRow& row : rows) {
    SCOPED_TRACE(row.angle);
    EXPECT_EQ(PclSine(row.angle), row.sine);
    EXPECT_EQ(PclCosine(row.angle - 900), row.sine);
  }
}

struct VectorRow {
  int32_t x;
  int32_t y;
  int32_t angle;
};

// Device vectors: y points down the page, angles count counter-clockwise as seen on it.
TEST(PclTrigonometry, ArcTangentOfDeviceVectors) {
  const VectorRow rows[] = {
      {1, 0, 0},
      {0, -1, 900},
      {-1, 0, 1800},
      {0, 1, 2700},
      {0, 5, 2700},
      {0, 0, 0},
      {1, -1, 450},
      {-1, -1, 1350},
      {-1, 1, 2250},
      {1, 1, 3150},
      {100, -50, 265},  // atan(0.5) = 26.56 degrees, from
                        // entry 50 (2656)
      {50, -100, 635},  // the complement of the same
      {1000, -3, 1},    // e = 3: entry 0 plus 3 tenths of entry 1 (57 x 8 / 10 = 45, /10)
  };
  for (const VectorRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(PclArcTangent(row.x, row.y), row.angle);
  }
}

TEST(PclTrigonometry, ArcSegments) {
  const GPclArcSegments whole = PclArcSegments(900, 4500);
  EXPECT_EQ(whole.count, 4);
  EXPECT_EQ(whole.piece, 900);
  EXPECT_EQ(whole.handle, 2761);                           // 4/3 tan(22.5 degrees) = 0.5523
  const GPclArcSegments part = PclArcSegments(3000, 600);  // crosses 0: 1200 tenths
  EXPECT_EQ(part.count, 2);
  EXPECT_EQ(part.piece, 600);
  const GPclArcSegments none = PclArcSegments(700, 700);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.piece, 1);
}

// The ellipse in (0, 0)-(200, 100): from the top centre clockwise on the page, four quarters
// with handles of 100 x 2761 / 5000 = 55 and 50 x 2761 / 5000 = 27 dots.
TEST(PclTrigonometry, EllipseFromTheTopCentreClockwise) {
  GPoint16 points[kPclArcPointCapacity];
  const GPoint16 top{100, 0};
  const int32_t count = GPcl5e::ArcToBezier(GRect{0, 0, 200, 100}, top, top, 2, points, kPclArcPointCapacity);
  const std::vector<std::pair<int, int>> expected = {{100, 0},   {155, 0},   {200, 23}, {200, 50}, {200, 77},
                                                     {155, 100}, {100, 100}, {45, 100}, {0, 77},   {0, 50},
                                                     {0, 23},    {45, 0},    {100, 0}};
  ASSERT_EQ(count, int32_t(expected.size()));
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(points[i].x, expected[i].first) << i;
    EXPECT_EQ(points[i].y, expected[i].second) << i;
  }
}

TEST(PclTrigonometry, DirectionOneReversesThePoints) {
  GPoint16 clockwise[kPclArcPointCapacity];
  GPoint16 reversed[kPclArcPointCapacity];
  const GPoint16 top{100, 0};
  const GRect box{0, 0, 200, 100};
  ASSERT_EQ(GPcl5e::ArcToBezier(box, top, top, 2, clockwise, kPclArcPointCapacity), 13);
  ASSERT_EQ(GPcl5e::ArcToBezier(box, top, top, 1, reversed, kPclArcPointCapacity), 13);
  for (int32_t i = 0; i < 13; ++i) {
    EXPECT_EQ(reversed[i].x, clockwise[12 - i].x) << i;
    EXPECT_EQ(reversed[i].y, clockwise[12 - i].y) << i;
  }
}

TEST(PclTrigonometry, ArcPointsNeverPassTheCapacity) {
  GPoint16 points[4];
  EXPECT_EQ(PclArcBezierPoints(0, 0, 10, 10, 0, 3600, points, 4), 0);  // 13 points needed
  EXPECT_EQ(PclArcBezierPoints(0, 0, 10, 10, 0, 900, points, 4), 4);
  // A sweep far beyond a turn asks for more than any buffer here holds.
  GPoint16 large[kPclArcPointCapacity];
  EXPECT_EQ(PclArcBezierPoints(0, 0, 10, 10, 0, 30000, large, kPclArcPointCapacity), 0);
}

}  // namespace
