// "Send Graphics as Raster" on a scaled page (a percentage of normal size, pages per sheet) with
// the PCL XL and PostScript models: the device draws each band at the scaled page's size, and
// the band must land on the paper where the same drawing sent as vectors lands, at that size
// once, not scaled again by the printer.  The pages are rendered at 300 dpi (the test renderer
// for PCL XL, Ghostscript for PostScript) and the ink of two black rectangles compared.
#include "tests/host/chosen_job.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Two rectangles of the 300-dpi Letter page, one of them well down it, so that the page's
// drawing spans more than one band.
std::string Page() {
  return "start-doc name=Bands\nstart-page\n"
         "path points=\"150,150 1150,150 1150,650 150,650\" close fill=0\n"
         "path points=\"300,1800 800,1800 800,2900 300,2900\" close fill=0\n"
         "send-page\nend-doc\n";
}

struct Ink {
  int left = -1, top = -1, right = -1, bottom = -1;  // the dark pixels' bounds; -1: none
};

template <class Grey>
Ink InkOf(int left, int top, int width, int height, Grey grey) {
  Ink ink;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      if (grey(x, y) >= 128) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (ink.right < 0 || x > ink.right) ink.right = x;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  }
  return ink;
}

void ExpectSameInk(const Ink& raster, const Ink& vector) {
  ASSERT_GE(vector.left, 0) << "the vector page has no ink";
  ASSERT_GE(raster.left, 0) << "the banded page has no ink";
  // A pixel or two of rounding between the two ways of drawing.
  EXPECT_NEAR(raster.left, vector.left, 3);
  EXPECT_NEAR(raster.top, vector.top, 3);
  EXPECT_NEAR(raster.right, vector.right, 3);
  EXPECT_NEAR(raster.bottom, vector.bottom, 3);
}

class ScaledBandsTest : public ChosenJobTest {
 protected:
  std::string PrintWith(const char* data, const std::string& layout, int mode) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode({"resolution=300", layout, "render-mode=" + std::to_string(mode)});
    ProgramRun run = Print(devmode, Page(), data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  Ink PclXlInk(const std::string& layout, int mode) {
    const pclxl_render::Result result = pclxl_render::Render(PrintWith(TRV_DRIVER_DATA_FILE_PCLXL, layout, mode));
    EXPECT_TRUE(result.ok()) << result.error;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    const pclxl_render::Page& page = result.pages[0];
    return InkOf(page.left, page.top, page.width, page.height, [&](int x, int y) { return page.Grey(x, y); });
  }
  Ink PostScriptInk(const std::string& layout, int mode) {
    ghostscript::Options options;
    options.resolution = 300;
    const ghostscript::Result result = ghostscript::Run(PrintWith(TRV_DRIVER_DATA_FILE_PS, layout, mode), options);
    EXPECT_TRUE(result.Ok()) << result.output;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    const ghostscript::Page& page = result.pages[0];
    // Read straight from the rows: the page holds millions of pixels.
    return InkOf(0, 0, page.width, page.height, [&](int x, int y) {
      const uint8_t* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
      return (p[0] + p[1] + p[2]) / 3;
    });
  }
};

// Half size, two pages a sheet (turned a quarter) and four (turned back, a quarter of the size).
const char* const kLayouts[] = {"scale=50", "pages-per-sheet=2", "pages-per-sheet=4"};

TEST_F(ScaledBandsTest, PclXlBandsLandWhereTheVectorsDo) {
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    ExpectSameInk(PclXlInk(layout, 2), PclXlInk(layout, 0));
  }
}

TEST_F(ScaledBandsTest, PostScriptBandsLandWhereTheVectorsDo) {
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    ExpectSameInk(PostScriptInk(layout, 2), PostScriptInk(layout, 0));
  }
}

}  // namespace
