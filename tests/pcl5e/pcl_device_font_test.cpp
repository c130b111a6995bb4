// Printer-resident fonts and the font look-up of PCL text: the symbol-set command of every
// encoding, the encoding a soft font records, the match rule against the device-font lists,
// the memory charged for a resident font, and the order in which a font's record is found
// (attached, cache, resident font, new soft font).  The printer's lists sit in the printer's
// configuration, which the generator reaches through its parent.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/persistable_number.h"
#include "engine/core/printer.h"
#include "engine/core/string_attribute.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using PclSymbolSet = GL2Fixture;

// Every row of the table by its PCL symbol-set name, and tags without one.
TEST_F(PclSymbolSet, EveryEncodingAsItsSymbolSetCommand) {
  struct Case {
    int32_t encoding;
    const char* bytes;
  };
  const Case cases[] = {
      {1, "\x1b(0A"},   {2, "\x1b(0B"},   {3, "\x1b(19M"},   {4, "\x1b(19U"},   {5, "\x1b(9E"},   {6, "\x1b(5T"},
      {7, "\x1b(9G"},   {8, "\x1b(9H"},   {9, "\x1b(9V"},    {12, "\x1b(19L"},  {14, "\x1b(9R"},  {15, "\x1b(19T"},
      {16, "\x1b(18N"}, {17, "\x1b(19K"}, {18, "\x1b(18C"},  {19, "\x1b(20C"},  {20, "\x1b(19H"}, {21, "\x1b(19H"},
      {22, "\x1b(18H"}, {23, "\x1b(18T"}, {53, "\x1b(579L"}, {54, "\x1b(581L"}, {55, "\x1b(14L"}, {0, "\x1b(0@"},
      {10, "\x1b(0@"},  {11, "\x1b(0@"},  {13, "\x1b(0@"},   {24, "\x1b(0@"},   {52, "\x1b(0@"},  {56, "\x1b(0@"},
      {-1, "\x1b(0@"},
  };
  Start();
  for (const Case& c : cases) {
    generator_->SendSymbolSet(GPcl5e::GetSymbolSetValue(c.encoding));
    EXPECT_EQ(Bytes(), c.bytes) << c.encoding;
  }
  EXPECT_EQ(GPcl5e::GetSymbolSetValue(4), 629);
  EXPECT_EQ(GPcl5e::GetSymbolSetValue(53), 18540);
}

TEST(PclRecordEncoding, CodeMapForGlyphIndicesAndWideEncodings) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},  {1, 2},  {2, 2},  {3, 3},  {4, 4},   {15, 15},
                                               {16, 2}, {17, 2}, {20, 2}, {23, 2}, {24, 24}, {53, 53}};
  for (const auto& c : cases) EXPECT_EQ(GPcl5e::GetRecordEncoding(c.first), c.second) << c.first;
}

GDeviceFontDescription Courier(int32_t scalableKind = 1, int16_t height = 0, int32_t storageKind = 1) {
  return GDeviceFontDescription(RWCString("Courier"), RWCString("#1B(s0p#PITCHh#HEIGHTv0s0b4099T"), 4, {4, 3, 16}, 400,
                                0, GFontInfo::kFamilyModern, 1, scalableKind, height, 0, storageKind);
}

GFontInfo CourierInfo() {
  GFontInfo info;
  info.faceName = RWCString("Courier");
  info.weight = 400;
  info.encoding = GEncoding::kWindowsLatin1;
  info.height = 50;
  info.firstChar = 32;
  info.lastChar = 255;
  info.fixedPitch = 1;
  return info;
}

