// The PostScript encoding rules, each against a table of bytes written by hand, and each
// against the largest size it promises.
#include "engine/postscript/ps_encode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs the PostScript encoders for operators, numbers, hex, ASCII85, quoted bytes and string
// literals on small inputs and compares the bytes they write with fixed text. The caller supplies
// a buffer sized for the worst case, and the encoder returns the length it used. Results are read
// by that length, not up to a terminator, because some of them contain zero bytes. The hex run and
// ASCII85 encoders also take state by pointer, a column or an unfinished group, which the caller
// hands on from one call to the next.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The first character sits in the lowest byte: "AP" is 0x41 + (0x50 << 8) = 0x5041. A
// static_assert needs a constant expression, so packing must stay usable at compile time.
static_assert(PsPackOperator("O") == 0x4F);
static_assert(PsPackOperator("AP") == 0x5041);
static_assert(PsPackOperator("XYS") == 0x535958);
static_assert(PsPackOperator("ABCD") == 0x44434241);

TEST(PsEncodeTest, OperatorNamesTakeOneToFourCharacters) {
  struct Case {
    uint32_t packed;
    std::string text;
  };
  // The length runs up to the highest non-zero byte, so 0x41000042 gives four bytes with its two
  // inner zeros kept. Zero has no such byte and still gives a length of one.
  const Case cases[] = {
      {0x4F, "O"},
      {0x5041, "AP"},
      {0x535958, "XYS"},
      {0x44434241, "ABCD"},
      {0, std::string(1, '\0')},               // one zero byte: white space to the interpreter
      {0x41000042, std::string("B\0\0A", 4)},  // the highest byte decides the length
  };
  for (const Case& c : cases) {
    char out[kPsOperatorMaxSize];
    size_t length = PsFormatOperator(c.packed, out);
    EXPECT_EQ(std::string(out, length), c.text) << std::hex << c.packed;
  }
}

TEST(PsEncodeTest, IntegersEndWithABlank) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // The smallest value is the widest: sign, ten digits and blank make 12 bytes. It also has no
  // positive counterpart in 32 bits, so plain negation before taking the digits would overflow.
  const Case cases[] = {{0, "0 "},
                        {123, "123 "},
                        {-7, "-7 "},
                        {std::numeric_limits<int32_t>::min(), "-2147483648 "},
                        {std::numeric_limits<int32_t>::max(), "2147483647 "}};
  for (const Case& c : cases) {
    char out[kPsIntMaxSize];
    EXPECT_EQ(std::string(out, PsFormatInt(c.value, out)), c.text);
  }
}

// Shared by the two real-number tables, so that the same value can be compared in both forms.
struct RealCase {
  GReal value;
  const char* text;
};

TEST(PsEncodeTest, RealNumbersHaveASignPlaceAndFourDecimals) {
  // The first character is a blank or a minus. The sign comes from the value itself, not from the
  // digits left after truncation, so -0.00001 gives "-0 ". A zero integer part is dropped when
  // there are decimals, and a zero fraction drops the point: 0.25 gives " .2500 " and -3 gives "-3
  // ".
  const RealCase cases[] = {
      {12.5, " 12.5000 "},
      {0.25, " .2500 "},
      {-3, "-3 "},
      {0.00001, " 0 "},
      {-0.00001, "-0 "},
      {2.25, " 2.2500 "},
      {-0.5, "-.5000 "},
      {0, " 0 "},
      {0.0625, " .0625 "},  // three leading zeros would be wrong: one is the pad
      {0.0005, " .0005 "},
      {0.05, " .0500 "},
      {1000.0625, " 1000.0625 "},
      {GReal(72) / GReal(600), " .1200 "},
  };
  for (const RealCase& c : cases) {
    char out[kPsRealMaxSize];
    EXPECT_EQ(std::string(out, PsFormatRealNumber(c.value, out)), c.text) << c.value.ToFloat();
  }
}

TEST(PsEncodeTest, RealsWriteOnlyTheNonZeroParts) {
  // Unlike the form above, a value that is not negative gets no leading blank. Decimals are still
  // four digits with their leading zeros: 0.0625 x 10000 is 625, written ".0625".
  const RealCase cases[] = {
      {12.5, "12.5000 "},
      {0.5, ".5000 "},
      {-0.25, "-.2500 "},
      {0, "0 "},
      {0.00001, "0 "},
      {-2.25, "-2.2500 "},
      {-3, "-3 "},
      {0.0625, ".0625 "},
      // Quotients formed in single precision: 0.12f x 10000 rounds to 1200 in float.
      {GReal(72) / GReal(600), ".1200 "},
      {GReal(72) / GReal(300), ".2400 "},
      {GReal(-72) / GReal(600), "-.1200 "},
      // The fraction is truncated: 1.05f - 1 is 0.04999995.
      {1.05, "1.0499 "},
      // Integer parts beyond 16 bits keep their value.
      {40000, "40000 "},
      {-32768.5, "-32768.5000 "},
  };
  for (const RealCase& c : cases) {
    char out[kPsRealMaxSize];
    EXPECT_EQ(std::string(out, PsFormatReal(c.value, out)), c.text) << c.value.ToFloat();
  }
}

