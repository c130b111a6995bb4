// Importing PFM and PCM files: symbol sets from the selection command and the character set,
// PCL XL style entries, the extension block's place, the record made, refused and damaged files,
// the system font from the font manager, cartridges, and the folder scanner.
#include "ui/core/font_file.h"
#include "os/win32/modules.h"
#include "os/win32/profile.h"
#include "os/win32/user.h"
#include "tests/ui/font_file_builder.h"
#include "tests/ui/font_storage_fixture.h"
#include "ui/core/font_file_scanner.h"
#include "ui/core/font_storage_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the font manager's stand-in answers, and what it was given.
struct FontManagerDouble {
  std::string name;
  // Returned to the caller as it stands; 0 lets the answered name count, while the failure test
  // uses 5 to make the import fall back on the PFM's face name.
  int32_t result = 0;
  uint32_t detail = 0;
  int calls = 0;
  std::u16string path;
  // Starts at -1, which is neither of the two values the tests expect, so a stale or missing call
  // can't pass for a real 0 or 1.
  int32_t addPointSize = -1;
} fontManager;

}  // namespace

// Stands outside the unnamed namespace and has C linkage, so code outside this file can reach it
// under its plain name. It counts the call and notes its arguments before it checks the buffer, so
// a call that ends in -99 is still recorded.
extern "C" int32_t UiTestPfmToFont(uint32_t* detail, const WCHAR* pfmPath, char* name, uint32_t nameSize,
                                   uint32_t* secondDetail, int32_t addPointSize) {
  ++fontManager.calls;
  fontManager.path = pfmPath;
  fontManager.addPointSize = addPointSize;
  // The buffer arrives zeroed.
  for (uint32_t i = 0; i < nameSize; ++i) {
    if (name[i] != 0) return -99;
  }
  // Pads the rest of the buffer with zeros, but writes no NUL if the name is nameSize characters
  // or longer, so test names have to stay shorter than that.
  std::strncpy(name, fontManager.name.c_str(), nameSize);
  *detail = fontManager.detail;
  *secondDetail = 0;
  return fontManager.result;
}

namespace {

using fontfiletest::MakePcm;
using fontfiletest::MakePfm;
using fontfiletest::PfmFields;
using fontfiletest::PfmLayout;
using fontfiletest::Put32;
using fontstoragetest::FontStorageTest;

// Plays the part of the printer language's check: an escape character anywhere in the text is
// enough, and an empty text fails. Whether the command really selects a font is left to the reader
// under test.
bool EscapeTest(const RWCString& text) { return text.std().find('\x1b') != std::string::npos; }

// Passes the byte count along, so NULs inside the file don't end it. Callers hand in temporaries
// and look at the content afterwards, so the content has to hold its own copies of the strings.
GPfmContent Read(const std::string& bytes) {
  return ReadPfmContent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), EscapeTest);
}