TEST(PclDeviceFontMatch, RuleByRule) {
  struct Case {
    const char* what;
    void (*change)(GFontInfo&);
    int32_t scalableKind;
    int16_t height;
    int expected;
  };
  const Case cases[] = {
      {"equal scalable font", [](GFontInfo&) {}, 1, 0, 1},
      {"another encoding listed", [](GFontInfo& f) { f.encoding = 3; }, 1, 0, 1},
      {"encoding not listed", [](GFontInfo& f) { f.encoding = 5; }, 1, 0, 0},
      {"Unicode, though listed", [](GFontInfo& f) { f.encoding = GEncoding::kUnicode; }, 1, 0, 0},
      {"other weight", [](GFontInfo& f) { f.weight = 700; }, 1, 0, 0},
      {"italic", [](GFontInfo& f) { f.italic = 1; }, 1, 0, 0},
      {"shorter name", [](GFontInfo& f) { f.faceName = RWCString("Cour"); }, 1, 0, 0},
      {"longer name", [](GFontInfo& f) { f.faceName = RWCString("Courier New"); }, 1, 0, 0},
      {"name in other case", [](GFontInfo& f) { f.faceName = RWCString("COURIER"); }, 1, 0, 0},
      {"scalable at a scale", [](GFontInfo& f) { f.scaleX = GReal(2.0f); }, 1, 0, 1},
      {"fixed size, equal height", [](GFontInfo&) {}, 0, 50, 1},
      {"fixed size, other height", [](GFontInfo&) {}, 0, 51, 0},
      {"fixed size, x scaled", [](GFontInfo& f) { f.scaleX = GReal(1.5f); }, 0, 50, 0},
      {"fixed size, y scaled", [](GFontInfo& f) { f.scaleY = GReal(0.5f); }, 0, 50, 0},
  };
  for (const Case& c : cases) {
    GFontInfo info = CourierInfo();
    c.change(info);
    EXPECT_EQ(GPcl5e::MatchDeviceFont(Courier(c.scalableKind, c.height), info), c.expected) << c.what;
  }
}

// A fixed-size font of an imported DIMM list prints at the height its select string names,
// whatever resolution the job has; without one, at its list height, counted at 300 dpi (the
// printer-font metrics files' resolution).  The text's height is its em height in its own dots.
TEST(PclDeviceFontMatch, ImportedFixedSizeFontsAtTheSizeTheyPrint) {
  struct Case {
    const char* select;
    int16_t listHeight;
    int16_t resolution;
    int16_t height;
    int expected;
  };
  const char* twelve = "\x1b(19U\x1b(s1p12v0s0b16602T";
  const char* unsized = "\x1b(19U\x1b(s0p10h0s0b3T";
  const Case cases[] = {
      {twelve, 44, 300, 50, 1},
      {twelve, 44, 300, 100, 0},
      {twelve, 44, 300, 44, 0},
      {twelve, 44, 600, 100, 1},
      {twelve, 44, 600, 44, 0},
      {twelve, 44, 600, 99, 0},
      {twelve, 44, 1200, 200, 1},
      {twelve, 44, 1200, 100, 0},
      {unsized, 50, 300, 50, 1},
      {unsized, 50, 600, 100, 1},
      {unsized, 50, 1200, 200, 1},
      {unsized, 50, 600, 50, 0},
      {"\x1b(s10V", 0, 300, 42, 1},
      {"\x1b(s10V", 0, 300, 50, 0},
      // Without the text's resolution the heights are compared as they stand.
      {twelve, 44, 0, 44, 1},
  };
  for (const Case& c : cases) {
    const GDeviceFontDescription description(RWCString("Courier"), RWCString(c.select), 4, {4}, 400, 0,
                                             GFontInfo::kFamilyModern, 1, 0, c.listHeight, 0, 4);
    GFontInfo info = CourierInfo();
    info.resolution = c.resolution;
    info.height = c.height;
    EXPECT_EQ(GPcl5e::MatchDeviceFont(description, info), c.expected)
        << c.select << " at " << c.resolution << " dpi, " << c.height << " dots";
  }
}

