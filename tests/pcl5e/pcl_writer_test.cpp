// The PCL 5e and GL/2 writer: each typed write against bytes written by hand, and its error
// latch against a sink that fails.
#include "engine/pcl5e/pcl_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps what it is given; from the failing write on it answers that write's status.
class RecordingSink : public GPclSink {
 public:
  GStatus Write(const uint8_t* data, int32_t length) override {
    ++writes;
    if (failFrom && writes >= failFrom) return failWith[std::min<size_t>(writes - failFrom, failWith.size() - 1)];
    bytes.append(reinterpret_cast<const char*>(data), size_t(length));
    return kStatusOk;
  }
  std::string bytes;
  int writes = 0;
  int failFrom = 0;
  std::vector<GStatus> failWith{5, 2};
};

std::string Written(const std::function<void(GPclWriter&)>& write) {
  RecordingSink sink;
  GPclWriter writer(&sink);
  write(writer);
  writer.Flush();
  EXPECT_EQ(writer.TakeError(), kStatusOk);
  return sink.bytes;
}

TEST(PclWriter, TypedWrites) {
  const std::string block(65535, '\x5A');
  const struct {
    const char* name;
    std::function<void(GPclWriter&)> write;
    std::string expected;
  } cases[] = {
      {"zero", [](GPclWriter& w) { w.Command("*p", 0, 'X'); }, "\x1b*p0X"},
      {"negative", [](GPclWriter& w) { w.Command("*p", -5, 'Y'); }, "\x1b*p-5Y"},
      {"largest", [](GPclWriter& w) { w.Command("*p", INT32_MAX, 'X'); }, "\x1b*p2147483647X"},
      {"smallest", [](GPclWriter& w) { w.Command("*p", INT32_MIN, 'X'); }, "\x1b*p-2147483648X"},
      {"bare decimal", [](GPclWriter& w) { w.Decimal(1200); }, "1200"},
      {"escape", [](GPclWriter& w) { w.Escape("(s1S"); }, "\x1b(s1S"},
      {"empty block", [](GPclWriter& w) { w.DataBlock("*b", nullptr, 0, 'W'); }, "\x1b*b0W"},
      {"largest block",
       [&](GPclWriter& w) { w.DataBlock("*b", reinterpret_cast<const uint8_t*>(block.data()), 65535, 'W'); },
       "\x1b*b65535W" + block},
      {"big-endian fields",
       [](GPclWriter& w) {
         w.BigEndian16(0x1234);
         w.BigEndian16(0);
         w.BigEndian16(0xFFFF);
         w.BigEndian16(uint16_t(int16_t(-2)));
       },
       std::string("\x12\x34\x00\x00\xFF\xFF\xFF\xFE", 8)},
      {"bytes and raw",
       [](GPclWriter& w) {
         const uint8_t raw[] = {0x00, 0x1B, 0x0C};
         w.Byte(0x7F);
         w.Raw(raw, 3);
         w.Raw(raw, 0);
       },
       std::string("\x7F\x00\x1B\x0C", 4)},
      {"template with variables",
       [](GPclWriter& w) {
         w.Template("#1B*p%fA%A0x%fB%A0Y", {10, -20});
       },
       "\x1b*p10x-20Y"},
      // Variables stay from one template to the next.
      {"template keeps variables",
       [](GPclWriter& w) {
         w.Template("SP%fA%A0", {3});
         w.Template(";PW%fA%A0");
       },
       "SP3;PW3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(PclWriter, DecimalTextPadsBeforeTheSign) {
  const struct {
    int32_t value;
    int width;
    const char* text;
  } cases[] = {{0, 0, "0"}, {7, 3, "007"}, {-5, 4, "00-5"}, {-2147483647 - 1, 0, "-2147483648"}, {123, 2, "123"}};
  for (const auto& c : cases) {
    char text[kPclDecimalRoom];
    EXPECT_EQ(std::string(text, size_t(PclDecimalText(c.value, c.width, text))), c.text) << c.value;
  }
}

// The sink fails at its second write: that status comes back, once; nothing reaches the sink
// afterwards, not even after the error was taken; a later failure does not replace it.
TEST(PclWriter, AFailingSinkReportsItsFirstErrorOnceAndGetsNothingMore) {
  RecordingSink sink;
  sink.failFrom = 2;
  GPclWriter writer(&sink);
  writer.Template("#1BE");
  writer.Flush();
  EXPECT_FALSE(writer.Failed());
  writer.Template("#1B&l0E");
  writer.Flush();
  EXPECT_TRUE(writer.Failed());
  writer.Command("*p", 5, 'X');
  writer.Flush();
  EXPECT_EQ(writer.TakeError(), 5);
  EXPECT_EQ(writer.TakeError(), kStatusOk);
  writer.Raw(reinterpret_cast<const uint8_t*>("late"), 4);
  writer.Flush();
  EXPECT_EQ(writer.TakeError(), kStatusOk);
  EXPECT_EQ(sink.writes, 2);
  EXPECT_EQ(sink.bytes,
            "\x1b"
            "E");
  // A reset writer writes again.
  writer.Reset();
  sink.failFrom = 0;
  writer.Byte('!');
  writer.Flush();
  EXPECT_EQ(sink.bytes,
            "\x1b"
            "E!");
}

// A template fault is the first error when it comes first; the stream goes on.
TEST(PclWriter, ATemplateFaultIsLatchedLikeAWriteFailure) {
  RecordingSink sink;
  GPclWriter writer(&sink);
  writer.Template("%fA%A0#1");  // ends inside a literal byte
  writer.Template("X");
  writer.Fail(2);
  writer.Flush();
  EXPECT_EQ(writer.TakeError(), kPclTemplateTruncated);
  EXPECT_EQ(writer.TakeError(), kStatusOk);
  EXPECT_EQ(sink.bytes.back(), 'X');
}

// More than a buffer's worth goes out in order, in several writes.
TEST(PclWriter, ALongWriteCrossesBufferBoundaries) {
  RecordingSink sink;
  GPclWriter writer(&sink);
  std::string data;
  for (int i = 0; i < 3 * kPdlStreamSize + 17; ++i) data += char('a' + i % 26);
  writer.Raw(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()));
  writer.Flush();
  EXPECT_EQ(sink.bytes, data);
  EXPECT_GE(sink.writes, 4);
  EXPECT_EQ(writer.TakeError(), kStatusOk);
}

// Fields built before their block goes out: high byte first, at the end or at an offset.
TEST(PclFieldBuffer, BigEndianFields) {
  GPclFieldBuffer fields;
  fields.Byte(7);
  fields.BigEndian16(0x1234);
  fields.BigEndian32(0x89ABCDEF);
  fields.Zeros(2);
  const uint8_t tail[] = {1, 2};
  fields.Block(tail, 2);
  EXPECT_EQ(fields.Bytes(), (std::vector<uint8_t>{7, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0, 0, 1, 2}));
  byteorder::StoreBig16(&fields.Bytes()[7], 0xFFFE);
  byteorder::StoreBig32(&fields.Bytes()[1], 1);
  EXPECT_EQ(fields.Bytes(), (std::vector<uint8_t>{7, 0, 0, 0, 1, 0xCD, 0xEF, 0xFF, 0xFE, 1, 2}));
}

}  // namespace
