// TrueType text as Type 42 fonts, the face download and the deletion of fonts: the block
// definition, the sfnts image of a tiny font worked out by hand, the glyf table cut into
// strings, glyph insertion with composite components, the face download of bitmap and
// TrueType faces, and DejaVu Sans under Ghostscript.  Expected bytes are written by hand from
// the operators' forms.
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/text_graphic.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/services/unicode.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fonts/truetype_builder.h"
#include "tests/postscript/ps_page.h"
#include "tests/support/ghostscript.h"
#include "tests/support/memory_font_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using FontBytes = ttbuild::Bytes;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Hex(const FontBytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string WithoutLineEnds(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

FontBytes Chars(std::initializer_list<int> values) {
  FontBytes b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}

// A simple glyph: one contour and ten bytes of the fill.
FontBytes Simple(uint8_t fill, size_t length = 12) {
  FontBytes b = {0x00, 0x01};
  b.resize(length, fill);
  return b;
}

// Glyph 3 of the tiny font: a composite of glyph 1 (word arguments, more follow) and glyph 2
// (byte arguments, the last).
FontBytes Composite() {
  return Chars({0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x02, 0, 0});
}

// The tiny font: glyphs 0 (empty), 1 and 2 (simple, 12 bytes each) and 3 (the composite, 24
// bytes); code 0x1F and 'A' map to glyph 1, 'B' to 2, 'a' to 'k' to 1, 'Ä' to 3, U+0141 to 2.
std::vector<ttbuild::Table> TinyTables() {
  auto glyfAndLoca = ttbuild::GlyfAndLoca({{}, Simple(0x11), Simple(0x22), Composite()}, false);
  const FontBytes cmap = cmapbuild::Cmap({{3, 1,
                                           cmapbuild::Format4({{0x1F, 0x1F, uint16_t(1 - 0x1F), {}},
                                                               {0x41, 0x42, uint16_t(1 - 0x41), {}},
                                                               {0x61, 0x6B, 0, std::vector<uint16_t>(11, 1)},
                                                               {0xC4, 0xC4, uint16_t(3 - 0xC4), {}},
                                                               {0x141, 0x141, uint16_t(2 - 0x141), {}}})}});
  return {
      {"cmap", cmap},
      {"glyf", glyfAndLoca.first},
      {"head", ttbuild::Head(-100, -200, 1000, 900, 0)},
      {"hhea", ttbuild::MetricsHeader(4)},
      {"hmtx", ttbuild::Metrics({{500, 0}, {600, 0}, {700, 0}, {800, 0}}, {})},
      {"loca", glyfAndLoca.second},
      {"maxp", ttbuild::Maxp(4)},
      {"name", FontBytes(6, 0)},
      {"post", FontBytes(32, 0)},
      {"OS/2", ttbuild::Os2(-250)},
  };
}

// A font of 40 glyphs of 2500 bytes: a glyf table of 100,000 bytes; 'A' maps to glyph 30.
std::vector<ttbuild::Table> LargeTables() {
  std::vector<FontBytes> programs(41, Simple(0x5A, 2500));
  programs[0] = FontBytes();
  auto glyfAndLoca = ttbuild::GlyfAndLoca(programs, true);
  std::vector<std::pair<uint16_t, int16_t>> metrics(41, {500, 0});
  return {
      {"cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{0x41, 0x41, uint16_t(30 - 0x41), {}}})}})},
      {"glyf", glyfAndLoca.first},
      {"head", ttbuild::Head(-100, -200, 1000, 900, 1)},
      {"hhea", ttbuild::MetricsHeader(41)},
      {"hmtx", ttbuild::Metrics(metrics, {})},
      {"loca", glyfAndLoca.second},
      {"maxp", ttbuild::Maxp(41)},
      {"name", FontBytes(6, 0)},
      {"post", FontBytes(32, 0)},
      {"OS/2", ttbuild::Os2(-250)},
  };
}

GFontConstructionRecord Record(const FontBytes* image, uint16_t height = 100) {
  GFontConstructionRecord record;
  record.fontSource = const_cast<FontBytes*>(image);
  record.info.encoding = GEncoding::kUnicode;
  record.info.height = height;
  record.info.ascent = int16_t(height * 4 / 5);
  record.info.resolution = 600;
  record.info.xResolution = 600;
  record.info.weight = 400;
  record.info.firstChar = 32;
  record.info.lastChar = 255;
  record.info.faceName = "Tiny";
  record.spec.weight = 400;
  record.spec.outlineEncoding = GEncoding::kUnicode;
  return record;
}

// A bitmap face whose every glyph is a 10 x 4 image; the blank has none.  Records the codes
// asked for.
class BoxFace : public GBitmapFont {
 public:
  explicit BoxFace(GFontImp* implementation) : GBitmapFont(implementation, nullptr) {}
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    asked->push_back(code);
    *placement = GGlyphBitmapPlacement();
    *buffer = nullptr;
    if (code == 0x20 || code == 0) return 0;
    placement->x = 1;
    placement->y = 8;
    placement->rowBits = 32;
    placement->rows = 4;
    placement->width = 10;
    uint8_t rows[16] = {0xFF, 0xC0, 0xAA, 0xAA, 0x80, 0, 0xAA, 0xAA, 0x80, 0, 0, 0, 0x80, 0, 0, 0};
    uint8_t* data = new uint8_t[16];
    std::memcpy(data, rows, 16);
    *buffer = new GByteBuffer(data, 16, 1);
    return 16;
  }
  std::vector<uint16_t>* asked = nullptr;
};

