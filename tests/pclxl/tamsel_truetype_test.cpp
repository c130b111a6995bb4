// PCL XL TrueType fonts over synthetic fonts (tests/fonts/truetype_builder.h): the "GT" table
// file byte for byte, the galley, vertical and rotation segments, fonts whose tables cannot make
// a header, glyph 0 and the characters of class 1 and 2 with the components of composites, a
// composite merged into one outline, a composite naming itself or nesting too deep, a program
// too large for its character, and the
// record that runs out of declared characters.  Expected bytes are worked out by hand.
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/tamsel_fonts.h"
#include "engine/services/memory_channel.h"
#include "engine/services/unicode.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fonts/truetype_builder.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = ttbuild::Bytes;
using pclxl_test::Record;

constexpr uint8_t kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51, kBeginChar = 0x52,
                  kReadChar = 0x53, kEndChar = 0x54, kRemoveFont = 0x55, kSetFont = 0x6F, kNewPath = 0x85,
                  kSetCursor = 0x6B, kText = 0xA8;
constexpr uint8_t kCharCode = 162, kCharDataSize = 163, kFontName = 168, kSymbolSet = 170, kTextData = 171,
                  kHeaderLength = 167;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Padded(Bytes bytes) {
  while (bytes.size() % 4) bytes.push_back(0);
  return bytes;
}
Bytes Tag(const char* tag) { return Bytes(tag, tag + 4); }

std::string NameOf(const Record& record) {
  std::string text;
  if (const pclxl_test::Attribute* name = record.Find(kFontName)) {
    for (double value : name->values) text.push_back(char(int(value)));
  }
  return text;
}
std::vector<uint8_t> Tags(const std::vector<Record>& records) {
  std::vector<uint8_t> tags;
  for (const Record& record : records) tags.push_back(record.tag);
  return tags;
}
std::vector<const Record*> All(const std::vector<Record>& records, uint8_t tag) {
  std::vector<const Record*> found;
  for (const Record& record : records) {
    if (record.tag == tag) found.push_back(&record);
  }
  return found;
}

// head, hhea and hmtx of two glyphs (advances 500 and 600), maxp, a cmap and OS/2 with a typo
// descender of -200: what every header font has.
std::vector<ttbuild::Table> HeaderTables() {
  return {
      {"OS/2", ttbuild::Os2(-200)},
      {"cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{32, 32, uint16_t(1 - 32), {}}})}})},
      {"head", ttbuild::Head(-100, -200, 1000, 900, 0)},
      {"hhea", ttbuild::MetricsHeader(2)},
      {"hmtx", ttbuild::Metrics({{500, 0}, {600, 0}}, {})},
      {"maxp", ttbuild::Maxp(2)},
  };
}
Bytes TableOf(const std::vector<ttbuild::Table>& tables, const std::string& tag) {
  for (const ttbuild::Table& table : tables) {
    if (table.tag == tag) return table.bytes;
  }
  return {};
}

// Glyph programs: 0 empty of contours; 1 and 2 simple; 3 a composite of 1 (byte arguments, more
// follow) and 2 (word arguments and a scale); 4 a composite naming itself, then a record cut
// short; 5 to 15 composites each of the next, 16 simple; 17 of 65528 bytes, one more word than
// a class-1 character's 16-bit size can describe; 18 of 65526 bytes, which fits.  'A' to 'R'
// are glyphs 1 to 18.  Glyph g has advance 500 + g and left side bearing g.
std::vector<Bytes> Programs() {
  std::vector<Bytes> programs(19);
  programs[0] = {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  programs[1] = {0x00, 0x01, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x02};
  programs[2] = {0x00, 0x01, 0, 0, 0, 0, 0, 5, 0, 5};
  programs[3] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    10,   0,    10,   0x00, 0x20, 0x00,
                 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00};
  programs[4] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    10,   0,    10,   0x00,
                 0x20, 0x00, 0x04, 0x00, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00, 0x00};
  for (uint16_t g = 5; g < 16; ++g) {
    programs[g] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 1, 0x00, 0x00, 0x00, uint8_t(g + 1), 0x00, 0x00};
  }
  programs[16] = {0x00, 0x01, 0, 0, 0, 0, 0, 1, 0, 1};
  programs[17] = Bytes(65528, 0x11);
  programs[18] = Bytes(65526, 0x22);
  return programs;
}
std::vector<ttbuild::Table> GlyphTables() {
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(Programs(), true);
  ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{65, 82, uint16_t(1 - 65), {}}})}}));
  return tables;
}