// The printer prints a fixed-size font at its own size whatever the page's scale: the text is
// matched by the height it comes out at on the sheet.  A list height is rounded to 300-dpi dots,
// the text's height to its own: 10-point text (83 dots at 600 dpi, 167 at 1200) is the
// 42-dot font, within half a dot of each.  A scalable font whose select string names a height prints at that height
// only.
TEST(PclDeviceFontMatch, FixedSizeFontsByTheirHeightOnTheSheet) {
  struct Case {
    const char* select;
    int scalableKind;
    int16_t listHeight;
    int16_t resolution;
    int16_t height;
    float sheetScale;
    int expected;
  };
  const char* twelve = "\x1b(19U\x1b(s1p12v0s0b16602T";
  const char* unsized = "\x1b(19U\x1b(s1p0s0b4148T";
  const char* placeholder = "\x1b(19U\x1b(s1p#HEIGHTv0s0b4148T";
  const Case cases[] = {
      {unsized, 0, 42, 300, 42, 1.0f, 1},
      {unsized, 0, 42, 600, 83, 1.0f, 1},
      {unsized, 0, 42, 1200, 167, 1.0f, 1},
      {unsized, 0, 42, 600, 88, 1.0f, 0},    // 10.5 points
      {unsized, 0, 42, 1200, 175, 1.0f, 0},  // 10.5 points
      {unsized, 0, 42, 600, 167, 0.5f, 1},   // 20 points on a page at 50 %
      {unsized, 0, 42, 600, 83, 0.5f, 0},    // 10 points there are 5 on the sheet
      {unsized, 0, 42, 300, 21, 2.0f, 1},    // 5 points at 200 %
      {twelve, 0, 50, 600, 100, 0.5f, 0},    // 12 points on the page, 6 on the sheet
      {twelve, 0, 50, 600, 200, 0.5f, 1},    // 24 on the page
      {twelve, 0, 50, 300, 79, 0.63f, 1},    // 19 points two pages a sheet
      {twelve, 0, 50, 300, 50, 0.63f, 0},
      {twelve, 0, 50, 1200, 100, 2.0f, 1},  // 6 points at 200 %
      {twelve, 1, 0, 600, 100, 1.0f, 1},    // scalable, named 12 points
      {twelve, 1, 0, 600, 150, 1.0f, 0},
      {placeholder, 1, 0, 600, 150, 0.5f, 1},  // scalable at the text's height: any
      {unsized, 1, 0, 600, 150, 0.5f, 1},
  };
  for (const Case& c : cases) {
    const GDeviceFontDescription description(RWCString("Courier"), RWCString(c.select), 4, {4}, 400, 0,
                                             GFontInfo::kFamilyModern, 1, c.scalableKind, c.listHeight, 0, 4);
    GFontInfo info = CourierInfo();
    info.resolution = c.resolution;
    info.height = c.height;
    EXPECT_EQ(GPcl5e::MatchDeviceFont(description, info, GReal(c.sheetScale)), c.expected)
        << c.select << " (scalable " << c.scalableKind << ") at " << c.resolution << " dpi, " << c.height
        << " dots, page at " << c.sheetScale;
  }
}

TEST(PclDeviceFontMemory, OverheadAndOneKilobytePer256Characters) {
  struct Case {
    uint16_t overhead;
    uint16_t first;
    uint16_t last;
    uint32_t bytes;
  };
  const Case cases[] = {
      {0, 32, 126, 1024},                // 95 characters
      {0, 0, 254, 1024},                 // 255
      {0, 0, 255, 2048},                 // 256: (256 + 255) / 256 = 1 more
      {2, 32, 767, 3072 + 3072},         // 736: (736 + 255) / 256 = 3
      {3, 0, 0xFFFF, (4 + 256) * 1024},  // all 65536 codes
      {1, 100, 50, 2048},                // last below first: no characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GPcl5e::DeviceFontMemory(c.overhead, c.first, c.last), c.bytes) << c.first << "-" << c.last;
  }
}

GDeviceFontDescription Described(const char* name, int32_t storageKind, uint16_t alternateSymbolSet = 0) {
  return GDeviceFontDescription(RWCString(name), RWCString("#1B(s1p#HEIGHTv0s0b4102T"), 4, {4}, 700, 0, 0, 0, 1, 0,
                                alternateSymbolSet, storageKind);
}

// A glyph set is data: its bytes may hold zeros.
const char kTimesGlyphSet[] = {'\x01', '\x00', '\x02'};

// A printer whose configuration holds the device-font lists, with a PCL 5e generator under it:
// a list with Gothic, and a list with Courier, Garamond in mass storage (kind 5) and Times on
// a memory module (kind 4) with an alternate symbol set of 7 and the strings of both maps.
class PclFontRecord : public ::testing::Test {
 protected:
  using TestFontPtr = std::unique_ptr<fonttest::TestFont>;

