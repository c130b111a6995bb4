// The tests' PCL XL reader: it reads back what every writer of the stream library writes, the
// places where the generator leaves the grammar, and refuses malformed streams at their offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pclxl/xl_stream.h"
#include "tests/pclxl/xl_collect.h"
#include "tests/support/pclxl_decoder.h"

namespace pclxl_test {
namespace {

// Takes ints so that tags above 0x7F need no cast at the call. The cast keeps the low byte, and
// push_back keeps zero bytes, which would end a string built from a plain literal.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The line feed belongs to the header, so size() is 24 and is also the offset of the first byte
// behind it. The tests below count their offsets from there.
const std::string kHeader = ") QX-PCL XL;2;0;Comment\n";

TEST(PclXlDecoderTest, ReadsBackEveryWriter) {
  CollectedStream out(7);
  XLStream* s = out.get();
  const uint8_t bytes[] = {1, 200};
  const uint16_t words[] = {1, 65535};
  const int16_t shorts[] = {-1, 300};
  const uint32_t longs[] = {70000};
  const int32_t signedLongs[] = {-70000};
  const GReal reals[] = {1.5, -0.25};
  XLWriteStreamHeader(s, 2, 0, "", 0);
  // The grammar puts a value before its attribute id, and the operator after the attributes it
  // takes. The ids here are just running numbers, 1 to 25, so a mismatch names the write that
  // caused it.
  XLWriteUByte(s, 200);
  XLWriteAttribute(s, 1);
  // 60000 lies above 32767, as 4000000000 below lies above the signed 32-bit range, so a reader
  // that took either as signed would return a negative number.
  XLWriteUInt16(s, 60000);
  XLWriteAttribute(s, 2);
  XLWriteUInt32(s, 4000000000u);
  XLWriteAttribute(s, 3);
  XLWriteSInt16(s, -300);
  XLWriteAttribute(s, 4);
  XLWriteSInt32(s, -70000);
  XLWriteAttribute(s, 5);
  // The reals in this test are sums of powers of two, which a 32-bit float holds exactly, so the
  // values can be compared with == after the round trip.
  XLWriteReal32(s, -0.25);
  XLWriteAttribute(s, 6);
  XLWriteUByteXY(s, 1, 2);
  XLWriteAttribute(s, 7);
  XLWriteUInt16XY(s, 3, 60000);
  XLWriteAttribute(s, 8);
  XLWriteUInt32XY(s, 5, 6);
  XLWriteAttribute(s, 9);
  XLWriteSInt16XY(s, -7, 8);
  XLWriteAttribute(s, 10);
  XLWriteSInt32XY(s, 9, -1);
  XLWriteAttribute(s, 11);
  XLWriteReal32XY(s, 1.5, 2.0);
  XLWriteAttribute(s, 12);
  XLWriteOperator(s, 0x41);
  XLWriteUByteBox(s, 1, 2, 3, 4);
  XLWriteAttribute(s, 13);
  XLWriteUInt16Box(s, 1, 2, 3, 60000);
  XLWriteAttribute(s, 14);
  XLWriteUInt32Box(s, 1, 2, 3, 4000000000u);
  XLWriteAttribute(s, 15);
  XLWriteSInt16Box(s, -1, -2, 3, 4);
  XLWriteAttribute(s, 16);
  XLWriteSInt32Box(s, -1, 2, -3, 4);
  XLWriteAttribute(s, 17);
  XLWriteReal32Box(s, 0.5, 1.5, 2.5, -3.5);
  XLWriteAttribute(s, 18);
  XLWriteUByteArray(s, bytes, 2);
  XLWriteAttribute(s, 19);
  // Each 16-bit value is cut to its low byte: -1 is 0xFFFF and gives 255, 300 is 0x012C and gives
  // 0x2C, which is 44. The type read back is the plain ubyte array.
  XLWriteUByteArrayFromSInt16(s, shorts, 2);
  XLWriteAttribute(s, 20);
  XLWriteUInt16Array(s, words, 2);
  XLWriteAttribute(s, 21);
  XLWriteSInt16Array(s, shorts, 2);
  XLWriteAttribute(s, 22);
  XLWriteUInt32Array(s, longs, 1);
  XLWriteAttribute(s, 23);
  XLWriteSInt32Array(s, signedLongs, 1);
  XLWriteAttribute(s, 24);
  XLWriteReal32Array(s, reals, 2);
  XLWriteAttribute(s, 25);
  XLWriteOperator(s, 0xB1);
  XLWriteDataBytes(s, bytes, 2);
  // Announces three bytes without writing them. The two raw bytes and the single one that follow
  // must add up to exactly that length; with fewer, the reader would take the next operator, 0x42,
  // as data.
  XLWriteEmbeddedData(s, 3);
  XLWriteRawBytes(s, bytes, 2);
  XLWriteRawUByte(s, 9);
  XLWriteOperator(s, 0x42);

  Decoded decoded = Decode(out.Bytes());
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.header, ") QX-PCL XL;2;0;Comment");
  ASSERT_EQ(decoded.records.size(), 3u);
  // Doubles hold every value used here exactly, from 4000000000 to -0.25, so one vector type
  // serves all the data types.
  struct Expected {
    uint8_t id, type;
    std::vector<double> values;
  };
  // The low digit of the type tag gives the element: 0 ubyte, 1 uint16, 2 uint32, 3 sint16, 4
  // sint32, 5 real32. Scalars start at 0xC0 and pairs at 0xD0, so the sint16 pair is 0xD3.
  const std::vector<Expected> first = {{1, 0xC0, {200}},    {2, 0xC1, {60000}},    {3, 0xC2, {4000000000.0}},
                                       {4, 0xC3, {-300}},   {5, 0xC4, {-70000}},   {6, 0xC5, {-0.25}},
                                       {7, 0xD0, {1, 2}},   {8, 0xD1, {3, 60000}}, {9, 0xD2, {5, 6}},
                                       {10, 0xD3, {-7, 8}}, {11, 0xD4, {9, -1}},   {12, 0xD5, {1.5, 2.0}}};
  // Boxes count from 0xE0 in the same order, and an array's tag is the scalar's plus 8: uint16 is
  // 0xC1, its array 0xC9. Ids 22 and 23 carry 0xCB before 0xCA because the sint16 array was
  // written before the uint32 one.
  const std::vector<Expected> second = {
      {13, 0xE0, {1, 2, 3, 4}},   {14, 0xE1, {1, 2, 3, 60000}}, {15, 0xE2, {1, 2, 3, 4000000000.0}},
      {16, 0xE3, {-1, -2, 3, 4}}, {17, 0xE4, {-1, 2, -3, 4}},   {18, 0xE5, {0.5, 1.5, 2.5, -3.5}},
      {19, 0xC8, {1, 200}},       {20, 0xC8, {255, 44}},        {21, 0xC9, {1, 65535}},
      {22, 0xCB, {-1, 300}},      {23, 0xCA, {70000}},          {24, 0xCC, {-70000}},
      {25, 0xCD, {1.5, -0.25}}};
  auto check = [](const Record& record, uint8_t tag, const std::vector<Expected>& expected) {
    EXPECT_EQ(record.kind, Record::kOperator);
    EXPECT_EQ(record.tag, tag);
    // Guards the indexing below. Inside the lambda a failed ASSERT leaves only the lambda, so the
    // test still goes on to the next record.
    ASSERT_EQ(record.attributes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(record.attributes[i].id, expected[i].id);
      // The id is cast to int because a uint8_t would be printed as a character.
      EXPECT_EQ(record.attributes[i].type, expected[i].type) << int(expected[i].id);
      EXPECT_EQ(record.attributes[i].values, expected[i].values) << int(expected[i].id);
    }
  };
  check(decoded.records[0], 0x41, first);
  check(decoded.records[1], 0xB1, second);
  // Blocks are counted by their length headers, not by writes: one from XLWriteDataBytes, one from
  // XLWriteEmbeddedData with its two raw writes. Their bytes are joined in data in stream order.
  EXPECT_EQ(decoded.records[1].blocks, 2);
  EXPECT_EQ(decoded.records[1].data, (std::vector<uint8_t>{1, 200, 1, 200, 9}));
  // Index 6 is id 19, the ubyte array, since this record starts at id 13. Its count of 2 is
  // written as a uint16 although one byte would hold it.
  EXPECT_EQ(decoded.records[1].attributes[6].countType, 0xC1);
  // Attributes belong to one operator only; none of the 13 before 0xB1 carry over to this one.
  check(decoded.records[2], 0x42, {});
  // A record's offset is where its first attribute value starts, not where its operator tag
  // stands; here twelve attributes lie between the two.
  EXPECT_EQ(decoded.records[0].offset, kHeader.size());
}

// A PJL frame around the stream, a pass-through, VendorUnique raw data, a ubyte-counted
// Comment and two raw strings, in one job.
TEST(PclXlDecoderTest, ReadsWhereTheGeneratorLeavesTheGrammar) {
  std::string pjl = "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n";
  std::string trailer = "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
  std::string job = pjl + kHeader + B({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41}) +
                    "RAW1" + B({0xBF, 0xFB, 0x03, 'a', 'b', 'c'}) +
                    // VendorUnique 0x71781003: VUAttr2, VUAttr1, VUDataLength 2, then 2 raw bytes
                    B({0xC2, 0x03, 0x10, 0x78, 0x71, 0xF8, 0x91, 0xC0, 0x05, 0xF8, 0x94, 0xC1, 0x07,
                       0x00, 0xF8, 0x93, 0xC2, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x92, 0x46, 0xFA, 0x01}) +
                    B({0xC8, 0xC0, 0x03, 0x48, 0x48, 0x48, 0xF8, 0x81, 0x47}) + "RAW2" + B({0x49, 0x42}) + trailer;
  Options options;
  // These strings stand in the stream with neither tag nor length, so the reader has to be told
  // their bytes. They are listed in the order in which they occur.
  options.rawStrings = {"RAW1", "RAW2"};
  Decoded decoded = Decode(job, options);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.pjlHeader, pjl);
  EXPECT_EQ(decoded.header, ") QX-PCL XL;2;0;Comment");
  EXPECT_EQ(decoded.pjlTrailer, trailer);
  // Five operators, two raw strings and one pass-through; each of them becomes a record of its
  // own, in stream order.
  ASSERT_EQ(decoded.records.size(), 8u);
  EXPECT_EQ(decoded.records[1].kind, Record::kRaw);
  EXPECT_EQ(decoded.records[1].data, (std::vector<uint8_t>{'R', 'A', 'W', '1'}));
  EXPECT_EQ(decoded.records[2].kind, Record::kPassThrough);
  EXPECT_EQ(decoded.records[2].data, (std::vector<uint8_t>{'a', 'b', 'c'}));
  const Record& vendor = decoded.records[3];
  EXPECT_EQ(vendor.tag, 0x46);
  // The raw bytes begin with 0xFA on purpose: elsewhere that tag opens embedded data with a
  // four-byte length. Here VUDataLength decides, so both bytes are plain data and no block is
  // counted.
  EXPECT_EQ(vendor.data, (std::vector<uint8_t>{0xFA, 0x01}));
  EXPECT_EQ(vendor.blocks, 0);
  const Record& comment = decoded.records[4];
  EXPECT_EQ(comment.tag, 0x47);
  ASSERT_EQ(comment.attributes.size(), 1u);
  EXPECT_EQ(comment.attributes[0].countType, 0xC0);
  EXPECT_EQ(comment.attributes[0].values, (std::vector<double>{0x48, 0x48, 0x48}));
  EXPECT_EQ(decoded.records[5].kind, Record::kRaw);
  // Tags() lists operators only; the raw strings and the pass-through leave no entry.
  EXPECT_EQ(decoded.Tags(), (std::vector<uint8_t>{0x41, 0x46, 0x47, 0x49, 0x42}));
}

