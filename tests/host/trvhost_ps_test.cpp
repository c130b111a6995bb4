// trvhost with the PostScript variant of the model's driver data file: an empty page goes out as a
// PJL-framed PostScript job that Ghostscript runs cleanly; PostScript passed through lands on the
// page in place, also on a landscape page chosen through trvsettings and with two pages a sheet;
// the sample job's lines and filled, outlined and clipped figures land where the script put them,
// and so do its hatched square, its two bitmaps and its two lines of text.
#include "tests/support/ghostscript.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Runs(const std::string& command, const std::string& errors) {
  const int raw = std::system((command + " >/dev/null 2>'" + errors + "'").c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Plays the script with the PostScript variant (and the DEVMODE when given); answers the job.
std::string Play(const TempDir& dir, const std::string& script, const std::string& devmode = "") {
  const std::string scriptPath = dir.File("job.trv");
  std::ofstream(scriptPath, std::ios::binary) << script;
  const std::string out = dir.File("job.prn");
  std::string command = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY + "' --data '" +
                        TRV_DRIVER_DATA_FILE_PS + "' --clock 1767323045000 ";
  if (!devmode.empty()) command += "--devmode '" + devmode + "' ";
  command += "'" + scriptPath + "' '" + out + "'";
  EXPECT_TRUE(Runs(command, dir.File("stderr"))) << ReadFile(dir.File("stderr"));
  return ReadFile(out);
}

const std::vector<std::string> kOnePage = {"%%[Page: 1]%%", "%%[LastPage]%%"};

TEST(TrvHostPostScript, EmptyPageIsAFramedPostScriptJob) {
  TempDir dir("trvhostps");
  const std::string job = Play(dir, "start-doc name=Empty\nstart-page\nsend-page\nend-doc\n");
  const std::string enter = "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
  const size_t entered = job.find(enter);
  ASSERT_NE(entered, std::string::npos);
  EXPECT_EQ(job.substr(entered + enter.size(), 16), "%!PS-Adobe-3.0\r\n");
  EXPECT_NE(job.find("%%Title: Empty\r\n"), std::string::npos);
  EXPECT_NE(job.find("\x1b%-12345X@PJL EOJ NAME=\"Empty\"\r\n"), std::string::npos);

  ghostscript::Result result = ghostscript::Run(job);
  EXPECT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pageReports, kOnePage) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_EQ(result.pages[0].width, 612);
  EXPECT_EQ(result.pages[0].height, 792);
}

// A bar 3000 x 300 device pixels (360 x 36 points at 600 dpi) passed through at the printable
// area's corner, 1/6 inch (12 points) in from the paper's edges.
const char kBarScript[] =
    "start-doc name=Bar\nstart-page\n"
    "escape code=19 data=\"\\x17\\0" "0 0 3000 300 rectfill\\r\\n\"\n"
    "send-page\nend-doc\n";

TEST(TrvHostPostScript, PassedThroughPostScriptLandsInPlaceOnPortraitAndLandscapePages) {
  TempDir dir("trvhostpspass");
  const std::string devmode = dir.File("landscape.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + devmode +
                       "' orientation=landscape paper=A4",
                   dir.File("settings-errors")))
      << ReadFile(dir.File("settings-errors"));
  // Two pages a sheet: the N-up filter's frame flags do not keep PostScript from passing.
  const std::string twoUp = dir.File("twoup.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + twoUp +
                       "' pages-per-sheet=2",
                   dir.File("settings-errors")))
      << ReadFile(dir.File("settings-errors"));
  struct Case {
    const char* name;
    std::string devmode;
    int width, height;
  };
  const Case cases[] = {{"Letter portrait", "", 612, 792}, {"A4 landscape", devmode, 842, 595}};
  const std::string twoUpJob = Play(dir, kBarScript, twoUp);
  EXPECT_NE(twoUpJob.find("0 0 3000 300 rectfill\r\n"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = Play(dir, kBarScript, c.devmode);
    ASSERT_NE(job.find("0 0 3000 300 rectfill\r\n"), std::string::npos);
    ghostscript::Result result = ghostscript::Run(job);
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, kOnePage) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& page = result.pages[0];
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    // Upright: the bar runs along the top edge from the left, inside the margins.
    EXPECT_TRUE(page.IsBlack(20, 20));
    EXPECT_TRUE(page.IsBlack(360, 40));
    EXPECT_TRUE(page.IsWhite(6, 20));    // the margin
    EXPECT_TRUE(page.IsWhite(20, 60));   // below the bar
    EXPECT_TRUE(page.IsWhite(390, 20));  // past its end
  }
}

