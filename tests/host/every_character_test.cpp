// Every character a font on the machine has prints, in its place: lines holding characters beyond
// the BMP (an emoji in DejaVu Sans, CJK Extension B in Noto Sans CJK), a character no face has,
// and a line in scripts the face asked for lacks, printed by trvhost with the shipped model in
// each language and render mode.  Each page is rendered (PCL 5e by the page reader, PCL XL by the
// test renderer, PostScript by Ghostscript) and each line compared with FreeType's own drawing
// of its characters from the font files, laid along the baseline by their advances: a character
// read as two halves draws two missing-glyph boxes and moves what follows.  Korean names typed in
// the sheets are found in their snapshots as FreeType draws them, and a Korean watermark on the
// printed pages.
#include "tests/host/chosen_job.h"
#include "tests/host/job_languages.h"
#include "tests/host/raster_pages.h"
#include "tests/host/ui_picture.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"
#include "tests/support/utf8_characters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kDejaVuCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kDejaVuCondensedBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const std::string kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::string kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
const std::string kFreeMono = "/usr/share/fonts/truetype/freefont/FreeMono.ttf";
const std::string kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";

constexpr int kSize = 150;    // the em in pixels at 600 dpi
constexpr int kMargin = 100;  // the printable area's corner on the Letter paper, in pixels

struct Face {
  std::string path;
  int index = 0;
};

// A line of a page: its text, the font the script names (empty: none), and the faces a
// character is drawn from, the first that has it (a character none has: the first one's
// missing glyph).
struct Line {
  const char* name;
  std::string text;
  std::string font;
  std::vector<Face> faces;
  // The PCL 5e page reader draws no soft-font character it has no one-byte code or image for
  // (a face's missing glyph, a character of a two-byte code); such a line is judged there only
  // when the page goes as raster (mode 3), and by the other languages' renderers.
  bool pcl5eReaderDraws = true;
};

// Dots of ink in paper pixels at 600 dpi.
struct Ink {
  std::vector<std::pair<int, int>> dots;
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  void Add(int x, int y) {
    dots.emplace_back(x, y);
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
};

// FreeType's drawing of the line from its baseline's start at an em of `size` pixels: each
// character in the first face that has it, hinted one-bit glyphs at their hinted advances, as a
// driver is given them; a run of characters of one face is laid out from the whole pixel where
// the run before it ended.
Ink Expected(const Line& line, int x, int y, int size = kSize) {
  Ink ink;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return ink;
  std::vector<FT_Face> faces;
  for (const Face& face : line.faces) {
    FT_Face opened = nullptr;
    if (FT_New_Face(library, face.path.c_str(), face.index, &opened) != 0) continue;
    FT_Set_Pixel_Sizes(opened, 0, FT_UInt(size));
    faces.push_back(opened);
  }
  long penX = long(x) * 64;
  size_t runFace = 0;
  for (char32_t c : Utf8Characters(line.text)) {
    size_t which = 0;
    FT_UInt glyph = 0;
    for (size_t f = 0; f < faces.size() && glyph == 0; ++f) {
      glyph = FT_Get_Char_Index(faces[f], c);
      which = glyph != 0 ? f : 0;
    }
    if (which != runFace) penX = (penX + 32) & ~63L;
    runFace = which;
    if (faces.empty() || FT_Load_Glyph(faces[which], glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot slot = faces[which]->glyph;
    const int originX = int((penX + 32) >> 6);
    for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
      for (unsigned column = 0; column < slot->bitmap.width; ++column) {
        const uint8_t byte = slot->bitmap.buffer[row * unsigned(slot->bitmap.pitch) + column / 8];
        if (byte & (0x80 >> (column % 8)))
          ink.Add(originX + slot->bitmap_left + int(column), y - slot->bitmap_top + int(row));
      }
    }
    penX += slot->advance.x;
  }
  for (FT_Face face : faces) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ink;
}

// The share of `a`'s dots that have a dot of `b` within two pixels, `a` moved by (dx, dy).
double Covered(const Ink& a, const Ink& b, int dx, int dy) {
  if (a.dots.empty()) return 0;
  const int width = b.right - b.left + 6, height = b.bottom - b.top + 6;
  if (width <= 0 || height <= 0) return 0;
  std::vector<uint8_t> near(size_t(width) * size_t(height), 0);
  for (const auto& [x, y] : b.dots) {
    for (int v = -2; v <= 2; ++v) {
      for (int u = -2; u <= 2; ++u) near[size_t(y + v - b.top + 3) * size_t(width) + size_t(x + u - b.left + 3)] = 1;
    }
  }
  long hit = 0;
  for (const auto& [x, y] : a.dots) {
    const int u = x + dx - b.left + 3, v = y + dy - b.top + 3;
    hit += u >= 0 && v >= 0 && u < width && v < height && near[size_t(v) * size_t(width) + size_t(u)];
  }
  return double(hit) / double(a.dots.size());
}

// Whether the printed dots are the expected drawing: each side's dots lie on the other's, once
// the two are set on each other by their corners (an interpreter may place a page a few dots
// off; a glyph lost, doubled or moved is far more).
void ExpectSameDrawing(const Ink& printed, const Ink& expected, const std::string& what) {
  ASSERT_FALSE(expected.dots.empty()) << what;
  ASSERT_FALSE(printed.dots.empty()) << what << ": nothing printed";
  const int dx = expected.left - printed.left, dy = expected.top - printed.top;
  EXPECT_LE(std::abs(dx), 12) << what;
  EXPECT_LE(std::abs(dy), 12) << what;
  const double drawn = Covered(expected, printed, -dx, -dy), extra = Covered(printed, expected, dx, dy);
  EXPECT_GE(drawn, 0.9) << what << ": the printed line lacks part of the expected drawing";
  EXPECT_GE(extra, 0.9) << what << ": the printed line has ink the expected drawing does not";
  EXPECT_NEAR(double(printed.right - printed.left), double(expected.right - expected.left), 6) << what << ": width";
}

using joblanguages::kLanguages;
using joblanguages::Language;

// A page's ink, read once, as a dot test in paper pixels.
using InkAt = std::function<bool(int, int)>;

class EveryCharacterTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    for (const std::string& file : {kDejaVuSans, kDejaVuMono, kNotoCjk, kDejaVuCondensed, kDejaVuBold,
                                    kDejaVuCondensedBold, kFreeSans, kFreeMono, kFreeSerif}) {
      if (!std::ifstream(file).good()) GTEST_SKIP() << file << " is not installed";
    }
  }

