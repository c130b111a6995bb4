// One page in the raster render modes on the PostScript models: text in two faces and the
// resident Courier, white text on a dark box, grey and black fills, a clip, lines and an XOR
// rectangle, printed as vectors (mode 1), with its graphics as raster (2) and as a whole
// raster page (3).  The pages are rendered by Ghostscript at 600 dpi (a one-bit band's halftone
// needs every dot to average out) and measured against the
// same model's vector page: each fill of its grey, whatever colour the text before the band
// left selected (the page's last text is yellow), and the XOR rectangle inverting what lies
// beneath.
//
// The script is written for 600 dpi Letter, from the printable area's top left, which lies
// at paper (100, 100).
#include "tests/host/chosen_job.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

const Box kDarkBoxPlain = {1700, 720, 2280, 1080};  // the dark box right of its white text
const Box kWhiteText = {400, 860, 1300, 980};        // where the white text lies in the box
const Box kGreyBox = {2600, 700, 4400, 1100};
const Box kBlackBox = {300, 1300, 1500, 2000};
const Box kClipShown = {3300, 1300, 3900, 1650};
const Box kClipHidden = {3900, 1300, 4500, 1650};
const Box kWideLine = {300, 2690, 4500, 2710};
const Box kXorOverBlack = {1300, 3000, 2300, 3600};
const Box kXorOverPaper = {2300, 3000, 3300, 3600};
const Box kBlackText = {300, 220, 1700, 320};

std::string Page() {
  return "start-doc name=Modes\nstart-page\n"
         "text \"Black text in DejaVu Sans\" x=300 y=300 size=100\n"
         "text \"Resident Courier text\" x=300 y=500 size=100 "
         "font=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\n"
         "path points=\"300,700 2300,700 2300,1100 300,1100\" close fill=0x202020\n"
         "text \"White on dark\" x=400 y=950 size=100 color=0xFFFFFF\n"
         "path points=\"2600,700 4400,700 4400,1100 2600,1100\" close fill=0x808080\n"
         "path points=\"300,1300 1500,1300 1500,2000 300,2000\" close fill=0\n"
         "path points=\"3300,1300 4500,1300 4500,2000 3300,2000\" close fill=0xC0C0C0 "
         "clip=\"3300,1300,3900,1650 3900,1650,4500,2000\"\n"
         "path points=\"300,2300 4500,2300\" pen=0 width=1\n"
         "path points=\"300,2700 4500,2700\" pen=0 width=20\n"
         "path points=\"300,3000 2300,3000 2300,3600 300,3600\" close fill=0\n"
         "path points=\"1300,2900 3300,2900 3300,3700 1300,3700\" close fill=0xFFFFFF mix=0x0707\n"
         "text \"Last text\" x=300 y=4800 size=100 color=0xFFFF00\n"
         "send-page\nend-doc\n";
}

struct Model {
  const char* name;
  const char* data;
};

const Model kPostScript[] = {{"PostScript", TRV_DRIVER_DATA_FILE_PS},
                             {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR}};

// A box of the script on the rendered page.
Box OnPage(const Box& b) { return {b.left + 100, b.top + 100, b.right + 100, b.bottom + 100}; }

// A pixel's grey, read straight from the rows: the boxes hold millions of pixels.
int Grey(const ghostscript::Page& page, int x, int y) {
  if (!page.Contains(x, y)) return -1;
  const uint8_t* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
  return (p[0] + p[1] + p[2]) / 3;
}

double MeanGrey(const ghostscript::Page& page, const Box& drawn) {
  const Box b = OnPage(drawn);
  double sum = 0;
  long count = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      sum += Grey(page, x, y);
      ++count;
    }
  }
  return count ? sum / double(count) : -1;
}

class RenderModesTest : public ChosenJobTest {
 protected:
  std::string PrintWith(const Model& model, int mode) {
    settingsData_ = model.data;
    const std::string devmode = ChosenDevMode({"render-mode=" + std::to_string(mode)});
    ProgramRun run = Print(devmode, Page(), model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  ghostscript::Page Rendered(const Model& model, int mode) {
    ghostscript::Options options;
    options.resolution = 600;
    ghostscript::Result result = ghostscript::Run(PrintWith(model, mode), options);
    EXPECT_TRUE(result.Ok()) << result.output;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    return result.pages[0];
  }
};

TEST_F(RenderModesTest, PostScriptPagesOfEveryModeMatchTheVectorPage) {
  for (const Model& model : kPostScript) {
    SCOPED_TRACE(model.name);
    const ghostscript::Page vector = Rendered(model, 1);
    ASSERT_GT(vector.width, 0);
    // The vector page itself: the geometry of the checks holds.
    EXPECT_LT(MeanGrey(vector, kBlackBox), 10);
    EXPECT_GT(MeanGrey(vector, kClipHidden), 245);
    // The white text's own pixels on the vector page.
    const Box text = OnPage(kWhiteText);
    std::vector<std::pair<int, int>> glyphs;
    for (int y = text.top; y < text.bottom; ++y) {
      for (int x = text.left; x < text.right; ++x) {
        if (Grey(vector, x, y) > 200) glyphs.push_back({x, y});
      }
    }
    ASSERT_GT(glyphs.size(), 2000u);
    for (int mode : {2, 3}) {
      SCOPED_TRACE("render mode " + std::to_string(mode));
      const ghostscript::Page page = Rendered(model, mode);
      ASSERT_EQ(page.width, vector.width);
      ASSERT_EQ(page.height, vector.height);
      // Every fill of its grey (a halftoned band averages out over the box), and what the clip
      // hid still paper.
      for (const Box& fill : {kDarkBoxPlain, kGreyBox, kBlackBox, kClipShown, kClipHidden, kWideLine}) {
        EXPECT_NEAR(MeanGrey(page, fill), MeanGrey(vector, fill), 24)
            << fill.left << "," << fill.top << " " << fill.right << "," << fill.bottom;
      }
      // A whole raster page keeps the white text legible over its dark box.  (With the graphics
      // as raster the text goes out before the band that holds the box.)
      if (mode == 3) {
        size_t light = 0;
        for (const auto& p : glyphs) light += Grey(page, p.first, p.second) > 160 ? 1 : 0;
        EXPECT_GT(light, glyphs.size() * 7 / 10) << light << " of " << glyphs.size();
      }
      // Black text prints black, as on the vector page.
      EXPECT_NEAR(MeanGrey(page, kBlackText), MeanGrey(vector, kBlackText), 16);
      // The XOR rectangle inverts: white over the black box, black over the paper.
      EXPECT_GT(MeanGrey(page, kXorOverBlack), 230);
      EXPECT_LT(MeanGrey(page, kXorOverPaper), 25);
    }
  }
}

}  // namespace
