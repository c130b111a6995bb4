// PCL text output: strings through DrawTextString into soft fonts and printer-resident fonts,
// the characters as one run or positioned one by one, clipped characters and rotated text as
// GL/2 labels, the parsing commands of printers with 16-bit soft fonts, and the clip box, glyph
// classes and PCL positions the walk relies on.  Expected bytes are written out by hand: the
// page is Letter at 600 dpi with 1/6-inch margins, so a text position x goes to the cursor as
// x - 100; a height of 100 dots is 12.00 points.
#include "engine/core/capability_bits.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/text_graphic.h"
#include "engine/graphics/transform.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] std::string Chars(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(char(uint8_t(b)));
  return text;
}

// 100 dots high, ascent 80, every glyph 60 wide: with no glyph placements a glyph at (x, y)
// covers x to x + 60 and y - 80 to y + 20.
GFontInfo TextInfo(int32_t fixedPitch) {
  GFontInfo info;
  info.height = 100;
  info.ascent = 80;
  info.maxWidth = 60;
  info.averageWidth = 60;
  info.fixedPitch = fixedPitch;
  info.weight = 400;
  info.firstChar = 32;
  info.lastChar = 255;
  info.encoding = GEncoding::kWindowsLatin1;
  info.faceName = RWCString("Arial");
  return info;
}

class PclText : public GL2Fixture {
 protected:
  // A TrueType font without tables: its soft font has no header and takes no glyphs, so the
  // bytes are the selection and the characters alone.
  static GFont* Font(int32_t fixedPitch, float angle = 0) {
    GFontInstanceSpec spec;
    spec.weight = 400;
    spec.baselineAngle = GAngle(GReal(angle));
    return new fonttest::TestFont(new fonttest::TestFontImp(nullptr, TextInfo(fixedPitch), spec, 3), nullptr);
  }
  // Draws 8-bit codes from (x, y) with the advances (one for each code).
  std::string Draw(GFont* font, const std::string& codes, GPoint16 start, std::vector<int16_t> advances,
                   int32_t encoding = GEncoding::kWindowsLatin1) {
    GTextStringGraphic command(font, encoding, codes.data(), advances.data(), uint16_t(codes.size()), start, nullptr,
                               nullptr);
    EXPECT_EQ(generator_->DrawTextString(&command), kStatusOk);
    RememberId(*font);
    return Bytes();
  }
  std::string Draw16(GFont* font, const std::u16string& codes, GPoint16 start, std::vector<int16_t> advances) {
    GTextStringGraphic command(font, GEncoding::kUnicode, codes.data(), advances.data(), uint16_t(codes.size()), start,
                               nullptr, nullptr);
    EXPECT_EQ(generator_->DrawTextString(&command), kStatusOk);
    RememberId(*font);
    return Bytes();
  }
  // The PCL font ID of the font's soft font, kept while the command that owns the font lives.
  void RememberId(GFont& font) {
    auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font.GetDownloadRecord());
    id_ = record ? std::to_string(record->GetFontId()) : std::string();
  }
  // The selection of the fonts above, upright.
  std::string Selection(int32_t fixedPitch) const {
    return std::string("\x1b(16A") + (fixedPitch ? "\x1b(s0p10.00h12.00V" : "\x1b(s1p12.00V") + "\x1b(" + id_ + "X";
  }

  std::string id_;
};

// Before the first PCL character: source transparent, the black fill.
const char kPclSetUp[] = "\x1b*v0N\x1b*v0T";