TEST(PclXlDecoderTest, RefusesMalformedStreamsWithTheirOffset) {
  const size_t h = kHeader.size();
  // Apart from the first four, the cases put a short faulty sequence behind a valid header. In the
  // one with length 0xFFFFFFFF, a 32-bit sum of position and length would wrap: 30 + 0xFFFFFFFF
  // gives 29, which looks like it fits.
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // start of the message
    // Counted from the start of the input, header included, to the start of the item at fault
    // rather than to the byte where reading stopped. A scalar cut short is reported at its type
    // tag, h, and an unterminated PJL line at 9, just behind the nine bytes of the escape
    // sequence.
    size_t offset;
    std::vector<std::string> raw = {};
  } cases[] = {
      {"empty input", "", "no little-endian stream header", 0},
      {"big-endian binding", "( QX-PCL XL;2;0;Comment\n", "no little-endian stream header", 0},
      {"header without line feed", ") QX-PCL XL;2;0", "unterminated stream header", 0},
      {"unterminated PJL line", "\x1b%-12345X@PJL JOB", "unterminated PJL line", 9},
      {"invalid operator tag", kHeader + B({0x41, 0x45}), "invalid tag 0x45", h + 1},
      {"byte outside every tag range", kHeader + B({0x00}), "invalid tag 0x00", h},
      {"invalid data type", kHeader + B({0xC6, 0x00}), "invalid data type 0xC6", h},
      {"invalid point type", kHeader + B({0xD7, 0x00}), "invalid data type 0xD7", h},
      {"invalid attribute id", kHeader + B({0xC0, 0x01, 0xF8, 0xC8, 0x41}), "invalid attribute id 200", h + 2},
      {"attribute id 0", kHeader + B({0xC0, 0x01, 0xF8, 0x00}), "invalid attribute id 0", h + 2},
      {"attribute id without value", kHeader + B({0xF8, 0x28, 0x43}), "attribute id 40 without a value", h},
      {"two values for one id", kHeader + B({0xC0, 0x01, 0xC0, 0x02, 0xF8, 0x28}), "a value without an attribute id",
       h},
      {"value before an operator", kHeader + B({0xC0, 0x01, 0x43}), "a value without an attribute id", h},
      {"attributes at the end", kHeader + B({0xC0, 0x01, 0xF8, 0x28}), "attributes without an operator at the end", h},
      {"value at the end", kHeader + B({0xC1, 0x01, 0x00}), "a value without an attribute id at the end", h},
      {"truncated scalar", kHeader + B({0xC2, 0x01, 0x02}), "truncated value", h},
      {"truncated box", kHeader + B({0xE3, 0x01, 0x02, 0x03}), "truncated value", h},
      {"truncated attribute id", kHeader + B({0xC0, 0x01, 0xF8}), "truncated attribute id", h + 2},
      {"truncated array count", kHeader + B({0xC9, 0xC1, 0x02}), "truncated array count", h},
      {"array count of a wrong type", kHeader + B({0xC8, 0xC2, 0x01, 0, 0, 0, 0x41}), "array count of type 0xC2", h},
      {"array longer than the input", kHeader + B({0xC9, 0xC1, 0x03, 0x00, 0x01, 0x00}), "truncated value", h},
      {"embedded length past the end", kHeader + B({0xB1, 0xFA, 0x10, 0, 0, 0, 1, 2}), "truncated embedded data",
       h + 1},
      {"huge embedded length", kHeader + B({0xB1, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF}), "truncated embedded data", h + 1},
      {"short embedded length past the end", kHeader + B({0xB1, 0xFB, 0x02, 0x01}), "truncated embedded data", h + 1},
      {"truncated embedded length", kHeader + B({0xB1, 0xFA, 0x01}), "truncated embedded data length", h + 1},
      {"embedded data first", kHeader + B({0xFB, 0x00}), "embedded data without an operator", h},
      {"embedded data after a value", kHeader + B({0x41, 0xC0, 0x01, 0xFB, 0x00}), "embedded data without an operator",
       h + 3},
      // 0xBA is no tag of the protocol: an interpreter stops the job there.
      {"0xBA pass-through frame", kHeader + B({0xBA, 0x03, 0x00, 'a', 'b', 'c'}), "invalid tag 0xBA", h},
      {"pass-through data past the end", kHeader + B({0xBF, 0xFB, 0x05, 'a'}), "truncated embedded data", h + 1},
      {"pass-through with a 16-bit length", kHeader + B({0xBF, 0x03, 0x00, 'a', 'b', 'c'}),
       "pass-through without embedded data", h},
      {"pass-through at the end", kHeader + B({0xBF}), "pass-through without embedded data", h},
      {"pass-through with attributes", kHeader + B({0xC0, 0x01, 0xF8, 0x28, 0xBF, 0xFB, 0}),
       "pass-through with attributes", h + 4},
      {"vendor data past the end",
       kHeader + B({0xC2, 0x03, 0x10, 0x78, 0x71, 0xF8, 0x91, 0xC2, 0x09, 0, 0, 0, 0xF8, 0x92, 0x46, 0x01}),
       "truncated VendorUnique data", h + 14},
      {"vendor data without length", kHeader + B({0xC2, 0x03, 0x10, 0x78, 0x71, 0xF8, 0x91, 0x46}),
       "VendorUnique 0x71781003 without VUDataLength", h + 7},
      {"raw string missing", kHeader + B({0x41}), "raw string 0 not found", h + 1, {"XY"}},
  };
  for (const Case& c : cases) {
    Options options;
    options.rawStrings = c.raw;
    Decoded decoded = Decode(c.bytes, options);
    EXPECT_FALSE(decoded.ok()) << c.name;
    // With position 0, rfind can match only at the very start, so this tests for a prefix and the
    // rest of the message may vary.
    EXPECT_EQ(decoded.error.rfind(c.error, 0), 0u) << c.name << ": " << decoded.error;
    EXPECT_EQ(decoded.errorOffset, c.offset) << c.name << ": " << decoded.error;
  }
}

