// Paper-size units, orientations and custom sizes.
#include "engine/core/custom_size.h"
#include "tests/core/paper_io.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace paperio;

TEST(MediaUnits, ConversionTable) {
  struct Case {
    // Units are given by number here so that the table can also include codes that name no unit,
    // such as 4 and -1.
    int32_t from, to;
    uint32_t value, expected;
  };
  // Written from the conversion rules: 1 inch = 25.4 mm; halves round up.
  const Case cases[] = {
      {0, 1, 25, 6},                                                               // 6.35 mm rounds down
      {0, 1, 850, 216},                                                            // 215.9
      {0, 1, 2, 1},                                                                // 0.508 rounds up
      {0, 2, 850, 85000},    {0, 3, 850, 215900},   {0, 3, 1, 254}, {1, 0, 1, 4},  // 3.937 rounds up
      {1, 0, 210, 827},                                                            // 826.77
      {1, 2, 1, 394},                                                              // 393.7
      {1, 3, 297, 297000},   {2, 0, 85000, 850},    {2, 0, 149, 1},                // 1.49
      {2, 0, 150, 2},                                                              // 1.5: a half rounds up
      {2, 1, 85000, 216},    {2, 3, 85000, 215900}, {2, 3, 1, 3},                  // 2.54
      {3, 0, 215900, 850},   {3, 0, 127, 1},                                       // exactly 0.5
      {3, 0, 126, 0},        {3, 1, 1500, 2},                                      // 1.5
      {3, 1, 1499, 1},       {3, 2, 215900, 85000}, {3, 2, 1, 0},                  // 0.39
      {0, 0, 12345, 12345},                                                        // same unit
      {4, 0, 12345, 12345},                                                        // unknown units change nothing
      {0, -1, 12345, 12345},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertMediaUnit(c.from, c.to, c.value), c.expected) << c.from << " -> " << c.to << " of " << c.value;
  }
  // Width and height are converted separately, at 254 micrometres per hundredth of an inch: 850 *
  // 254 = 215900 and 1100 * 254 = 279400.
  GUnitSize letter = ConvertMediaUnits(kMediaUnitHundredthInch, kMediaUnitMicrometre, GUnitSize{850, 1100});
  EXPECT_EQ(letter, (GUnitSize{215900, 279400}));
}

TEST(MediaUnits, LargeValuesDoNotWrapWithinThe32BitRange) {
  // 85899 mm is the largest value whose 32-bit product with 50000 does not overflow.
  EXPECT_EQ(ConvertMediaUnit(kMediaUnitMillimetre, kMediaUnitHundredthInch, 85899), 338185u);  // 338185.03
  // Beyond it the true result, not a wrapped product.
  EXPECT_EQ(ConvertMediaUnit(kMediaUnitMillimetre, kMediaUnitHundredthInch, 254000), 1000000u);
}

TEST(MediaUnits, NormalizeAngle) {
  // The C++ remainder keeps the sign of the dividend, so negative angles need a correction: -721 %
  // 360 is -1, which has to become 359, while -360 must give 0 and not 360.
  const int32_t cases[][2] = {{0, 0},     {90, 90},  {359, 359}, {360, 0},    {450, 90},
                              {-90, 270}, {-360, 0}, {-1, 359},  {-721, 359}, {INT_MAX, INT_MAX % 360}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeAngle(c[0]), c[1]) << c[0];
  // INT_MIN has no positive counterpart in 32 bits, so a method that negates the angle would
  // overflow on this input.
  int32_t lowest = NormalizeAngle(INT_MIN);
  EXPECT_GE(lowest, 0);
  EXPECT_LT(lowest, 360);
  // INT_MIN = -5965233 * 360 + 232.
  EXPECT_EQ(lowest, 232);
}

TEST(CustomMediaSize, LetterFromFractions) {
  // The denominators come before the unit and the numerators after it: 17/2 = 8.5 inches by 11/1 =
  // 11 inches. At 25400 micrometres per inch the width is 215900.
  GCustomMediaSize letter(kJobCustomPaperCode, "Letter", 2, 1, kMediaUnitMicrometre, 17, 11);
  EXPECT_EQ(letter.GetUnit(), kMediaUnitMicrometre);
  EXPECT_EQ(letter.GetSize(), (GUnitSize{215900, 279400}));
  EXPECT_EQ(letter.GetSizeInUnit(kMediaUnitHundredthInch), (GUnitSize{850, 1100}));
  EXPECT_EQ(letter.GetScaledSize(600, 600), (GUnitSize{5100, 6600}));
  // The two resolutions apply to width and height in turn: 8.5 * 300 = 2550 and 11 * 600 = 6600.
  EXPECT_EQ(letter.GetScaledSize(300, 600), (GUnitSize{2550, 6600}));
  // The stored values themselves in the current unit.
  EXPECT_EQ(letter.GetSizeInUnit(kMediaUnitMicrometre), letter.GetSize());
}