TEST_F(PclText, CharactersAsOneRunOrPositioned) {
  struct Case {
    const char* what;
    int32_t fixedPitch;
    std::string codes;
    GPoint16 start;
    std::vector<int16_t> advances;
    std::string expected;
  };
  const std::string setUp = kPclSetUp;
  const Case cases[] = {
      {"fixed pitch that fits: one move, one run", 1, "AB", {1000, 2000}, {60, 60}, setUp + "\x1b*p900x2000YAB"},
      {"a control code in the run: transparent print of the run",
       1,
       std::string("A\x01"
                   "B"),
       {1000, 2000},
       {60, 60, 60},
       setUp + "\x1b*p900x2000Y\x1b&p3XA\x01"
               "B"},
      {"fixed pitch past the right edge: positioned",
       1,
       "AB",
       {4900, 2000},
       {40, 100},
       setUp + "\x1b*p4800x2000YA\x1b*p4840XB"},
      {"proportional: positioned, x repeated after each character",
       0,
       "AB",
       {1000, 2000},
       {60, 60},
       setUp + "\x1b*p900x2000YA\x1b*p960XB"},
      {"proportional: a control code on its own transparent print",
       0,
       std::string("A\x01"),
       {1000, 2000},
       {60, 60},
       setUp + "\x1b*p900x2000YA\x1b*p960X\x1b&p1X\x01"},
      {"a glyph outside the page with its point: nothing", 0, "A", {6000, 2000}, {60}, ""},
  };
  for (const Case& c : cases) {
    Start();
    const std::string bytes = Draw(Font(c.fixedPitch), c.codes, c.start, c.advances);
    EXPECT_EQ(bytes, Selection(c.fixedPitch) + c.expected) << c.what;
  }
}

// The second glyph crosses the clip rectangle's right edge: it goes as a label between the two
// PCL characters, and the third leaves GL/2 and moves the cursor again (both coordinates, since
// the GL/2 pen moved it).
TEST_F(PclText, ClippedCharacterIsALabelBetweenPclCharacters) {
  Start();
  GClipToSingleRectangle clip(GRect{100, 100, 1090, 6500}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
  const std::string bytes = Draw(Font(0), "ABC", {1000, 2000}, {60, -100, 0});
  // The clip window the label enters GL/2 with, the fill, label origin 21, the soft font by ID
  // at its height, standard font; the label ends with the byte 3.
  const std::string label = GL2SetUp() +
                            "IW99,99,1090,6500"
                            "FT10,100CF2"
                            "LO21"
                            "FI" +
                            id_ +
                            "SD4,12.00"
                            "SS"
                            "PU1060,2000"
                            "LBB\x03";
  EXPECT_EQ(bytes, Selection(0) + kPclSetUp + "\x1b*p900x2000YA" + label + "\x1b%0A\x1b*p860x2000YC");
}

// Rotated text in a TrueType soft font: every character a label at its device position, the
// code 3 of an 8-bit string left out.
TEST_F(PclText, RotatedTextIsOneLabelPerCharacter) {
  Start();
  const std::string bytes = Draw(Font(0, 90),
                                 std::string("A\x03"
                                             "B"),
                                 {1000, 2000}, {60, 60, 60});
  const std::string selection = GL2SetUp() + "SD4,12.00FI" + id_ + "SB0DI0,8192";
  // The label's first entry makes the PCL source transparent before it goes back to GL/2.
  const std::string first =
      "\x1b%0A\x1b*v0N\x1b%B"
      "FT10,100CF2"
      "PU1000,2000LBA\x03";
  EXPECT_EQ(bytes, selection + first + "PU1120,2000LBB\x03");
}

// White text marks only where the printer's transparency is off, which the job's reset left
// on in both languages: the PCL characters make patterns opaque, and the first GL/2 label, a
// turned character or one the clip cuts, turns the GL/2 transparency mode off.
TEST_F(PclText, WhiteLabelsTurnTheGL2TransparencyModeOff) {
  const std::string whitePcl = "\x1b*v0N\x1b*v1T\x1b*v1O";
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "turned");
    Start();
    GColorPaint white(new GRGBColor(255, 255, 255, 255));
    ASSERT_EQ(generator_->SetBrushColorPaint(&white), kStatusOk);
    if (!clipped) {
      const std::string bytes = Draw(Font(0, 90), "AB", {1000, 2000}, {60, 60});
      const std::string selection = GL2SetUp() + "SD4,12.00FI" + id_ + "SB0DI0,8192";
      EXPECT_EQ(bytes, selection +
                           "\x1b%0A\x1b*v0N\x1b%B"
                           "FT10,0CF2TR0"
                           "PU1000,2000LBA\x03"
                           "PU1060,2000LBB\x03");
      continue;
    }
    GClipToSingleRectangle clip(GRect{100, 100, 1090, 6500}, kClipInside, kClipFillNotGiven);
    ASSERT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
    const std::string bytes = Draw(Font(0), "AB", {1000, 2000}, {60, 0});
    const std::string label = GL2SetUp() +
                              "IW99,99,1090,6500"
                              "FT10,0CF2TR0"
                              "LO21"
                              "FI" +
                              id_ +
                              "SD4,12.00"
                              "SS"
                              "PU1060,2000"
                              "LBB\x03";
    EXPECT_EQ(bytes, Selection(0) + whitePcl + "\x1b*p900x2000YA" + label);
  }
}

