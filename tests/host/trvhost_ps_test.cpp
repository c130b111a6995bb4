// trvhost with the PostScript variant of the model's driver data file: an empty page goes out as a
// PJL-framed PostScript job that Ghostscript runs cleanly; PostScript passed through lands on the
// page in place, also on a landscape page chosen through trvsettings and with two pages a sheet;
// the sample job's lines and filled, outlined and clipped figures land where the script put them,
// and so do its hatched square, its two bitmaps and its two lines of text; a table of jobs a reader
// once tripped on (pass-through data without a final line end or ending in a comment, a dash array
// of zeros, a black XOR fill, two copies, the document structure) prints every page; data passed
// through under N-up is placed in its cell and clipped to it; with the colour variant, colour
// pictures and fills print in their colours through every image data path.
#include "tests/support/colour_pictures.h"
#include "tests/support/ghostscript.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The sample job, played from the root of the source tree as scripts/print-sample plays it; on
// failure *job holds what trvhost said.
bool PlaySample(const TempDir& dir, std::string* job, const std::string& devmode = "") {
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir.File("sample.prn");
  const std::string command = "cd '" + root + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' --clock 1767225600000 " +
                              (devmode.empty() ? std::string() : "--devmode '" + devmode + "' ") +
                              "tools/trvhost/sample.trv '" + out + "'";
  const bool ran = Runs(command, dir.File("stderr"));
  *job = FileBytes(ran ? out : dir.File("stderr"));
  return ran;
}

// Plays the script with the PostScript variant, or the data file given (and the DEVMODE when
// given); answers the job.
std::string Play(const TempDir& dir, const std::string& script, const std::string& devmode = "",
                 const std::string& data = TRV_DRIVER_DATA_FILE_PS) {
  const std::string scriptPath = dir.File("job.trv");
  std::ofstream(scriptPath, std::ios::binary) << script;
  const std::string out = dir.File("job.prn");
  std::string command = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY + "' --data '" + data +
                        "' --clock 1767323045000 ";
  if (!devmode.empty()) command += "--devmode '" + devmode + "' ";
  command += "'" + scriptPath + "' '" + out + "'";
  EXPECT_TRUE(Runs(command, dir.File("stderr"))) << FileBytes(dir.File("stderr"));
  return FileBytes(out);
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
    "escape code=19 data=\"\\x17\\0"
    "0 0 3000 300 rectfill\\r\\n\"\n"
    "send-page\nend-doc\n";

TEST(TrvHostPostScript, PassedThroughPostScriptLandsInPlaceOnPortraitAndLandscapePages) {
  TempDir dir("trvhostpspass");
  const std::string devmode = dir.File("landscape.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + devmode +
                       "' orientation=landscape paper=A4",
                   dir.File("settings-errors")))
      << FileBytes(dir.File("settings-errors"));
  // Two pages a sheet: the N-up filter's frame flags do not keep PostScript from passing.
  const std::string twoUp = dir.File("twoup.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + twoUp +
                       "' pages-per-sheet=2",
                   dir.File("settings-errors")))
      << FileBytes(dir.File("settings-errors"));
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
  std::string job;
  ASSERT_TRUE(PlaySample(dir, &job)) << job;
  ghostscript::Result result = ghostscript::Run(job);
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
    EXPECT_EQ(page.Gray(probe.x, probe.y) < 250, probe.ink) << probe.name << ": grey " << page.Gray(probe.x, probe.y);
  }
  // The two text lines, the TrueType one as a Type 42 font and the resident one selected by
  // name: ink in each line's box (device x 300..2000, baseline - 75..baseline), and blank where
  // the boxes end.
  EXPECT_NE(job.find("Type42DictBegin fontstring"), std::string::npos);
  EXPECT_NE(job.find("t42newfontname t42mF"), std::string::npos);
  EXPECT_NE(job.find("(Courier000) DF "), std::string::npos);
  auto inked = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += page.Gray(x, y) < 160;
    return count;
  };
  for (int baseline : {4300, 4500}) {
    const int top = 12 + (baseline - 75) * 12 / 100;
    const int bottom = 13 + baseline * 12 / 100;
    EXPECT_GT(inked(48, top, 252, bottom), 100) << "text at " << baseline;
    EXPECT_EQ(inked(400, top, 500, bottom), 0) << "past the text at " << baseline;
  }
}

