// Escape payloads and answers as functions of the caller's buffers.
#include "engine/core/escape_record.h"
#include "winnt/device_nt_escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds the escape decoders and answer writers plain byte arrays and compares results and out
// parameters with written-out values. Refused input is mostly paired with sentinel values, so a
// function that fails and still writes is caught too. The watermark and duplex tests build their
// input with the record encoder, which ties these parsers to its byte layout. The tests share no
// state and need no order.
TEST(EscapeWords, ReadOnlyWhatTheInputHolds) {
  const uint8_t in[] = {0x13, 0x00, 0x01, 0x00, 0xEE};
  uint16_t small = 0xAAAA;
  uint32_t large = 0xAAAAAAAA;
  // The size argument is the bound, not the array: 2 bytes, 13 00, give 0x0013 with the low byte
  // first, and 4 bytes, 13 00 01 00, give 0x00010013.
  EXPECT_TRUE(ReadEscapeWord16(in, 2, &small));
  EXPECT_EQ(small, 0x0013);
  EXPECT_TRUE(ReadEscapeWord32(in, 4, &large));
  EXPECT_EQ(large, 0x00010013u);
  uint16_t untouched16 = 7;
  uint32_t untouched32 = 7;
  // Each size is one byte short of its word although the array holds more, so the size alone must
  // refuse the read and leave the 7s in place.
  EXPECT_FALSE(ReadEscapeWord16(in, 1, &untouched16));
  EXPECT_FALSE(ReadEscapeWord32(in, 3, &untouched32));
  EXPECT_FALSE(ReadEscapeWord32(nullptr, 4, &untouched32));
  EXPECT_EQ(untouched16, 7);
  EXPECT_EQ(untouched32, 7u);
}

TEST(NameEscapes, CodesFillTheirJobSettings) {
  EXPECT_EQ(NameEscapeKey(0x303EB8EB), 999);
  EXPECT_EQ(NameEscapeKey(0x303EB8EC), 1000);
  EXPECT_EQ(NameEscapeKey(0x303EB8EF), 975);
  EXPECT_EQ(NameEscapeKey(0x303EB8ED), 0);
  // The full 32-bit code is matched here. The low half 0xB8EF alone finds no key, unlike
  // ClassifyEscapeQuery below, which looks at the low half.
  EXPECT_EQ(NameEscapeKey(0xB8EF), 0);
}

struct NameCase {
  const char* bytes;
  uint32_t cjIn;
  const char* name;
};

TEST(NameEscapes, NameEndsAtItsNulOrAtTheInputSize) {
  const NameCase cases[] = {
      {"jdoe\0", 5, "jdoe"},      // the sender's form: length + 1
      {"jdoe\0junk", 9, "jdoe"},  // bytes after the NUL are not part of it
      {"jdoexyz", 4, "jdoe"},     // no NUL inside cjIn: cut at cjIn
      {"\0abc", 4, ""},          {"ab", 0, ""},
  };
  for (const NameCase& c : cases) {
    // The comparison covers the length as well: "jdoe" and its NUL with cjIn 5 must come back as 4
    // characters, without the NUL.
    EXPECT_EQ(EscapeName(c.bytes, c.cjIn, kUserNameCap).std(), std::string(c.name)) << c.cjIn;
  }
  EXPECT_EQ(EscapeName(nullptr, 5, kUserNameCap).std(), "");
  // The cap ends the name even when no NUL comes before it; nothing past it is read.
  EXPECT_EQ(EscapeName("jdoexyz", 7, 4).std(), "jdoe");
  // The cap belongs to the code: 84 for the one with key 975, 32 for the other two, and 0 for a
  // code that has no key.
  EXPECT_EQ(NameEscapeCap(0x303EB8EF), 84u);
  EXPECT_EQ(NameEscapeCap(0x303EB8EC), 32u);
  EXPECT_EQ(NameEscapeCap(0x303EB8EB), 32u);
  EXPECT_EQ(NameEscapeCap(0x303EB8ED), 0u);
}

TEST(PassThroughEscape, BytesFollowTheCount) {
  const uint8_t in[] = {0x03, 0x00, 0x1B, 'E', 0x0C};
  GEscapeBytes bytes = PassThroughBytes(in, sizeof in);
  // Two count bytes come off the size: 5 - 2 = 3 data bytes.
  ASSERT_EQ(bytes.length, 3u);
  // The result points into the caller's buffer and is no copy, so it can be used only as long as
  // that buffer lives.
  EXPECT_EQ(bytes.data, in + 2);
  // The count is not read: the size decides.
  EXPECT_EQ(PassThroughBytes(in, 4).length, 2u);
  // Size 2 holds the count and no data. For 0 and 1 an unchecked size - 2 would wrap to a huge
  // unsigned length.
  for (uint32_t size : {0u, 1u, 2u}) EXPECT_EQ(PassThroughBytes(in, size).length, 0u) << size;
  EXPECT_EQ(PassThroughBytes(nullptr, 5).length, 0u);
}

