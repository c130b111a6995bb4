// Whole-degree vector angles by the half-degree tangent table, and lengths rounded up.
#include <gtest/gtest.h>

#include "winnt/font_geometry.h"

#include <cmath>

namespace {

TEST(VectorAngle, TableHoldsTheHalfDegreeTangents) {
  EXPECT_EQ(kHalfDegreeTangents[0], 571);
  EXPECT_EQ(kHalfDegreeTangents[1], 1716);
  EXPECT_EQ(kHalfDegreeTangents[89], 7509681);
  for (int i = 0; i < 90; ++i) {
    const long double exact = std::tan((i + 0.5L) * 3.14159265358979323846264338327950288L / 180) * 65536;
    EXPECT_EQ(kHalfDegreeTangents[i], static_cast<int32_t>(std::floor(exact))) << i;
  }
}

TEST(VectorAngle, QuadrantsAndAxes) {
  struct Case {
    int32_t a, b, angle;
  };
  const Case cases[] = {
      {1, 1, 45},    {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315}, {0, 5, 0},     {5, 0, 90},
      {0, 0, 0},     {0, -5, 180}, {-5, 0, 270},  {1, 1000, 0}, {-1, 1000, 0},  // below half a degree
      {1000, 1, 90}, {1, 100, 1},  {1, 2, 27},    {2, 1, 63},   {-3, -1, 252},
  };
  for (const Case& c : cases) EXPECT_EQ(VectorAngle(c.a, c.b), c.angle) << c.a << ", " << c.b;
}

TEST(VectorAngle, ComponentsInTheMillionsAreHalvedAndComparedInSixtyFourBits) {
  // 3,000,000 and 1,000,000 halve to 23437 and 7812 (atan 3 is 71.57 degrees): 72 whole degrees.
  // The steep end of the table is past 32 bits there: 7812 x T[89] is about 5.9 x 10^10.
  EXPECT_EQ(VectorAngle(3000000, 1000000), 72);
  EXPECT_EQ(VectorAngle(1000000, 3000000), 18);
  EXPECT_EQ(VectorAngle(-3000000, -1000000), 252);
  EXPECT_EQ(VectorAngle(INT32_MIN, INT32_MIN), 225);
  EXPECT_EQ(VectorAngle(INT32_MAX, 0), 90);
  // 89.5 degrees lies between T[88] and T[89]: a very steep vector still gives 90.
  EXPECT_EQ(VectorAngle(30000, 1), 90);
  EXPECT_EQ(VectorAngle(30000, 300), 89);
}

TEST(VectorLength, RoundsUpAndTakesTheAxesAsTheyAre) {
  struct Case {
    int32_t x, y;
    uint32_t length;
  };
  const Case cases[] = {
      {0, 0, 0},
      {-7, 0, 7},
      {0, -9, 9},
      {3, 4, 5},
      {-3, 4, 5},
      {1, 1, 2},
      {10, 1, 11},
      {100, 1, 101},
      {7071, 7071, 10000},
      {7072, 7071, 10001},
      {INT32_MIN, 0, 2147483648u},
      {INT32_MAX, INT32_MAX, 3037000499u},
      {INT32_MIN, INT32_MIN, 3037000500u},
  };
  for (const Case& c : cases) EXPECT_EQ(VectorLength(c.x, c.y), c.length) << c.x << ", " << c.y;
}

}  // namespace