TEST(PsEncodeTest, RealsThatCannotBeWrittenGiveNothing) {
  // The finite values here lie outside the 32-bit integer range. A length of 0 is the only sign of
  // failure, so a caller has to check it before using the buffer.
  const GReal bad[] = {GReal(std::nanf("")), GReal(std::numeric_limits<float>::infinity()),
                       GReal(-std::numeric_limits<float>::infinity()), GReal(3e9f), GReal(-3e9f)};
  for (GReal value : bad) {
    char out[kPsRealMaxSize];
    EXPECT_EQ(PsFormatReal(value, out), 0u) << value.ToFloat();
    EXPECT_EQ(PsFormatRealNumber(value, out), 0u) << value.ToFloat();
  }
  // The widest that can be written fits the stated size.
  char out[kPsRealMaxSize];
  // 2147483520 is 2^31 - 128, the largest float below 2^31, and takes 12 bytes here. The value
  // with a fraction is longer: sign, seven digits, point, four decimals and blank make 14. From
  // 2^23 = 8388608 upwards a float has no fraction, so no more than seven digits can stand before
  // a point.
  EXPECT_EQ(std::string(out, PsFormatRealNumber(GReal(-2147483520.0f), out)), "-2147483520 ");
  EXPECT_EQ(std::string(out, PsFormatReal(GReal(-1000000.5f), out)), "-1000000.5000 ");
}

TEST(PsEncodeTest, HexIsUpperCaseHighNibbleFirst) {
  const uint8_t in[] = {0x00, 0xAB, 0x7F, 0xF0, 0x09};
  std::vector<uint8_t> out(2 * sizeof in);
  // Two digits for each byte, with leading zeros kept: 0x09 gives "09". The length must match
  // exactly before the whole vector is compared.
  ASSERT_EQ(PsEncodeHex(in, sizeof in, out.data()), out.size());
  EXPECT_EQ(Bytes(out), "00AB7FF009");
}

