// The three colour-to-grey converters and their process-wide settings.
#include "engine/graphics/grey_converters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every test starts from the settings the module loads with and leaves them so.
class GreyConverter : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  // Weights and tables are shared by the whole process, so a test that left its own behind would
  // change the results of those after it.
  static void Restore() {
    // The shift comes first, then the weights of red, green and blue, which add up to 255.
    const uint8_t initialWeights[] = {8, 76, 151, 28};
    SetGrayWeights(initialWeights);
    std::vector<uint8_t> zero(kGrayTablesRecordSize, 0);
    LoadGrayTables(zero.data());
  }
  // Five tables from functions of the index.
  template <class Red, class Green, class Blue, class Remap, class Weight>
  static std::vector<uint8_t> Tables(Red red, Green green, Blue blue, Remap remap, Weight weight) {
    // The layout is five tables of 256 bytes in the order red, green, blue, remap, weight, so the
    // record has to hold 1280 bytes.
    std::vector<uint8_t> record(kGrayTablesRecordSize);
    for (unsigned i = 0; i < 256; ++i) {
      record[i] = red(i);
      record[256 + i] = green(i);
      record[512 + i] = blue(i);
      record[768 + i] = remap(i);
      record[1024 + i] = weight(i);
    }
    return record;
  }
};

struct ColourCase {
  uint8_t r, g, b;
  int expected;
};

