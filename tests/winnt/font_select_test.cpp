// Text output's font selection on the NT device: the variant a string is drawn in, the
// generator's answers kept per font and variant, the glyph set it hands back, the record of a
// realised font from GDI's IFIMETRICS and transform, and the platform version word.
//
// DejaVu Sans's numbers, read from its own tables: unitsPerEm 2048, usWinAscent 1901,
// usWinDescent 483, hhea ascender 1901, descender -483, line gap 0, xAvgCharWidth 1038,
// advanceWidthMax 3838, weight 400, OS/2 code pages Latin 1 first.
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/peripheral_composite.h"
#include "engine/fonts/font_info.h"
#include "engine/graphics/pdl_generator.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/temp_dir.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"
#include "winnt/font_registry_nt.h"
#include "winnt/kernel_start.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kEngineNt4 = 0x20000;
constexpr uint32_t kEngineNt5 = 0x30000;
constexpr uint8_t kMatches = 8;
constexpr uint8_t kNoMatch = 1;
constexpr int32_t kAnsiId = 4;
constexpr int32_t kNoneId = 16;

uint32_t Big32(const std::vector<BYTE>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t Big16(const std::vector<BYTE>& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// The offset of a table of a plain TrueType image, read from its directory.
size_t TableAt(const std::vector<BYTE>& image, const char* tag) {
  for (size_t i = 0, n = Big16(image, 4); i < n; ++i) {
    const size_t record = 12 + 16 * i;
    if (std::string(reinterpret_cast<const char*>(&image[record]), 4) == tag) return Big32(image, record + 8);
  }
  return 0;
}

// What the test's generator was asked.
struct Query {
  int32_t encoding;
  int32_t kind;
  int32_t listMode;
  int32_t italic;
  int32_t weight;
};

constexpr RWClassID FontQueryGeneratorId = 30121;
class FontQueryGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(FontQueryGenerator);
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }
  // Answers by the record's encoding (kNoMatch for the others) and hands back the glyph set.
  uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                 const RWCString** value, int32_t italic, int32_t weight,
                                 GDeviceFontDescription** description) override {
    queries.push_back({information->encoding, sourceKind, listMode, italic, weight});
    *value = glyphSet.isNull() ? nullptr : &glyphSet;
    *description = nullptr;
    auto found = answers.find(information->encoding);
    return found == answers.end() ? kNoMatch : found->second;
  }
  std::map<int32_t, uint8_t> answers;
  RWCString glyphSet;
  std::vector<Query> queries;
};
TRV_DEFINE_CLASS(FontQueryGenerator, GPdlGenerator);

// A glyph set of the given (start, end) ranges as the generator hands it back, in this
// machine's 16-bit words; `claimedWords` overrides the word count.
RWCString GlyphSetBytes(const std::vector<std::pair<uint16_t, uint16_t>>& ranges, int claimedWords = -1) {
  const uint16_t n = static_cast<uint16_t>(ranges.size());
  std::vector<uint16_t> words = {static_cast<uint16_t>(5 + 2 * n + 1), n, 0, 0, 0};
  for (const auto& range : ranges) words.push_back(range.second);
  words.push_back(0);
  for (const auto& range : ranges) words.push_back(range.first);
  if (claimedWords >= 0) words[0] = static_cast<uint16_t>(claimedWords);
  return RWCString(reinterpret_cast<const char*>(words.data()), words.size() * 2);
}

class FontSelectTest : public testing::Test {
 protected:
  void SetUp() override {
    kmrt::RuntimeStart();
    GFontRegistryNT::DestroyInstance();
    StartDriver(kEngineNt5);
  }
  // A load of the driver for an engine version, and a device whose printer holds the test's
  // generator.
  void StartDriver(uint32_t engineVersion) {
    GOSFactoryNT* factory = GOSFactoryNT::Create();
    ASSERT_NE(factory, nullptr);
    factory->SetEngineVersion(engineVersion);
    device_ = std::make_unique<GDeviceNT>(nullptr, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr);
    generator_ = new FontQueryGenerator;
    GPeripheralComposite* printer = new GPeripheralComposite(keys::peripherals::kPrinter);
    printer->SetConfiguration(new GConfiguration);
    printer->AddChild(generator_);
    MPersistentComposite* configuration = new MPersistentComposite(0);
    configuration->AddChild(printer);
    device_->SetConfiguration(configuration);
  }
  void TearDown() override {
    for (FONTOBJ* font : fonts_) {
      DestroyFontConsumer(font);
      EngHostDeleteFont(font);
    }
    for (STROBJ* str : strings_) EngHostDeleteString(str);
    device_.reset();
    GFontRegistryNT::DestroyInstance();
    kmrt::RuntimeExit();
  }

