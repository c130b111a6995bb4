// The PostScript writer: its buffer and flushes, numbers, operators, hex, inline data in
// each data mode, text runs, the fixed writes and reset.  Expected bytes are written by hand.
#include "engine/postscript/pslib_writer.h"

#include "tests/support/postscript_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// This fixture drives a writer whose buffer holds 8192 bytes and looks at the results from two
// sides: sink_.writes has one entry for each flush, sink_.text has them joined. Fill brings the
// buffer to a chosen level so that the next write meets its edge. A test that expects an error has
// to call PslibTakeError before Take, which fails on an error still kept.
class PslibWriterTest : public ::testing::Test {
 protected:
  // What the writer produced since the last call: flushes everything still buffered.  No
  // output error may be kept by then.
  std::string Take() {
    PslibFlush(writer_);
    EXPECT_EQ(PslibTakeError(writer_), kStatusOk);
    std::string all = sink_.text;
    sink_.Clear();
    return all;
  }
  void Fill(int32_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count), 'x');
    PslibWriteBytes(writer_, bytes.data(), count);
  }

  PostScriptSink sink_;
  PslibWriter writer_{&sink_};
};

// The error text goes into the PostScript itself, on a line of its own and behind percent signs,
// so an interpreter skips it as a comment.
const std::string kErrorLine = "\r\n%% PSLIB error in converting GReal to asc\r\n";

TEST_F(PslibWriterTest, AFullBufferWaitsForTheNextByte) {
  Fill(8192);
  // A buffer filled to the last byte is not sent yet; the flush comes with the write that finds no
  // room.
  EXPECT_TRUE(sink_.writes.empty());
  EXPECT_EQ(writer_.bufferLength, 8192);
  Fill(1);
  ASSERT_EQ(sink_.writes.size(), 1u);
  EXPECT_EQ(sink_.writes[0], std::string(8192, 'x'));
  EXPECT_EQ(writer_.bufferLength, 1);
}

TEST_F(PslibWriterTest, AStringIsNeverSplit) {
  Fill(8189);
  PslibWriteString(writer_, "abc");  // fits exactly
  EXPECT_TRUE(sink_.writes.empty());
  // 8189 + 3 = 8192 filled the buffer exactly, so these two characters push out all of it and wait
  // in the empty buffer.
  PslibWriteString(writer_, "de");
  ASSERT_EQ(sink_.writes.size(), 1u);
  EXPECT_EQ(sink_.writes[0], std::string(8189, 'x') + "abc");
  // Dropping the write already checked lets Take return just what was still buffered.
  sink_.Clear();
  EXPECT_EQ(Take(), "de");

  sink_.Clear();
  Fill(8190);
  // 8190 + 3 is one too many, so the 8190 bytes go out first and the string stays in one piece.
  PslibWriteString(writer_, "abc");
  ASSERT_EQ(sink_.writes.size(), 1u);
  EXPECT_EQ(sink_.writes[0], std::string(8190, 'x'));
  EXPECT_EQ(writer_.bufferLength, 3);
}

TEST_F(PslibWriterTest, AStringLongerThanTheBufferGoesThroughWhole) {
  // 20000 characters can never fit in 8192, so a flush cannot make room. The marks at both ends
  // would show a string cut short.
  std::string title(20000, 't');
  title[0] = 'a';
  title.back() = 'z';
  Fill(10);
  PslibWriteString(writer_, title.c_str());
  EXPECT_EQ(sink_.writes[0], std::string(10, 'x'));  // one flush before it
  EXPECT_EQ(Take(), std::string(10, 'x') + title);
  PslibWriteStringObject(writer_, RWCString(title));
  EXPECT_EQ(Take(), title);
}

