// PCL XL text: the generator's font objects through copies, resets and restores; the text state
// and the order of its setters; Text with its spacing; resident fonts, the cache and eviction;
// bitmap font headers and characters; font removal; the font-support answers.  Fonts are the
// table fonts of tests/support/test_font.h, and for glyph images a bitmap font whose
// implementation answers images the test gives it.  Expected bytes are written out by hand.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/persistable_number.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/tamsel_fonts.h"
#include "engine/services/memory_channel.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using pclxl_test::Record;

// Operator tags and attribute ids the tests look for.
constexpr uint8_t kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51, kBeginChar = 0x52,
                  kReadChar = 0x53, kEndChar = 0x54, kRemoveFont = 0x55, kSetCharAttributes = 0x56,
                  kSetCharAngle = 0x64, kSetCharScale = 0x65, kSetCharShear = 0x66, kSetCursor = 0x6B, kSetFont = 0x6F,
                  kSetCharBoldValue = 0x7D, kSetCharSubMode = 0x81, kNewPath = 0x85, kText = 0xA8;
constexpr uint8_t kPoint = 76, kCharCode = 162, kCharDataSize = 163, kCharSize = 166, kFontName = 168,
                  kFontFormat = 169, kSymbolSet = 170, kTextData = 171, kXSpacing = 175, kYSpacing = 176;
// Data types of arrays.
constexpr uint8_t kUByteArray = 0xC8, kUInt16Array = 0xC9, kSInt16Array = 0xCB;

std::string NameOf(const Record& record) {
  const pclxl_test::Attribute* name = record.Find(kFontName);
  std::string text;
  if (name) {
    for (double value : name->values) text.push_back(char(int(value)));
  }
  return text;
}

std::vector<uint8_t> Tags(const std::vector<Record>& records) {
  std::vector<uint8_t> tags;
  for (const Record& record : records) tags.push_back(record.tag);
  return tags;
}

const Record* FindTag(const std::vector<Record>& records, uint8_t tag) {
  for (const Record& record : records) {
    if (record.tag == tag) return &record;
  }
  return nullptr;
}

size_t CountTag(const std::vector<Record>& records, uint8_t tag) {
  size_t count = 0;
  for (const Record& record : records) count += record.tag == tag;
  return count;
}

// 100 dots high, Windows Latin 1 codes 32-255, weight 400, upright.
GFontInfo TextInfo(const char* face = "Courier") {
  GFontInfo info;
  info.height = 100;
  info.ascent = 80;
  info.maxWidth = 60;
  info.averageWidth = 60;
  info.weight = 400;
  info.firstChar = 32;
  info.lastChar = 255;
  info.encoding = GEncoding::kWindowsLatin1;
  info.faceName = RWCString(face);
  return info;
}

// A resident font; without a printer name (the select string) the printer knows it by its name.
GDeviceFontDescription Resident(const char* name, int32_t scalableKind, int16_t height, int32_t storageKind,
                                const char* printerName = "") {
  return GDeviceFontDescription(RWCString(name), RWCString(printerName), GEncoding::kWindowsLatin1,
                                {GEncoding::kWindowsLatin1, GEncoding::kUnicode}, 400, 0, 48, 1, scalableKind, height,
                                0, storageKind);
}

// A bitmap implementation answering the images the test gives it (rows padded to 32 bits).
class GlyphTableImp : public GBitmapFontImp {
 public:
  GlyphTableImp(const GFontInfo& info, const GFontInstanceSpec& spec) : GBitmapFontImp(nullptr, info, spec) {}
  struct Glyph {
    GGlyphBitmapPlacement placement;
    std::vector<uint8_t> image;
  };
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    auto found = glyphs.find(code);
    if (found == glyphs.end()) {
      *placement = GGlyphBitmapPlacement();
      *buffer = nullptr;
      return 0;
    }
    *placement = found->second.placement;
    uint8_t* bytes = new uint8_t[found->second.image.size()];
    std::copy(found->second.image.begin(), found->second.image.end(), bytes);
    *buffer = new GByteBuffer(bytes, uint32_t(found->second.image.size()), 1);
    return uint32_t(found->second.image.size());
  }
  std::map<uint16_t, Glyph> glyphs;
};

