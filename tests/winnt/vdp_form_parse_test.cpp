// The PostScript private escapes' buffers and the variable-data forms' texts as functions of the
// caller's buffers: the 76-byte form record, names, numbers and the texts sent to the printer.
#include "winnt/device_nt_escape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A form record as an application fills it: size 76, the name at 4, intent and box at 38..47,
// the matrix at 52.
std::vector<uint8_t> Record(const std::string& name, std::vector<float> matrix = {1, 0, 0, 1, 0, 0}) {
  // Bytes the record does not define, 2 to 3 and 48 to 51, keep the filler 0xCC, so a reader that
  // picks a field up from the wrong place sees neither zero nor a plausible value.
  std::vector<uint8_t> record(76, 0xCC);
  record[0] = 76;
  record[1] = 0;
  // Clearing bytes 4 to 37 gives a name shorter than 34 bytes its terminating NUL; a name of 34
  // bytes leaves no room for one.
  std::memset(&record[4], 0, 34);
  std::memcpy(&record[4], name.data(), std::min<size_t>(name.size(), 34));
  const uint16_t words[] = {2, 10, 20, 300, 400};
  std::memcpy(&record[38], words, sizeof words);
  // Six floats are copied, so a matrix passed in must have at least six elements.
  std::memcpy(&record[52], matrix.data(), 24);
  return record;
}

TEST(VdpFormRecord, ReadsItsFieldsAndRefusesShortOrMisSizedRecords) {
  std::vector<uint8_t> record = Record("Logo", {1, 0, 0, 1, 100.25f, 200});
  GVdpFormRecord form;
  ASSERT_TRUE(ReadVdpFormRecord(record.data(), 76, &form));
  EXPECT_EQ(form.name, "Logo");
  EXPECT_TRUE(form.terminated);
  EXPECT_EQ(form.intent, 2);
  EXPECT_EQ(form.box[0], 10);
  EXPECT_EQ(form.box[3], 400);
  EXPECT_FLOAT_EQ(form.matrix[4], 100.25f);
  EXPECT_FLOAT_EQ(form.matrix[5], 200.0f);
  // A longer buffer is read as far as the record goes.
  record.resize(90, 0);
  // The size word still says 76, so the 14 bytes added at the end are no part of the record.
  EXPECT_TRUE(ReadVdpFormRecord(record.data(), 90, &form));

  struct Case {
    const char* name;
    uint32_t cjIn;
    uint16_t sizeWord;
    bool read;
  };
  // Both the buffer length and the size word must hold: "size word 77" has a buffer long enough
  // for its claim and is still refused, because the word must be exactly 76.
  const Case cases[] = {
      {"exact", 76, 76, true},         {"one byte short", 75, 76, false}, {"size word 75", 76, 75, false},
      {"size word 77", 77, 77, false}, {"empty", 0, 76, false},           {"two bytes", 2, 76, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Record("Logo");
    bytes[0] = static_cast<uint8_t>(c.sizeWord);
    // The copy is exactly cjIn bytes long, so the reader gets no spare bytes behind a short
    // buffer; for 77 the resize below adds one zero byte.
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + std::min<size_t>(c.cjIn, bytes.size()));
    exact.resize(c.cjIn);
    EXPECT_EQ(ReadVdpFormRecord(exact.empty() ? nullptr : exact.data(), c.cjIn, &form), c.read);
  }
  EXPECT_FALSE(ReadVdpFormRecord(nullptr, 76, &form));

  // A name that fills its 34 bytes without a NUL is read as those bytes, unterminated.
  std::vector<uint8_t> full = Record(std::string(34, 'A'));
  // The byte after the full name is the intent's low byte, 2, so a reader that looked for a NUL
  // beyond byte 37 would return a longer name.
  ASSERT_TRUE(ReadVdpFormRecord(full.data(), 76, &form));
  EXPECT_EQ(form.name, std::string(34, 'A'));
  EXPECT_FALSE(form.terminated);
}