TEST_F(PslibWriterTest, WithoutASinkNothingNeedingRoomIsStored) {
  PslibWriter writer(nullptr);
  std::vector<uint8_t> full(8192, 'x');
  PslibWriteBytes(writer, full.data(), 8192);
  // Filling the buffer to its end needs no flush, so the missing sink is not noticed yet.
  EXPECT_EQ(PslibTakeError(writer), kStatusOk);
  // Each write that needs room keeps the missing sink; the buffer keeps its bytes.
  const uint8_t one = 'y';
  const std::function<void()> writes[] = {
      [&] { PslibWriteBytes(writer, &one, 1); },
      [&] { PslibWriteString(writer, "abc"); },
      [&] { PslibWriteInt(writer, 5); },
      [&] { PslibFlush(writer); },
      [&] { PslibWriteHexBytes(writer, &one, 1); },
      [&] { PslibWriteQuotedBinary(writer, &one, 1); },
  };
  for (const auto& write : writes) {
    write();
    // Taking the error also clears it, so each write in the list has to raise kPslibNoSink by
    // itself.
    EXPECT_EQ(PslibTakeError(writer), kPslibNoSink);
    EXPECT_EQ(writer.bufferLength, 8192);
    EXPECT_EQ(writer.buffer[8191], 'x');
  }
}

TEST_F(PslibWriterTest, AFlushReachesTheSinkEvenWhenEmpty) {
  PslibFlush(writer_);
  ASSERT_EQ(sink_.writes.size(), 1u);
  // The sink is called even with no bytes, so a flush can be counted on to reach it.
  EXPECT_EQ(sink_.writes[0], "");
}

TEST_F(PslibWriterTest, Operators) {
  struct Case {
    const char* name;
    void (*write)(PslibWriter&);
    std::string bytes;
  };
  // An operator is packed with its first character in the lowest byte: 0x5041 holds 0x41, A, and
  // then 0x50, P. The flag or the End form closes with CR LF, the others with a blank. Operator 0
  // writes nothing in the plain form, so a number can stand alone, but a zero byte in the End
  // form. Operands come first, and 72 / 600 is written as .1200.
  const Case cases[] = {
      {"O end", [](PslibWriter& w) { return PslibWriteOperator(w, 0x4F, true); }, "O\r\n"},
      {"AP blank", [](PslibWriter& w) { return PslibWriteOperator(w, 0x5041, false); }, "AP "},
      {"XYS", [](PslibWriter& w) { return PslibOperator(w, PsPackOperator("XYS")); }, "XYS "},
      {"ABCD", [](PslibWriter& w) { return PslibEndOperator(w, PsPackOperator("ABCD")); }, "ABCD\r\n"},
      {"Operator 0", [](PslibWriter& w) { return PslibOperator(w, 0); }, ""},
      {"EndOperator 0", [](PslibWriter& w) { return PslibEndOperator(w, 0); }, std::string("\0\r\n", 3)},
      {"IntOp", [](PslibWriter& w) { return PslibIntOp(w, 5, PsPackOperator("V")); }, "5 V "},
      {"IntOp alone", [](PslibWriter& w) { return PslibIntOp(w, 7, 0); }, "7 "},
      {"RealOp", [](PslibWriter& w) { return PslibRealOp(w, -90, PsPackOperator("AD")); }, "-90 AD "},
      {"IntIntOp", [](PslibWriter& w) { return PslibIntIntOp(w, 3, -4, PsPackOperator("AE")); }, "3 -4 AE "},
      {"RealRealOp",
       [](PslibWriter& w) {
         return PslibRealRealOp(w, GReal(72) / GReal(600), GReal(-72) / GReal(300), PsPackOperator("AC"));
       },
       ".1200 -.2400 AC "},
      {"RectOp", [](PslibWriter& w) { return PslibRectOp(w, 10, 20, 30, 40, PsPackOperator("B")); }, "10 20 30 40 B "},
  };
  for (const Case& c : cases) {
    c.write(writer_);
    EXPECT_EQ(Take(), c.bytes) << c.name;
  }
}

TEST_F(PslibWriterTest, ACombinedFormStopsAtItsFirstFailedOperand) {
  // NaN has no text form, so writing it fails at the operand under test.
  GReal nan = GReal(std::nanf(""));
  PslibRealRealOp(writer_, nan, 1, PsPackOperator("AC"));
  EXPECT_EQ(PslibTakeError(writer_), kPslibFormatFailed);
  EXPECT_EQ(Take(), kErrorLine);
  PslibRealRealOp(writer_, 1, nan, PsPackOperator("AC"));
  EXPECT_EQ(PslibTakeError(writer_), kPslibFormatFailed);
  // The first operand was already in the buffer and stays there; the second one and the operator
  // are left out.
  EXPECT_EQ(Take(), "1 " + kErrorLine);
  PslibRealOp(writer_, nan, PsPackOperator("AD"));
  EXPECT_EQ(PslibTakeError(writer_), kPslibFormatFailed);
  EXPECT_EQ(Take(), kErrorLine);
  // The first error is the one kept: a later one does not replace it.
  PslibRealOp(writer_, nan, 0);
  PslibFail(writer_, 777);
  EXPECT_EQ(PslibTakeError(writer_), kPslibFormatFailed);
  EXPECT_EQ(Take(), kErrorLine);
}

