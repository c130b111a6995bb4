// FLOATOBJ arithmetic is single precision, and conversion to integers truncates safely.
#include "os/win32k/float_object.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Returns the object by value, so each test owns its operands; that matters because the arithmetic
// calls overwrite their first argument with the result.
FLOATOBJ Make(float f) {
  FLOATOBJ value;
  FLOATOBJ_SetFloat(&value, f);
  return value;
}

TEST(FloatObj, ArithmeticMatchesSinglePrecision) {
  FLOATOBJ a = Make(0.1f);
  FLOATOBJ b = Make(0.2f);
  FLOATOBJ_Add(&a, &b);
  EXPECT_EQ(FLOATOBJ_GetFloat(&a), 0.1f + 0.2f);
  FLOATOBJ c = Make(1.0f);
  FLOATOBJ_DivLong(&c, 3);
  EXPECT_EQ(FLOATOBJ_GetFloat(&c), 1.0f / 3.0f);
  FLOATOBJ_MulLong(&c, 3);
  EXPECT_EQ(FLOATOBJ_GetFloat(&c), (1.0f / 3.0f) * 3.0f);
  // Traced: 7 - 0.5 = 6.5, times 2 = 13, minus 3 = 10, negated -10. Each step is exact in a float,
  // so exact equality holds.
  FLOATOBJ d;
  FLOATOBJ_SetLong(&d, 7);
  FLOATOBJ_SubFloat(&d, 0.5f);
  FLOATOBJ_MulFloat(&d, 2.0f);
  FLOATOBJ_AddLong(&d, -3);
  FLOATOBJ_Neg(&d);
  EXPECT_EQ(FLOATOBJ_GetFloat(&d), -10.0f);
  FLOATOBJ e = Make(9.0f);
  FLOATOBJ f = Make(2.0f);
  // 9 / 2 = 4.5, minus 2 = 2.5, times 2 = 5; f is only read, so it stays 2 throughout.
  FLOATOBJ_Div(&e, &f);
  FLOATOBJ_Sub(&e, &f);
  FLOATOBJ_Mul(&e, &f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&e), 5.0f);
  FLOATOBJ_SubLong(&e, 5);
  FLOATOBJ_DivFloat(&e, 4.0f);
  FLOATOBJ_AddFloat(&e, 0.25f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&e), 0.25f);
}

TEST(FloatObj, Comparisons) {
  // Negative operands matter: compared as signed integers, the raw bits of IEEE floats would order
  // -2 above -1.
  FLOATOBJ minusTwo = Make(-2.0f);
  FLOATOBJ minusOne = Make(-1.0f);
  EXPECT_TRUE(FLOATOBJ_LessThan(&minusTwo, &minusOne));
  EXPECT_FALSE(FLOATOBJ_GreaterThan(&minusTwo, &minusOne));
  EXPECT_TRUE(FLOATOBJ_GreaterThanLong(&minusOne, -2));
  EXPECT_TRUE(FLOATOBJ_LessThanLong(&minusTwo, -1));
  EXPECT_TRUE(FLOATOBJ_EqualLong(&minusTwo, -2));
  FLOATOBJ copy = minusTwo;
  EXPECT_TRUE(FLOATOBJ_Equal(&copy, &minusTwo));
  EXPECT_FALSE(FLOATOBJ_Equal(&minusOne, &minusTwo));
}

TEST(FloatObj, GetLongTruncatesAndSaturates) {
  // 2147483648.0f is one above INT32_MAX, while -2147483648.0f fits exactly. A plain C++ cast of
  // an out-of-range value or NaN is undefined, so these results must be chosen explicitly.
  struct Case {
    float value;
    LONG expected;
  } cases[] = {
      {2.9f, 2},
      {-2.9f, -2},
      {0.0f, 0},
      {2147483648.0f, INT32_MAX},
      {1e20f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-1e20f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    FLOATOBJ value = Make(c.value);
    EXPECT_EQ(FLOATOBJ_GetLong(&value), c.expected) << c.value;
  }
}

TEST(FloatObj, DivisionByZeroGivesInfinityNotATrap) {
  FLOATOBJ one = Make(1.0f);
  // The integer 0 has to divide as a float, since an integer division by zero could trap.
  FLOATOBJ_DivLong(&one, 0);
  EXPECT_TRUE(std::isinf(FLOATOBJ_GetFloat(&one)));
}

}  // namespace
