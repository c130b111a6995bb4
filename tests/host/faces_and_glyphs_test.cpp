// Every line prints in its own face and letters, whatever was printed before it.  Faces take
// turns on two pages of one job, a printer-resident font between them (DejaVu Sans Mono, which
// the PCL 5e model prints in its Courier): a soft font selected again after it, lines with and
// without a character beyond the BMP in one face in either order, on one page and across pages,
// and a copy of DejaVu Sans whose bytes differ from the original's (its "H" moved) where a
// digest of whole 8-byte words would not tell them apart.  Printed by trvhost on the three
// languages in render modes 1 and 2, the pages plain and held (reverse order), each page is
// rendered (PCL 5e by the tests' page reader, PCL XL by the test renderer, PostScript by
// Ghostscript) and each line held against the same line sent as raster (render mode 3), where
// the host draws every glyph itself.
#include "tests/host/chosen_job.h"
#include "tests/host/job_languages.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/hostile_font.h"
#include "tests/support/pclxl_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

constexpr int kResolution = 300;
constexpr int kSize = 60;  // the em in pixels
// The lines of the moved "H": its point moved by 128 units of 2048 lies some 9 pixels away.
constexpr int kLargeSize = 150;
constexpr int kTextX = 150;        // in the printable area's pixels
constexpr int kMarginPixels = 50;  // the printable area's corner on the Letter paper
// A mark agrees with the other page's when one lies within this many pixels of it.
constexpr int kTolerance = 2;

uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}

// DejaVu Sans with bit 7 flipped in two bytes that stand last in 8-byte words of the file: one
// a one-byte x step of the "H" glyph's outline (so the points after it move 128 units), the
// other in the last glyph's program, which no line draws.  Empty when no such byte is found.
std::string MovedH(const std::string& font) {
  uint32_t glyfAt = 0, locaAt = 0, longLoca = 0, glyphs = 0;
  const uint32_t count = Get(font, 4, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t(i);
    const std::string tag = font.substr(record, 4);
    const uint32_t offset = Get(font, record + 8, 4);
    if (tag == "glyf") glyfAt = offset;
    if (tag == "loca") locaAt = offset;
    if (tag == "head") longLoca = Get(font, offset + 50, 2);
    if (tag == "maxp") glyphs = Get(font, offset + 4, 2);
  }
  const auto offset = [&](uint32_t g) {
    return glyfAt + (longLoca ? Get(font, locaAt + 4 * g, 4) : 2 * Get(font, locaAt + 2 * g, 2));
  };
  constexpr uint32_t kGlyphOfH = 43;  // DejaVu Sans draws "H" with glyph 43
  const size_t start = offset(kGlyphOfH);
  // A simple glyph: its contour ends, its instructions, a flag a point (bit 3 repeats a flag),
  // then the x steps: one byte where bit 1 says so, none where bit 4 repeats the last.
  const uint32_t contours = Get(font, start, 2);
  const uint32_t points = Get(font, start + 10 + 2 * (contours - 1), 2) + 1;
  size_t at = start + 12 + 2 * contours + Get(font, start + 10 + 2 * contours, 2);
  std::vector<uint8_t> flags;
  while (flags.size() < points) {
    const uint8_t flag = uint8_t(font[at++]);
    flags.push_back(flag);
    if (flag & 8) flags.insert(flags.end(), uint8_t(font[at++]), flag);
  }
  size_t first = std::string::npos;
  for (size_t i = 0; i < points && first == std::string::npos; ++i) {
    if ((flags[i] & 2) && at % 8 == 7 && i > 0) first = at;
    at += (flags[i] & 2) ? 1 : (flags[i] & 16) ? 0 : 2;
  }
  size_t second = std::string::npos;
  for (size_t i = offset(glyphs - 1); i < offset(glyphs) && second == std::string::npos; ++i) {
    if (i % 8 == 7) second = i;
  }
  if (first == std::string::npos || second == std::string::npos) return std::string();
  std::string moved = font;
  moved[first] = char(moved[first] ^ 0x80);
  moved[second] = char(moved[second] ^ 0x80);
  return moved;
}

