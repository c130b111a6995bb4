// The bit writer and reader: bit order, partial last bytes, end of input and failing
// streams.
#include "engine/graphics/bit_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

// The inner scope destroys the writer before the string is taken, so a partial last byte is
// already out even though no caller here calls Close.
std::string Written(void (*write)(GBitStream&)) {
  std::ostringstream out;
  {
    GBitStream bits(out);
    write(bits);
  }
  return out.str();
}

TEST(GBitStream, WritesMostSignificantBitFirstAndZeroFillsTheLastByte) {
  EXPECT_EQ(Written([](GBitStream& b) {
              b.WriteBit(1);
              b.WriteBit(0);
              b.WriteBit(1);
            }),
            std::string("\xA0", 1));
  // Two 9-bit codes 256 and 256, as an empty LZW stream writes them.
  EXPECT_EQ(Written([](GBitStream& b) {
              // 256 in 9 bits is 1 0000 0000; two of them make 18 bits, and six zero bits fill
              // them up to 80 40 00. The explicit length keeps the final zero byte in the expected
              // string.
              b.WriteBits(256, 9);
              b.WriteBits(256, 9);
            }),
            std::string("\x80\x40\x00", 3));
  EXPECT_EQ(Written([](GBitStream& b) { b.WriteBits(0xABCD, 16); }), std::string("\xAB\xCD", 2));
  EXPECT_EQ(Written([](GBitStream&) {}), std::string());
}

TEST(GBitStream, ReadsBackWhatWasWritten) {
  std::ostringstream out;
  {
    GBitStream writer(out);
    // Eleven bits hold the largest code, 595, and since 11 is no multiple of 8 the codes straddle
    // byte boundaries.
    for (uint32_t code = 0; code < 600; code += 7) ASSERT_EQ(writer.WriteBits(code, 11), 1);
    ASSERT_EQ(writer.Close(), 1);
  }
  std::istringstream in(out.str());
  GBitStream reader(in);
  for (uint32_t code = 0; code < 600; code += 7) {
    uint32_t value = 0;
    ASSERT_EQ(reader.ReadBits(value, 11), 1);
    ASSERT_EQ(value, code);
  }
}

TEST(GBitStream, EndOfInputClearsOkForGood) {
  std::istringstream in(std::string("\xF0", 1));
  GBitStream reader(in);
  uint32_t value = 0;
  EXPECT_EQ(reader.ReadBits(value, 8), 1);
  EXPECT_EQ(value, 0xF0u);
  EXPECT_EQ(reader.ReadBit(value), 0);
  EXPECT_EQ(reader.IsOk(), 0);
  // The failed read also overwrites the 0xF0 left in value with zero.
  EXPECT_EQ(reader.ReadBits(value, 1), 0);
  EXPECT_EQ(value, 0u);
}

// A stream buffer that takes a fixed number of bytes and refuses the rest.
class ShortBuffer : public std::streambuf {
 public:
  explicit ShortBuffer(int room) : room_(room) {}

 protected:
  // No put area is ever set, so each byte written arrives here and is counted against the room.
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  int room_;
};

TEST(GBitStream, FailingOutputClearsOk) {
  ShortBuffer buffer(1);
  std::ostream out(&buffer);
  GBitStream writer(out);
  EXPECT_EQ(writer.WriteBits(0xFF, 8), 1);
  EXPECT_EQ(writer.WriteBits(0xFF, 8), 0);
  // A single bit would not fill a byte, so this 0 comes from the earlier failure, which sticks.
  EXPECT_EQ(writer.WriteBit(1), 0);
  EXPECT_EQ(writer.Close(), 0);
}

TEST(GBitStream, WithoutStreamAnswersZero) {
  GBitStream none;
  // Starting from 7 shows that ReadBit itself stores the zero.
  uint32_t value = 7;
  EXPECT_EQ(none.WriteBit(1), 0);
  EXPECT_EQ(none.WriteBits(3, 2), 0);
  EXPECT_EQ(none.ReadBit(value), 0);
  EXPECT_EQ(value, 0u);
}

}  // namespace
