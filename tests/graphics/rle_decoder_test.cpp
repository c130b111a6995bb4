// Run-length decoding of 4-bit and 8-bit bitmap data: vectors written from the encoding's
// rules, and malformed streams that must stay inside the rows they are given.
#include "engine/graphics/rle_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks DecodeRunLength by comparing whole output buffers, padding included, with bytes worked
// out by hand. The tables of streams go through Decode, which builds the target, runs the decoder,
// checks the guard bytes and returns the rows for comparison. One case builds its target directly,
// because Decode derives the size from stride and height and so cannot describe a buffer that is
// too small.
typedef std::vector<uint8_t> Bytes;

// Decodes into a zeroed buffer of `height` rows and checks that nothing lands in the guard
// bytes that follow it.
Bytes Decode(int32_t kind, const Bytes& data, uint32_t width, uint32_t height, uint32_t stride) {
  // Widening before the multiplication keeps the product from being computed in 32 bits.
  const size_t size = static_cast<size_t>(stride) * height;
  // Even with zero rows the vector holds the 64 guard bytes, so there is still real storage behind
  // the pixel pointer.
  Bytes buffer(size + 64, 0);
  for (size_t i = size; i < buffer.size(); ++i) buffer[i] = 0xEE;
  GRleTarget target;
  target.pixels = buffer.data();
  // The decoder is told the size of the rows alone, so a write into the guard area breaks the
  // limit it was given.
  target.size = size;
  target.width = width;
  target.height = height;
  target.stride = stride;
  DecodeRunLength(kind, data.data(), data.size(), target);
  // EXPECT is needed here because gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "guard byte " << i - size;
  buffer.resize(size);
  return buffer;
}

// One valid stream with its result. The expected bytes must number stride times height, with zeros
// wherever the stream writes no pixel.
struct Vector {
  const char* name;
  int32_t kind;
  uint32_t width, height, stride;
  Bytes data;
  Bytes expected;
};

TEST(RunLengthDecoding, Vectors) {
  // In the odd-width rle4 case, 07 12 gives the pixels 1 2 1 2 1 2 1. Five fill row 0 as 12 12 10,
  // and the other two start row 1 as 21. The absolute pixels 3 4 5 follow at column 2, giving 34
  // 50. In the odd-column case the run still begins with its high nibble, so 9 followed by 1 2 1
  // packs to 91 21.
  const Vector vectors[] = {
      {"rle8 run wraps onto the next row",
       kBitmapRle8,
       4,
       3,
       4,
       {0x03, 0xAA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01},
       {0xAA, 0xAA, 0xAA, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"rle8 end of line after a full row skips nothing",
       kBitmapRle8,
       2,
       2,
       4,
       {0x02, 0x11, 0x00, 0x00, 0x02, 0x22, 0x00, 0x01},
       {0x11, 0x11, 0x00, 0x00, 0x22, 0x22, 0x00, 0x00}},
      {"rle8 end of line inside a row",
       kBitmapRle8,
       3,
       2,
       4,
       {0x01, 0x11, 0x00, 0x00, 0x01, 0x22, 0x00, 0x01},
       {0x11, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00}},
      {"rle8 delta moves down, keeps the column, then right",
       kBitmapRle8,
       4,
       3,
       4,
       {0x01, 0x44, 0x00, 0x02, 0x02, 0x01, 0x01, 0x33, 0x00, 0x01},
       {0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00, 0x00}},
      {"rle8 absolute run of odd length is padded",
       kBitmapRle8,
       8,
       1,
       8,
       {0x00, 0x03, 0x01, 0x02, 0x03, 0x99, 0x02, 0x07, 0x00, 0x01},
       {0x01, 0x02, 0x03, 0x07, 0x07, 0x00, 0x00, 0x00}},
      {"rle8 ends at the end of the data without an escape",
       kBitmapRle8,
       4,
       1,
       4,
       {0x02, 0x05},
       {0x05, 0x05, 0x00, 0x00}},
      {"rle4 odd width: runs wrap, each row on its stride",
       kBitmapRle4,
       5,
       2,
       4,
       {0x07, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x01},
       {0x12, 0x12, 0x10, 0x00, 0x21, 0x34, 0x50, 0x00}},
      {"rle4 absolute run padded to an even offset",
       kBitmapRle4,
       8,
       1,
       4,
       {0x00, 0x05, 0xAB, 0xCD, 0xE0, 0xFF, 0x03, 0x77, 0x00, 0x01},
       {0xAB, 0xCD, 0xE7, 0x77}},
      {"rle4 run starting on an odd column", kBitmapRle4, 4, 1, 2, {0x01, 0x90, 0x03, 0x12}, {0x91, 0x21}},
      {"rle4 delta then a run",
       kBitmapRle4,
       4,
       2,
       2,
       {0x00, 0x02, 0x01, 0x01, 0x02, 0xF0, 0x00, 0x01},
       {0x00, 0x00, 0x0F, 0x00}},
  };
  for (const Vector& v : vectors) {
    // The trace also labels guard byte failures reported from inside Decode.
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Decode(v.kind, v.data, v.width, v.height, v.stride), v.expected);
  }
}