  FONTOBJ* Font(const XFORML& em = {}, FLONG simulations = 0, ULONG emPixels = 100) {
    const ENGHOSTFONT desc = {0, emPixels, em, simulations, 0};
    FONTOBJ* font = EngHostRealizeFont(kDejaVuSans, &desc);
    if (font) fonts_.push_back(font);
    return font;
  }
  FONTOBJ* FontFromImage(const std::vector<BYTE>& image) {
    FONTOBJ* font = EngHostCreateFontFromMemory(image.data(), static_cast<ULONG>(image.size()), 100, 0);
    if (font) fonts_.push_back(font);
    return font;
  }
  STROBJ* String(FONTOBJ* font, const std::u16string& text, DWORD codePage = 1252, FLONG options = 0) {
    STROBJ* str =
        EngHostCreateStringEx(font, text.data(), static_cast<ULONG>(text.size()), {100, 200}, TRUE, codePage, options);
    if (str) strings_.push_back(str);
    return str;
  }
  GFontConsumer& Consumer(FONTOBJ* font) { return *static_cast<GFontConsumer*>(font->pvConsumer); }
  std::vector<int32_t> AskedEncodings() const {
    std::vector<int32_t> encodings;
    for (const Query& q : generator_->queries) encodings.push_back(q.encoding);
    return encodings;
  }

  std::unique_ptr<GDeviceNT> device_;
  FontQueryGenerator* generator_ = nullptr;
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
};

TEST_F(FontSelectTest, AResidentMatchForTheListedSetGivesItsVariant) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  generator_->answers[kAnsiId] = kMatches;
  STROBJ* str = String(font, u"Hello");
  EXPECT_EQ(device_->SelectFontVariant(font, str), 0);
  // Variant 0 asked with its own record, then variant 16 with the same record as encoding 16;
  // both as resident fonts of kind 1, in the list mode that answers glyph sets.
  EXPECT_EQ(AskedEncodings(), (std::vector<int32_t>{kAnsiId, kNoneId}));
  EXPECT_EQ(generator_->queries[0].kind, 1);
  EXPECT_EQ(generator_->queries[0].listMode, 1);
  EXPECT_EQ(generator_->queries[0].weight, 400);
  EXPECT_EQ(generator_->queries[0].italic, 0);
  const GFontConsumer& record = Consumer(font);
  EXPECT_EQ(record.variants[0].queried, 1u);
  EXPECT_EQ(record.variants[0].covered, 1u);
  EXPECT_EQ(record.variants[0].flags, kMatches);
  EXPECT_EQ(record.variants[16].covered, 0u);
  EXPECT_EQ(record.variants[16].flags, kNoMatch);
  EXPECT_EQ(record.coverage, 0u);

  // Asked once per font and variant.
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"again")), 0);
  EXPECT_EQ(generator_->queries.size(), 2u);
}

TEST_F(FontSelectTest, WithoutAnyMatchTheDefaultVariant) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"Hello")), 16);
  // A code page whose set the font does not list is variant 16 at once, asked once.
  FONTOBJ* other = Font();
  EXPECT_EQ(device_->SelectFontVariant(other, String(other, u"Hello", 932)), 16);
  EXPECT_EQ(AskedEncodings(), (std::vector<int32_t>{kAnsiId, kNoneId, kNoneId}));
}

TEST_F(FontSelectTest, VariantSixteenCoveringTooGivesTheFarEastVariant) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  generator_->answers[kAnsiId] = kMatches;
  generator_->answers[kNoneId] = kMatches | 0x40;
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"Hello")), 17);
  const GFontConsumer& record = Consumer(font);
  EXPECT_EQ(record.coverage, 1u);
  EXPECT_EQ(record.variants[17].flags, uint32_t{kMatches | 0x40});
}