  void SetUp() override { Install(); }
  void Install(const Pcl5eRigOptions& options = {}) {
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    auto* lists = new GDeviceFontListComposite;
    lists->SetKey(keys::printer::kDeviceFontLists);
    auto* cartridge = new GDeviceFontList(1);
    cartridge->Add(Described("Gothic", 1));
    lists->AddList(cartridge);
    auto* internal = new GDeviceFontList(2);
    internal->Add(Courier());
    internal->Add(Described("Garamond", 5));
    internal->Add(Described("Times", 4, 7));
    auto* shortKeys = new MAssociationList;
    shortKeys->InsertAssociation(
        new MPersistentAssociation(new GPersistableULong(7), new GStringAttribute(RWCString("TimesAlt"), 0)));
    internal->SetShortKeyMap(shortKeys);
    auto* longKeys = new MAssociationList;
    longKeys->InsertAssociation(new MPersistentAssociation(
        new GPersistableULong(4), new GStringAttribute(RWCString(kTimesGlyphSet, sizeof kTimesGlyphSet), 0)));
    internal->SetLongKeyMap(longKeys);
    lists->AddList(internal);
    configuration->AddChild(lists);
    printer_ = new GPrinter(RWCString("Printer"), nullptr, configuration, 353);
    holder_ = GCountedHandle(printer_);
    GPcl5e offered(RWCString("PCL"), nullptr, MakePcl5eConfiguration(options), keys::peripherals::kGenerator);
    ASSERT_EQ(offered.SendToHandler(printer_), kStatusOk);
    generator_ = DynCast<GPcl5e>(printer_->GetGenerator());
    ASSERT_NE(generator_, nullptr);
  }

  // A font of the kind (1 bitmap, 3 TrueType) with the render flags.
  TestFontPtr Font(const GFontInfo& info, uint32_t renderFlags = 0, int16_t kind = 3) {
    GFontInstanceSpec spec;
    spec.weight = info.weight;
    spec.renderFlags = renderFlags;
    return Font(info, spec, kind);
  }
  TestFontPtr Font(const GFontInfo& info, const GFontInstanceSpec& spec, int16_t kind) {
    return TestFontPtr(new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, kind), nullptr));
  }
  uint32_t Available() const { return generator_->GetPrinterMemory().GetAvailable(); }
  GPcl5eDownloadedFontProxy* Lookup(GFont& font, int32_t encoding) {
    GPcl5eDownloadedFontProxy* record = nullptr;
    EXPECT_EQ(generator_->FindFontRecord(&font, encoding, &record), kStatusOk);
    return record;
  }

  GPrinter* printer_ = nullptr;
  GCountedHandle holder_;
  GPcl5e* generator_ = nullptr;
};

// The device layer asks resident fonts for with render flag 2, which the cache keys on.
TEST_F(PclFontRecord, ResidentFontFromThePrintersListsIsChargedCachedAndAttached) {
  auto font = Font(CourierInfo(), GFontInstanceSpec::kResidentFont);
  const uint32_t before = Available();
  GPcl5eDownloadedFontProxy* record = generator_->FindDeviceFont(font.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(font->GetDownloadRecord(), record);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kDeviceFont);
  ASSERT_NE(record->GetDeviceFont(), nullptr);
  EXPECT_EQ(record->GetDeviceFont()->GetName(), RWCString("Courier"));
  // Characters 32-255 with the default overhead of 1 KB: (1 + 1) KB.
  EXPECT_EQ(record->GetBytes(), 2048u);
  EXPECT_EQ(before - Available(), 2048u);

  // An equal font is found in the cache: no second charge.
  auto again = Font(CourierInfo(), GFontInstanceSpec::kResidentFont);
  GPcl5eDownloadedFontProxy* cached = Lookup(*again, GEncoding::kWindowsLatin1);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->GetRecord(), record->GetRecord());
  EXPECT_EQ(before - Available(), 2048u);
}