// Printers with 16-bit soft fonts are told how many bytes a character takes: one for 8-bit
// codes, two for the soft-font codes of 16-bit text (0x8000 on), which go out high byte first;
// runs of them go in blocks of at least 126 bytes, each under its own transparent print.
TEST_F(PclText, WideSoftFontsParseOneOrTwoBytes) {
  const std::string setUp = kPclSetUp;
  Start(WithCapabilities({0}));
  const std::string narrow = Draw(Font(1), "AB", {1000, 2000}, {60, 60});
  EXPECT_EQ(narrow, Selection(1) + "\x1b&t00P" + setUp + "\x1b*p900x2000YAB");

  Start(WithCapabilities({0}));
  const std::string wide = Draw16(Font(0), u"A\u4E00", {1000, 2000}, {60, 60});
  EXPECT_EQ(wide, Selection(0) + "\x1b&t38P" + setUp + "\x1b*p900x2000YA\x1b*p960X" + Chars({0x80, 0x00}));

  Start(WithCapabilities({0}));
  const std::u16string codes = u"\u4E00" + std::u16string(130, u'A') + u"\x01";
  const std::string bytes = Draw16(Font(1), codes, {1000, 2000}, std::vector<int16_t>(codes.size(), 10));
  EXPECT_EQ(bytes, Selection(1) + "\x1b&t38P" + setUp + "\x1b*p900x2000Y" + "\x1b&p126X" + Chars({0x80, 0x00}) +
                       std::string(124, 'A') + "\x1b&p7X" + std::string(6, 'A') + "\x01");
}

// A glyph placement that steers the classes: code 65 at the offsets given, other codes without
// a placement.  With `ink`, code 65 also has an image whose rows are inked from the left for
// that many pixels (what the glyph cache holds of a glyph it keeps without its width).
class PlacedGlyphImp : public GBitmapFontImp {
 public:
  PlacedGlyphImp(const GFontInfo& info, GGlyphBitmapPlacement placement, int16_t ink = 0)
      : GBitmapFontImp(nullptr, info, GFontInstanceSpec()), placement_(placement), ink_(ink) {}
  int32_t GetGlyphPlacement(uint16_t code, GGlyphBitmapPlacement* placement) override {
    if (code != 65) return 0;
    *placement = placement_;
    return 1;
  }
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    *placement = GGlyphBitmapPlacement();
    *buffer = nullptr;
    if (code != 65 || ink_ <= 0 || placement_.rowBits != 32 || placement_.rows <= 0) return 0;
    const uint32_t size = 4u * uint32_t(placement_.rows);
    uint8_t* image = new uint8_t[size]();
    for (uint32_t row = 0; row < size; row += 4) {
      for (int16_t column = 0; column < ink_; ++column) {
        image[row + uint32_t(column) / 8] |= uint8_t(0x80u >> (column % 8));
      }
    }
    *placement = placement_;
    *buffer = new GByteBuffer(image, size, 1);
    return size;
  }

 private:
  GGlyphBitmapPlacement placement_;
  int16_t ink_;
};

GGlyphBitmapPlacement Placement(int16_t x, int16_t y, int16_t width, int16_t rows) {
  GGlyphBitmapPlacement placement;
  placement.x = x;
  placement.y = y;
  placement.width = width;
  placement.rows = rows;
  placement.rowBits = 32;
  return placement;
}