TEST(WatermarkEscape, TakesOnlyItsOwnRecord) {
  uint8_t record[12];
  EncodePrivateRecord(MakeWatermarkRecord(1, 0x00808080), record);
  uint32_t on = 9;
  uint32_t color = 9;
  ASSERT_TRUE(ParseWatermarkEscape(record, 12, &on, &color));
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(color, 0x00808080u);

  uint8_t wrongMarker[12];
  // This record has the right size and the same value word, 1, so the size check cannot be what
  // refuses it.
  EncodePrivateRecord(MakeManualDuplexRecord(), wrongMarker);
  // Resetting both to 9 lets the last two checks prove that none of the three refused calls wrote
  // anything.
  on = color = 9;
  EXPECT_FALSE(ParseWatermarkEscape(wrongMarker, 12, &on, &color));
  EXPECT_FALSE(ParseWatermarkEscape(record, 11, &on, &color));
  EXPECT_FALSE(ParseWatermarkEscape(nullptr, 12, &on, &color));
  EXPECT_EQ(on, 9u);
  EXPECT_EQ(color, 9u);
}

TEST(ManualDuplexEscape, NoBufferOrARequestOfOneEndsTheFirstHalf) {
  uint8_t record[12];
  EncodePrivateRecord(MakeManualDuplexRecord(), record);
  EXPECT_TRUE(IsManualDuplexFirstHalfRequest(nullptr, 0));
  EXPECT_TRUE(IsManualDuplexFirstHalfRequest(record, 12));
  // Eight bytes already cover the marker and the request word, but less than the whole 12-byte
  // record is refused.
  EXPECT_FALSE(IsManualDuplexFirstHalfRequest(record, 8));
  // The marker is not checked; the request is.
  const uint8_t otherMarker[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(IsManualDuplexFirstHalfRequest(otherMarker, 12));
  // The marker is right here and the second word, low byte first, is 2; only a request of 1
  // counts.
  const uint8_t requestTwo[12] = {'M', 'U', 'D', 'X', 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(IsManualDuplexFirstHalfRequest(requestTwo, 12));
}

// cjOut is the size claimed to the parser, not the real size of the array, which stays at 4 bytes
// in the test.
struct CopyCountCase {
  uint32_t cjIn;
  bool out;
  uint32_t cjOut;
  bool accepted;
};

TEST(CopyCountEscape, BothBuffersMustBeFourBytes) {
  const uint8_t in[] = {0xFE, 0xFF, 0x55, 0x55, 0x55};  // -2, then two bytes not read
  // Each refused row changes exactly one thing in the accepted first row, so a failure points at
  // one check.
  const CopyCountCase cases[] = {
      {4, true, 4, true},  {2, true, 4, false}, {5, true, 4, false},
      {4, true, 2, false}, {4, true, 8, false}, {4, false, 4, false},
  };
  for (const CopyCountCase& c : cases) {
    uint8_t out[4] = {};
    int16_t requested = 0;
    EXPECT_EQ(ParseCopyCountEscape(in, c.cjIn, c.out ? out : nullptr, c.cjOut, &requested), c.accepted)
        << c.cjIn << " " << c.cjOut;
    if (c.accepted) {
      // Only the first two bytes count: 0xFFFE as a signed 16-bit number is -2, while a 32-bit
      // read would give 0x5555FFFE.
      EXPECT_EQ(requested, -2);
    }
  }
}

TEST(CopyCountEscape, AnswerIsSignExtended) {
  uint8_t out[4];
  WriteCopyCountAnswer(99, out);
  // The explicit length 4 keeps the NUL bytes in the expected string; 99 is 0x63, stored low byte
  // first.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\x63\0\0\0", 4));
  WriteCopyCountAnswer(-1, out);
  // Widening -1 without its sign would leave FF FF 00 00 here.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\xFF\xFF\xFF\xFF", 4));
}

TEST(TechnologyEscape, CopiesOnlyWhenTheNulFits) {
  char out[8];
  // The '#' filling makes every byte the function writes visible, including one past the given
  // size.
  std::memset(out, '#', sizeof out);
  // "PCL" takes 3 characters and a NUL, so size 4 just fits: the answer is 1 and the fifth byte is
  // still '#'.
  EXPECT_EQ(WriteTechnologyAnswer(RWCString("PCL"), out, 4), 1u);
  EXPECT_EQ(std::string(out, 5), std::string("PCL\0#", 5));

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(WriteTechnologyAnswer(RWCString("PCL"), out, 3), 3u);  // exactly the text, no room for NUL
  EXPECT_EQ(std::string(out, 4), "####");
  // Without a buffer the answer is the text length, 3, which leaves out the NUL; a buffer needs
  // one byte more.
  EXPECT_EQ(WriteTechnologyAnswer(RWCString("PCL"), nullptr, 8), 3u);
  EXPECT_EQ(WriteTechnologyAnswer(RWCString(""), out, 1), 1u);
  EXPECT_EQ(out[0], '\0');
}

// result and written are independent: number 6 gives 0 and writes nothing, while 0 and 8 give 0
// and still write a zero word. The word is compared only when written.
struct DeviceQueryCase {
  uint16_t number;
  GDeviceQueryFacts facts;
  int result;
  bool written;
  uint32_t word;
};

GDeviceQueryFacts Facts(bool caps, bool bits, uint16_t mediaBits, bool ps, bool flag1, bool flag2) {
  GDeviceQueryFacts facts;
  facts.hasCapabilities = caps;
  facts.hasMediaBits = bits;
  facts.mediaBits = mediaBits;
  facts.isPostScript = ps;
  facts.postScriptFlag1 = flag1;
  facts.postScriptFlag2 = flag2;
  return facts;
}

TEST(DeviceQueryEscape, AnswersByNumber) {
  const GDeviceQueryFacts plain = Facts(true, true, 0, false, false, false);
  // Number 1 shifts the media bits left by one in 32 bits, 0x8001 to 0x10002, and answers 0xFFFF
  // when capabilities or media bits are absent. Number 3 needs capabilities and PostScript: flag 1
  // gives 3, both flags give 15, flag 2 alone gives 0.
  const DeviceQueryCase cases[] = {
      {1, Facts(false, false, 0, false, false, false), 1, true, 0xFFFF},
      {1, Facts(true, false, 0, false, false, false), 1, true, 0xFFFF},
      {1, Facts(true, true, 0x0005, false, false, false), 1, true, 0x000A},
      {1, Facts(true, true, 0x8001, false, false, false), 1, true, 0x10002},
      {2, plain, 1, true, 0x80008},
      {3, plain, 1, true, 0},
      {3, Facts(true, true, 0, true, true, false), 1, true, 3},
      {3, Facts(true, true, 0, true, true, true), 1, true, 15},
      {3, Facts(true, true, 0, true, false, true), 1, true, 0},
      {3, Facts(false, false, 0, true, true, true), 1, true, 0},
      {3, Facts(true, true, 0, false, true, true), 1, true, 0},
      {4, plain, 1, true, 0xFFFF},
      {5, plain, 1, true, 1},
      {6, plain, 0, false, 0},
      {7, plain, 1, true, 7},
      {0, plain, 0, true, 0},
      {8, plain, 0, true, 0},
  };
  for (const DeviceQueryCase& c : cases) {
    GDeviceQueryAnswer answer = DeviceQueryAnswer(c.number, c.facts);
    EXPECT_EQ(answer.result, c.result) << c.number;
    EXPECT_EQ(answer.written, c.written) << c.number;
    if (c.written) {
      EXPECT_EQ(answer.word, c.word) << c.number;
    }
  }
}

TEST(QueryEscapeSupport, ClassifiesByTheLowHalf) {
  const struct {
    uint32_t code;
    GEscapeSupportKind kind;
  } cases[] = {
      {8, GEscapeSupportKind::kSupported},
      {20, GEscapeSupportKind::kSupported},
      {0x1003, GEscapeSupportKind::kSupported},
      {0x4A51, GEscapeSupportKind::kSupported},
      {17, GEscapeSupportKind::kCopyCount},
      {19, GEscapeSupportKind::kPassThrough},
      {0x00010013, GEscapeSupportKind::kPassThrough},
      {0x303EB8ED, GEscapeSupportKind::kPrivate},
      {0x303EB8EF, GEscapeSupportKind::kPrivate},
      {21, GEscapeSupportKind::kPrivate},
      {0x1013, GEscapeSupportKind::kPrivate},
      {0x00051003, GEscapeSupportKind::kSupported},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyEscapeQuery(c.code), c.kind) << std::hex << c.code;
}

TEST(QueryEscapeSupport, PageFiltersThatMovePagesRefusePassThrough) {
  EXPECT_FALSE(PageFlagsRefusePassThrough(0, false));
  EXPECT_FALSE(PageFlagsRefusePassThrough(0x1 | 0x8, false));
  EXPECT_TRUE(PageFlagsRefusePassThrough(0x2, false));
  EXPECT_TRUE(PageFlagsRefusePassThrough(0x4, false));
  // A true second argument lifts the refusal even when both refusing bits, 0x2 and 0x4, are set.
  EXPECT_FALSE(PageFlagsRefusePassThrough(0x6, true));
}

}  // namespace