// The sample job, played from the root of the source tree as scripts/print-sample plays it.  At
// the harness's 72 dpi a device pixel of the 600-dpi job is 0.12 point, and driver space starts at
// the printable area's corner, 12 points in: device (x, y) lies at (12 + 0.12 x, 12 + 0.12 y).
TEST(TrvHostPostScript, SampleJobFiguresLandInPlace) {
  TempDir dir("trvhostpssample");
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir.File("sample.prn");
  const std::string command = "cd '" + root + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PS +
                              "' --clock 1767225600000 tools/trvhost/sample.trv '" + out + "'";
  ASSERT_TRUE(Runs(command, dir.File("stderr"))) << ReadFile(dir.File("stderr"));
  ghostscript::Result result = ghostscript::Run(ReadFile(out));
  ASSERT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pageReports, kOnePage) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  struct Probe {
    const char* name;
    int x, y;
    bool ink;
  };
  const Probe probes[] = {
      // The 12-pixel line at device y 400: points 60 +- 0.7.
      {"thick line", 300, 60, true},
      {"below the thick line", 300, 63, false},
      // The black rectangle, device 300..1500 x 1200..2000: points 48..192 x 156..252.
      {"rectangle, left inside", 49, 200, true},
      {"rectangle, left outside", 46, 200, false},
      {"rectangle, right inside", 190, 200, true},
      {"rectangle, right outside", 193, 200, false},
      {"rectangle, top inside", 100, 157, true},
      {"rectangle, top outside", 100, 154, false},
      {"rectangle, bottom inside", 100, 250, true},
      {"rectangle, bottom outside", 100, 254, false},
      // The grey triangle (252, 252), (348, 156), (444, 252) with its black outline.
      {"triangle inside", 348, 220, true},
      {"beside the triangle's apex", 300, 170, false},
      // The grey square 48..288 x 300..492 seen through 48..168 x 300..396 and 168..288 x 396..492.
      {"clip, first part", 100, 350, true},
      {"clip, second part", 230, 450, true},
      {"clip, square outside both parts", 230, 350, false},
      {"clip, square outside both parts below", 100, 450, false},
  };
  for (const Probe& probe : probes) {
    // The clipped square is light grey (192): anything short of white is ink.
    EXPECT_EQ(page.Gray(probe.x, probe.y) < 250, probe.ink)
        << probe.name << ": grey " << page.Gray(probe.x, probe.y);
  }
}