TEST(PsEncodeTest, HexRunBreaksAfter78DigitsAndCarriesItsColumn) {
  struct Case {
    int32_t column;
    size_t count;
    std::string text;
    int32_t columnAfter;
  };
  const std::string digits78(78, 'A');
  // The line ends as soon as the column reaches 78, even when no more data follows, and the column
  // returns to 0. With column 76 and two bytes, the first pair reaches 78 and brings the line end,
  // and the second starts the new line and leaves column 2. An empty run writes nothing and keeps
  // its column.
  const Case cases[] = {
      {0, 1, "AA", 2},
      {0, 39, digits78 + "\r\n", 0},
      {0, 40, digits78 + "\r\nAA", 2},
      {74, 1, "AA", 76},     // 76 digits: the line goes on
      {76, 1, "AA\r\n", 0},  // 78: it ends
      {76, 2, "AA\r\nAA", 2},
      {10, 0, "", 10},
      {0, 78, digits78 + "\r\n" + digits78 + "\r\n", 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> in(c.count, 0xAA);
    // The size is asked for by byte count alone, so it has to allow for a line end caused by the
    // starting column: one byte at column 76 writes four.
    std::vector<uint8_t> out(PsHexRunMaxSize(c.count));
    int32_t column = c.column;
    size_t length = PsEncodeHexRun(in.data(), in.size(), &column, out.data());
    out.resize(length);
    EXPECT_EQ(Bytes(out), c.text) << c.column << " " << c.count;
    EXPECT_EQ(column, c.columnAfter) << c.column << " " << c.count;
  }
}

// Encodes one piece of input and returns its text. The group belongs to the caller, so using the
// same one again continues the stream, while a new one starts afresh. With final set, a partial
// group is written out instead of being held back.
std::string Ascii85(const std::string& in, bool final, PsAscii85Group* group) {
  std::vector<uint8_t> out(PsAscii85MaxSize(in.size()));
  size_t length = PsEncodeAscii85(reinterpret_cast<const uint8_t*>(in.data()), in.size(), final, group, out.data());
  EXPECT_LE(length, out.size());
  out.resize(length);
  return Bytes(out);
}

TEST(PsEncodeTest, Ascii85Groups) {
  struct Case {
    std::string in;
    bool final;
    std::string text;
    uint32_t pending;
  };
  // A final group of n bytes is filled with zeros and gives n + 1 characters. For "x", 0x78000000
  // divided by 85^4 is 38 and the rest divided by 85^3 is 48; adding 33 to each gives "GQ". Final
  // adds no end-of-data mark. Without final, the bytes left over are only counted in the group.
  const Case cases[] = {
      {"Man ", false, "9jqo^", 0},
      {std::string(4, '\0'), false, "z", 0},
      {"\xFF", true, "rr", 0},  // one byte: two characters
      {"Man", true, "9jqo", 0},
      {std::string(2, '\0'), true, "!!!", 0},  // a partial zero group is never "z"
      {"x", true, "GQ", 0},
      {"\x12\x34\x56\x78\x9A", true, "&i<X6RK", 0},
      {"\x12\x34\x56\x78\x9A", false, "&i<X6", 1},
      {"Ma", false, "", 2},
      {"", true, "", 0},
  };
  for (const Case& c : cases) {
    PsAscii85Group group;
    EXPECT_EQ(Ascii85(c.in, c.final, &group), c.text);
    EXPECT_EQ(group.count, c.pending);
  }
}

TEST(PsEncodeTest, Ascii85CarriesAPartialGroupAcrossCalls) {
  PsAscii85Group group;
  EXPECT_EQ(Ascii85("M", false, &group), "");
  EXPECT_EQ(Ascii85("a", false, &group), "");
  // The "n" and the blank complete "Man " from the two earlier calls, and "x" is left waiting.
  // Pending bytes are held at the low end of the value, hence 0x78 and not 0x78000000.
  EXPECT_EQ(Ascii85("n x", false, &group), "9jqo^");
  EXPECT_EQ(group.count, 1u);
  EXPECT_EQ(group.value, 0x78u);
  // An empty final call still writes what is pending and then clears the group, so it can serve
  // another stream.
  EXPECT_EQ(Ascii85("", true, &group), "GQ");
  EXPECT_EQ(group.count, 0u);
  EXPECT_EQ(group.value, 0u);
}

TEST(PsEncodeTest, Ascii85LinesHold65To69Characters) {
  PsAscii85Group group;
  // Thirteen groups of five: exactly 65, then the line ends.
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += "Man ";
  std::string line65;
  for (int i = 0; i < 13; ++i) line65 += "9jqo^";
  EXPECT_EQ(Ascii85(thirteen + "Man ", false, &group), line65 + "\r\n9jqo^");
  // 64 "z" and one group of five: the group takes the line to 69.
  std::string zeros(64 * 4, '\0');
  // The length is tested after a whole group, so a line can pass 65 but not 69: 64 + 5. The
  // previous call ended with five characters on an open line, yet 64 "z" fit here, so each call
  // counts its line from zero.
  EXPECT_EQ(Ascii85(zeros + "Man " + "Man ", false, &group), std::string(64, 'z') + "9jqo^\r\n9jqo^");
  // 65 "z": the line ends at 65.
  EXPECT_EQ(Ascii85(std::string(65 * 4, '\0'), false, &group), std::string(65, 'z') + "\r\n");
}

// 0C 97 8E 78 is 4 x 85^4 + 4 x 85^3: the group "%%!!!".  At the start of a line it would read as a
// DSC comment, so a blank, which the decoder skips, goes before it; inside a line it stays as it is.
TEST(PsEncodeTest, Ascii85NeverStartsALineWithAPercentSign) {
  const std::string percent("\x0C\x97\x8E\x78", 4);
  PsAscii85Group group;
  // The three checks place the group first in the output, behind another group, and first after a
  // line end.
  EXPECT_EQ(Ascii85(percent, false, &group), " %%!!!");
  EXPECT_EQ(Ascii85("Man " + percent, false, &group), "9jqo^%%!!!");
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += "Man ";
  std::string line65;
  for (int i = 0; i < 13; ++i) line65 += "9jqo^";
  EXPECT_EQ(Ascii85(thirteen + percent, false, &group), line65 + "\r\n %%!!!");
}

TEST(PsEncodeTest, Ascii85StaysWithinItsStatedSize) {
  for (size_t count : {0u, 1u, 3u, 4u, 5u, 51u, 52u, 53u, 1000u, 1024u}) {
    for (uint32_t pending = 0; pending < 4; ++pending) {
      // Builds a group with bytes already pending, held at the low end: two pending give 0x010203
      // >> 8 = 0x0102. The stated size takes only the new byte count, so it must also cover up to
      // three such bytes.
      PsAscii85Group group{pending, pending == 0 ? 0u : 0x010203u >> (8 * (3 - pending))};
      std::vector<uint8_t> in(count, 0xFE);
      std::vector<uint8_t> out(PsAscii85MaxSize(count) + 8, 0xEE);
      size_t length = PsEncodeAscii85(in.data(), count, true, &group, out.data());
      EXPECT_LE(length, PsAscii85MaxSize(count)) << count << " " << pending;
      // 0xEE is not a character this encoding writes, so a change here shows a write beyond the
      // stated size.
      EXPECT_EQ(out[PsAscii85MaxSize(count)], 0xEE);
    }
  }
}

TEST(PsEncodeTest, QuotingTakesExactlyTheProtocolBytes) {
  struct Case {
    uint8_t byte;
    std::string text;
  };
  // Each listed byte becomes 0x01 followed by the byte with 0x40 added: 0x1B gives 0x01 0x5B. 0x01
  // is itself in the list, as otherwise a data byte 0x01 would read as the start of a pair.
  const Case quoted[] = {{0x01, "\x01\x41"}, {0x03, "\x01\x43"}, {0x04, "\x01\x44"},
                         {0x05, "\x01\x45"}, {0x11, "\x01\x51"}, {0x13, "\x01\x53"},
                         {0x14, "\x01\x54"}, {0x1B, "\x01\x5B"}, {0x1C, "\x01\x5C"}};
  int quotedCount = 0;
  // Goes through every byte value, so a byte quoted without being in the table fails just as a
  // missed one does.
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    uint8_t out[2];
    std::string text(reinterpret_cast<char*>(out), PsQuoteBinary(&byte, 1, out));
    std::string expected(1, static_cast<char>(byte));
    for (const Case& c : quoted) {
      if (c.byte == byte) expected = c.text;
    }
    EXPECT_EQ(text, expected) << b;
    quotedCount += text.size() == 2;
  }
  EXPECT_EQ(quotedCount, 9);
  const uint8_t run[] = {'A', 0x04, 0x00, 0x1B, 0x80, 0x02};
  uint8_t out[2 * sizeof run];
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), PsQuoteBinary(run, sizeof run, out)),
            std::string("A\x01\x44\x00\x01\x5B\x80\x02", 8));
}

}  // namespace

