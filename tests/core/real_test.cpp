// The engine's real number: arithmetic, conversions, mathematical functions, angles, storage.
#include "engine/core/real.h"

#include "os/kit/rwbstream.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwmembuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Copies the bytes instead of casting the pointer, which would break the aliasing rules. Comparing
// bits is stricter than ==, which takes 0 and -0 as equal.
uint32_t BitsOf(GReal r) {
  float f = r.ToFloat();
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The inverse of BitsOf, for values that are awkward to write in decimal, such as 0x7F7FFFFF, the
// largest finite float.
GReal FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return GReal(f);
}

TEST(GRealTest, ConstructorsKeepTheValue) {
  EXPECT_EQ(GReal().ToFloat(), 0.0f);
  // -70000 does not fit in 16 bits, so a constructor that narrowed its argument would change it.
  EXPECT_EQ(GReal(int32_t{-70000}).ToFloat(), -70000.0f);
  EXPECT_EQ(GReal(int16_t{-5}).ToFloat(), -5.0f);
  // A 16-bit unsigned value is zero-extended, not taken as negative.
  EXPECT_EQ(GReal(uint16_t{0xFFFF}).ToFloat(), 65535.0f);
  EXPECT_EQ(GReal(0.25f).ToFloat(), 0.25f);
}

TEST(GRealTest, ArithmeticIsSinglePrecision) {
  // Initialising with = from an int compiles only while a matching constructor is not explicit.
  GReal a = 7;
  GReal b = 2;
  EXPECT_EQ((a + b).ToFloat(), 9.0f);
  EXPECT_EQ((a - b).ToFloat(), 5.0f);
  EXPECT_EQ((a * b).ToFloat(), 14.0f);
  EXPECT_EQ((a / b).ToFloat(), 3.5f);
  EXPECT_EQ((-a).ToFloat(), -7.0f);
  // 1/3 in float, not in double.
  EXPECT_EQ((GReal(1) / GReal(3)).ToFloat(), 1.0f / 3.0f);
  // 2^24 + 1 is not a float: the sum rounds back.
  EXPECT_EQ((GReal(16777216) + GReal(1)).ToFloat(), 16777216.0f);
}

// Negative pairs are included because comparing the stored bits as integers gets them wrong: -2 is
// 0xC0000000 and -1 is 0xBF800000, so -2 would come out greater. Zero and -0 differ in bits but
// must compare equal.
TEST(GRealTest, ComparisonsAreNumeric) {
  EXPECT_TRUE(GReal(-2) < GReal(-1));
  EXPECT_TRUE(GReal(-1) > GReal(-2));
  EXPECT_FALSE(GReal(-1) < GReal(-2));
  EXPECT_TRUE(GReal(0.5f) == GReal(0.5f));
  EXPECT_FALSE(GReal(0.5f) == GReal(0.25f));
  EXPECT_TRUE(GReal(-0.0f) == GReal(0));
}

