// RGB colours: arithmetic, equality, copies and their stored form.
#include "engine/graphics/color.h"
#include "engine/core/persistent.h"
#include "engine/graphics/palette.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

using roundtrip::Bytes;

// Alpha is compared on every call, which is how the arithmetic tests also check that results
// become opaque. The text names the failing case, since a failure is reported here and not at the
// caller.
void ExpectRGBA(const GRGBColor& c, int r, int g, int b, int a, const char* what) {
  EXPECT_EQ(c.GetRed(), r) << what;
  EXPECT_EQ(c.GetGreen(), g) << what;
  EXPECT_EQ(c.GetBlue(), b) << what;
  EXPECT_EQ(c.GetAlpha(), a) << what;
}

TEST(RGBColor, ConstructionAndAccessors) {
  ExpectRGBA(GRGBColor(), 0, 0, 0, 0, "default");
  ExpectRGBA(GRGBColor(1, 2, 3, 4), 1, 2, 3, 4, "bytes");
  ExpectRGBA(GRGBColor(GColorTriple(9, 8, 7), 6), 9, 8, 7, 6, "triple");
  GRGBColor c;
  c.SetRGBA(10, 20, 30, 40);
  uint8_t r = 0, g = 0, b = 0, a = 0;
  c.GetRGBA(r, g, b, a);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(a, 40);
  EXPECT_EQ(c.GetKey(), 0);
}

// Each component is worked out modulo 256 on its own, with no carry and no clamping: 200 + 100 =
// 300 gives 44. Alpha takes no part and becomes 255 whatever the operands held, even 0 and 0.
TEST(RGBColor, InPlaceArithmeticWrapsAndSetsOpaqueAlpha) {
  GRGBColor sum(200, 10, 0, 0);
  sum += GRGBColor(100, 20, 0, 0);
  ExpectRGBA(sum, 44, 30, 0, 255, "+= colour");

  GRGBColor difference(10, 200, 5, 7);
  // 10 - 20 = -10 wraps up to 246.
  difference -= GRGBColor(20, 100, 5, 0);
  ExpectRGBA(difference, 246, 100, 0, 255, "-= colour");

  GRGBColor product(16, 3, 200, 1);
  product *= GRGBColor(16, 5, 2, 1);
  ExpectRGBA(product, 0, 15, 144, 255, "*= colour");  // 256 wraps to 0, 400 to 144

  GRGBColor quotient(200, 7, 9, 1);
  // Division drops the remainder: 200 / 3 = 66, 7 / 2 = 3 and 9 / 10 = 0.
  quotient /= GRGBColor(3, 2, 10, 1);
  ExpectRGBA(quotient, 66, 3, 0, 255, "/= colour");

  GRGBColor byteSum(250, 1, 2, 3);
  // The byte is applied to red, green and blue alike: 250 + 10 = 260 wraps to 4, while 1 and 2
  // become 11 and 12.
  byteSum += 10;
  ExpectRGBA(byteSum, 4, 11, 12, 255, "+= byte");

  GRGBColor byteDifference(5, 50, 255, 3);
  byteDifference -= 10;
  ExpectRGBA(byteDifference, 251, 40, 245, 255, "-= byte");

  GRGBColor byteProduct(2, 100, 128, 3);
  byteProduct *= 3;
  ExpectRGBA(byteProduct, 6, 44, 128, 255, "*= byte");  // 300 -> 44, 384 -> 128

  GRGBColor byteQuotient(255, 100, 3, 3);
  byteQuotient /= 4;
  ExpectRGBA(byteQuotient, 63, 25, 0, 255, "/= byte");
}

TEST(RGBColor, BinaryOperatorsMakeNewColours) {
  const GRGBColor left(200, 10, 60, 9);
  const GRGBColor right(100, 20, 3, 8);
  ExpectRGBA(left + right, 44, 30, 63, 255, "colour + colour");
  ExpectRGBA(left - right, 100, 246, 57, 255, "colour - colour");
  ExpectRGBA(left * right, 32, 200, 180, 255, "colour * colour");  // 20000 % 256 = 32
  ExpectRGBA(left / right, 2, 0, 20, 255, "colour / colour");
  ExpectRGBA(left + uint8_t(60), 4, 70, 120, 255, "colour + byte");
  ExpectRGBA(left - uint8_t(20), 180, 246, 40, 255, "colour - byte");
  ExpectRGBA(left * uint8_t(2), 144, 20, 120, 255, "colour * byte");
  ExpectRGBA(left / uint8_t(10), 20, 1, 6, 255, "colour / byte");
  // With the byte on the left, each component is taken from it: 255 - 200 = 55. Subtraction and
  // division need this form of their own, as swapping the operands would change the result.
  ExpectRGBA(uint8_t(255) - left, 55, 245, 195, 255, "255 - colour inverts");
  ExpectRGBA(uint8_t(100) + right, 200, 120, 103, 255, "byte + colour");
  ExpectRGBA(uint8_t(3) * right, 44, 60, 9, 255, "byte * colour");
  // The byte is divided by each component: 200 / 100 = 2, 200 / 20 = 10 and 200 / 3 = 66.
  ExpectRGBA(uint8_t(200) / right, 2, 10, 66, 255, "byte / colour");
  // The operands are untouched.
  ExpectRGBA(left, 200, 10, 60, 9, "left operand");
}