TEST_F(PslibWriterTest, Numbers) {
  PslibWriteRealNumber(writer_, 12.5);
  PslibWriteReal(writer_, -0.25);
  PslibWriteInt(writer_, -12);
  PslibWriteShortText(writer_, -32768);
  PslibWriteUShortText(writer_, 65535);
  // Reals get four decimals and no zero before the point. The blank in front belongs to
  // PslibWriteRealNumber, which wrote first; each number is followed by one.
  EXPECT_EQ(Take(), " 12.5000 -.2500 -12 -32768 65535 ");
  // 3e9 lies above 2147483647, the largest int32_t, and is refused just as NaN is.
  PslibWriteRealNumber(writer_, GReal(3e9f));
  EXPECT_EQ(PslibTakeError(writer_), kPslibFormatFailed);
  EXPECT_EQ(Take(), kErrorLine);

  const int32_t dashes[] = {3, 1};
  PslibWriteIntArray(writer_, dashes, 2);
  PslibWriteIntArray(writer_, nullptr, 0);
  // The blank after each number stays before the closing bracket. A null array is accepted with a
  // count of 0 and gives an empty pair.
  EXPECT_EQ(Take(), "[3 1 ][]");
}

// The writer's one number formatter, which the font and halftone texts are built with.
TEST(PslibFormatTest, ConversionsInAPattern) {
  struct Case {
    const char* pattern;
    // Values are passed as 64-bit numbers, so -2147483648 and 4294967295 both arrive unchanged.
    std::initializer_list<int64_t> values;
    std::string text;
  };
  // The width counts digits without the sign: -5 with %03d gives -005, where C's printf would give
  // -05. A conversion with no value left prints 0, and a value with no conversion is ignored.
  const Case cases[] = {
      {"%d %d ", {0, -2147483648LL}, "0 -2147483648 "},
      {"/F%03d%03d", {7, 12}, "/F007012"},
      {"%03d", {1234}, "1234"},  // wider than the width: every digit
      {"%03d", {-5}, "-005"},    // the sign before the padding
      {"%ld string ", {4294967295LL}, "4294967295 string "},
      {" %u  ", {65535}, " 65535  "},
      {"/G%02X %u RD ", {0x0A, 9}, "/G0A 9 RD "},
      {"/G%02X", {0xFF}, "/GFF"},
      {"%d.%d %d.%d ", {106, 0, 45, 0}, "106.0 45.0 "},
      {"t3mF %%Font Delete", {}, "t3mF %Font Delete"},
      {"[%d %d]", {3}, "[3 0]"},  // a conversion without a value
      {"no numbers", {1}, "no numbers"},
  };
  for (const Case& c : cases) EXPECT_EQ(PslibFormat(c.pattern, c.values), c.text) << c.pattern;
}

TEST_F(PslibWriterTest, HexForms) {
  const uint8_t bytes[] = {0xDE, 0xAD, 0x0F};
  PslibWriteHexBytes(writer_, bytes, 3);
  PslibWriteHexLiteral(writer_, bytes, 3);
  PslibWriteHexLiteral(writer_, bytes, 0);
  // Each byte takes two upper-case digits, so 0x0F keeps its leading zero. The literal form adds
  // the angle brackets, even around no bytes.
  EXPECT_EQ(Take(), "DEAD0F<DEAD0F><>");
}