class Type42 : public pspage::PageFixture {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
  // A page of a job that sends outline fonts as Type 42 (bitmap-font mode 8).
  void StartType42Page() {
    pspage::JobValues job;
    job.values = {{keys::postscript::kBitmapFontMode, 0}};
    StartPage(job);
    Out();
  }
  GTTFont* Font(const FontBytes* image, uint16_t number, uint16_t height = 100) {
    auto* font = new GTTFont(Record(image, height));
    (void)font->SetFontNumber(number);
    return font;
  }
  GStatus Draw16(GFont* font, const std::u16string& codes, GPoint16 start, std::vector<int16_t> advances,
                 int32_t encoding = GEncoding::kUnicode) {
    // The command owns the font; it is kept, so that the test can look at the font afterwards.
    kept_.emplace_back(new GTextStringGraphic(font, encoding, codes.data(), advances.data(), uint16_t(codes.size()),
                                              start, nullptr, nullptr));
    return generator_->DrawTextString(kept_.back().get());
  }
  std::string Out() { return pspage::PageFixture::Bytes(); }

  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
  std::vector<std::unique_ptr<GTextStringGraphic>> kept_;
};

// The image of the tiny font's tables other than glyf.  The five tables the font has of the
// ten, in the download's order (head, hhea, hmtx, maxp, loca), then glyf: six records, so
// searchRange 4 x 16 = 64, entrySelector 2, rangeShift 96 - 64 = 32; the tables from 12 + 6 x
// 16 = 108, each padded to 4 bytes: head 54 (56), hhea 36, hmtx 16, maxp 6 (8), loca 10 (12),
// and glyf at 236 with its 48 bytes.  Checksums, the big-endian words added:
//   head  0x00010000 + 0x00000800 + 0xFF9CFF38 (the box's -100, -200) + 0x03E80384 = 0x03860ABC
//   hhea  0x00010000 + 0x00000004 (four long metrics) = 0x00010004
//   hmtx  0x01F40000 + 0x02580000 + 0x02BC0000 + 0x03200000 = 0x0A280000
//   maxp  0x00005000 + 0x00040000 = 0x00045000
//   loca  halved offsets 0 0 6 12 24: 0x00000000 + 0x0006000C + 0x00180000 = 0x001E000C
//   glyf  glyph 1 0x00011111 + 2 x 0x11111111, glyph 2 0x00012222 + 2 x 0x22222222, glyph 3
//         0xFFFF0000 + 0x00000021 + 0x00010000 + 0x00020000: 0x22233333 + 0x44456666 +
//         0x1002F0021 = 0x666A99BA
FontBytes TinyImage(const std::vector<ttbuild::Table>& tables) {
  auto table = [&tables](const std::string& tag) {
    for (const ttbuild::Table& t : tables)
      if (t.tag == tag) return t.bytes;
    return FontBytes();
  };
  FontBytes image = Chars({0, 1, 0, 0, 0, 6, 0, 0x40, 0, 2, 0, 0x20});
  auto record = [&image](const char* tag, std::initializer_list<int> rest) {
    image.insert(image.end(), tag, tag + 4);
    const FontBytes more = Chars(rest);
    image.insert(image.end(), more.begin(), more.end());
  };
  record("head", {0x03, 0x86, 0x0A, 0xBC, 0, 0, 0, 108, 0, 0, 0, 54});
  record("hhea", {0x00, 0x01, 0x00, 0x04, 0, 0, 0, 164, 0, 0, 0, 36});
  record("hmtx", {0x0A, 0x28, 0x00, 0x00, 0, 0, 0, 200, 0, 0, 0, 16});
  record("maxp", {0x00, 0x04, 0x50, 0x00, 0, 0, 0, 216, 0, 0, 0, 6});
  record("loca", {0x00, 0x1E, 0x00, 0x0C, 0, 0, 0, 224, 0, 0, 0, 10});
  record("glyf", {0x66, 0x6A, 0x99, 0xBA, 0, 0, 0, 236, 0, 0, 0, 48});
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca"}) {
    FontBytes bytes = table(tag);
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

TEST_F(Type42, TrueTypeTextIsSentAsType42) {
  StartType42Page();
  const std::vector<ttbuild::Table> tables = TinyTables();
  const FontBytes image = ttbuild::Image(tables);
  GTTFont* font = Font(&image, 7);
  // An outline font the generator can use: 16, and a downloaded font of kind 4.
  EXPECT_TRUE(generator_->QueryFontSupport(font) & 16);
  ASSERT_EQ(Draw16(font, u"A\u00C4A", {100, 200}, {60, 70, 60}), kStatusOk);
  auto* record = dynamic_cast<GPostScriptDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), kPsType42Font);
  std::string bytes = Out();

  // The procedures once, inside the standard procset's dictionary.
  const size_t procedures = bytes.find("QX_Standard_Proc begin\r\n");
  ASSERT_NE(procedures, std::string::npos);
  EXPECT_LT(procedures, bytes.find("/Type42DictBegin"));
  EXPECT_LT(bytes.find("/Type42DictBegin"), bytes.find("\r\n end\r\n", procedures));
  // The strings: the image, then an empty string for the 48 bytes of glyf.
  const size_t strings = bytes.find("/fontstring007000 [<\r\n");
  ASSERT_NE(strings, std::string::npos);
  const size_t imageEnd = bytes.find("> 48 string] def\r\n\r\n", strings);
  ASSERT_NE(imageEnd, std::string::npos) << bytes;
  const size_t imageStart = strings + std::strlen("/fontstring007000 [<\r\n");
  EXPECT_EQ(WithoutLineEnds(bytes.substr(imageStart, imageEnd - imageStart)), Hex(TinyImage(tables)));
  // Block 0: the codes 32 to 255 only (0x1F has a glyph but no place), ten pairs a line.
  const std::string definition =
      "7 0 initFont\r\n25 dict begin\r\n/FontName t42newfontname def\r\nt42CSB 14 t42BBC\r\n"
      "/G65 1 /G66 2 /G97 1 /G98 1 /G99 1 /G100 1 /G101 1 /G102 1 /G103 1 /G104 1 \r\n"
      "/G105 1 /G106 1 /G107 1 /G196 3 \r\n"
      "t42EBC\r\nType42Encoding\r\nType42DictBegin fontstring007000 def\r\ncurrentdict dup\r\n"
      "/FontName get exch definefont pop end\r\n/F007000 t42newfontname t42mF\r\n";
  const size_t defined = bytes.find(definition);
  ASSERT_NE(defined, std::string::npos) << bytes;
  EXPECT_GT(defined, imageEnd);
  // Glyph 1 at 0, then the composite at 24 and its second component at 12 (the first was sent),
  // each into the glyf string, which follows the image's string in the array.
  const std::string insertions = "\r\n fontstring007000 1 get<\r\n" + Hex(Simple(0x11)) + "> 0 exch putinterval \r\n" +
                                 "\r\n fontstring007000 1 get<\r\n" + Hex(Composite()) + "> 24 exch putinterval \r\n" +
                                 "\r\n fontstring007000 1 get<\r\n" + Hex(Simple(0x22)) + "> 12 exch putinterval \r\n";
  const size_t inserted = bytes.find(insertions, defined);
  ASSERT_NE(inserted, std::string::npos) << bytes;
  EXPECT_EQ(Count(bytes, " exch putinterval \r\n"), 3u);
  EXPECT_EQ(Count(bytes, "CharStrings get"), 0u) << "each code's name already shows its glyph";
  EXPECT_NE(
      bytes.find("100 200 Q\r\n[  100  0  0 -100  0 0 ]  0  /F007000 DF \r\n<41C441> [60 70 60 ] 0  XS\r\n", inserted),
      std::string::npos)
      << bytes;

  // A run whose glyphs were all sent writes no font data.
  ASSERT_EQ(Draw16(new GTTFont(*font), u"\u00C4A", {100, 400}, {70, 60}), kStatusOk);
  bytes = Out();
  EXPECT_EQ(Count(bytes, " exch putinterval \r\n"), 0u);
  EXPECT_EQ(Count(bytes, "initFont"), 0u);
  EXPECT_EQ(Count(bytes, "fontstring"), 0u);
  EXPECT_NE(bytes.find("<C441> [70 60 ] 0  XS"), std::string::npos) << bytes;
}

