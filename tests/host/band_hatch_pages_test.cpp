// Hatch brushes look the same on every page: sent as vectors (render mode 1), with the graphics
// as raster (2) and as a whole raster page (3), a hatch repeats every 8/150 inch with Scale
// Patterns (32 dots at 600 dpi) and every 8 dots without it, and inks the same share of its
// box.  PostScript pages are rendered by Ghostscript and measured against the vector page; PCL
// 5e raster pages are rebuilt from their raster and the vector pages' pattern headers read;
// PCL XL vector pages are read for the pattern's size.
//
// The hatched boxes cross the end of the first band (drawing row 2092 at 600 dpi Letter), so
// that the repeat runs on from one band into the next.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

// Boxes of the script at 600 dpi, from the printable area's top left.
const Box kHorizontal = {300, 1800, 2300, 2400};  // GDI's HS_HORIZONTAL
const Box kVertical = {2600, 1800, 4400, 2400};   // HS_VERTICAL
const Box kCross = {300, 2800, 2300, 3400};       // HS_DIAGCROSS

// The share of each hatch's pixels that its pattern inks, counted from the driver's 8 x 8
// patterns (0 bits draw the lines): two rows, two columns, and 28 of the diagonal cross's 64.
constexpr double kHorizontalInk = 16.0 / 64;
constexpr double kVerticalInk = 16.0 / 64;
constexpr double kCrossInk = 28.0 / 64;

Box At(const Box& b, int resolution) {
  return {b.left * resolution / 600, b.top * resolution / 600, b.right * resolution / 600, b.bottom * resolution / 600};
}

std::string Points(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right) + "," +
         std::to_string(b.top) + " " + std::to_string(b.right) + "," + std::to_string(b.bottom) + " " +
         std::to_string(b.left) + "," + std::to_string(b.bottom);
}

// With `region` each box is painted as a region (DrvPaint, as FillRgn paints), not filled.
std::string HatchPage(int resolution, bool region = false) {
  const std::string how = region ? " region\n" : "\n";
  return "start-doc name=Hatches\nstart-page\n"
         "path points=\"" +
         Points(At(kHorizontal, resolution)) + "\" close fill=0 hatch=0" + how + "path points=\"" +
         Points(At(kVertical, resolution)) + "\" close fill=0 hatch=1" + how + "path points=\"" +
         Points(At(kCross, resolution)) + "\" close fill=0 hatch=5" + how + "send-page\nend-doc\n";
}

// The repeat of a hatch along one line of samples (dark or not), and the length of its dark
// runs: the distance between the starts of dark runs, the same every time, or 0 when they
// differ (a repeat broken at a band's edge among them).
struct Repeat {
  int period = 0;
  int dark = 0;
};

Repeat RepeatOf(const std::vector<bool>& dark) {
  std::vector<size_t> starts;
  std::vector<size_t> lengths;
  for (size_t i = 1; i < dark.size(); ++i) {
    if (dark[i] && !dark[i - 1]) starts.push_back(i);
    if (!dark[i] && dark[i - 1] && !starts.empty()) lengths.push_back(i - starts.back());
  }
  if (starts.size() < 3) return {};
  Repeat repeat;
  repeat.period = int(starts[1] - starts[0]);
  for (size_t i = 2; i < starts.size(); ++i) {
    if (int(starts[i] - starts[i - 1]) != repeat.period) return {};
  }
  repeat.dark = lengths.empty() ? 0 : int(lengths[0]);
  for (size_t length : lengths) {
    if (int(length) != repeat.dark) return {};
  }
  return repeat;
}

// What a page shows of one hatched box: its repeat down the rows (across the columns for a
// vertical hatch) and the share of its pixels inked, inside a margin that keeps off its edges.
struct Measured {
  Repeat repeat;
  double ink = -1;
};