TEST_F(PslibWriterTest, AHexRunCarriesItsColumnUntilReset) {
  std::vector<uint8_t> thirty(30, 0x5A);
  PslibWriteHexRun(writer_, thirty.data(), 30);
  EXPECT_EQ(writer_.hexColumn, 60);
  PslibWriteHexRun(writer_, thirty.data(), 30);
  // A line holds 78 digits, or 39 bytes. The second run starts at column 60, breaks after 18
  // digits and leaves 120 - 78 = 42 on the new line.
  EXPECT_EQ(writer_.hexColumn, 42);
  std::string digits(120, '5');
  for (size_t i = 1; i < digits.size(); i += 2) digits[i] = 'A';
  EXPECT_EQ(Take(), digits.substr(0, 78) + "\r\n" + digits.substr(78));
  // A column left over from the last job would make the first line of the next one break too
  // early.
  writer_.Reset();
  EXPECT_EQ(writer_.hexColumn, 0);
  // Large runs go through in pieces with the same line breaks.
  std::vector<uint8_t> big(39 * 100, 0x00);
  PslibWriteHexRun(writer_, big.data(), static_cast<int32_t>(big.size()));
  std::string expected;
  // The break follows the 78th digit at once, without waiting for more data, so the last line ends
  // with CR LF too.
  for (int i = 0; i < 100; ++i) expected += std::string(78, '0') + "\r\n";
  EXPECT_EQ(Take(), expected);
}

TEST_F(PslibWriterTest, InlineDataInEachMode) {
  struct Case {
    const char* mode;
    bool eightBit;
    bool ascii85;
    int32_t kind;
    bool delimiter;
    std::string bytes;
  };
  const std::string data = std::string("Man x\x04", 6);
  // The 8-bit mode wins when both modes are set, and it writes neither the opening line end nor
  // brackets. It sends 0x04 as 0x01 followed by 0x04 XOR 0x40 = 0x44. Kind 1 with a delimiter adds
  // 0x80, the end mark of run-length data. In ASCII85 the first four bytes give 9jqo^, and the two
  // left over are closed as three characters before ~>.
  const Case cases[] = {
      {"hex", false, false, 0, true, "\r\n<4D616E207804>\r\n"},
      {"hex bare", false, false, 1, false, "\r\n4D616E207804\r\n"},
      {"ascii85", false, true, 0, true, "\r\n<~9jqo^GQ\\~>\r\n"},
      {"ascii85 bare", false, true, 0, false, "\r\n9jqo^\r\n"},
      {"8-bit run-length", true, false, 1, true, "Man x\x01\x44\x80\r\n"},
      {"8-bit plain", true, true, 0, true, "Man x\x01\x44\r\n"},
      {"8-bit bare", true, false, 1, false, "Man x\x01\x44\r\n"},
  };
  for (const Case& c : cases) {
    writer_.Reset();
    // The modes are set after Reset because Reset clears them.
    writer_.eightBitMode = c.eightBit;
    writer_.ascii85Mode = c.ascii85;
    PslibBeginData(writer_, c.delimiter);
    EXPECT_TRUE(writer_.inData);
    // Fed in pieces: the ASCII85 group is carried from one call to the next.
    PslibWriteData(writer_, reinterpret_cast<const uint8_t*>(data.data()), 2);
    PslibWriteData(writer_, reinterpret_cast<const uint8_t*>(data.data()) + 2, 4);
    PslibEndData(writer_, c.kind, c.delimiter);
    EXPECT_FALSE(writer_.inData);
    EXPECT_EQ(Take(), c.bytes) << c.mode;
  }
}

TEST_F(PslibWriterTest, AnEmptyAscii85BlockClosesWithItsDelimiterOnly) {
  writer_.ascii85Mode = true;
  PslibBeginData(writer_, true);
  PslibEndData(writer_, 0, true);
  EXPECT_EQ(Take(), "\r\n<~~>\r\n");
  const uint8_t zeros[8] = {};
  PslibWriteAscii85(writer_, zeros, 8, false);
  PslibWriteAscii85(writer_, zeros, 1, true);
  // Each full group of four zero bytes shortens to z. A last group of one byte gives two
  // characters and is never shortened, so it comes out as !!.
  EXPECT_EQ(Take(), "zz!!");
}