// The sample job's raster output at 144 dpi, where device (x, y) of the 600-dpi job lies at pixel
// (24 + 0.24 x, 24 + 0.24 y): the hatch's lines, four device pixels wide, stay visible.
TEST(TrvHostPostScript, SampleJobHatchAndBitmapsLandInPlace) {
  TempDir dir("trvhostpsraster");
  std::string job;
  ASSERT_TRUE(PlaySample(dir, &job)) << job;
  ghostscript::Options options;
  options.resolution = 144;
  ghostscript::Result result = ghostscript::Run(job, options);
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

// The document structure as a DSC reader takes it: every "%%" comment starts its line (the page
// reports "(%%[...]%%) =" are strings, not comments), the bounding box is deferred to the
// trailer, which gives four numbers, and "%%Pages:" counts the "%%Page:" comments.
std::string DscFault(const std::string& job) {
  const size_t start = job.find("%!PS-Adobe-3.0");
  const size_t end = job.find("%%EOF", start);
  if (start == std::string::npos || end == std::string::npos) return "no PostScript document";
  int pages = 0;
  int declaredPages = -1;
  bool deferredBox = false;
  std::string trailerBox;
  size_t at = start;
  while (at < end) {
    size_t stop = job.find('\n', at);
    if (stop == std::string::npos || stop > end) stop = end;
    std::string line = job.substr(at, stop - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = stop + 1;
    const size_t comment = line.find("%%");
    if (comment != std::string::npos && comment != 0 && line.rfind("(%%[", 0) != 0)
      return "a DSC comment inside the line \"" + line + "\"";
    if (line.rfind("%%Page: ", 0) == 0) ++pages;
    if (line.rfind("%%Pages: ", 0) == 0 && line != "%%Pages: (atend)") declaredPages = std::atoi(line.c_str() + 9);
    if (line == "%%BoundingBox: (atend)")
      deferredBox = true;
    else if (line.rfind("%%BoundingBox: ", 0) == 0)
      trailerBox = line.substr(15);
  }
  if (!deferredBox) return "no deferred bounding box";
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  if (std::sscanf(trailerBox.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1) != 4 || x1 <= x0 || y1 <= y0)
    return "a trailer bounding box of \"" + trailerBox + "\"";
  if (declaredPages != pages) return "%%Pages: " + std::to_string(declaredPages) + " for " + std::to_string(pages);
  return "";
}

std::vector<std::string> Reports(int pages) {
  std::vector<std::string> reports;
  for (int page = 1; page <= pages; ++page) reports.push_back("%%[Page: " + std::to_string(page) + "]%%");
  reports.push_back("%%[LastPage]%%");
  return reports;
}

// Jobs that an interpreter once stopped, or printed wrong while answering success, each played
// by trvhost and run by Ghostscript: every page prints, without an error, as the script drew it.
// Probes are at 72 dpi, where device (x, y) of a Letter page lies at (12 + 0.12 x, 12 + 0.12 y).
TEST(TrvHostPostScript, JobsThatOnceTrippedTheReaderPrintEveryPage) {
  TempDir dir("trvhostpstable");
  const std::string twoCopies = dir.File("copies.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" +
                       twoCopies + "' copies=2",
                   dir.File("settings-errors")))
      << FileBytes(dir.File("settings-errors"));
  struct Probe {
    int x, y;
    bool ink;
  };
  struct Case {
    const char* name;
    std::string script;
    std::string devmode;
    int pages;
    std::vector<Probe> probes;  // on the first page
    std::vector<std::string> present, absent;
    int copies = 1;  // rasters Ghostscript makes of each page
  };
  // A bar of device pixels 0..3000 x 0..300 (points 12..372 x 12..48) passed through.
  const std::string bar = "0 0 3000 300 rectfill";
  const Case cases[] = {
      {"pass-through without a final line end",
       "start-doc name=T\nstart-page\nescape code=19 data=\"\\x15\\0" + bar +
           "\"\n"
           "path points=\"300,1200 1500,1200 1500,2000 300,2000\" close fill=0\nsend-page\n"
           "start-page\nescape code=19 data=\"\\x15\\0" +
           bar + "\"\nsend-page\nend-doc\n",
       "",
       2,
       {{100, 30, true}, {100, 200, true}, {100, 60, false}},
       {bar + "\r\n"},
       {}},
      {"pass-through ending in a comment",
       "start-doc name=T\nstart-page\nescape code=19 data=\"\\x24\\0" + bar +
           "\\r\\n%%EndDocument\"\n"
           "send-page\nstart-page\nescape code=19 data=\"\\x24\\0" +
           bar +
           "\\r\\n%%EndDocument\"\n"
           "send-page\nend-doc\n",
       "",
       2,
       {{100, 30, true}, {100, 60, false}},
       {"%%EndDocument\r\n"},
       {}},
      {"dash array of zeros draws solid",
       "start-doc name=T\nstart-page\npath points=\"300,400 4500,400\" pen=0 width=12 style=\"0,0\"\n"
       "send-page\nend-doc\n",
       "",
       1,
       {{100, 60, true}, {500, 60, true}, {100, 66, false}},
       {"[]W\r\n"},
       {}},
      {"black XOR fill leaves the page",
       "start-doc name=T\nstart-page\n"
       "path points=\"300,1200 1500,1200 1500,2000 300,2000\" close fill=0\n"
       "path points=\"300,1200 2500,1200 2500,2000 300,2000\" close fill=0 mix=0x0707\n"
       "send-page\nend-doc\n",
       "",
       1,
       {{100, 200, true}, {250, 200, false}},
       {"90 R3\r\n"},
       {}},
      {"two copies asked once",
       "start-doc name=T\nstart-page\nsend-page\nend-doc\n",
       twoCopies,
       1,
       {},
       {"/NumCopies 2\r\n"},
       {"QTY="},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = Play(dir, c.script, c.devmode);
    for (const std::string& text : c.present) EXPECT_NE(job.find(text), std::string::npos) << text;
    for (const std::string& text : c.absent) EXPECT_EQ(job.find(text), std::string::npos) << text;
    EXPECT_EQ(DscFault(job), "");
    ghostscript::Result result = ghostscript::Run(job);
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, Reports(c.pages)) << result.output;
    ASSERT_EQ(result.pages.size(), size_t(c.pages * c.copies));
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(result.pages[0].Gray(probe.x, probe.y) < 128, probe.ink)
          << probe.x << "," << probe.y << " grey " << result.pages[0].Gray(probe.x, probe.y);
    }
  }
}