TEST(PclGlyphClass, InsideCrossingOrOutside) {
  fonttest::MetricsFactory factory;
  struct Case {
    const char* what;
    int32_t encoding;
    GGlyphBitmapPlacement placement;
    uint16_t code;
    int32_t x;
    int32_t y;
    int32_t expected;
    int16_t ink = 0;
  };
  const GRect box{100, 100, 1090, 6500};
  const Case cases[] = {
      {"no placement: the cell of the maximum width, inside", 4, {}, 66, 1000, 2000, 0},
      {"no placement: crossing the right edge", 4, {}, 66, 1060, 2000, 1},
      {"no placement: crossing the top", 4, {}, 66, 1000, 150, 1},
      {"glyph and point outside", 4, {}, 66, 1120, 2000, 2},
      {"point left of the box", 4, {}, 66, 50, 2000, 1},
      {"placement inside", 4, Placement(0, 30, 10, 30), 65, 1070, 2000, 0},
      {"placement ending on the edge", 4, Placement(0, 30, 21, 30), 65, 1070, 2000, 1},
      {"East Asian glyphs take the maximum width", 17, Placement(0, 30, 10, 30), 65, 1040, 2000, 1},
      {"placement far off, point inside", 4, Placement(500, 30, 10, 30), 65, 1000, 2000, 1},
      {"placement of width and height 0: the cell", 4, Placement(500, 30, 0, 0), 65, 1000, 2000, 0},
      // The glyph cache answers with rows and no width: the image's ink gives it back.
      {"kept image reaching in across the left edge, point below", 4, Placement(-10, 30, 0, 30), 65, 100, 6510, 1, 20},
      {"kept image left of the box, point below", 4, Placement(-30, 30, 0, 30), 65, 100, 6510, 2, 20},
      {"kept image inside", 4, Placement(0, 30, 0, 30), 65, 1060, 2000, 0, 20},
      {"kept image crossing the right edge", 4, Placement(0, 30, 0, 30), 65, 1060, 2000, 1, 31},
  };
  for (const Case& c : cases) {
    GFontInfo info = TextInfo(0);
    info.encoding = c.encoding;
    GBitmapFont font(new PlacedGlyphImp(info, c.placement, c.ink), nullptr);
    EXPECT_EQ(GPcl5e::ClassifyGlyph(c.code, font, info, box, c.x, c.y), c.expected) << c.what;
  }
}

// A font whose glyph is in its manager's cache, as a font reloaded from a held page has every
// glyph: the cache's placement has rows and no width.  Counts the images the font is asked for.
class CachedGlyphImp : public GBitmapFontImp {
 public:
  explicit CachedGlyphImp(const GFontInfo& info) : GBitmapFontImp(nullptr, info, GFontInstanceSpec()) {}
  uint32_t GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                          GByteBuffer** buffer) override {
    ++imagesAsked;
    return GBitmapFontImp::GetGlyphBitmap(code, cacheFlag, placement, buffer);
  }
  int imagesAsked = 0;
};

TEST(PclGlyphClass, AKeptImageIsMeasuredOnceForEveryPrint) {
  fonttest::FontFactory factory;  // the platform's bitmap font manager
  GFontInfo info = TextInfo(0);
  info.encoding = 4;
  auto* implementation = new CachedGlyphImp(info);
  GBitmapFont font(implementation, nullptr);
  ASSERT_NE(implementation->GetManager(), nullptr);
  // 30 rows inked to column 20 of 32, cached under glyph 65.
  uint8_t* image = new uint8_t[4 * 30]();
  for (int row = 0; row < 30; ++row) {
    image[4 * row] = 0xFF;
    image[4 * row + 1] = 0xFF;
    image[4 * row + 2] = 0xF0;
  }
  GGlyphBitmapPlacement placement = Placement(0, 30, 0, 30);
  placement.rowBits = 32;
  implementation->GetManager()->CacheGlyph(65, new GByteBuffer(image, 4 * 30, 1), placement);
  const GRect box{100, 100, 1090, 6500};
  // Width 20 from x 1060 ends at 1079, inside; x 1075 crosses the right edge at 1090.
  for (int print = 0; print < 50; ++print) {
    ASSERT_EQ(GPcl5e::ClassifyGlyph(65, font, info, box, 1060, 2000), 0) << print;
    ASSERT_EQ(GPcl5e::ClassifyGlyph(65, font, info, box, 1075, 2000), 1) << print;
  }
  // The kept image is never copied out to be measured again at each print.
  EXPECT_EQ(implementation->imagesAsked, 0);
}

