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
#include "tests/host/raster_pages.h"
#include "tests/support/colour_pictures.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

const Box kDarkBoxPlain = {1700, 720, 2280, 1080};  // the dark box right of its white text
const Box kWhiteText = {400, 860, 1300, 980};       // where the white text lies in the box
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

// Layers: a page where text lies over fills that go as raster in "Send Graphics as Raster"
// (render mode 2) - white text on a black box, yellow text on a dark blue box, a large white
// word across the boundary of the first two bands - with colour text, greys, a photograph, a
// hatch, a clip, lines and an XOR rectangle around them.  Drawn later, the text must lie on
// top of the fills drawn before it, in every mode and on every model.
//
// Letter at 600 dpi: a band holds 2192 rows of the paper (6600 x row bytes / 3 / row bytes =
// 2200, down to a multiple of 16) in every band format, so the first band ends at drawing row
// 2092, which the large word crosses.
namespace {

constexpr int kFirstBandEnd = 2192 - 100;  // drawing row

std::string LayeredPage(const std::string& photo) {
  return "start-doc name=Layers\nstart-page\n"
         "text \"Black text in DejaVu Sans\" x=300 y=300 size=100\n"
         "path points=\"300,700 2300,700 2300,1100 300,1100\" close fill=0\n"
         "text \"White on black\" x=400 y=950 size=100 color=0xFFFFFF\n"
         "path points=\"2600,700 4400,700 4400,1100 2600,1100\" close fill=0x000080\n"
         "text \"Yellow on blue\" x=2700 y=950 size=100 color=0xFFFF00\n"
         "path points=\"300,1300 1500,1300 1500,1700 300,1700\" close fill=0x808080\n"
         "path points=\"1700,1300 2900,1300 2900,1700 1700,1700\" close fill=0xC00000\n"
         "text \"Colour text\" x=3200 y=1650 size=100 color=0x0000FF\n"
         "bitmap file=\"" +
         photo +
         "\" x=4100 y=1250\n"
         "path points=\"300,1950 2300,1950 2300,2350 300,2350\" close fill=0x202020\n"
         "text \"Across\" x=400 y=2250 size=300 color=0xFFFFFF\n"
         "path points=\"2600,1950 3600,1950 3600,2350 2600,2350\" close fill=0 hatch=4\n"
         "path points=\"2600,2500 4400,2500 4400,2900 2600,2900\" close fill=0xC0C0C0 "
         "clip=\"2600,2500,3500,2900\"\n"
         "path points=\"300,3100 4500,3100\" pen=0 width=1\n"
         "path points=\"300,3300 4500,3300\" pen=0 width=20\n"
         "path points=\"300,3500 2300,3500 2300,4100 300,4100\" close fill=0\n"
         "path points=\"1300,3400 3300,3400 3300,4200 1300,4200\" close fill=0xFFFFFF mix=0x0707\n"
         "text \"Last text\" x=300 y=4800 size=100 color=0xFF0000\n"
         "send-page\nend-doc\n";
}

// A line of text: its box in the drawing, a point of what lies around it, and the start of
// what the job carries of it.
struct Line {
  const char* name;
  Box box;
  int aroundX, aroundY;
  const char* start;
  bool overFill;
};

const Line kLines[] = {
    {"black text", {300, 200, 1700, 330}, 250, 250, "Black", false},
    {"white on black", {400, 860, 1300, 980}, 350, 750, "White", true},
    {"yellow on blue", {2700, 860, 3600, 980}, 2650, 750, "Yellow", true},
    {"colour text", {3200, 1560, 4000, 1680}, 3150, 1600, "Colour", false},
    {"across the band", {400, 1990, 1600, 2270}, 350, 2000, "Across", true},
    {"last text", {300, 4710, 1000, 4830}, 250, 4750, "Last", false},
};

// Fills and marks measured by their mean colour, away from the text on them.
const Box kLayerFills[] = {
    {1500, 720, 2280, 1080},   // black box
    {3700, 720, 4380, 1080},   // dark blue box
    {320, 1320, 1480, 1680},   // grey
    {1720, 1320, 2880, 1680},  // red
    {4110, 1260, 4290, 1390},  // the photograph
    {1700, 1970, 2280, 2330},  // dark box under the word
    {2620, 2520, 3480, 2880},  // what the clip shows
    {3520, 2520, 4380, 2880},  // what it hides: paper
    {300, 3290, 4500, 3310},   // the wide line
};
const Box kHatch = {2600, 1950, 3600, 2350};
const Box kLayerXorOverBlack = {1320, 3520, 2280, 4080};
const Box kLayerXorOverPaper = {2320, 3420, 3280, 4180};

std::array<double, 3> MeanColour(const ghostscript::Page& page, const Box& drawn) {
  const Box b = OnPage(drawn);
  std::array<double, 3> sum = {0, 0, 0};
  long count = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      if (!page.Contains(x, y)) continue;
      const uint8_t* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++count;
    }
  }
  for (double& s : sum) s = count ? s / double(count) : -1;
  return sum;
}

