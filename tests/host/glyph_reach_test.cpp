// Glyphs that reach past their string's box print whole in every render mode.  GDI's box of a
// string runs from the font's ascent to its descent, but a glyph may rise above it: Thai's
// "sara o" in the face a line falls back to (DejaVu Sans Mono has no Thai; FreeSerif prints it),
// a capital's accent, an italic's overhang.  With the graphics as raster the text goes as text
// and is drawn into the band only to be kept under what may cover it later, then wiped there by
// its box: the ink above the box stayed in the band and printed a second time under the text
// (a grey line went darker there).  On a scaled page the glyphs are drawn into a stencil of the
// box and the part above was cut off.  Each page is printed in render modes 1 and 2 on the three
// languages and held against render mode 3 (PCL 5e read by the tests' page reader, PCL XL by
// the test renderer, PostScript by Ghostscript).
#include "tests/host/chosen_job.h"
#include "tests/host/crossing_pages.h"
#include "tests/host/job_languages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kResolution = 300;
constexpr int kJudged = 150;
const char kThai[] = "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e0a\u0e32\u0e27\u0e42\u0e25\u0e01";

// A line of the page: its text, the face the script names and its em in pixels.
struct Line {
  const char* text;
  const char* font;
  int size;
};

const std::vector<Line> kLines = {
    {kThai, "DejaVu Sans Mono", 120},
    {"\u0178 \u00c5 \u00c9 fj", "DejaVu Serif:italic", 120},
};

struct Page {
  const char* name;
  std::vector<std::string> settings;
  const char* colour;
  bool grey;
};

// A card of 4 x 5 inches: the readers draw every dot, and the suite runs under the sanitizers.
const Page kPages[] = {
    // Grey, so that ink printed twice shows darker.
    {"a grey page", {"paper=custom", "width=1016", "length=1270"}, "0xC0C0C0", true},
    {"a page at 75 %", {"paper=custom", "width=1016", "length=1270", "scale=75"}, "0x000000", false},
};
constexpr int kSheetSide = kResolution * 5;

crossing::Language LanguageOf(const joblanguages::Language& language) {
  const std::string name = language.name;
  if (name == "PCL 5e") return crossing::Language::kPcl5e;
  if (name == "PCL XL") return crossing::Language::kPclXl;
  return crossing::Language::kPostScript;
}

class GlyphReachTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    for (const char* file :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf"}) {
      if (!std::ifstream(file).good()) GTEST_SKIP() << file << " is not installed";
    }
  }

  std::vector<crossing::Sheet> Sheets(const joblanguages::Language& language, const Page& page, int mode,
                                      const std::string& script) {
    settingsData_ = language.data;
    std::vector<std::string> choices = page.settings;
    choices.push_back("resolution=" + std::to_string(kResolution));
    choices.push_back("render-mode=" + std::to_string(mode));
    const ProgramRun run = Print(ChosenDevMode(choices), script, language.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    std::string error;
    std::vector<crossing::Sheet> sheets =
        crossing::Read(LanguageOf(language), run.output, kResolution, kSheetSide, &error, kJudged);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(sheets.size(), 1u);
    return sheets;
  }
};

TEST_F(GlyphReachTest, InkAboveTheStringsBoxPrintsOnceAndWhole) {
  for (const Page& page : kPages) {
    std::string script = "start-doc name=Reach\nstart-page\n";
    int y = 0;
    for (const Line& line : kLines) {
      y += line.size * 2;
      script += std::string("text ") + crossing::Quote(line.text) + " x=100 y=" + std::to_string(y) +
                " size=" + std::to_string(line.size) + " font=" + crossing::Quote(line.font) + " color=" + page.colour +
                "\n";
    }
    script += "send-page\nend-doc\n";
    for (const joblanguages::Language& language : joblanguages::kLanguages) {
      SCOPED_TRACE(std::string(language.name) + ", " + page.name);
      const std::vector<crossing::Sheet> reference = Sheets(language, page, 3, script);
      ASSERT_EQ(reference.size(), 1u);
      const crossing::Sheet& want = reference[0];
      // The whole sheet: the lines are what is on it.
      const crossing::Region all{0, 0, want.width, want.height};
      const long wantInk = crossing::Ink(want, all);
      for (const int mode : {1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<crossing::Sheet> sheets = Sheets(language, page, mode, script);
        ASSERT_EQ(sheets.size(), 1u);
        const crossing::Sheet& got = sheets[0];
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        const long unlike = crossing::CountUnlike(want, crossing::Unlike(want, got), all);
        EXPECT_LE(unlike, 8) << "pixels unlike the page as raster (its ink " << wantInk << ")";
        // A grey line has no pixel as dark as 160 of 255 unless it is printed twice.
        if (page.grey) {
          EXPECT_LE(crossing::Ink(got, all), wantInk + 2);
        }
      }
    }
  }
}

}  // namespace