// Two pages a sheet: data passed through on either page lands in that page's cell just as a
// figure drawn on the other page lands in its own, and the page matrix of the sheet goes out
// once for each cell and frame rather than again before the first mark.
TEST(TrvHostPostScript, PassThroughUnderNupIsPlacedInItsCell) {
  TempDir dir("trvhostpsnup");
  const std::string twoUp = dir.File("twoup.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + twoUp +
                       "' pages-per-sheet=2",
                   dir.File("settings-errors")))
      << FileBytes(dir.File("settings-errors"));
  const std::string passed = "escape code=19 data=\"\\x15\\00 0 3000 300 rectfill\"\n";
  const std::string drawn = "path points=\"0,0 3000,0 3000,300 0,300\" close fill=0\n";
  for (bool passedFirst : {true, false}) {
    SCOPED_TRACE(passedFirst ? "passed through in the first cell" : "passed through in the second cell");
    const std::string job =
        Play(dir,
             "start-doc name=T\nstart-page\n" + (passedFirst ? passed : drawn) + "send-page\nstart-page\n" +
                 (passedFirst ? drawn : passed) + "send-page\nend-doc\n",
             twoUp);
    EXPECT_EQ(DscFault(job), "");
    ghostscript::Result result = ghostscript::Run(job);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& sheet = result.pages[0];
    ASSERT_EQ(sheet.width, 792);
    // The two cells lie side by side, the second 385 points right of the first: each holds one
    // bar, at the same place in its cell, and nothing lies between them.
    auto inked = [&](int left, int right) {
      int count = 0;
      for (int y = 0; y < sheet.height; y += 2) {
        for (int x = left; x < right; x += 2) count += sheet.Gray(x, y) < 128 ? 1 : 0;
      }
      return count;
    };
    const int first = inked(0, 380);
    const int second = inked(385, 765);
    EXPECT_GT(first, 500);
    EXPECT_NEAR(first, second, first / 20);
    int differing = 0;
    for (int y = 0; y < sheet.height; y += 2) {
      for (int x = 0; x < 380; x += 2) differing += (sheet.Gray(x, y) < 128) != (sheet.Gray(x + 385, y) < 128) ? 1 : 0;
    }
    EXPECT_LT(differing, first / 10);
  }
}