// Values beyond the range saturate at the nearer limit, so 3e9 gives INT32_MAX, and NaN gives 0. A
// plain C++ cast is undefined for these inputs.
TEST(GRealTest, ToLongTruncatesTowardZero) {
  struct Case {
    float in;
    int32_t out;
  };
  const Case cases[] = {
      {2.9f, 2},
      {-2.9f, -2},
      {0.999f, 0},
      {-0.5f, 0},
      {1e9f, 1000000000},
      {-2147483648.0f, INT32_MIN},
      // Out of range and not a number: defined, never undefined behaviour.
      {3e9f, INT32_MAX},
      {-3e9f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {-std::numeric_limits<float>::infinity(), INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GReal(c.in).ToLong(), c.out) << c.in;
}

TEST(GRealTest, FitsLongAndIsFinite) {
  EXPECT_TRUE(GReal(-2147483648.0f).FitsLong());
  // The limits are not symmetric. -2^31 is itself an int32_t, but 2^31 is one more than INT32_MAX,
  // and INT32_MAX has no exact float, so a bound written as a float has to exclude 2^31.
  EXPECT_FALSE(GReal(2147483648.0f).FitsLong());
  EXPECT_FALSE(GReal(std::numeric_limits<float>::quiet_NaN()).FitsLong());
  EXPECT_FALSE(GReal(std::numeric_limits<float>::infinity()).IsFinite());
  EXPECT_TRUE(GReal(1e30f).IsFinite());
}

TEST(GRealTest, TruncAndFmod) {
  EXPECT_EQ(Trunc(GReal(2.75f)).ToFloat(), 2.0f);
  EXPECT_EQ(Trunc(GReal(-2.75f)).ToFloat(), -2.0f);
  // Truncation cannot go through ToLong, which would cut 1e20 down to INT32_MAX. A float this
  // large has no fraction and must come back unchanged.
  EXPECT_EQ(Trunc(GReal(1e20f)).ToFloat(), 1e20f);
  EXPECT_NEAR(Fmod(GReal(7), GRealConst::kTwoPi).ToFloat(), 0.7168f, 1e-4f);
  // The remainder takes the sign of the first argument: -7 + 6.2832 is -0.7168, not the positive
  // 5.5664 of a mathematical modulus.
  EXPECT_NEAR(Fmod(GReal(-7), GRealConst::kTwoPi).ToFloat(), -0.7168f, 1e-4f);
  EXPECT_EQ(Fmod(GReal(7.5f), GReal(2)).ToFloat(), 1.5f);
}

// Compared as bits so that a constant one rounding step off is caught. Doubling a float adds
// 0x00800000, which is why half pi, pi and two pi share their low digits; the last two are 180 and
// 360.
TEST(GRealTest, ConstantsHaveTheirBits) {
  EXPECT_EQ(BitsOf(GRealConst::kHalfPi), 0x3FC90FDBu);
  EXPECT_EQ(BitsOf(GRealConst::kTwoPi), 0x40C90FDBu);
  EXPECT_EQ(BitsOf(GRealConst::kPi), 0x40490FDBu);
  EXPECT_EQ(BitsOf(GRealConst::kHalfTurn), 0x43340000u);
  EXPECT_EQ(BitsOf(GRealConst::kTurn), 0x43B40000u);
}

TEST(GRealTest, CosineAndSine) {
  EXPECT_EQ(Cos(GReal(0)).ToFloat(), 1.0f);
  EXPECT_NEAR(Cos(GRealConst::kPi).ToFloat(), -1.0f, 1e-6f);
  EXPECT_NEAR(Sin(GRealConst::kHalfPi).ToFloat(), 1.0f, 1e-6f);
  EXPECT_NEAR(Sin(GReal(0)).ToFloat(), 0.0f, 1e-6f);
  // Every quadrant, both signs, and more than one turn, against the C library.
  for (float x = -20.0f; x <= 20.0f; x += 0.37f) {
    // Cosine is even, and this holds exactly here, not just within the tolerance used against the
    // C library. The range of 20 either way covers a little over three turns in each direction.
    EXPECT_EQ(Cos(GReal(-x)).ToFloat(), Cos(GReal(x)).ToFloat()) << x;
    EXPECT_NEAR(Cos(GReal(x)).ToFloat(), std::cos(x), 2e-5f) << x;
    EXPECT_NEAR(Sin(GReal(x)).ToFloat(), std::sin(x), 2e-5f) << x;
  }
}

// IsFinite is false for NaN and for infinity, so either result would pass.
TEST(GRealTest, CosineOfNoNumberIsNoNumber) {
  EXPECT_FALSE(Cos(GReal(std::numeric_limits<float>::infinity())).IsFinite());
  EXPECT_FALSE(Cos(GReal(std::numeric_limits<float>::quiet_NaN())).IsFinite());
}

// The sweep crosses -1 and 1 and runs far out on both sides. For infinite input the result must
// equal the half pi constant exactly, while the large finite value is allowed a small error.
TEST(GRealTest, ArcTan) {
  EXPECT_EQ(ArcTan(GReal(0)).ToFloat(), 0.0f);
  EXPECT_NEAR(ArcTan(GReal(1)).ToFloat(), 0.785398163f, 1e-6f);
  for (float x = -50.0f; x <= 50.0f; x += 0.173f) {
    EXPECT_NEAR(ArcTan(GReal(x)).ToFloat(), std::atan(x), 1e-6f) << x;
  }
  EXPECT_NEAR(ArcTan(GReal(1e30f)).ToFloat(), 1.5707964f, 1e-6f);
  EXPECT_EQ(ArcTan(GReal(std::numeric_limits<float>::infinity())), GRealConst::kHalfPi);
  EXPECT_EQ(ArcTan(GReal(-std::numeric_limits<float>::infinity())), -GRealConst::kHalfPi);
}

TEST(GRealPointTest, SetAndGet) {
  GRealPoint p(GReal(1), GReal(2));
  EXPECT_EQ(p.GetX(), GReal(1));
  EXPECT_EQ(p.GetY(), GReal(2));
  p.SetX(GReal(3));
  p.SetY(GReal(4));
  EXPECT_EQ(p, GRealPoint(GReal(3), GReal(4)));
  p.Set(GReal(5), GReal(6));
  GRealPoint q;
  q = p;
  EXPECT_EQ(q.GetX(), GReal(5));
  EXPECT_EQ(q.GetY(), GReal(6));
}

// The result lies in [0, 360): -400 gains two turns and gives 320, and 1000.25 loses two and gives
// 280.25. Exactly one turn counts as 0.
TEST(GAngleTest, NormalisesIntoOneTurn) {
  struct Case {
    float in;
    float degrees;
  };
  const Case cases[] = {
      {0.0f, 0.0f},
      {-30.0f, 330.0f},
      {-400.0f, 320.0f},
      {720.0f, 0.0f},
      {359.5f, 359.5f},
      {360.0f, 0.0f},
      {-360.0f, 0.0f},
      {1000.25f, 280.25f},
      {-0.0f, 0.0f},
      // A tiny negative angle plus 360 rounds to 360, which must come out as 0.
      {-1e-10f, 0.0f},
      // Huge angles end (subtracting 360 from 1e30 would change nothing, for ever).
      {1e30f, std::fmod(1e30f, 360.0f)},
  };
  for (const Case& c : cases) {
    GAngle a(c.in);
    EXPECT_EQ(a.GetDegrees().ToFloat(), c.degrees) << c.in;
    // EXPECT_EQ takes -0 as equal to 0, so the sign has to be checked separately. Inputs such as
    // -0 and -360 could otherwise leave a negative zero behind.
    EXPECT_FALSE(std::signbit(a.GetDegrees().ToFloat())) << c.in;
    GAngle b;
    // Assignment has to normalise just as the constructor does, or an angle could hold a value
    // outside the turn.
    b = GReal(c.in);
    EXPECT_EQ(b.GetDegrees().ToFloat(), c.degrees) << c.in;
  }
  EXPECT_EQ(GAngle().GetDegrees(), GReal(0));
}

// A remainder of NaN or infinity is NaN, which would spread through later arithmetic, so both
// become 0.
TEST(GAngleTest, NoNumberIsZeroDegrees) {
  EXPECT_EQ(GAngle(GReal(std::numeric_limits<float>::quiet_NaN())).GetDegrees(), GReal(0));
  EXPECT_EQ(GAngle(GReal(std::numeric_limits<float>::infinity())).GetDegrees(), GReal(0));
}

TEST(GAngleTest, SineAndCosineOfDegrees) {
  EXPECT_NEAR(GAngle(GReal(90)).Sin().ToFloat(), 1.0f, 1e-6f);
  EXPECT_NEAR(GAngle(GReal(90)).Cos().ToFloat(), 0.0f, 1e-6f);
  // The angle is stored as 330, whose sine is the same as that of -30, so normalising does not
  // alter the result.
  EXPECT_NEAR(GAngle(GReal(-30)).Sin().ToFloat(), -0.5f, 1e-6f);
  EXPECT_NEAR(GAngle(GReal(180)).Cos().ToFloat(), -1.0f, 1e-6f);
}

TEST(GRealStorageTest, VirtualStreamRoundTrip) {
  RWGrowOutBuf out;
  {
    // The stream is destroyed at the end of this block, before the buffer it writes to is read.
    RWbostream stream(&out);
    stream << GReal(0.1f) << GReal(-3) << FromBits(0x7F7FFFFF);
    ASSERT_TRUE(stream.good());
  }
  // Three little-endian IEEE floats, nothing else.
  const std::string expected(
      "\xCD\xCC\xCC\x3D"
      "\x00\x00\x40\xC0"
      "\xFF\xFF\x7F\x7F",
      12);
  // The explicit length of 12 matters because the bytes of -3 begin with zeros; without it the
  // expected string would stop after the first four bytes.
  EXPECT_EQ(out.str(), expected);
  RWMemInBuf in(out.data(), out.size());
  RWbistream stream(&in);
  GReal a, b, c;
  stream >> a >> b >> c;
  ASSERT_TRUE(stream.good());
  EXPECT_EQ(a, GReal(0.1f));
  EXPECT_EQ(b, GReal(-3));
  EXPECT_EQ(BitsOf(c), 0x7F7FFFFFu);
  // The buffer held just three numbers, so a fourth read must set the fail state and leave zero.
  GReal past;
  stream >> past;
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(past, GReal(0));
}

TEST(GRealStorageTest, FileRoundTripKeepsSinglePrecision) {
  const std::string path = ::testing::TempDir() + "real_test.bin";
  {
    // The block closes the file before it is opened again for reading, so that buffered bytes have
    // reached it.
    RWFile file(path.c_str(), "wb");
    ASSERT_TRUE(file.isValid());
    // 0.1 as a double is not a float: it is stored as the nearest float.
    file << GReal(0.1) << GReal(-1234.5f);
    ASSERT_FALSE(file.Error());
  }
  {
    RWFile file(path.c_str(), "rb");
    ASSERT_TRUE(file.isValid());
    // c starts at 7 so that the zero expected after the failed third read must have been stored by
    // the read itself.
    GReal a, b, c(7);
    file >> a >> b;
    EXPECT_FALSE(file.Error());
    EXPECT_EQ(a.ToFloat(), 0.1f);
    EXPECT_EQ(b.ToFloat(), -1234.5f);
    file >> c;
    EXPECT_TRUE(file.Error());
    EXPECT_EQ(c, GReal(0));
  }
  std::remove(path.c_str());
}

}  // namespace