template <class Inked>
Measured Measure(const Box& box, bool acrossColumns, Inked&& inked) {
  const Box inner = {box.left + 40, box.top + 40, box.right - 40, box.bottom - 40};
  Measured m;
  long count = 0, all = 0;
  for (int y = inner.top; y < inner.bottom; ++y) {
    for (int x = inner.left; x < inner.right; ++x) {
      count += inked(x, y) ? 1 : 0;
      ++all;
    }
  }
  m.ink = all ? double(count) / double(all) : -1;
  std::vector<bool> line;
  if (acrossColumns) {
    const int y = (inner.top + inner.bottom) / 2;
    for (int x = inner.left; x < inner.right; ++x) line.push_back(inked(x, y));
  } else {
    // The column: every row of the box, across the band's end.
    const int x = (inner.left + inner.right) / 2;
    for (int y = inner.top; y < inner.bottom; ++y) line.push_back(inked(x, y));
  }
  m.repeat = RepeatOf(line);
  return m;
}

// Whether Ghostscript's page is inked at a pixel of the printable area, whose top left lies at
// paper (100, 100).
auto GhostscriptInked(const ghostscript::Page& page) {
  return [&page](int x, int y) {
    const std::vector<int> p = page.At(x + 100, y + 100);
    return p[0] + p[1] + p[2] < 3 * 128;
  };
}

struct Model {
  const char* name;
  const char* data;
};