  // The job's page, rendered at 600 dpi within the paper's rows [top, bottom).
  InkAt Rendered(const Language& language, const std::string& job, int top, int bottom) {
    const std::string name = language.name;
    if (name == "PCL 5e") {
      auto pages = std::make_shared<std::vector<rasterpages::Page>>();
      rasterpages::Geometry letter = {5100, 6600, 0, 0};
      letter.vectors = true;
      std::string error;
      EXPECT_TRUE(rasterpages::ReadPages(job, letter, pages.get(), &error)) << error;
      if (pages->empty()) return [](int, int) { return false; };
      return [pages](int x, int y) { return pages->front().Ink(x, y); };
    }
    if (name == "PCL XL") {
      pclxl_render::Window window = {0, top, 5100, bottom};
      auto result = std::make_shared<pclxl_render::Result>(pclxl_render::Render(job, window));
      EXPECT_TRUE(result->ok()) << result->error;
      if (result->pages.empty()) return [](int, int) { return false; };
      return [result](int x, int y) {
        return result->pages.front().Grey(x, y) >= 0 && result->pages.front().Grey(x, y) < 128;
      };
    }
    ghostscript::Options options;
    options.resolution = 600;
    auto result = std::make_shared<ghostscript::Result>(ghostscript::Run(job, options));
    EXPECT_TRUE(result->Ok()) << result->output;
    if (result->pages.empty()) return [](int, int) { return false; };
    return [result](int x, int y) { return result->pages.front().IsBlack(x, y); };
  }