class TamselText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    Make();
  }

  // A generator with a dither matrix and the device-font lists: a scalable Courier (ROM), a
  // 50-dot LinePrinter (fixed size) and a scalable Garamond in mass storage (kind 5) whose
  // list maps encoding 4 to a glyph-set string.
  void Make() {
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    static const uint8_t thresholds[4] = {10, 20, 30, 40};
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(new GDitherMatrix(2, 2, thresholds, 600));
    configuration->AddChild(matrices);
    auto* lists = new GDeviceFontListComposite;
    lists->SetKey(keys::printer::kDeviceFontLists);
    auto* rom = new GDeviceFontList(1);
    rom->Add(Resident("Courier", 1, 0, 1));
    rom->Add(Resident("LinePrinter", 0, 50, 1));
    rom->Add(Resident("Mono,DejaVu Sans Mono,", 1, 0, 1, "Mono          Md"));
    lists->AddList(rom);
    auto* disk = new GDeviceFontList(2);
    disk->Add(Resident("Garamond", 1, 0, 5));
    auto* longKeys = new MAssociationList;
    longKeys->InsertAssociation(
        new MPersistentAssociation(new GPersistableULong(4), new GStringAttribute(RWCString("GlyphSet4"), 0)));
    disk->SetLongKeyMap(longKeys);
    lists->AddList(disk);
    configuration->AddChild(lists);
    generator_ = new GTamsel(RWCString("PCLXL"), nullptr, configuration, keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
  }
  GStatus StatusOf(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  void StartDocument(std::initializer_list<std::pair<int32_t, int16_t>> settings = {}) {
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(1, keys::document::kColorMode));
    for (auto& setting : settings) document->AddChild(new GValueAttribute(setting.second, setting.first));
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
  }
  void StartPage(GMedia* media = nullptr) {
    GState* page = new GState(keys::peripheral::kPageState);
    if (media) page->AddChild(media);
    ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
    Records();
  }
  void Start(std::initializer_list<std::pair<int32_t, int16_t>> settings = {}) {
    StartDocument(settings);
    StartPage();
  }
  std::vector<Record> Records() {
    generator_->Flush();
    const std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    pclxl_test::Options options;
    options.header = bytes.rfind(") ", 0) == 0;
    pclxl_test::Decoded decoded = pclxl_test::Decode(bytes, options);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.records;
  }

  using FontPtr = std::unique_ptr<GFont>;
  // A table font of the kind (1 bitmap, 2 outline only, 3 TrueType) and instance.
  static FontPtr Font(const GFontInfo& info, int16_t kind = 3, uint32_t renderFlags = 0, uint16_t specWeight = 400,
                      int32_t specItalic = 0) {
    GFontInstanceSpec spec;
    spec.weight = specWeight;
    spec.italic = specItalic;
    spec.renderFlags = renderFlags;
    return FontPtr(new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, kind), nullptr));
  }
  // Draws 8-bit codes from the start with the advances; the command holds a copy of the font.
  GStatus Draw(GFont& font, const std::string& codes, GPoint16 start, std::vector<int16_t> advances,
               int32_t encoding = GEncoding::kWindowsLatin1) {
    GTextStringGraphic command(static_cast<GFont*>(font.copy()), encoding, codes.data(), advances.data(),
                               uint16_t(codes.size()), start, nullptr, nullptr);
    return generator_->DrawTextString(&command);
  }
  GStatus Draw16(GFont& font, const std::u16string& codes, GPoint16 start, std::vector<int16_t> advances) {
    GTextStringGraphic command(static_cast<GFont*>(font.copy()), GEncoding::kUnicode, codes.data(), advances.data(),
                               uint16_t(codes.size()), start, nullptr, nullptr);
    return generator_->DrawTextString(&command);
  }

  fonttest::MetricsFactory factory_;
  GMemoryChannel channel_;
  GTamsel* generator_ = nullptr;
  GCountedHandle holder_;
};

void ExpectTamselFontObjects(const GTamsel& generator, const char* what) {
  EXPECT_NE(dynamic_cast<GTamselDownloadedFontCache*>(generator.GetTamselFontCache()), nullptr) << what;
  EXPECT_NE(dynamic_cast<GTamselCharCodeMap*>(generator.GetTamselCodeMap()), nullptr) << what;
}

TEST_F(TamselText, FontObjectsInEveryLifeOfTheGenerator) {
  ExpectTamselFontObjects(*generator_, "full constructor");
  GTamsel copy(*generator_);
  ExpectTamselFontObjects(copy, "copy");
  EXPECT_NE(copy.GetTamselFontCache(), generator_->GetTamselFontCache());
  GTamsel assigned;
  EXPECT_EQ(assigned.GetTamselFontCache(), nullptr);  // the factory's object waits for its restore
  assigned = *generator_;
  ExpectTamselFontObjects(assigned, "assignment");
  GTamselDownloadedFontCache* before = generator_->GetTamselFontCache();
  generator_->Reset();
  ExpectTamselFontObjects(*generator_, "Reset");
  EXPECT_NE(generator_->GetTamselFontCache(), before);
  for (const auto& back : roundtrip::ThroughEveryForm(*generator_)) {
    ASSERT_TRUE(back);
    ExpectTamselFontObjects(*back, "restore");
  }
}

