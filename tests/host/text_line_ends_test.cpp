// Where a line of text ends on PCL 5e: printed in render mode 1 or 2 it must end within a dot of
// where mode 3 (the driver's own drawing of every pixel) ends it, whatever its height, in a
// fixed-pitch face sent as a TrueType soft font as in a proportional one, at any resolution,
// scale, pages a sheet, and with pages held for reverse order.  A soft font's header calls every
// face proportional, so the printer moves by the face's widths at the height rounded to a quarter
// point, which miss GDI's advances at most other heights.  Each job is read by the tests' PCL 5e
// reader twice: once as a printer that keeps its cursor to a fraction of a dot, once as one that
// fits each character to whole dots; the driver must place the line for both.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/pcl_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The lines of a job: each starts at x = 40 and lies in a band of its own.
struct Line {
  const char* face;
  const char* text;  // cut to what fits the printable area
  int size;          // in the job's dots
};

struct Case {
  const char* what;
  int resolution;
  std::vector<std::string> settings;  // besides the render mode and resolution
  std::vector<Line> lines;
  int percent = 100;  // the page's scale
  bool cut = true;    // lines cut to the printable area; else printed as they are
};

const char kDigits[] = "0123456789012345678901234567890|";
const char kArrowDigits[] = "\u2192123456789012345678901234567890|";
const char kWords[] = "The quick brown fox jumps over the lazy dog|";

// 4 x 5 inches: a small sheet keeps the reader's pages small.
const std::vector<std::string> kCard = {"paper=custom", "width=1016", "length=1270"};

std::vector<std::string> With(std::vector<std::string> more) {
  std::vector<std::string> choices = kCard;
  choices.insert(choices.end(), more.begin(), more.end());
  return choices;
}

// The printable area is a little under 4 inches wide.
std::string Fitted(const char* text, int size, int resolution, int percent) {
  // Cut by UTF-8 characters: a fixed-pitch character is 0.6 em, a proportional one less; a page
  // scaled up holds fewer.
  const int fit = std::max(4, (resolution * 7 / 2 - 80) * 1000 / (size * 6 * std::max(percent, 100)));
  std::string out;
  int count = 0;
  for (const char* p = text; *p; ++p) {
    if ((uint8_t(*p) & 0xC0) != 0x80 && ++count > fit) break;
    out += *p;
  }
  if (out.back() != '|') out.back() = '|';
  return out;
}

std::string Script(const Case& c) {
  std::string script = "start-doc name=\"Line ends\"\nstart-page\n";
  int y = 40;
  for (const Line& line : c.lines) {
    y += line.size + line.size / 2;
    const std::string text = c.cut ? Fitted(line.text, line.size, c.resolution, c.percent) : line.text;
    script += "text \"" + text + "\" x=40 y=" + std::to_string(y) + " size=" + std::to_string(line.size) + " font=\"" +
              line.face + "\"\n";
  }
  return script + "send-page\nend-doc\n";
}

// The bands of rows that hold ink, and the rightmost ink in a band.
struct Band {
  int top, bottom;
};
std::vector<Band> Bands(const rasterpages::Page& page) {
  std::vector<Band> bands;
  bool open = false;
  for (int y = 0; y < page.Height(); ++y) {
    bool ink = false;
    for (int x = 0; x < page.Width() && !ink; ++x) ink = page.Ink(x, y);
    if (ink && !open) bands.push_back({y, y + 1});
    if (ink) bands.back().bottom = y + 1;
    open = ink;
  }
  return bands;
}
// The middle of the line's last mark (its "|"), in twice the dots: the rightmost run of columns
// with ink in the band.  Its middle, not its edge: a stem drawn at another scale may be a dot
// wider or narrower on either side.
int LastMark(const rasterpages::Page& page, const Band& band) {
  auto column = [&](int x) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (page.Ink(x, y)) return true;
    }
    return false;
  };
  int right = page.Width() - 1;
  while (right >= 0 && !column(right)) --right;
  int left = right;
  while (left > 0 && column(left - 1)) --left;
  return left + right;
}