// The line's own pixels on a page: those of its box that differ plainly from what lies around.
std::vector<std::pair<int, int>> GlyphPixels(const ghostscript::Page& page, const Line& line) {
  const Box b = OnPage(line.box);
  const std::vector<int> around = page.At(line.aroundX + 100, line.aroundY + 100);
  std::vector<std::pair<int, int>> pixels;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      const std::vector<int> p = page.At(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(p[c] - around[c]));
      if (difference > 96) pixels.push_back({x, y});
    }
  }
  return pixels;
}

std::array<double, 3> MeanOver(const ghostscript::Page& page, const std::vector<std::pair<int, int>>& pixels) {
  std::array<double, 3> sum = {0, 0, 0};
  for (const auto& p : pixels) {
    const std::vector<int> c = page.At(p.first, p.second);
    for (int i = 0; i < 3; ++i) sum[i] += c[i];
  }
  for (double& s : sum) s = pixels.empty() ? -1 : s / double(pixels.size());
  return sum;
}

void ExpectColourNear(const std::array<double, 3>& got, const std::array<double, 3>& want, double tolerance,
                      const std::string& what) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
  }
}

class LayeredPageTest : public RenderModesTest {
 protected:
  void SetUp() override {
    RenderModesTest::SetUp();
    ASSERT_TRUE(colour_pictures::WritePictures(dir_.Path()));
  }
  std::string Script() { return LayeredPage(dir_.File("photo.png")); }
  std::string Job(const char* data, int mode) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode({"render-mode=" + std::to_string(mode)});
    ProgramRun run = Print(devmode, Script(), data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  ghostscript::Page Layered(const Model& model, int mode) {
    ghostscript::Options options;
    options.resolution = 600;
    ghostscript::Result result = ghostscript::Run(Job(model.data, mode), options);
    EXPECT_TRUE(result.Ok()) << result.output;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    return result.pages[0];
  }
};

TEST_F(LayeredPageTest, PostScriptModesKeepTheVectorPagesMarksAndTheTextOnTop) {
  for (const Model& model : kPostScript) {
    SCOPED_TRACE(model.name);
    const ghostscript::Page vector = Layered(model, 1);
    ASSERT_GT(vector.width, 0);
    // The geometry of the checks, on the vector page: the word does cross the first band's end.
    ASSERT_LT(kLines[4].box.top, kFirstBandEnd);
    ASSERT_GT(kLines[4].box.bottom, kFirstBandEnd);
    std::vector<std::vector<std::pair<int, int>>> glyphs;
    for (const Line& line : kLines) {
      glyphs.push_back(GlyphPixels(vector, line));
      ASSERT_GT(glyphs.back().size(), 1500u) << line.name;
    }
    // Mode 0 prints the vector page, byte for byte.
    EXPECT_EQ(Job(model.data, 0), Job(model.data, 1));
    for (int mode : {2, 3}) {
      SCOPED_TRACE("render mode " + std::to_string(mode));
      const ghostscript::Page page = Layered(model, mode);
      ASSERT_EQ(page.width, vector.width);
      ASSERT_EQ(page.height, vector.height);
      for (const Box& fill : kLayerFills) {
        ExpectColourNear(MeanColour(page, fill), MeanColour(vector, fill), 24,
                         std::to_string(fill.left) + "," + std::to_string(fill.top));
      }
      // Every line of text in its place and of its colour, over the fills as on paper.
      for (size_t i = 0; i < std::size(kLines); ++i) {
        ExpectColourNear(MeanOver(page, glyphs[i]), MeanOver(vector, glyphs[i]), 48, kLines[i].name);
      }
      // The hatch is there, neither solid nor blank, and nothing of it outside its box.
      const double hatch = MeanGrey(page, kHatch);
      EXPECT_GT(hatch, 5);
      EXPECT_LT(hatch, 250);
      EXPECT_GT(MeanGrey(page, {3620, 1950, 3700, 2350}), 250);
      // The XOR rectangle inverts what the raster holds beneath it.
      EXPECT_GT(MeanGrey(page, kLayerXorOverBlack), 230);
      EXPECT_LT(MeanGrey(page, kLayerXorOverPaper), 25);
    }
  }
}

// Mode 2 on PCL 5e: the page rebuilt from its raster, once whole and once as far as each line
// over a fill: everything inked in the line's box was sent before the line, and the fill is
// there beneath it.
TEST_F(LayeredPageTest, PclFiveSendsTheRasterUnderEachLineBeforeTheLine) {
  const rasterpages::Geometry letter = {5100, 6600, 0, 0};
  const std::string job = Job(TRV_DRIVER_DATA_FILE, 2);
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(job, letter, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const rasterpages::Page& page = pages[0];
  for (const Line& line : kLines) {
    SCOPED_TRACE(line.name);
    const size_t sent = page.plain.find(line.start);
    ASSERT_NE(sent, std::string::npos);
    EXPECT_EQ(page.plain.find(line.start, sent + 1), std::string::npos);
    size_t cut = page.bytes.size();
    for (const rasterpages::Transfer& transfer : page.transfers) {
      if (transfer.plainOffset > sent) {
        cut = transfer.offset;
        break;
      }
    }
    std::vector<rasterpages::Page> before;
    ASSERT_TRUE(rasterpages::ReadPages(page.bytes.substr(0, cut) + "\f", letter, &before, &error)) << error;
    ASSERT_EQ(before.size(), 1u);
    // A part of the box that the string's own box surely holds: the raster beside it goes later.
    const Box b = OnPage({line.box.left + 20, line.box.top + 25, line.box.left + 500, line.box.bottom - 25});
    const long ink = page.CountInk(b.left, b.top, b.right, b.bottom);
    const long area = long(b.right - b.left) * long(b.bottom - b.top);
    // Text on paper leaves its box blank; a dark fill inks most of it, glyphs included.
    if (line.overFill) {
      EXPECT_GT(ink, area * 6 / 10);
    } else {
      EXPECT_EQ(ink, 0);
    }
    EXPECT_EQ(before[0].CountInk(b.left, b.top, b.right, b.bottom), ink);
  }
}

// Mode 2 on PCL XL: each line over a fill comes after the images that hold the fill under
// its first glyphs, above and below the first band's end alike.
TEST_F(LayeredPageTest, PclXlSendsTheRasterUnderEachLineBeforeTheLine) {
  const Model models[] = {{"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL}, {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR}};
  for (const Model& model : models) {
    SCOPED_TRACE(model.name);
    const pclxl_test::Decoded decoded = pclxl_test::Decode(Job(model.data, 2));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    for (const Line& line : kLines) {
      if (!line.overFill) continue;
      SCOPED_TRACE(line.name);
      std::vector<Box> images;
      double cursorX = 0, cursorY = 0;
      bool found = false;
      for (const pclxl_test::Record& record : decoded.records) {
        if (record.kind != pclxl_test::Record::kOperator) continue;
        if (record.tag == 0x6B) {  // SetCursor, Point
          const pclxl_test::Attribute* point = record.Find(0x4C);
          if (point && point->values.size() == 2) cursorX = point->values[0], cursorY = point->values[1];
        }
        if (record.tag == 0xB0) {  // BeginImage, DestinationSize
          const pclxl_test::Attribute* size = record.Find(0x67);
          if (size && size->values.size() == 2) {
            images.push_back(
                {int(cursorX), int(cursorY), int(cursorX + size->values[0]), int(cursorY + size->values[1])});
          }
        }
        const pclxl_test::Attribute* codes = record.tag == 0xA8 ? record.Find(0xAB) : nullptr;  // Text, TextData
        if (!codes) continue;
        std::string text;
        for (double code : codes->values) text += char(int(code));
        if (text.rfind(line.start, 0) != 0) continue;
        found = true;
        break;
      }
      ASSERT_TRUE(found);
      for (int y : {line.box.top + 10, line.box.bottom - 10}) {
        const int x = line.box.left + 20;
        const bool covered = std::any_of(images.begin(), images.end(), [&](const Box& image) {
          return x >= image.left && x < image.right && y >= image.top && y < image.bottom;
        });
        EXPECT_TRUE(covered) << "no image before the line at " << x << "," << y;
      }
    }
  }
}

// Four pages a sheet, each a black box over the top left quarter of its printable area: the
// raster modes print the boxes as large as the vector page does, and nothing beneath them.  The
// bands of a scaled page are drawn at the page's scale already: a printer that scaled them again
// by the page's matrix put each page at a quarter of its cell's size (PostScript and PCL XL; PCL
// 5e places its bands itself), and a colour band shrunk again to the cell's pixels came out at
// half the resolution with a black bar under each page.
std::string QuarterBoxes() {
  std::string script = "start-doc name=Quarters\n";
  for (int page = 0; page < 4; ++page)
    script += "start-page\npath points=\"0,0 2450,0 2450,3200 0,3200\" close fill=0\nsend-page\n";
  return script + "end-doc\n";
}

// Dark dots of a sheet, counted in 600-dpi dots: the whole sheet, and the lower two fifths of
// each row of cells and what follows it (Letter, margins 100, gutter 30: rows from 102 to 3283
// and 3315 to 6496),
// which the boxes leave white.
struct DarkDots {
  long all = 0;
  long belowBoxes = 0;
};

template <typename GreyAt>
DarkDots CountDark(GreyAt grey, int width, int height, int dotsPerPixel) {
  DarkDots dots;
  const long area = long(dotsPerPixel) * dotsPerPixel;
  for (int y = 0; y < height; ++y) {
    const int dotY = y * dotsPerPixel;
    const bool below = (dotY >= 2011 && dotY < 3315) || dotY >= 5224;
    for (int x = 0; x < width; ++x) {
      const int value = grey(x, y);
      if (value < 0 || value >= 128) continue;
      dots.all += area;
      if (below) dots.belowBoxes += area;
    }
  }
  return dots;
}

TEST_F(RenderModesTest, BandsOfFourPagesASheetKeepThePagesSize) {
  struct Case {
    const char* name;
    const char* data;
    bool postscript;
  };
  const Case cases[] = {{"PostScript", TRV_DRIVER_DATA_FILE_PS, true},
                        {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, true},
                        {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, false},
                        {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, false}};
  for (const Case& model : cases) {
    settingsData_ = model.data;
    std::vector<DarkDots> dark;
    for (int mode : {1, 3}) {
      SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(mode));
      const std::string devmode =
          ChosenDevMode({"render-mode=" + std::to_string(mode), "pages-per-sheet=4"}, "quarters.dm");
      ProgramRun run = Print(devmode, QuarterBoxes(), model.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      if (model.postscript) {
        ghostscript::Options options;
        options.resolution = 100;
        const ghostscript::Result result = ghostscript::Run(run.output, options);
        ASSERT_TRUE(result.Ok()) << result.output;
        ASSERT_EQ(result.pages.size(), 1u);
        const ghostscript::Page& sheet = result.pages[0];
        dark.push_back(CountDark([&](int x, int y) { return sheet.Gray(x, y); }, sheet.width, sheet.height, 6));
      } else {
        const pclxl_render::Result result = pclxl_render::Render(run.output);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.pages.size(), 1u);
        const pclxl_render::Page& sheet = result.pages[0];
        ASSERT_EQ(sheet.left, 0);
        ASSERT_EQ(sheet.top, 0);
        dark.push_back(CountDark([&](int x, int y) { return sheet.Grey(x, y); }, sheet.width, sheet.height, 1));
      }
    }
    ASSERT_EQ(dark.size(), 2u);
    // Four boxes of a quarter page each at the cells' scale (about 0.48): near 4 x 0.23 x
    // 2450 x 3200 dots.
    EXPECT_GT(dark[0].all, 6000000) << model.name;
    EXPECT_NEAR(double(dark[1].all), double(dark[0].all), 0.05 * double(dark[0].all))
        << model.name << ": the raster page's boxes";
    EXPECT_EQ(dark[0].belowBoxes, 0) << model.name;
    EXPECT_EQ(dark[1].belowBoxes, 0) << model.name << ": the raster page beneath its boxes";
  }
}

}  // namespace