TEST_F(TamselText, AbortOfAnOpenDocumentEmptiesTheCacheAndCounters) {
  Start();
  auto bitmap = Font(TextInfo("Arial"), 1);
  auto resident = Font(TextInfo());
  ASSERT_EQ(Draw(*bitmap, "A", {100, 200}, {60}), kStatusOk);
  ASSERT_EQ(Draw(*resident, "B", {100, 300}, {60}), kStatusOk);
  EXPECT_EQ(generator_->GetTamselFontCache()->GetEntryCount(), 2u);
  EXPECT_EQ(generator_->GetFontNameCounter(), 1);
  EXPECT_GT(generator_->GetUseStamp(), 0);
  GJobAbort* abort = new GJobAbort();
  EXPECT_EQ(StatusOf(abort), kStatusOk);
  ASSERT_NE(generator_->GetTamselFontCache(), nullptr);
  EXPECT_EQ(generator_->GetTamselFontCache()->GetEntryCount(), 0u);
  EXPECT_EQ(generator_->GetFontNameCounter(), 0);
  EXPECT_EQ(generator_->GetUseStamp(), 0);
}

// The first run selects the resident font; a second run in the same font sends only its text;
// a new page forgets the state.
TEST_F(TamselText, SetFontOncePerFontAndPage) {
  Start();
  auto font = Font(TextInfo());
  ASSERT_EQ(Draw(*font, "Hi", {300, 400}, {60, 60}), kStatusOk);
  std::vector<Record> first = Records();
  EXPECT_EQ(Tags(first), (std::vector<uint8_t>{kNewPath, kSetFont, kSetCursor, kText}));
  const Record* setFont = FindTag(first, kSetFont);
  ASSERT_NE(setFont, nullptr);
  EXPECT_EQ(NameOf(*setFont), "Courier");
  EXPECT_EQ(setFont->Find(kCharSize)->values, std::vector<double>{100});
  EXPECT_EQ(setFont->Find(kSymbolSet)->values, std::vector<double>{629});
  const Record* text = FindTag(first, kText);
  EXPECT_EQ(text->Find(kTextData)->values, (std::vector<double>{'H', 'i'}));
  EXPECT_EQ(FindTag(first, kSetCursor)->Find(kPoint)->values, (std::vector<double>{300, 400}));

  ASSERT_EQ(Draw(*font, "Yo", {300, 500}, {60, 60}), kStatusOk);
  EXPECT_EQ(Tags(Records()), (std::vector<uint8_t>{kNewPath, kSetCursor, kText}));

  ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  StartPage();
  ASSERT_EQ(Draw(*font, "Hi", {300, 400}, {60, 60}), kStatusOk);
  EXPECT_EQ(CountTag(Records(), kSetFont), 1u);
}

TEST_F(TamselText, SettersGoInTheirOrderAndOnlyWhenChanged) {
  Start();
  GTamsel::XLTextState state;
  state.fontName = RWCString("F");
  state.size = GReal(0.0f);
  state.symbolSet = 2;
  state.bold = GReal(0.015f);
  state.scaleX = GReal(2.0f);
  state.subMode = 1;
  state.writingMode = 1;
  generator_->SetTextState(state);
  std::vector<Record> records = Records();
  EXPECT_EQ(Tags(records), (std::vector<uint8_t>{kSetCharBoldValue, kSetCharShear, kSetCharScale, kSetCharAngle,
                                                 kSetCharSubMode, kSetCharAttributes, kSetFont}));
  // A size of 0 goes out as the smallest size the printer takes.
  EXPECT_EQ(FindTag(records, kSetFont)->Find(kCharSize)->values, std::vector<double>{double(0.000001f)});
  EXPECT_EQ(FindTag(records, kSetCharScale)->Find(164)->values, (std::vector<double>{2, 1}));
  // Only the angle changes: shear, scale and angle go together.
  state.angle = GReal(90.0f);
  generator_->SetTextState(state);
  EXPECT_EQ(Tags(Records()), (std::vector<uint8_t>{kSetCharShear, kSetCharScale, kSetCharAngle}));
  generator_->SetTextState(state);
  EXPECT_TRUE(Records().empty());
}