class TextLineEnds : public ChosenJobTest {
 protected:
  std::string Job(const std::string& mode, const Case& c) {
    std::vector<std::string> choices = c.settings;
    choices.push_back("render-mode=" + mode);
    choices.push_back("resolution=" + std::to_string(c.resolution));
    const ProgramRun run = Print(ChosenDevMode(choices), Script(c));
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  rasterpages::Page Read(const std::string& job, const Case& c, bool wholeDots) {
    // A square as large as the sheet's longer side: upright or turned, the sheet lies in it.
    rasterpages::Geometry geometry{c.resolution * 5, c.resolution * 5, 0, 0};
    geometry.vectors = true;
    geometry.resolution = c.resolution;
    geometry.wholeDotAdvances = wholeDots;
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_TRUE(rasterpages::ReadPages(pclcommands::PclOf(job), geometry, &pages, &error)) << error;
    if (pages.empty()) return rasterpages::Page(1, 1);
    return pages[0];
  }
};

TEST_F(TextLineEnds, EveryLineEndsWithinADotOfThePageAsRaster) {
  const Case cases[] = {
      // 14.4 points, selected as 14.50: the printer advances 72.51 dots a character, GDI 72.
      {"the reported line", 600, With({}), {{"Liberation Mono", kDigits, 120}, {"Liberation Sans", kWords, 120}}},
      // Digits only: the model prints DejaVu Sans Mono in the printer's resident Courier, spaced by
      // the pitch it is selected at (14.50 points: 8.27, 72.55 dots a character; GDI's are 72), at
      // 12 points exactly GDI's 60.
      {"the printer's resident Courier off the quarter point and on it",
       600,
       With({}),
       {{"DejaVu Sans Mono", kDigits, 120},
        {"DejaVu Sans Mono", kDigits, 87},
        {"DejaVu Sans Mono", kDigits, 233},
        {"DejaVu Sans Mono", kDigits, 100}}},
      {"held pages, heights off the quarter point at 300 dpi",
       300,
       With({"reverse-order=1"}),
       {{"Liberation Mono", kDigits, 58}, {"Noto Mono", kDigits, 87}, {"DejaVu Serif", kWords, 45}}},
      {"a character the printer's Courier lacks sends DejaVu Sans Mono",
       300,
       With({"scale=150"}),
       {{"DejaVu Sans Mono", kArrowDigits, 33}, {"Liberation Mono", kDigits, 41}},
       150},
      // On a sheet of pages the printer's Courier is selected at the scaled height, and its pitch
      // spaces the characters in the sheet's dots: 14.4 points at 2 a sheet is 8.25 points there,
      // 14.54 characters an inch, 20.63 dots a character where GDI's scaled advances make 20.65.
      {"2 pages a sheet: an ordinary 12-point line, and the printer's Courier",
       300,
       With({"pages-per-sheet=2"}),
       {{"Liberation Mono", kDigits, 50},
        {"Liberation Serif", kWords, 50},
        {"DejaVu Sans Mono", kDigits, 60},
        {"DejaVu Sans Mono", kDigits, 113}}},
      // A string stretched by its box cut to whole dots put this line's "|" a dot right in mode 3.
      {"2 pages a sheet at 600 dpi", 600, With({"pages-per-sheet=2"}), {{"Liberation Mono", kDigits, 171}}},
      {"4 pages a sheet at 600 dpi",
       600,
       With({"pages-per-sheet=4"}),
       {{"Noto Mono", kDigits, 151}, {"DejaVu Sans Mono", kDigits, 151}, {"DejaVu Sans Mono", kDigits, 97}}},
      // Mode 3 once drew the text of an enlarged page at the page's size and magnified it: a stem
      // hinted to whole dots there lands half a dot off at 150 %, and these lines ended two dots
      // left of where the printer, drawing the font at the sheet's size, ends them.
      {"scale 150: glyphs drawn at the sheet's size",
       300,
       With({"scale=150"}),
       {{"Liberation Mono", kDigits, 114}, {"Liberation Sans", kWords, 176}},
       150},
      {"9 pages a sheet, half scale",
       300,
       With({"pages-per-sheet=9", "scale=50"}),
       {{"Liberation Mono", kDigits, 397}, {"DejaVu Sans Mono", kDigits, 233}}},
      {"1200 dpi", 1200, With({}), {{"Liberation Mono", kDigits, 251}, {"Liberation Sans", kWords, 143}}},
      // The page lies on an odd dot of the sheet, inside a 600-dpi raster dot of mode 3.
      {"2 a sheet at 1200 dpi", 1200, With({"pages-per-sheet=2"}), {{"Noto Mono", kDigits, 126}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rasterpages::Page raster = Read(Job("page-as-raster", c), c, false);
    const std::vector<Band> bands = Bands(raster);
    ASSERT_EQ(bands.size(), c.lines.size());
    // Mode 2 sends text as mode 1 does: the first two cases are enough for it.
    for (const char* mode : {"direct", "graphics-as-raster"}) {
      if (std::string(mode) != "direct" && &c - cases > 1) continue;
      const std::string job = Job(mode, c);
      for (const bool wholeDots : {false, true}) {
        SCOPED_TRACE(std::string(mode) + (wholeDots ? ", whole-dot advances" : ", fractional advances"));
        const rasterpages::Page page = Read(job, c, wholeDots);
        for (size_t i = 0; i < bands.size(); ++i) {
          EXPECT_NEAR(LastMark(page, bands[i]), LastMark(raster, bands[i]), 2)
              << c.lines[i].face << " at " << c.lines[i].size << " (twice the dots)";
        }
      }
    }
  }
}

// The runs of columns with ink, left to right, on a page that holds one line.
struct InkRun {
  int first, last;
};
std::vector<InkRun> InkRuns(const rasterpages::Page& page) {
  std::vector<InkRun> runs;
  bool open = false;
  for (int x = 0; x < page.Width(); ++x) {
    bool ink = false;
    for (int y = 0; y < page.Height() && !ink; ++y) ink = page.Ink(x, y);
    if (ink && !open) runs.push_back({x, x});
    if (ink) runs.back().last = x;
    open = ink;
  }
  return runs;
}

TEST_F(TextLineEnds, OnAScaledPageTheLastGlyphLiesWhereALongerLinePutsIt) {
  // Mode 3 draws text on a reduced page at its own size and scales it into the band: every glyph
  // must land where the page's scale puts it, so the line's "|" lies on the same dots whether it
  // ends the line or a "0" follows it.  Each of these moved a dot when it ended the line.
  struct Scaled {
    const char* what;
    int resolution;
    std::vector<std::string> settings;
    Line line;
  };
  const Scaled cases[] = {
      {"2 a sheet, 600 dpi", 600, With({"pages-per-sheet=2"}), {"Liberation Mono", kDigits, 171}},
      {"4 a sheet", 300, With({"pages-per-sheet=4"}), {"Noto Mono", kDigits, 45}},
      {"9 a sheet", 300, With({"pages-per-sheet=9"}), {"Noto Mono", kDigits, 48}},
  };
  for (const Scaled& s : cases) {
    SCOPED_TRACE(s.what);
    Case c = {s.what, s.resolution, s.settings, {s.line}, 100, false};
    const std::string ending = Fitted(s.line.text, s.line.size, s.resolution, 100);
    std::vector<std::vector<InkRun>> runs;
    for (const std::string& text : {ending, ending + "0"}) {
      c.lines[0].text = text.c_str();
      runs.push_back(InkRuns(Read(Job("page-as-raster", c), c, false)));
    }
    const std::vector<InkRun>& last = runs[0];
    const std::vector<InkRun>& longer = runs[1];
    ASSERT_FALSE(last.empty());
    ASSERT_EQ(longer.size(), last.size() + 1);
    EXPECT_EQ(last.front().first, longer.front().first);
    const InkRun bar = last.back(), inside = longer[longer.size() - 2];
    EXPECT_EQ(bar.first, inside.first) << s.line.face << " at " << s.line.size;
    EXPECT_EQ(bar.last, inside.last) << s.line.face << " at " << s.line.size;
  }
}

TEST_F(TextLineEnds, ResidentCourierAtAWholeQuarterPointIsOneRun) {
  // 12 points at 600 dpi: the pitch of 10 characters an inch advances 60 dots, GDI's advance, so
  // the line goes as one run after a single move, as it always has.
  const Case c = {"12 points", 600, With({}), {{"DejaVu Sans Mono", kDigits, 100}}};
  const std::string job = Job("direct", c);
  EXPECT_NE(job.find("\x1b(s0p10.00h12.00v0s0b4099T"), std::string::npos);
  EXPECT_NE(job.find("Y0123456789012345678901234567890|\x1b"), std::string::npos);
}

}  // namespace
