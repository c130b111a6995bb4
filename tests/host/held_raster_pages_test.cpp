// The raster render modes where a page filter holds, copies, scales or reduces the pages:
// "Send Graphics as Raster" (2) and "Send Page as Raster" (3) against the vector page (1) of
// the same settings, model and resolution.  Each cell of the table prints two pages (a long
// wide line down the left, a black bar, an upright text line and two mirrored ones), draws
// every sheet (the tests' PCL 5e and PCL XL readers, Ghostscript for PostScript) and asks of
// each sheet: every patch of ink the vector sheet has (the text lines, mirrored ones too) is
// there, and the line as wide as on the vector sheet, within a dot.
//
// Every layout, model, resolution and raster mode is printed; the cells are listed below.
//
// The script is written for 300 dpi from the printable area's top left and scaled to the
// resolution; its drawing lies in the upper left of the page, and only that part of each sheet
// is drawn and measured.
#include "tests/host/chosen_job.h"
#include "tests/host/filtered_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Layout {
  const char* name;
  std::vector<std::string> choices;
  bool manualDuplex;
};

const Layout kLayouts[] = {
    {"reverse order", {"reverse-order=1"}, false},
    // Copies of a transparency are the driver's own: the page-copies filter holds the pages.
    {"uncollated driver copies", {"copies=2", "collate=off", "paper-type=Transparency"}, false},
    {"manual duplex", {"duplex=long", "manual-duplex=1"}, true},
    {"booklet", {"booklet=1"}, false},
    {"4 pages a sheet", {"pages-per-sheet=4"}, false},
    {"16 pages a sheet", {"pages-per-sheet=16"}, false},
    {"scale 50 %", {"scale=50"}, false},
    {"fit to A5", {"fit-to=A5", "fit-scale=on"}, false},
};

enum class Language { kPcl5e, kPclXl, kPostScript };

struct Model {
  const char* name;
  const char* data;
  Language language;
};

const Model kModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, Language::kPcl5e},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, Language::kPclXl},
    {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, Language::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, Language::kPostScript},
    {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, Language::kPostScript},
};

// Ghostscript draws the PostScript sheets at this resolution: a dot of the job is at most one
// of its pixels.
constexpr int kPostScriptRendering = 300;

// The part of each sheet measured, in tenths of an inch from the paper's top left: the whole
// first page at full size, the upper left of a sheet of reduced pages.  (Drawing whole sheets
// at 1200 dpi would take most of the test's time.)
constexpr int kMeasuredWidth = 30;
constexpr int kMeasuredHeight = 38;

std::string Script(int resolution, bool firstHalfEnd) {
  auto at = [resolution](int v) { return std::to_string(v * resolution / 300); };
  std::string script = "start-doc name=Held\n";
  for (const char* number : {"one", "two"}) {
    script += "start-page\n";
    script +=
        "path points=\"" + at(100) + "," + at(100) + " " + at(100) + "," + at(1000) + "\" pen=0 width=" + at(12) + "\n";
    script += "path points=\"" + at(200) + "," + at(120) + " " + at(650) + "," + at(120) + " " + at(650) + "," +
              at(180) + " " + at(200) + "," + at(180) + "\" close fill=0\n";
    script +=
        "text \"Upright line " + std::string(number) + "\" x=" + at(200) + " y=" + at(300) + " size=" + at(60) + "\n";
    script += "text \"Mirrored in x\" x=" + at(650) + " y=" + at(450) + " size=" + at(60) + " mirror=x\n";
    script += "text \"Mirrored in y\" x=" + at(200) + " y=" + at(520) + " size=" + at(60) + " mirror=y\n";
    script += "send-page\n";
  }
  if (firstHalfEnd) script += "escape code=0x303EB8EE\n";
  return script + "end-doc\n";
}