// The sample job's raster output at 144 dpi, where device (x, y) of the 600-dpi job lies at pixel
// (24 + 0.24 x, 24 + 0.24 y): the hatch's lines, four device pixels wide, stay visible.
TEST(TrvHostPostScript, SampleJobHatchAndBitmapsLandInPlace) {
  TempDir dir("trvhostpsraster");
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir.File("sample.prn");
  const std::string command = "cd '" + root + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PS +
                              "' --clock 1767225600000 tools/trvhost/sample.trv '" + out + "'";
  ASSERT_TRUE(Runs(command, dir.File("stderr"))) << ReadFile(dir.File("stderr"));
  ghostscript::Options options;
  options.resolution = 144;
  ghostscript::Result result = ghostscript::Run(ReadFile(out), options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  auto pixel = [](int device) { return 24 + device * 24 / 100; };
  // The share of inked pixels in a device rectangle.
  auto ink = [&](int left, int top, int right, int bottom) {
    int inked = 0;
    int all = 0;
    for (int y = pixel(top); y < pixel(bottom); ++y) {
      for (int x = pixel(left); x < pixel(right); ++x) {
        ++all;
        if (page.Gray(x, y) < 160) ++inked;
      }
    }
    return all ? double(inked) / all : 0.0;
  };
  // The hatched square, 3900..4500 x 1200..2000, has an outline of its own; inside it, the
  // cross hatch inks its lines and leaves the cells between them blank.
  const double hatch = ink(3950, 1250, 4450, 1950);
  EXPECT_GT(hatch, 0.1);
  EXPECT_LT(hatch, 0.6);
  EXPECT_EQ(ink(4550, 1250, 4700, 1950), 0.0) << "right of the hatched square";
  // The bitmap at its own size, 2800..2896 x 2400..2464: dark at its left, blank beside it.
  EXPECT_GT(ink(2800, 2410, 2830, 2454), 0.5);
  EXPECT_EQ(ink(2920, 2400, 3000, 2464), 0.0) << "right of the small bitmap";
  EXPECT_EQ(ink(2800, 2480, 2896, 2590), 0.0) << "between the bitmaps";
  // The stretched bitmap, 2800..4240 x 2600..3560: its dark left part and frame, blank around it.
  EXPECT_GT(ink(2820, 2900, 2960, 3300), 0.9);
  EXPECT_GT(ink(3400, 2605, 3600, 2640), 0.9) << "the frame's top";
  EXPECT_EQ(ink(4280, 2600, 4400, 3560), 0.0) << "right of the stretched bitmap";
  EXPECT_EQ(ink(2800, 3600, 4240, 3700), 0.0) << "below the stretched bitmap";
}

// The sample's two lines of text: DejaVu Sans goes as a Type 3 font of glyph images (the
// TrueType downloads are not built), DejaVu Sans Mono as the printer's Courier re-encoded with
// the Windows Latin 1 names.  Each line moves to its start, selects its font with DF and is
// shown; both land inked in their boxes (12 + 0.12 x, 12 + 0.12 y points at 72 dpi, the
// glyphs reaching about 75 pixels above the baseline).
TEST(TrvHostPostScript, SampleJobTextLinesPrint) {
  TempDir dir("trvhostpstext");
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir.File("sample.prn");
  const std::string command = "cd '" + root + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PS +
                              "' --clock 1767225600000 tools/trvhost/sample.trv '" + out + "'";
  ASSERT_TRUE(Runs(command, dir.File("stderr"))) << ReadFile(dir.File("stderr"));
  const std::string job = ReadFile(out);
  struct Line {
    const char* start;
    const char* selection;
  };
  const Line lines[] = {{"300 4300 Q\r\n", "/F"}, {"300 4500 Q\r\n", "(Courier000) DF "}};
  for (const Line& line : lines) {
    SCOPED_TRACE(line.start);
    const size_t at = job.find(line.start);
    ASSERT_NE(at, std::string::npos);
    const size_t selected = job.find(line.selection, at);
    const size_t df = job.find(" DF ", at);
    ASSERT_NE(selected, std::string::npos);
    ASSERT_NE(df, std::string::npos);
    EXPECT_LT(selected, df + 4);
    const size_t shown = job.find("XS\r\n", df);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_EQ(job.find(" Q\r\n", df), job.find(" Q\r\n", shown)) << "no move between the selection and the show";
  }
  EXPECT_NE(job.find("DefineNewFont"), std::string::npos);
  EXPECT_NE(job.find("AddImg"), std::string::npos);
  EXPECT_NE(job.find("mappings 0 ["), std::string::npos);

  ghostscript::Result result = ghostscript::Run(job);
  ASSERT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pageReports, kOnePage) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  auto inked = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += page.Gray(x, y) < 160;
    return count;
  };
  // Device x 300..2000, y baseline - 75..baseline: points 48..252 x (12 + 0.12 (y - 75))..(12 + 0.12 y).
  for (int baseline : {4300, 4500}) {
    SCOPED_TRACE(baseline);
    const int top = 12 + (baseline - 75) * 12 / 100;
    const int bottom = 13 + baseline * 12 / 100;
    EXPECT_GT(inked(48, top, 252, bottom), 100);
    // Nothing between the lines' glyph boxes but descenders: the line above the next one's caps.
    EXPECT_EQ(inked(48, bottom + 4, 252, bottom + 6), 0);
  }
}

}  // namespace
