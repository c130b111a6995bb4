// The PCL XL writer: its typed puts and frames byte for byte, and its first-error latch.
#include "engine/pclxl/xl_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Stands in for the output device: it collects what the writer sends and can be told to refuse it,
// so a test sees both the bytes and the number of attempts.
class RecordingSink : public GXLSink {
 public:
  GStatus Write(const uint8_t* data, int32_t length) override {
    // Counted before the failure check, so a refused write still shows up in the count; the latch
    // test depends on that.
    ++writes;
    if (failWith != kStatusOk) return failWith;
    bytes.append(reinterpret_cast<const char*>(data), size_t(length));
    return kStatusOk;
  }
  std::string bytes;
  int writes = 0;
  // Any value other than kStatusOk makes Write return it and store nothing.
  GStatus failWith = kStatusOk;
};

struct PutCase {
  const char* name;
  std::function<void(GXLWriter&)> put;
  // Frames holding a zero byte are built with an explicit length, since a bare literal would end
  // at the first zero.
  std::string expected;
};

TEST(XLWriter, TypedPutsAndFrames) {
  // Static, so the captureless lambdas below can use the arrays.
  static const uint8_t kData[] = {1, 2, 3};
  static const uint16_t kWords[] = {0x1234, 0xFFFE};
  static const uint16_t kVersion[] = {4, 2, 1, 8};
  // Multi-byte numbers go out low byte first, and a block length picks its own tag: 255 fits one
  // byte after FB, while 256 takes FA and four bytes, 00 01 00 00. Operator members send value,
  // attribute, then operator: SetLineCap(1) gives C0 01, F8 47, 71.
  const std::vector<PutCase> cases = {
      {"operator", [](GXLWriter& w) { w.Operator(kXLBeginPage); }, "\x43"},
      {"attribute", [](GXLWriter& w) { w.Attribute(kXLMediaSize); }, "\xF8\x25"},
      {"ubyte", [](GXLWriter& w) { w.UByte(7); }, std::string("\xC0\x07", 2)},
      {"uint32", [](GXLWriter& w) { w.UInt32(0x71782002); }, "\xC2\x02\x20\x78\x71"},
      {"real32 point", [](GXLWriter& w) { w.Real32XY(GReal(1.0), GReal(-2.0)); },
       std::string("\xD5\x00\x00\x80\x3F\x00\x00\x00\xC0", 9)},
      {"ubyte array", [](GXLWriter& w) { w.UByteArray(kData, 3); }, std::string("\xC8\xC1\x03\x00\x01\x02\x03", 7)},
      {"short embedded block", [](GXLWriter& w) { w.EmbeddedData(255); }, "\xFB\xFF"},
      {"long embedded block", [](GXLWriter& w) { w.EmbeddedData(256); }, std::string("\xFA\x00\x01\x00\x00", 5)},
      {"16-bit values, low byte first", [](GXLWriter& w) { w.RawUInt16s(kWords, 2); }, "\x34\x12\xFE\xFF"},
      {"comment counted by a ubyte",
       [](GXLWriter& w) { w.ByteCountedComment(reinterpret_cast<const uint8_t*>("HH"), 2); },
       std::string("\xC8\xC0\x02HH\xF8\x81\x47", 8)},
      {"operator member of ubyte value", [](GXLWriter& w) { w.SetLineCap(1); }, std::string("\xC0\x01\xF8\x47\x71", 5)},
      {"operator member of a sint16 point", [](GXLWriter& w) { w.SetCursorSInt16(-1, 2); },
       std::string("\xD3\xFF\xFF\x02\x00\xF8\x4C\x6B", 8)},
      {"operator member of an array", [](GXLWriter& w) { w.Comment(kData, 3); },
       std::string("\xC8\xC1\x03\x00\x01\x02\x03\xF8\x81\x47", 10)},
      {"bare operator member", [](GXLWriter& w) { w.NewPath(); }, "\x85"},
      {"pass-through frame", [](GXLWriter& w) { w.PassThroughFrame(kData, 3); },
       std::string("\xBF\xFB\x03\x01\x02\x03", 6)},
      {"empty pass-through frame", [](GXLWriter& w) { w.PassThroughFrame(nullptr, 0); }, std::string()},
      {"header", [](GXLWriter& w) { w.StreamHeader(2, 0, "", uint16_t(0)); }, ") QX-PCL XL;2;0;Comment\n"},
      {"header with a version", [](GXLWriter& w) { w.StreamHeader(3, 1, " Notice.", kVersion); },
       ") QX-PCL XL;3;1;Comment Notice. Version 4.2.1.8\n"},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    // A new sink and writer for each case, so no buffered bytes or error carry over.
    GXLWriter writer(&sink);
    c.put(writer);
    EXPECT_EQ(sink.bytes, "");  // buffered until a flush
    writer.Flush();
    EXPECT_EQ(sink.bytes, c.expected);
    EXPECT_EQ(writer.TakeError(), kStatusOk);
  }
}

TEST(XLWriter, KeepsTheFirstSinkFailureOnceAndWritesNothingMore) {
  RecordingSink sink;
  GXLWriter writer(&sink);
  sink.failWith = 1234;
  // Only buffered here; the sink's refusal first shows at the flush.
  writer.UByte(1);
  writer.Flush();
  EXPECT_EQ(sink.writes, 1);
  // The sink would accept bytes again, so an unchanged write count proves that the writer itself
  // holds back.
  sink.failWith = kStatusOk;
  writer.UByte(2);
  writer.Flush();
  // After the failure the sink is not asked again and the later bytes are dropped.
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.bytes, "");
  EXPECT_FALSE(writer.IsWritingEnabled());
  EXPECT_EQ(writer.TakeError(), 1234);
  // Taking the error cleared it, so the second call reports success.
  EXPECT_EQ(writer.TakeError(), kStatusOk);
  // A reset writes again.
  writer.Reset();
  writer.UByte(3);
  writer.Flush();
  // Just the value put after the reset: neither 1 nor 2 comes out late.
  EXPECT_EQ(sink.bytes, std::string("\xC0\x03", 2));
}

}  // namespace