namespace {

TEST(PsEncodeTest, StringLiteralsCarryEveryByteAsData) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // Parentheses and backslashes get a backslash; control bytes, 0x7F and the bytes above it become
  // octal escapes. These always have three digits, so a digit that follows in the text cannot be
  // read as part of the escape. 0xE6 is 3 x 64 + 4 x 8 + 6, hence \346. A percent sign needs
  // nothing, since it starts no comment inside a string.
  const Case cases[] = {
      {"", "()"},
      {"Plain", "(Plain)"},
      {"Heavy (160g", "(Heavy \\(160g)"},
      {"a)b", "(a\\)b)"},
      {"back\\slash", "(back\\\\slash)"},
      {"50% Recycled", "(50% Recycled)"},
      {"Card #1B", "(Card #1B)"},
      {"%%EOF", "(%%EOF)"},
      {std::string("a\x1b%-12345X", 10), "(a\\033%-12345X)"},
      {"line\r\nend", "(line\\015\\012end)"},
      {std::string("\x00\x04\x7f", 3), "(\\000\\004\\177)"},
      {"\xe6\x97\xa5", "(\\346\\227\\245)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    std::vector<uint8_t> out(PsStringLiteralMaxSize(c.text.size()));
    const size_t n = PsEncodeStringLiteral(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), out.data());
    ASSERT_LE(n, out.size());
    out.resize(n);
    EXPECT_EQ(Bytes(out), c.literal);
  }
  // The largest promise is kept: every byte written as an octal escape.
  const std::string controls(64, '\x01');
  std::vector<uint8_t> out(PsStringLiteralMaxSize(controls.size()));
  // Four characters for each byte and two parentheses: 64 x 4 + 2 = 258. Equality is asked for
  // here, so the stated size may be neither too small nor too generous.
  EXPECT_EQ(PsEncodeStringLiteral(reinterpret_cast<const uint8_t*>(controls.data()), controls.size(), out.data()),
            out.size());
}

}  // namespace