TEST_F(PslibWriterTest, QuotingFlushesWhenFewerThanTwoPlacesAreFree) {
  Fill(8191);
  const uint8_t eot = 0x04;
  // The quoted form of this byte takes two places and one is free, so the flush comes first and
  // the pair is not split between two buffers.
  PslibWriteQuotedBinary(writer_, &eot, 1);
  ASSERT_EQ(sink_.writes.size(), 1u);
  EXPECT_EQ(sink_.writes[0].size(), 8191u);
  sink_.Clear();
  EXPECT_EQ(Take(), "\x01\x44");
  // A long run of quoted bytes fills every buffer but the last to at least 8191.
  std::vector<uint8_t> quoted(10000, 0x1B);
  PslibWriteQuotedBinary(writer_, quoted.data(), 10000);
  std::string expected;
  // 0x1B is sent as 0x01 and 0x1B XOR 0x40 = 0x5B, which makes 20000 bytes from 10000 and fills
  // the buffer more than twice.
  for (int i = 0; i < 10000; ++i) expected += "\x01\x5B";
  EXPECT_EQ(Take(), expected);
}

TEST_F(PslibWriterTest, PassThroughIsQuotedOnlyInEightBitMode) {
  const uint8_t bytes[] = {'%', 0x03, '!'};
  PslibWriteBinary(writer_, bytes, 3);
  EXPECT_EQ(Take(), "%\x03!");
  // PslibWriteBinary looks at the mode, while PslibWriteQuotedBinary quotes without it, as the
  // test above shows. Of these three bytes only 0x03 changes.
  writer_.eightBitMode = true;
  PslibWriteBinary(writer_, bytes, 3);
  EXPECT_EQ(Take(), "%\x01\x43!");
}

TEST_F(PslibWriterTest, TextRuns) {
  const uint8_t codes[] = {0x41, 0x42};
  const int16_t x[] = {10, 12};
  const int16_t y[] = {-3, 4};
  struct Case {
    const char* name;
    int32_t count;
    const int16_t* x;
    const int16_t* y;
    uint16_t bold;
    std::string bytes;
  };
  // The arrays present choose the operator: none gives SH, x alone XS, y alone YS and both XYS,
  // with the values paired as x, y for each code. Without an array its place stays blank, hence
  // the two blanks before the bold value. A single code drops its advances and is written with SH.
  const Case cases[] = {
      {"SH", 2, nullptr, nullptr, 0, "\r\n<4142>  0  SH\r\n"},
      {"SH bold", 2, nullptr, nullptr, 5, "\r\n<4142>  5  SH\r\n"},
      {"XS", 2, x, nullptr, 0, "\r\n<4142> [10 12 ] 0  XS\r\n"},
      {"YS", 2, nullptr, y, 2, "\r\n<4142> [-3 4 ] 2  YS\r\n"},
      {"XYS", 2, x, y, 3, "\r\n<4142> [10 -3 12 4 ] 3  XYS\r\n"},
      {"one code", 1, x, y, 0, "\r\n<41>  0  SH\r\n"},
  };
  for (const Case& c : cases) {
    PslibWriteHexString(writer_, codes, c.count, c.x, c.y, c.bold);
    EXPECT_EQ(Take(), c.bytes) << c.name;
  }
}

// A run of 150 codes with their advances: the string and the advances go on over several lines,
// none of more than 255 characters, and the line ends fall where PostScript reads white space.
TEST_F(PslibWriterTest, LongTextRunsKeepToTheLineLimit) {
  std::vector<uint8_t> codes(150, 0x41);
  // Each advance takes six characters with its blank, so 150 of them make 900. With 300 hex digits
  // the run comes to over 1200 characters, which needs at least five lines of 255.
  std::vector<int16_t> x(150, -1234);
  PslibWriteHexString(writer_, codes.data(), 150, x.data(), nullptr, 0);
  const std::string bytes = Take();
  std::string oneLine = "<";
  for (int i = 0; i < 150; ++i) oneLine += "41";
  oneLine += "> [";
  for (int i = 0; i < 150; ++i) oneLine += "-1234 ";
  oneLine += "] 0  XS";
  ASSERT_EQ(bytes.compare(0, 2, "\r\n"), 0);
  ASSERT_EQ(bytes.compare(bytes.size() - 2, 2, "\r\n"), 0);
  std::string joined;
  size_t longest = 0;
  size_t lines = 0;
  // The search starts behind the leading CR LF. It finds a line end each time because the text was
  // checked to end with one.
  for (size_t at = 2; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    longest = std::max(longest, end - at);
    joined += bytes.substr(at, end - at);
    ++lines;
    at = end + 2;
  }
  EXPECT_LE(longest, 255u);
  EXPECT_GE(lines, 5u) << bytes;
  // Joining the lines has to give back the one-line form, so a break neither adds nor replaces a
  // blank and no number is lost at a line end.
  EXPECT_EQ(joined, oneLine);
}

