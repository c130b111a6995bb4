// The PCL XL stream library: stream life, errors, the header, the validity tables and the
// exact bytes of every writer.
#include "engine/pclxl/xl_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/pclxl/xl_collect.h"
#include "tests/support/pclxl_decoder.h"

namespace pclxl_test {
namespace {

// Checks the stream writers by comparing the bytes that reach the flush callback with strings
// worked out by hand, which B builds from integers so that values such as 0xC0 need no cast at
// each use. The writer tests go through CollectedStream and read the joined output with Bytes,
// while creation, flushing without a callback and destruction work on CollectingCallback and the
// stream directly. An error sticks to its stream and silences later writes, so the table tests
// take a fresh stream for each case. Buffer size may change where the chunks are cut but not the
// joined bytes, which the last test checks with random items.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The size is signed, so a negative one has to be refused as well as zero. A null user argument is
// no reason to refuse: the first two calls fail for their size and the third for its callback.
TEST(XLStreamTest, CreationRefusesZeroSizeAndMissingCallback) {
  CollectingCallback callback;
  EXPECT_EQ(XLCreateStream(0, &callback, nullptr), nullptr);
  EXPECT_EQ(XLCreateStream(-4, &callback, nullptr), nullptr);
  EXPECT_EQ(XLCreateStream(64, nullptr, nullptr), nullptr);
  // The leak checker of the test build proves that the refused calls left nothing allocated.

  int argument = 0;
  StreamPtr stream(XLCreateStream(64, &callback, &argument));
  ASSERT_NE(stream, nullptr);
  // A new stream starts with free equal to size, the write position at the start of the buffer and
  // end one past its last byte. The other tests rely on this when they work out how much room is
  // left.
  EXPECT_EQ(stream->size, 64);
  EXPECT_EQ(stream->free, 64);
  EXPECT_EQ(stream->writePosition, stream->buffer);
  EXPECT_EQ(stream->end, stream->buffer + 64);
  EXPECT_EQ(stream->total, 0);
  EXPECT_EQ(stream->error, 0);
  EXPECT_EQ(stream->errorCount, 0);
  XLFlushStream(stream.get());
  ASSERT_EQ(callback.chunks.size(), 1u);  // handed over even when empty
  EXPECT_EQ(callback.chunks[0], "");
  // The third argument of XLCreateStream comes back to the callback as the same pointer, so a
  // caller can use it to carry its own context.
  EXPECT_EQ(callback.arguments[0], &argument);
}

// Creation refuses a null callback, so the field is cleared afterwards to reach this case. The
// ubyte takes two bytes, tag and value, which leaves 16 - 2 = 14 free. The count is still 14 after
// the flush, so the buffered bytes were neither delivered nor dropped.
TEST(XLStreamTest, FlushWithoutCallbackDoesNothing) {
  CollectingCallback callback;
  StreamPtr stream(XLCreateStream(16, &callback, nullptr));
  XLWriteUByte(stream.get(), 7);
  stream->flushCallback = nullptr;
  XLFlushStream(stream.get());
  EXPECT_EQ(stream->free, 14);
  EXPECT_TRUE(callback.chunks.empty());
}

// The first error closes the stream to every kind of writer tried here: tagged values, boxes,
// embedded data, the header, raw values and operators. What was accepted before it, a ubyte and an
// attribute of two bytes each, must still come out.
TEST(XLStreamTest, InvalidOperatorStopsTheStreamButFlushDeliversEarlierBytes) {
  CollectedStream out(64);
  XLWriteUByte(out.get(), 1);
  XLWriteAttribute(out.get(), 40);
  // 0x45 lies in the gap between the valid operators 0x44 and 0x46, so it is refused by the table
  // and not for being out of range.
  XLWriteOperator(out.get(), 0x45);
  EXPECT_EQ(out.get()->error, kXLOperatorUndefined);
  EXPECT_EQ(out.get()->errorCount, 1);
  XLWriteUByte(out.get(), 2);
  XLWriteUInt32Box(out.get(), 1, 2, 3, 4);
  XLWriteDataBytes(out.get(), reinterpret_cast<const uint8_t*>("abc"), 3);
  XLWriteStreamHeader(out.get(), 2, 0, "", 0);
  XLWriteRawUInt32(out.get(), 9);
  // 0x43 is a valid operator, so it is dropped because of the earlier error and not because of its
  // id.
  XLWriteOperator(out.get(), 0x43);
  EXPECT_EQ(out.Bytes(), B({0xC0, 0x01, 0xF8, 0x28}));
  // The total counts accepted bytes only: the writes after the error add nothing to the four
  // before it.
  EXPECT_EQ(out.get()->total, 4);
}

// Validity is checked before the sticky error is looked at. Each bad id therefore replaces the
// stored code and raises the count, so error names the latest failure, not the first.
TEST(XLStreamTest, InvalidIdsAreRecordedEvenAfterAnEarlierError) {
  CollectedStream out(64);
  XLWriteAttribute(out.get(), 200);
  EXPECT_EQ(out.get()->error, kXLAttributeUndefined);
  // 0x100 is one past the last index of the validity table, so it needs a range check before any
  // lookup.
  XLWriteOperator(out.get(), 0x100);
  EXPECT_EQ(out.get()->error, kXLOperatorUndefined);
  XLWriteAttribute(out.get(), 0);
  EXPECT_EQ(out.get()->error, kXLAttributeUndefined);
  EXPECT_EQ(out.get()->errorCount, 3);
  // A valid id after an error neither writes nor records anything.
  XLWriteAttribute(out.get(), 40);
  EXPECT_EQ(out.get()->errorCount, 3);
  EXPECT_EQ(out.Bytes(), "");
}

// Codes are zero or negative. The gaps at -3, -8 and -9 and the positive numbers share one
// fallback text, so a caller gets a printable string for any of these codes.
TEST(XLStreamTest, ErrorTexts) {
  const char* undefined = "XL Library: Number of Error Reported is Undefined";
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "XL Library: No Errors Detected"},
      {-1, "XL Library: Initialization Failed"},
      {-2, "XL Library: Operator Number Undefined"},
      {-3, undefined},
      {-4, "XL Library: Out of Memory"},
      {-5, "XL Library: A Stream Buffer Size of Zero Was Requested"},
      {-6, "XL Library: Stream Output Buffer Overflowed"},
      {-7, "XL Library: Attempt to Flush Output Buffer Failed"},
      {-8, undefined},
      {-9, undefined},
      {1, undefined},
      {12, undefined},
  };
  for (const Case& c : cases) EXPECT_STREQ(XLErrorText(c.code), c.text) << c.code;
  // The blank at the end belongs to the string, and the exact comparison fails if it is trimmed.
  EXPECT_STREQ(kXLLibraryIdentification, "PCL XL Stream Creator Library.  Revision: 4.0 ");
}

