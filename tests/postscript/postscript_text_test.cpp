// PostScript text: the job objects of the generator and their end with the document, the two
// font-support queries, the match of fonts against the resident base fonts, resident text
// re-encoded through the glyph-name arrays, Unicode text made single-byte, the DF selection,
// runs of a downloaded font shown one pass a block, the code map, the block table, Type 3 glyph
// images, the font procedures of pass-through and the header download, and text under
// Ghostscript.  Expected bytes are written by hand from the operators' forms.
#include "engine/core/device_font_list.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/pass_through.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/text_graphic.h"
#include "engine/postscript/postscript_char_code_map.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "tests/postscript/ps_page.h"
#include "tests/support/ghostscript.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_font.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

GFontInfo Info(const char* face, uint16_t weight = 400, int32_t italic = 0, int32_t encoding = 4) {
  GFontInfo info;
  info.height = 100;
  info.ascent = 80;
  info.weight = weight;
  info.italic = italic;
  info.encoding = encoding;
  info.firstChar = 32;
  info.lastChar = 255;
  info.faceName = RWCString(face);
  return info;
}

// A font handle of the kind (1 bitmap, 2 outline, 3 both) with the render flags.
GFont* Font(const GFontInfo& info, int16_t kind = 3, uint32_t renderFlags = 0, uint16_t number = 5,
            int32_t specItalic = -1, uint16_t specWeight = 0) {
  GFontInstanceSpec spec;
  spec.weight = specWeight ? specWeight : info.weight;
  spec.italic = specItalic < 0 ? info.italic : specItalic;
  spec.renderFlags = renderFlags;
  GFont* font = new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, kind), nullptr);
  (void)font->SetFontNumber(number);
  return font;
}

// A bitmap font whose every glyph is a 10 x 4 image: a full first row, then rows of one pixel
// at the left; the glyph of code 0x20 has no image.  Answering as from the font's cache, it
// leaves the glyph width as the caller set it: the cache keeps no width.
class BoxFont : public GBitmapFont {
 public:
  BoxFont(GFontImp* implementation) : GBitmapFont(implementation, nullptr) {}
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    asked.push_back(code);
    const int16_t callersWidth = placement->width;
    *placement = GGlyphBitmapPlacement();
    *buffer = nullptr;
    if (code == 0x20) return 0;
    placement->x = 1;
    placement->y = 8;
    placement->rowBits = 32;
    placement->rows = 4;
    placement->width = cachedAnswers ? callersWidth : 10;
    // Bytes past the width pad each row to 32 bits; the engine's images, which the cache keeps,
    // have them 0.
    const uint8_t pad = cachedAnswers ? 0 : 0xAA;
    uint8_t rows[16] = {0xFF, 0xC0, pad, pad, 0x80, 0, pad, pad, 0x80, 0, 0, 0, 0x80, 0, 0, 0};
    uint8_t* data = new uint8_t[16];
    std::memcpy(data, rows, 16);
    *buffer = new GByteBuffer(data, 16, 1);
    return 16;
  }
  std::vector<uint16_t> asked;
  bool cachedAnswers = false;
};

BoxFont* MakeBoxFont(uint16_t number) {
  GFontInfo info = Info("Box", 400, 0, 16);
  info.height = 20;
  GFontInstanceSpec spec;
  spec.weight = 400;
  spec.renderFlags = GFontInstanceSpec::kBitmapGlyphs;
  auto* font = new BoxFont(new fonttest::TestFontImp(nullptr, info, spec, 1));
  (void)font->SetFontNumber(number);
  return font;
}

// The base fonts of list 424 as the model has them, and a fixed-size font of another list.
GDeviceFontList* BaseFonts() {
  auto* list = new GDeviceFontList(keys::printer::kBaseFontList);
  const std::vector<int32_t> text = {4, 5, 6, 12};
  list->Add(GDeviceFontDescription(RWCString("Courier,Courier New,DejaVu Sans Mono,"), RWCString("Courier"), 4, text,
                                   400, 0, 48, 1, 1, 0, 0, 1));
  list->Add(GDeviceFontDescription(RWCString("Helvetica,Arial,"), RWCString("Helvetica"), 4, text, 400, 0, 32, 0, 1, 0,
                                   0, 1));
  list->Add(GDeviceFontDescription(RWCString("ZapfDingbats,"), RWCString("ZapfDingbats"), 55, {55, 3}, 400, 0, 0, 0, 1,
                                   0, 0, 1));
  return list;
}

