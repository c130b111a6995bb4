// The LZW codec: code vectors, width growth, dictionary clearing, round trips and damaged
// streams.
#include "engine/graphics/lzw.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string compress(const std::string& input, int* ok = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  GLzwCodec codec;
  int result = codec.Compress(in, out);
  if (ok) *ok = result;
  return out.str();
}

bool decompress(const std::string& data, std::string& result) {
  std::istringstream in(data);
  std::ostringstream out;
  GLzwCodec codec;
  int ok = codec.Decompress(in, out);
  result = out.str();
  return ok == 1;
}

// Reads codes of the stream back, widening at 257 and narrowing at 258, for checking what
// the compressor wrote.
std::vector<uint32_t> codesOf(const std::string& data) {
  std::vector<uint32_t> codes;
  int width = 9;
  size_t bit = 0;
  while (bit + static_cast<size_t>(width) <= data.size() * 8) {
    uint32_t code = 0;
    for (int i = 0; i < width; ++i, ++bit) {
      code = (code << 1) | ((static_cast<uint8_t>(data[bit / 8]) >> (7 - bit % 8)) & 1);
    }
    codes.push_back(code);
    if (code == 256) break;
    if (code == 257) ++width;
    if (code == 258) width = 9;
  }
  return codes;
}

TEST(Lzw, EmptyInputIsTwoEndCodes) {
  int ok = 0;
  EXPECT_EQ(compress("", &ok), std::string("\x80\x40\x00", 3));
  EXPECT_EQ(ok, 1);
  std::string back;
  EXPECT_TRUE(decompress(std::string("\x80\x40\x00", 3), back));
  EXPECT_EQ(back, "");
}

TEST(Lzw, AlternatingLettersUseTheirDictionaryCodes) {
  // A, B, 259, 261, 256 in 9-bit codes, zero-filled to the byte.
  const std::string expected("\x20\x90\xa0\x70\x58\x00", 6);
  EXPECT_EQ(compress("ABABABA"), expected);
  std::string back;
  EXPECT_TRUE(decompress(expected, back));
  EXPECT_EQ(back, "ABABABA");
}

TEST(Lzw, WidensBeforeTheFirstTenBitCodeAndClearsAtTheLargestCode) {
  // Random bytes assign a new code for nearly every byte.
  std::mt19937 random(7);
  std::string input(70000, 0);
  for (char& c : input) c = static_cast<char>(random());
  std::string data = compress(input);
  std::vector<uint32_t> codes = codesOf(data);
  size_t widen = 0;
  while (widen < codes.size() && codes[widen] != 257) ++widen;
  ASSERT_LT(widen, codes.size());
  // Codes 259..511 were assigned by the codes before the widen code: 253 of them.
  EXPECT_EQ(widen, 253u);
  size_t clear = 0;
  while (clear < codes.size() && codes[clear] != 258) ++clear;
  ASSERT_LT(clear, codes.size());
  std::string back;
  ASSERT_TRUE(decompress(data, back));
  EXPECT_EQ(back, input);
}

TEST(Lzw, RoundTripsOfManyShapes) {
  std::mt19937 random(11);
  std::vector<std::string> inputs = {"a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::string(100000, '\0'),
                                     std::string(5000, '\xff')};
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "the quick brown fox "[random() % 20];
  inputs.push_back(text);
  for (const std::string& input : inputs) {
    std::string back;
    ASSERT_TRUE(decompress(compress(input), back)) << input.size();
    EXPECT_EQ(back, input);
  }
}

TEST(Lzw, DamagedStreamsFail) {
  std::string good = compress("ABABABA and some more text to compress, ABABABA");
  struct Case {
    const char* name;
    std::string data;
  };
  std::vector<Case> cases = {
      {"cut before the end code", good.substr(0, good.size() - 2)},
      {"empty", ""},
      {"first code not a byte (259)", std::string("\x81\x80\x00", 3)},
      // 0x41 then code 300, which the dictionary cannot hold yet.
      {"code from the future", std::string("\x20\xA5\x2C\x00\x00", 5)},
  };
  // Seven widen codes take the width past 15 bits.
  std::string widens;
  {
    std::string bits = "001000001";  // 'A'
    int width = 9;
    for (int i = 0; i < 8; ++i) {
      std::string code;
      for (int k = width - 1; k >= 0; --k) code += ((257 >> k) & 1) ? '1' : '0';
      bits += code;
      ++width;
    }
    while (bits.size() % 8) bits += '0';
    for (size_t i = 0; i < bits.size(); i += 8) widens += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  }
  cases.push_back({"widened past 15 bits", widens});
  for (const Case& c : cases) {
    std::string back;
    EXPECT_FALSE(decompress(c.data, back)) << c.name;
  }
}

}  // namespace