// FreeType's image of "H" in the font file at an em of 100 pixels: its size and dots.
std::vector<uint8_t> ImageOfH(const std::string& path) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {};
  FT_Face face = nullptr;
  std::vector<uint8_t> image;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, 100) == 0 &&
      FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    image = {uint8_t(bitmap.width), uint8_t(bitmap.rows)};
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column)
        image.push_back((bitmap.buffer[row * unsigned(bitmap.pitch) + column / 8] >> (7 - column % 8)) & 1);
    }
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return image;
}

// A line of a page: its text, the font the script names (a face or a file), and whether it is
// held against the raster page: a resident font prints the printer's face, not the host's, and
// the moved "H", a broken outline, is hinted into another shape on the host than an unhinted
// interpreter draws; that line is held against the line `differsFrom` lines above it instead,
// the same text in the original face, which it must not print as.
struct Line {
  const char* text;
  std::string font;
  bool judged = true;
  int size = kSize;  // the em in pixels
  int differsFrom = 0;
};

// The baselines of a page's lines in the printable area: each line below the one before by its
// own size and two thirds.
std::vector<int> Baselines(const std::vector<Line>& lines) {
  std::vector<int> baselines;
  int y = 0;
  for (const Line& line : lines) baselines.push_back(y += line.size * 5 / 3);
  return baselines;
}

using joblanguages::kLanguages;
using joblanguages::Language;

// A page's ink at a point of the paper, in pixels.
using InkAt = std::function<bool(int, int)>;

class FacesAndGlyphsTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    for (const std::string& file : {kSerif, kSans, kMono}) {
      if (!std::ifstream(file).good()) GTEST_SKIP() << file << " is not installed";
    }
  }

  // The job's pages rendered, in the order they come out of the printer.
  std::vector<InkAt> Rendered(const Language& language, const std::string& job, size_t expected) {
    std::vector<InkAt> pages;
    const std::string name = language.name;
    if (name == "PCL 5e") {
      auto read = std::make_shared<std::vector<rasterpages::Page>>();
      rasterpages::Geometry letter = {kResolution * 17 / 2, kResolution * 11, 0, 0};
      letter.vectors = true;
      letter.resolution = kResolution;
      std::string error;
      EXPECT_TRUE(rasterpages::ReadPages(job, letter, read.get(), &error)) << error;
      for (size_t i = 0; i < read->size(); ++i)
        pages.push_back([read, i](int x, int y) { return (*read)[i].Ink(x, y); });
    } else if (name == "PCL XL") {
      const int bottom = kResolution * 4;
      auto result = std::make_shared<pclxl_render::Result>(pclxl_render::Render(job, {0, 0, 2550, bottom}));
      EXPECT_TRUE(result->ok()) << result->error;
      for (size_t i = 0; i < result->pages.size(); ++i) {
        pages.push_back([result, i](int x, int y) {
          const pclxl_render::Page& page = result->pages[i];
          return page.Contains(x, y) && page.Grey(x, y) < 128;
        });
      }
    } else {
      ghostscript::Options options;
      options.resolution = kResolution;
      auto result = std::make_shared<ghostscript::Result>(ghostscript::Run(job, options));
      EXPECT_TRUE(result->Ok()) << result->output;
      for (size_t i = 0; i < result->pages.size(); ++i) {
        pages.push_back([result, i](int x, int y) {
          return result->pages[i].Gray(x, y) >= 0 && result->pages[i].Gray(x, y) < 128;
        });
      }
    }
    EXPECT_EQ(pages.size(), expected) << name;
    return pages;
  }

  std::vector<InkAt> Print(const Language& language, const std::vector<std::vector<Line>>& pages,
                           const std::vector<std::string>& choices) {
    settingsData_ = language.data;
    std::vector<std::string> all = {"resolution=" + std::to_string(kResolution)};
    all.insert(all.end(), choices.begin(), choices.end());
    const std::string devmode = ChosenDevMode(all);
    std::string script = "start-doc name=Turns\n";
    for (const std::vector<Line>& page : pages) {
      script += "start-page\n";
      const std::vector<int> baselines = Baselines(page);
      for (size_t i = 0; i < page.size(); ++i) {
        script += std::string("text \"") + page[i].text + "\" x=" + std::to_string(kTextX) +
                  " y=" + std::to_string(baselines[i]) + " size=" + std::to_string(page[i].size) + " font=\"" +
                  page[i].font + "\"\n";
      }
      script += "send-page\n";
    }
    script += "end-doc\n";
    const ProgramRun run = ChosenJobTest::Print(devmode, script, language.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    if (run.status != 0) return {};
    return Rendered(language, run.output, pages.size());
  }
};