// Two pages a sheet, one of which passes through a block larger than its page: the block is
// clipped to its page as the page's own drawing is, so it fills its cell and nothing beyond it,
// neither the sheet's margins nor the other cell, which holds only its page's bar.  The bar marks
// where a page's printable area starts in its cell and, by its length (3000 device pixels), the
// cells' scale: the page's printable area is 4900 x 6400 device pixels.
TEST(TrvHostPostScript, PassThroughUnderNupIsClippedToItsCell) {
  TempDir dir("trvhostpsnupclip");
  const std::string twoUp = dir.File("twoup.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + twoUp +
                       "' pages-per-sheet=2",
                   dir.File("settings-errors")))
      << FileBytes(dir.File("settings-errors"));
  const std::string passed = "escape code=19 data=\"\\x1e\\0-1000 -1000 8000 9000 rectfill\"\n";
  const std::string drawn = "path points=\"0,0 3000,0 3000,300 0,300\" close fill=0\n";
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
  };
  for (bool passedFirst : {true, false}) {
    SCOPED_TRACE(passedFirst ? "passed through in the first cell" : "passed through in the second cell");
    const std::string job =
        Play(dir,
             "start-doc name=T\nstart-page\n" + (passedFirst ? passed : drawn) + "send-page\nstart-page\n" +
                 (passedFirst ? drawn : passed) + "send-page\nend-doc\n",
             twoUp);
    ghostscript::Result result = ghostscript::Run(job);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& sheet = result.pages[0];
    ASSERT_EQ(sheet.width, 792);
    // The ink of each half of the sheet (the cells lie side by side, 385 points apart).
    Box halves[2];
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        if (sheet.Gray(x, y) >= 128) continue;
        Box& box = halves[x < sheet.width / 2 ? 0 : 1];
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
    }
    const Box& block = halves[passedFirst ? 0 : 1];
    const Box& bar = halves[passedFirst ? 1 : 0];
    ASSERT_GT(bar.count, 0);
    ASSERT_GT(block.count, 0);
    // The bar alone in its cell: a solid box 10 times as long as it is high.
    EXPECT_EQ(bar.count, bar.Width() * bar.Height());
    EXPECT_NEAR(bar.Width(), 10 * bar.Height(), 10);
    // The block: a solid box where the other page's printable area lies in its own cell.
    EXPECT_EQ(block.count, block.Width() * block.Height());
    EXPECT_NEAR(block.left, bar.left + (passedFirst ? -385 : 385), 2);
    EXPECT_NEAR(block.top, bar.top, 1);
    EXPECT_NEAR(block.Width(), bar.Width() * 4900 / 3000, 2);
    EXPECT_NEAR(block.Height(), bar.Width() * 6400 / 3000, 2);
  }
}