TEST_F(PclFontRecord, NoResidentFontForBitmapGlyphsOrWithoutMatch) {
  auto bitmapGlyphs = Font(CourierInfo(), GFontInstanceSpec::kBitmapGlyphs);
  EXPECT_EQ(generator_->FindDeviceFont(bitmapGlyphs.get()), nullptr);
  EXPECT_EQ(bitmapGlyphs->GetDownloadRecord(), nullptr);
  GFontInfo bold = CourierInfo();
  bold.weight = 700;
  auto unmatched = Font(bold);
  EXPECT_EQ(generator_->FindDeviceFont(unmatched.get()), nullptr);
  EXPECT_EQ(unmatched->GetDownloadRecord(), nullptr);
  // The second list is searched when the first has no match; the first list's font is found too.
  GFontInfo gothic = CourierInfo();
  gothic.faceName = RWCString("Gothic");
  gothic.weight = 700;
  auto first = Font(gothic);
  GPcl5eDownloadedFontProxy* record = generator_->FindDeviceFont(first.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetDeviceFont()->GetSelectString(), RWCString("#1B(s1p#HEIGHTv0s0b4102T"));
}

TEST_F(PclFontRecord, AttachedValidRecordIsUsedAsItStands) {
  auto font = Font(CourierInfo());
  GPcl5eDownloadedFontProxy* first = Lookup(*font, GEncoding::kWindowsLatin1);
  ASSERT_NE(first, nullptr);
  const uint32_t after = Available();
  EXPECT_EQ(Lookup(*font, GEncoding::kWindowsLatin1), first);
  EXPECT_EQ(Available(), after);
}

TEST_F(PclFontRecord, StaleOrForeignAttachedRecordIsDestroyedAndReplaced) {
  auto font = Font(CourierInfo());
  int destroyed = 0;
  font->SetDownloadRecord(new fonttest::CountedRecord(&destroyed));
  GPcl5eDownloadedFontProxy* record = Lookup(*font, GEncoding::kWindowsLatin1);
  EXPECT_EQ(destroyed, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kDeviceFont);

  // The cache going invalidates its records: the font's record is then replaced.
  record->Invalidate();
  GPcl5eDownloadedFontProxy* replaced = Lookup(*font, GEncoding::kWindowsLatin1);
  ASSERT_NE(replaced, nullptr);
  EXPECT_TRUE(replaced->IsValid());
  EXPECT_EQ(font->GetDownloadRecord(), replaced);
}

// Glyph indices never go to a resident font; a font without a match becomes a soft font
// recording the encoding of its codes.  (The test fonts have no TrueType tables: the soft font
// is a TrueType record without header, capacity 0, and nothing is sent.)
TEST_F(PclFontRecord, SoftFontWhenNoResidentFontServes) {
  struct Case {
    const char* what;
    GFontInfo info;
    int32_t encoding;
    int32_t recordEncoding;
  };
  // Each case a face of its own, since the cache knows a face's record whatever its text.
  auto face = [](const char* name) {
    GFontInfo info = CourierInfo();
    info.faceName = RWCString(name);
    return info;
  };
  const Case cases[] = {
      {"glyph indices in a resident face", CourierInfo(), GEncoding::kGlyphIndex, 2},
      {"Windows Latin 1 text", face("Arial"), GEncoding::kWindowsLatin1, 4},
      {"Unicode text", face("Tahoma"), GEncoding::kUnicode, 2},
      {"symbol text", face("Symbol"), GEncoding::kSymbol, 3},
  };
  for (const Case& c : cases) {
    auto font = Font(c.info);
    GPcl5eDownloadedFontProxy* record = Lookup(*font, c.encoding);
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_EQ(record->GetKind(), GDownloadedFont::kTrueTypeSoftFont) << c.what;
    EXPECT_EQ(record->GetEncoding(), c.recordEncoding) << c.what;
    EXPECT_EQ(font->GetDownloadRecord(), record) << c.what;
  }
}

GFontInfo Face(const char* name, uint16_t weight = 700, uint16_t lastChar = 255) {
  GFontInfo info = CourierInfo();
  info.faceName = RWCString(name);
  info.weight = weight;
  info.lastChar = lastChar;
  return info;
}