struct Agreement {
  long ink = 0;
  long misses = 0;
};

// Each mark of `a` in the band of the line whose baseline lies at `baseline`, and whether `b`
// has one near it.
Agreement Agree(const InkAt& a, const InkAt& b, int baseline, int size) {
  Agreement result;
  for (int y = baseline - size; y < baseline + size / 3; ++y) {
    for (int x = kMarginPixels + kTextX - 20; x < kMarginPixels + kTextX + 12 * size; ++x) {
      if (!a(x, y)) continue;
      ++result.ink;
      bool near = false;
      for (int dy = -kTolerance; dy <= kTolerance && !near; ++dy) {
        for (int dx = -kTolerance; dx <= kTolerance && !near; ++dx) near = b(x + dx, y + dy);
      }
      result.misses += near ? 0 : 1;
    }
  }
  return result;
}

TEST_F(FacesAndGlyphsTest, EachLinePrintsInItsOwnFaceWhateverCameBefore) {
  const std::string sans = FileBytes(kSans);
  const std::string moved = MovedH(sans);
  ASSERT_FALSE(moved.empty());
  const std::string movedFile = dir_.File("moved-h.ttf");
  std::ofstream(movedFile, std::ios::binary) << moved;
  // The copy draws another "H" than the original, or the lines below would show nothing.
  ASSERT_GT(ImageOfH(kSans).size(), 2u);
  ASSERT_GT(ImageOfH(movedFile).size(), 2u);
  ASSERT_NE(ImageOfH(movedFile), ImageOfH(kSans));

  const char* const kSerifFace = "DejaVu Serif";
  const char* const kSansFace = "DejaVu Sans";
  const char* const kMonoFace = "DejaVu Sans Mono";
  const std::vector<std::vector<Line>> pages = {
      {
          {"Serif one", kSerifFace},
          {"Sans one", kSansFace},
          {"Mono one", kMonoFace, false},
          {"Sans two", kSansFace},
          {"Hello", kSansFace},
          {"e \U0001F600 e", kSansFace},
          {"HHH", kSansFace, true, kLargeSize},
          {"HHH", movedFile, false, kLargeSize, 1},
      },
      {
          {"e \U0001F600 e see", kSansFace},
          {"Hello again", kSansFace},
          {"Mono two", kMonoFace, false},
          {"Serif HHH", kSerifFace},
          {"HHH", kSansFace, true, kLargeSize},
          {"HHH", movedFile, false, kLargeSize, 1},
      },
  };
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    const std::vector<InkAt> reference = Print(language, pages, {"render-mode=3"});
    ASSERT_EQ(reference.size(), pages.size());
    for (int mode = 1; mode <= 2; ++mode) {
      for (const bool held : {false, true}) {
        SCOPED_TRACE("render mode " + std::to_string(mode) + (held ? ", pages held" : ", pages plain"));
        std::vector<std::string> choices = {"render-mode=" + std::to_string(mode)};
        if (held) choices.push_back("reverse-order=1");
        const std::vector<InkAt> printed = Print(language, pages, choices);
        EXPECT_EQ(printed.size(), pages.size());
        if (printed.size() != pages.size()) continue;
        for (size_t p = 0; p < pages.size(); ++p) {
          // Held for reverse order, the last page comes out first.
          const InkAt& page = printed[held ? pages.size() - 1 - p : p];
          const std::vector<int> baselines = Baselines(pages[p]);
          for (size_t i = 0; i < pages[p].size(); ++i) {
            const Line& line = pages[p][i];
            SCOPED_TRACE("page " + std::to_string(p + 1) + ", \"" + line.text + "\" in " + line.font);
            const int baseline = kMarginPixels + baselines[i];
            if (line.differsFrom != 0) {
              const int shift = baselines[i] - baselines[i - size_t(line.differsFrom)];
              const InkAt above = [&page, shift](int x, int y) { return page(x, y - shift); };
              const Agreement apart = Agree(page, above, baseline, line.size);
              EXPECT_GT(apart.ink, 200) << "the line prints";
              EXPECT_GT(apart.misses, apart.ink / 40) << "the line prints as the original face's";
            }
            if (!line.judged) continue;
            const Agreement there = Agree(page, reference[p], baseline, line.size);
            const Agreement back = Agree(reference[p], page, baseline, line.size);
            EXPECT_GT(back.ink, 200) << "the raster page draws the line";
            EXPECT_GT(there.ink, back.ink / 2) << "the line prints";
            EXPECT_LE(there.misses, there.ink / 20)
                << there.misses << " of " << there.ink << " marks not on the raster page";
            EXPECT_LE(back.misses, back.ink / 20)
                << back.misses << " of " << back.ink << " marks of the raster page missed";
          }
        }
      }
    }
  }
}