// The colour variant of the PostScript model through each of its image data paths: a colour
// photograph and a chart of coloured stripes (24-bit pictures, stretched six and ten times), the
// chart again as an 8-bit run-length picture (an indexed image with its palette) and an orange
// fill, rendered by Ghostscript.  Each image header names its compression and data encoding
// (0 h c x AQ: c 1 run-length, 0 raw; x 2 ASCII85, 0 8-bit, 1 hex), and every picture prints in
// its colours; asked for grey (296 = 1) the page is all neutral.  At 72 dpi device (x, y) lies
// at (12 + 0.12 x, 12 + 0.12 y): the photograph covers points 48..192 x 48..156, the charts
// 48..192 and 228..372 x 192..288 (stripes 12 points wide), the fill 48..192 x 312..408.
TEST(TrvHostPostScript, ColourPicturesPrintThroughEveryDataPath) {
  TempDir dir("trvhostpscolour");
  ASSERT_TRUE(colour_pictures::WritePictures(dir.Path()));
  const std::string script =
      "start-doc name=C\nstart-page\n"
      "bitmap file=\"photo.png\" x=300 y=300 w=1200 h=900\n"
      "bitmap file=\"chart.png\" x=300 y=1500 w=1200 h=800\n"
      "bitmap file=\"chart.png\" x=1800 y=1500 w=1200 h=800 rle=8\n"
      "path points=\"300,2500 1500,2500 1500,3300 300,3300\" close fill=0xFF8000\n"
      "send-page\nend-doc\n";
  struct Case {
    const char* name;
    std::vector<std::string> choices;  // trvsettings key paths
    std::string header;                // the photograph's and the 24-bit chart's "c x AQ"
    bool colour;
  };
  const Case cases[] = {
      {"ASCII85 run-length (the model's)", {}, "1 2 AQ", true},
      {"8-bit run-length", {"362/574=0"}, "1 0 AQ", true},
      {"hex raw", {"362/580=0"}, "0 1 AQ", true},
      {"8-bit raw", {"362/574=0", "362/580=0"}, "0 0 AQ", true},
      {"grey", {"364/296=1"}, "1 2 AQ", false},
  };
  using colour_pictures::Rgb;
  auto near = [](const std::vector<int>& got, const Rgb& want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(got[size_t(i)] - want[size_t(i)]) > 8) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string devmode;
    if (!c.choices.empty()) {
      devmode = dir.File("choices.dm");
      std::string command = std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS_COLOUR +
                            "' '" + devmode + "'";
      for (const std::string& choice : c.choices) command += " " + choice;
      ASSERT_TRUE(Runs(command, dir.File("settings-errors"))) << FileBytes(dir.File("settings-errors"));
    }
    const std::string job = Play(dir, script, devmode, TRV_DRIVER_DATA_FILE_PS_COLOUR);
    EXPECT_NE(job.find("0 150 " + c.header + "\r\n"), std::string::npos);
    EXPECT_NE(job.find("0 80 " + c.header + "\r\n"), std::string::npos);
    EXPECT_NE(job.find(c.colour ? "/ProcessColorModel /DeviceCMYK" : "/ProcessColorModel /DeviceGray"),
              std::string::npos);
    // The indexed chart: an RGB palette of 256 entries in colour, the grey of each in grey.
    EXPECT_NE(job.find(c.colour ? "1 8 <" : "0 8 <"), std::string::npos);
    ghostscript::Result result = ghostscript::Run(job);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& page = result.pages[0];
    // Probes in the middle of source pixels: the photograph's at (48 + 0.72 (x + 0.5), ...).
    std::vector<std::pair<std::pair<int, int>, Rgb>> probes;
    for (int sx : {20, 100, 180}) {
      for (int sy : {20, 75, 130}) {
        probes.push_back({{48 + (sx * 72 + 36) / 100, 48 + (sy * 72 + 36) / 100}, colour_pictures::Photo(sx, sy)});
      }
    }
    for (int stripe = 0; stripe < 4; ++stripe) {
      const Rgb colour = colour_pictures::Chart(stripe * 10 + 5, 0);
      probes.push_back({{48 + 12 * stripe + 6, 240}, colour});
      probes.push_back({{228 + 12 * stripe + 6, 240}, colour});
    }
    probes.push_back({{120, 360}, Rgb{255, 128, 0}});
    for (const auto& probe : probes) {
      const std::vector<int> got = page.At(probe.first.first, probe.first.second);
      SCOPED_TRACE(std::to_string(probe.first.first) + "," + std::to_string(probe.first.second) + " is " +
                   std::to_string(got[0]) + " " + std::to_string(got[1]) + " " + std::to_string(got[2]));
      if (c.colour) {
        EXPECT_TRUE(near(got, probe.second));
      } else {
        EXPECT_TRUE(got[0] == got[1] && got[1] == got[2]);
      }
    }
    EXPECT_TRUE(page.IsWhite(300, 100));  // beside the pictures
  }
}