GDeviceFontList* CartridgeFonts() {
  auto* list = new GDeviceFontList(415);
  list->Add(GDeviceFontDescription(RWCString("Gothic,"), RWCString("Gothic"), 4, {4}, 400, 0, 0, 0, 0, 100, 0, 1));
  return list;
}

// Stands in for the Type 1 and Type 42 downloads: outline fonts go as the kind chosen and their
// glyphs are taken as sent.
class OutlineGenerator : public GPostScript {
 public:
  using GPostScript::GPostScript;
  int32_t OutlineDownloadKind() const override { return kind; }
  GStatus AddType1Glyphs(GFont&, GPostScriptDownloadedFontProxy&, const GTextString&, const GTextString&) override {
    ++type1Calls;
    return kStatusOk;
  }
  GStatus AddType42Glyphs(GFont&, GPostScriptDownloadedFontProxy&, const GTextString&, const GTextString&) override {
    ++type42Calls;
    return kStatusOk;
  }
  int32_t kind = kPsType1Font;
  int type1Calls = 0;
  int type42Calls = 0;
};

class PostScriptText : public pspage::PageFixture {
 protected:
  void TearDown() override {
    if (factory_) GOSFactory::DestroyRecorded();
  }
  void WithFonts() {
    GDeviceFontListComposite* fonts = generator_->GetDeviceFonts();
    ASSERT_NE(fonts, nullptr);
    fonts->AddList(BaseFonts());
    fonts->AddList(CartridgeFonts());
  }
  // The Unicode conversions of the platform.
  void WithConverter() {
    factory_ = GOSFactoryNT::Create();
    ASSERT_NE(factory_, nullptr);
  }
  GStatus Draw(GFont* font, const std::string& bytes, GPoint16 start, std::vector<int16_t> advances,
               int32_t encoding = 4) {
    GTextStringGraphic command(font, encoding, bytes.data(), advances.data(), uint16_t(bytes.size()), start, nullptr,
                               nullptr);
    return generator_->DrawTextString(&command);
  }
  GStatus Draw16(GFont* font, const std::u16string& codes, GPoint16 start, std::vector<int16_t> advances,
                 int32_t encoding = GEncoding::kUnicode) {
    GTextStringGraphic command(font, encoding, codes.data(), advances.data(), uint16_t(codes.size()), start, nullptr,
                               nullptr);
    return generator_->DrawTextString(&command);
  }
  GOSFactoryNT* factory_ = nullptr;
};

const char kPaint[] = "BRUSH_TYPE psisfill pop\r\n";

TEST_F(PostScriptText, EveryGeneratorHasThePostScriptJobObjects) {
  auto check = [](const GPostScript& generator, const char* what) {
    EXPECT_NE(generator.GetDownloadedFontCache(), nullptr) << what;
    EXPECT_NE(generator.GetCharCodeMap(), nullptr) << what;
  };
  GPostScript made;
  check(made, "new");
  GPostScript copied(made);
  check(copied, "copied");
  GPostScript assigned(RWCString("OTHER"), nullptr, nullptr, 7);
  assigned = made;
  check(assigned, "assigned");
  assigned.Reset();
  check(assigned, "reset");
  RWGrowOutBuf out;
  RWbostream writer(&out);
  made.saveGuts(writer);
  const roundtrip::Bytes bytes = out.bytes();
  GPostScript restored;
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream reader(&in);
  restored.restoreGuts(reader);
  EXPECT_FALSE(reader.fail());
  check(restored, "restored");
}

TEST_F(PostScriptText, DocumentEndAndAbortEmptyTheCache) {
  for (bool abort : {false, true}) {
    StartPage();
    WithFonts();
    const uint32_t before = generator_->GetPrinterMemory().GetAvailable();
    ASSERT_EQ(Draw(Font(Info("Courier New"), 3, GFontInstanceSpec::kResidentFont), "AB", {100, 200}, {60, 60}),
              kStatusOk);
    ASSERT_EQ(Draw(MakeBoxFont(7), "AB", {100, 300}, {12, 12}, 4), kStatusOk);
    GPostScriptDownloadedFontCache* cache = generator_->GetDownloadedFontCache();
    EXPECT_EQ(cache->GetEntryCount(), 2u);
    EXPECT_LT(generator_->GetPrinterMemory().GetAvailable(), before);
    if (abort) {
      EXPECT_EQ(StatusOf(new GJobAbort), kStatusOk);
    } else {
      EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
      EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
      EXPECT_EQ(generator_->GetPrinterMemory().GetAvailable(), before);
    }
    EXPECT_EQ(generator_->GetDownloadedFontCache()->GetEntryCount(), 0u) << (abort ? "abort" : "end");
    EXPECT_EQ(generator_->GetDownloadedFontCache()->Contains(0), 0);
  }
}