TEST_F(PclText, ClipBoxAndPclPositions) {
  Start();
  const GRect page = generator_->GetTextClipBox();
  EXPECT_EQ((std::vector<int>{page.left, page.top, page.right, page.bottom}), (std::vector<int>{100, 100, 5000, 6500}));
  GClipToSingleRectangle wide(GRect{50, 200, 6000, 300}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&wide), kStatusOk);
  const GRect cut = generator_->GetTextClipBox();
  EXPECT_EQ((std::vector<int>{cut.left, cut.top, cut.right, cut.bottom}), (std::vector<int>{100, 200, 5000, 300}));
  GClipToSingleRectangle empty(GRect{300, 300, 300, 400}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&empty), kStatusOk);
  const GRect whole = generator_->GetTextClipBox();
  EXPECT_EQ(whole.right, 5000);

  const GPoint16 moved = generator_->ToPclPosition(1000, 2000, 100);
  EXPECT_EQ((std::vector<int>{moved.x, moved.y}), (std::vector<int>{900, 2000}));
  // Left of the printable area: a negative position, for which nothing is sent.
  EXPECT_LT(generator_->ToPclPosition(50, 2000, 100).x, 0);
  const GPoint16 logical = generator_->ToPclPosition(1000, 2000, 0);
  EXPECT_EQ(logical.x, 1000);
}

// A page turned on its sheet, as the pages of a booklet's two-up sides are, sees the printable
// area through the print direction its transform sends: on Letter (5100 x 6600, printable
// origin (100, 100), size 4900 x 6400) a page at half size whose printable corner lies at the
// text's origin has 12800 x 9800 dots of text space turned a quarter either way and 9800 x
// 12800 upright or half turned, as the GL/2 frame of the same transform has.  Taken unturned,
// a quarter-turned page's area would end 9800 dots down and drop the lines below.
TEST_F(PclText, ClipBoxOfATurnedPage) {
  struct Row {
    int rotation;
    GPoint16 offset;
    std::vector<int> box;
  };
  const Row rows[] = {
      {0, {100, 100}, {0, 0, 9800, 12800}},
      {90, {100, 6500}, {0, 0, 12800, 9800}},
      {180, {5000, 6500}, {0, 0, 9800, 12800}},
      {270, {5000, 100}, {0, 0, 12800, 9800}},
  };
  Start();
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rotation);
    graphics->AddChild(new GTransformAttribute(row.rotation, row.offset, GRealPoint(0.5f, 0.5f)));
    const GRect box = generator_->GetTextClipBox();
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), row.box);
  }
}

// ---- The sub-font fallback ----

// A bitmap font that answers code 65 ('A') with one row of 8 pixels and every other code with
// no image.
class OneGlyphImp : public GBitmapFontImp {
 public:
  explicit OneGlyphImp(const GFontInfo& info, const GFontInstanceSpec& spec) : GBitmapFontImp(nullptr, info, spec) {}
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    if (code != 65) {
      *placement = GGlyphBitmapPlacement();
      *buffer = new GByteBuffer(nullptr, 0, 1);
      return 0;
    }
    *placement = Placement(1, 30, 8, 1);
    uint8_t* bytes = new uint8_t[4]{0xFF, 0, 0, 0};
    *buffer = new GByteBuffer(bytes, 4, 1);
    return 4;
  }
};

class PclSubFonts : public PclText {
 protected:
  // Simulated bold (the instance asks for 700 of a 400 face), which 8-bit soft fonts cannot
  // carry.
  static GBitmapFont* BoldFont() {
    GFontInstanceSpec spec;
    spec.weight = 700;
    GFontInfo info = TextInfo(0);
    info.resolution = 600;
    info.xResolution = 600;
    return new GBitmapFont(new OneGlyphImp(info, spec), nullptr);
  }
  static std::string SubFontHeader(const GFont& font, int32_t id) {
    const std::vector<uint8_t> header = GPcl5e::BuildSubFontHeader(font.GetInfo(), id);
    return std::string(header.begin(), header.end());
  }
  // 'A' as its sub-font's character `code`: a 16-byte descriptor (left 1, top 30, 8 x 1) and
  // one byte of ink.
  static std::string CharacterA(int code) {
    return "\x1b*c" + std::to_string(code) + "E\x1b(s17W" + Chars({4, 0, 14, 1, 0, 0, 0, 1, 0, 30, 0, 8, 0, 1, 0, 32}) +
           "\xff";
  }

  fonttest::MetricsFactory factory_;
};