// The sample's two lines of text: DejaVu Sans goes as a Type 42 font whose glyphs are put into
// its strings before the show, DejaVu Sans Mono as the printer's Courier re-encoded with the
// Windows Latin 1 names.  Each line moves to its start, selects its font with DF and is
// shown; both land inked in their boxes (12 + 0.12 x, 12 + 0.12 y points at 72 dpi, the
// glyphs reaching about 75 pixels above the baseline).
TEST(TrvHostPostScript, SampleJobTextLinesPrint) {
  TempDir dir("trvhostpstext");
  std::string job;
  ASSERT_TRUE(PlaySample(dir, &job)) << job;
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
  // The Type 42 definition, its glyphs and its selection, all ahead of the TrueType line's show.
  const size_t trueTypeShow = job.find("XS\r\n", job.find("300 4300 Q\r\n"));
  for (const char* part :
       {"/Type42DictBegin", "Type42DictBegin fontstring", "t42newfontname t42mF\r\n", " exch putinterval \r\n"}) {
    EXPECT_LT(job.find(part), trueTypeShow) << part;
  }
  EXPECT_EQ(job.find("AddImg "), std::string::npos) << "no glyph images";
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

// The ink of a page rectangle (left, top, right, bottom in page pixels) cropped to its box, one
// flag a pixel, rows from the top; flipped left to right or top to bottom when asked.
struct InkPatch {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<bool> ink;
};
InkPatch InkIn(const ghostscript::Page& page, int left, int top, int right, int bottom, bool flipX = false,
               bool flipY = false) {
  InkPatch patch;
  int minX = right, minY = bottom, maxX = left - 1, maxY = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!page.IsBlack(x, y)) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < minX) return patch;
  patch = {minX, minY, maxX - minX + 1, maxY - minY + 1, {}};
  for (int r = 0; r < patch.height; ++r) {
    for (int col = 0; col < patch.width; ++col) {
      const int x = flipX ? maxX - col : minX + col;
      const int y = flipY ? maxY - r : minY + r;
      patch.ink.push_back(page.IsBlack(x, y));
    }
  }
  return patch;
}

// Of the pixels inked in either patch (laid on each other at their top left), the share inked in
// both; 0 when their sizes differ by more than a pixel.
double Overlap(const InkPatch& a, const InkPatch& b) {
  if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1) return 0;
  int both = 0, either = 0;
  for (int r = 0; r < std::min(a.height, b.height); ++r) {
    for (int col = 0; col < std::min(a.width, b.width); ++col) {
      const bool inA = a.ink[size_t(r * a.width + col)], inB = b.ink[size_t(r * b.width + col)];
      both += inA && inB;
      either += inA || inB;
    }
  }
  return either == 0 ? 0 : double(both) / either;
}