TEST_F(FontSelectTest, GlyphIndexTextAndNoSubstitution) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  generator_->answers[kAnsiId] = kMatches;
  const std::u16string glyphs = {36, 43};
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, glyphs, 1252, SO_GLYPHINDEX_TEXTOUT)), 18);
  // The string forbids a resident font: nobody is asked and nothing is covered.
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"Hello", 1252, SO_DO_NOT_SUBSTITUTE_DEVICE_FONT)), 16);
  EXPECT_TRUE(generator_->queries.empty());
  EXPECT_EQ(Consumer(font).variants[0].queried, 0u);
}

TEST_F(FontSelectTest, SimulationsReachTheQuery) {
  FONTOBJ* font = Font({}, FO_SIM_BOLD | FO_SIM_ITALIC);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"Hello")), 16);
  ASSERT_EQ(generator_->queries.size(), 2u);
  EXPECT_EQ(generator_->queries[0].weight, 700);
  EXPECT_EQ(generator_->queries[0].italic, 1);
}

TEST_F(FontSelectTest, TheGlyphSetDecidesWhetherTheStringFits) {
  generator_->answers[kAnsiId] = kMatches;
  generator_->answers[kNoneId] = kMatches;
  generator_->glyphSet = GlyphSetBytes({{0x20, 0x7E}, {0xFFFF, 0xFFFF}});
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"Hello")), 17);
  ASSERT_NE(Consumer(font).glyphSet, nullptr);
  // A code in no range: neither variant 17 nor variant 0 holds the string.
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"H\u00E9llo")), 16);

  // A set claiming more words than came back is not kept: every string fits.
  generator_->glyphSet = GlyphSetBytes({{0x20, 0x7E}, {0xFFFF, 0xFFFF}}, 200);
  FONTOBJ* loose = Font();
  EXPECT_EQ(device_->SelectFontVariant(loose, String(loose, u"H\u00E9llo")), 17);
  EXPECT_EQ(Consumer(loose).glyphSet, nullptr);

  // Without the coverage flag the listed variant holds a string its set covers.
  generator_->answers.erase(kNoneId);
  generator_->glyphSet = GlyphSetBytes({{0x20, 0x7E}, {0xFFFF, 0xFFFF}});
  FONTOBJ* listed = Font();
  EXPECT_EQ(device_->SelectFontVariant(listed, String(listed, u"Hello")), 0);
  EXPECT_EQ(device_->SelectFontVariant(listed, String(listed, u"H\u00E9llo")), 16);
}

TEST_F(FontSelectTest, ASymbolFontKeepsItsIndexOnWindowsNt4Only) {
  for (uint32_t engine : {kEngineNt4, kEngineNt5}) {
    // A new load of the driver reads the version again.
    device_.reset();
    GFontRegistryNT::DestroyInstance();
    kmrt::RuntimeExit();
    kmrt::RuntimeStart();
    StartDriver(engine);
    FONTOBJ* font = Font();
    ASSERT_NE(font, nullptr);
    // GDI's metrics of a symbol font listing Symbol second.
    IFIMETRICS* ifi = FONTOBJ_pifi(font);
    ifi->jWinCharSet = SYMBOL_CHARSET;
    reinterpret_cast<BYTE*>(ifi)[ifi->dpCharSets + 1] = SYMBOL_CHARSET;
    EXPECT_EQ(GDeviceNT::PlatformVersion(), engine == kEngineNt4 ? 4 : 5);
    EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"abc")), engine == kEngineNt4 ? 1 : 16);
    // Symbol fonts never set the coverage flag and their listed record is id 3.
    EXPECT_EQ(generator_->queries.back().encoding, 16);
    EXPECT_EQ(generator_->queries.front().encoding, 3);
    generator_->queries.clear();
  }
}

TEST_F(FontSelectTest, CodePageZeroTakesTheFontsJapaneseName) {
  std::vector<BYTE> image = FileByteVector(kDejaVuSans);
  ASSERT_GT(image.size(), 1000u);
  // The first Windows name record becomes Japanese, and OS/2 lists Shift-JIS (code-page bit 17).
  const size_t name = TableAt(image, "name");
  size_t record = name + 6;
  while (Big16(image, record) != 3) record += 12;
  image[record + 4] = 0x04;
  image[record + 5] = 0x11;
  const size_t os2 = TableAt(image, "OS/2");
  image[os2 + 78 + 1] |= 0x02;  // ulCodePageRange1, bit 17
  FONTOBJ* font = FontFromImage(image);
  ASSERT_NE(font, nullptr);
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  const BYTE* sets = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
  const int shiftJis = static_cast<int>(std::find(sets, sets + 16, SHIFTJIS_CHARSET) - sets);
  ASSERT_LT(shiftJis, 16);
  // Uncovered, the variant still holds: a Far-East code page was found.
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"abc", 0)), shiftJis);
  EXPECT_EQ(generator_->queries.front().encoding, 17);  // the Shift-JIS id
  // Code page 1252 on the same font: the ANSI variant is not covered, so 16.
  EXPECT_EQ(device_->SelectFontVariant(font, String(font, u"abc", 1252)), 16);
}

TEST_F(FontSelectTest, TheRecordOfDejaVuSansAtTwelvePoints) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  GFontInfo record;
  GFontInstanceSpec spec;
  device_->MakeFontInstanceSpec(&record, font, 0, &spec);
  EXPECT_EQ(record.resolution, 600);
  EXPECT_EQ(record.xResolution, 600);
  EXPECT_EQ(record.ascent, 93);           // 1901 x 100 / 2048 = 92.8
  EXPECT_EQ(record.internalLeading, 16);  // (1901 + 483 - 2048) x 100 / 2048 = 16.4
  EXPECT_EQ(record.externalLeading, 0);   // 1901 + 0 - 1901 - 483 + 483
  EXPECT_EQ(record.height, 100);
  EXPECT_EQ(record.averageWidth, 51);     // 1038 x 100 / 2048 = 50.7
  EXPECT_EQ(record.maxWidth, 187);        // 3838 x 100 / 2048 = 187.4
  EXPECT_EQ(record.scaleX, GReal(1.0f));  // 488 / 488
  EXPECT_EQ(record.scaleY, GReal(1.0f));
  EXPECT_EQ(record.weight, 400);
  EXPECT_EQ(record.family, 32);
  EXPECT_EQ(record.fixedPitch, 0);
  EXPECT_EQ(record.italic, 0);
  EXPECT_EQ(record.underline, 0);
  EXPECT_EQ(record.strikeOut, 0);
  EXPECT_EQ(record.encoding, kAnsiId);
  EXPECT_EQ(record.firstChar, 0x20);
  EXPECT_EQ(record.defaultChar, 0x20);
  EXPECT_EQ(record.breakChar, 0x20);
  EXPECT_EQ(record.lastChar, 0xFFFD);
  EXPECT_EQ(std::string(record.faceName.data()), "DejaVu Sans");
  EXPECT_EQ(record.vertical, 0);
  EXPECT_EQ(record.unitsPerEm, 2048);
  EXPECT_EQ(spec.escapement, GAngle(GReal(0)));
  EXPECT_EQ(spec.baselineAngle, GAngle(GReal(0)));
  EXPECT_EQ(spec.weight, 400);
  EXPECT_EQ(spec.italic, 0);
  EXPECT_EQ(spec.outlineEncoding, 16);
  EXPECT_EQ(spec.glyphOptions, 4u);
}

TEST_F(FontSelectTest, TheCharacterSetIdOfEachVariant) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  const std::vector<BYTE> image = FileByteVector(kDejaVuSans);
  const uint16_t glyphs = Big16(image, TableAt(image, "maxp") + 4);
  struct Case {
    int variant;
    int32_t encoding;
  } cases[] = {{0, kAnsiId}, {16, kNoneId}, {17, kNoneId}, {18, 1}, {19, 1}};
  for (const Case& c : cases) {
    GFontInfo record;
    device_->MakeFontInstanceSpec(&record, font, c.variant);
    EXPECT_EQ(record.encoding, c.encoding) << c.variant;
    // Glyph-index text runs over the glyphs of maxp.
    EXPECT_EQ(record.firstChar, c.variant == 18 ? 0 : 0x20) << c.variant;
    EXPECT_EQ(record.lastChar, c.variant == 18 ? glyphs - 1 : 0xFFFD) << c.variant;
  }
}

TEST_F(FontSelectTest, AVerticalFaceLosesItsAtSign) {
  FONTOBJ* font = Font();
  ASSERT_NE(font, nullptr);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)[0] = u'@';
  GFontInfo record;
  device_->MakeFontInstanceSpec(&record, font, 0);
  EXPECT_EQ(std::string(record.faceName.data()), "ejaVu Sans");
  EXPECT_EQ(record.vertical, 1);
}

TEST_F(FontSelectTest, TurnedStretchedAndSimulatedFonts) {
  GFontInfo record;
  GFontInstanceSpec spec;
  device_->MakeFontInstanceSpec(&record, Font(EngHostEmMatrix(450, 1)), 0, &spec);
  EXPECT_EQ(spec.escapement, GAngle(GReal(45)));
  EXPECT_EQ(spec.baselineAngle, GAngle(GReal(45)));
  // Lengths of turned vectors round up: 2048 down is (71, 71), 101 long; 1901 is (66, 66), 94.
  EXPECT_EQ(record.height, 101);
  EXPECT_EQ(record.ascent, 94);

  // Twice as wide: 10000 across is 977 pixels, 10000 down 488.
  device_->MakeFontInstanceSpec(&record, Font(EngHostEmMatrix(0, 2)), 0, &spec);
  EXPECT_EQ(record.scaleX, GReal(977.0f) / GReal(488.0f));
  EXPECT_EQ(record.averageWidth, 101);  // 1038 x 200 / 2048 = 101.4
  EXPECT_EQ(record.height, 100);

  FONTOBJ* bold = Font({}, FO_SIM_BOLD | FO_SIM_ITALIC);
  device_->MakeFontInstanceSpec(&record, bold, 0, &spec);
  EXPECT_EQ(record.weight, 400);
  EXPECT_EQ(spec.weight, 700);
  EXPECT_EQ(record.italic, 0);
  EXPECT_EQ(spec.italic, 1);
  FONTOBJ_pifi(bold)->usWinWeight = 800;
  device_->MakeFontInstanceSpec(&record, bold, 0, &spec);
  EXPECT_EQ(spec.weight, 1000);
}

TEST_F(FontSelectTest, RotationAndBaselineAnglesOfTurnsAndMirrors) {
  struct Case {
    const char* name;
    XFORML em;
    int32_t rotation;
    int flipX;
    int flipY;
    int32_t baseline;
  } cases[] = {
      {"upright", {1, 0, 0, 1, 0, 0}, 0, 0, 0, 0},
      {"a quarter", EngHostEmMatrix(900, 1), 90, 0, 0, 90},
      {"a half", EngHostEmMatrix(1800, 1), 0, 1, 1, 180},
      {"three quarters", EngHostEmMatrix(2700, 1), 90, 1, 1, 270},
      {"30 degrees", EngHostEmMatrix(300, 1), 30, 0, 0, 30},
      {"200 degrees", EngHostEmMatrix(2000, 1), 200, 0, 0, 200},
      {"mirrored across", {-1, 0, 0, 1, 0, 0}, 0, 1, 0, 0},
      {"upside down", {1, 0, 0, -1, 0, 0}, 0, 0, 1, 180},
  };
  for (const Case& c : cases) {
    FONTOBJ* font = Font(c.em);
    ASSERT_NE(font, nullptr) << c.name;
    int flipX = -1, flipY = -1;
    EXPECT_EQ(GDeviceNT::RotationAngle(font, &flipX, &flipY), c.rotation) << c.name;
    EXPECT_EQ(flipX, c.flipX) << c.name;
    EXPECT_EQ(flipY, c.flipY) << c.name;
    EXPECT_EQ(GDeviceNT::BaselineAngle(font), c.baseline) << c.name;
  }
}

}  // namespace