TEST(VdpFormName, OnlyPlainFileNamesAreTakenAsTheyAre) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // The name goes into PostScript text both as a literal, /Logo, and inside a string,
  // (%disk0%QX_VDP1.0/Logo.ps). A space or "%" would end the literal, a ")" would end the string,
  // and "/" or ".." would change the path. The longest accepted name is 32 characters.
  const Case cases[] = {
      {"Logo", true},
      {"a_b-c.1", true},
      {std::string(32, 'x'), true},
      {std::string(33, 'x'), false},
      {"", false},
      {"two words", false},
      {"../other", false},
      {"a..b", false},
      {"dir/name", false},
      {"x) run (", false},
      {"x%", false},
      {"na\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableVdpFormName(c.name), c.accepted) << c.name;
  EXPECT_EQ(VdpGeneratedFormName(0), "QXVDPFORM0");
  EXPECT_EQ(VdpGeneratedFormName(65535), "QXVDPFORM65535");
}

TEST(VdpFormName, GeneratedNameAndEndAnswerAreWrittenIntoTheRecord) {
  std::vector<uint8_t> record = Record("bad name");
  WriteVdpFormName(record.data(), "QXVDPFORM3");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[4])), "QXVDPFORM3");
  EXPECT_EQ(record[38], 2) << "the intent after the name field is untouched";

  std::vector<uint8_t> out(76, 0xEE);
  // One byte too few refuses the answer as a whole: the buffer keeps its filler instead of
  // receiving part of a record.
  EXPECT_FALSE(WriteVdpEndAnswer(out.data(), 75, "Logo"));
  EXPECT_EQ(out, std::vector<uint8_t>(76, 0xEE));
  EXPECT_FALSE(WriteVdpEndAnswer(nullptr, 76, "Logo"));
  ASSERT_TRUE(WriteVdpEndAnswer(out.data(), 76, "Logo"));
  std::vector<uint8_t> expected(76, 0xEE);
  expected[0] = 76;
  expected[1] = 0;
  // Five bytes take in the NUL. Bytes 36 and 37, set next, lie inside the 34-byte name field of
  // the request record, so in the answer a 32-character name, at 4 to 35, ends just before them.
  // All other bytes must stay 0xEE.
  std::memcpy(&expected[4], "Logo", 5);
  expected[36] = 0x00;
  expected[37] = 0x06;
  EXPECT_EQ(out, expected);
}