// The sum is 76r + 151g + 28b, plus 255 before the shift by 8. Pure red gives 19380 + 255 = 19635,
// which shifts to 76, and the faintest red gives 76 + 255 = 331, which shifts to 1 and not 0.
TEST_F(GreyConverter, PlainConverterRoundsUp) {
  const ColourCase cases[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0},     {255, 0, 0, 76},      {0, 255, 0, 151},
      {0, 0, 255, 28},      {1, 0, 0, 1},     {128, 128, 128, 128},  // 32640 + 255 = 32895
      {0, 0, 1, 1},         {10, 20, 30, 19},                        // 4620 + 255 = 4875
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(GrayFromRGB(c.r, c.g, c.b), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST_F(GreyConverter, WeightedConverterHasNoRoundingTerm) {
  // 255 x 255 = 65025, which shifts to 254; without the added 255, white stays one short of full.
  EXPECT_EQ(GrayFromRGBWeighted(255, 255, 255), 254);
  EXPECT_EQ(GrayFromRGBWeighted(0, 0, 0), 0);
  EXPECT_EQ(GrayFromRGBWeighted(255, 0, 0), 75);   // 19380 >> 8
  EXPECT_EQ(GrayFromRGBWeighted(0, 255, 0), 150);  // 38505 >> 8
  EXPECT_EQ(GrayFromRGBWeighted(0, 0, 255), 27);   // 7140 >> 8
}

TEST_F(GreyConverter, WeightsComeFromTheRecordAndTheResultIsTakenAsEightBits) {
  // These weights add up to 256, but the shift is only 7, so a grey comes out doubled and just its
  // low eight bits are kept: 510 becomes 254.
  const uint8_t record[] = {7, 77, 150, 29};
  SetGrayWeights(record);
  EXPECT_EQ(GrayFromRGBWeighted(128, 128, 128), 0);    // 256 x 128 >> 7 = 256
  EXPECT_EQ(GrayFromRGBWeighted(100, 0, 0), 60);       // 7700 >> 7 = 60
  EXPECT_EQ(GrayFromRGBWeighted(255, 255, 255), 254);  // 65280 >> 7 = 510
  // The plain converter does not read them.
  EXPECT_EQ(GrayFromRGB(128, 128, 128), 128);
}

TEST_F(GreyConverter, ShortWeightsRecordChangesOnlyWhatItHolds) {
  const uint8_t shiftOnly[] = {0};
  // Only the shift is replaced; the weights are still the initial ones, and their plain sum is the
  // answer.
  SetGrayWeights(shiftOnly, 1);
  EXPECT_EQ(GrayFromRGBWeighted(1, 1, 1), 255);  // 76 + 151 + 28
  // In C++ a shift by 40 is undefined for a 32-bit value, so this pins the answer for such a shift
  // to 0.
  const uint8_t hugeShift[] = {40, 255, 255, 255};
  SetGrayWeights(hugeShift);
  EXPECT_EQ(GrayFromRGBWeighted(255, 255, 255), 0);
  // A null record is ignored even with a length of 4; the answer stays 0 because the record before
  // it still applies.
  SetGrayWeights(nullptr, 4);
  EXPECT_EQ(GrayFromRGBWeighted(255, 255, 255), 0);
}

TEST_F(GreyConverter, TableConverterStartsAtZero) {
  const ColourCase cases[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {12, 200, 99, 0}};
  for (const ColourCase& c : cases) EXPECT_EQ(GrayFromRGBTables(c.r, c.g, c.b), c.expected);
}

TEST_F(GreyConverter, TableConverterWithIdentityRedTableAnswersRed) {
  auto identity = [](unsigned i) { return static_cast<uint8_t>(i); };
  auto zero = [](unsigned) { return uint8_t(0); };
  // With weight 0 the remapped grey has no share, and s, here just red, comes out as (255 x s +
  // 255) / 256. For 77 that is 19890 / 256 = 77, and the division gives s back for every value up
  // to 255.
  std::vector<uint8_t> record = Tables(identity, zero, zero, zero, zero);
  LoadGrayTables(record.data());
  for (unsigned r : {0u, 1u, 77u, 128u, 254u, 255u}) {
    EXPECT_EQ(GrayFromRGBTables(static_cast<uint8_t>(r), 40, 200), r) << r;
  }
}

TEST_F(GreyConverter, TableConverterBlendsTheRemappedGreyByTheColoursSpread) {
  auto identity = [](unsigned i) { return static_cast<uint8_t>(i); };
  auto zero = [](unsigned) { return uint8_t(0); };
  auto inverted = [](unsigned i) { return static_cast<uint8_t>(255 - i); };
  auto full = [](unsigned) { return uint8_t(255); };
  // Only red feeds s, and a weight of 255 leaves s itself no share in the result.
  LoadGrayTables(Tables(identity, zero, zero, inverted, full).data());
  // s = 100, remapped 155, weight 255: (155 x 255 + 0 + 255) / 256 = 155.
  EXPECT_EQ(GrayFromRGBTables(100, 0, 0), 155);

  LoadGrayTables(Tables(identity, zero, zero, inverted, identity).data());
  // Spread (100 + 0 + 100) / 2 = 100 is the weight: (155 x 100 + 155 x 100 + 255) / 256 = 122.
  EXPECT_EQ(GrayFromRGBTables(100, 0, 0), 122);
  // A grey has spread 0, so s itself: (0 + 255 x 100 + 255) / 256 = 100.
  EXPECT_EQ(GrayFromRGBTables(100, 100, 100), 100);

  // The three table values wrap modulo 256: 200 + 100 + 0 = 44.
  auto plus100 = [](unsigned i) { return static_cast<uint8_t>(i + 100); };
  LoadGrayTables(Tables(identity, plus100, zero, zero, zero).data());
  EXPECT_EQ(GrayFromRGBTables(200, 0, 0), 44);
}

TEST_F(GreyConverter, ShortTablesRecordZeroesTheTablesItDoesNotReach) {
  // 256 bytes fill exactly the first table, so s is 90 for black and the zero weight passes it
  // through.
  std::vector<uint8_t> red(256, 90);
  LoadGrayTables(red.data(), red.size());
  EXPECT_EQ(GrayFromRGBTables(0, 0, 0), 90);  // green, blue, remap and weight are zero
  LoadGrayTables(nullptr, 0);
  EXPECT_EQ(GrayFromRGBTables(0, 0, 0), 90);  // no record changes nothing
}

TEST_F(GreyConverter, ConvertersShareOneFunctionType) {
  const GGreyConverter converters[] = {GrayFromRGB, GrayFromRGBWeighted, GrayFromRGBTables};
  // White tells the three apart: the plain converter reaches 255, the weighted one 254, and the
  // zero tables give 0.
  const int white[] = {255, 254, 0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(converters[i](255, 255, 255), white[i]) << i;
}

}  // namespace
