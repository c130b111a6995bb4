// Typed values in the three stream kinds, written and read byte for byte.
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Unsigned elements let expected bytes of 0x80 and above stand in a brace list; where char is
// signed, 0xFF would be a narrowing error there.
typedef std::vector<unsigned char> Bytes;

TEST(BinaryStream, ValuesAreLittleEndianWithDoubledStringLength) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  s.putChar('A');
  s.putUInt16(0x1234);
  s.putInt16(-2);
  s.putInt32(-1);
  s.putUInt32(0xA1B2C3D4);
  s.putString("abc");
  s.putWString(u"\u00e9Z");
  ASSERT_TRUE(s.good());
  // Each integer has its low byte first, so 0x1234 becomes 34 12 and -2 becomes FE FF. The narrow
  // string's count of 3 is written twice before its characters. The wide string has a single count
  // of 2, in 16-bit units rather than bytes, and then each unit low byte first: E9 00 for U+00E9.
  Bytes expected = {'A', 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1, 0x03, 0,   0,
                    0,   0x03, 0,    0,    0,    'a',  'b',  'c',  0x02, 0,    0,    0,    0xE9, 0x00, 'Z', 0x00};
  EXPECT_EQ(out.bytes(), expected);

  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  EXPECT_EQ(r.getChar(), 'A');
  EXPECT_EQ(r.getUInt16(), 0x1234);
  EXPECT_EQ(r.getInt16(), -2);
  EXPECT_EQ(r.getInt32(), -1);
  EXPECT_EQ(r.getUInt32(), 0xA1B2C3D4u);
  EXPECT_EQ(r.getString(), "abc");
  EXPECT_EQ(r.getWString(), u"\u00e9Z");
  EXPECT_TRUE(r.good());
  // All the input is used up by now and the stream was still good, so failure comes from a read
  // past the end, not from reaching it.
  r.getChar();
  EXPECT_TRUE(r.fail());
}

TEST(BinaryStream, FloatIsFourIeeeBytes) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  s.putFloat(1.5f);
  // 1.5f has the bit pattern 0x3FC00000, stored low byte first like the integers.
  EXPECT_EQ(out.bytes(), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  EXPECT_EQ(r.getFloat(), 1.5f);
}