// A font read back from a page file has no font behind it, only what its file kept: the
// download tables, "loca" and the length and checksum of "glyf" (held for a PostScript printer)
// and the glyph programs its texts were prepared with.  Its Type 42 font is the live font's, byte for byte; a face
// download, which needs the whole of "glyf", is refused with nothing of the font written.
TEST_F(Type42, AFontWithOnlyItsFilesCachesSendsTheSameType42Font) {
  StartType42Page();
  const std::vector<ttbuild::Table> tables = TinyTables();
  const FontBytes image = ttbuild::Image(tables);
  fonttest::MemoryFontFile kept(image, false);
  ASSERT_EQ(kept.Preload(nullptr, GEncoding::kUnicode), 1);
  kept.HoldType42Tables(nullptr, 0);
  for (uint16_t code : {0x41, 0xC4}) {
    GGlyphPrepareRequest request;
    request.code = code;
    request.glyph = kept.MapCodeToGlyph(nullptr, 0, code, GEncoding::kUnicode);
    request.encoding = GEncoding::kUnicode;
    ASSERT_EQ(kept.PrepareGlyph(request), 1) << code;
  }
  const FontBytes gone;  // no table left to read
  GTTFont* font = Font(&gone, 7);
  auto* implementation = DynCast<GTTFontImp>(font->GetImplementation());
  ASSERT_NE(implementation, nullptr);
  ASSERT_NE(implementation->GetFontFile(), nullptr);
  ASSERT_NE(implementation->GetFontFile()->GetFile(), nullptr);
  implementation->GetFontFile()->GetFile()->AssignFrom(kept);

  ASSERT_EQ(Draw16(font, u"A\u00C4A", {100, 200}, {60, 70, 60}), kStatusOk);
  std::string bytes = Out();
  const size_t strings = bytes.find("/fontstring007000 [<\r\n");
  ASSERT_NE(strings, std::string::npos) << bytes;
  const size_t imageEnd = bytes.find("> 48 string] def\r\n\r\n", strings);
  ASSERT_NE(imageEnd, std::string::npos) << bytes;
  const size_t imageStart = strings + std::strlen("/fontstring007000 [<\r\n");
  EXPECT_EQ(WithoutLineEnds(bytes.substr(imageStart, imageEnd - imageStart)), Hex(TinyImage(tables)));
  const std::string insertions = "\r\n fontstring007000 1 get<\r\n" + Hex(Simple(0x11)) + "> 0 exch putinterval \r\n" +
                                 "\r\n fontstring007000 1 get<\r\n" + Hex(Composite()) + "> 24 exch putinterval \r\n" +
                                 "\r\n fontstring007000 1 get<\r\n" + Hex(Simple(0x22)) + "> 12 exch putinterval \r\n";
  EXPECT_NE(bytes.find(insertions, imageEnd), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("/F007000 DF \r\n<41C441> [60 70 60 ] 0  XS\r\n"), std::string::npos) << bytes;

  GDownloadFace command(Font(&gone, 8), GEncoding::kUnicode);
  EXPECT_EQ(generator_->DownloadFace(&command), kStatusPsTextUnprintable);
  bytes = Out();
  EXPECT_EQ(bytes.find("fontstring008"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("8 0 initFont"), std::string::npos) << bytes;
}

TEST_F(Type42, CodesWhoseNameShowsAnotherGlyphAreNamedAgain) {
  StartType42Page();
  const std::vector<ttbuild::Table> tables = TinyTables();
  const FontBytes image = ttbuild::Image(tables);
  // U+0141 takes the code map's first free code, 0x121 (block 1, low byte 33), whose name block
  // 1 would give the glyph of U+0121: the block's CharStrings learns glyph 2.  Block 1's own
  // definition names U+0141's low byte, 65.
  GTTFont* font = Font(&image, 7);
  ASSERT_EQ(Draw16(font, u"\u0141", {100, 200}, {60}), kStatusOk);
  std::string bytes = Out();
  EXPECT_NE(bytes.find("7 1 initFont\r\n25 dict begin\r\n/FontName t42newfontname def\r\nt42CSB 1 t42BBC\r\n"
                       "/G65 2 \r\nt42EBC\r\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("\r\n/DDL007001 findfont /CharStrings get /G33 2 put\r\n"), std::string::npos) << bytes;
  // Every block of a font shares the sfnts array its first block brought, named as block 0's.
  EXPECT_NE(bytes.find("/fontstring007000 [<\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("fontstring007001"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n fontstring007000 1 get<\r\n" + Hex(Simple(0x22)) + "> 12 exch putinterval \r\n"),
            std::string::npos);
  EXPECT_NE(bytes.find("/F007001 DF \r\n<21>"), std::string::npos) << bytes;
  // Glyph-index text names its glyphs the same way (an equal font finds the record of the
  // first in the cache, number 7).
  GTTFont* indexed = Font(&image, 8);
  ASSERT_EQ(Draw16(indexed, std::u16string(1, char16_t(3)), {100, 300}, {60}, GEncoding::kGlyphIndex), kStatusOk);
  bytes = Out();
  EXPECT_NE(bytes.find("\r\n/DDL007000 findfont /CharStrings get /G3 3 put\r\n"), std::string::npos) << bytes;
  // Block 0 shares block 1's strings: glyph 2, one of the composite's components, is in them.
  EXPECT_EQ(bytes.find("/fontstring007000 [<"), std::string::npos) << bytes;
  EXPECT_EQ(Count(bytes, " exch putinterval \r\n"), 2u) << "the composite and its other component";
}

TEST_F(Type42, LargeGlyfTablesAreCutIntoStrings) {
  StartType42Page();
  const FontBytes image = ttbuild::Image(LargeTables());
  std::unique_ptr<GTTFont> font(Font(&image, 9));
  PsType42Tables tables;
  ASSERT_EQ(generator_->BuildType42GlyphTable(*font, 0, tables, 0), 1);
  // Glyph 27 would end at 67,500: the first string ends where it starts, at 65,000.
  ASSERT_EQ(tables.segments.size(), 2u);
  EXPECT_EQ(tables.segments[0].start, 0u);
  EXPECT_EQ(tables.segments[0].end, 65000u);
  EXPECT_EQ(tables.segments[0].length, 65000u);
  EXPECT_EQ(tables.segments[1].start, 65000u);
  EXPECT_EQ(tables.segments[1].end, 100000u);
  // Every code of the block has an entry; only 'A' has a glyph.
  ASSERT_EQ(tables.glyphs.size(), 224u);
  std::vector<PsType42Glyph> mapped;
  for (const PsType42Glyph& entry : tables.glyphs)
    if (entry.glyph != 0) mapped.push_back(entry);
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].code, 0x41);
  EXPECT_EQ(mapped[0].glyph, 30);
  EXPECT_EQ(mapped[0].offset, 72500u);
  EXPECT_EQ(mapped[0].length, 2500u);

  // Glyph 30 (from 72,500) goes into the second glyf string (the third of the array), 7,500
  // bytes in.
  GTTFont* drawn = Font(&image, 9);
  ASSERT_EQ(Draw16(drawn, u"A", {100, 200}, {60}), kStatusOk);
  const std::string bytes = Out();
  EXPECT_NE(bytes.find("> 65000 string 35000 string ] def\r\n\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n fontstring009000 2 get<\r\n"), std::string::npos) << "after the image's string";
  EXPECT_NE(bytes.find("> 7500 exch putinterval \r\n"), std::string::npos);
}

// The four layouts of the glyf strings: one string or one a segment, empty or with the data.
TEST_F(Type42, TheFourStringLayouts) {
  const std::vector<ttbuild::Table> tinyTables = TinyTables();
  const FontBytes tiny = ttbuild::Image(tinyTables);
  const FontBytes large = ttbuild::Image(LargeTables());
  FontBytes largeGlyf;
  for (const ttbuild::Table& t : LargeTables())
    if (t.tag == "glyf") largeGlyf = t.bytes;
  const FontBytes tinyGlyf = [&] {
    for (const ttbuild::Table& t : tinyTables)
      if (t.tag == "glyf") return t.bytes;
    return FontBytes();
  }();
  struct Case {
    const FontBytes* image;
    int whole;
    std::string tail;  // after the image's hex, line ends taken out
  };
  const Case cases[] = {
      {&tiny, 0, "> 48 string] def"},
      {&tiny, 1, "><" + Hex(tinyGlyf) + "> ] def"},
      {&large, 0, "> 65000 string 35000 string ] def"},
      {&large, 1,
       "><" + Hex(FontBytes(largeGlyf.begin(), largeGlyf.begin() + 65000)) + "><" +
           Hex(FontBytes(largeGlyf.begin() + 65000, largeGlyf.end())) + "> ] def"},
  };
  for (const Case& c : cases) {
    StartType42Page();
    std::unique_ptr<GTTFont> font(Font(c.image, 3));
    GPostScriptDownloadedFontProxy* record = generator_->CreateType42Record(*font);
    ASSERT_NE(record, nullptr);
    PsType42Tables tables;
    ASSERT_EQ(generator_->BuildType42GlyphTable(*font, 0, tables, c.whole), 1);
    ASSERT_EQ(generator_->WriteType42Strings(*font, *record, tables, 0, c.whole), kStatusOk);
    const std::string bytes = Out();
    ASSERT_EQ(bytes.compare(0, 22, "/fontstring003000 [<\r\n"), 0) << bytes.substr(0, 40);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n");
    const std::string flat = WithoutLineEnds(bytes);
    ASSERT_GE(flat.size(), c.tail.size());
    EXPECT_EQ(flat.substr(flat.size() - c.tail.size()), c.tail) << c.whole << " " << c.image->size();
  }
}

// The tables other than glyf past a string's limit: a string a run of whole tables.
TEST_F(Type42, ALargeImageIsCutAtTableBoundaries) {
  StartType42Page();
  std::vector<ttbuild::Table> tables = TinyTables();
  ttbuild::Put(tables, "cvt ", FontBytes(40000, 0x01));
  ttbuild::Put(tables, "prep", FontBytes(40000, 0x02));
  const FontBytes image = ttbuild::Image(tables);
  std::unique_ptr<GTTFont> font(Font(&image, 4));
  GPostScriptDownloadedFontProxy* record = generator_->CreateType42Record(*font);
  ASSERT_NE(record, nullptr);
  PsType42Tables glyphs;
  ASSERT_EQ(generator_->BuildType42GlyphTable(*font, 0, glyphs, 0), 1);
  ASSERT_EQ(generator_->WriteType42Strings(*font, *record, glyphs, 0, 0), kStatusOk);
  const std::string flat = WithoutLineEnds(Out());
  // Eight records (cvt, head, hhea, hmtx, maxp, prep, loca, glyf): 140 bytes; cvt 40,000, head
  // 56, hhea 36, hmtx 16 and maxp 8 make 40,256, then prep 40,000 and loca 12.
  const size_t first = flat.find("[<") + 2;
  const size_t firstEnd = flat.find('>', first);
  const size_t second = flat.find('<', firstEnd) + 1;
  const size_t secondEnd = flat.find('>', second);
  EXPECT_EQ((firstEnd - first) / 2, 40256u);
  EXPECT_EQ((secondEnd - second) / 2, 40012u);
  EXPECT_EQ(flat.substr(secondEnd), "> 48 string] def");
  EXPECT_EQ(flat.substr(first + 2 * 140, 8), "01010101") << "cvt first";
  EXPECT_EQ(flat.substr(second, 8), "02020202") << "prep opens the second string";
}

TEST_F(Type42, DeletingFontsRedefinesTheirBlocks) {
  StartType42Page();
  ASSERT_EQ(generator_->AllocateBlockTable(), 1);
  struct Case {
    int32_t type;
    std::string text;
  };
  const Case cases[] = {
      {kPsType3Font,
       "7 0 100 100 DefineNewFont /F007000 /DDL007000 t3mF %Font Delete \r\n\r\n"
       "7 2 100 100 DefineNewFont /F007002 /DDL007002 t3mF %Font Delete \r\n\r\n"},
      // Each block's two names become an empty font of their own, then the shared strings go.
      {kPsType42Font,
       "/DDL007000 << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 0 0] /Encoding StandardEncoding "
       "/BuildChar { pop pop 0 0 setcharwidth } >> definefont pop\r\n"
       "/F007000 /DDL007000 t42mF %Font Delete \r\n\r\n"
       "/DDL007002 << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 0 0] /Encoding StandardEncoding "
       "/BuildChar { pop pop 0 0 setcharwidth } >> definefont pop\r\n"
       "/F007002 /DDL007002 t42mF %Font Delete \r\n\r\n"
       "/fontstring007000 null def\r\n"},
      {kPsType1Font, "/F007000 /DDL007000 t1mF %Font Delete \r\n\r\n/F007002 /DDL007002 t1mF %Font Delete \r\n\r\n"},
  };
  for (const Case& c : cases) {
    generator_->MarkBlockDefined(7, 0);
    generator_->MarkBlockDefined(7, 2);
    generator_->MarkBlockDefined(8, 0);
    generator_->DeleteFontBlocks(7, c.type);
    EXPECT_EQ(Out(), c.text);
    EXPECT_EQ(generator_->IsBlockDefined(7, 0), 0);
    EXPECT_EQ(generator_->IsBlockDefined(7, 2), 0);
    EXPECT_EQ(generator_->IsBlockDefined(8, 0), 1) << "another font keeps its blocks";
  }
}

// A release deletes the printer's copies under the number the definitions carry, read from the
// record's name, and the next use defines the font afresh.
TEST_F(Type42, ReleaseDeletesTheFontsOwnBlocks) {
  StartType42Page();
  const FontBytes image = ttbuild::Image(TinyTables());
  GTTFont* font = Font(&image, 7);
  ASSERT_EQ(Draw16(font, u"A", {100, 200}, {60}), kStatusOk);
  auto* record = dynamic_cast<GPostScriptDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  Out();
  ASSERT_EQ(record->Release(), kStatusOk);
  EXPECT_EQ(Out(),
            "/DDL007000 << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 0 0] /Encoding StandardEncoding "
            "/BuildChar { pop pop 0 0 setcharwidth } >> definefont pop\r\n"
            "/F007000 /DDL007000 t42mF %Font Delete \r\n\r\n/fontstring007000 null def\r\n");
  EXPECT_EQ(generator_->IsBlockDefined(7, 0), 0);
  EXPECT_EQ(record->GetBytes(), 0u);
  ASSERT_EQ(Draw16(new GTTFont(*font), u"A", {100, 300}, {60}), kStatusOk);
  const std::string again = Out();
  EXPECT_EQ(Count(again, "7 0 initFont"), 1u);
  EXPECT_EQ(Count(again, " exch putinterval \r\n"), 1u);
}

TEST_F(Type42, FaceDownloadOfABitmapFace) {
  StartType42Page();
  std::vector<uint16_t> asked;
  GFontInfo info;
  info.height = 20;
  info.ascent = 16;
  info.weight = 400;
  info.encoding = GEncoding::kUnicode;
  info.firstChar = 32;
  info.lastChar = 255;
  info.faceName = RWCString("Box");
  GFontInstanceSpec spec;
  spec.weight = 400;
  auto* face = new BoxFace(new fonttest::TestFontImp(nullptr, info, spec, 1));
  face->asked = &asked;
  (void)face->SetFontNumber(5);
  GDownloadFace command(face, GEncoding::kUnicode);
  ASSERT_EQ(generator_->DownloadFace(&command), kStatusOk);
  std::string bytes = Out();
  EXPECT_EQ(Count(bytes, "/T3FastDL"), 1u) << "the Type 3 procedures first";
  EXPECT_EQ(Count(bytes, "5 0 20 20 DefineNewFont /F005000 /DDL005000 t3mF \r\n\r\n"), 1u) << bytes.substr(0, 200);
  EXPECT_EQ(Count(bytes, "AddImgStd"), 256u + 1u) << "the entries and the procedure's definition";
  // A Unicode face is asked for the Unicode of each code; the entries carry the code.
  ASSERT_EQ(asked.size(), 256u);
  EXPECT_EQ(asked[0x41], 0x41);
  EXPECT_EQ(asked[0x80], 0x20AC);
  EXPECT_EQ(asked[0x81], 0);
  EXPECT_EQ(asked[0xA0], 0) << "no-break space";
  EXPECT_EQ(asked[142], 0) << "the code page's Z caron is left out";
  EXPECT_EQ(asked[158], 0);
  EXPECT_EQ(asked[159], 0x178);
  EXPECT_EQ(asked[0x7F], 0);
  EXPECT_EQ(asked[0x1F], 0);
  EXPECT_NE(bytes.find("[5 65 10 0 1 -8 10 4 0] AddImgStd\r\nFFC0\r\n8000\r\n8000\r\n8000\r\n\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("[5 32 0 0 0 0 0 0 0] AddImgStd \r\n\r\n"), std::string::npos);
  // Again: every entry, no definition.
  ASSERT_EQ(generator_->DownloadFace(&command), kStatusOk);
  bytes = Out();
  EXPECT_EQ(Count(bytes, "DefineNewFont"), 0u);
  EXPECT_EQ(Count(bytes, "AddImgStd"), 256u);
}

TEST_F(Type42, FaceDownloadOfATrueTypeFaceSendsTheWholeFont) {
  StartType42Page();
  const std::vector<ttbuild::Table> tables = TinyTables();
  const FontBytes image = ttbuild::Image(tables);
  GDownloadFace command(Font(&image, 6), GEncoding::kUnicode);
  ASSERT_EQ(generator_->DownloadFace(&command), kStatusOk);
  const std::string bytes = Out();
  // The glyf data inside the definition; block 0 names the codes of Windows Latin 1 through
  // their Unicode values (0xC4 is 'Ä'); no glyph is put in afterwards.
  EXPECT_NE(bytes.find(">\r\n<\r\n" + Hex(Simple(0x11))), std::string::npos);
  EXPECT_NE(bytes.find("6 0 initFont"), std::string::npos);
  EXPECT_NE(bytes.find("/G196 3 "), std::string::npos);
  EXPECT_NE(bytes.find("/F006000 t42newfontname t42mF\r\n"), std::string::npos);
  EXPECT_EQ(Count(bytes, " exch putinterval \r\n"), 0u);
}

// DejaVu Sans, 200 pixels high on the 600-dpi page, under Ghostscript: each glyph's ink lies
// inside its glyf box scaled to the size and placed at its origin, and fills it.
TEST_F(Type42, DejaVuSansRendersInsideEachGlyphBox) {
  const FontBytes image = FileByteVector("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(image.empty()) << "fonts-dejavu-core provides DejaVu Sans";
  StartType42Page();
  const uint16_t height = 200;
  GTTFont* font = Font(&image, 11, height);
  const std::u16string text = u"H\u00C4g&";
  struct Box {
    int left, top, right, bottom;
  };
  std::vector<Box> boxes;
  std::vector<int16_t> advances;
  int x = 100;
  const int baseline = 500;
  bool composite = false;
  for (char16_t c : text) {
    const uint16_t glyph = font->MapCodeToGlyph(uint16_t(c), GEncoding::kUnicode);
    GByteBuffer* data = nullptr;
    ASSERT_GT(font->GetGlyphData(0, glyph, &data), 10u);
    std::unique_ptr<GByteBuffer> held(data);
    const uint8_t* p = held->GetData();
    auto s16 = [p](int at) { return int16_t(p[at] << 8 | p[at + 1]); };
    composite = composite || s16(0) < 0;
    const double scale = height / 2048.0;
    boxes.push_back({x + int(s16(2) * scale), baseline - int(s16(8) * scale), x + int(s16(6) * scale) + 1,
                     baseline - int(s16(4) * scale) + 1});
    uint16_t advance = 0;
    int16_t bearing = 0;
    ASSERT_EQ(font->GetHorizontalMetrics(glyph, &advance, &bearing), 1);
    advances.push_back(int16_t(advance * scale));
    x += advances.back();
  }
  EXPECT_TRUE(composite) << "Ä is a composite in DejaVu Sans";
  ASSERT_EQ(Draw16(font, text, {100, int16_t(baseline)}, advances), kStatusOk);
  ghostscript::Options options;
  options.resolution = 600;
  const std::string job = Finish();
  if (const char* dump = std::getenv("DUMPJOB")) std::ofstream(dump, std::ios::binary) << job;
  ghostscript::Result result = ghostscript::Run(job, options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  auto inked = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int px = left; px < right; ++px) n += page.Gray(px, y) < 128;
    return n;
  };
  int all = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const int inside = inked(b.left - 1, b.top - 1, b.right + 1, b.bottom + 1);
    EXPECT_GT(inside, (b.right - b.left) * (b.bottom - b.top) / 10) << "glyph " << i;
    // Ink reaches each edge of the box (within two pixels).
    EXPECT_GT(inked(b.left - 1, b.top - 1, b.left + 2, b.bottom + 1), 0) << "left of glyph " << i;
    EXPECT_GT(inked(b.right - 3, b.top - 1, b.right + 1, b.bottom + 1), 0) << "right of glyph " << i;
    EXPECT_GT(inked(b.left - 1, b.top - 1, b.right + 1, b.top + 2), 0) << "top of glyph " << i;
    EXPECT_GT(inked(b.left - 1, b.bottom - 3, b.right + 1, b.bottom + 1), 0) << "bottom of glyph " << i;
    all += inside;
  }
  // Nothing outside the boxes (boxes may overlap; count the line's ink once).
  int line = 0;
  for (int y = 0; y < page.height; ++y)
    for (int px = 0; px < page.width; ++px) {
      if (page.Gray(px, y) >= 128) continue;
      bool in = false;
      for (const Box& b : boxes)
        in = in || (px >= b.left - 1 && px < b.right + 1 && y >= b.top - 1 && y < b.bottom + 1);
      line += in ? 0 : 1;
    }
  EXPECT_EQ(line, 0) << "ink outside every glyph box";
  EXPECT_GT(all, 0);
}

// A face download renders: a Type 3 face sent whole, then shown with the standard procset.
TEST_F(Type42, FaceDownloadRenders) {
  StartType42Page();
  std::vector<uint16_t> asked;
  GFontInfo info;
  info.height = 20;
  info.ascent = 16;
  info.weight = 400;
  info.encoding = GEncoding::kWindowsLatin1;
  info.firstChar = 32;
  info.lastChar = 255;
  info.faceName = RWCString("Box");
  GFontInstanceSpec spec;
  spec.weight = 400;
  spec.renderFlags = GFontInstanceSpec::kBitmapGlyphs;
  auto* face = new BoxFace(new fonttest::TestFontImp(nullptr, info, spec, 1));
  face->asked = &asked;
  (void)face->SetFontNumber(4);
  GDownloadFace command(face, GEncoding::kWindowsLatin1);
  ASSERT_EQ(generator_->DownloadFace(&command), kStatusOk);
  // The face's block selected and shown as an application's PostScript would, in driver space.
  const std::string show = "600 800 Q\r\n[ 20 0 0 -20 0 0 ] 0 /F004000 SF\r\n(AAAA) show\r\n";
  PslibWriteString(generator_->Writer(), show.c_str());
  ghostscript::Options options;
  options.resolution = 600;
  ghostscript::Result result = ghostscript::Run(Finish(), options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  // Each glyph's first row is full from x + 1 to x + 10 at y - 8.
  EXPECT_TRUE(page.Gray(605, 792) < 128);
  EXPECT_TRUE(page.Gray(635, 792) < 128) << "the fourth glyph";
  EXPECT_FALSE(page.Gray(605, 790) < 128) << "above the first row";
}

}  // namespace