// The class-1 character of glyph g of GlyphTables: 01 01, size (program + 8), left side bearing g,
// advance 500 + g, the glyph, the program.
Bytes Class1(uint16_t glyph) {
  const Bytes program = Programs()[glyph];
  Bytes bytes = {0x01, 0x01};
  ttbuild::Big16(bytes, uint16_t(program.size() + 8));
  ttbuild::Big16(bytes, glyph);
  ttbuild::Big16(bytes, uint16_t(500 + glyph));
  ttbuild::Big16(bytes, glyph);
  bytes.insert(bytes.end(), program.begin(), program.end());
  return bytes;
}

class TamselTrueType : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    static const uint8_t thresholds[4] = {10, 20, 30, 40};
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(new GDitherMatrix(2, 2, thresholds, 600));
    configuration->AddChild(matrices);
    generator_ = new GTamsel(RWCString("PCLXL"), nullptr, configuration, keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
  }
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }

  GStatus StatusOf(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  void Start() {
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(1, keys::document::kColorMode));
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
    ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    Records();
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

  // A TrueType font over an image the fixture keeps; its own encoding and code range.
  std::unique_ptr<GTTFont> Font(const std::vector<ttbuild::Table>& tables, int32_t encoding = GEncoding::kUnicode,
                                uint16_t firstChar = 32, uint16_t lastChar = 126) {
    images_.push_back(std::make_unique<Bytes>(ttbuild::Image(tables)));
    GFontConstructionRecord record;
    record.fontSource = images_.back().get();
    record.info.encoding = encoding;
    record.info.height = 40;
    record.info.ascent = 32;
    record.info.resolution = 600;
    record.info.xResolution = 600;
    record.info.weight = 400;
    record.info.firstChar = firstChar;
    record.info.lastChar = lastChar;
    record.info.faceName = "Synthetic";
    record.spec.weight = 400;
    record.spec.outlineEncoding = GEncoding::kUnicode;
    return std::make_unique<GTTFont>(record);
  }
  // Unicode text drawn at (100, 200) in a copy of the font.
  GStatus Draw(GFont& font, const std::u16string& codes) {
    std::vector<int16_t> advances(codes.size(), 50);
    GTextStringGraphic command(static_cast<GFont*>(font.copy()), GEncoding::kUnicode, codes.data(), advances.data(),
                               uint16_t(codes.size()), GPoint16{100, 200}, nullptr, nullptr);
    return generator_->DrawTextString(&command);
  }
  static std::vector<Bytes> Segments(const GTamsel::XLTrueTypeHeader& header) {
    return std::vector<Bytes>(header.pieces.begin(), header.pieces.end());
  }

  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
  std::vector<std::unique_ptr<Bytes>> images_;
  GMemoryChannel channel_;
  GTamsel* generator_ = nullptr;
  GCountedHandle holder_;
};