  // Prints the lines, one every 300 pixels from y = 300, and compares each with its drawing.
  void ExpectLinesPrint(const Language& language, int mode, const std::vector<Line>& lines,
                        std::string* messages = nullptr) {
    SCOPED_TRACE(std::string(language.name) + ", render mode " + std::to_string(mode));
    settingsData_ = language.data;
    const std::string devmode = ChosenDevMode({"render-mode=" + std::to_string(mode), "resolution=600"});
    std::string script = "start-doc name=Characters\nstart-page\n";
    for (size_t i = 0; i < lines.size(); ++i) {
      script += "text \"" + lines[i].text + "\" x=300 y=" + std::to_string(300 * (i + 1)) +
                " size=" + std::to_string(kSize) + (lines[i].font.empty() ? "" : " font=\"" + lines[i].font + "\"") +
                "\n";
    }
    script += "send-page\nend-doc\n";
    const ProgramRun run = Print(devmode, script, language.data);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    if (messages) *messages = run.stderrText;
    const int bottom = kMargin + 300 * int(lines.size()) + 200;
    const InkAt ink = Rendered(language, run.output, 0, bottom);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (std::string(language.name) == "PCL 5e" && mode != 3 && !lines[i].pcl5eReaderDraws) continue;
      const int baseline = kMargin + 300 * int(i + 1);
      const Ink expected = Expected(lines[i], kMargin + 300, baseline);
      Ink printed;
      for (int y = baseline - 250; y < baseline + 100; ++y) {
        for (int x = kMargin + 200; x < kMargin + 3000; ++x) {
          if (ink(x, y)) printed.Add(x, y);
        }
      }
      ExpectSameDrawing(printed, expected, lines[i].name);
    }
  }
};

const Face kSans = {kDejaVuSans, 0};
const Face kCjkSc = {kNotoCjk, 2};
const Face kCjkJp = {kNotoCjk, 0};

// Each line in each language and mode: a character beyond the BMP is one glyph, its advance
// moves the pen once, and the one no face has prints a single missing glyph.
TEST_F(EveryCharacterTest, CharactersBeyondTheBmpPrintInPlace) {
  const std::vector<Line> lines = {
      {"emoji in DejaVu Sans", "A\U0001F600B", "DejaVu Sans", {kSans}},
      {"Extension B in Noto Sans CJK SC", "\u6C49\U00020BB7\u5B57", "Noto Sans CJK SC", {kCjkSc}},
      {"BMP text around both", "ab\U0001F600cd\U00020BB7ef", "", {kSans, kCjkJp}},
      {"a character no face has", "A\U0002FFFDB", "DejaVu Sans", {kSans}, false},
  };
  // Languages by modes: each pairing once.
  for (const Language& language : kLanguages) {
    for (int mode = 1; mode <= 3; ++mode) {
      std::string messages;
      ExpectLinesPrint(language, mode, lines, &messages);
      EXPECT_NE(messages.find("no installed font has U+2FFFD"), std::string::npos) << messages;
      EXPECT_EQ(messages.find("U+D8"), std::string::npos) << messages;
    }
  }
}

// Two faces of one family in one job, each needing glyphs the other did not send, print each
// line in its own face, as it prints alone.  Text in scripts the default face lacks prints in the
// faces fontconfig falls back to for DejaVu Sans (on this machine's font packages: FreeSans,
// FreeMono, FreeSerif, then Noto Sans CJK), and trvhost says so; Arabic, Hebrew and the emoji are
// DejaVu Sans's own.
TEST_F(EveryCharacterTest, FacesOfOneFamilyPrintApartAndScriptsPrintInAFaceThatHasThem) {
  const std::vector<Face> fallback = {kSans, {kFreeSans, 0}, {kFreeMono, 0}, {kFreeSerif, 0}, kCjkJp};
  const std::vector<Line> lines = {
      {"DejaVu Sans", "AVA wide", "DejaVu Sans", {kSans}},
      {"DejaVu Sans Condensed", "AVAW wider", "DejaVu Sans Condensed", {{kDejaVuCondensed, 0}}},
      {"DejaVu Sans Bold", "BOB bold", "DejaVu Sans:bold", {{kDejaVuBold, 0}}},
      {"DejaVu Sans Condensed Bold", "BOBX bolder", "DejaVu Sans Condensed:bold", {{kDejaVuCondensedBold, 0}}},
      {"DejaVu Sans again", "AVAW wider", "DejaVu Sans", {kSans}},
      {"Japanese", "\u6F22\u5B57\u304B\u306A", "", fallback},
      {"Korean", "\uD55C\uAD6D\uC5B4", "", fallback},
      {"Thai", "\u0E44\u0E17\u0E22", "", fallback, false},
      {"Arabic and Hebrew", "\u0639\u0631\u0628\u064A \u05E2\u05D1\u05E8\u05D9\u05EA", "", fallback, false},
      {"Devanagari", "\u0939\u093F\u0928\u094D\u0926\u0940", "", fallback, false},
      {"emoji", "\U0001F600", "", fallback, false},
  };
  for (const Language& language : kLanguages) {
    std::string messages;
    ExpectLinesPrint(language, 1, lines, &messages);
    for (const char* said : {"has no U+6F22 U+5B57 U+304B U+306A; fontconfig's \"Noto Sans CJK JP\"",
                             "has no U+D55C U+AD6D U+C5B4; fontconfig's \"Noto Sans CJK JP\"",
                             "has no U+0E44 U+0E17 U+0E22; fontconfig's \"FreeSerif\"",
                             "has no U+0939 U+093F U+0928 U+094D U+0926 U+0940; fontconfig's \"FreeSans\""}) {
      EXPECT_NE(messages.find(said), std::string::npos) << messages;
    }
  }
}