TEST_F(TamselText, TextCodesAndSpacingArrays) {
  Start();
  auto font = Font(TextInfo());
  struct Case {
    const char* what;
    std::vector<int16_t> advances;
    uint8_t spacingType;
  };
  const Case cases[] = {
      {"an advance above 255: sint16", {12, 300}, kSInt16Array},
      {"every advance a byte: ubyte", {12, 30}, kUByteArray},
      {"a negative advance: sint16", {-1, 30}, kSInt16Array},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Draw(*font, "AB", {100, 100}, c.advances), kStatusOk) << c.what;
    const std::vector<Record> records = Records();
    const Record* text = FindTag(records, kText);
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_EQ(text->Find(kTextData)->type, kUByteArray) << c.what;
    ASSERT_NE(text->Find(kXSpacing), nullptr) << c.what;
    EXPECT_EQ(text->Find(kXSpacing)->type, c.spacingType) << c.what;
    EXPECT_EQ(text->Find(kXSpacing)->values, std::vector<double>(c.advances.begin(), c.advances.end())) << c.what;
    EXPECT_EQ(text->Find(kYSpacing), nullptr) << c.what;
  }
  // 16-bit codes (Unicode, which the resident Courier lists) go as a uint16 array.
  ASSERT_EQ(Draw16(*font, u"\u0141b", {100, 100}, {40, 40}), kStatusOk);
  const std::vector<Record> records = Records();
  const Record* text = FindTag(records, kText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Find(kTextData)->type, kUInt16Array);
  EXPECT_EQ(text->Find(kTextData)->values, (std::vector<double>{0x141, 'b'}));
  EXPECT_EQ(FindTag(records, kSetFont)->Find(kSymbolSet)->values, std::vector<double>{590});

  // Codes neither 8 nor 16 bits wide: no Text, and the call fails.
  GTextString odd(GValueBuffer::CreateCopy("AB", 2, 1), 2, 3, GEncoding::kWindowsLatin1);
  GTextEscapements escapements;
  EXPECT_EQ(generator_->WriteText({100, 100}, odd, escapements), kStatusXLTextNotPrintable);
  EXPECT_TRUE(Records().empty());
}

// With edge-to-edge printing the text moves by the medium's left printable origin; without a
// medium in the page state it stays.
TEST_F(TamselText, PrintableOriginMovesTheTextWhenThePageHasAMedium) {
  auto font = Font(TextInfo());
  StartDocument({{keys::document::kEdgeToEdge, 1}});
  StartPage(new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 120}, 0, 1, 600,
                       600, keys::document::kMedium, 0, nullptr, nullptr));
  ASSERT_EQ(Draw(*font, "A", {300, 400}, {60}), kStatusOk);
  EXPECT_EQ(FindTag(Records(), kSetCursor)->Find(kPoint)->values, (std::vector<double>{400, 400}));
  Make();
  StartDocument({{keys::document::kEdgeToEdge, 1}});
  StartPage();
  ASSERT_EQ(Draw(*font, "A", {300, 400}, {60}), kStatusOk);
  EXPECT_EQ(FindTag(Records(), kSetCursor)->Find(kPoint)->values, (std::vector<double>{300, 400}));
}

TEST(TamselFonts, CodeMapSkipsTheCodesFontsCarryAsTheyAre) {
  GTamselCharCodeMap map;
  // Codes 0x2000-0x20FF map to themselves; the codes handed out run from 256.
  EXPECT_EQ(map.Map(0x2010), 0x2010);
  uint16_t last = 0;
  for (uint32_t code = 0x3000; code < 0x3000 + (8192 - 256); ++code) last = map.Map(uint16_t(code));
  EXPECT_EQ(last, 8191);
  EXPECT_EQ(map.Map(0x5000), 8448);
  EXPECT_EQ(map.Map(0x5001), 8449);
}

TEST(TamselFonts, SymbolSetsByEncodingTag) {
  const std::pair<int32_t, uint16_t> table[] = {
      {1, 1},      {2, 2},      {3, 621},  {4, 629},  {5, 293},  {6, 180},  {7, 295},  {8, 296},  {9, 310},  {12, 620},
      {14, 306},   {15, 628},   {16, 590}, {17, 619}, {18, 579}, {19, 643}, {20, 616}, {21, 616}, {22, 584}, {23, 596},
      {53, 18540}, {54, 18604}, {55, 460}, {0, 0},    {10, 0},   {11, 0},   {13, 0},   {24, 0},   {56, 0},
  };
  for (const auto& row : table) EXPECT_EQ(GTamsel::GetSymbolSetValue(row.first), row.second) << row.first;
}