// fpgm and prep but no cvt: five entries (fpgm, gdir, head, maxp, prep), searchRange 64,
// entrySelector 2, rangeShift 16, checksums 0; the tables from 12 + 80 = 92: fpgm 4 (3 padded),
// head 56 (54 padded), maxp 8 (6 padded), prep 8 (5 padded), 168 bytes in all.
TEST_F(TamselTrueType, TableFileOfTheGTSegmentByHand) {
  std::vector<ttbuild::Table> tables = HeaderTables();
  const Bytes fpgm = {0xB0, 0x01, 0x00};
  const Bytes prep = {0x40, 0x01, 0x02, 0x03, 0x04};
  ttbuild::Put(tables, "fpgm", fpgm);
  ttbuild::Put(tables, "prep", prep);
  std::unique_ptr<GTTFont> font = Font(tables);
  const GTamsel::XLTrueTypeHeader header =
      GTamsel::BuildTrueTypeHeader(*font, 2, 95, GEncoding::kDownloadedFont, GEncoding::kUnicode);
  ASSERT_TRUE(header.built);
  EXPECT_FALSE(header.vertical);
  EXPECT_EQ(header.tableFileSize, 168u);
  EXPECT_EQ(header.glyphCount, 2u);
  const Bytes gt = Join({{'G', 'T', 0, 0, 0, 0xA8},
                         {0, 1, 0, 0, 0, 5, 0, 0x40, 0, 2, 0, 0x10},
                         Tag("fpgm"),
                         {0, 0, 0, 0, 0, 0, 0, 0x5C, 0, 0, 0, 4},
                         Tag("gdir"),
                         Bytes(12, 0),
                         Tag("head"),
                         {0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0x38},
                         Tag("maxp"),
                         {0, 0, 0, 0, 0, 0, 0, 0x98, 0, 0, 0, 8},
                         Tag("prep"),
                         {0, 0, 0, 0, 0, 0, 0, 0xA0, 0, 0, 0, 8},
                         Padded(fpgm),
                         Padded(TableOf(tables, "head")),
                         Padded(TableOf(tables, "maxp")),
                         Padded(prep)});
  ASSERT_EQ(gt.size(), 6u + 168);
  // The descriptor (symbol set 2, TrueType, 95 characters), GT, the plain galley segment, the
  // null segment.
  EXPECT_EQ(Segments(header),
            (std::vector<Bytes>{{0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x5F},
                                gt,
                                {0x47, 0x43, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
                                {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}}));

  // With cvt as well: six entries, searchRange 64, entrySelector 2, rangeShift 32, cvt first.
  ttbuild::Put(tables, "cvt ", Bytes{0x00, 0x10, 0x00, 0x20, 0x00, 0x30});
  std::unique_ptr<GTTFont> withCvt = Font(tables);
  const GTamsel::XLTrueTypeHeader six = GTamsel::BuildTrueTypeHeader(*withCvt, 2, 95, 2, 16);
  ASSERT_TRUE(six.built);
  ASSERT_GE(six.pieces[1].size(), 34u);
  EXPECT_EQ(Bytes(six.pieces[1].begin() + 6, six.pieces[1].begin() + 34),
            Join({{0, 1, 0, 0, 0, 6, 0, 0x40, 0, 2, 0, 0x20}, Tag("cvt "), {0, 0, 0, 0, 0, 0, 0, 0x6C, 0, 0, 0, 8}}));
}

// The galley segment by the font's own encoding and the record's kind; the vertical segments by
// the font's own encoding and the text's, for fonts with vhea and vmtx, followed by the rotation
// segment with the typo descender unless it is 65500.
TEST_F(TamselTrueType, GalleyVerticalAndRotationSegments) {
  const Bytes longGalley = {0x47, 0x43, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0xFF,
                            0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xA5};
  const Bytes plainGalley = {0x47, 0x43, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  const Bytes veA = {0x56, 0x45, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF};
  const Bytes veC = {0x56, 0x45, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7F};
  const Bytes veF = {0x56, 0x45, 0x00, 0x00, 0x00, 0x12, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF,
                     0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
  const Bytes veB = {0x56, 0x45, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x17, 0x00, 0x00, 0x00, 0xA6, 0x00, 0xA9, 0x00,
                     0xAF, 0x00, 0xB2, 0x00, 0xB3, 0x00, 0xB5, 0x00, 0xB5, 0x00, 0xB7, 0x00, 0xF6, 0x00, 0xF8,
                     0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0x21, 0x95, 0x21, 0x95, 0x21, 0xB5, 0x21, 0xB5, 0x22,
                     0xA0, 0x22, 0xA0, 0x25, 0x50, 0x25, 0x51, 0x25, 0x54, 0x25, 0x54, 0x25, 0x57, 0x25, 0x57,
                     0x25, 0x5A, 0x25, 0x5A, 0x25, 0x5D, 0x25, 0x5D, 0x25, 0x60, 0x25, 0x60, 0x25, 0x63, 0x25,
                     0x63, 0x25, 0x66, 0x25, 0x66, 0x25, 0x69, 0x25, 0x69, 0x25, 0x6C, 0x25, 0x6C, 0x25, 0x91,
                     0x25, 0x92, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
  const Bytes veD = {0x56, 0x45, 0x00, 0x00, 0x00, 0x32, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xA1, 0x00, 0xA4,
                     0x00, 0xA4, 0x00, 0xA6, 0x00, 0xA6, 0x00, 0xA9, 0x00, 0xAF, 0x00, 0xB2, 0x00, 0xB3,
                     0x00, 0xB6, 0x00, 0xB6, 0x00, 0xB9, 0x00, 0xD6, 0x00, 0xD8, 0x00, 0xF6, 0x00, 0xF8,
                     0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
  const Bytes veE = {0x56, 0x45, 0x00, 0x00, 0x00, 0x36, 0x00, 0x0D, 0x00, 0x00, 0x00, 0xA6, 0x00, 0xA9, 0x00,
                     0xAF, 0x00, 0xB2, 0x00, 0xDF, 0x00, 0xE2, 0x00, 0xE7, 0x00, 0xEB, 0x00, 0xEB, 0x00, 0xEE,
                     0x00, 0xF1, 0x00, 0xF4, 0x00, 0xF6, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xFB, 0x00, 0xFB, 0x00,
                     0xFD, 0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
  const Bytes rotation = {0x56, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xFF, 0x38};  // -200
  struct Case {
    const char* what;
    int32_t own;
    int32_t recordKind;
    int32_t text;
    bool vertical;
    int16_t descender;
    std::vector<Bytes> segments;  // between GT and the null segment
  };
  const Case cases[] = {
      {"Shift-JIS, downloaded codes", 17, 2, 16, false, -200, {longGalley}},
      {"Shift-JIS, its own codes", 17, 17, 17, false, -200, {}},
      {"Latin 1", 4, 4, 4, false, -200, {plainGalley}},
      {"vertical Shift-JIS, Shift-JIS text", 17, 17, 17, true, -200, {veA, rotation}},
      {"vertical Shift-JIS, Unicode text", 17, 2, 16, true, -200, {longGalley, veB, rotation}},
      {"vertical Big5, Big5 text", 23, 23, 23, true, -200, {plainGalley, veC, rotation}},
      {"vertical Big5, Unicode text", 23, 2, 16, true, -200, {plainGalley, veD, rotation}},
      {"vertical 18, Unicode text", 18, 2, 16, true, -200, {plainGalley, veE, rotation}},
      {"vertical 19, text 18", 19, 18, 18, true, -200, {plainGalley, veC, rotation}},
      {"vertical 21, Unicode text", 21, 2, 16, true, -200, {plainGalley, veF, rotation}},
      {"vertical 22, text 20", 22, 20, 20, true, -200, {plainGalley, veC, rotation}},
      {"vertical Unicode", 16, 2, 4, true, -200, {plainGalley, veF, rotation}},
      {"vertical Latin 1", 4, 4, 4, true, -200, {plainGalley, veC, rotation}},
      {"vertical Shift-JIS, Latin 1 text", 17, 4, 4, true, -200, {rotation}},
      {"vertical Big5, text 17", 23, 17, 17, true, -200, {plainGalley, rotation}},
      {"no rotation for 65500", 4, 4, 4, true, int16_t(-36), {plainGalley, veC}},
  };
  for (const Case& c : cases) {
    std::vector<ttbuild::Table> tables = HeaderTables();
    ttbuild::Put(tables, "OS/2", ttbuild::Os2(c.descender));
    if (c.vertical) {
      ttbuild::Put(tables, "vhea", ttbuild::MetricsHeader(2));
      ttbuild::Put(tables, "vmtx", ttbuild::Metrics({{1000, 80}, {1000, 90}}, {}));
    }
    std::unique_ptr<GTTFont> font = Font(tables, c.own);
    const GTamsel::XLTrueTypeHeader header = GTamsel::BuildTrueTypeHeader(*font, 2, 95, c.recordKind, c.text);
    ASSERT_TRUE(header.built) << c.what;
    EXPECT_EQ(header.vertical, c.vertical) << c.what;
    ASSERT_GE(header.pieces.size(), 3u) << c.what;
    std::vector<Bytes> middle(header.pieces.begin() + 2, header.pieces.end() - 1);
    ASSERT_EQ(middle.size(), c.segments.size()) << c.what;
    for (size_t i = 0; i < middle.size(); ++i) EXPECT_EQ(middle[i], c.segments[i]) << c.what << " segment " << i;
    EXPECT_EQ(header.pieces.back(), (Bytes{0xFF, 0xFF, 0, 0, 0, 0})) << c.what;
  }
}

// A font without head, hhea, hmtx or maxp, or with one cut short, gets no header; its text
// sends nothing and the call says it could not print.
TEST_F(TamselTrueType, FontsWithoutTheirMetricsTablesDeclareNoCharacters) {
  struct Case {
    const char* what;
    const char* tag;
    Bytes replacement;  // empty: the table is removed
  };
  const Case cases[] = {
      {"no head", "head", {}},
      {"no hhea", "hhea", {}},
      {"no hmtx", "hmtx", {}},
      {"no maxp", "maxp", {}},
      {"head cut short", "head", Bytes(40, 0)},
      {"hmtx shorter than hhea says", "hmtx", ttbuild::Metrics({{500, 0}}, {})},
      {"maxp cut short", "maxp", Bytes(4, 0)},
  };
  Start();
  for (const Case& c : cases) {
    std::vector<ttbuild::Table> tables = GlyphTables();
    if (c.replacement.empty()) {
      ttbuild::Remove(tables, c.tag);
    } else {
      ttbuild::Put(tables, c.tag, c.replacement);
    }
    std::unique_ptr<GTTFont> font = Font(tables);
    EXPECT_FALSE(GTamsel::BuildTrueTypeHeader(*font, 2, 95, 2, 16).built) << c.what;
    EXPECT_EQ(Draw(*font, u"AB"), kStatusXLTextNotPrintable) << c.what;
    const std::vector<Record> records = Records();
    EXPECT_TRUE(All(records, kBeginFontHeader).empty()) << c.what;
    EXPECT_TRUE(All(records, kReadChar).empty()) << c.what;
    EXPECT_TRUE(All(records, kText).empty()) << c.what;
    auto* record = dynamic_cast<GTamselDownloadedFontProxy*>(font->GetDownloadRecord());
    if (record) {
      EXPECT_EQ(record->GetCapacity(), 0u) << c.what;
    }
  }
}

// The first text: the header, glyph 0 under 0xFFFF, then the text's characters under the codes
// of the font's code space (the generator's map keeps codes below 256 as they are), with the
// components of a composite under 0xFFFF, each sent once; the text selects the font and prints
// those codes.
TEST_F(TamselTrueType, HeaderGlyphZeroCharactersAndComponents) {
  Start();
  std::unique_ptr<GTTFont> font = Font(GlyphTables());
  ASSERT_EQ(Draw(*font, u"AC"), kStatusOk);
  std::vector<Record> records = Records();
  std::vector<uint8_t> tags = Tags(records);
  ASSERT_GE(tags.size(), 4u);
  EXPECT_EQ(tags[0], kBeginFontHeader);
  EXPECT_EQ(NameOf(records[0]), "0TT");
  size_t i = 1;
  Bytes descriptor;
  for (; i < records.size() && records[i].tag == kReadFontHeader; ++i) {
    EXPECT_LE(records[i].data.size(), 65535u);
    EXPECT_EQ(records[i].Find(kHeaderLength)->values, std::vector<double>{double(records[i].data.size())});
    if (descriptor.empty()) descriptor = records[i].data;
  }
  // Symbol set 2 (downloaded codes), TrueType, 95 characters (32-126).
  EXPECT_EQ(descriptor, (Bytes{0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x5F}));
  const std::vector<uint8_t> rest(tags.begin() + long(i), tags.end());
  EXPECT_EQ(rest, (std::vector<uint8_t>{kEndFontHeader, kBeginChar, kReadChar, kEndChar, kNewPath, kBeginChar,
                                        kReadChar, kReadChar, kReadChar, kEndChar, kSetFont, kSetCursor, kText}));
  const std::vector<const Record*> characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 4u);
  struct Expected {
    double code;
    uint16_t glyph;
  };
  const Expected expected[] = {{0xFFFF, 0}, {65, 1}, {67, 3}, {0xFFFF, 2}};
  for (size_t k = 0; k < 4; ++k) {
    const Bytes bytes = Class1(expected[k].glyph);
    EXPECT_EQ(characters[k]->Find(kCharCode)->values, std::vector<double>{expected[k].code}) << k;
    EXPECT_EQ(characters[k]->Find(kCharDataSize)->values, std::vector<double>{double(bytes.size())}) << k;
    EXPECT_EQ(characters[k]->data, bytes) << k;
  }
  const Record* setFont = All(records, kSetFont).front();
  EXPECT_EQ(NameOf(*setFont), "0TT");
  EXPECT_EQ(setFont->Find(kSymbolSet)->values, std::vector<double>{2});
  EXPECT_EQ(All(records, kText).front()->Find(kTextData)->values, (std::vector<double>{65, 67}));

  // 'B' is glyph 2, on the printer as a component only: its code gets a character of its own;
  // 'A' and 'C' are there.  No header again.
  ASSERT_EQ(Draw(*font, u"CBA"), kStatusOk);
  records = Records();
  EXPECT_EQ(Tags(records), (std::vector<uint8_t>{kNewPath, kBeginChar, kReadChar, kEndChar, kSetCursor, kText}));
  EXPECT_EQ(All(records, kReadChar).front()->Find(kCharCode)->values, std::vector<double>{66});
  EXPECT_EQ(All(records, kReadChar).front()->data, Class1(2));
  EXPECT_EQ(All(records, kText).front()->Find(kTextData)->values, (std::vector<double>{67, 66, 65}));
}

// A composite that names itself, or whose components nest more than eight levels deep, is one
// no printer can build: it goes as the font's missing glyph, glyph 0, under its code.  A chain
// of exactly eight levels is followed to its end ('H', glyph 8: composites 8 to 15 over the
// simple 16; its components cannot be merged, their programs being cut short, so they go under
// 0xFFFF).
TEST_F(TamselTrueType, CompositesThatNameThemselvesOrNestTooDeepGoAsTheMissingGlyph) {
  Start();
  std::unique_ptr<GTTFont> font = Font(GlyphTables());
  ASSERT_EQ(Draw(*font, u"D"), kStatusOk);
  std::vector<const Record*> characters;
  std::vector<Record> records = Records();
  characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 2u);  // glyph 0, then glyph 0 again under 'D'
  EXPECT_EQ(characters[1]->Find(kCharCode)->values, std::vector<double>{'D'});
  EXPECT_EQ(characters[1]->data, Class1(0));

  // 'G' is glyph 7: nine levels of composites over glyph 16.
  ASSERT_EQ(Draw(*font, u"G"), kStatusOk);
  records = Records();
  characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0]->Find(kCharCode)->values, std::vector<double>{'G'});
  EXPECT_EQ(characters[0]->data, Class1(0));

  ASSERT_EQ(Draw(*font, u"H"), kStatusOk);
  records = Records();
  characters = All(records, kReadChar);
  // Glyph 8 under its code and 9 to 16 under 0xFFFF.
  ASSERT_EQ(characters.size(), 9u);
  for (size_t k = 0; k < characters.size(); ++k) {
    EXPECT_EQ(characters[k]->data, Class1(uint16_t(8 + k))) << k;
    EXPECT_EQ(characters[k]->Find(kCharCode)->values, std::vector<double>{k == 0 ? 72.0 : 65535.0}) << k;
  }
}

// A composite goes as one simple glyph under its code, and none of its components is sent: 'A'
// is glyph 2, a triangle (glyph 1: (0,0) (100,0) (50,100)) moved by (20, 0) and the triangle
// halved and moved by (-30, 200) with an unscaled offset.  The merged points: (20,0) (120,0)
// (70,100), then (-30,200) (20,200) (-5,250), in one program without instructions: two contours
// ending at points 2 and 5, the box (-30, 0, 120, 250), flags 33 33 27 27 33 27 (on the curve;
// each x a byte with its sign, y unchanged or a byte up), x bytes 20 100 50 100 50 25, y bytes
// 100 100 50.  The composite's header gives a box 10 units wider on the left (-40) than its
// points fill: the character's left side bearing is hmtx's 2 plus those 10, so that the origin
// stays where the font's metrics put it.
TEST_F(TamselTrueType, CompositeGoesAsOneMergedOutline) {
  Start();
  std::vector<Bytes> programs(3);
  programs[0] = {};
  programs[1] = {0x00, 0x01, 0, 0, 0, 0, 0, 0x64, 0, 0x64, 0x00, 0x02, 0x00, 0x00, 0x31, 0x33, 0x27, 0x64, 0x32, 0x64};
  programs[2] = {0xFF, 0xFF, 0xFF, 0xD8, 0x00, 0x00, 0x00, 0x78, 0x00, 0xFA, 0x00, 0x22, 0x00,
                 0x01, 0x14, 0x00, 0x00, 0x0B, 0x00, 0x01, 0xFF, 0xE2, 0x00, 0xC8, 0x20, 0x00};
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, true);
  ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{65, 65, uint16_t(2 - 65), {}}})}}));
  std::unique_ptr<GTTFont> font = Font(tables);
  ASSERT_EQ(Draw(*font, u"A"), kStatusOk);
  const std::vector<Record> records = Records();
  const std::vector<const Record*> characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 2u);  // glyph 0, then 'A' alone
  const Bytes merged = {0x00, 0x02, 0xFF, 0xE2, 0x00, 0x00, 0x00, 0x78, 0x00, 0xFA, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00,
                        0x33, 0x33, 0x27, 0x27, 0x33, 0x27, 0x14, 0x64, 0x32, 0x64, 0x32, 0x19, 0x64, 0x64, 0x32};
  const Bytes expected =
      Join({{0x01, 0x01, 0x00, uint8_t(merged.size() + 8), 0x00, 12, 0x01, 0xF6, 0x00, 0x02}, merged});
  EXPECT_EQ(characters[1]->Find(kCharCode)->values, std::vector<double>{'A'});
  EXPECT_EQ(characters[1]->Find(kCharDataSize)->values, std::vector<double>{double(expected.size())});
  EXPECT_EQ(characters[1]->data, expected);
}