// Seven raw bytes leave one byte free in a buffer of eight. The tag 0xC1 takes it, the full buffer
// is handed over, and the two value bytes start the next one. A reader of single chunks therefore
// can't expect a tag and its value to arrive together.
TEST(XLStreamTest, ValueWithOneByteFreeFlushesBetweenTagAndValue) {
  CollectedStream out(8);
  const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
  XLWriteRawBytes(out.get(), seven, 7);
  XLWriteUInt16(out.get(), 0x1234);
  ASSERT_EQ(out.callback().chunks.size(), 1u);
  EXPECT_EQ(out.callback().chunks[0], B({1, 2, 3, 4, 5, 6, 7, 0xC1}));
  // The value is still waiting in the buffer, so it is read there, low byte first, with 8 - 2 = 6
  // bytes free.
  EXPECT_EQ(out.get()->free, 6);
  EXPECT_EQ(out.get()->buffer[0], 0x34);
  EXPECT_EQ(out.get()->buffer[1], 0x12);
}

TEST(XLStreamTest, LargeBlockPassesThroughTheBufferWhole) {
  std::vector<uint8_t> block(20000);
  // Neighbouring bytes differ by 7 modulo 256, so a byte lost, repeated or shifted where two
  // chunks meet shows in the comparison.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
  CollectedStream out(8192);
  XLWriteDataBytes(out.get(), block.data(), 20000);
  // Taken before the chunks are counted, because the tail has to be flushed first: 5 header bytes
  // and 20000 data bytes fill 8192 twice and leave 3621, hence at least three chunks.
  std::string all = out.Bytes();
  ASSERT_GE(out.callback().chunks.size(), 3u);
  for (const std::string& chunk : out.callback().chunks) EXPECT_LE(chunk.size(), 8192u);
  // The long form of the embedded data header: 0xFA and a four-byte length, low byte first, where
  // 20000 is 0x4E20.
  EXPECT_EQ(all.substr(0, 5), B({0xFA, 0x20, 0x4E, 0x00, 0x00}));
  EXPECT_EQ(all.substr(5), std::string(block.begin(), block.end()));
}