// The sub-font header is the 8-bit bitmap header with symbol set 9U (309) and typeface 254.
TEST(PclSubFontHeader, BitmapHeaderWithItsOwnSymbolSetAndTypeface) {
  GFontInfo info = TextInfo(0);
  info.resolution = 600;
  const std::vector<uint8_t> bitmap = GPcl5e::BuildBitmapHeader(info, 1234, 0);
  const std::vector<uint8_t> sub = GPcl5e::BuildSubFontHeader(info, 1234);
  ASSERT_EQ(sub.size(), 68u);
  ASSERT_EQ(bitmap.size(), 68u);
  for (size_t i = 0; i < sub.size(); ++i) {
    if (i == 14 || i == 15 || i == 25) continue;
    EXPECT_EQ(sub[i], bitmap[i]) << i;
  }
  EXPECT_EQ(sub[14], 0x01);
  EXPECT_EQ(sub[15], 0x35);
  EXPECT_EQ(sub[25], 254);
}

// Codes of two high bytes: 'A' stays 65 (sub-font of high byte 0), U+4E00 becomes 256 (high
// byte 1).  Each sub-font's header goes ahead of its first glyph; U+4E00 has no image, so
// only its sub-font is named, and its character, the low byte 0, is still printed (under
// transparent print).
TEST_F(PclSubFonts, SimulatedBoldGoesAsBitmapSubFonts) {
  Start();
  GBitmapFont* font = BoldFont();
  const char16_t codes[] = u"A\u4E00";
  const int16_t advances[] = {60, 60};
  GTextStringGraphic command(font, GEncoding::kUnicode, codes, advances, 2, {1000, 2000}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kBitmapSoftFont);
  EXPECT_EQ(record->GetEncoding(), GEncoding::kDownloadedFont);
  const int32_t low = record->GetSubFontId(65);
  const int32_t high = record->GetSubFontId(256);
  EXPECT_NE(low, high);
  const std::string lowId = std::to_string(low);
  const std::string highId = std::to_string(high);
  const std::string expected = std::string(kPclSetUp) + "\x1b*c" + lowId + "D\x1b)s68W" + SubFontHeader(*font, low) +
                               "\x1b*c" + lowId + "D" + CharacterA(65) + "\x1b*p900x2000Y\x1b(" + lowId + "XA" +
                               "\x1b*c" + highId + "D\x1b)s68W" + SubFontHeader(*font, high) + "\x1b*c" + highId + "D" +
                               "\x1b*p960x2000Y\x1b(" + highId + "X\x1b&p1X" + Chars({0});
  EXPECT_EQ(Bytes(), expected);
  EXPECT_EQ(record->GetGlyphCount(), 2);
  EXPECT_TRUE(record->ContainsCode(65));
  EXPECT_FALSE(record->ContainsCode(256));

  // Drawn again, nothing is downloaded: the cursor and the characters alone.
  GTextStringGraphic again(new GBitmapFont(*font), GEncoding::kUnicode, codes, advances, 1, {1000, 2100}, nullptr,
                           nullptr);
  ASSERT_EQ(generator_->DrawTextString(&again), kStatusOk);
  EXPECT_EQ(Bytes(), "\x1b*p900x2100Y\x1b(" + lowId + "XA");
}