// A program whose size with the character header passes 16 bits goes as the empty character,
// and the text call says so rather than answer success; one that fits goes whole.
TEST_F(TamselTrueType, ProgramTooLargeForItsCharacterGoesEmptyAndTheCallFails) {
  Start();
  std::unique_ptr<GTTFont> font = Font(GlyphTables());
  ASSERT_EQ(Draw(*font, u"R"), kStatusOk);
  std::vector<Record> records = Records();
  const Record* fits = All(records, kReadChar).back();
  EXPECT_EQ(fits->Find(kCharDataSize)->values, std::vector<double>{65526 + 10});
  EXPECT_EQ(Bytes(fits->data.begin(), fits->data.begin() + 4), (Bytes{0x01, 0x01, 0xFF, 0xFE}));
  EXPECT_EQ(fits->data.size(), 65536u);

  EXPECT_EQ(Draw(*font, u"Q"), kStatusXLTextNotPrintable);
  records = Records();
  const std::vector<const Record*> characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0]->Find(kCharDataSize)->values, std::vector<double>{10});
  EXPECT_EQ(characters[0]->data, (Bytes{0x01, 0x01, 0x00, 0x08, 0x00, 17, 0x02, 0x05, 0x00, 17}));
  // The rest of the text still prints.
  EXPECT_EQ(All(records, kText).size(), 1u);
}