TEST(XLStreamTest, DestroyAnswersEveryByteWritten) {
  CollectingCallback callback;
  // Held as a plain pointer because the test destroys the stream itself to read the result.
  XLStream* stream = XLCreateStream(16, &callback, nullptr);
  ASSERT_NE(stream, nullptr);
  for (int i = 0; i < 3; ++i) {
    XLWriteUInt32(stream, 1);              // 5 bytes
    XLWriteSInt16Box(stream, 1, 2, 3, 4);  // 9 bytes
    XLFlushStream(stream);
  }
  // These two bytes are not flushed before the stream is destroyed, yet they count: 3 * (5 + 9) +
  // 2 = 44. The answer therefore covers the whole life of the stream, not one buffer.
  XLWriteUByte(stream, 3);
  EXPECT_EQ(XLDestroyStream(stream), 44u);
}

// The comment text follows the word Comment with no separator, so a caller who wants a space
// passes it, as the second case does. The leading parenthesis is the PCL XL mark for binary data
// with the low byte first, which the value writers follow. 65535 is the largest protocol class the
// parameter can hold.
TEST(XLStreamTest, StreamHeader) {
  struct Case {
    uint16_t protocolClass, revision;
    std::string comment;
    std::string expected;
  } cases[] = {
      {2, 0, "", ") QX-PCL XL;2;0;Comment\n"},
      {3, 10, " (c) x.", ") QX-PCL XL;3;10;Comment (c) x.\n"},
      {65535, 1, "", ") QX-PCL XL;65535;1;Comment\n"},
  };
  for (const Case& c : cases) {
    CollectedStream out(5);  // the header crosses several flushes
    XLWriteStreamHeader(out.get(), c.protocolClass, c.revision, c.comment.data(),
                        static_cast<uint16_t>(c.comment.size()));
    EXPECT_EQ(out.Bytes(), c.expected);
  }
  CollectedStream out;
  XLWriteStreamHeader(out.get(), 2, 0, "", 0);
  EXPECT_EQ(out.Bytes().size(), 24u);
}

// A valid entry holds its own index and an invalid one holds zero, so a single lookup both tests
// an id and yields the byte to write. This works only because zero is itself neither a valid
// operator nor a valid attribute.
TEST(XLStreamTest, ValidityTablesOverAllValues) {
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(kXLOperatorTable[v], IsOperatorTag(v) ? v : 0u) << v;
    EXPECT_EQ(kXLAttributeTable[v], IsAttributeId(v) ? v : 0u) << v;
    // A new stream for each value, since one refused id would silence the valid ids after it.
    CollectedStream out(16);
    XLWriteOperator(out.get(), v);
    EXPECT_EQ(out.Bytes(), IsOperatorTag(v) ? std::string(1, static_cast<char>(v)) : "") << v;
    EXPECT_EQ(out.get()->error, IsOperatorTag(v) ? 0 : kXLOperatorUndefined) << v;
    CollectedStream attr(16);
    XLWriteAttribute(attr.get(), v);
    // An attribute is written as the tag 0xF8 and then its id, while an operator is its own single
    // byte. A refused id must not leave a lone 0xF8 behind.
    EXPECT_EQ(attr.Bytes(), IsAttributeId(v) ? B({0xF8, static_cast<int>(v)}) : "") << v;
    EXPECT_EQ(attr.get()->error, IsAttributeId(v) ? 0 : kXLAttributeUndefined) << v;
  }
  // The edges of the ranges, written out once more.
  for (unsigned v : {0x41u, 0x44u, 0x46u, 0x4Cu, 0x4Fu, 0x56u, 0x5Bu, 0x7Eu, 0x82u, 0x84u, 0x86u, 0x91u, 0x93u,
                     0x95u, 0x99u, 0x9Bu, 0x9Du, 0xA3u, 0xA8u, 0xAAu, 0xB0u, 0xB6u, 0xB8u, 0xB9u, 0xBFu}) {
    EXPECT_EQ(kXLOperatorTable[v], v);
  }
  // Mostly the values next to a valid edge, where a range that is one too long would show. 0xF8 is
  // here too because it introduces an attribute and must not pass as an operator.
  for (unsigned v : {0x00u, 0x40u, 0x45u, 0x4Du, 0x4Eu, 0x57u, 0x5Au, 0x83u, 0x87u, 0x90u, 0x92u, 0x94u,
                     0x9Au, 0x9Cu, 0xA4u, 0xA7u, 0xABu, 0xAFu, 0xB7u, 0xBAu, 0xBEu, 0xC0u, 0xF8u, 0xFFu}) {
    EXPECT_EQ(kXLOperatorTable[v], 0) << v;
  }
  for (unsigned v : {1u,   28u,  33u,  45u,  47u,  54u,  65u,  84u,  97u,  105u, 107u,
                     115u, 129u, 130u, 134u, 136u, 140u, 143u, 145u, 173u, 175u, 177u}) {
    EXPECT_EQ(kXLAttributeTable[v], v);
  }
  // The gaps between the attribute ranges, such as 29 after 28 and 32 before 33, with 0 and 255 as
  // the ends of the table.
  for (unsigned v : {0u,   29u,  32u,  46u,  55u,  64u,  85u,  96u,  106u, 116u, 128u,
                     131u, 133u, 135u, 141u, 142u, 144u, 174u, 178u, 200u, 255u}) {
    EXPECT_EQ(kXLAttributeTable[v], 0) << v;
  }
}

