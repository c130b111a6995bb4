// Pictures on a page printed at another size: reduced or enlarged by scale=, an A3 page fitted on
// A4 and a page fitted to A5, on every shipped model, in the three render modes and at 300, 600
// and 1200 dpi.  One page holds a black-and-white checkerboard of single pixels four times at its
// own size (24-bit, a 4-bit and an 8-bit run-length palette, and with transparent edges) and once
// stretched to twice its size.  Each prints as an even mid grey wherever it lands: a halftone made
// at the picture's own size and then shrunk or enlarged by the printer breaks into white halves,
// checkerboards, specks or a moire grid instead.
//
// The crossing is a small covering rather than the full product: every page on PCL XL and
// PostScript, the languages whose printer scales the page, with the resolutions in turn; the
// band modes and the other models once each.  Each job is judged by rendering it at its own resolution: Ghostscript
// for PostScript (at most 600 dpi, its page is whole), the PCL XL renderer for PCL XL (the part
// of the sheet the pictures are on) and the raster reader for PCL 5e.  Where the pictures land
// comes from the ink itself: together they span a known rectangle of the page.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/pclxl_render.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

enum class Model { kPcl5e, kPclXl, kPostScript, kPclXlColour, kPostScriptColour };

struct ModelRow {
  Model model;
  const char* name;
  const char* data;
};

const ModelRow kModels[] = {
    {Model::kPclXl, "PCL XL", TRV_DRIVER_DATA_FILE_PCLXL},
    {Model::kPostScript, "PostScript", TRV_DRIVER_DATA_FILE_PS},
    {Model::kPcl5e, "PCL 5e", TRV_DRIVER_DATA_FILE},
    {Model::kPclXlColour, "PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR},
    {Model::kPostScriptColour, "PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR},
};

struct PageRow {
  const char* name;
  std::vector<std::string> choices;
  double widthInches, heightInches;  // the sheet
};

const PageRow kPageRows[] = {
    {"25 %", {"scale=25"}, 8.5, 11},         {"49 %", {"scale=49"}, 8.5, 11},
    {"50 %", {"scale=50"}, 8.5, 11},         {"51 %", {"scale=51"}, 8.5, 11},
    {"75 %", {"scale=75"}, 8.5, 11},         {"150 %", {"scale=150"}, 8.5, 11},
    {"A3 on A4", {"paper=A3"}, 8.27, 11.69}, {"fitted to A5", {"fit-to=A5", "fit-scale=on"}, 5.83, 8.27},
};

const char* const kModes[] = {"direct", "graphics-as-raster", "page-as-raster"};
const int kResolutions[] = {300, 600, 1200};

// The pictures, in page pixels: a side of half an inch, a quarter inch apart from half an inch
// in; the last is the stretched one.
struct Placed {
  const char* what;
  const char* options;
  int left, top, side;
};

std::vector<Placed> Layout(int resolution) {
  const int side = resolution / 2;
  const int gap = resolution / 4;
  const int top = resolution / 2;
  std::vector<Placed> placed = {{"24-bit", "", 0, top, side},
                                {"4-bit palette, run-length", " rle=4", 0, top, side},
                                {"8-bit palette, run-length", " rle=8", 0, top, side},
                                {"with alpha", "", 0, top, side},
                                {"stretched", "", 0, top, 2 * side}};
  int x = resolution / 2;
  for (Placed& p : placed) {
    p.left = x;
    x += p.side + gap;
  }
  return placed;
}

// The part of the sheet rendered, from its top left: 8-bit samples, one (grey) or three (RGB) a
// dot.  The checks read the samples straight from the renderer's buffer: a call for each dot of a
// page at 600 or 1200 dpi is most of this test's time under the sanitizers.
struct Sheet {
  int width = 0, height = 0;
  const uint8_t* samples = nullptr;
  size_t rowDots = 0;  // dots from one row to the next
  int channels = 3;
};

// The sheet's ink, 0 (paper) to 1 (black), of a dot: one less the grey of the red, green and blue.
// A dot off the part rendered reads as more than black, so that a patch there is never even.
double InkAt(const Sheet& sheet, int x, int y) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return 2.0;
  const uint8_t* p = sheet.samples + (size_t(y) * sheet.rowDots + size_t(x)) * size_t(sheet.channels);
  const int grey = sheet.channels == 3 ? (p[0] + p[1] + p[2]) / 3 : p[0];
  return 1.0 - grey / 255.0;
}

class ScaledPicturesTest : public ChosenJobTest {
 protected:
  std::string Script(int resolution) {
    const int side = resolution / 2;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const uint8_t level = (x + y) % 2 == 0 ? 0 : 255;
        rgb.insert(rgb.end(), 3, level);
        const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
        rgba.insert(rgba.end(), {level, level, level, uint8_t(edge ? 0 : 255)});
      }
    }
    const std::string plain = dir_.File("board.png");
    const std::string alpha = dir_.File("alpha.png");
    EXPECT_TRUE(rgbpng::WriteRgbPng(plain, side, side, rgb));
    EXPECT_TRUE(rgbpng::WriteRgbaPng(alpha, side, side, rgba));
    std::string script = "start-doc name=Pictures\nstart-page\n";
    for (const Placed& p : Layout(resolution)) {
      script += "bitmap file=\"" + (std::string(p.what) == "with alpha" ? alpha : plain) +
                "\" x=" + std::to_string(p.left) + " y=" + std::to_string(p.top) + p.options;
      if (p.side != side) script += " w=" + std::to_string(p.side) + " h=" + std::to_string(p.side);
      script += "\n";
    }
    return script + "send-page\nend-doc\n";
  }
};