// Bitmap fonts 32, TrueType 48, TrueType-only 20; a resident match 8, in mass storage 72;
// 0x80 for styles the printer cannot simulate and for 16-bit codes it cannot parse.
TEST_F(PclFontRecord, FontSupportByKindStyleAndResidentMatch) {
  struct Case {
    const char* what;
    GFontInfo info;
    int16_t kind;
    uint16_t specWeight;
    int32_t specItalic;
    float angle;
    bool wide;
    uint8_t expected;
  };
  GFontInfo italic = Face("Arial", 400);
  italic.italic = 1;
  GFontInfo shiftJis = Face("Mincho", 400);
  shiftJis.encoding = GEncoding::kShiftJis;
  const Case cases[] = {
      {"bitmap font", Face("Arial"), 1, 700, 0, 0, false, 32},
      {"TrueType font", Face("Arial"), 3, 700, 0, 0, false, 48},
      {"outline only", Face("Arial"), 2, 700, 0, 0, false, 20},
      {"resident match", Face("Gothic"), 3, 700, 0, 0, false, 8},
      {"resident in mass storage", Face("Garamond"), 1, 700, 0, 0, false, 72},
      {"memory module is mass storage", Face("Times"), 1, 700, 0, 0, false, 72},
      {"outline-only fonts are not matched", Face("Gothic"), 2, 700, 0, 0, false, 20},
      {"simulated bold", Face("Arial", 400), 3, 700, 0, 0, false, 0x80},
      {"simulated bold, wide", Face("Arial", 400), 3, 700, 0, 0, true, 48},
      {"simulated italic", Face("Arial", 400), 3, 400, 1, 0, false, 0x80},
      {"italic face asked italic", italic, 3, 400, 1, 0, false, 48},
      {"simulated italic, wide", Face("Arial", 400), 3, 400, 1, 0, true, 48},
      {"simulated italic, rotated, wide", Face("Arial", 400), 3, 400, 1, 90, true, 0x80},
      {"simulated bold, rotated, wide", Face("Arial", 400), 3, 700, 0, 90, true, 0x80},
      {"rotated", Face("Arial"), 3, 700, 0, 90, false, 48},
      {"Shift-JIS", shiftJis, 3, 400, 0, 0, false, 0x80},
      {"Shift-JIS, wide", shiftJis, 3, 400, 0, 0, true, 48},
      {"codes above 255", Face("Arial", 700, 0x2FF), 3, 700, 0, 0, false, 0x80},
      {"codes above 255, wide", Face("Arial", 700, 0x2FF), 3, 700, 0, 0, true, 48},
      {"codes above 255, resident", Face("Gothic", 700, 0x2FF), 1, 700, 0, 0, false, 8},
  };
  for (bool wide : {false, true}) {
    Install(wide ? WithCapabilities({0}) : Pcl5eRigOptions());
    for (const Case& c : cases) {
      if (c.wide != wide) continue;
      GFontInstanceSpec spec;
      spec.weight = c.specWeight;
      spec.italic = c.specItalic;
      spec.baselineAngle = GAngle(GReal(c.angle));
      auto font = Font(c.info, spec, c.kind);
      EXPECT_EQ(generator_->QueryFontSupport(font.get()), c.expected) << c.what;
    }
  }
}