TEST(TamselFonts, HeaderPagesAndResidentMemory) {
  uint32_t pages = 0;
  uint32_t wide = 0;
  GTamsel::HeaderPages(569, &pages, &wide);
  EXPECT_EQ(pages, 3u);
  EXPECT_EQ(wide, 1u);
  GTamsel::HeaderPages(224, &pages, &wide);
  EXPECT_EQ(pages, 1u);
  EXPECT_EQ(wide, 0u);
  GTamsel::HeaderPages(0, &pages, &wide);
  EXPECT_EQ(pages, 1u);
  GTamsel::HeaderPages(5000, &pages, &wide);  // at most 1024 characters
  EXPECT_EQ(pages, 4u);
  // (overhead + pages + wide) KB, pages one more than the span / 256.
  EXPECT_EQ(GTamsel::ResidentFontMemory(0, 32, 255), 1024u);
  EXPECT_EQ(GTamsel::ResidentFontMemory(2, 32, 600), (2u + 3 + 1) * 1024);
  EXPECT_EQ(GTamsel::ResidentFontMemory(0, 0, 65535), (256u + 1) * 1024);
}

// A bitmap font of codes 32-600: the header, by bytes, and its charge.
TEST_F(TamselText, BitmapFontHeaderBytesAndCharge) {
  Start();
  GFontInfo info = TextInfo("Arial");
  info.lastChar = 600;
  auto font = Font(info, 1);
  const uint32_t before = generator_->GetPrinterMemory().GetAvailable();
  ASSERT_EQ(Draw(*font, " ", {100, 100}, {30}), kStatusOk);
  const std::vector<Record> records = Records();
  ASSERT_GE(records.size(), 5u);
  EXPECT_EQ(records[0].tag, kBeginFontHeader);
  EXPECT_EQ(NameOf(records[0]), "0BM");
  EXPECT_EQ(records[0].Find(kFontFormat)->values, std::vector<double>{0});
  std::vector<uint8_t> header;
  size_t pieces = 0;
  size_t i = 1;
  for (; i < records.size() && records[i].tag == kReadFontHeader; ++i, ++pieces) {
    EXPECT_EQ(records[i].Find(167)->values, std::vector<double>{double(records[i].data.size())});
    header.insert(header.end(), records[i].data.begin(), records[i].data.end());
  }
  EXPECT_EQ(pieces, 3u);
  ASSERT_LT(i, records.size());
  EXPECT_EQ(records[i].tag, kEndFontHeader);
  // 00 00, symbol set 629, FE 00, 569 characters; "BR" with 600 x 600; the null segment.
  EXPECT_EQ(header, (std::vector<uint8_t>{0x00, 0x00, 0x02, 0x75, 0xFE, 0x00, 0x02, 0x39,  //
                                          0x42, 0x52, 0x00, 0x00, 0x00, 0x04, 0x02, 0x58,
                                          0x02, 0x58, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
  // 24 header bytes, 650 for the record and (1 KB overhead + 3 pages + the wide flag) KB.
  EXPECT_EQ(before - generator_->GetPrinterMemory().GetAvailable(), 24u + 650 + 5 * 1024);
  const Record* setFont = FindTag(records, kSetFont);
  ASSERT_NE(setFont, nullptr);
  EXPECT_EQ(NameOf(*setFont), "0BM");
  EXPECT_EQ(setFont->Find(kSymbolSet)->values, std::vector<double>{629});
}

// The characters a text lacks go in one BeginChar ... EndChar, as rows of whole bytes after
// the 10-byte character header; characters already sent are not sent again.
TEST_F(TamselText, BitmapCharactersAreSentOnceAsByteRows) {
  Start();
  GFontInstanceSpec spec;
  spec.weight = 400;
  auto* imp = new GlyphTableImp(TextInfo("Arial"), spec);
  // 'A': 10 pixels wide in a 32-bit row, 2 rows; 'B': 3 pixels in one row.
  imp->glyphs['A'] = {GGlyphBitmapPlacement{1, 30, 32, 2, 10}, {0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0}};
  imp->glyphs['B'] = {GGlyphBitmapPlacement{-2, 8, 32, 1, 3}, {0xE0, 0, 0, 0}};
  GBitmapFont font(imp, nullptr);
  ASSERT_EQ(Draw(font, "ABA", {100, 100}, {60, 60, 60}), kStatusOk);
  std::vector<Record> records = Records();
  std::vector<uint8_t> tags = Tags(records);
  const std::vector<uint8_t> expected = {
      kBeginFontHeader, kReadFontHeader, kReadFontHeader, kReadFontHeader, kEndFontHeader, kNewPath, kBeginChar,
      kReadChar,        kReadChar,       kEndChar,        kSetFont,        kSetCursor,     kText};
  ASSERT_EQ(tags, expected);
  const Record& a = records[7];
  EXPECT_EQ(a.Find(kCharCode)->values, std::vector<double>{'A'});
  EXPECT_EQ(a.Find(kCharDataSize)->values, std::vector<double>{4 + 10});
  EXPECT_EQ(a.data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 30, 0, 10, 0, 2, 0xFF, 0xC0, 0x80, 0x40}));
  const Record& b = records[8];
  EXPECT_EQ(b.Find(kCharDataSize)->values, std::vector<double>{1 + 10});
  EXPECT_EQ(b.data, (std::vector<uint8_t>{0, 0, 0xFF, 0xFE, 0, 8, 0, 3, 0, 1, 0xE0}));
  EXPECT_EQ(NameOf(records[6]), "0BM");

  // The same font again: no header, no characters.
  ASSERT_EQ(Draw(font, "BA", {100, 200}, {60, 60}), kStatusOk);
  EXPECT_EQ(Tags(Records()), (std::vector<uint8_t>{kNewPath, kSetCursor, kText}));
}

// Header data longer than one ReadFontHeader can carry goes in pieces of at most 65535 bytes.
TEST_F(TamselText, FontHeaderDataInChunksOfAtMost65535Bytes) {
  Start();
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  generator_->SendFontHeaderData(data.data(), uint32_t(data.size()));
  const std::vector<Record> records = Records();
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{kReadFontHeader, kReadFontHeader}));
  EXPECT_EQ(records[0].Find(167)->values, std::vector<double>{65535});
  EXPECT_EQ(records[1].Find(167)->values, std::vector<double>{70000 - 65535});
  std::vector<uint8_t> joined(records[0].data);
  joined.insert(joined.end(), records[1].data.begin(), records[1].data.end());
  EXPECT_EQ(joined, data);
}