// A small font whose composite letters stay within the composite rule's depth and count but not
// its points ("B": 1,023 instances of a 200-point part, 204,600 points) or whose parts lie the
// coordinate range apart ("A": an image some 9,600 pixels square at this size): each job ends
// at once with exit 0, in a job the interpreters take, and "B" prints as the font's missing
// glyph, as the line of "M" (a copy of that glyph) prints.
TEST_F(FacesAndGlyphsTest, HostileCompositesPrintTheMissingGlyphInJobsThePrinterTakes) {
  const std::string font = dir_.File("hostile.ttf");
  std::ofstream(font, std::ios::binary) << hostile_font::Make(1000);
  const std::vector<std::vector<Line>> pages = {{
      {"HBBH", font, true, kLargeSize},
      {"HMMH", font, true, kLargeSize},
      {"HAAAAH", font, false, kLargeSize},
  }};
  const std::vector<int> baselines = Baselines(pages[0]);
  for (const Language& language : kLanguages) {
    for (int mode = 1; mode <= 2; ++mode) {
      SCOPED_TRACE(std::string(language.name) + ", render mode " + std::to_string(mode));
      // Each letter cost seconds and hundreds of megabytes: the job is stopped (and fails) after
      // 60 s of CPU, where a sanitizer build ends it in a few.
      cpuSecondsCap_ = 60;
      const std::vector<InkAt> printed = Print(language, pages, {"render-mode=" + std::to_string(mode)});
      cpuSecondsCap_ = 0;
      EXPECT_EQ(printed.size(), 1u);
      if (printed.size() != 1) continue;
      const int shift = baselines[1] - baselines[0];
      const InkAt& page = printed[0];
      const InkAt missing = [&page, shift](int x, int y) { return page(x, y + shift); };
      const int baseline = kMarginPixels + baselines[0];
      const Agreement there = Agree(page, missing, baseline, kLargeSize);
      const Agreement back = Agree(missing, page, baseline, kLargeSize);
      EXPECT_GT(back.ink, 200) << "the missing glyphs print";
      EXPECT_LE(there.misses, there.ink / 20) << there.misses << " of " << there.ink;
      EXPECT_LE(back.misses, back.ink / 20) << back.misses << " of " << back.ink;
    }
  }
}

}  // namespace