class BandHatchPagesTest : public ChosenJobTest {
 protected:
  std::string Job(const char* data, int mode, int resolution, bool scalePatterns, const std::string& more = "",
                  bool region = false) {
    settingsData_ = data;
    std::vector<std::string> choices = {"render-mode=" + std::to_string(mode),
                                        "resolution=" + std::to_string(resolution),
                                        std::string("362/277=") + (scalePatterns ? "1" : "0")};
    if (!more.empty()) choices.push_back(more);
    const std::string devmode = ChosenDevMode(choices);
    ProgramRun run = Print(devmode, HatchPage(resolution, region), data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
};

TEST_F(BandHatchPagesTest, PostScriptHatchesRepeatAndInkAsOnTheVectorPage) {
  const Model models[] = {{"PostScript", TRV_DRIVER_DATA_FILE_PS},
                          {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR}};
  for (const Model& model : models) {
    for (bool scale : {true, false}) {
      SCOPED_TRACE(std::string(model.name) + (scale ? ", patterns scaled" : ", patterns unscaled"));
      const int period = scale ? 32 : 8;
      for (int mode : {1, 2, 3}) {
        SCOPED_TRACE("render mode " + std::to_string(mode));
        ghostscript::Options options;
        options.resolution = 600;
        ghostscript::Result result = ghostscript::Run(Job(model.data, mode, 600, scale), options);
        ASSERT_TRUE(result.Ok()) << result.output;
        ASSERT_EQ(result.pages.size(), 1u);
        const ghostscript::Page& page = result.pages[0];
        const auto inked = GhostscriptInked(page);
        const Measured horizontal = Measure(kHorizontal, false, inked);
        EXPECT_EQ(horizontal.repeat.period, period);
        EXPECT_EQ(horizontal.repeat.dark, period / 4);
        EXPECT_NEAR(horizontal.ink, kHorizontalInk, 0.02);
        const Measured vertical = Measure(kVertical, true, inked);
        EXPECT_EQ(vertical.repeat.period, period);
        EXPECT_EQ(vertical.repeat.dark, period / 4);
        EXPECT_NEAR(vertical.ink, kVerticalInk, 0.02);
        const Measured cross = Measure(kCross, false, inked);
        EXPECT_NEAR(cross.ink, kCrossInk, 0.03);
      }
    }
  }
}

// PCL 5e: the vector page downloads the hatch as a format-20 pattern of 8/150 inch at the
// raster resolution (600 dpi at most), 8 dots without Scale Patterns; the raster pages draw
// the same repeat, rebuilt from their raster rows.
TEST_F(BandHatchPagesTest, PclFiveRasterPagesRepeatAsTheVectorPatternSays) {
  struct Case {
    int resolution;
    bool scale;
    const char* header;  // format 20, continuation 0, one bit, reserved; height, width, x and y dpi
    int rasterResolution;
  };
  const Case cases[] = {
      {300, true, "\x14\x00\x01\x00\x00\x10\x00\x10\x01\x2C\x01\x2C", 300},
      {600, true, "\x14\x00\x01\x00\x00\x20\x00\x20\x02\x58\x02\x58", 600},
      {1200, true, "\x14\x00\x01\x00\x00\x20\x00\x20\x02\x58\x02\x58", 600},
      {600, false, "\x14\x00\x01\x00\x00\x08\x00\x08\x02\x58\x02\x58", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolution) + " dpi" + (c.scale ? "" : ", patterns unscaled"));
    const std::string vector = Job(TRV_DRIVER_DATA_FILE, 1, c.resolution, c.scale);
    EXPECT_NE(vector.find(std::string(c.header, 12)), std::string::npos);
    const int period = c.scale ? 8 * c.rasterResolution / 150 : 8;
    // A 1200-dpi job places its 600-dpi raster in 1200-dpi units, which the reader does not
    // rebuild: its raster pages are measured on the rendered page.
    if (c.resolution == 1200) continue;
    for (int mode : {2, 3}) {
      SCOPED_TRACE("render mode " + std::to_string(mode));
      const std::string job = Job(TRV_DRIVER_DATA_FILE, mode, c.resolution, c.scale);
      // Letter at the raster's resolution; the hatches are the page's only ink.
      const int r = c.rasterResolution;
      const rasterpages::Geometry letter = {r * 17 / 2, r * 11, 0, 0};
      std::vector<rasterpages::Page> pages;
      std::string error;
      ASSERT_TRUE(rasterpages::ReadPages(job, letter, &pages, &error)) << error;
      ASSERT_EQ(pages.size(), 1u);
      const rasterpages::Page& page = pages[0];
      const int margin = r / 6;  // the printable area's top left, a sixth of an inch in
      auto inked = [&](int x, int y) { return page.Ink(x + margin, y + margin); };
      const Measured horizontal = Measure(At(kHorizontal, r), false, inked);
      EXPECT_EQ(horizontal.repeat.period, period);
      EXPECT_EQ(horizontal.repeat.dark, period / 4);
      EXPECT_NEAR(horizontal.ink, kHorizontalInk, 0.02);
      const Measured vertical = Measure(At(kVertical, r), true, inked);
      EXPECT_EQ(vertical.repeat.period, period);
      EXPECT_NEAR(vertical.ink, kVerticalInk, 0.02);
      const Measured cross = Measure(At(kCross, r), false, inked);
      EXPECT_NEAR(cross.ink, kCrossInk, 0.03);
    }
  }
}

// A region painted with a hatch (DrvPaint) on a raster page is hatched as a fill of the same
// figure is: at the printer's pattern size from the page's origin, on through the band's end,
// not in the engine's own 8 x 8 dots.
TEST_F(BandHatchPagesTest, PclFiveRasterPagesPaintHatchedRegionsAsTheyFill) {
  constexpr int kPeriod = 32;  // 8/150 inch at 600 dpi
  for (int mode : {2, 3}) {
    SCOPED_TRACE("render mode " + std::to_string(mode));
    std::vector<rasterpages::Page> pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(Job(TRV_DRIVER_DATA_FILE, mode, 600, true, "", true), {5100, 6600, 0, 0}, &pages,
                                       &error))
        << error;
    ASSERT_EQ(pages.size(), 1u);
    const rasterpages::Page& page = pages[0];
    auto inked = [&](int x, int y) { return page.Ink(x + 100, y + 100); };
    const Measured horizontal = Measure(kHorizontal, false, inked);
    EXPECT_EQ(horizontal.repeat.period, kPeriod);
    EXPECT_EQ(horizontal.repeat.dark, kPeriod / 4);
    EXPECT_NEAR(horizontal.ink, kHorizontalInk, 0.02);
    const Measured vertical = Measure(kVertical, true, inked);
    EXPECT_EQ(vertical.repeat.period, kPeriod);
    EXPECT_EQ(vertical.repeat.dark, kPeriod / 4);
    const Measured cross = Measure(kCross, false, inked);
    EXPECT_NEAR(cross.ink, kCrossInk, 0.03);
  }
}