// Removing the selected font makes the next text select its font again.
TEST_F(TamselText, RemovingTheCurrentFontForgetsTheSelection) {
  Start();
  auto font = Font(TextInfo("Arial"), 1);
  ASSERT_EQ(Draw(*font, "A", {100, 100}, {60}), kStatusOk);
  Records();
  ASSERT_EQ(generator_->RemoveFont(RWCString("other")), kStatusOk);
  EXPECT_EQ(generator_->GetTextState().fontName, RWCString("0BM"));
  ASSERT_EQ(generator_->RemoveFont(RWCString("0BM")), kStatusOk);
  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].tag, kRemoveFont);
  EXPECT_EQ(NameOf(records[0]), "other");
  EXPECT_EQ(NameOf(records[1]), "0BM");
  EXPECT_EQ(generator_->GetTextState().fontName, RWCString(GTamsel::kNoFontName));
  ASSERT_EQ(Draw(*font, "A", {100, 100}, {60}), kStatusOk);
  EXPECT_EQ(CountTag(Records(), kSetFont), 1u);
}

TEST_F(TamselText, ResidentSearchByWeightStyleSymbolSetFaceAndSize) {
  struct Case {
    const char* what;
    const char* face;
    uint16_t weight;
    int32_t italic;
    int32_t encoding;
    int16_t height;
    float scale;
    const char* expected;
  };
  const Case cases[] = {
      {"scalable: any height", "Courier", 400, 0, 4, 77, 2.0f, "Courier"},
      {"other weight", "Courier", 700, 0, 4, 100, 1.0f, nullptr},
      {"italic", "Courier", 400, 1, 4, 100, 1.0f, nullptr},
      {"symbol set not listed", "Courier", 400, 0, 3, 100, 1.0f, nullptr},
      {"other face", "Courier New", 400, 0, 4, 100, 1.0f, nullptr},
      {"fixed size at its height", "LinePrinter", 400, 0, 4, 50, 1.0f, "LinePrinter"},
      {"fixed size at another height", "LinePrinter", 400, 0, 4, 51, 1.0f, nullptr},
      {"fixed size scaled", "LinePrinter", 400, 0, 4, 50, 2.0f, nullptr},
      {"second list", "Garamond", 400, 0, 4, 100, 1.0f, "Garamond"},
      {"a face of a list", "DejaVu Sans Mono", 400, 0, 4, 100, 1.0f, "Mono,DejaVu Sans Mono,"},
      {"the list's first face", "Mono", 400, 0, 4, 100, 1.0f, "Mono,DejaVu Sans Mono,"},
      {"part of a listed face", "Sans Mono", 400, 0, 4, 100, 1.0f, nullptr},
      {"a listed face and more", "DejaVu Sans Mono Bold", 400, 0, 4, 100, 1.0f, nullptr},
      {"an empty face", "", 400, 0, 4, 100, 1.0f, nullptr},
  };
  for (const Case& c : cases) {
    GFontInfo info = TextInfo(c.face);
    info.weight = c.weight;
    info.italic = c.italic;
    info.encoding = c.encoding;
    info.height = c.height;
    info.scaleX = GReal(c.scale);
    const GDeviceFontDescription* found = generator_->FindResidentFont(info);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.what;
    EXPECT_EQ(found->GetName(), RWCString(c.expected)) << c.what;
  }
}