// A drawn sheet as ink: one byte a pixel, 1 where it is dark.
struct Sheet {
  int width = 0;
  int height = 0;
  int resolution = 0;
  std::vector<uint8_t> ink;
  bool At(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
  long Count(int left, int top, int right, int bottom) const {
    long count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, width); ++x)
        count += ink[size_t(y) * size_t(width) + size_t(x)];
    }
    return count;
  }
};

template <class Dark>
Sheet MakeSheet(int width, int height, int resolution, Dark dark) {
  Sheet sheet;
  width = std::min(width, kMeasuredWidth * resolution / 10);
  height = std::min(height, kMeasuredHeight * resolution / 10);
  sheet.width = width;
  sheet.height = height;
  sheet.resolution = resolution;
  sheet.ink.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) sheet.ink[size_t(y) * size_t(width) + size_t(x)] = dark(x, y) ? 1 : 0;
  }
  return sheet;
}

std::vector<Sheet> DrawSheets(const std::string& job, Language language, int resolution) {
  std::vector<Sheet> sheets;
  if (language == Language::kPcl5e) {
    rasterpages::Geometry paper = {resolution * 17 / 2, resolution * 11, 0, 0};
    paper.vectors = true;
    paper.resolution = resolution;
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_TRUE(rasterpages::ReadPages(job, paper, &pages, &error)) << error;
    for (const rasterpages::Page& page : pages) {
      sheets.push_back(
          MakeSheet(page.Width(), page.Height(), resolution, [&](int x, int y) { return page.Ink(x, y); }));
    }
  } else if (language == Language::kPclXl) {
    const pclxl_render::Window window = {0, 0, kMeasuredWidth * resolution / 10, kMeasuredHeight * resolution / 10};
    const pclxl_render::Result result = pclxl_render::Render(job, window);
    EXPECT_TRUE(result.ok()) << result.error;
    for (const pclxl_render::Page& page : result.pages) {
      sheets.push_back(MakeSheet(page.width, page.height, resolution,
                                 [&](int x, int y) { return page.Grey(page.left + x, page.top + y) < 128; }));
    }
  } else {
    ghostscript::Options options;
    options.resolution = kPostScriptRendering;
    const ghostscript::Result result = ghostscript::Run(job, options);
    EXPECT_TRUE(result.Ok()) << result.output;
    for (const ghostscript::Page& page : result.pages) {
      sheets.push_back(MakeSheet(page.width, page.height, kPostScriptRendering, [&](int x, int y) {
        const uint8_t* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
        return (p[0] + p[1] + p[2]) / 3 < 128;
      }));
    }
  }
  return sheets;
}

