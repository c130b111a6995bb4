// "Send Graphics as Raster" on a scaled page (a percentage of normal size, pages per sheet) with
// the PCL XL and PostScript models: the device draws each band at the scaled page's size, and
// the band must land on the paper where the same drawing sent as vectors lands, at that size
// once, not scaled again by the printer.  The pages are rendered at 300 dpi (the test renderer
// for PCL XL, Ghostscript for PostScript) and the ink of two black rectangles compared.  A
// reduced page also stops at its own edge in every language and render mode: what its drawing
// has past the page does not print beside it on the sheet; and its dashed lines keep the
// page's scale in its bands as they do where the printer scales them.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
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

// A Letter page at 300 dpi (printable 2450 x 3200 pixels upright, 3200 x 2450 across) with a
// frame just inside its printable area and a bar from inside the page to well past each of its
// four edges.  With `cut` the bars end at the page's edges, cut by hand: what the whole page
// shows of them.
std::string PastTheEdges(bool landscape, bool cut) {
  const int width = landscape ? 3200 : 2450;
  const int height = landscape ? 2450 : 3200;
  auto rectangle = [](int left, int top, int right, int bottom) {
    const std::string l = std::to_string(left), t = std::to_string(top), r = std::to_string(right),
                      b = std::to_string(bottom);
    return "path points=\"" + l + "," + t + " " + r + "," + t + " " + r + "," + b + " " + l + "," + b +
           "\" close fill=0\n";
  };
  const int right = cut ? width : width + 900;
  const int bottom = cut ? height : height + 900;
  const int before = cut ? 0 : -900;
  return "start-doc name=Edges\nstart-page\n"
         "path points=\"10,10 " +
         std::to_string(width - 10) + ",10 " + std::to_string(width - 10) + "," + std::to_string(height - 10) + " 10," +
         std::to_string(height - 10) + "\" close pen=0 width=8\n" + rectangle(width - 600, 500, right, 700) +
         rectangle(before, 1000, 600, 1200) + rectangle(1000, before, 1200, 600) +
         rectangle(1400, height - 600, 1600, bottom) + "send-page\nend-doc\n";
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
  std::string PrintWith(const char* data, const std::string& layout, int mode, const std::string& script = Page(),
                        const char* orientation = "portrait") {
    settingsData_ = data;
    // A layout may be several choices: "fit-to=A4 fit-scale=on".
    std::vector<std::string> choices = {"resolution=300"};
    std::istringstream words(layout);
    for (std::string word; words >> word;) choices.push_back(word);
    choices.push_back("render-mode=" + std::to_string(mode));
    choices.push_back(std::string("orientation=") + orientation);
    const std::string devmode = ChosenDevMode(choices);
    ProgramRun run = Print(devmode, script, data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  Ink PclXlInk(const std::string& layout, int mode, const char* data = TRV_DRIVER_DATA_FILE_PCLXL,
               const std::string& script = Page(), const char* orientation = "portrait") {
    const pclxl_render::Result result = pclxl_render::Render(PrintWith(data, layout, mode, script, orientation));
    EXPECT_TRUE(result.ok()) << result.error;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    const pclxl_render::Page& page = result.pages[0];
    return InkOf(page.left, page.top, page.width, page.height, [&](int x, int y) { return page.Grey(x, y); });
  }
  Ink PostScriptInk(const std::string& layout, int mode, const char* data = TRV_DRIVER_DATA_FILE_PS,
                    const std::string& script = Page(), const char* orientation = "portrait") {
    ghostscript::Options options;
    options.resolution = 300;
    const ghostscript::Result result = ghostscript::Run(PrintWith(data, layout, mode, script, orientation), options);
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
  // The PCL 5e page drawn whole (raster and GL/2) by the tests' reader.
  Ink Pcl5eInk(const std::string& layout, int mode, const std::string& script, const char* orientation) {
    rasterpages::Geometry letter = {2550, 3300, 0, 0};
    letter.vectors = true;
    letter.resolution = 300;
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_TRUE(rasterpages::ReadPages(PrintWith(TRV_DRIVER_DATA_FILE, layout, mode, script, orientation), letter,
                                       &pages, &error))
        << error;
    if (pages.size() != 1) {
      ADD_FAILURE() << "pages: " << pages.size();
      return {};
    }
    const rasterpages::Page& sheet = pages[0];
    return InkOf(0, 0, sheet.Width(), sheet.Height(), [&](int x, int y) { return sheet.Ink(x, y) ? 0 : 255; });
  }
  Ink InkIn(const char* data, const std::string& layout, int mode, const std::string& script, const char* orientation) {
    const std::string model(data);
    if (model == TRV_DRIVER_DATA_FILE) return Pcl5eInk(layout, mode, script, orientation);
    if (model == TRV_DRIVER_DATA_FILE_PCLXL || model == TRV_DRIVER_DATA_FILE_PCLXL_COLOUR) {
      return PclXlInk(layout, mode, data, script, orientation);
    }
    return PostScriptInk(layout, mode, data, script, orientation);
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

// A reduced page shows what the whole page shows and nothing beyond: the bars past its four
// edges stop at the page's edges in its cell, where the same bars cut by hand end when the page
// goes as vectors, whether it goes as vectors (mode 1), with its graphics as bands (mode 2) or
// whole as bands (mode 3); its frame shows the whole page is there, the far side of a page
// turned into its cell too.  The cells spread the languages, layouts, orientations and modes so
// that each language meets each layout and the banded modes, without the full product.
struct EdgeRow {
  const char* data;
  const char* layout;
  const char* orientation;
  int mode;
};
const EdgeRow kEdgeRows[] = {
    {TRV_DRIVER_DATA_FILE, "scale=50", "portrait", 1},
    {TRV_DRIVER_DATA_FILE, "scale=50", "landscape", 3},
    {TRV_DRIVER_DATA_FILE, "pages-per-sheet=2", "landscape", 2},
    {TRV_DRIVER_DATA_FILE, "pages-per-sheet=4", "portrait", 3},
    {TRV_DRIVER_DATA_FILE_PCLXL, "scale=50", "portrait", 2},
    {TRV_DRIVER_DATA_FILE_PCLXL, "pages-per-sheet=2", "portrait", 3},
    {TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, "pages-per-sheet=4", "landscape", 2},
    {TRV_DRIVER_DATA_FILE_PS, "scale=50", "landscape", 1},
    {TRV_DRIVER_DATA_FILE_PS, "pages-per-sheet=2", "portrait", 2},
    {TRV_DRIVER_DATA_FILE_PS_COLOUR, "pages-per-sheet=4", "landscape", 3},
    // Letter put on another paper: made smaller to fit A4 or A5, or centred on A4 at its size
    // (A4 is the longer), the page stops at its own edge there too.
    {TRV_DRIVER_DATA_FILE_PCLXL, "fit-to=A4 fit-scale=on", "portrait", 1},
    {TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, "fit-to=A5 fit-scale=on", "landscape", 3},
    {TRV_DRIVER_DATA_FILE_PS, "fit-to=A4", "portrait", 1},
    {TRV_DRIVER_DATA_FILE_PS_COLOUR, "fit-to=A4 fit-scale=on", "landscape", 2},
};

TEST_F(ScaledBandsTest, AReducedPageStopsAtItsOwnEdges) {
  for (const EdgeRow& row : kEdgeRows) {
    SCOPED_TRACE(std::string(row.data) + " " + row.layout + " " + row.orientation +
                 " render-mode=" + std::to_string(row.mode));
    const bool landscape = std::string(row.orientation) == "landscape";
    const Ink whole = InkIn(row.data, row.layout, row.mode, PastTheEdges(landscape, false), row.orientation);
    const Ink cut = InkIn(row.data, row.layout, 1, PastTheEdges(landscape, true), row.orientation);
    ExpectSameInk(whole, cut);
  }
}

// An enlarged page (150 %) shows on the sheet what lies within the sheet's printable area, 2450
// x 3200 pixels at 300 dpi: page pixels left of 1633.3 and above 2133.3.  Sent whole as bands,
// it is drawn only as far as it reaches the sheet; the bars across the sheet's right and bottom
// edges must still end on its last column and row (where the printer ends the same page sent as
// vectors, within the pixel its clip rounds to).  Hand-worked: the box (100, 100)-(300, 300) starts on sheet pixel
// (150, 150); the bar (1200, 500)-(2000, 700) is cut at column 2449 and the bar (400, 1800)-(600, 2600) at row 3199:
// the ink spans 2300 columns and 3050 rows.
TEST_F(ScaledBandsTest, AnEnlargedPageReachesTheSheetsEdgesInBands) {
  const std::string script =
      "start-doc name=Enlarged\nstart-page\n"
      "path points=\"100,100 300,100 300,300 100,300\" close fill=0\n"
      "path points=\"1200,500 2000,500 2000,700 1200,700\" close fill=0\n"
      "path points=\"400,1800 600,1800 600,2600 400,2600\" close fill=0\n"
      "send-page\nend-doc\n";
  for (const char* data : {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS}) {
    SCOPED_TRACE(data);
    const Ink bands = InkIn(data, "scale=150", 3, script, "portrait");
    const Ink vectors = InkIn(data, "scale=150", 1, script, "portrait");
    ExpectSameInk(bands, vectors);
    EXPECT_EQ(bands.right - bands.left + 1, 2300);
    EXPECT_EQ(bands.bottom - bands.top + 1, 3050);
  }
}

// The dashes of a half-size page: a cosmetic line styled 3 on, 1 off (a style unit is 1/25 inch,
// 12 dots at 300 dpi: 36 and 12 dots, 18 and 6 on the sheet) and a geometric pen 8 dots wide
// dashed 60 and 30 dots.  The printer scales the vector page's dashes; the bands, drawn at the
// sheet's pixels, must draw them as long, not as long as the whole page's.
std::string DashedLines() {
  return "start-doc name=Dashes\nstart-page\n"
         "path points=\"150,300 2150,300\" pen=0 style=\"3,1\"\n"
         "path points=\"150,600 2150,600\" pen=0 width=8 style=\"60,30\"\n"
         "send-page\nend-doc\n";
}

// The dashes along the sheet's row of most ink between two rows: the length of the dark runs
// and the distance between their starts, each the median of the line's, leaving out its ends.
struct Dashes {
  int dark = 0;
  int period = 0;
};

Dashes DashesOf(const ghostscript::Page& page, int top, int bottom) {
  auto dark = [&](int x, int y) {
    const uint8_t* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  int best = top, most = -1;
  for (int y = top; y < bottom; ++y) {
    int count = 0;
    for (int x = 0; x < page.width; ++x) count += dark(x, y) ? 1 : 0;
    if (count > most) most = count, best = y;
  }
  std::vector<int> starts, lengths;
  for (int x = 1; x < page.width; ++x) {
    if (dark(x, best) && !dark(x - 1, best)) starts.push_back(x);
    if (!dark(x, best) && dark(x - 1, best) && !starts.empty()) lengths.push_back(x - starts.back());
  }
  if (starts.size() < 5 || lengths.size() < 5) return {};
  std::vector<int> periods;
  for (size_t i = 2; i + 1 < starts.size(); ++i) periods.push_back(starts[i] - starts[i - 1]);
  lengths.erase(lengths.begin());
  lengths.pop_back();
  auto median = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(lengths), median(periods)};
}

TEST_F(ScaledBandsTest, DashesOfAHalfSizePageKeepItsScaleInBands) {
  Dashes cosmetic[2], geometric[2];
  for (int mode : {1, 2}) {
    SCOPED_TRACE("render mode " + std::to_string(mode));
    ghostscript::Options options;
    options.resolution = 300;
    const ghostscript::Result result =
        ghostscript::Run(PrintWith(TRV_DRIVER_DATA_FILE_PS, "scale=50", mode, DashedLines()), options);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    // The printable area's top left lies 50 dots in; the lines at 150 and 300 dots below it.
    cosmetic[mode - 1] = DashesOf(result.pages[0], 190, 210);
    geometric[mode - 1] = DashesOf(result.pages[0], 340, 360);
    EXPECT_NEAR(cosmetic[mode - 1].dark, 18, 1);
    EXPECT_NEAR(cosmetic[mode - 1].period, 24, 1);
    EXPECT_NEAR(geometric[mode - 1].period, 45, 1);
  }
  EXPECT_NEAR(cosmetic[1].dark, cosmetic[0].dark, 1);
  EXPECT_NEAR(geometric[1].dark, geometric[0].dark, 2);
}

}  // namespace

// Text on an enlarged page is drawn into each band it crosses, and only as far as the band and
// GDI's clip show it: a string's glyphs past the band's rows, past the sheet's right edge or
// outside its clip are left out of the band's drawing, and what the band shows must be what the
// whole string draws there.  Two pages of the same lines, the second's two page rows lower
// (three sheet rows at 150 %): every line lands on the second sheet as on the first, three rows
// down, whichever of its rows fall in which band and wherever the sheet's edge cuts it.  The
// lines start at many heights between bands, some run past the sheet's right edge (page column
// 817 at 300 dpi), some are clipped (to one rectangle or two) and some underlined.
TEST_F(ScaledBandsTest, EnlargedTextDrawsTheSameInkWhateverBandsAndClipsCutIt) {
  const char* const faces[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Mono", "Liberation Serif"};
  std::string script = "start-doc name=Cut\n";
  for (const int shift : {0, 2}) {
    script += "start-page\n";
    int y = 40;
    for (int line = 0; line < 44; ++line) {
      const int size = 18 + (line * 7) % 30;
      y += size + 1;
      const int top = y + shift;
      std::string text = "text \"Qjg|WMy hair,lines: ill-fitting " + std::to_string(line) +
                         " gap ljk\" x=" + std::to_string(20 + (line * 53) % 500) + " y=" + std::to_string(top) +
                         " size=" + std::to_string(size) + " font=\"" + faces[line % 4] + "\"";
      if (line % 5 == 1) {
        text += " clip=\"" + std::to_string(60 + line * 3) + "," + std::to_string(top - size / 2) + ",700," +
                std::to_string(top + 4) + "\"";
      } else if (line % 5 == 3) {
        text += " clip=\"0," + std::to_string(top - size) + ",300," + std::to_string(top) + " 420," +
                std::to_string(top - size / 3) + ",1600," + std::to_string(top + size) + "\"";
      }
      if (line % 3 == 0) text += " underline";
      script += text + "\n";
    }
    script += "send-page\n";
  }
  script += "end-doc\n";
  rasterpages::Geometry letter = {2550, 3300, 0, 0};
  letter.resolution = 300;
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(PrintWith(TRV_DRIVER_DATA_FILE, "scale=150", 3, script), letter, &pages, &error))
      << error;
  ASSERT_EQ(pages.size(), 2u);
  const rasterpages::Page& first = pages[0];
  const rasterpages::Page& second = pages[1];
  ASSERT_GT(first.TotalInk(), 20000) << "the lines print";
  ASSERT_EQ(first.TotalInk(), second.TotalInk());
  long differing = 0;
  int firstRow = -1;
  for (int y = 0; y + 3 < first.Height(); ++y) {
    for (int x = 0; x < first.Width(); ++x) {
      if (first.Ink(x, y) != second.Ink(x, y + 3)) {
        ++differing;
        if (firstRow < 0) firstRow = y;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first at row " << firstRow;
}