// A resident font matched by a face of its list is selected by the name the printer knows it by.
TEST_F(TamselText, ResidentFontIsSelectedByItsPrinterName) {
  Start();
  auto font = Font(TextInfo("DejaVu Sans Mono"), 3, GFontInstanceSpec::kResidentFont);
  ASSERT_EQ(Draw(*font, "Hi", {300, 400}, {60, 60}), kStatusOk);
  const std::vector<Record> records = Records();
  EXPECT_EQ(CountTag(records, kBeginFontHeader), 0u);
  const Record* setFont = FindTag(records, kSetFont);
  ASSERT_NE(setFont, nullptr);
  EXPECT_EQ(NameOf(*setFont), "Mono          Md");
  EXPECT_EQ(FindTag(records, kText)->Find(kTextData)->values, (std::vector<double>{'H', 'i'}));
}

// A mirror reaches the printer in the character scale, and the angle is the turn that is left
// once the mirrors are out (the font's escapement), not the baseline's direction: the printer
// scales a character and then turns it, so a baseline at 180 degrees with the y scale -1 would
// print upside-down text mirrored left to right instead.
TEST_F(TamselText, MirroredTextGoesInTheScaleAndTheAngleIsTheTurnThatIsLeft) {
  Start();
  const struct {
    const char* what;
    float scaleX, scaleY, escapement, baseline;
    std::vector<double> scale;
    double angle;
  } cases[] = {
      {"left to right", -1, 1, 0, 0, {-1, 1}, 0},
      {"top to bottom", 1, -1, 0, 180, {1, -1}, 0},
      {"half round (both mirrors)", -1, -1, 0, 180, {-1, -1}, 0},
      {"three quarters round", -1, -1, 90, 270, {-1, -1}, 90},
      {"a quarter round, no mirror", 1, 1, 90, 90, {1, 1}, 90},
  };
  constexpr uint8_t kCharAngleAttribute = 161, kCharScaleAttribute = 164;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GFontInfo info = TextInfo();
    info.scaleX = GReal(c.scaleX);
    info.scaleY = GReal(c.scaleY);
    GFontInstanceSpec spec;
    spec.weight = 400;
    spec.renderFlags = GFontInstanceSpec::kResidentFont;
    spec.escapement = GAngle(GReal(c.escapement));
    spec.baselineAngle = GAngle(GReal(c.baseline));
    FontPtr font(new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, 3), nullptr));
    ASSERT_EQ(Draw(*font, "Hi", {3000, 400}, {-60, -60}), kStatusOk);
    const std::vector<Record> records = Records();
    const Record* scale = FindTag(records, kSetCharScale);
    const Record* angle = FindTag(records, kSetCharAngle);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(scale->Find(kCharScaleAttribute)->values, c.scale);
    EXPECT_EQ(angle->Find(kCharAngleAttribute)->values, std::vector<double>{c.angle});
  }
}

TEST_F(TamselText, ResidentRecordIsChargedCachedAndFoundByKind) {
  Start();
  const uint32_t before = generator_->GetPrinterMemory().GetAvailable();
  auto resident = Font(TextInfo(), 3, GFontInstanceSpec::kResidentFont);
  ASSERT_EQ(Draw(*resident, "A", {100, 100}, {60}), kStatusOk);
  auto* record = dynamic_cast<GTamselDownloadedFontProxy*>(resident->GetDownloadRecord());
  // The command drew a copy of the font; the cache answers an equal one.
  auto again = Font(TextInfo(), 3, GFontInstanceSpec::kResidentFont);
  GTamselDownloadedFontCache* cache = generator_->GetTamselFontCache();
  GDownloadedFontProxy* found = cache->Find(again.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetKind(), GDownloadedFont::kDeviceFont);
  EXPECT_EQ(found->GetName(), RWCString("Courier"));
  EXPECT_EQ(again->GetDownloadRecord(), found);
  (void)record;
  // 32-255: 1 KB overhead, one page, no wide flag.
  EXPECT_EQ(before - generator_->GetPrinterMemory().GetAvailable(), 2048u);
  // The same face wanted as a bitmap font finds no resident record; a scalable resident font
  // matches at another size.
  auto bitmap = Font(TextInfo(), 1);
  EXPECT_EQ(cache->Find(bitmap.get()), nullptr);
  GFontInfo bigger = TextInfo();
  bigger.height = 300;
  auto big = Font(bigger, 3, GFontInstanceSpec::kResidentFont);
  EXPECT_NE(cache->Find(big.get()), nullptr);
}