TEST(CustomMediaSize, ZeroDenominatorGivesZeroExtent) {
  // A zero denominator must not lead to a division. It zeroes only its own side, and the other is
  // still 33/4 = 8.25 inches, or 825.
  GCustomMediaSize size(1, "odd", 0, 4, kMediaUnitHundredthInch, 17, 33);
  EXPECT_EQ(size.GetSize(), (GUnitSize{0, 825}));
}

TEST(CustomMediaSize, SetUnitConvertsAndSettersStoreAsGiven) {
  GCustomMediaSize size(16385, "user", kMediaUnitHundredthInch, 850, 1100);
  // Rounding to whole millimetres loses precision for good: 279 mm converted back would be 1098
  // hundredths, not 1100.
  size.SetUnit(kMediaUnitMillimetre);
  EXPECT_EQ(size.GetSize(), (GUnitSize{216, 279}));  // 215.9 and 279.4
  // Plain numbers are taken in the current unit, so these are 100 by 200 millimetres.
  size.SetSize(100, 200);
  EXPECT_EQ(size.GetUnit(), kMediaUnitMillimetre);
  EXPECT_EQ(size.GetSize(), (GUnitSize{100, 200}));
  // Unit and size change together, so the new numbers aren't converted from millimetres: 85000 is
  // 8.5 inches, and 8.5 * 600 = 5100.
  size.SetUnitAndSize(kMediaUnitTenThousandthInch, GUnitSize{85000, 110000});
  EXPECT_EQ(size.GetScaledSize(600, 600), (GUnitSize{5100, 6600}));
}

TEST(CustomMediaSize, Equality) {
  GCustomMediaSize hundredths(1, "a", kMediaUnitHundredthInch, 850, 1100);
  GCustomMediaSize micrometres(1, "a", kMediaUnitMicrometre, 215900, 279400);
  // Equality goes by physical size and not by stored numbers, and it has to hold in both
  // directions.
  EXPECT_TRUE(hundredths.IsEqualTo(&micrometres));
  EXPECT_TRUE(micrometres.IsEqualTo(&hundredths));
  GCustomMediaSize otherName(1, "b", kMediaUnitMicrometre, 215900, 279400);
  EXPECT_FALSE(hundredths.IsEqualTo(&otherName));
  GCustomMediaSize otherId(2, "a", kMediaUnitHundredthInch, 850, 1100);
  EXPECT_FALSE(hundredths.IsEqualTo(&otherId));
  // The last argument sets a key of 9, the only difference from `hundredths`.
  GCustomMediaSize otherKey(1, "a", kMediaUnitHundredthInch, 850, 1100, 9);
  EXPECT_FALSE(hundredths.IsEqualTo(&otherKey));
  GCustomMediaSize taller(1, "a", kMediaUnitHundredthInch, 850, 1101);
  EXPECT_FALSE(hundredths.IsEqualTo(&taller));
  // A null handler is accepted and answered with 0.
  EXPECT_EQ(hundredths.SendToHandler(nullptr), 0);
}

TEST(CustomMediaSize, StoredFields) {
  // The width has four different bytes, so a wrong byte order in the stored form can't go
  // unnoticed.
  GCustomMediaSize size(-2, "ab", kMediaUnitMillimetre, 0x01020304, 7, 11);
  // Serial and changed flag are set to known values so that the expected bytes can be written out
  // in full.
  size.SetSerial(3);
  size.SetChanged(0);
  Bytes expected;
  PutAttributePart(expected, 11, 3, 0);
  Put32(expected, 1);
  // The id is stored in 16 bits, where -2 is 0xFFFE.
  Put16(expected, 0xFFFE);
  PutString(expected, "ab");
  Put32(expected, 1);
  Put32(expected, 0x01020304);
  Put32(expected, 7);
  EXPECT_EQ(GutsOf(size), expected);
}

TEST(CustomMediaSize, RoundTripInEveryForm) {
  GCustomMediaSize size(17384, "max size", kMediaUnitMicrometre, 215900, 355600, 775);
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GCustomMediaSize> back = RoundTrip<GCustomMediaSize>(size, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&size)) << FormName(form);
    EXPECT_EQ(back->GetUnit(), kMediaUnitMicrometre);
    // Unlike a copy, a restored object keeps the serial it was saved with.
    EXPECT_EQ(back->GetSerial(), size.GetSerial());
  }
}

TEST(CustomMediaSize, OtherVersionKeepsFields) {
  GCustomMediaSize size(5, "kept", kMediaUnitMillimetre, 10, 20);
  Bytes stored;
  PutAttributePart(stored, 0, 0, 1);
  Put32(stored, 2);  // a later version: nothing of it is read
  // Stands for content in an unknown layout. Had it been read as the id, GetId would return 9 and
  // not 5.
  Put16(stored, 9);
  // An unknown version isn't reported as a failure: the read succeeds, and id, name and size stay
  // as they were.
  EXPECT_TRUE(ReadGutsInto(size, stored));
  EXPECT_EQ(size.GetId(), 5);
  EXPECT_EQ(size.GetName(), RWCString("kept"));
  EXPECT_EQ(size.GetSize(), (GUnitSize{10, 20}));
}

}  // namespace