TEST(PfmContent, SymbolSetsAndSelection) {
  struct Case {
    const char* what;
    std::string escape;
    uint8_t charSet;
    bool xlStyle;
    std::string selection;
    // The designation's code comes first, then the character set's, and equal codes are listed
    // once: 19U gives 210 and character set 2 gives 5, so {210, 5}, while 19M with character set 2
    // gives just {5}. A designation missing from the table adds nothing. The two PCL XL cases
    // without a designation get 207 at the end.
    std::vector<uint16_t> codes;
  };
  // Holds no NUL of its own; the cases append it with + '\0', because a NUL written inside the
  // literal would end the string when it is converted.
  const std::string pcl = "\x1b(19U\x1b(s0p10h0s0b4099T";
  const Case cases[] = {
      {"19U and character set 0", pcl + '\0', 0, false, pcl, {210}},
      {"19M and character set 2", std::string("\x1b(19M\x1b(s1p") + '\0', 2, false, "\x1b(19M\x1b(s1p", {5}},
      {"a designation unlike the character set", pcl + '\0', 2, false, pcl, {210, 5}},
      {"a designation the table lacks", std::string("\x1b(4Q\x1b(s1p") + '\0', 238, false, "\x1b(4Q\x1b(s1p", {208}},
      {"9R and character set 204", std::string("\x1b(9R") + '\0', 204, false, "\x1b(9R", {209}},
      {"PCL XL behind the marker",
       std::string("plain") + '\0' + "~XL~\x1b!Corvane!Tallow!12" + '\0',
       0,
       true,
       "Tallow",
       {210, 207}},
      {"PCL XL in the command itself", std::string("\x1b!a!Tallow") + '\0', 161, true, "Tallow", {211, 207}},
      {"PCL XL with a designation", std::string("\x1b!a!X19U!b") + '\0', 2, true, "X19U", {210, 5}},
      {"a command without its NUL", "\x1b(19U", 0, false, "\x1b(19U", {210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PfmFields fields;
    // The builder puts these bytes last in the file, so in the case without a NUL the command has
    // to end where the file does.
    fields.escape = c.escape;
    fields.charSet = c.charSet;
    const GPfmContent content = Read(MakePfm(fields));
    ASSERT_EQ(content.error, GPfmError::none);
    EXPECT_TRUE(content.recognised);
    EXPECT_EQ(content.faceName.std(), "Tallow");
    EXPECT_EQ(content.xlStyle, c.xlStyle);
    // For a PCL XL entry this is the text behind the second '!', up to the next '!' or the NUL:
    // "!Corvane!Tallow!12" gives "Tallow".
    EXPECT_EQ(content.selection.std(), c.selection);
    EXPECT_EQ(content.symbolSets, c.codes);
  }
}

TEST(PfmContent, DesignationAndCharacterSetTables) {
  // Unknown designations give 0, and so does an empty one. The row of twenty nines is too large
  // for 64 bits, so a number that wrapped round while being read could not be relied on to miss
  // the table.
  const std::pair<const char*, uint16_t> designations[] = {
      {"5T", 212},  {"9E", 208},  {"9G", 211},  {"9H", 213},  {"9R", 209},  {"9V", 214},
      {"14L", 7},   {"18C", 203}, {"18H", 216}, {"18N", 207}, {"18T", 206}, {"19H", 205},
      {"19K", 202}, {"19L", 215}, {"19M", 5},   {"19T", 201}, {"19U", 210}, {"20C", 204},
      {"579L", 6},  {"581L", 8},  {"0N", 0},    {"8U", 0},    {"", 0},      {"99999999999999999999U", 0}};
  for (const auto& d : designations) {
    // The second command behind the designation shows that reading stops at the designation's
    // letter. With true as the second argument the same designation is expected behind an 'X'
    // instead of the escape sequence.
    EXPECT_EQ(SymbolSetCodeOfDesignation(std::string("\x1b(") + d.first + "\x1b(s1p", false), d.second) << d.first;
    EXPECT_EQ(SymbolSetCodeOfDesignation(std::string("X") + d.first, true), d.second) << d.first;
  }
  // These codes also occur among the designations above, which is how a matching pair such as 19K
  // and character set 128, both 202, can shrink to one entry in a font's list. Character sets 0
  // and 255 share 210.
  const std::pair<uint8_t, uint16_t> charSets[] = {
      {2, 5},     {128, 202}, {129, 205}, {130, 216}, {134, 204}, {136, 206}, {161, 211}, {162, 212},
      {177, 213}, {178, 214}, {186, 215}, {204, 209}, {222, 201}, {238, 208}, {0, 210},   {255, 210}};
  for (const auto& c : charSets) EXPECT_EQ(SymbolSetCodeOfCharSet(c.first), c.second) << int(c.first);
}

TEST(PfmContent, ExtensionBlockFollowsTheWidthTable) {
  struct Case {
    const char* what;
    uint8_t pitchFamily;
    std::string device;
    uint8_t first;
    uint8_t last;
    size_t extension;
  };
  // The widths take two bytes per character step: 32 to 255 puts the block at 121 + 2 * 223 = 567,
  // and 65 to 70 puts it at 131. For the PostScript device it stays at 117 although the pitch bit
  // is set.
  const Case cases[] = {
      {"fixed pitch", 0x30, "PCL", 32, 255, 117},
      {"proportional", 0x31, "PCL", 32, 255, 121 + 2 * 223},
      {"proportional, few characters", 0x21, "PCL", 65, 70, 121 + 2 * 5},
      {"proportional PostScript", 0x31, "PostScript", 32, 255, 117},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PfmFields fields;
    fields.pitchFamily = c.pitchFamily;
    fields.device = c.device;
    fields.firstChar = c.first;
    fields.lastChar = c.last;
    PfmLayout layout;
    const std::string bytes = MakePfm(fields, &layout);
    // Checks the builder before the reader, so that a wrong offset in the test data is not taken
    // for a parsing error.
    ASSERT_EQ(layout.extension, c.extension);
    // The reader is not told the offset. Looking at 117 in the file whose block is at 567 would
    // take width table bytes for the driver information's offset and end in an error.
    const GPfmContent content = Read(bytes);
    EXPECT_EQ(content.error, GPfmError::none);
    EXPECT_EQ(content.postScript, c.device == "PostScript");
  }
}

// Damaged and unusable files are refused, and nothing outside the bytes is read.
TEST(PfmContent, MalformedFiles) {
  PfmLayout at;
  const std::string good = MakePfm(PfmFields(), &at);
  // Works on a copy, so the cases don't add up: each one differs from the good file in the four
  // bytes at the given offset.
  auto patched = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    Put32(bytes, offset, value);
    return bytes;
  };
  auto withEscape = [](const std::string& escape) {
    PfmFields fields;
    fields.escape = escape;
    return MakePfm(fields);
  };
  // From 255 down to 32 the formula gives 121 - 446 = -325. The builder falls back to 117 there,
  // but the reader must refuse the file and not use a negative or wrapped offset.
  PfmFields backwards;
  backwards.pitchFamily = 0x31;
  backwards.firstChar = 255;
  backwards.lastChar = 32;
  // A fixed-pitch file that claims to be proportional: its width table would run past the end.
  std::string wideTable = good;
  // Bytes 90, 95 and 96 are the pitch, first and last character. With 0 to 255 the block would
  // start at 121 + 510 = 631, far behind the end of this 206-byte file.
  wideTable[90] = char(0x31);
  wideTable[95] = char(0);
  wideTable[96] = char(255);
  ASSERT_LT(wideTable.size(), 121u + 2 * 255);
  struct Case {
    const char* what;
    std::string bytes;
    GPfmError error;
    // Turns true once the size and the face name have passed; the device, extension, driver
    // information and command are checked after that, so their errors leave it true.
    bool recognised;
  };
  // Several cases sit right on a limit. A file of exactly kPfmSizeLimit bytes is already too
  // large, and an offset equal to the file size is already outside. The driver information takes
  // 12 bytes, so starting it 11 before the end, at 195 of 206, leaves it one byte short. Among the
  // commands, "\x1b(1" with three characters is too short, while "\x1b(9R" with four is accepted
  // in the test above.
  const Case cases[] = {
      {"64535 bytes", good + std::string(kPfmSizeLimit - good.size(), '\0'), GPfmError::tooLarge, false},
      {"empty", "", GPfmError::tooShort, false},
      {"a header cut short", good.substr(0, 116), GPfmError::tooShort, false},
      {"face at the end", patched(105, uint32_t(good.size())), GPfmError::faceOutside, false},
      {"face far outside", patched(105, 0xFFFFFFFF), GPfmError::faceOutside, false},
      {"device outside", patched(101, uint32_t(good.size())), GPfmError::deviceOutside, true},
      {"width table behind the end", wideTable, GPfmError::extensionOutside, true},
      {"last character before the first", MakePfm(backwards), GPfmError::extensionOutside, true},
      {"driver information outside", patched(at.extension + 22, uint32_t(good.size() - 11)),
       GPfmError::driverInfoOutside, true},
      {"driver information far outside", patched(at.extension + 22, 0xFFFFFFF0), GPfmError::driverInfoOutside, true},
      {"escape offset outside", patched(at.driverInfo + 8, uint32_t(good.size())), GPfmError::driverInfoOutside, true},
      {"no control character", withEscape(std::string("(19U") + '\0'), GPfmError::unusableCommand, true},
      {"a marker cut short", withEscape(std::string("plain") + '\0' + "~XL"), GPfmError::unusableCommand, true},
      {"a marker without a control character after it", withEscape(std::string("p") + '\0' + "~XL~!a!b"),
       GPfmError::unusableCommand, true},
      {"a marker and nothing more", withEscape(std::string("p") + '\0' + "~XL~"), GPfmError::unusableCommand, true},
      {"one '!' only", withEscape(std::string("\x1b!Tallow") + '\0'), GPfmError::unusableCommand, true},
      {"an escape that selects nothing", withEscape(std::string("\x1b&l0O") + '\0'), GPfmError::unusableCommand, true},
      {"too short a selection", withEscape(std::string("\x1b(1") + '\0'), GPfmError::unusableCommand, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GPfmContent content = Read(c.bytes);
    EXPECT_EQ(content.error, c.error);
    EXPECT_EQ(content.recognised, c.recognised);
  }
  // A face without its NUL ends with the file.
  std::string unterminated = good.substr(0, at.escape) + "\x1b(19U";
  // The old command is cut off and five bytes take its place, so the escape offset still points at
  // a valid command. The face now starts two bytes before the end, inside that command, and reads
  // as "9U". The size field in the header still holds the old length, which the reader accepts.
  Put32(unterminated, 105, uint32_t(unterminated.size() - 2));
  const GPfmContent content = Read(unterminated);
  EXPECT_EQ(content.error, GPfmError::none);
  EXPECT_EQ(content.faceName.std(), "9U");
}

TEST(PfmContent, RecordForTheFontList) {
  GPfmContent content;
  content.faceName = "Tallow";
  content.selection = "\x1b(19U";
  content.weight = 700;
  content.italic = 1;
  content.charSet = 2;
  content.pixHeight = 0x2c;
  content.pitchFamily = 0x31;
  content.scalable = true;
  content.symbolSets = {210, 5};
  const std::vector<uint8_t> record = MakePfmRecord(content);
  // The literal is full of NULs, so its length is given: 30 bytes of record, 7 for the name and 6
  // for the selection. Numbers are little-endian; the selection starts at 30 + 7 = 37, written as
  // 0x25.
  const std::string expected(
      "\x1e\0\0\0"  // 26 + 2 x 2
      "\x07\0"      // "Tallow" and its NUL
      "\x1e\0\0\0"  // behind the record
      "\x06\0"      // the selection and its NUL
      "\x25\0\0\0"  // behind the name
      "\xbc\x02"    // weight 700
      "\x01\0"      // italic
      "\x31\x02"    // pitch and family, imported kind
      "\x2c\0"      // pixel height
      "\x02\0\xd2\0\x05\0"
      "Tallow\0"
      "\x1b(19U\0",
      30 + 7 + 6);
  EXPECT_EQ(std::string(record.begin(), record.end()), expected);
}

// Whether an imported font scales is the PFM's own word (dfType bit 0, a vector font): a raster
// font's record carries a kind the renderer takes for fixed-size, matched on its height only;
// a vector one the scalable kind 2.  The device-font bit (0x80) and the other bits say nothing
// of it.
TEST(PfmContent, VectorFontsAreScalableAndRasterFontsFixedSize) {
  struct Case {
    uint16_t type;
    bool scalable;
    uint8_t kind;  // record byte 21
  };
  // 0xFF7E sets all bits of the type except 0 and 7 and still counts as a raster font, so bit 0
  // alone decides.
  const Case cases[] = {
      {0x0000, false, 0}, {0x0080, false, 0}, {0x0081, true, 2}, {0x0001, true, 2}, {0xFF7E, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PfmFields fields;
    fields.type = c.type;
    const GPfmContent content = Read(MakePfm(fields));
    ASSERT_EQ(content.error, GPfmError::none);
    EXPECT_EQ(content.scalable, c.scalable);
    const std::vector<uint8_t> record = MakePfmRecord(content);
    // Stops the case here if the record is too short, since the next line reads byte 21.
    ASSERT_GT(record.size(), 21u);
    EXPECT_EQ(record[21], c.kind);
  }
}

// The import of PFM files from the disk, with the font manager's stand-in in the driver folder.
class PfmFileTest : public FontStorageTest {
 protected:
  void SetUp() override {
    FontStorageTest::SetUp();
    Win32HostAddModuleFolder(TRV_PLUGIN_DIR);
    factory_->drivers_ = Utf8ToUtf16(TRV_PLUGIN_DIR);
    // The UI strings: the font manager's file name and the message of its absence.
    Win32HostAddModuleFolder(std::filesystem::path(TRV_UI_RESOURCE_MODULE).parent_path());
    resources_ = LoadLibraryA(TRV_UI_RESOURCE_MODULE);
    ASSERT_NE(resources_, nullptr);
    factory_->SetModuleHandle(resources_);
    fontManager = FontManagerDouble();
    // The host's list of message boxes isn't emptied between tests; NewBoxes subtracts this count
    // to get the boxes of the current test.
    boxesBefore_ = UserHostMessageBoxes().size();
  }
  void TearDown() override {
    Win32HostClearProfile();
    // TearDown also runs when the assertion in SetUp has failed, and then there is no module to
    // free. The profile is cleared above so that a changed AddPtSizeToName doesn't reach the next
    // test.
    if (resources_) FreeLibrary(resources_);
    FontStorageTest::TearDown();
  }
  // The stream closes when the function returns, so the caller gets the path of a finished file.
  // An existing file of that name is replaced.
  RWWString Put(const std::string& name, const std::string& bytes) {
    const std::string path = temp_.File(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return RWWString(Utf8ToUtf16(path));
  }
  size_t NewBoxes() const { return UserHostMessageBoxes().size() - boxesBefore_; }

  size_t boxesBefore_ = 0;
  HMODULE resources_ = nullptr;
};

TEST_F(PfmFileTest, ImportedFontTakesTheSystemFontName) {
  PfmFields fields;
  fields.weight = 700;
  fields.italic = 1;
  const RWWString path = Put("bold.pfm", MakePfm(fields));
  fontManager.name = "Tallow 12pt";
  GPfmFontFile pfm(path, EscapeTest);
  ASSERT_EQ(pfm.Read(), 1);
  EXPECT_EQ(fontManager.calls, 1);
  EXPECT_EQ(fontManager.path, path.std());
  EXPECT_EQ(fontManager.addPointSize, 1);
  // The font manager's name replaces the face "Tallow"; weight 700 adds " -Bd" and the italic flag
  // adds " -It". The selection below still comes from the PFM.
  EXPECT_EQ(pfm.GetName().std(), u"Tallow 12pt -Bd -It");
  EXPECT_EQ(pfm.GetSelection().std(), u"\x1b(19U\x1b(s0p10h12v0s0b4099T");
  EXPECT_FALSE(pfm.IsSystemFont());
  EXPECT_FALSE(pfm.IsXLStyle());
  ASSERT_NE(pfm.GetRecord(), nullptr);
  // The weight is stored low byte first: 0xBC + (0x02 << 8) = 188 + 512 = 700.
  EXPECT_EQ(pfm.GetRecord()[16] | pfm.GetRecord()[17] << 8, 700);
  EXPECT_EQ(NewBoxes(), 0u);

  // Without point sizes in names, and a name Windows has a family of.
  Win32HostSetProfileString(u"QXFonts", u"AddPtSizeToName", u"0");
  // The family is looked up without the style suffixes: the final name ends in " -Bd -It", and yet
  // the font is expected to count as a system font.
  fontManager.name = "DejaVu Sans";
  GPfmFontFile system(path, EscapeTest);
  ASSERT_EQ(system.Read(), 1);
  EXPECT_EQ(fontManager.addPointSize, 0);
  EXPECT_TRUE(system.IsSystemFont());
  EXPECT_EQ(system.GetName().std(), u"DejaVu Sans -Bd -It");
}

TEST_F(PfmFileTest, FontManagerFailureIsAddedToTheErrorText) {
  const RWWString path = Put("plain.pfm", MakePfm(PfmFields()));
  fontManager.name = "Ignored";
  fontManager.result = 5;
  fontManager.detail = 77;
  GPfmFontFile pfm(path, EscapeTest);
  // A failing font manager doesn't stop the import. The name it wrote is dropped for the PFM's
  // face, and its result and detail go into the error text as "( 5 , 77 )".
  ASSERT_EQ(pfm.Read(), 1);
  EXPECT_EQ(pfm.GetName().std(), u"Tallow");
  EXPECT_EQ(pfm.GetErrorText().std(), u"Tallow ( 5 , 77 ) " + path.std());
}

TEST_F(PfmFileTest, MissingFontManagerIsToldOncePerProcess) {
  // The notice is remembered for the whole process, so an earlier test could have used it up
  // already.
  ResetFontManagerNotice();
  factory_->drivers_ = Utf8ToUtf16(drivers_.Path());
  const RWWString path = Put("plain.pfm", MakePfm(PfmFields()));
  GPfmFontFile first(path, EscapeTest);
  ASSERT_EQ(first.Read(), 1);  // the import goes on
  GPfmFontFile second(path, EscapeTest);
  ASSERT_EQ(second.Read(), 1);
  EXPECT_EQ(fontManager.calls, 0);
  ASSERT_EQ(NewBoxes(), 1u);
  const MessageBoxRecord box = UserHostMessageBoxes().back();
  EXPECT_EQ(box.text,
            u"This driver could not install a system font. Please upgrade your driver with the latest version, "
            u"available on the QX web site.");
  EXPECT_EQ(box.caption, u"Driver Upgrade Required");
  EXPECT_EQ(box.type, 0x10u);  // MB_ICONERROR
}

TEST_F(PfmFileTest, RefusedFilesNameTheFile) {
  PfmFields unusable;
  unusable.escape = std::string("(19U") + '\0';
  std::string faceOutside = MakePfm(PfmFields());
  Put32(faceOutside, 105, 0x7FFFFFFF);
  const std::string good = MakePfm(PfmFields());
  struct Case {
    const char* name;
    std::string bytes;
    bool recognised;
    // Whether the error text can name the face. That needs a file whose face name was read before
    // it was refused; the other two are named by their path alone.
    bool faceInText;
  };
  const Case cases[] = {
      {"large.pfm", good + std::string(kPfmSizeLimit - good.size(), '\0'), false, false},
      {"face.pfm", faceOutside, false, false},
      {"unusable.pfm", MakePfm(unusable), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RWWString path = Put(c.name, c.bytes);
    GPfmFontFile pfm(path, EscapeTest);
    EXPECT_EQ(pfm.Read(), 0);
    EXPECT_EQ(pfm.IsRecognised(), c.recognised);
    EXPECT_EQ(pfm.GetRecord(), nullptr);
    EXPECT_NE(pfm.GetErrorText().std().find(path.std()), std::u16string::npos);
    if (c.faceInText) {
      EXPECT_EQ(pfm.GetErrorText().std(), u"Tallow  (" + path.std() + u")");
    }
  }
  // The font manager comes after the checks, so a refused file installs no system font.
  EXPECT_EQ(fontManager.calls, 0);
  GPfmFontFile missing(RWWString(u"/nonexistent/none.pfm"), EscapeTest);
  EXPECT_EQ(missing.Read(), 0);
}

// Keeps the names in the order they are reported, which the tests compare as well. AddTrueTypeFont
// is the call made for a font that was imported, and it gets the face name, as AddUnsupportedFile
// does; AddDamagedFile gets the path of the cartridge.
struct RecordingReport : GFontImportReport {
  void AddTrueTypeFont(const RWWString& name) override { trueType.push_back(name.std()); }
  void AddUnsupportedFile(const RWWString& name) override { unsupported.push_back(name.std()); }
  void AddDamagedFile(const RWWString& name) override { damaged.push_back(name.std()); }
  std::vector<std::u16string> trueType;
  std::vector<std::u16string> unsupported;
  std::vector<std::u16string> damaged;
};

PfmFields Face(const std::string& face, const std::string& escape = std::string("\x1b(19U") + '\0') {
  PfmFields fields;
  fields.face = face;
  fields.escape = escape;
  return fields;
}

TEST_F(PfmFileTest, CartridgeFillsTheListAndNamesIt) {
  const RWWString path =
      Put("office.pcm", MakePcm("Office Cartridge", {MakePfm(Face("Alder")), MakePfm(Face("Birch"))}));
  GFontStorageList list(6, device_);
  RecordingReport report;
  GPcmFontFile pcm(path, &list, &report, EscapeTest);
  ASSERT_EQ(pcm.Read(), 1);
  EXPECT_EQ(pcm.GetTitle().std(), u"Office Cartridge");
  EXPECT_EQ(list.GetName().std(), u"Office Cartridge");
  EXPECT_EQ(list.GetFontCount(), 2);
  EXPECT_EQ(list.Contains(u"Alder"), 1);
  EXPECT_EQ(list.Contains(u"Birch"), 1);
  EXPECT_EQ(report.trueType, (std::vector<std::u16string>{u"Alder", u"Birch"}));
  EXPECT_TRUE(report.unsupported.empty());
  EXPECT_TRUE(report.damaged.empty());
  EXPECT_EQ(fontManager.calls, 2);
  // The extracted PFMs were named after the template and are gone.
  EXPECT_EQ(fontManager.path.substr(fontManager.path.size() - 4), u".PFM");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"office.pcm"});
}

TEST_F(PfmFileTest, FailingCartridgePfmEndsTheImport) {
  std::string damaged = MakePfm(Face("Ghost"));
  Put32(damaged, 105, 0x7FFFFFFF);
  struct Case {
    const char* what;
    std::vector<std::string> pfms;
    int result;
    std::vector<std::u16string> imported;
    std::vector<std::u16string> unsupported;
    int damaged;
  };
  // The first PFM that fails ends the import: "Cedar" is sound but comes after the unsupported one
  // and is not read. What was imported before stays, and one font is enough for a result of 1.
  const Case cases[] = {
      {"unsupported second",
       {MakePfm(Face("Alder")), MakePfm(Face("Plain", std::string("(19U") + '\0')), MakePfm(Face("Cedar"))},
       1,
       {u"Alder"},
       {u"Plain"},
       0},
      {"damaged first", {damaged, MakePfm(Face("Birch"))}, 0, {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RWWString path = Put("cart.pcm", MakePcm("Cart", c.pfms));
    GFontStorageList list(7, device_);
    RecordingReport report;
    GPcmFontFile pcm(path, &list, &report, EscapeTest);
    EXPECT_EQ(pcm.Read(), c.result);
    EXPECT_EQ(report.trueType, c.imported);
    EXPECT_EQ(report.unsupported, c.unsupported);
    EXPECT_EQ(int(report.damaged.size()), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(report.damaged[0], path.std());
    }
    EXPECT_EQ(list.GetFontCount(), int(c.imported.size()));
    // A cartridge that brought in no font doesn't rename the list, which keeps its default name.
    EXPECT_EQ(list.GetName().std(), c.result ? u"Cart" : u"New Font DIMM");
  }
}

GPcmContent ReadPcm(const std::string& bytes) {
  return ReadPcmContent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(PcmContent, MalformedCartridges) {
  const std::string pfm = MakePfm(PfmFields());
  const std::string good = MakePcm("Title", {pfm, pfm});
  auto patched = [&](std::string bytes, size_t offset, uint32_t value) {
    Put32(bytes, offset, value);
    return bytes;
  };
  std::string zeroSize = good;
  // Clears the low half of the first PFM's size field at 528 + 2. The high half is 0 already in so
  // small a file, so the size becomes 0, and a reader that stepped on by it would stay in place
  // forever.
  fontfiletest::Put16(zeroSize, 16 + 512 + 2, 0);
  std::string untitled = good;
  // Fills the whole title field, so the title must stop at 512 characters and not run on into the
  // first PFM.
  untitled.replace(16, 512, std::string(512, 'T'));
  struct Case {
    const char* what;
    std::string bytes;
    bool header;
    std::string title;
    size_t pfms;
    bool damagedTail;
  };
  // A PFM here has 206 bytes, so the good file has 528 + 412 = 940. Ten bytes less leave the
  // second PFM incomplete: one is found and the tail is damaged. If the header states 734, the
  // list ends there and the second PFM is ignored without damage; if it states too much, the real
  // end counts. In the 20-byte file offset 17 leaves "itl" of the title.
  const Case cases[] = {
      {"sound", good, true, "Title", 2, false},
      {"15 bytes", good.substr(0, 15), false, "", 0, false},
      {"title outside", patched(good, 8, 0xFFFFFF00), true, "", 2, false},
      {"title without a NUL in 512 bytes", untitled, true, std::string(512, 'T'), 2, false},
      {"title without a NUL at the end", patched(good.substr(0, 20), 8, 17), true, "itl", 0, false},
      {"list outside", patched(good, 12, 0xFFFFFF00), true, "Title", 0, false},
      {"a PFM of size 0", zeroSize, true, "Title", 0, true},
      {"a PFM past the end", good.substr(0, good.size() - 10), true, "Title", 1, true},
      {"header larger than the file", patched(good.substr(0, 16 + 512 + pfm.size()), 4, 0xFFFFFFFF), true, "Title", 1,
       false},
      {"header smaller than the file", patched(good, 4, uint32_t(16 + 512 + pfm.size())), true, "Title", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GPcmContent content = ReadPcm(c.bytes);
    EXPECT_EQ(content.headerRead, c.header);
    EXPECT_EQ(content.title.std(), c.title);
    EXPECT_EQ(content.pfms.size(), c.pfms);
    EXPECT_EQ(content.damagedTail, c.damagedTail);
    // Holds for the damaged files too: a range may be cut out of the bytes without a further
    // check.
    for (const GPcmContent::Range& range : content.pfms) EXPECT_LE(range.offset + range.size, c.bytes.size());
  }
}

TEST_F(FontStorageTest, ScannerFindsFontFiles) {
  WriteFile("b.pfm", "12345");
  WriteFile("a.PFM", "123");
  WriteFile("c.pcm", "1");
  // The pattern ignores case, as "a.PFM" is found too, and the names come back in alphabetical
  // order although "b.pfm" was written first.
  GFontFileScanner scanner(RWWString(Utf8ToUtf16(drivers_.Path())), u"*.pfm");
  ASSERT_EQ(scanner.GetCount(), 2);
  EXPECT_EQ(scanner.GetFileName(0).std(), u"a.PFM");
  EXPECT_EQ(scanner.GetFileName(1).std(), u"b.pfm");
  EXPECT_EQ(scanner.GetFilePath(1).std(), Utf8ToUtf16(drivers_.File("b.pfm")));
  EXPECT_TRUE(scanner.GetFileName(2).isNull());
  // GetFileSize matches its own pattern, not the scanner's: "*.pcm" finds a file the list above
  // leaves out. Without a match the size is 0.
  EXPECT_EQ(scanner.GetFileSize(u"b.*"), 5u);
  EXPECT_EQ(scanner.GetFileSize(u"*.pcm"), 1u);
  EXPECT_EQ(scanner.GetFileSize(u"*.ttf"), 0u);
  // A folder that doesn't exist gives an empty list, just like one without matching files.
  GFontFileScanner none(RWWString(Utf8ToUtf16(drivers_.File("missing"))), u"*");
  EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace
