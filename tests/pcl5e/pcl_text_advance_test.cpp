// The printer's own advance in a downloaded TrueType font: where the width it scales from the
// font's hmtx leaves the cursor on the dot of the next character, no move is sent, and where its
// position would stand a dot or more from that dot, the move goes out again.
//
// The synthetic font has 2048 units per em and is selected at 12.00 points on a 600-dpi page,
// so one unit is 12 / 72 x 600 / 2048 = 1 / 20.48 dot: glyph 1 ('A', 1024 units) advances 50
// dots exactly, glyph 2 ('B', 1030 units) 50.29296875 dots, glyph 3 ('C', 1004 units)
// 49.0234375 dots, and glyph 4 ('D') lies past hhea's three long metrics and shares the last
// width, 1004.  The page's left margin is 100 dots: a text x of 1000 is the cursor's 900.
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl_printer_advance.h"
#include "engine/services/unicode.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/pcl5e/truetype_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pcltruetype;

std::vector<ttbuild::Table> AdvanceTables() {
  const FontBytes simple = {0x00, 0x01, 0, 0, 0, 0, 0, 5, 0, 5};
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({FontBytes{}, simple, simple, simple, simple}, false);
  ttbuild::Put(tables, "hhea", ttbuild::MetricsHeader(4));
  ttbuild::Put(tables, "hmtx", ttbuild::Metrics({{0, 0}, {1024, 0}, {1030, 0}, {1004, 0}}, {0}));
  ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{65, 68, uint16_t(1 - 65), {}}})}}));
  return tables;
}

class PclTextAdvance : public GL2Fixture {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }

  // A proportional (or fixed-pitch) font of `height` dots over the synthetic image, for one
  // command, which owns it: a font of the same description finds its soft font in the cache.
  GTTFont* Font(int16_t height, int32_t fixedPitch = 0, int32_t specWeight = 400) {
    if (!image_) image_ = std::make_unique<FontBytes>(ttbuild::Image(AdvanceTables()));
    GFontConstructionRecord record = Record(image_.get());
    record.info.height = height;
    record.info.ascent = int16_t(height * 4 / 5);
    record.info.maxWidth = 50;
    record.info.averageWidth = 50;
    record.info.fixedPitch = fixedPitch;
    record.spec.weight = specWeight;
    return new GTTFont(record);
  }
  // The bytes of the string from its first cursor move on (the font's download and selection
  // before it are another test's business).
  std::string Draw(GTTFont* font, const std::u16string& text, GPoint16 start, std::vector<int16_t> advances) {
    GTextStringGraphic command(font, GEncoding::kUnicode, text.data(), advances.data(), uint16_t(text.size()), start,
                               nullptr, nullptr);
    EXPECT_EQ(generator_->DrawTextString(&command), kStatusOk);
    const std::string bytes = Bytes();
    const size_t move = bytes.find("\x1b*p");
    return move == std::string::npos ? bytes : bytes.substr(move);
  }

  GPcl5e* generator_ = nullptr;
  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
  std::unique_ptr<FontBytes> image_;
};

TEST_F(PclTextAdvance, MovesOnlyWhereThePrintersAdvanceMissesTheDot) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<int16_t> advances;
    std::string expected;
  };
  const Case cases[] = {
      {"50 dots exactly, as the string's advances: one move", u"AAA", {50, 50, 50}, "\x1b*p900x2000YAAA"},
      {"the string a dot wider than the printer: each character moved",
       u"AAA",
       {51, 51, 51},
       "\x1b*p900x2000YA\x1b*p951XA\x1b*p1002XA"},
      // 950.29, 1000.59 and 1050.88 stand less than a dot from 950, 1000 and 1050, where a
      // printer that fits each to whole dots (50 a character) puts them; 1101.17 is a dot past
      // 1100: moved, and 1150.29 is less than a dot from 1150.
      {"a fraction that adds up: moved once it reaches a dot",
       u"BBBBBB",
       {50, 50, 50, 50, 50, 50},
       "\x1b*p900x2000YBBBB\x1b*p1100XBB"},
      // 949.02 and 998.05, each with the width of the last long metric.
      {"a glyph past the long metrics takes the last width", u"CDD", {49, 49, 49}, "\x1b*p900x2000YCDD"},
      {"the printer a dot short of the string: moved", u"CC", {50, 50}, "\x1b*p900x2000YC\x1b*p950XC"},
  };
  for (const Case& c : cases) {
    generator_ = Start();
    EXPECT_EQ(Draw(Font(100), c.text, {1000, 2000}, c.advances), c.expected) << c.what;
    // The next string starts with a move of its own: the printer's place after another string
    // is not followed.
    EXPECT_EQ(Draw(Font(100), u"A", {1200, 2000}, {50}), "\x1b*p1100XA") << c.what;
  }
}

TEST_F(PclTextAdvance, ThePrinterScalesAtTheQuarterPointItWasSelectedAt) {
  // 101 dots is 12.12 points, selected as 12.00: the printer advances 'A' by 50 dots, not 50.5.
  generator_ = Start();
  const int16_t advance[] = {50};
  GTextStringGraphic first(Font(101), GEncoding::kUnicode, u"A", advance, 1, {1000, 2000}, nullptr, nullptr);
  EXPECT_EQ(generator_->DrawTextString(&first), kStatusOk);
  EXPECT_NE(Bytes().find("\x1b(s1p12.00V"), std::string::npos);
  EXPECT_EQ(Draw(Font(101), u"AAA", {1000, 2100}, {50, 50, 50}), "\x1b*p900x2100YAAA");
  // 103 dots is 12.36 points, selected at 12.25: 'A' advances 1024 x 1225 x 600 / (7200 x 2048)
  // = 51.04 dots, on the dots of advances of 51.
  EXPECT_EQ(Draw(Font(103), u"AAA", {1000, 2200}, {51, 51, 51}), "\x1b*p900x2200YAAA");
  EXPECT_EQ(QuarterPointCentipoints(1212), 1200);
  EXPECT_EQ(QuarterPointCentipoints(1213), 1225);
  EXPECT_EQ(QuarterPointCentipoints(1236), 1225);
  EXPECT_EQ(QuarterPointCentipoints(0), 0);
}

TEST_F(PclTextAdvance, WhereThePrinterMayMoveOtherwiseEveryCharacterIsMoved) {
  // A fixed-pitch face moves by its widths as well (its header calls it proportional), never as
  // one unpositioned run: where its width lands on the dot there is no move, and at a height
  // off the quarter point (101 dots, 12.12 points, selected as 12.00: 'A' advances 50 dots where
  // GDI's advances are 51) every character gets its own.
  generator_ = Start();
  EXPECT_EQ(Draw(Font(100, 1), u"AA", {4900, 2000}, {50, 51}), "\x1b*p4800x2000YAA");
  EXPECT_EQ(Draw(Font(101, 1), u"AAA", {1000, 2100}, {51, 51, 51}), "\x1b*p900x2100YA\x1b*p951XA\x1b*p1002XA");
  // Simulated bold (with 16-bit soft fonts, which keep the font whole) may widen the printer's
  // characters.
  generator_ = Start(WithCapabilities({0}));
  const std::string bytes = Draw(Font(100, 0, 700), u"AA", {1000, 2000}, {50, 50});
  EXPECT_NE(bytes.find("A\x1b*p950XA"), std::string::npos) << bytes;
}

TEST(PclPrinterAdvance, WholeDotAdvancesRoundTheEmThenTheWidth) {
  GPclFontAdvances advances;
  advances.unitsPerEm = 2048;
  advances.widths = {0, 1229, 455};
  // 14.50 points at 600 dpi: an em of 120.83 dots, fitted to 121; 1229 units are 72.61, 73 dots.
  EXPECT_EQ(advances.WholeDotAdvance(1, 1450, 600), 73);
  // 14.25 points: 118.75 dots, 119; 71.42, 71 dots.
  EXPECT_EQ(advances.WholeDotAdvance(1, 1425, 600), 71);
  // 10.25 points: 85.42 dots, 85; 455 units are 18.88, 19 dots (47.50 unfitted).
  EXPECT_EQ(advances.WholeDotAdvance(2, 1025, 600), 19);
  // 10.50 points: 87.5 dots, a half: 88; 19.55, 20 dots.
  EXPECT_EQ(advances.WholeDotAdvance(2, 1050, 600), 20);
  EXPECT_EQ(advances.WholeDotAdvance(1, 0, 600), 0);
  GPclFontAdvances empty;
  EXPECT_EQ(empty.WholeDotAdvance(1, 1200, 600), 0);
}

TEST(PclPrinterAdvance, WidthsScaleToThePointSizeAndTheUnit) {
  GPclFontAdvances advances;
  advances.unitsPerEm = 2048;
  advances.widths = {0, 1024, 1030};
  EXPECT_DOUBLE_EQ(advances.Advance(1, 1200, 600), 50.0);
  EXPECT_DOUBLE_EQ(advances.Advance(2, 1200, 600), 50.29296875);
  // Past the long metrics: the last width.
  EXPECT_DOUBLE_EQ(advances.Advance(40, 1200, 600), 50.29296875);
  // Twice the size or twice the unit: twice the dots.
  EXPECT_DOUBLE_EQ(advances.Advance(1, 2400, 600), 100.0);
  EXPECT_DOUBLE_EQ(advances.Advance(1, 1200, 1200), 100.0);
  GPclFontAdvances empty;
  EXPECT_DOUBLE_EQ(empty.Advance(1, 1200, 600), 0.0);
}

}  // namespace