TEST_F(PslibWriterTest, FixedWrites) {
  PslibGsave(writer_);
  PslibGrestore(writer_);
  PslibShowPage(writer_);
  PslibSetTransparency(writer_, 1);
  PslibSetRop(writer_, 136);
  // gsave and grestore end with CR alone, the other three with CR LF.
  EXPECT_EQ(Take(), "gsave\rgrestore\rAS\r\n1 Z\r\n136 R3\r\n");
}

TEST_F(PslibWriterTest, MaskOperationsAreKnownByTheKeptCode) {
  struct Case {
    uint16_t code;
    bool mask;
  };
  const Case cases[] = {{34, true},   {136, true}, {184, true}, {186, true}, {226, true},
                        {204, false}, {0, false},  {35, false}, {170, false}};
  for (const Case& c : cases) {
    // The question is put to the writer and not to a code passed in, so PslibSetRop has to come
    // before it.
    PslibSetRop(writer_, c.code);
    EXPECT_EQ(writer_.ropCode, c.code);
    EXPECT_EQ(PslibRopNeedsMask(writer_), c.mask) << c.code;
  }
}

TEST_F(PslibWriterTest, ResetClearsTheJobButKeepsBufferAndSink) {
  EXPECT_EQ(writer_.screenFrequency, 1060);
  EXPECT_EQ(writer_.screenAngle, 450);
  EXPECT_EQ(writer_.bufferCapacity, 8192);
  // Comparing the address afterwards shows that the same memory is used on and not allocated
  // again.
  const uint8_t* memory = writer_.buffer.get();
  writer_.procSetsSent = 3;
  writer_.procSetsOpen = 1;
  writer_.openDepth = 1;
  writer_.screenFrequency = 850;
  writer_.title = "Report";
  writer_.features.copiesPending = true;
  writer_.features.mediaType = "Plain";
  writer_.pageSnippets[5] = "x";
  // Two bytes of an unfinished group are waiting here; if they survived Reset, they would lead the
  // ASCII85 data of the next job.
  writer_.ascii85 = PsAscii85Group{2, 0x4D61};
  writer_.eightBitMode = true;
  writer_.pageCount = 4;
  Fill(100);
  writer_.Reset();
  EXPECT_EQ(writer_.procSetsSent, 0u);
  EXPECT_EQ(writer_.procSetsOpen, 0u);
  EXPECT_EQ(writer_.openDepth, 0);
  EXPECT_EQ(writer_.screenFrequency, 1060);
  EXPECT_TRUE(writer_.title.isNull());
  EXPECT_FALSE(writer_.features.copiesPending);
  EXPECT_TRUE(writer_.features.mediaType.isNull());
  EXPECT_TRUE(writer_.pageSnippets[5].isNull());
  EXPECT_EQ(writer_.ascii85.count, 0u);
  EXPECT_FALSE(writer_.eightBitMode);
  EXPECT_EQ(writer_.pageCount, 0);
  // Reset drops buffered bytes without sending them, so a job that should be kept has to be
  // flushed before it.
  EXPECT_EQ(writer_.bufferLength, 0);
  EXPECT_EQ(writer_.buffer.get(), memory);
  EXPECT_EQ(writer_.sink, &sink_);
  EXPECT_EQ(Take(), "");  // the dropped bytes never reach the sink
}

// A sink that fails is not asked again: its status is kept once, later buffers are dropped, and
// a reset writes again.
TEST_F(PslibWriterTest, KeepsTheFirstSinkFailureOnce) {
  sink_.failWith = 777;
  PslibWriteString(writer_, "a");
  PslibFlush(writer_);
  // The sink would accept data from here on, yet it is not called again: the writer itself
  // remembers the failure.
  sink_.failWith = kStatusOk;
  PslibWriteString(writer_, "b");
  PslibFlush(writer_);
  EXPECT_EQ(sink_.calls, 1);
  EXPECT_EQ(sink_.text, "");
  EXPECT_EQ(PslibTakeError(writer_), 777);
  EXPECT_EQ(PslibTakeError(writer_), kStatusOk);
  writer_.Reset();
  PslibWriteString(writer_, "c");
  EXPECT_EQ(Take(), "c");
}

}  // namespace
