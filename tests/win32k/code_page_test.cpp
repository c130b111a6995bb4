// Code-page conversion: the built-in 1252 and 720, and the other pages through iconv.
#include "os/win32k/eng_code_page.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::u16string ToWide(UINT codePage, const std::string& bytes) {
  std::u16string out(bytes.size() + 4, u'\0');
  INT written = EngMultiByteToWideChar(codePage, &out[0], static_cast<INT>(out.size() * 2), bytes.data(),
                                       static_cast<INT>(bytes.size()));
  EXPECT_GE(written, 0);
  out.resize(written < 0 ? 0 : written / 2);
  return out;
}

std::string FromWide(UINT codePage, const std::u16string& text) {
  std::string out(text.size() * 2 + 4, '\0');
  INT written = EngWideCharToMultiByte(codePage, text.data(), static_cast<INT>(text.size() * 2), &out[0],
                                       static_cast<INT>(out.size()));
  EXPECT_GE(written, 0);
  out.resize(written < 0 ? 0 : written);
  return out;
}

TEST(CodePage1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = ToWide(1252, all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x41], u'A');
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x8C], u'\u0152');
  EXPECT_EQ(wide[0x81], u'\u0081');
  EXPECT_EQ(wide[0x99], u'\u2122');
  EXPECT_EQ(wide[0x9F], u'\u0178');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  EXPECT_EQ(FromWide(1252, wide), all);
  EXPECT_EQ(ToWide(CP_ACP, "\x80"), u"\u20AC");
}

TEST(CodePage1252, UnmappableCharactersBecomeQuestionMarks) { EXPECT_EQ(FromWide(1252, u"a\u4E2Db\u0100"), "a?b?"); }

TEST(CodePageDoubleByte, ShiftJisAndGbkRoundTrip) {
  struct Case {
    UINT codePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {932,
       "\x93\xFA\x96\x7B\x8C\xEA"
       "A",
       u"\u65E5\u672C\u8A9E"
       "A"},                                       // 日本語A
      {932, "\xB1", u"\uFF71"},                    // half-width katakana
      {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},  // 中文
      {949, "\xC7\xD1", u"\uD55C"},                // 한
      {950, "\xA4\xA4", u"\u4E2D"},                // 中
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.codePage, c.bytes), c.text) << c.codePage;
    EXPECT_EQ(FromWide(c.codePage, c.text), c.bytes) << c.codePage;
  }
}

// The OEM pages of the ANSI pages: a letter of each page's script, both ways, and the page
// taken as the machine's OEM page.
TEST(CodePageOem, EachOemPageConvertsItsLetters) {
  struct Case {
    UINT ansi;
    UINT oem;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {1250, 852, "\x88", u"\u0142"},  // ł
      {1251, 866, "\x97", u"\u0427"},  // Ч
      {1251, 855, "\xEA", u"\u0416"},  // Ж
      {1252, 850, "\x81", u"\u00FC"},  // ü
      {1252, 865, "\x9B", u"\u00F8"},  // ø
      {1253, 737, "\x97", u"\u03A9"},  // Ω
      {1254, 857, "\xA7", u"\u011F"},  // ğ
      {1255, 862, "\x80", u"\u05D0"},  // א
      {1257, 775, "\xD0", u"\u0105"},  // ą
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    EXPECT_EQ(ToWide(c.oem, c.bytes), c.text);
    EXPECT_EQ(FromWide(c.oem, c.text), c.bytes);
    ASSERT_TRUE(EngHostSetCodePages(c.ansi, c.oem));
    EXPECT_EQ(ToWide(CP_OEMCP, c.bytes), c.text);
  }
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

// The Vietnamese page holds a letter back until it knows whether a combining mark follows: the
// last letter of a text, a text of one letter and a letter before a byte the page leaves
// undefined all come out; a letter with its mark comes out as one character and goes back as
// the two bytes.
TEST(CodePageVietnamese, EveryLetterComesOutAndThePageIsTaken) {
  EXPECT_EQ(ToWide(1258, "A"), u"A");
  EXPECT_EQ(ToWide(1258, "Ha Noi"), u"Ha Noi");
  EXPECT_EQ(ToWide(1258, "\xD0\xE2"), u"\u0110\u00E2");  // Đâ
  EXPECT_EQ(ToWide(1258, "Vi\xD2t"), u"V\u1EC9t");       // ỉ: i and the hook above
  EXPECT_EQ(FromWide(1258, u"V\u1EC9t"), "Vi\xD2t");
  EXPECT_EQ(ToWide(1258, "a\x81"), u"a?");
  ASSERT_TRUE(EngHostSetCodePages(1258, 1258));
  EXPECT_EQ(ToWide(CP_ACP, "x"), u"x");
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

// The Arabic OEM page 720 has a table of our own: its letters, marks, Latin letters and box
// characters both ways, the bytes it leaves undefined as the C1 controls of their number, every
// byte round-tripping, and the page taken with 1256.
TEST(CodePage720, ItsTableConvertsBothWays) {
  const std::string bytes = "\x98\x9F\xA0\xE9\xEF\x91\x82\x9C\xC9\xFF";
  const std::u16string text = u"\u0621\u0627\u0628\u0644\u064A\u0651\u00E9\u00A3\u2554\u00A0";
  EXPECT_EQ(ToWide(720, bytes), text);
  EXPECT_EQ(FromWide(720, text), bytes);
  EXPECT_EQ(ToWide(720, "\x80\x8D\x90"), u"\u0080\u008D\u0090");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(FromWide(720, ToWide(720, all)), all);
  EXPECT_EQ(FromWide(720, u"\u00FC\u0410"), "??");
  ASSERT_TRUE(EngHostSetCodePages(1256, 720));
  EXPECT_EQ(ToWide(CP_OEMCP, "\x9F"), u"\u0627");
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

TEST(CodePageDoubleByte, TruncatedLeadByteBecomesQuestionMark) { EXPECT_EQ(ToWide(932, "A\x93"), u"A?"); }

TEST(CodePageServices, ErrorsAndBufferSizes) {
  char16_t wide[4];
  EXPECT_EQ(EngMultiByteToWideChar(12345, wide, 8, "a", 1), -1);
  EXPECT_EQ(EngMultiByteToWideChar(1252, wide, 2, "ab", 2), -1);
  EXPECT_EQ(EngMultiByteToWideChar(1252, wide, 8, "a", -1), -1);
  char narrow[2];
  // A double-byte character needs both bytes or nothing.
  EXPECT_EQ(EngWideCharToMultiByte(932, u"\u65E5", 2, narrow, 1), -1);
  EXPECT_EQ(EngWideCharToMultiByte(932, u"\u65E5", 2, narrow, 2), 2);
  EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0x93);

  char16_t text[3] = {};
  ULONG written = 99;
  EngMultiByteToUnicodeN(text, 4, &written, "abc", 3);  // room for two characters
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(text[1], u'b');
  char bytes[8] = {};
  EngUnicodeToMultiByteN(bytes, sizeof bytes, &written, u"\u20ACx", 4);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(std::string(bytes, 2), "\x80x");

  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 1252);
  EXPECT_EQ(oem, 437);
}

}  // namespace