TEST_F(PostScriptText, FontSupportAnswers) {
  StartPage();
  WithFonts();
  GFontInfo vertical = Info("Arial");
  vertical.vertical = 1;
  struct Case {
    const char* what;
    GFontInfo info;
    int16_t kind;
    uint8_t answer;
  };
  const Case cases[] = {
      {"a double-byte encoding", Info("Arial", 400, 0, 17), 3, 128},
      {"the last double-byte encoding", Info("Arial", 400, 0, 23), 1, 128},
      {"a vertical outline", vertical, 2, 128},
      {"an outline font with bitmaps, resident", Info("Arial"), 3, 16 + 32 + 8},
      {"an outline font with bitmaps, not resident", Info("DejaVu Sans"), 3, 16 + 32},
      {"an outline only: graphics, no resident search", Info("Arial"), 2, 16 + 4},
      {"a bitmap font", Info("System"), 1, 32},
      {"a vertical bitmap font", vertical, 1, 32 + 8},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GFont> font(Font(c.info, c.kind));
    EXPECT_EQ(generator_->QueryFontSupport(font.get()), c.answer) << c.what;
  }

  struct DeviceCase {
    const char* what;
    GFontInfo info;
    int32_t request;
    uint8_t answer;
    const char* resident;
  };
  const DeviceCase deviceCases[] = {
      {"vertical, request 1", vertical, 1, 128, nullptr},
      {"encoding 18", Info("Arial", 400, 0, 18), 0, 128, nullptr},
      {"Arial, request 0", Info("Arial"), 0, 8, "Helvetica"},
      {"Arial, request 2", Info("Arial"), 2, 8, "Helvetica"},
      {"another request: graphics, never matched", Info("Arial"), 3, 4, nullptr},
      {"no match, request 0", Info("DejaVu Sans"), 0, 32, nullptr},
      {"no match, request 1", Info("DejaVu Sans"), 1, 48, nullptr},
      {"the cartridge font is not in list 424", Info("Gothic"), 1, 48, nullptr},
  };
  for (const DeviceCase& c : deviceCases) {
    const RWCString* value = reinterpret_cast<const RWCString*>(1);
    GDeviceFontDescription* description = reinterpret_cast<GDeviceFontDescription*>(1);
    EXPECT_EQ(
        generator_->QueryDeviceFontSupport(&c.info, c.request, 1, &value, c.info.italic, c.info.weight, &description),
        c.answer)
        << c.what;
    EXPECT_EQ(value, nullptr) << c.what;  // the base fonts carry no glyph sets
    if (c.resident) {
      ASSERT_NE(description, nullptr) << c.what;
      EXPECT_EQ(description->GetSelectString(), RWCString(c.resident)) << c.what;
    } else {
      EXPECT_EQ(description, nullptr) << c.what;
    }
  }
  // The asked weight is matched, not the face's own.
  GFontInfo regular = Info("Arial");
  EXPECT_EQ(generator_->QueryDeviceFontSupport(&regular, 1, 0, nullptr, 0, 700, nullptr), 48);
}

