// The stream library's run-length encoder: exact bytes by hand for runs, literals, the 127-byte
// limit, the padding to four bytes and the limit that refuses a row.
#include "engine/pclxl/xl_rle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pclxl/xl_collect.h"

namespace pclxl_test {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Repeat(int count, int byte) { return std::string(size_t(count), char(byte)); }

struct RleCase {
  const char* name;
  std::string row;
  std::string encoded;
};

TEST(XLRunLength, EncodesRunsLiteralsAndPadding) {
  std::string rising;
  for (int i = 0; i < 128; ++i) rising.push_back(char(i));
  const RleCase cases[] = {
      {"three equal, two single, padded by three", B({0x41, 0x41, 0x41, 0x42, 0x43}),
       B({0xFE, 0x41, 0x01, 0x42, 0x43, 0xFE, 0x00})},
      {"empty row", "", ""},
      {"four bytes need no padding", B({1, 2, 3, 4}), B({0x03, 1, 2, 3, 4})},
      {"one byte short: a literal zero", B({9, 9, 9}), B({0xFE, 9, 0x00, 0x00})},
      {"two short: a repeat of zeros", B({5, 6}), B({0x01, 5, 6, 0xFF, 0x00})},
      {"a literal stops before a pair", B({1, 2, 3, 3}), B({0x01, 1, 2, 0xFF, 3})},
      {"two equal bytes are a run", B({7, 7, 8, 8}), B({0xFF, 7, 0xFF, 8})},
      {"130 equal: 127 and 3, padded by two", Repeat(130, 0xAA), B({0x82, 0xAA, 0xFE, 0xAA, 0xFF, 0x00})},
      {"128 different: 127 and 1", rising, B({0x7E}) + rising.substr(0, 127) + B({0x00, 127})},
      {"zeros pad a row of zeros as their own run", Repeat(6, 0), B({0xFB, 0x00, 0xFF, 0x00})},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    CollectedStream stream;
    uint32_t written = 12345;
    XLEncodeRLE(stream.get(), 0, reinterpret_cast<const uint8_t*>(c.row.data()), uint32_t(c.row.size()), &written);
    EXPECT_EQ(stream.Bytes(), c.encoded);
    EXPECT_EQ(written, c.encoded.size());
    uint32_t size = 12345;
    XLRLESize(reinterpret_cast<const uint8_t*>(c.row.data()), uint32_t(c.row.size()), &size);
    EXPECT_EQ(size, c.encoded.size());
  }
}

TEST(XLRunLength, ALimitTheRowWouldReachWritesNothing) {
  const uint8_t row[5] = {0x41, 0x41, 0x41, 0x42, 0x43};
  struct LimitCase {
    uint32_t limit;
    uint32_t written;
  };
  // The row takes 7 bytes: a limit of 7 or less refuses it, 8 and 0 (no limit) take it.
  for (const LimitCase c : {LimitCase{7, 0}, LimitCase{3, 0}, LimitCase{1, 0}, LimitCase{8, 7}, LimitCase{0, 7}}) {
    SCOPED_TRACE(c.limit);
    CollectedStream stream;
    uint32_t written = 99;
    XLEncodeRLE(stream.get(), c.limit, row, 5, &written);
    EXPECT_EQ(written, c.written);
    // A refused row leaves no part of itself behind.
    EXPECT_EQ(stream.Bytes().size(), c.written);
  }
  // A row without data or without a stream writes nothing.
  CollectedStream stream;
  uint32_t written = 99;
  XLEncodeRLE(stream.get(), 0, nullptr, 5, &written);
  EXPECT_EQ(written, 0u);
  XLEncodeRLE(nullptr, 0, row, 5, &written);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream.Bytes(), "");
}

}  // namespace
}  // namespace pclxl_test
