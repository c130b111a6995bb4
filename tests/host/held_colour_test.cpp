// Held pages on the colour printers in the raster render modes: a page that a filter holds
// (reverse order, booklet, driver copies, manual duplex) goes through the held page's picture
// store, where a colour printer must get its colours back.  A two-page job, a red square on one
// page and a blue one on the other, is printed held in "Send Graphics as Raster" (2) and "Send
// Page as Raster" (3) on both colour models; every sheet is drawn (the tests' PCL XL reader,
// Ghostscript for PostScript) and both colours must be on the sheets.  Asked for grey, the same
// held job prints no colour at all, as the printer's grey output does in order.
#include "tests/host/chosen_job.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kResolution = 300;

// Each page's square, an inch a side, half an inch from the printable area's top left.
const char kScript[] =
    "start-doc name=HeldColour\n"
    "start-page\n"
    "path points=\"150,150 450,150 450,450 150,450\" close fill=0xFF0000 pen=0 width=1\n"
    "send-page\n"
    "start-page\n"
    "path points=\"150,150 450,150 450,450 150,450\" close fill=0x0000FF pen=0 width=1\n"
    "send-page\n"
    "end-doc\n";

struct Model {
  const char* name;
  const char* data;
  bool postScript;
};

const Model kModels[] = {
    {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, false},
    {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, true},
};

struct Layout {
  const char* name;
  std::vector<std::string> choices;
  bool manualDuplex;
};

const Layout kLayouts[] = {
    {"reverse order", {"reverse-order=1"}, false},
    {"booklet", {"booklet=1"}, false},
    // Copies of a transparency are the driver's own: the page-copies filter holds the pages.
    {"uncollated driver copies", {"copies=2", "collate=off", "paper-type=Transparency"}, false},
    {"manual duplex", {"duplex=long", "manual-duplex=1"}, true},
};

// Pixels of the drawn sheets by colour: clearly red, clearly blue, and dark grey (a square
// printed as grey; white paper and light anti-aliased edges count as none).
struct Inks {
  long red = 0, blue = 0, grey = 0;
  void Add(int r, int g, int b) {
    if (r > 200 && g < 60 && b < 60) ++red;
    if (b > 200 && r < 60 && g < 60) ++blue;
    const int high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
    if (high - low < 16 && high < 200) ++grey;
  }
};

Inks DrawInks(const std::string& job, bool postScript) {
  Inks inks;
  if (postScript) {
    ghostscript::Options options;
    options.resolution = 36;
    const ghostscript::Result result = ghostscript::Run(job, options);
    EXPECT_TRUE(result.Ok()) << result.output;
    for (const ghostscript::Page& page : result.pages) {
      for (size_t i = 0; i + 2 < page.rgb.size(); i += 3) inks.Add(page.rgb[i], page.rgb[i + 1], page.rgb[i + 2]);
    }
    return inks;
  }
  const pclxl_render::Result result = pclxl_render::Render(job, pclxl_render::Window{});
  EXPECT_TRUE(result.ok()) << result.error;
  for (const pclxl_render::Page& page : result.pages) {
    // Every fourth pixel each way: the squares are hundreds of pixels wide.
    for (int y = 0; y < page.height; y += 4) {
      for (int x = 0; x < page.width; x += 4) {
        const std::array<int, 3> p = page.At(page.left + x, page.top + y);
        inks.Add(p[0], p[1], p[2]);
      }
    }
  }
  return inks;
}

class HeldColourTest : public ChosenJobTest {
 protected:
  std::string Job(const Model& model, const Layout& layout, int mode, bool grey) {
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
    // A5: half the pixels of a Letter page to draw and hold.
    choices.push_back("paper=A5");
    choices.push_back("resolution=" + std::to_string(kResolution));
    choices.push_back("render-mode=" + std::to_string(mode));
    // The colour mode: 0 prints colour (the models' default), 1 grey.
    if (grey) choices.push_back("364/296=1");
    std::string script = kScript;
    // A manual-duplex job ends its first half as the user interface does.
    if (layout.manualDuplex) script.insert(script.rfind("end-doc"), "escape code=0x303EB8EE\n");
    ProgramRun run = Print(ChosenDevMode(choices), script, model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
};

// The cells: reverse order in both raster modes on both models, and each other holding layout
// once (a colour page drawn whole in bands is seconds of work under the sanitizers).
struct Cell {
  int model, layout, mode;
};
const Cell kCells[] = {
    {0, 0, 2}, {0, 0, 3}, {1, 0, 2}, {1, 0, 3}, {1, 1, 2}, {0, 2, 2}, {1, 3, 3},
};

TEST_F(HeldColourTest, HeldRasterPagesKeepTheirColoursOnAColourPrinter) {
  for (const Cell& cell : kCells) {
    const Model& model = kModels[cell.model];
    const Layout& layout = kLayouts[cell.layout];
    SCOPED_TRACE(std::string(model.name) + ", " + layout.name + ", render mode " + std::to_string(cell.mode));
    const Inks inks = DrawInks(Job(model, layout, cell.mode, false), model.postScript);
    // Each square is hundreds of sampled pixels of its colour; a square printed grey has none.
    EXPECT_GT(inks.red, 100);
    EXPECT_GT(inks.blue, 100);
    EXPECT_LT(inks.grey, (inks.red + inks.blue) / 10) << inks.grey << " grey pixels";
  }
}

TEST_F(HeldColourTest, HeldRasterPagesPrintGreyWhenGreyIsAskedFor) {
  for (const Cell& cell : {Cell{0, 0, 3}, Cell{1, 0, 2}}) {
    const Model& model = kModels[cell.model];
    SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(cell.mode));
    const Inks inks = DrawInks(Job(model, kLayouts[cell.layout], cell.mode, true), model.postScript);
    EXPECT_EQ(inks.red, 0);
    EXPECT_EQ(inks.blue, 0);
    EXPECT_GT(inks.grey, 200);
  }
}

}  // namespace