// A page printed at half size: the vector pages' printer (PostScript) and pattern (PCL 5e) put
// the hatch lines half as far apart as on the page printed whole, and the raster pages, whose
// bands are the sheet's pixels, draw them as far apart as that too, not at the whole page's
// spacing.
TEST_F(BandHatchPagesTest, HalfSizePageHatchesRepeatAtHalfTheirSpacingInEveryMode) {
  auto half = [](const Box& b) { return Box{b.left / 2, b.top / 2, b.right / 2, b.bottom / 2}; };
  constexpr int kPeriod = 16;  // 8/150 inch at 600 dpi, halved
  for (int mode : {1, 2}) {
    SCOPED_TRACE("PostScript, render mode " + std::to_string(mode));
    ghostscript::Options options;
    options.resolution = 600;
    ghostscript::Result result = ghostscript::Run(Job(TRV_DRIVER_DATA_FILE_PS, mode, 600, true, "scale=50"), options);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& page = result.pages[0];
    const auto inked = GhostscriptInked(page);
    const Measured horizontal = Measure(half(kHorizontal), false, inked);
    EXPECT_EQ(horizontal.repeat.period, kPeriod);
    EXPECT_EQ(horizontal.repeat.dark, kPeriod / 4);
    EXPECT_NEAR(horizontal.ink, kHorizontalInk, 0.03);
    const Measured vertical = Measure(half(kVertical), true, inked);
    EXPECT_EQ(vertical.repeat.period, kPeriod);
    EXPECT_NEAR(vertical.ink, kVerticalInk, 0.03);
  }
  // PCL 5e: the vector page's pattern is 16 dots a side; the raster page repeats as often.
  const std::string vector = Job(TRV_DRIVER_DATA_FILE, 1, 600, true, "scale=50");
  EXPECT_NE(vector.find(std::string("\x14\x00\x01\x00\x00\x10\x00\x10\x02\x58\x02\x58", 12)), std::string::npos);
  // At 31 % a pattern pixel covers 1.24 dots: the pattern is 10 dots a side, as the printers that
  // scale the page themselves draw it, not 8 of a pixel rounded to one dot.
  const std::string third = Job(TRV_DRIVER_DATA_FILE, 1, 600, true, "scale=31");
  EXPECT_NE(third.find(std::string("\x14\x00\x01\x00\x00\x0A\x00\x0A\x02\x58\x02\x58", 12)), std::string::npos);
  SCOPED_TRACE("PCL 5e, render mode 2");
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(
      rasterpages::ReadPages(Job(TRV_DRIVER_DATA_FILE, 2, 600, true, "scale=50"), {5100, 6600, 0, 0}, &pages, &error))
      << error;
  ASSERT_EQ(pages.size(), 1u);
  const rasterpages::Page& page = pages[0];
  auto inked = [&](int x, int y) { return page.Ink(x + 100, y + 100); };
  const Measured horizontal = Measure(half(kHorizontal), false, inked);
  EXPECT_EQ(horizontal.repeat.period, kPeriod);
  EXPECT_EQ(horizontal.repeat.dark, kPeriod / 4);
  const Measured vertical = Measure(half(kVertical), true, inked);
  EXPECT_EQ(vertical.repeat.period, kPeriod);
  EXPECT_NEAR(vertical.ink, kVerticalInk, 0.03);
}

// PCL XL: the vector page's pattern is the 8 x 8 hatch drawn 8/150 inch wide, at each
// resolution, and 8 dots wide without Scale Patterns.
TEST_F(BandHatchPagesTest, PclXlPatternIsEightHundredFiftiethsOfAnInch) {
  struct Case {
    int resolution;
    bool scale;
    int side;
  };
  const Case cases[] = {{300, true, 16}, {600, true, 32}, {1200, true, 64}, {600, false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolution) + " dpi" + (c.scale ? "" : ", patterns unscaled"));
    const pclxl_test::Decoded decoded = pclxl_test::Decode(Job(TRV_DRIVER_DATA_FILE_PCLXL, 1, c.resolution, c.scale));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    int patterns = 0;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind != pclxl_test::Record::kOperator || record.tag != 0xB3) continue;  // BeginRastPattern
      ++patterns;
      const pclxl_test::Attribute* width = record.Find(0x6C);   // SourceWidth
      const pclxl_test::Attribute* height = record.Find(0x6B);  // SourceHeight
      const pclxl_test::Attribute* size = record.Find(0x67);    // DestinationSize
      ASSERT_TRUE(width && height && size);
      EXPECT_EQ(width->values, std::vector<double>{8});
      EXPECT_EQ(height->values, std::vector<double>{8});
      EXPECT_EQ(size->values, (std::vector<double>{double(c.side), double(c.side)}));
    }
    EXPECT_EQ(patterns, 3);
  }
}

}  // namespace