// Mirrored text (trvhost's mirror=, a flipping world transform) goes in a Type 42 font whose
// font matrix holds the mirror: under Ghostscript the line mirrored left to right is the upright
// line flipped and lies left of its start, the one mirrored top to bottom hangs below its
// baseline, and the one mirrored both ways is the upright line turned half round.
TEST(TrvHostPostScript, MirroredTextPrintsMirrored) {
  TempDir dir("trvhostpsmirror");
  // 400 pixels an em at 600 dpi; page pixels at 150 dpi are (device + 100) / 4.
  const std::string job = Play(dir,
                               "start-doc name=Mirror\nstart-page\n"
                               "text \"Rg\" x=400 y=1000 size=400\n"
                               "text \"Rg\" x=4400 y=1000 size=400 mirror=x\n"
                               "text \"Rg\" x=400 y=2000 size=400 mirror=y\n"
                               "text \"Rg\" x=4400 y=3600 size=400 mirror=xy\n"
                               "send-page\nend-doc\n");
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(job.find("AddImg"), std::string::npos) << "outlines, no glyph images";
  ghostscript::Options options;
  options.resolution = 150;
  ghostscript::Result result = ghostscript::Run(job, options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& page = result.pages[0];
  auto px = [](int device) { return (device + 100) / 4; };
  const InkPatch upright = InkIn(page, px(300), px(500), px(1200), px(1200));
  ASSERT_GT(upright.width, 40);
  const struct {
    const char* what;
    int left, top, right, bottom;  // device pixels around the line
    bool flipX, flipY;
    int inkRight;  // the ink ends left of it (device pixels); -1: not checked
    int inkBelow;  // the capitals hang down to it at least: below the baseline; -1: not checked
  } mirrored[] = {
      {"left to right", 3400, 500, 4500, 1200, true, false, 4400, -1},
      {"top to bottom", 300, 1800, 1200, 2500, false, true, -1, 2250},
      {"both ways", 3400, 3400, 4500, 4100, true, true, 4400, 3850},
  };
  for (const auto& m : mirrored) {
    SCOPED_TRACE(m.what);
    const InkPatch patch = InkIn(page, px(m.left), px(m.top), px(m.right), px(m.bottom), m.flipX, m.flipY);
    EXPECT_GT(Overlap(patch, upright), 0.9);
    if (m.inkRight >= 0) {
      EXPECT_LE(patch.left + patch.width, px(m.inkRight) + 1);
    }
    if (m.inkBelow >= 0) {
      EXPECT_GE(patch.top + patch.height, px(m.inkBelow));
    }
  }
}

// The sample with the bitmap-font mode a user sets to 2 (job value 570): DejaVu Sans goes as a
// Type 1 font built from its outlines instead, and still prints.
TEST(TrvHostPostScript, SampleJobTextInAType1Font) {
  TempDir dir("trvhostpstype1");
  const std::string devmode = dir.File("type1.dm");
  ASSERT_TRUE(Runs(std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + TRV_DRIVER_DATA_FILE_PS + "' '" + devmode +
                       "' 364/570=2",
                   dir.File("stderr")))
      << FileBytes(dir.File("stderr"));
  std::string job;
  ASSERT_TRUE(PlaySample(dir, &job, devmode)) << job;
  // The font procedures, then the font, its Private shell and its glyphs in eexec parts, before
  // the line that selects it; no glyph images.
  const size_t procedures = job.find("/DefineNewType1Font {");
  // DejaVu Sans has 2048 units an em; its first block is block 0.
  const size_t defined = job.find("\r\n2048 0 ");
  const size_t glyphs = job.find("\ncurrentfile eexec\r\n");
  ASSERT_NE(procedures, std::string::npos);
  ASSERT_NE(defined, std::string::npos);
  ASSERT_NE(glyphs, std::string::npos);
  EXPECT_LT(procedures, defined);
  EXPECT_EQ(job.find(" DefineNewType1Font\r\n", defined) + 19, job.find("\r\n", defined + 2));
  EXPECT_LT(defined, glyphs);
  EXPECT_LT(glyphs, job.find("300 4300 Q\r\n"));
  EXPECT_NE(job.find(" t1mF \r\n", defined), std::string::npos);
  EXPECT_EQ(job.find("] AddImg"), std::string::npos);
  EXPECT_EQ(job.find(" DefineNewFont /F"), std::string::npos);
  ghostscript::Result result = ghostscript::Run(job);
  ASSERT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pageReports, kOnePage) << result.output;
}

}  // namespace