// The tags follow a pattern: 0xC0 to 0xC5 give the element type, adding 0x10 makes a pair, 0x20 a
// box and 8 an array. An array has its element count after the tag, itself a tagged uint16, so two
// ubytes start with C8 C1 02 00. Multi-byte values go out low byte first.
TEST(XLStreamTest, TaggedValueBytes) {
  const uint8_t ubytes[] = {1, 0xFF};
  // The high bytes differ from the low ones, so a writer that kept the wrong half would be caught:
  // 0x1201 and 0x34FF must give 01 and FF, the same output as the ubyte array.
  const uint16_t lows[] = {0x1201, 0x34FF};
  const int16_t signedLows[] = {-1, 0x0102};
  const uint16_t u16[] = {0x0102, 0xFFFF};
  const int16_t s16[] = {-2, 300};
  const uint32_t u32[] = {0x01020304};
  const int32_t s32[] = {-2};
  // Both values are exact in 32 bits, so the bytes don't depend on rounding: 1.5 is 0x3FC00000 and
  // -2.0 is 0xC0000000.
  const GReal reals[] = {1.5, -2.0};
  struct Case {
    const char* name;
    std::function<void(XLStream*)> write;
    std::string expected;
  } cases[] = {
      {"ubyte", [](XLStream* s) { XLWriteUByte(s, 0xAB); }, B({0xC0, 0xAB})},
      {"uint16", [](XLStream* s) { XLWriteUInt16(s, 0x1234); }, B({0xC1, 0x34, 0x12})},
      {"uint32", [](XLStream* s) { XLWriteUInt32(s, 0x12345678); }, B({0xC2, 0x78, 0x56, 0x34, 0x12})},
      {"sint16", [](XLStream* s) { XLWriteSInt16(s, -2); }, B({0xC3, 0xFE, 0xFF})},
      {"sint32", [](XLStream* s) { XLWriteSInt32(s, -2); }, B({0xC4, 0xFE, 0xFF, 0xFF, 0xFF})},
      {"real32", [](XLStream* s) { XLWriteReal32(s, 1.5); }, B({0xC5, 0x00, 0x00, 0xC0, 0x3F})},
      {"real32 negative", [](XLStream* s) { XLWriteReal32(s, -2.0); }, B({0xC5, 0x00, 0x00, 0x00, 0xC0})},
      {"ubyte_xy", [](XLStream* s) { XLWriteUByteXY(s, 1, 2); }, B({0xD0, 1, 2})},
      {"uint16_xy", [](XLStream* s) { XLWriteUInt16XY(s, 600, 1); }, B({0xD1, 0x58, 0x02, 0x01, 0x00})},
      {"uint32_xy", [](XLStream* s) { XLWriteUInt32XY(s, 1, 0x10000); }, B({0xD2, 1, 0, 0, 0, 0, 0, 1, 0})},
      {"sint16_xy", [](XLStream* s) { XLWriteSInt16XY(s, 100, -1); }, B({0xD3, 0x64, 0x00, 0xFF, 0xFF})},
      {"sint32_xy", [](XLStream* s) { XLWriteSInt32XY(s, 5, -1); }, B({0xD4, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"real32_xy", [](XLStream* s) { XLWriteReal32XY(s, 1.5, 0.0); }, B({0xD5, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0})},
      {"ubyte_box", [](XLStream* s) { XLWriteUByteBox(s, 1, 2, 3, 4); }, B({0xE0, 1, 2, 3, 4})},
      {"uint16_box", [](XLStream* s) { XLWriteUInt16Box(s, 1, 2, 3, 0x0400); }, B({0xE1, 1, 0, 2, 0, 3, 0, 0, 4})},
      {"uint32_box", [](XLStream* s) { XLWriteUInt32Box(s, 1, 2, 3, 4); },
       B({0xE2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0})},
      {"sint16_box", [](XLStream* s) { XLWriteSInt16Box(s, 0, 0, 100, 50); }, B({0xE3, 0, 0, 0, 0, 0x64, 0, 0x32, 0})},
      {"sint32_box", [](XLStream* s) { XLWriteSInt32Box(s, -1, 0, 1, 2); },
       B({0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})},
      {"real32_box", [](XLStream* s) { XLWriteReal32Box(s, 1.5, 1.5, -2.0, 0.0); },
       B({0xE5, 0, 0, 0xC0, 0x3F, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0})},
      {"ubyte_array", [&](XLStream* s) { XLWriteUByteArray(s, ubytes, 2); }, B({0xC8, 0xC1, 0x02, 0x00, 0x01, 0xFF})},
      {"empty ubyte_array", [&](XLStream* s) { XLWriteUByteArray(s, ubytes, 0); }, B({0xC8, 0xC1, 0x00, 0x00})},
      {"ubyte_array of low bytes", [&](XLStream* s) { XLWriteUByteArrayFromUInt16(s, lows, 2); },
       B({0xC8, 0xC1, 0x02, 0x00, 0x01, 0xFF})},
      {"ubyte_array of signed low bytes", [&](XLStream* s) { XLWriteUByteArrayFromSInt16(s, signedLows, 2); },
       B({0xC8, 0xC1, 0x02, 0x00, 0xFF, 0x02})},
      {"uint16_array", [&](XLStream* s) { XLWriteUInt16Array(s, u16, 2); },
       B({0xC9, 0xC1, 0x02, 0x00, 0x02, 0x01, 0xFF, 0xFF})},
      {"uint32_array", [&](XLStream* s) { XLWriteUInt32Array(s, u32, 1); },
       B({0xCA, 0xC1, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01})},
      {"sint16_array", [&](XLStream* s) { XLWriteSInt16Array(s, s16, 2); },
       B({0xCB, 0xC1, 0x02, 0x00, 0xFE, 0xFF, 0x2C, 0x01})},
      {"sint32_array", [&](XLStream* s) { XLWriteSInt32Array(s, s32, 1); },
       B({0xCC, 0xC1, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF})},
      {"real32_array", [&](XLStream* s) { XLWriteReal32Array(s, reals, 2); },
       B({0xCD, 0xC1, 0x02, 0x00, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0})},
  };
  for (const Case& c : cases) {
    CollectedStream out;
    c.write(out.get());
    EXPECT_EQ(out.Bytes(), c.expected) << c.name;
    // The total includes the tags and the array count, not just the values.
    EXPECT_EQ(out.get()->total, static_cast<int32_t>(c.expected.size())) << c.name;
  }
}

// Embedded data has a one-byte length after 0xFB up to 255 and a four-byte length after 0xFA from
// 256 on. The data writers use the long form even for two bytes or none. Their length counts
// bytes, not elements, so two uint16 values give 4, and it stays low byte first when the elements
// are big-endian. The raw writers add no tag or length.
TEST(XLStreamTest, EmbeddedDataAndRawBytes) {
  const uint8_t bytes[] = {0xAA, 0xBB};
  const uint16_t u16[] = {0x0102, 0x0304};
  const uint32_t u32[] = {0x01020304};
  const GReal reals[] = {1.5};
  struct Case {
    const char* name;
    std::function<void(XLStream*)> write;
    std::string expected;
  } cases[] = {
      {"short header 0", [](XLStream* s) { XLWriteEmbeddedData(s, 0); }, B({0xFB, 0x00})},
      {"short header 255", [](XLStream* s) { XLWriteEmbeddedData(s, 255); }, B({0xFB, 0xFF})},
      {"long header 256", [](XLStream* s) { XLWriteEmbeddedData(s, 256); }, B({0xFA, 0x00, 0x01, 0x00, 0x00})},
      {"32-bit header", [](XLStream* s) { XLWriteEmbeddedData32(s, 5); }, B({0xFA, 0x05, 0x00, 0x00, 0x00})},
      {"data bytes", [&](XLStream* s) { XLWriteDataBytes(s, bytes, 2); }, B({0xFA, 2, 0, 0, 0, 0xAA, 0xBB})},
      {"data uint16", [&](XLStream* s) { XLWriteDataUInt16(s, u16, 2); },
       B({0xFA, 4, 0, 0, 0, 0x02, 0x01, 0x04, 0x03})},
      {"data uint16 big-endian", [&](XLStream* s) { XLWriteDataUInt16BE(s, u16, 2); },
       B({0xFA, 4, 0, 0, 0, 0x01, 0x02, 0x03, 0x04})},
      {"data uint32", [&](XLStream* s) { XLWriteDataUInt32(s, u32, 1); },
       B({0xFA, 4, 0, 0, 0, 0x04, 0x03, 0x02, 0x01})},
      {"data uint32 big-endian", [&](XLStream* s) { XLWriteDataUInt32BE(s, u32, 1); },
       B({0xFA, 4, 0, 0, 0, 0x01, 0x02, 0x03, 0x04})},
      {"data real32", [&](XLStream* s) { XLWriteDataReal32(s, reals, 1); },
       B({0xFA, 4, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F})},
      {"data real32 big-endian", [&](XLStream* s) { XLWriteDataReal32BE(s, reals, 1); },
       B({0xFA, 4, 0, 0, 0, 0x3F, 0xC0, 0x00, 0x00})},
      {"empty data", [&](XLStream* s) { XLWriteDataBytes(s, bytes, 0); }, B({0xFA, 0, 0, 0, 0})},
      {"raw ubyte", [](XLStream* s) { XLWriteRawUByte(s, 0xC0); }, B({0xC0})},
      {"raw uint16", [](XLStream* s) { XLWriteRawUInt16(s, 0x0102); }, B({0x02, 0x01})},
      {"raw uint16 big-endian", [](XLStream* s) { XLWriteRawUInt16BE(s, 0x0102); }, B({0x01, 0x02})},
      {"raw uint32", [](XLStream* s) { XLWriteRawUInt32(s, 0x01020304); }, B({4, 3, 2, 1})},
      {"raw uint32 big-endian", [](XLStream* s) { XLWriteRawUInt32BE(s, 0x01020304); }, B({1, 2, 3, 4})},
      {"raw real32", [](XLStream* s) { XLWriteRawReal32(s, 1.5); }, B({0, 0, 0xC0, 0x3F})},
      {"raw real32 big-endian", [](XLStream* s) { XLWriteRawReal32BE(s, 1.5); }, B({0x3F, 0xC0, 0, 0})},
      {"raw bytes", [&](XLStream* s) { XLWriteRawBytes(s, bytes, 2); }, B({0xAA, 0xBB})},
      {"raw low bytes", [&](XLStream* s) { XLWriteRawLowBytes(s, u16, 2); }, B({0x02, 0x04})},
      {"raw uint16s", [&](XLStream* s) { XLWriteRawUInt16s(s, u16, 2); }, B({2, 1, 4, 3})},
      {"raw uint16s big-endian", [&](XLStream* s) { XLWriteRawUInt16sBE(s, u16, 2); }, B({1, 2, 3, 4})},
      {"raw uint32s", [&](XLStream* s) { XLWriteRawUInt32s(s, u32, 1); }, B({4, 3, 2, 1})},
      {"raw uint32s big-endian", [&](XLStream* s) { XLWriteRawUInt32sBE(s, u32, 1); }, B({1, 2, 3, 4})},
      {"raw real32s", [&](XLStream* s) { XLWriteRawReal32s(s, reals, 1); }, B({0, 0, 0xC0, 0x3F})},
      {"raw real32s big-endian", [&](XLStream* s) { XLWriteRawReal32sBE(s, reals, 1); }, B({0x3F, 0xC0, 0, 0})},
  };
  for (const Case& c : cases) {
    CollectedStream out;
    c.write(out.get());
    EXPECT_EQ(out.Bytes(), c.expected) << c.name;
  }
  EXPECT_EQ(XLStringLength(""), 0);
  EXPECT_EQ(XLStringLength("Courier"), 7);
  // The length stops at 0xFFFF instead of wrapping, which would turn 70000 into 4464.
  EXPECT_EQ(XLStringLength(std::string(70000, 'x').c_str()), 0xFFFF);
}

// Random items written through buffers of every size from 1 to 64 bytes give, joined, the
// bytes that one large buffer gives.
TEST(XLStreamTest, SmallBuffersGiveTheBytesOfOneLargeBuffer) {
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 random(94);
  std::vector<uint8_t> bytes(300);
  std::vector<uint16_t> words(150);
  std::vector<uint32_t> longs(80);
  std::vector<GReal> reals(40);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  for (auto& w : words) w = static_cast<uint16_t>(random());
  for (auto& l : longs) l = static_cast<uint32_t>(random());
  // Multiples of one eighth below 125 are exact in 32 bits, so narrowing them loses nothing.
  for (size_t i = 0; i < reals.size(); ++i) reals[i] = GReal(static_cast<int32_t>(random() % 1000)) / GReal(8);
  // The lengths are drawn when a writer runs, not here, and each modulus keeps them inside its
  // array; a length of zero is possible. The ids 66 and 0x91 are valid, because an error would
  // silence the rest of the sequence. The items needn't form a meaningful PCL XL document, since
  // only bytes are compared.
  std::vector<std::function<void(XLStream*)>> writers = {
      [&](XLStream* s) { XLWriteUByte(s, bytes[3]); },
      [&](XLStream* s) { XLWriteUInt16(s, words[1]); },
      [&](XLStream* s) { XLWriteSInt32(s, static_cast<int32_t>(longs[2])); },
      [&](XLStream* s) { XLWriteReal32(s, reals[0]); },
      [&](XLStream* s) { XLWriteSInt16XY(s, 5, -5); },
      [&](XLStream* s) { XLWriteReal32Box(s, reals[1], reals[2], reals[3], reals[4]); },
      [&](XLStream* s) { XLWriteUInt32Box(s, longs[0], longs[1], longs[2], longs[3]); },
      [&](XLStream* s) { XLWriteUByteArray(s, bytes.data(), static_cast<uint16_t>(random() % 300)); },
      [&](XLStream* s) { XLWriteUInt16Array(s, words.data(), static_cast<uint16_t>(random() % 150)); },
      [&](XLStream* s) { XLWriteReal32Array(s, reals.data(), static_cast<uint16_t>(random() % 40)); },
      [&](XLStream* s) { XLWriteDataUInt32BE(s, longs.data(), static_cast<uint32_t>(random() % 80)); },
      [&](XLStream* s) { XLWriteDataBytes(s, bytes.data(), static_cast<uint32_t>(random() % 300)); },
      [&](XLStream* s) { XLWriteRawUInt16sBE(s, words.data(), static_cast<uint32_t>(random() % 150)); },
      [&](XLStream* s) { XLWriteEmbeddedData(s, static_cast<uint32_t>(random() % 600)); },
      [&](XLStream* s) { XLWriteAttribute(s, 66); },
      [&](XLStream* s) { XLWriteOperator(s, 0x91); },
      [&](XLStream* s) { XLWriteStreamHeader(s, 2, 1, "abc", 3); },
  };
  std::vector<std::pair<size_t, uint32_t>> sequence;  // writer and the seed of its lengths
  for (int i = 0; i < 400; ++i) sequence.emplace_back(random() % writers.size(), random());
  auto play = [&](int32_t size) {
    CollectedStream out(size);
    for (const auto& [writer, seed] : sequence) {
      // Without this, each replay would draw other lengths and the outputs could not be compared.
      // The stored seed gives an item the same length at every buffer size.
      random.seed(seed);
      writers[writer](out.get());
    }
    EXPECT_EQ(out.get()->error, 0);
    return out.Bytes();
  };
  // The largest item, 79 longs with their header, takes 321 bytes, so 400 items stay far below
  // this buffer of 1048576 bytes and nothing has to be split.
  std::string expected = play(1 << 20);
  // Guards against a sequence too short to cross many buffer ends, which would let the comparison
  // pass without testing much.
  ASSERT_GT(expected.size(), 20000u);
  // With a buffer of one byte every multi-byte value is split, and the sizes up to 64 move the
  // cuts through tags, counts, values and array elements.
  for (int32_t size = 1; size <= 64; ++size) EXPECT_EQ(play(size), expected) << size;
}

}  // namespace
}  // namespace pclxl_test