// On a logical page of the whole sheet the page transform holds the printable origin: a sub-font
// character goes to its own position, as other text does, not 100 dots (1/6 inch) left of it.
TEST_F(PclSubFonts, OnTheSheetWideLogicalPageCharactersKeepTheirPosition) {
  Start(WithCapabilities({capabilities::pcl5e::kLogicalPageAlways}));
  GBitmapFont* font = BoldFont();
  const char16_t codes[] = u"A";
  const int16_t advances[] = {60};
  GTextStringGraphic command(font, GEncoding::kUnicode, codes, advances, 1, {1000, 2000}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  const std::string bytes = Bytes();
  EXPECT_NE(bytes.find("\x1b*p1000x2000Y\x1b(" + std::to_string(record->GetSubFontId(65)) + "XA"), std::string::npos)
      << bytes;
  EXPECT_EQ(bytes.find("\x1b*p900x"), std::string::npos);
}

// A clipped character of the fallback is a label of its sub-font, with the GL/2 rotation set
// to 0 for it and restored after it.
TEST_F(PclSubFonts, ClippedCharacterRestoresTheRotation) {
  Start();
  generator_->EnterGL2(0);
  generator_->SetGL2Rotation(90);
  GClipToSingleRectangle clip(GRect{100, 100, 1030, 6500}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
  Bytes();
  GBitmapFont* font = BoldFont();
  const char16_t codes[] = u"A";
  const int16_t advances[] = {60};
  GTextStringGraphic command(font, GEncoding::kUnicode, codes, advances, 1, {1000, 2000}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  const std::string id = std::to_string(record->GetSubFontId(65));
  // PCL for the set-up and the downloads; GL/2 with the clip window for the label, its fill,
  // the default direction, the position, origin 21, rotation 0, the sub-font by ID with
  // scalable fonts off, the label; then rotation 90 again and scalable fonts back.
  const std::string expected = "\x1b%0A" + std::string(kPclSetUp) + "\x1b*c" + id + "D\x1b)s68W" +
                               SubFontHeader(*font, record->GetSubFontId(65)) + "\x1b*c" + id + "D" + CharacterA(65) +
                               "\x1b%B"
                               "IW99,99,1030,6500"
                               "FT10,100CF2"
                               "DI;"
                               "PU1000,2000;LO21;"
                               "RO;"
                               "SB1FI" +
                               id +
                               ";"
                               "LBA\x03;"
                               "RO90"
                               "SB;"
                               "\x1b%0A";
  EXPECT_EQ(Bytes(), expected);
}

// A TrueType face knows its images by glyph index: 'A' is glyph 36 (29 places before its code,
// as in DejaVu Sans), which has the one row of 8 pixels; glyph 65 (the code itself) has none.
class GlyphIndexedImp : public GTTFontImp {
 public:
  GlyphIndexedImp(const GFontInfo& info, const GFontInstanceSpec& spec) : GTTFontImp(nullptr, info, spec) {}
  uint16_t MapCodeToGlyph(uint16_t code, uint32_t) override { return uint16_t(code - 29); }
  uint32_t GetGlyphBitmap(uint16_t glyph, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    asked.push_back(glyph);
    if (glyph != 36) {
      *placement = GGlyphBitmapPlacement();
      *buffer = new GByteBuffer(nullptr, 0, 1);
      return 0;
    }
    *placement = Placement(1, 30, 8, 1);
    *buffer = new GByteBuffer(new uint8_t[4]{0xFF, 0, 0, 0}, 4, 1);
    return 4;
  }
  int32_t GetGlyphPlacement(uint16_t, GGlyphBitmapPlacement*) override { return 0; }
  std::vector<uint16_t> asked;
};

GTTFont* GlyphIndexedFont(uint16_t specWeight) {
  GFontInstanceSpec spec;
  spec.weight = specWeight;
  GFontInfo info = TextInfo(0);
  info.resolution = 600;
  info.xResolution = 600;
  info.encoding = GEncoding::kUnicode;
  return new GTTFont(new GlyphIndexedImp(info, spec), nullptr);
}

// Simulated bold of a TrueType face goes as bitmap sub-fonts: the image of 'A' is that of its
// glyph index, sent under the character's sub-font code 65.
TEST_F(PclSubFonts, TrueTypeImagesAreAskedByGlyphIndex) {
  Start();
  GTTFont* font = GlyphIndexedFont(700);
  auto* imp = static_cast<GlyphIndexedImp*>(font->GetImplementation());
  const char16_t codes[] = u"A";
  const int16_t advances[] = {60};
  GTextStringGraphic command(font, GEncoding::kUnicode, codes, advances, 1, {1000, 2000}, nullptr, nullptr);
  ASSERT_EQ(generator_->DrawTextString(&command), kStatusOk);
  EXPECT_EQ(imp->asked, std::vector<uint16_t>{36});
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_NE(Bytes().find(CharacterA(65)), std::string::npos);
  EXPECT_TRUE(record->ContainsCode(65));
}

// The same for a TrueType face whose soft font is a bitmap font: the glyph sent as character 65
// is glyph 36's image.
TEST_F(PclSubFonts, TrueTypeFaceAsBitmapSoftFontSendsItsGlyphIndexImages) {
  Start(WithCapabilities({0}));
  std::unique_ptr<GTTFont> font(GlyphIndexedFont(400));
  auto* imp = static_cast<GlyphIndexedImp*>(font->GetImplementation());
  auto* record = new GPcl5eDownloadedFontProxy(generator_);
  record->SetKind(GDownloadedFont::kBitmapSoftFont);
  record->SetEncoding(GEncoding::kUnicode);
  font->SetDownloadRecord(record);
  const char16_t codes[] = u"A";
  const int16_t advances[] = {60};
  GTextStringGraphic command(new GTTFont(*font), GEncoding::kUnicode, codes, advances, 1, {1000, 2000}, nullptr,
                             nullptr);
  const GTextString& text = *command.GetText();
  GScaledFont scaled(font.get(), GReal(1.0f), GReal(1.0f));
  ASSERT_EQ(generator_->DownloadBitmapGlyphs(scaled, text, text), kStatusOk);
  EXPECT_EQ(imp->asked, std::vector<uint16_t>{36});
  const std::string bytes = Bytes();
  EXPECT_NE(bytes.find(CharacterA(65)), std::string::npos) << bytes.size();
  EXPECT_TRUE(record->ContainsCode(65));
}

// ---- Label directions and 16-bit labels ----

// A rotated 16-bit code above 255 goes as a two-byte label between LM1 and LM.
TEST_F(PclText, RotatedSixteenBitCodeIsATwoByteLabel) {
  Start(WithCapabilities({0}));
  const std::string bytes = Draw16(Font(0, 90), u"\u4E00", {1000, 2000}, {60});
  const std::string selection = GL2SetUp() + "SD4,12.00FI" + id_ + "SB0DI0,8192";
  EXPECT_EQ(bytes, selection +
                       "\x1b%0A\x1b&t38P"
                       "\x1b*v0N\x1b%B"
                       "FT10,100CF2"
                       "PU1000,2000"
                       "LM1LB" +
                       Chars({0x80, 0x00, 0x00, 0x03}) + "LM");
}

// A font the generator can send neither as an outline nor as glyph images: the text fails
// with a status rather than print a blank line, and the font keeps no record.
TEST_F(PclText, TextInAFontThatCannotBeSentFails) {
  Start();
  GFontInstanceSpec spec;
  spec.weight = 400;
  GFont* font = new fonttest::TestFont(new fonttest::TestFontImp(nullptr, TextInfo(0), spec, 0), nullptr);
  const std::string codes = "AB";
  const int16_t advances[] = {60, 60};
  GTextStringGraphic command(font, GEncoding::kWindowsLatin1, codes.data(), advances, 2, GPoint16{1000, 2000}, nullptr,
                             nullptr);
  EXPECT_EQ(generator_->DrawTextString(&command), kStatusPclTextNotPrintable);
  EXPECT_EQ(font->GetDownloadRecord(), nullptr);
  EXPECT_EQ(Bytes().find("AB"), std::string::npos);
}

// Bitmap characters stay upright: a clipped one in a rotated state turns the labels back with
// DI1,0, once a string; the next rotated selection sends its direction again.
TEST_F(PclSubFonts, BitmapSoftFontLabelsAreUprightAndTheDirectionIsSentAgain) {
  Start();
  const std::string rotated = Draw(Font(0, 90), "A", {1000, 2000}, {60});
  EXPECT_NE(rotated.find("SB0DI0,8192"), std::string::npos);
  EXPECT_EQ(generator_->GetLabelAngle(), GReal(90.0f));
  GClipToSingleRectangle clip(GRect{100, 100, 1090, 6500}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
  GFontInfo info = TextInfo(0);
  info.resolution = 600;
  info.xResolution = 600;
  GFontInstanceSpec spec;
  spec.weight = 400;
  // Two glyphs crossing the clip's edge, one inside.
  const std::string upright =
      Draw(new GBitmapFont(new OneGlyphImp(info, spec), nullptr), "AAA", {1060, 2000}, {10, -100, 0});
  size_t first = upright.find("DI1,0");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(upright.find("DI1,0", first + 1), std::string::npos);
  EXPECT_EQ(generator_->GetLabelAngle(), GReal(0.0f));
  // The PCL character after the labels.
  EXPECT_EQ(upright.substr(upright.size() - 13), "\x1b*p870x2000YA");
  const std::string again = Draw(Font(0, 90), "A", {1000, 2000}, {60});
  EXPECT_NE(again.find("SB0DI0,8192"), std::string::npos);
}

}  // namespace