TEST_F(PclFontRecord, DeviceFontSupportAnswersTheListsString) {
  struct Case {
    const char* what;
    GFontInfo info;
    int32_t sourceKind;
    int32_t listMode;
    int32_t italic;
    int32_t weight;
    uint8_t expected;
    const char* name;
    std::string value;
  };
  const std::string glyphSet(kTimesGlyphSet, sizeof kTimesGlyphSet);
  GFontInfo italicTimes = Face("Times");
  italicTimes.italic = 1;
  const Case cases[] = {
      {"bitmap source", Face("Arial"), 0, 0, 0, 700, 32, nullptr, ""},
      {"TrueType source", Face("Arial"), 1, 0, 0, 700, 48, nullptr, ""},
      {"TrueType source 2", Face("Arial"), 2, 0, 0, 700, 48, nullptr, ""},
      {"other source: graphics, no match", Face("Gothic"), 3, 0, 0, 700, 4, nullptr, ""},
      {"resident, no alternate set", Face("Gothic"), 1, 0, 0, 700, 8, "Gothic", ""},
      {"mode 0: the alternate set's name", Face("Times"), 0, 0, 0, 700, 72, "Times", "TimesAlt"},
      {"mode 1: the encoding's glyph set", Face("Times"), 0, 1, 0, 700, 72, "Times", glyphSet},
      {"mode 1, no string for the encoding", Face("Gothic"), 0, 1, 0, 700, 8, "Gothic", ""},
      {"other mode: no string", Face("Times"), 0, 2, 0, 700, 72, "Times", ""},
      {"heavier weight asked", Face("Gothic"), 0, 0, 0, 800, 0x80, nullptr, ""},
      {"italic asked of an upright face", Face("Gothic"), 0, 0, 1, 700, 0x80, nullptr, ""},
      {"matched at the asked weight", Face("Gothic", 900), 0, 0, 0, 700, 8, "Gothic", ""},
      {"matched at the asked italic", italicTimes, 0, 0, 0, 700, 72, "Times", "TimesAlt"},
      {"codes above 255", Face("Arial", 700, 0x2FF), 1, 0, 0, 700, 0x80, nullptr, ""},
  };
  for (const Case& c : cases) {
    const RWCString* value = nullptr;
    GDeviceFontDescription* description = nullptr;
    EXPECT_EQ(
        generator_->QueryDeviceFontSupport(&c.info, c.sourceKind, c.listMode, &value, c.italic, c.weight, &description),
        c.expected)
        << c.what;
    if (!c.name) {
      EXPECT_EQ(description, nullptr) << c.what;
    } else {
      ASSERT_NE(description, nullptr) << c.what;
      EXPECT_EQ(description->GetName(), RWCString(c.name)) << c.what;
    }
    if (c.value.empty()) {
      EXPECT_EQ(value, nullptr) << c.what;
    } else {
      ASSERT_NE(value, nullptr) << c.what;
      EXPECT_EQ(std::string(value->data(), value->length()), c.value) << c.what;
    }
  }
}

}  // namespace

// The device asks about fonts while it records text, and a filter that holds the document
// keeps the document start (with which the generator reads the printer's capabilities) until
// the end.  The generator is wired into a printer whose configuration, not the generator's
// own, says it has 16-bit soft fonts: codes above 255 are printable before any job started.
TEST(PclFontQueries, ReadThePrintersCapabilitiesBeforeTheDocumentStarts) {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  auto* sets = new MPersistentComposite(keys::printer::kCapabilitySets);
  auto* own = new GCapabilities(capabilities::kPcl5eSet, 32);
  own->SetBit(capabilities::pcl5e::kWideSoftFonts);
  sets->AddChild(own);
  configuration->AddChild(sets);
  GPrinter* printer = new GPrinter(RWCString("Printer"), nullptr, configuration, 353);
  GCountedHandle holder(printer);
  GPcl5e offered(RWCString("PCL"), nullptr, new GConfiguration(keys::peripheral::kConfiguration),
                 keys::peripherals::kGenerator);
  ASSERT_EQ(offered.SendToHandler(printer), kStatusOk);
  GPcl5e* generator = DynCast<GPcl5e>(printer->GetGenerator());
  ASSERT_NE(generator, nullptr);

  const GFontInfo wideFace = Face("DejaVu Sans", 400, 0x2FF);
  const RWCString* value = nullptr;
  GDeviceFontDescription* description = nullptr;
  // Bitmap and TrueType soft fonts and graphics, as for a font of 8-bit codes.
  EXPECT_EQ(generator->QueryDeviceFontSupport(&wideFace, 1, 0, &value, 0, 400, &description), 48);
  GFontInstanceSpec spec;
  spec.weight = 400;
  fonttest::TestFont font(new fonttest::TestFontImp(nullptr, wideFace, spec, 3), nullptr);
  EXPECT_EQ(generator->QueryFontSupport(&font), 48);
}