TEST(BinaryStream, MalformedStringsFailWithoutReadingPastTheEnd) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // In the first case both counts are 0x7FFFFFFF, so comparing them with each other can't reject
  // it; only a check against the single byte that remains can. The third case ends inside the
  // first four-byte count.
  const Case cases[] = {
      {"length beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
      {"lengths disagree", {0x02, 0, 0, 0, 0x03, 0, 0, 0, 'a', 'b', 'c'}},
      {"truncated length", {0x02, 0, 0}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    RWMemInBuf in(c.bytes.data(), c.bytes.size());
    RWbistream r(&in);
    EXPECT_EQ(r.getString(), "") << c.name;
    EXPECT_TRUE(r.fail()) << c.name;
  }
}

TEST(BinaryStream, FixedBufferOverflowFailsTheStream) {
  // Six bytes hold the first four-byte integer and leave two, so the second integer can't fit. The
  // failure must show both in the stream and in the buffer.
  char buffer[6];
  RWFixedOutBuf out(buffer, sizeof buffer);
  RWbostream s(&out);
  s.putInt32(1);
  EXPECT_TRUE(s.good());
  s.putInt32(2);
  EXPECT_TRUE(s.fail());
  EXPECT_TRUE(out.overflowed());
}

TEST(PortableStream, NumbersStringsAndWideStrings) {
  RWGrowOutBuf out;
  RWpostream s(&out);
  s.putUInt16(752);
  s.putInt16(-5);
  // The smallest 32-bit value is built by subtraction because 2147483648 doesn't fit a 32-bit int
  // as a literal.
  s.putInt32(-2147483647 - 1);
  s.putUInt32(4294967295u);
  s.putString("abc");
  s.putString("a b");
  s.putWString(u"A\u20ac");
  ASSERT_TRUE(s.good());
  // Numbers end with a newline, but a string is its count, a newline and the quoted text, with
  // nothing after the closing quote; the next count follows it directly. The count is of
  // characters before escaping: "a b" counts 3 although its space takes four characters as \x20.
  // Wide strings are a count and then one decimal number per unit, 8364 being 0x20AC.
  EXPECT_EQ(out.str(), "752\n-5\n-2147483648\n4294967295\n3\n\"abc\"3\n\"a\\x20b\"2\n65\n8364\n");

  RWMemInBuf in(out.data(), out.size());
  RWpistream r(&in);
  EXPECT_EQ(r.getUInt16(), 752);
  EXPECT_EQ(r.getInt16(), -5);
  EXPECT_EQ(r.getInt32(), -2147483647 - 1);
  EXPECT_EQ(r.getUInt32(), 4294967295u);
  EXPECT_EQ(r.getString(), "abc");
  EXPECT_EQ(r.getString(), "a b");
  EXPECT_EQ(r.getWString(), u"A\u20ac");
  EXPECT_TRUE(r.good());
}

TEST(PortableStream, CharacterEscapes) {
  struct Case {
    unsigned char c;
    const char* text;
  };
  // Braces are written as escaped square brackets. The samples '!' and '~' stand for themselves,
  // while their neighbours, space and 0x7F, need two lower-case hex digits.
  const Case cases[] = {
      {'\b', "\\b"},  {'\t', "\\t"},   {'\n', "\\n"},   {'\f', "\\f"},   {'\r', "\\r"},   {'"', "\\\""},
      {'\\', "\\\\"}, {'{', "\\["},    {'}', "\\]"},    {'!', "!"},      {'~', "~"},      {'A', "A"},
      {' ', "\\x20"}, {0x00, "\\x00"}, {0x1F, "\\x1f"}, {0x7F, "\\x7f"}, {0x80, "\\x80"}, {0xFF, "\\xff"},
  };
  for (const Case& c : cases) {
    RWGrowOutBuf out;
    RWpostream s(&out);
    s.putChar(static_cast<char>(c.c));
    EXPECT_EQ(out.str(), c.text) << int(c.c);
    RWMemInBuf in(out.data(), out.size());
    RWpistream r(&in);
    // The cast back to unsigned matters where char is signed: 0x80 would otherwise compare as -128
    // with 128.
    EXPECT_EQ(static_cast<unsigned char>(r.getChar()), c.c) << int(c.c);
    EXPECT_TRUE(r.good());
  }
}

TEST(PortableStream, WhiteSpaceBetweenItemsIsSkipped) {
  // The blanks also stand between a string's count and its opening quote, and before an escaped
  // character, so skipping must happen there too and not just before numbers.
  std::string text = "  7\n\n  -3 \t 2\n \"ab\"  \\[";
  RWMemInBuf in(text.data(), text.size());
  RWpistream r(&in);
  EXPECT_EQ(r.getInt32(), 7);
  EXPECT_EQ(r.getInt32(), -3);
  EXPECT_EQ(r.getString(), "ab");
  EXPECT_EQ(r.getChar(), '{');
  EXPECT_TRUE(r.good());
}

TEST(PortableStream, MalformedInputFails) {
  struct Case {
    const char* text;
    bool asString;
  };
  const Case cases[] = {
      {"", false},               // nothing
      {"x\n", false},            // not a number
      {"-\n", false},            // sign alone
      {"99999999999\n", false},  // beyond 32 bits
      {"3\n\"ab\"", true},       // string shorter than its count
      {"2\nab", true},           // no opening quote
      {"2\n\"a\\q\"", true},     // unknown escape
      {"2\n\"a\\xg1\"", true},   // bad hex digit
  };
  for (const Case& c : cases) {
    std::string s(c.text);
    RWMemInBuf in(s.data(), s.size());
    RWpistream r(&in);
    // A failed read must also give back an empty value, so the two characters read before the
    // early closing quote of "ab" don't leak out as a partial result.
    if (c.asString) {
      EXPECT_EQ(r.getString(), "") << c.text;
    } else {
      EXPECT_EQ(r.getInt32(), 0) << c.text;
    }
    EXPECT_TRUE(r.fail()) << c.text;
  }
}

TEST(EndianStream, HeaderThenValuesInTheNamedOrder) {
  RWGrowOutBuf little;
  RWeostream s(&little);
  s.putUInt16(0x0102);
  // Nine header bytes come before the value; the fourth is the byte order, 0 for little and 1 for
  // big. The value's own bytes start at the tenth.
  EXPECT_EQ(little.bytes(), (Bytes{'e', 's', 1, 0, 2, 4, 4, 2, 4, 0x02, 0x01}));

  RWGrowOutBuf big;
  RWeostream b(&big, RWByteOrder::big);
  b.putUInt32(0x01020304);
  EXPECT_EQ(big.bytes(), (Bytes{'e', 's', 1, 1, 2, 4, 4, 2, 4, 1, 2, 3, 4}));
  RWMemInBuf in(big.data(), big.size());
  // The reader is given no byte order and must take it from the header; read in the wrong order,
  // the value would be 0x04030201.
  RWeistream r(&in);
  EXPECT_EQ(r.byteOrder(), RWByteOrder::big);
  EXPECT_EQ(r.getUInt32(), 0x01020304u);
  EXPECT_TRUE(r.good());
}

TEST(EndianStream, ForeignHeaderFails) {
  const Bytes cases[] = {
      {'e', 's', 1, 0, 2, 8, 8, 2, 8},  // 64-bit sizes
      {'e', 's', 2, 0, 2, 4, 4, 2, 4},  // format version
      {'e', 's', 1, 5, 2, 4, 4, 2, 4},  // byte order
      {'x', 's', 1, 0, 2, 4, 4, 2, 4}, {'e', 's', 1},
  };
  for (const Bytes& header : cases) {
    RWMemInBuf in(header.data(), header.size());
    RWeistream r(&in);
    // No value is requested first, so the header must already have been read and checked when the
    // stream is constructed.
    EXPECT_TRUE(r.fail());
  }
}

}  // namespace