// A vertical font's characters are of class 2: the top side bearing before the glyph.
TEST_F(TamselTrueType, VerticalFontsSendClassTwoCharacters) {
  Start();
  std::vector<ttbuild::Table> tables = GlyphTables();
  std::vector<std::pair<uint16_t, int16_t>> vertical;
  for (uint16_t g = 0; g < 19; ++g) vertical.push_back({1000, int16_t(70 + g)});
  ttbuild::Put(tables, "vhea", ttbuild::MetricsHeader(19));
  ttbuild::Put(tables, "vmtx", ttbuild::Metrics(vertical, {}));
  std::unique_ptr<GTTFont> font = Font(tables);
  ASSERT_EQ(Draw(*font, u"A"), kStatusOk);
  const std::vector<Record> records = Records();
  const std::vector<const Record*> characters = All(records, kReadChar);
  ASSERT_EQ(characters.size(), 2u);
  const Bytes program = Programs()[1];
  Bytes expected = {0x01, 0x02, 0x00, uint8_t(program.size() + 10), 0x00, 0x01, 0x01, 0xF5, 0x00, 71, 0x00, 0x01};
  expected.insert(expected.end(), program.begin(), program.end());
  EXPECT_EQ(characters[1]->Find(kCharDataSize)->values, std::vector<double>{double(program.size() + 12)});
  EXPECT_EQ(characters[1]->data, expected);
}