TEST(VdpFormQuery, WritesTheLowHalfOfTheWordWhenThereIsRoom) {
  uint8_t out[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(WriteVdpQueryAnswer(0x0407, out, 1));
  EXPECT_EQ(out[0], 0xEE);
  // The low byte comes first, so 0x0407 is stored as 07 04; the third byte shows that no more than
  // two are written.
  ASSERT_TRUE(WriteVdpQueryAnswer(0x0407, out, 2));
  EXPECT_EQ(out[0], 0x07);
  EXPECT_EQ(out[1], 0x04);
  EXPECT_EQ(out[2], 0xEE);
}

TEST(VdpFormatNumber, SignIntegerAndFourDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // A number starts with a space or a minus and ends with a space, so neighbours cannot run
  // together. Whole values have no decimals; others have four, with zeros kept (0.05 gives .0500)
  // and a zero integer part left out (-0.5 gives -.5000).
  const Case cases[] = {
      {1, " 1 "},  {-0.5, "-.5000 "}, {0.0005, " .0005 "}, {12.25, " 12.2500 "},  {0, " 0 "}, {100.25, " 100.2500 "},
      {-3, "-3 "}, {0.05, " .0500 "}, {2.125, " 2.1250 "}, {-7.0625, "-7.0625 "},
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(VdpFormatNumber(c.value, &text)) << c.value;
    EXPECT_EQ(text, c.text) << c.value;
  }
  // The old text shows that a refused number clears the output rather than leaving the previous
  // value in it.
  std::string text = "left";
  EXPECT_FALSE(VdpFormatNumber(1e12, &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(VdpFormatNumber(std::nan(""), &text));
}

TEST(VdpFormTexts, BeginTextIsTheStoreProcedureTheFormAndItsFile) {
  // STORE copies what follows it in the job to a file until the SubFileDecode filter meets
  // %%VDP_ENDFORM, which is the text kVdpEndText sends. The final "/" is completed by the form
  // name that comes next.
  const std::string store =
      "            /STORE % <pathname> store -\n"
      "            {\n"
      "                /tempstr 2024 string def\n"
      "                /tmpfile exch (w)file def\n"
      "                /srcfile currentfile 0 (%%VDP_ENDFORM) /SubFileDecode filter def\n"
      "                {\n"
      "                    srcfile tempstr readstring\n"
      "                    {tmpfile exch writestring}\n"
      "                    {dup length 0 ne\n"
      "                        {tmpfile exch writestring}\n"
      "                        {pop}ifelse\n"
      "                        tmpfile flushfile tmpfile closefile\n"
      "                        srcfile closefile exit\n"
      "                    }ifelse\n"
      "                }loop\n"
      "            } bind def\n"
      "            \n"
      "            /nfexec { /Form findresource /QX_execform where {pop QX_execform}\n"
      "                {execform}ifelse } bind def\n"
      "            \n"
      "            /";
  // Blanks in the literal count, so its length is checked before the longer comparison relies on
  // it.
  ASSERT_EQ(store.size(), 795u);
  const uint16_t box[4] = {0, 0, 612, 792};
  // The showpage line comes after STORE, so it becomes the start of the stored file. When
  // PaintProc runs that file, the empty showpage is defined in the dictionary opened by "1 dict
  // begin" and goes away with its "end", leaving the page's own showpage in force.
  const std::string expected = store +
                               "Logo\n<<\n /FormType 1\n /Matrix [ 1 0 0 1 0 0 ]\n /FormIntent 2\n"
                               "  /PaintProc\n {\n    begin\n     1 dict begin\n     gsave\n"
                               "     (%disk0%QX_VDP1.0/Logo.ps) run\n     grestore\n     end\n    end\n } bind\n"
                               " /BBox [ 0 0 612 792 ]\n>> /Form defineresource pop\n"
                               "(%disk0%QX_VDP1.0/Logo.ps) STORE\n\n  /showpage {} def\n";
  EXPECT_EQ(VdpBeginText("Logo", 2, box), expected);
  // An intent outside 1-3 is written as 0.
  EXPECT_NE(VdpBeginText("Logo", 7, box).find(" /FormIntent 0\n"), std::string::npos);
  EXPECT_NE(VdpBeginText("Logo", 3, box).find(" /FormIntent 3\n"), std::string::npos);
}

TEST(VdpFormTexts, PlaceDeleteAndEndTexts) {
  const float matrix[6] = {1, 0, 0, 1, 100.25f, 200};
  std::string text;
  ASSERT_TRUE(VdpPlaceText("Logo", matrix, &text));
  // Each number brings its own blank on both sides and a separator is added, which makes three
  // blanks between entries. The gsave and grestore pair keeps the matrix from affecting what is
  // drawn later.
  EXPECT_EQ(text, "gsave\n[  1   0   0   1   100.2500   200   ] concat\n/Logo nfexec\ngrestore\n");
  const float bad[6] = {1, 0, 0, 1, 3e10f, 0};
  // One entry that cannot be formatted, here 3e10, fails the whole placement.
  EXPECT_FALSE(VdpPlaceText("Logo", bad, &text));
  // The path must match the one the begin text stores to, or the delete would miss the file.
  EXPECT_EQ(VdpDeleteText("Logo"), "(%disk0%QX_VDP1.0/Logo.ps) deletefile\n");
  EXPECT_STREQ(kVdpEndText, "%%VDP_ENDFORM\n");
}

TEST(PostScriptEscapes, SupportedCodesOnlyWithPostScript) {
  const uint16_t supported[] = {33,   36,   37,   38,    42,    513,   514,   4096, 4097, 4098,
                                4100, 4101, 4105, 4107,  4108,  4109,  4110,  4111, 4112, 4113,
                                4114, 4115, 4116, 22609, 22610, 22611, 22613, 22614};
  for (uint16_t code : supported) {
    EXPECT_TRUE(IsPrivateEscapeSupported(code, true, false)) << code;
    EXPECT_FALSE(IsPrivateEscapeSupported(code, false, false)) << code;
  }
  // Many of these sit right beside supported codes or in gaps between them, such as 4099, 4106 and
  // 22612, so a check by range alone would fail here.
  const uint16_t unsupported[] = {0,   19,   32,   34,   35,   39,   41,    43,    512,
                                  515, 4095, 4099, 4102, 4106, 4117, 22608, 22612, 22615};
  for (uint16_t code : unsupported) EXPECT_FALSE(IsPrivateEscapeSupported(code, true, false)) << code;
  // With the third argument set, PostScript alone is not enough: 37 is now refused while 4115 is
  // still supported.
  EXPECT_FALSE(IsPrivateEscapeSupported(37, true, true));
  EXPECT_TRUE(IsPrivateEscapeSupported(4115, true, true));
}

TEST(PostScriptEscapes, ProcSetNameAnswerFitsTheOutputOrClearsIt) {
  const RWCString name("QX_Standard_Proc");
  char out[20];
  std::memset(out, 'x', sizeof out);
  // The name has 16 characters, so 17 bytes just hold it with its NUL. With 16, only a NUL is
  // written at the front, never a shortened name.
  WriteProcSetNameAnswer(name, out, 17);
  EXPECT_STREQ(out, "QX_Standard_Proc");
  std::memset(out, 'x', sizeof out);
  WriteProcSetNameAnswer(name, out, 16);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x');
  std::memset(out, 'x', sizeof out);
  // With size 0 there is no room even for the NUL, so nothing may be written.
  WriteProcSetNameAnswer(name, out, 0);
  EXPECT_EQ(out[0], 'x');
  // Nothing can be compared after a null output; the call only has to return.
  WriteProcSetNameAnswer(name, nullptr, 20);
}

}  // namespace