// Every patch of each picture, away from its edges, is within 0.2 of half inked.
void ExpectEvenGrey(const Sheet& sheet, int resolution) {
  // The ink's bounds on the sheet are the pictures' bounds on the page.
  int left = sheet.width, top = sheet.height, right = -1, bottom = -1;
  const int step = std::max(1, resolution / 300);  // a dot in each few: the edges by that much
  for (int y = 0; y < sheet.height; y += step) {
    for (int x = 0; x < sheet.width; x += step) {
      if (InkAt(sheet, x, y) < 0.25) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  ASSERT_GT(right, left) << "no picture printed";
  const std::vector<Placed> placed = Layout(resolution);
  const double pageLeft = placed.front().left;
  const double pageTop = placed.front().top;
  const double pageRight = placed.back().left + placed.back().side;
  const double pageBottom = placed.back().top + placed.back().side;
  const double sx = (right - left) / (pageRight - pageLeft);
  const double sy = (bottom - top) / (pageBottom - pageTop);
  const int patch = std::max(4, resolution / 60);
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.what);
    const int x0 = int(left + (p.left - pageLeft) * sx) + patch;
    const int y0 = int(top + (p.top - pageTop) * sy) + patch;
    const int x1 = int(left + (p.left + p.side - pageLeft) * sx) - patch;
    const int y1 = int(top + (p.top + p.side - pageTop) * sy) - patch;
    int patches = 0;
    int uneven = 0;
    double worst = 0.5;
    for (int y = y0; y + patch <= y1; y += patch) {
      for (int x = x0; x + patch <= x1; x += patch) {
        double sum = 0;
        for (int v = y; v < y + patch; ++v) {
          for (int u = x; u < x + patch; ++u) sum += InkAt(sheet, u, v);
        }
        const double mean = sum / (patch * patch);
        ++patches;
        if (std::fabs(mean - 0.5) > 0.2) {
          ++uneven;
          if (std::fabs(mean - 0.5) > std::fabs(worst - 0.5)) worst = mean;
        }
      }
    }
    EXPECT_GT(patches, 0);
    EXPECT_EQ(uneven, 0) << "of " << patches << " patches; the worst is " << worst << " inked";
  }
}