// A font of three declared characters: a text with more new codes than it can still hold takes
// the font off the printer and sends its header, glyph 0 and every code of the text again, with
// the components the printer lost with the font.
TEST_F(TamselTrueType, RecordThatRunsOutOfCharactersStartsAgain) {
  Start();
  std::unique_ptr<GTTFont> font = Font(GlyphTables(), GEncoding::kUnicode, 65, 67);
  ASSERT_EQ(Draw(*font, u"AB"), kStatusOk);
  Records();
  ASSERT_EQ(Draw(*font, u"CD"), kStatusOk);
  const std::vector<Record> records = Records();
  const std::vector<uint8_t> tags = Tags(records);
  ASSERT_FALSE(tags.empty());
  EXPECT_EQ(tags[0], kNewPath);
  EXPECT_EQ(All(records, kRemoveFont).size(), 1u);
  EXPECT_EQ(All(records, kBeginFontHeader).size(), 1u);
  const std::vector<const Record*> characters = All(records, kReadChar);
  // Glyph 0; 'C' (glyph 3) and its components 1 and 2; 'D' (glyph 4, which names itself, goes
  // as the missing glyph).
  ASSERT_EQ(characters.size(), 5u);
  const double codes[] = {0xFFFF, 'C', 0xFFFF, 0xFFFF, 'D'};
  const uint16_t glyphs[] = {0, 3, 1, 2, 0};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(characters[k]->Find(kCharCode)->values, std::vector<double>{codes[k]}) << k;
    EXPECT_EQ(characters[k]->data, Class1(glyphs[k])) << k;
  }
  EXPECT_EQ(All(records, kText).front()->Find(kTextData)->values, (std::vector<double>{'C', 'D'}));
}

// Header data that passes one ReadFontHeader's 65535 bytes goes in chunks, the table padding in
// the last of them.
TEST_F(TamselTrueType, LargeTableFileGoesInChunks) {
  Start();
  std::vector<ttbuild::Table> tables = GlyphTables();
  ttbuild::Put(tables, "fpgm", Bytes(70001, 0x5A));
  std::unique_ptr<GTTFont> font = Font(tables);
  ASSERT_EQ(Draw(*font, u"A"), kStatusOk);
  const std::vector<Record> records = Records();
  std::vector<size_t> lengths;
  for (const Record* read : All(records, kReadFontHeader)) {
    EXPECT_EQ(read->Find(kHeaderLength)->values, std::vector<double>{double(read->data.size())});
    lengths.push_back(read->data.size());
  }
  // The descriptor; GT of 6 + 12 + 64 + 70004 + 56 + 8 bytes (fpgm, gdir, head, maxp; no prep,
  // no cvt: four entries) in two chunks; the galley and null segments.
  const size_t gt = 6 + 12 + 64 + 70004 + 56 + 8;
  EXPECT_EQ(lengths, (std::vector<size_t>{8, 65535, gt - 65535, 12, 6}));
}

}  // namespace