TEST_F(PostScriptText, ResidentMatching) {
  const std::vector<int32_t> text = {4, 5};
  const GDeviceFontDescription scalable(RWCString("Times-Roman,Times New Roman,"), RWCString("Times-Roman"), 4, text,
                                        400, 0, 16, 0, 1, 0, 0, 1);
  const GDeviceFontDescription fixed(RWCString("Gothic,"), RWCString("Gothic"), 4, text, 400, 0, 0, 0, 0, 100, 0, 1);
  GFontInfo scaled = Info("Gothic");
  scaled.scaleX = GReal(2.0f);
  GFontInfo taller = Info("Gothic");
  taller.height = 120;
  struct Case {
    const char* what;
    const GDeviceFontDescription& description;
    GFontInfo info;
    int match;
  };
  const Case cases[] = {
      {"the first name", scalable, Info("Times-Roman"), 1},
      {"a name after a comma", scalable, Info("Times New Roman"), 1},
      {"part of a name", scalable, Info("Times"), 0},
      {"a name ending another", scalable, Info("Roman"), 0},
      {"another weight", scalable, Info("Times New Roman", 700), 0},
      {"italic", scalable, Info("Times New Roman", 400, 1), 0},
      {"a symbol set it lacks", scalable, Info("Times New Roman", 400, 0, 6), 0},
      {"a second symbol set", scalable, Info("Times New Roman", 400, 0, 5), 1},
      {"fixed size, same height, unit scale", fixed, Info("Gothic"), 1},
      {"fixed size, scaled", fixed, scaled, 0},
      {"fixed size, another height", fixed, taller, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GPostScript::MatchResidentFont(c.description, c.info), c.match) << c.what;

  // Text download mode 2 (the default) looks only at list 424; the estimate counts blocks.
  StartPage();
  WithFonts();
  GFontInfo gothic = Info("Gothic");
  EXPECT_EQ(generator_->FindMatchingResidentFont(gothic), nullptr);
  std::unique_ptr<GFont> wide(Font(
      [] {
        GFontInfo info = Info("Arial");
        info.firstChar = 0;
        info.lastChar = 767;
        return info;
      }(),
      3, GFontInstanceSpec::kResidentFont));
  std::unique_ptr<GFont> narrow(Font(Info("Courier New"), 3, GFontInstanceSpec::kResidentFont));
  GPostScriptDownloadedFontProxy* wideRecord = generator_->FindResidentFont(wide.get());
  GPostScriptDownloadedFontProxy* narrowRecord = generator_->FindResidentFont(narrow.get());
  ASSERT_NE(wideRecord, nullptr);
  ASSERT_NE(narrowRecord, nullptr);
  EXPECT_EQ(wideRecord->GetKind(), kPsResidentFont);
  // Overhead 1 KB: 3 blocks and 1 for a font of 256 codes and more; 1 block otherwise.
  EXPECT_EQ(wideRecord->GetBytes(), (1u + 3 + 1) * 1024);
  EXPECT_EQ(narrowRecord->GetBytes(), (1u + 1) * 1024);
  // A font drawn from glyph images is never replaced.
  std::unique_ptr<GFont> images(Font(Info("Arial"), 3, GFontInstanceSpec::kBitmapGlyphs));
  EXPECT_EQ(generator_->FindResidentFont(images.get()), nullptr);
}

TEST_F(PostScriptText, ResidentTextIsReencodedOnceAnEncoding) {
  StartPage();
  WithFonts();
  Bytes();
  GFont* font = Font(Info("Courier New"), 3, GFontInstanceSpec::kResidentFont);
  GTextStringGraphic latin1(font, 4, "AB", std::vector<int16_t>{60, 60}.data(), 2, {100, 200}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&latin1), kStatusOk);
  const std::string first = Bytes();
  EXPECT_EQ(first.substr(0, 3), "O\r\n");
  EXPECT_EQ(Count(first, "mappings 0 ["), 1u);
  EXPECT_NE(first.find(std::string(kPaint) + "100 200 Q\r\n[  100  0  0 -100  0 0 ]  0  (Courier000) DF \r\n<4142> "
                                             "[60 60 ] 0  XS\r\n"),
            std::string::npos)
      << first;
  // Another single-byte encoding of the same font: its array once, another name of the same base.
  const std::vector<int16_t> advances = {60};
  for (int round = 0; round < 2; ++round) {
    GTextStringGraphic latin2(new fonttest::TestFont(*static_cast<fonttest::TestFont*>(font)), 5, "\xA3",
                              advances.data(), 1, {100, 300}, nullptr, nullptr);
    ASSERT_EQ(generator_->DrawTextString(&latin2), kStatusOk);
    const std::string bytes = Bytes();
    EXPECT_EQ(Count(bytes, "mappings 1 ["), round == 0 ? 1u : 0u) << round;
    EXPECT_NE(bytes.find("(Courier001) DF \r\n<A3>  0  SH\r\n"), std::string::npos) << bytes;
  }
  // Back to Latin 1: its array was sent already.
  ASSERT_EQ(generator_->DrawTextString(&latin1), kStatusOk);
  const std::string again = Bytes();
  EXPECT_EQ(Count(again, "mappings"), 0u);
  EXPECT_NE(again.find("(Courier000) DF "), std::string::npos);
}