TEST(RunLengthDecoding, OtherKindsWriteNothing) {
  // Read as rle8, 02 55 would write two bytes, so an all-zero row shows that the kind was not
  // decoded.
  for (int32_t kind : {kBitmapUncompressed, kBitmapLzw, 7, -1}) {
    EXPECT_EQ(Decode(kind, {0x02, 0x55}, 4, 1, 4), Bytes(4, 0)) << kind;
  }
}

// Streams an application might hand over by mistake or by malice: each must stop inside the
// rows, leave the guard bytes alone and not hang.
TEST(RunLengthDecoding, MalformedStreamsStayInsideTheRows) {
  struct Case {
    const char* name;
    int32_t kind;
    Bytes data;
    Bytes expected;  // 3 x 2 pixels, stride 4
  };
  // Pixels that fit are kept and the rest dropped. For FF 12 in rle4, row 0 takes 1 2 1 and row 1
  // continues the alternation with 2 1 2, giving 12 10 and 21 20.
  const Case cases[] = {
      {"run longer than the image", kBitmapRle8, {0xFF, 0x01}, {0x01, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00}},
      {"absolute run longer than the image",
       kBitmapRle8,
       {0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8},
       {1, 2, 3, 0, 4, 5, 6, 0}},
      {"absolute run cut short by the data",
       kBitmapRle8,
       {0x00, 0x05, 0x09, 0x08},
       {0x09, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"delta below the last row", kBitmapRle8, {0x00, 0x02, 0x00, 0xFF, 0x02, 0x66}, Bytes(8, 0)},
      {"delta far to the right wraps and ends", kBitmapRle8, {0x00, 0x02, 0xFF, 0x00, 0x02, 0x66}, Bytes(8, 0)},
      {"delta cut short", kBitmapRle8, {0x01, 0x04, 0x00, 0x02, 0x01}, {0x04, 0, 0, 0, 0, 0, 0, 0}},
      {"lone count byte", kBitmapRle8, {0x01, 0x04, 0x03}, {0x04, 0, 0, 0, 0, 0, 0, 0}},
      {"end of lines past the last row",
       kBitmapRle8,
       {0x01, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x04},
       {0x01, 0, 0, 0, 0x02, 0, 0, 0}},
      {"rle4 run longer than the image", kBitmapRle4, {0xFF, 0x12}, {0x12, 0x10, 0x00, 0x00, 0x21, 0x20, 0x00, 0x00}},
      {"rle4 absolute run cut short",
       kBitmapRle4,
       {0x00, 0x09, 0xAB},
       {0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.kind, c.data, 3, 2, 4), c.expected);
  }
}

TEST(RunLengthDecoding, DegenerateTargetsWriteNothing) {
  const Bytes data = {0x04, 0x55, 0x00, 0x01};
  // Zero width still leaves eight bytes of stride, which must stay zero.
  EXPECT_EQ(Decode(kBitmapRle8, data, 0, 2, 4), Bytes(8, 0));
  EXPECT_EQ(Decode(kBitmapRle8, data, 4, 0, 4), Bytes());
  // A target smaller than its rows claim: the writer still keeps to the bytes it was given.
  Bytes small(3, 0);
  // The rows claim 4 * 2 = 8 bytes but only three exist, so the fourth pixel of the 04 55 run must
  // be dropped.
  GRleTarget target{small.data(), small.size(), 4, 2, 4};
  DecodeRunLength(kBitmapRle8, data.data(), data.size(), target);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(small, (Bytes{0x55, 0x55, 0x55}));
}

}  // namespace
