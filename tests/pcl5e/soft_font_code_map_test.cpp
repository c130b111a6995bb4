// The PCL soft-font code map: codes that pass unchanged, the 8-bit and 16-bit numberings, a
// change of mode, and what it answers once no code is left.
#include "engine/pcl5e/soft_font_code_map.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SoftFontCodeMap, StartsWideFromCode128) {
  GSoftFontCodeMap map;
  EXPECT_EQ(map.IsWide(), 1);
  EXPECT_EQ(map.GetFirstMapped(), 128);
  EXPECT_EQ(map.SetMode(0), 256);
  EXPECT_EQ(map.SetMode(1), 128);
}

TEST(SoftFontCodeMap, EightBitCodesFrom256Up) {
  GSoftFontCodeMap map;
  map.SetMode(0);
  EXPECT_EQ(map.Map(200), 200);
  EXPECT_EQ(map.Map(0), 0);
  EXPECT_EQ(map.Map(255), 255);
  EXPECT_EQ(map.Map(300), 256);
  EXPECT_EQ(map.Map(300), 256);
  EXPECT_EQ(map.Map(0x4E2D), 257);
  EXPECT_EQ(map.Map(300), 256);
  EXPECT_EQ(map.Map(256), 258);
  EXPECT_EQ(map.Map(0xFFFF), 259);
}

TEST(SoftFontCodeMap, SixteenBitCodesFrom0x8000) {
  GSoftFontCodeMap map;
  map.SetMode(1);
  EXPECT_EQ(map.Map(65), 65);
  EXPECT_EQ(map.Map(127), 127);
  EXPECT_EQ(map.Map(200), 0x8000);
  EXPECT_EQ(map.Map(128), 0x8001);
  EXPECT_EQ(map.Map(200), 0x8000);
  EXPECT_EQ(map.Map(0x3042), 0x8002);
}

TEST(SoftFontCodeMap, AChangeOfModeOnlyNumbersNewCodesDifferently) {
  GSoftFontCodeMap map;
  map.SetMode(1);
  EXPECT_EQ(map.Map(400), 0x8000);
  EXPECT_EQ(map.Map(300), 0x8001);
  map.SetMode(0);
  // Codes in the table keep what they were given; the new ones follow the 8-bit numbering
  // from where the next code stands.
  EXPECT_EQ(map.Map(400), 0x8000);
  EXPECT_EQ(map.Map(300), 0x8001);
  EXPECT_EQ(map.Map(528), 258);
  EXPECT_EQ(map.Map(200), 200);
  map.SetMode(1);
  EXPECT_EQ(map.Map(528), 258);
  EXPECT_EQ(map.Map(200), 0x8003);
}

TEST(SoftFontCodeMap, SixteenBitCodesRunOutBelow0xFFFF) {
  GSoftFontCodeMap map;
  map.SetMode(1);
  // 0x8000 to 0xFFFE: 32767 codes.
  for (uint32_t i = 0; i < 0x7FFF; ++i) ASSERT_EQ(map.Map(uint16_t(128 + i)), 0x8000 + i);
  EXPECT_EQ(map.Map(0x8100), GSoftFontCodeMap::kNoCode);
  EXPECT_EQ(map.Map(0x8101), GSoftFontCodeMap::kNoCode);
  // What was given stays.
  EXPECT_EQ(map.Map(128), 0x8000);
  EXPECT_EQ(map.Map(0x807E), 0xFFFE);
  // The 8-bit numbering would continue at 0x80FF, which the 16-bit one gave long ago, and so
  // would every code up to 0xFFFE: none is given twice.
  map.SetMode(0);
  EXPECT_EQ(map.Map(0x9000), GSoftFontCodeMap::kNoCode);
}

TEST(SoftFontCodeMap, EightBitCodesRunOutBelow0xFFFF) {
  GSoftFontCodeMap map;
  map.SetMode(0);
  std::set<uint16_t> given;
  for (uint32_t code = 256; code <= 0xFFFF; ++code) {
    const uint16_t mapped = map.Map(uint16_t(code));
    if (code <= 0xFFFE) {
      ASSERT_EQ(mapped, code);
    } else {
      EXPECT_EQ(mapped, GSoftFontCodeMap::kNoCode);
    }
    given.insert(mapped);
  }
  EXPECT_EQ(given.count(0), 0u);
  EXPECT_EQ(map.Map(1000), 1000);
}

TEST(SoftFontCodeMap, ModesTakenInTurnNeverGiveACodeTwiceNorZero) {
  GSoftFontCodeMap map;
  std::set<uint16_t> given;
  uint32_t input = 256;
  uint32_t refused = 0;
  // Batches of new codes in alternating modes until both numberings are spent.
  for (int batch = 0; input <= 0xFFFF; ++batch) {
    map.SetMode(batch % 2);
    for (int i = 0; i < 5000 && input <= 0xFFFF; ++i, ++input) {
      const uint16_t mapped = map.Map(uint16_t(input));
      ASSERT_NE(mapped, 0);
      if (mapped == GSoftFontCodeMap::kNoCode) {
        ++refused;
        continue;
      }
      ASSERT_TRUE(given.insert(mapped).second) << "code " << mapped << " given twice";
    }
  }
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(given.count(GSoftFontCodeMap::kNoCode), 0u);
}

TEST(SoftFontCodeMap, ResetStartsTheNumberingAgain) {
  GSoftFontCodeMap map;
  map.SetMode(0);
  EXPECT_EQ(map.Map(300), 256);
  EXPECT_EQ(map.Map(301), 257);
  map.Reset();
  EXPECT_EQ(map.Map(301), 256);
}

}  // namespace