TEST_F(PostScriptText, UnicodeTextForAResidentFont) {
  WithConverter();
  StartPage();
  WithFonts();
  Bytes();
  // "Ł" is in Latin 2 only: the list is tried from the current encoding round.
  ASSERT_EQ(Draw16(Font(Info("Arial"), 3, GFontInstanceSpec::kResidentFont), u"A\u0141", {10, 20}, {50, 50}),
            kStatusOk);
  std::string bytes = Bytes();
  EXPECT_NE(bytes.find("mappings 1 ["), std::string::npos);
  EXPECT_NE(bytes.find("(Helvetica001) DF \r\n<41A3> [50 50 ] 0  XS\r\n"), std::string::npos) << bytes;
  // "é" is in Latin 2 as well, which is current now: no other array is sent.
  ASSERT_EQ(Draw16(Font(Info("Arial"), 3, GFontInstanceSpec::kResidentFont), u"\u00E9", {10, 40}, {50}), kStatusOk);
  bytes = Bytes();
  EXPECT_EQ(Count(bytes, "mappings"), 0u);
  EXPECT_NE(bytes.find("(Helvetica001) DF \r\n<E9>  0  SH\r\n"), std::string::npos) << bytes;
  // No encoding of the font has the arrow: nothing is shown and the call fails.
  EXPECT_EQ(Draw16(Font(Info("Arial"), 3, GFontInstanceSpec::kResidentFont), u"A\u2192", {10, 60}, {50, 50}),
            kStatusPsTextUnprintable);
  bytes = Bytes();
  EXPECT_EQ(bytes.find("DF"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("SH"), std::string::npos) << bytes;
  // Symbol text in the dingbats takes the font's own encoding: the empty array, suffix 005.
  GFontInfo dingbats = Info("ZapfDingbats", 400, 0, 3);
  ASSERT_EQ(Draw16(Font(dingbats, 3, GFontInstanceSpec::kResidentFont), u"\uF021", {10, 80}, {50}, 3), kStatusOk);
  bytes = Bytes();
  EXPECT_NE(bytes.find("mappings 5 [] put"), std::string::npos);
  EXPECT_NE(bytes.find("(ZapfDingbats005) DF \r\n<21>  0  SH\r\n"), std::string::npos) << bytes;
}

TEST_F(PostScriptText, FontSelection) {
  StartPage();
  WithFonts();
  GFontInfo zero = Info("DejaVu Sans");
  zero.height = 0;
  GFontInfo stretched = Info("DejaVu Sans");
  stretched.scaleX = GReal(2.0f);
  struct Case {
    const char* what;
    GFont* font;
    int32_t kind;
    const char* selection;
  };
  const Case cases[] = {
      // 0.31623 x 100 in single precision: 31.62299...
      {"Type 1, synthetic italic", Font(Info("DejaVu Sans"), 3, 0, 12, 1), kPsType1Font,
       "[  100  0  31.6229 -100  0 0 ]  0  /F012000 DF "},
      {"Type 1, size 0", Font(zero, 3, 0, 13), kPsType1Font, "[  .0100  0  0 -.0100  0 0 ]  0  /F013000 DF "},
      {"Type 1, stretched", Font(stretched, 3, 0, 14), kPsType1Font, "[  200  0  0 -100  0 0 ]  0  /F014000 DF "},
      {"Type 3: unit scales, no shear", Font(stretched, 1, 0, 15, 1), kPsType3Font,
       "[  100  0  0 -100  0 0 ]  0  /F015000 DF "},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GFont> font(c.font);
    GPostScriptDownloadedFontProxy* record = generator_->CreateDownloadRecord(font.get(), 2, 16);
    ASSERT_NE(record, nullptr) << c.what;
    Bytes();
    ASSERT_EQ(generator_->SelectFont(*font, 2, c.kind, 0, *record), kStatusOk) << c.what;
    EXPECT_EQ(Bytes(), c.selection) << c.what;
  }
}

// Kinds 3 and 4 through the stand-in downloads.
class OutlineText : public PostScriptText {
 protected:
  GPostScript* NewGenerator(GConfiguration* configuration) override {
    auto* generator =
        new OutlineGenerator(RWCString("POSTSCRIPT"), nullptr, configuration, keys::peripherals::kGenerator);
    generator->kind = kind_;
    outline_ = generator;
    return generator;
  }
  int32_t kind_ = kPsType1Font;
  OutlineGenerator* outline_ = nullptr;
};

TEST_F(OutlineText, MixedBlocksAreShownInTwoPasses) {
  WithConverter();
  for (int32_t kind : {kPsType1Font, kPsType42Font}) {
    kind_ = kind;
    StartPage();
    Bytes();
    // Bold asked of a regular face: kinds 3 and 4 show the run again 3 pixels about (0.03 x 100).
    ASSERT_EQ(Draw16(Font(Info("DejaVu Sans"), 3, 0, 9, 0, 700), u"A\u0141BA", {100, 200}, {10, 20, 30, 40}),
              kStatusOk);
    // A, B and A in block 0 from 100, A's advance taking in the Ł it passes; Ł has code 0x121
    // (the first code handed out) in block 1, at 110.
    const std::string expected = std::string("O\r\n") + kPaint + "100 200 Q\r\n" +
                                 "[  100  0  0 -100  0 0 ]  0  /F009000 DF \r\n<414241> [30 30 40 ] 3  XS\r\n" +
                                 "110 200 Q\r\n[  100  0  0 -100  0 0 ]  0  /F009001 DF \r\n<21>  3  SH\r\n";
    EXPECT_EQ(Bytes(), expected) << kind;
    EXPECT_EQ(kind == kPsType1Font ? outline_->type1Calls : outline_->type42Calls, 1) << kind;
  }
}

// The same run in a Type 3 font: the same passes, without pseudo-bold.
TEST_F(PostScriptText, MixedBlocksOfAType3Font) {
  WithConverter();
  StartPage();
  Bytes();
  BoxFont* font = MakeBoxFont(9);
  const std::u16string codes = u"A\u0141BA";
  GTextStringGraphic command(font, GEncoding::kUnicode, codes.data(), std::vector<int16_t>{10, 20, 30, 40}.data(), 4,
                             {100, 200}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  const std::string bytes = Bytes();
  EXPECT_NE(bytes.find("9 0 20 20 DefineNewFont /F009000 /DDL009000 t3mF "), std::string::npos);
  EXPECT_NE(bytes.find("9 1 20 20 DefineNewFont /F009001 /DDL009001 t3mF "), std::string::npos);
  EXPECT_NE(bytes.find("[9 33 20 0 1 -8 10 4 1] AddImg\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("100 200 Q\r\n[  20  0  0 -20  0 0 ]  0  /F009000 DF \r\n<414241> [30 30 40 ] 0  XS\r\n"
                       "110 200 Q\r\n[  20  0  0 -20  0 0 ]  0  /F009001 DF \r\n<21>  0  SH\r\n"),
            std::string::npos)
      << bytes;
  // The glyph images are asked for by the text's own codes.
  EXPECT_EQ(font->asked, (std::vector<uint16_t>{0x41, 0x141, 0x42}));
}

TEST_F(PostScriptText, CodeMapAndBlockTable) {
  GPostScriptCharCodeMap map;
  EXPECT_EQ(map.Map(0x41), 0x41);
  EXPECT_EQ(map.Map(0xFF), 0xFF);
  EXPECT_EQ(map.Map(0x0141), 0x121);  // 256 has a low byte of 0: 33 codes are skipped
  EXPECT_EQ(map.Map(0x4E00), 0x122);
  EXPECT_EQ(map.Map(0x0141), 0x121);
  EXPECT_EQ(map.Map(0x2013), 0x123);  // no code keeps its value above 255
  // Every code handed out, up to the last, has a low byte above 32.
  GPostScriptCharCodeMap all;
  uint32_t handed = 0;
  for (uint32_t code = 256; code <= 0xFFFF; ++code) {
    const uint16_t mapped = all.Map(uint16_t(code));
    if (mapped == GPostScriptCharCodeMap::kNoCode) continue;
    ++handed;
    ASSERT_GT(mapped & 0xFF, 32) << code;
    ASSERT_GE(mapped, 256) << code;
  }
  EXPECT_EQ(handed, 255u * 223u);

  GPostScript generator;
  EXPECT_EQ(generator.IsBlockDefined(3, 1), 0);
  generator.MarkBlockDefined(3, 1);  // no table yet: nothing is marked
  EXPECT_EQ(generator.IsBlockDefined(3, 1), 0);
  ASSERT_EQ(generator.AllocateBlockTable(), 1);
  generator.MarkBlockDefined(3, 1);
  generator.MarkBlockDefined(511, 255);
  generator.MarkBlockDefined(600, 0);
  generator.MarkBlockDefined(512, 0);
  EXPECT_EQ(generator.IsBlockDefined(3, 1), 1);
  EXPECT_EQ(generator.IsBlockDefined(3, 0), 0);
  EXPECT_EQ(generator.IsBlockDefined(4, 1), 0);
  EXPECT_EQ(generator.IsBlockDefined(511, 255), 1);
  EXPECT_EQ(generator.IsBlockDefined(600, 0), 0);
  EXPECT_EQ(generator.IsBlockDefined(512, 0), 0);
  generator.ClearFontBlocks(3);
  EXPECT_EQ(generator.IsBlockDefined(3, 1), 0);
  EXPECT_EQ(generator.IsBlockDefined(511, 255), 1);
}

TEST_F(PostScriptText, CacheFindsByKindAndEquality) {
  StartPage();
  WithFonts();
  GPostScriptDownloadedFontCache* cache = generator_->GetDownloadedFontCache();
  std::unique_ptr<GFont> resident(Font(Info("Arial"), 3, GFontInstanceSpec::kResidentFont));
  ASSERT_NE(generator_->FindResidentFont(resident.get()), nullptr);
  std::unique_ptr<GFont> bitmap(MakeBoxFont(4));
  ASSERT_NE(generator_->CreateDownloadRecord(bitmap.get(), 4, 4), nullptr);
  // A second handle of each: the resident record by its flag, the bitmap one by its size.
  std::unique_ptr<GFont> residentAgain(Font(Info("Arial", 400, 0, 4), 3, GFontInstanceSpec::kResidentFont));
  GDownloadedFontProxy* found = cache->Find(residentAgain.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetKind(), kPsResidentFont);
  std::unique_ptr<GFont> downloaded(Font(Info("Arial"), 3, 0));
  EXPECT_EQ(cache->Find(downloaded.get()), nullptr) << "not a resident request";
  std::unique_ptr<GFont> bitmapAgain(MakeBoxFont(8));
  found = cache->Find(bitmapAgain.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetKind(), kPsType3Font);
  GFontInfo taller = Info("Box", 400, 0, 16);
  taller.height = 40;
  std::unique_ptr<GFont> otherSize(Font(taller, 1, GFontInstanceSpec::kBitmapGlyphs));
  EXPECT_EQ(cache->Find(otherSize.get()), nullptr);
}

TEST_F(PostScriptText, Type3GlyphImages) {
  StartPage();
  Bytes();
  BoxFont* font = MakeBoxFont(6);
  GTextStringGraphic command(font, 4, "A A", std::vector<int16_t>{12, 8, 12}.data(), 3, {50, 60}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  std::string bytes = Bytes();
  // The procset once, inside the standard procset's dictionary; one definition of block 0.
  EXPECT_EQ(Count(bytes, "QX_Standard_Proc begin\r\n"), 1u);
  EXPECT_NE(bytes.find("/StdWinLatin1Encoding"), std::string::npos);
  EXPECT_EQ(Count(bytes, "6 0 20 20 DefineNewFont /F006000 /DDL006000 t3mF \r\n\r\n"), 1u);
  // Rows of (10 + 7) / 8 = 2 bytes, without the bytes that pad them to 32 bits; the empty glyph
  // of the blank.
  EXPECT_NE(bytes.find("[6 65 12 0 1 -8 10 4 0] AddImg\r\nFFC0\r\n8000\r\n8000\r\n8000\r\n\r\n"), std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("[6 32 8 0 0 0 0 0 0] AddImg \r\n\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(Count(bytes, "\r\n[6 "), 2u) << "each glyph once";
  EXPECT_NE(bytes.find("50 60 Q\r\n[  20  0  0 -20  0 0 ]  0  /F006000 DF \r\n<412041> [12 8 12 ] 0  XS\r\n"),
            std::string::npos)
      << bytes;
  // Sent glyphs are not sent again, nor the procset or the definition.
  GTextStringGraphic again(new BoxFont(*font), 4, "AA", std::vector<int16_t>{12, 12}.data(), 2, {50, 90}, nullptr,
                           nullptr);
  ASSERT_EQ(generator_->DrawTextString(&again), kStatusOk);
  bytes = Bytes();
  EXPECT_EQ(Count(bytes, "\r\n[6 "), 0u);
  EXPECT_EQ(Count(bytes, "DefineNewFont"), 0u);
  EXPECT_EQ(Count(bytes, "QX_Standard_Proc"), 0u);
}

// A glyph image the font's cache answers comes without its width: it is sent as wide as its
// ink, as the image was when it was made, and not dropped.
TEST_F(PostScriptText, Type3GlyphImagesFromTheFontsCache) {
  StartPage();
  Bytes();
  BoxFont* font = MakeBoxFont(6);
  font->cachedAnswers = true;
  GTextStringGraphic command(font, 4, "A A", std::vector<int16_t>{12, 8, 12}.data(), 3, {50, 60}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  const std::string bytes = Bytes();
  EXPECT_NE(bytes.find("[6 65 12 0 1 -8 10 4 0] AddImg\r\nFFC0\r\n8000\r\n8000\r\n8000\r\n\r\n"), std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("[6 32 8 0 0 0 0 0 0] AddImg \r\n\r\n"), std::string::npos) << bytes;
}

TEST_F(PostScriptText, PassThroughAndHeaderDownloadWriteTheFontProcedures) {
  StartPage();
  Bytes();
  const uint8_t data[] = "0 0 moveto\r\n";
  GPassThroughCommand passThrough(data, uint16_t(sizeof data - 1), 768);
  ASSERT_EQ(generator_->PassThrough(&passThrough), kStatusOk);
  std::string bytes = Bytes();
  const size_t begin = bytes.find("QX_Standard_Proc begin\r\n");
  const size_t procedures = bytes.find("/DefineNewFont");
  const size_t end = bytes.find("\r\n end\r\n");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_LT(begin, procedures);
  EXPECT_LT(procedures, end);
  EXPECT_EQ(bytes.find("mappings 0 ["), std::string::npos);

  // With the application's own PostScript, the header download sends the six arrays as well.
  pspage::JobValues job;
  job.values = {{keys::postscript::kApplicationMode, 1}};
  StartPage(job);
  Bytes();
  GDownloadHeaderCommand header(1);
  ASSERT_EQ(generator_->DownloadHeader(&header), kStatusOk);
  bytes = Bytes();
  for (int n = 0; n < 6; ++n) EXPECT_EQ(Count(bytes, "mappings " + std::to_string(n) + " ["), 1u) << n;
  EXPECT_NE(bytes.find("/AddImg"), std::string::npos);
}

// Under Ghostscript, at 72 dpi a device pixel of the 600-dpi page is 0.12 point.
TEST_F(PostScriptText, TextRendersWhereItShould) {
  StartPage();
  WithFonts();
  // Resident Courier at 200 pixels (24 points) from (100, 400): the box 12..70 x 24..48 points.
  ASSERT_EQ(Draw(Font(
                     [] {
                       GFontInfo info = Info("Courier New");
                       info.height = 200;
                       return info;
                     }(),
                     3, GFontInstanceSpec::kResidentFont),
                 "HH", {100, 400}, {120, 120}),
            kStatusOk);
  // Type 3 boxes at 4 x 4 scale would be too small to probe: a 10 x 4 glyph drawn from (600, 800).
  ASSERT_EQ(Draw(MakeBoxFont(3), "AAAA", {600, 800}, {10, 10, 10, 10}), kStatusOk);
  ghostscript::Options options;
  options.resolution = 600;
  ghostscript::Result result = ghostscript::Run(Finish(), options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  auto inkIn = [&](int left, int top, int right, int bottom) {
    int inked = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) inked += page.Gray(x, y) < 128;
    return inked;
  };
  // The two H, cap height about 0.6 of 200 pixels above the baseline at y 400.
  EXPECT_GT(inkIn(100, 280, 340, 400), 1000);
  EXPECT_EQ(inkIn(100, 410, 340, 500), 0) << "below the baseline";
  EXPECT_EQ(inkIn(360, 250, 500, 400), 0) << "past the run";
  // The glyph's first row is full from x + 1 to x + 10 at y - 8; its left column runs down to y - 5.
  EXPECT_TRUE(page.Gray(605, 792) < 128);
  EXPECT_TRUE(page.Gray(601, 795) < 128);
  EXPECT_TRUE(page.Gray(635, 792) < 128) << "the fourth glyph";
  EXPECT_FALSE(page.Gray(605, 790) < 128) << "above the first row";
  EXPECT_FALSE(page.Gray(605, 796) < 128) << "below the glyph";
  EXPECT_FALSE(page.Gray(605, 794) < 128) << "beside the left column";
}

}  // namespace