TEST_F(TamselText, FontSupportAnswers) {
  // Bitmap 32, TrueType 48, outline only 20, no kind 4; a resident match 8, 72 from mass storage.
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Arial"), 1).get()), 32);
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Arial"), 3).get()), 48);
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Courier"), 2).get()), 20);
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Arial"), 0).get()), 4);
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Courier"), 3).get()), 8);
  EXPECT_EQ(generator_->QueryFontSupport(Font(TextInfo("Garamond"), 1).get()), 72);

  GFontInfo courier = TextInfo("Courier");
  const RWCString* value = nullptr;
  GDeviceFontDescription* match = nullptr;
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&courier, 3, 0, &value, 0, 400, &match), 4);
  EXPECT_EQ(match, nullptr);
  GFontInfo arial = TextInfo("Arial");
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&arial, 0, 0, &value, 0, 400, &match), 32);
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&arial, 2, 0, &value, 0, 400, &match), 48);
  EXPECT_EQ(match, nullptr);
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&courier, 1, 0, &value, 0, 400, &match), 8);
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->GetName(), RWCString("Courier"));
  // The asked weight and italic decide the match.
  match = nullptr;
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&courier, 1, 0, &value, 0, 700, &match), 48);
  EXPECT_EQ(match, nullptr);
  // List mode 1 hands back the glyph set of the font's encoding from the resident font's list.
  GFontInfo garamond = TextInfo("Garamond");
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&garamond, 1, 1, &value, 0, 400, &match), 72);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, RWCString("GlyphSet4"));
}

// Before a header the least recently used font goes until the printer has room; with nothing
// left to evict, the download goes ahead.
TEST_F(TamselText, EvictionUntilTheHeaderFitsThenTheDownloadGoesAhead) {
  Start();
  GPrinterMemory& memory = generator_->GetPrinterMemory();
  auto first = Font(TextInfo("One"), 1);
  auto second = Font(TextInfo("Two"), 1);
  ASSERT_EQ(Draw(*first, " ", {100, 100}, {30}), kStatusOk);
  ASSERT_EQ(Draw(*second, " ", {100, 100}, {30}), kStatusOk);
  Records();
  // Each bitmap font holds 24 + 650 + 2048 bytes; a third needs 658 + 2048 free, and 2000 are:
  // the oldest goes, which leaves room for the header and its character (100 x 12 bytes).
  (void)memory.Reserve(memory.GetAvailable() - 2000);
  auto third = Font(TextInfo("Three"), 1);
  ASSERT_EQ(Draw(*third, " ", {100, 100}, {30}), kStatusOk);
  std::vector<Record> records = Records();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].tag, kRemoveFont);
  EXPECT_EQ(NameOf(records[0]), "0BM");
  EXPECT_EQ(records[1].tag, kBeginFontHeader);
  EXPECT_EQ(NameOf(records[1]), "2BM");
  EXPECT_EQ(CountTag(records, kRemoveFont), 1u);
  // A larger overhead than all fonts together can free: both others go, the header goes out
  // anyway, and the font being drawn is not evicted for its own characters.
  (void)memory.Reserve(memory.GetAvailable());
  memory.SetOverheadKB(10);
  auto fourth = Font(TextInfo("Four"), 1);
  ASSERT_EQ(Draw(*fourth, " ", {100, 100}, {30}), kStatusOk);
  records = Records();
  EXPECT_EQ(CountTag(records, kRemoveFont), 2u);
  EXPECT_EQ(CountTag(records, kBeginFontHeader), 1u);
  EXPECT_EQ(CountTag(records, kText), 1u);
}

// Fonts of the outline kind that are no TrueType face have no tables to send: they go as bitmap
// fonts when they have bitmaps, and without either the text fails rather than vanish.  (TrueType
// faces go as TrueType fonts: tamsel_truetype_test.cpp.)
TEST_F(TamselText, OutlineFontsWithoutTablesGoAsBitmapsOrFail) {
  Start();
  auto trueType = Font(TextInfo("Arial"), 3);
  ASSERT_EQ(Draw(*trueType, "A", {100, 100}, {60}), kStatusOk);
  std::vector<Record> records = Records();
  EXPECT_EQ(NameOf(*FindTag(records, kBeginFontHeader)), "0BM");
  EXPECT_EQ(CountTag(records, kText), 1u);

  auto outlineOnly = Font(TextInfo("Arial"), 2);
  EXPECT_EQ(Draw(*outlineOnly, "A", {100, 100}, {60}), kStatusXLTextNotPrintable);
  EXPECT_EQ(CountTag(Records(), kText), 0u);
  auto none = Font(TextInfo("Arial"), 0);
  EXPECT_EQ(Draw(*none, "A", {100, 100}, {60}), kStatusXLTextNotPrintable);
  EXPECT_EQ(CountTag(Records(), kText), 0u);
}

}  // namespace