// Dividing an integer by zero is undefined in C++, so a zero divisor has to be caught for each
// component. It gives 255 whatever is divided, even for 0 / 0 in the green here, while blue is
// still divided normally, 3 / 1 = 3.
TEST(RGBColor, DivisionByZeroSaturatesInsteadOfFaulting) {
  ExpectRGBA(GRGBColor(10, 0, 3, 1) / GRGBColor(0, 0, 1, 1), 255, 255, 3, 255, "zero components");
  ExpectRGBA(GRGBColor(10, 20, 30, 1) / uint8_t(0), 255, 255, 255, 255, "zero byte");
  GRGBColor c(10, 20, 30, 1);
  c /= uint8_t(0);
  ExpectRGBA(c, 255, 255, 255, 255, "zero byte in place");
}

TEST(RGBColor, EqualityIgnoresKeysButNotAlpha) {
  GRGBColor a(1, 2, 3, 4);
  GRGBColor b(1, 2, 3, 4);
  b.SetKey(77);
  EXPECT_TRUE(a.IsEqualTo(&b));
  EXPECT_TRUE(a.IsEqualTo(&a));
  GRGBColor otherAlpha(1, 2, 3, 5);
  EXPECT_FALSE(a.IsEqualTo(&otherAlpha));
  GRGBColor otherBlue(1, 2, 4, 4);
  EXPECT_FALSE(a.IsEqualTo(&otherBlue));
  // A null argument is answered with false and must not be dereferenced.
  EXPECT_FALSE(a.IsEqualTo(nullptr));
}

TEST(RGBColor, KindsCopiesAndCopyTo) {
  GRGBColor c(5, 6, 7, 8);
  c.SetKey(3);
  c.SetSerial(41);
  EXPECT_EQ(c.isA(), GRGBColorId);
  EXPECT_TRUE(c.IsKindOf(GRGBColorId));
  EXPECT_TRUE(c.IsKindOf(GColorId));
  EXPECT_TRUE(c.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(c.IsKindOf(GPaletteTableId));

  std::unique_ptr<RWCollectable> copied(c.copy());
  GRGBColor* copy = dynamic_cast<GRGBColor*>(copied.get());
  ASSERT_TRUE(copy);
  ExpectRGBA(*copy, 5, 6, 7, 8, "copy");
  // A copy takes over key and serial along with the colour, although equality would not notice a
  // different key.
  EXPECT_EQ(copy->GetKey(), 3);
  EXPECT_EQ(copy->GetSerial(), 41);

  GRGBColor target(0, 0, 0, 0);
  // CopyTo overwrites the target's key as well as its colour and returns the target, or null when
  // there is no target.
  EXPECT_EQ(c.CopyTo(&target), &target);
  ExpectRGBA(target, 5, 6, 7, 8, "CopyTo");
  EXPECT_EQ(target.GetKey(), 3);
  EXPECT_EQ(c.CopyTo(nullptr), nullptr);
}

TEST(RGBColor, StoredForm) {
  GRGBColor c(0x11, 0x22, 0x33, 0x44);
  c.SetKey(6);
  c.SetSerial(9);
  // Root part, the GColor version, the GRGBColor version, then red, green, blue, alpha.
  Bytes expected = roundtrip::ObjectStart(GRGBColorId, 6, 9);
  roundtrip::Put32(expected, 1);
  roundtrip::Put32(expected, 1);
  expected.insert(expected.end(), {0x11, 0x22, 0x33, 0x44, '}'});
  EXPECT_EQ(roundtrip::SaveBinary(&c), expected);
  // 12 bytes for the root part, 4 for the GColor version, then 8 for the GRGBColor version and its
  // four one-byte components.
  EXPECT_EQ(c.binaryStoreSize(), 12u + 4u + 8u);
  for (const auto& back : roundtrip::ThroughEveryForm(c)) {
    ASSERT_TRUE(back);
    ExpectRGBA(*back, 0x11, 0x22, 0x33, 0x44, "restored");
    EXPECT_EQ(back->GetKey(), 6);
  }
}

TEST(RGBColor, AnotherVersionLeavesTheBytesAsTheyWere) {
  Bytes bytes = roundtrip::ObjectStart(GRGBColorId, 0, 1);
  roundtrip::Put32(bytes, 1);
  // This second number is GRGBColor's own version, 2 instead of 1. The restore then reads no
  // components, so the colour keeps its default zeros and the stream does not fail.
  roundtrip::Put32(bytes, 2);
  bytes.push_back('}');
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GRGBColor>(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  ExpectRGBA(*back, 0, 0, 0, 0, "other version");
}

TEST(RGBColor, TruncatedRecordFailsTheStream) {
  Bytes bytes = roundtrip::ObjectStart(GRGBColorId, 0, 1);
  roundtrip::Put32(bytes, 1);
  roundtrip::Put32(bytes, 1);
  // Only red and green are there. The versions are the known ones, so the restore goes on to read
  // four components, runs out of data and must return no half-filled colour.
  bytes.insert(bytes.end(), {1, 2});
  bool failed = false;
  auto back = roundtrip::RestoreBinary<GRGBColor>(bytes, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(back);
}

}  // namespace