// Every prefix of a valid stream either reads as a shorter valid stream or is refused; none
// reads past its end (the sanitizers watch).
TEST(PclXlDecoderTest, EveryTruncationIsReadSafely) {
  CollectedStream out;
  const uint16_t words[] = {1, 2, 3};
  XLWriteStreamHeader(out.get(), 2, 0, "", 0);
  XLWriteUInt16Array(out.get(), words, 3);
  XLWriteAttribute(out.get(), 74);
  XLWriteOperator(out.get(), 0x70);
  XLWriteReal32Box(out.get(), 1.0, 2.0, 3.0, 4.0);
  XLWriteAttribute(out.get(), 66);
  XLWriteOperator(out.get(), 0xA0);
  XLWriteOperator(out.get(), 0xB9);
  XLWriteDataBytes(out.get(), reinterpret_cast<const uint8_t*>("abcdef"), 6);
  std::string all = out.Bytes();
  // The whole stream must read first; otherwise the refusal of its prefixes would prove nothing.
  ASSERT_TRUE(Decode(all).ok());
  for (size_t length = 0; length < all.size(); ++length) {
    // Each prefix gets a vector of its own, so a read past its end leaves the allocation and a
    // sanitizer can see it. Passing a shorter length over the full string would hide such a read.
    // At length 0 the data pointer may be null.
    std::vector<uint8_t> prefix(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    Decoded decoded = Decode(prefix.data(), prefix.size());
    if (decoded.ok()) {
      // The stream holds three operators, so a prefix cannot yield more records than that.
      EXPECT_LE(decoded.records.size(), 3u);
      continue;
    }
    // Equality is allowed because a fault may be found right at the end: the empty prefix is
    // refused at offset 0 with length 0.
    EXPECT_LE(decoded.errorOffset, length) << length;
  }
}

}  // namespace
}  // namespace pclxl_test