TEST_F(ScaledPicturesTest, EachPictureIsAnEvenGreyWhereverThePageLands) {
  constexpr int kPages = sizeof kPageRows / sizeof kPageRows[0];
  struct Job {
    int model, page, mode, resolution;
  };
  std::vector<Job> jobs;
  // The two languages whose printer scales the page: every page, the resolutions in turn, the
  // picture sent directly; the band modes, whose bands are drawn at the sheet's size already,
  // once each beside them.
  for (int page = 0; page < kPages; ++page) {
    jobs.push_back({0, page, 0, (page + 1) % 3});
    jobs.push_back({1, page, 0, page % 2});
  }
  jobs.push_back({0, 6, 1, 1});
  jobs.push_back({1, 4, 2, 0});
  // Half size in a band: a pixel picked from each two of the checkerboard is always black.
  jobs.push_back({0, 2, 1, 0});
  // The languages that printed these pages right already: PCL 5e and the colour models.
  jobs.push_back({2, 2, 0, 1});
  jobs.push_back({3, 4, 0, 0});
  jobs.push_back({4, 6, 0, 1});
  std::string scripts[3];
  for (int r = 0; r < 3; ++r) scripts[r] = Script(kResolutions[r]);
  for (const Job& job : jobs) {
    {
      const ModelRow& model = kModels[job.model];
      const PageRow& row = kPageRows[job.page];
      const int mode = job.mode;
      const int r = job.resolution;
      const bool postScript = model.model == Model::kPostScript || model.model == Model::kPostScriptColour;
      const int resolution = kResolutions[r];
      SCOPED_TRACE(std::string(model.name) + ", " + row.name + ", " + kModes[mode] + ", " + std::to_string(resolution) +
                   " dpi");
      settingsData_ = model.data;
      std::vector<std::string> choices = row.choices;
      choices.push_back(std::string("render-mode=") + kModes[mode]);
      choices.push_back("resolution=" + std::to_string(resolution));
      const std::string devmode = ChosenDevMode(choices);
      ProgramRun run = Print(devmode, scripts[r], model.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      const int width = int(row.widthInches * resolution);
      const int height = int(row.heightInches * resolution);
      if (postScript) {
        ghostscript::Options options;
        options.resolution = resolution;
        const ghostscript::Result rendered = ghostscript::Run(run.output, options);
        ASSERT_TRUE(rendered.Ok()) << rendered.output;
        ASSERT_EQ(rendered.pages.size(), 1u);
        const ghostscript::Page& got = rendered.pages[0];
        ExpectEvenGrey({got.width, got.height, got.rgb.data(), size_t(got.width), 3}, resolution);
      } else if (model.model == Model::kPcl5e) {
        std::vector<rasterpages::Page> pages;
        std::string error;
        ASSERT_TRUE(rasterpages::ReadPages(run.output, {width, height, 0, 0}, &pages, &error)) << error;
        ASSERT_EQ(pages.size(), 1u);
        const rasterpages::Page& got = pages[0];
        std::vector<uint8_t> grey(size_t(got.Width()) * size_t(got.Height()));
        for (int y = 0; y < got.Height(); ++y) {
          for (int x = 0; x < got.Width(); ++x)
            grey[size_t(y) * size_t(got.Width()) + size_t(x)] = got.Ink(x, y) ? 0 : 255;
        }
        ExpectEvenGrey({got.Width(), got.Height(), grey.data(), size_t(got.Width()), 1}, resolution);
      } else {
        // The pictures lie in the upper half of the sheet whatever its scale.
        pclxl_render::Window window;
        window.right = width;
        window.bottom = height / 2;
        const pclxl_render::Result rendered = pclxl_render::Render(run.output, window);
        ASSERT_TRUE(rendered.ok()) << rendered.error;
        ASSERT_EQ(rendered.pages.size(), 1u);
        const pclxl_render::Page& got = rendered.pages[0];
        ASSERT_EQ(got.left, 0);
        ASSERT_EQ(got.top, 0);
        ExpectEvenGrey(
            {std::min(got.width, width), std::min(got.height, height / 2), got.rgb.data(), size_t(got.width), 3},
            resolution);
      }
    }
  }
}

}  // namespace