// A glyph as the sheets draw it: FreeType's hinted one-bit image, placed from the pen, and the
// pen's advance after it (26.6 pixels).
struct GlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  long advance = 0;
  std::vector<uint8_t> ink;  // a byte a pixel, rows top down
  bool Ink(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The glyphs of the text in the face at an em of `em` pixels; empty when the face lacks one.
std::vector<GlyphImage> GlyphImages(const Face& face, int em, const std::string& text) {
  std::vector<GlyphImage> glyphs;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return glyphs;
  FT_Face opened = nullptr;
  if (FT_New_Face(library, face.path.c_str(), face.index, &opened) == 0 &&
      FT_Set_Pixel_Sizes(opened, 0, FT_UInt(em)) == 0) {
    for (char32_t c : Utf8Characters(text)) {
      const FT_UInt index = FT_Get_Char_Index(opened, c);
      if (index == 0 || FT_Load_Glyph(opened, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        glyphs.clear();
        break;
      }
      const FT_GlyphSlot slot = opened->glyph;
      GlyphImage glyph;
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      glyph.width = int(slot->bitmap.width);
      glyph.height = int(slot->bitmap.rows);
      glyph.advance = slot->advance.x;
      for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
        for (unsigned column = 0; column < slot->bitmap.width; ++column) {
          const uint8_t byte = slot->bitmap.buffer[row * unsigned(slot->bitmap.pitch) + column / 8];
          glyph.ink.push_back((byte & (0x80 >> (column % 8))) != 0);
        }
      }
      glyphs.push_back(glyph);
    }
  }
  if (opened) FT_Done_Face(opened);
  FT_Done_FreeType(library);
  return glyphs;
}

// Whether the picture shows the glyph with its origin at (x, baseline): its dots all in one
// colour (black on a field, white on a chosen item), every other pixel of its box in another.
bool ShowsGlyph(const Picture& picture, const GlyphImage& glyph, int x, int baseline) {
  const int left = x + glyph.left, top = baseline - glyph.top;
  if (left < 0 || top < 0 || left + glyph.width > picture.width || top + glyph.height > picture.height) return false;
  auto pixel = [&](int u, int v) {
    return &picture.pixels[(size_t(top + v) * size_t(picture.width) + size_t(left + u)) * 3];
  };
  const uint8_t* colour = nullptr;
  for (int v = 0; v < glyph.height && !colour; ++v) {
    for (int u = 0; u < glyph.width && !colour; ++u) {
      if (glyph.Ink(u, v)) colour = pixel(u, v);
    }
  }
  if (!colour) return false;
  for (int v = 0; v < glyph.height; ++v) {
    for (int u = 0; u < glyph.width; ++u) {
      if (std::equal(colour, colour + 3, pixel(u, v)) != glyph.Ink(u, v)) return false;
    }
  }
  return true;
}

// How often the picture shows the text's glyphs on one baseline, each from where the one before
// it left the pen (give or take a pixel, as advances are rounded), as the sheets draw a name in
// a list or a field.  A character drawn as a missing-glyph box is not its glyph.
int TimesShown(const Picture& picture, const std::vector<GlyphImage>& glyphs) {
  if (glyphs.empty()) return 0;
  int shown = 0;
  for (int baseline = 0; baseline < picture.height; ++baseline) {
    for (int x = -glyphs[0].left; x < picture.width; ++x) {
      if (!ShowsGlyph(picture, glyphs[0], x, baseline)) continue;
      int at = x;
      bool whole = true;
      for (size_t k = 1; k < glyphs.size() && whole; ++k) {
        const int next = at + int((glyphs[k - 1].advance + 32) >> 6);
        whole = false;
        for (int slack : {0, -1, 1}) {
          if (whole || !ShowsGlyph(picture, glyphs[k], next + slack, baseline)) continue;
          at = next + slack;
          whole = true;
        }
      }
      shown += whole;
    }
  }
  return shown;
}

// Korean on a machine of code page 949, whose letters only Noto Sans CJK KR has here: a
// watermark and a Quick Set named in Hangul in the document sheet show their letters in its
// lists and fields (the dialogs' 8-point face is an 11-pixel em), and the watermark, black and
// horizontal at 40 points, prints its letters in the three languages, each page rendered and
// compared with FreeType's drawing of the word.  The watermark is drawn with a see-through
// pattern, which PostScript must fill through the glyph images of such a face, as it has no
// outlines there.
TEST_F(EveryCharacterTest, KoreanNamesShowInTheSheetsAndAKoreanWatermarkPrints) {
  const std::string watermark = "\uCD08\uC548\uB300\uC678\uBE44", quickSet = "\uD55C\uAD6D\uC5B4\uC124\uC815";
  const Face korean = {kNotoCjk, 1};
  const std::string store = dir_.File("store"), sheet = dir_.File("korean.ui"), devmode = dir_.File("korean.dm");
  std::ofstream(sheet, std::ios::binary)
      << "tab \"Effects\"\nclick 6013\nclick 5003\ntype 5006 \"" << watermark << "\"\n"
      << "click 5009\nselect 5014 \"Darkest\"\ntype 5016 \"40\"\nleave 5016\nsnapshot \"details.png\"\nok\n"
      << "type 1011 \"" << quickSet << "\"\nclick 1012\nsnapshot \"effects.png\"\nok\n";
  const ProgramRun typed =
      Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " --code-pages 949,949 --store " + Quoted(store) + " --snapshots " +
                  Quoted(dir_.Path()) + " " + Quoted(sheet) + " " + Quoted(devmode),
              devmode);
  ASSERT_EQ(typed.status, 0) << typed.stderrText;
  EXPECT_EQ(typed.stderrText, "") << "no name shown cut";

  const std::vector<GlyphImage> watermarkGlyphs = GlyphImages(korean, 11, watermark);
  const std::vector<GlyphImage> quickSetGlyphs = GlyphImages(korean, 11, quickSet);
  ASSERT_EQ(watermarkGlyphs.size(), 5u);
  ASSERT_EQ(quickSetGlyphs.size(), 5u);
  Picture details, effects;
  ASSERT_TRUE(ReadPicture(dir_.File("details.png"), &details));
  ASSERT_TRUE(ReadPicture(dir_.File("effects.png"), &effects));
  EXPECT_EQ(TimesShown(details, watermarkGlyphs), 2) << "in the list of watermarks and as its message";
  EXPECT_EQ(TimesShown(effects, watermarkGlyphs), 1) << "chosen in the Effects tab's list";
  EXPECT_EQ(TimesShown(effects, quickSetGlyphs), 1) << "the Quick Set saved";

  store_ = store;
  hostOptions_ = " --ui " + Quoted(TRV_UIE_LIBRARY) + " --code-pages 949,949";
  const Line line = {"the watermark", watermark, "", {korean}};
  const int em = 333;  // 40 points at 600 dpi
  const Ink origin = Expected(line, 0, 0, em);
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    const ProgramRun printed = Print(devmode, "start-doc name=Marked\nstart-page\nsend-page\nend-doc\n", language.data);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_EQ(printed.stderrText, "");
    // Centred on the Letter page, whose middle is row 3300.
    const InkAt ink = Rendered(language, printed.output, 2900, 3700);
    Ink found;
    for (int y = 2900; y < 3700; ++y) {
      for (int x = 0; x < 5100; ++x) {
        if (ink(x, y)) found.Add(x, y);
      }
    }
    ASSERT_FALSE(found.dots.empty()) << "no watermark printed";
    EXPECT_NEAR((found.left + found.right) / 2.0, 2550, 60) << "centred across the page";
    EXPECT_NEAR((found.top + found.bottom) / 2.0, 3300, 120) << "centred down the page";
    ExpectSameDrawing(found, Expected(line, found.left - origin.left, found.top - origin.top, em), line.name);
  }
}

}  // namespace