// The width of the line down the left of each page: on each row, the first run of ink from the
// left edge is the line of the leftmost page; the median over the rows that have one.
int LineWidth(const Sheet& sheet) {
  std::vector<int> runs;
  for (int y = 0; y < sheet.height; ++y) {
    int x = 0;
    while (x < sheet.width && !sheet.At(x, y)) ++x;
    if (x == sheet.width) continue;
    int end = x;
    while (end < sheet.width && sheet.At(end, y)) ++end;
    runs.push_back(end - x);
  }
  if (runs.empty()) return 0;
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

// Every patch of a tenth of an inch that holds ink on the vector sheet holds at least 40 % of
// that ink on the raster sheet, give or take a hundredth of an inch around it (the two ways of
// drawing round the edges of a reduced page's marks apart): a line of text lost, or cut to a
// slice, empties its patches.
void ExpectSameInk(const Sheet& raster, const Sheet& vector) {
  ASSERT_EQ(raster.width, vector.width);
  ASSERT_EQ(raster.height, vector.height);
  const int tile = vector.resolution / 10;
  const long some = long(tile) * tile / 40;
  int checked = 0, failed = 0;
  std::string first;
  for (int top = 0; top < vector.height; top += tile) {
    for (int left = 0; left < vector.width; left += tile) {
      const long want = vector.Count(left, top, left + tile, top + tile);
      if (want < some) continue;
      ++checked;
      const int give = std::max(vector.resolution / 100, 1);
      const long have = raster.Count(left - give, top - give, left + tile + give, top + tile + give);
      if (have * 10 >= want * 4) continue;
      if (failed++ == 0) {
        first = "at (" + std::to_string(left) + ", " + std::to_string(top) + "): " + std::to_string(have) + " of " +
                std::to_string(want);
      }
    }
  }
  EXPECT_GT(checked, 20) << "the vector sheet has too little ink";
  EXPECT_EQ(failed, 0) << failed << " of " << checked << " patches lost their ink, first " << first;
}

class HeldRasterPagesTest : public ChosenJobTest {
 protected:
  std::string Job(const Model& model, const Layout& layout, int resolution, int mode) {
    settingsData_ = model.data;
    store_.clear();
    if (layout.manualDuplex) {
      // The printer must allow manual duplex; its store says so.
      store_ = dir_.File("store");
      ProgramRun stored = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(settingsData_) +
                                      " --store " + Quoted(store_) + " printer.manual-duplex-mode=1",
                                  "");
      EXPECT_EQ(stored.status, 0) << stored.stderrText;
    }
    std::vector<std::string> choices = layout.choices;
    choices.push_back("resolution=" + std::to_string(resolution));
    choices.push_back("render-mode=" + std::to_string(mode));
    ProgramRun run = Print(ChosenDevMode(choices), Script(resolution, layout.manualDuplex), model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
};

// The cells: each layout with a model, a resolution and a raster mode taken in turn, and the
// crossings that printed wrong before (text gone under a held band on the colour PostScript
// model and at 1200 dpi on the PostScript one, mirrored lines cut on reduced pages, lines too
// wide on reduced pages).  Whole pages in colour at 1200 dpi are left out: their bands take
// most of a minute each.
struct Cell {
  int layout, model, resolution, mode;
};
const Cell kCells[] = {
    {0, 0, 300, 2},  {1, 1, 600, 3},  {2, 3, 1200, 2}, {3, 4, 300, 3}, {4, 2, 600, 2},
    {5, 0, 1200, 3}, {6, 1, 300, 2},  {7, 3, 600, 3},  {0, 4, 600, 2}, {2, 4, 300, 2},
    {3, 4, 600, 2},  {5, 3, 1200, 2}, {6, 0, 300, 3},  {4, 1, 300, 3}, {7, 2, 300, 2},
};

TEST_F(HeldRasterPagesTest, RasterSheetsKeepTheTextAndLineWidthsOfTheVectorSheets) {
  for (const Cell& cell : kCells) {
    const Layout& layout = kLayouts[cell.layout];
    const Model& model = kModels[cell.model];
    SCOPED_TRACE(std::string(layout.name) + ", " + model.name + ", " + std::to_string(cell.resolution) +
                 " dpi, render mode " + std::to_string(cell.mode));
    const std::vector<Sheet> vector =
        DrawSheets(Job(model, layout, cell.resolution, 1), model.language, cell.resolution);
    const std::vector<Sheet> raster =
        DrawSheets(Job(model, layout, cell.resolution, cell.mode), model.language, cell.resolution);
    ASSERT_FALSE(vector.empty());
    ASSERT_EQ(raster.size(), vector.size());
    for (size_t s = 0; s < vector.size(); ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s + 1));
      const int vectorWidth = LineWidth(vector[s]);
      // A blank sheet (the padding of a booklet or of a manual-duplex half) stays blank.
      if (vectorWidth == 0) {
        EXPECT_EQ(LineWidth(raster[s]), 0);
        continue;
      }
      ExpectSameInk(raster[s], vector[s]);
      // Within a dot; at 1200 dpi, within two (the band's widened line and the printer's pen
      // round a reduced width apart by up to two dots there).
      EXPECT_NEAR(LineWidth(raster[s]), vectorWidth, cell.resolution == 1200 ? 2 : 1);
    }
  }
}

}  // namespace
