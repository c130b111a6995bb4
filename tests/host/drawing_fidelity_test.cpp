// Drawings that once printed differently by model or render mode, all on one 300-dpi Letter page
// played on the five models in render modes 1 ("vectors"), 2 ("Send Graphics as Raster") and
// 3 ("Send Page as Raster"), each page read back (the tests' PCL 5e and PCL XL readers,
// Ghostscript for PostScript) and measured against the geometry itself:
// - triangles and 20-pixel lines with a vertex far off the page on every side (+-40,000 and
//   the host's largest coordinate): the part on the page leans as its edges do;
// - a 20-pixel line to the host's largest coordinate starts where it was drawn;
// - an open figure filled and stroked: its closing edge is filled, never stroked;
// - text under a later white box and a later light grey box: hidden, as the boxes hide it;
//   text nothing covers still prints; text across two bands of mode 2, a white box over its part
//   in the upper band only: hidden there, shown below; new words over a white box laid on old
//   ones: shown, the old ones hidden;
// - a cosmetic pen's dashes as long as GDI's style unit (1/25 inch), and those of one starting
//   far off the page where its start puts them;
// - a zero-length line with a 50-pixel round pen: its dot;
// - a 1,000-pixel round pen's end: round to its tip;
// - overlapping clip rectangles: their union; a clip reaching past the printable area: no ink
//   in the margin.
// Every check allows two pixels at 300 dpi (one at 150 dpi) either way.
//
// Drawing coordinates start at the printable area, 50 pixels in from the paper's top left.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kResolution = 300;
constexpr int kOffset = 50;            // the printable area's corner on the paper
constexpr double kSlack = 2.5;         // a 150-dpi pixel, give or take rounding
constexpr long long kFar = 134217727;  // the largest coordinate the host takes

// A page read back as darkness, 0 (paper) to 1 (ink), by paper pixel.
struct Sheet {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // 255 - darkness * 255
  double Darkness(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return (255 - grey[size_t(y) * size_t(width) + size_t(x)]) / 255.0;
  }
  // At a drawing coordinate.
  bool Dark(int x, int y) const { return Darkness(x + kOffset, y + kOffset) >= 0.5; }
  double MeanDarkness(int left, int top, int right, int bottom) const {
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) sum += Darkness(x + kOffset, y + kOffset);
    }
    return sum / double(std::max(1, (right - left) * (bottom - top)));
  }
  long DarkDots(int left, int top, int right, int bottom) const {
    long dots = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) dots += Dark(x, y) ? 1 : 0;
    }
    return dots;
  }
};

struct Model {
  const char* name;
  const char* data;
  enum Reader { kPcl5e, kPclXl, kPostScript } reader;
};
const Model kModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, Model::kPcl5e},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, Model::kPclXl},
    {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, Model::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, Model::kPostScript},
    {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, Model::kPostScript},
};

// A figure whose part on the page is bounded left and right by two straight edges, each from a
// point on the page towards a point that may lie far beyond it.  Rows are checked within the
// clip the figure is drawn through, which keeps it off the others.
struct Wedge {
  const char* name;
  double ax, ay, afx, afy;  // the left edge: from (ax, ay) towards (afx, afy)
  double bx, by, bfx, bfy;  // the right edge
  int rows[3];
  double EdgeX(bool right, int y) const {
    return right ? bx + (y - by) * (bfx - bx) / (bfy - by) : ax + (y - ay) * (afx - ax) / (afy - ay);
  }
};

std::string Num(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// A triangle: base from (x0, y) to (x1, y), apex far away.
struct Triangle {
  const char* name;
  double x0, x1, y, apexX, apexY;
  int clip[4];
  int rows[3];
  Wedge AsWedge() const { return {name, x0, y, apexX, apexY, x1, y, apexX, apexY, {rows[0], rows[1], rows[2]}}; }
};
const Triangle kTriangles[] = {
    {"triangle to x -40000", 300, 500, 300, -40000, 40300, {0, 250, 650, 700}, {350, 450, 550}},
    {"triangle to x +42200", 750, 950, 300, 42200, 40300, {700, 250, 1350, 700}, {350, 450, 550}},
    {"triangle to y -40000", 1500, 1700, 650, 41600, -40000, {1400, 250, 2000, 700}, {600, 500, 400}},
    {"triangle to the host's largest",
     2250,
     2400,
     300,
     2325.0 - 134217000,
     300.0 + 134217000,
     {2050, 250, 2450, 700},
     {350, 400, 450}},
};

// A 20-pixel line from a point on the page to one far off it.
struct Line {
  const char* name;
  double x, y, farX, farY;
  int clip[4];
  int rows[3];
  // Its edges across a row: the pen's half width spread along the row by the slope.
  Wedge AsWedge() const {
    const double dx = farX - x, dy = farY - y;
    const double half = 10 * std::hypot(dx, dy) / std::fabs(dy);
    return {name, x - half, y, farX - half, farY, x + half, y, farX + half, farY, {rows[0], rows[1], rows[2]}};
  }
};
const Line kLines[] = {
    {"line to x -40000", 400, 800, -40000, 40800, {0, 750, 650, 1150}, {850, 950, 1050}},
    {"line to x +42200", 750, 800, 42200, 40800, {700, 750, 1350, 1150}, {850, 950, 1050}},
    {"line to y -40000", 1500, 1100, 41600, -39000, {1400, 750, 2000, 1150}, {1050, 950, 850}},
    {"line to the host's largest",
     2400,
     800,
     2400.0 - 134216000,
     800.0 + 134216000,
     {2050, 750, 2450, 1150},
     {850, 950, 1050}},
};

std::string Clip(const int c[4]) {
  return " clip=\"" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
         std::to_string(c[3]) + "\"";
}

// The round pen's end: a 1,000-pixel line ending at (600, 1800), seen through a clip right of
// its end, where only the end's half disc shows.
const int kPenEndClip[4] = {600, 1300, 1200, 2300};
// Rows of the disc, some at its tip and some where a coarse polygon's sides fall short.
const int kPenEndRows[] = {1800, 1703, 1897, 1500, 1400};

const char* kDashStyle = "2,1";  // style units: 24 on and 12 off at 300 dpi
constexpr int kDashPeriod = 36;
// A dashed line from x = -40000: its dashes start at -40000 and every 36 pixels after.
constexpr int kFarDashStart = -40000;

// The surface is the printable area, 3,200 rows: mode 2's first band ends at row 1,056.  A
// letter across it lies between the clips of the first two far lines.
constexpr int kBandEnd = 1056;
const int kSplitBox[4] = {652, 1000, 698, kBandEnd};

std::string Page() {
  std::string s = "start-doc name=Fidelity\nstart-page\n";
  for (const Triangle& t : kTriangles) {
    s += "path points=\"" + Num(t.x0) + "," + Num(t.y) + " " + Num(t.x1) + "," + Num(t.y) + " " + Num(t.apexX) + "," +
         Num(t.apexY) + "\" close fill=0" + Clip(t.clip) + "\n";
  }
  for (const Line& l : kLines) {
    s += "path points=\"" + Num(l.x) + "," + Num(l.y) + " " + Num(l.farX) + "," + Num(l.farY) + "\" pen=0 width=20" +
         Clip(l.clip) + "\n";
  }
  s += "path points=\"1500,1250 " + std::to_string(kFar) + ",1250\" pen=0 width=20\n";
  s += "path points=\"-600,1800 600,1800\" pen=0 width=1000" + Clip(kPenEndClip) + "\n";
  s += "path points=\"1500,1500 1500,1500\" pen=0 width=50\n";
  // An open V, filled white and stroked: its top stays unstroked.
  s += "path points=\"1700,1400 1850,1700 2000,1400\" fill=0xFFFFFF pen=0 width=6\n";
  s += "path points=\"2050,1400 2400,1400 2400,1800 2050,1800\" close fill=0 "
       "clip=\"2050,1400,2250,1650 2150,1500,2400,1800\"\n";
  s += "path points=\"-100,2100 300,2100 300,2200 -100,2200\" close fill=0 clip=\"-100,2050,300,2250\"\n";
  s += "text \"Covered text\" x=300 y=2500 size=60\n";
  s += "path points=\"280,2420 800,2420 800,2530 280,2530\" close fill=0xFFFFFF\n";
  s += "text \"Greyed text\" x=1000 y=2500 size=60\n";
  s += "path points=\"980,2420 1500,2420 1500,2530 980,2530\" close fill=0xE0E0E0\n";
  s += "path points=\"980,2580 1500,2580 1500,2690 980,2690\" close fill=0xE0E0E0\n";
  s += "text \"Shown text\" x=1700 y=2500 size=60\n";
  s += "path points=\"300,2800 2300,2800\" pen=0 style=\"" + std::string(kDashStyle) + "\"\n";
  s += "path points=\"" + std::to_string(kFarDashStart) + ",2900 2300,2900\" pen=0 style=\"" + kDashStyle + "\"\n";
  // Text across the end of a band, covered above it only.
  s += "text \"H\" x=656 y=" + std::to_string(kBandEnd + 24) + " size=60\n";
  s += "path points=\"" + std::to_string(kSplitBox[0]) + "," + std::to_string(kSplitBox[1]) + " " +
       std::to_string(kSplitBox[2]) + "," + std::to_string(kSplitBox[1]) + " " + std::to_string(kSplitBox[2]) + "," +
       std::to_string(kSplitBox[3]) + " " + std::to_string(kSplitBox[0]) + "," + std::to_string(kSplitBox[3]) +
       "\" close fill=0xFFFFFF\n";
  // Words typed over a white box laid on others.
  s += "text \"Old words\" x=300 y=3050 size=60\n";
  s += "path points=\"280,2970 800,2970 800,3080 280,3080\" close fill=0xFFFFFF\n";
  s += "text \"New\" x=300 y=3050 size=60\n";
  return s + "send-page\nend-doc\n";
}

class DrawingFidelityTest : public ChosenJobTest {
 protected:
  Sheet Printed(const Model& model, int mode) {
    settingsData_ = model.data;
    const std::string devmode =
        ChosenDevMode({"render-mode=" + std::to_string(mode), "resolution=" + std::to_string(kResolution)});
    ProgramRun run = Print(devmode, Page(), model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    Sheet sheet;
    if (model.reader == Model::kPcl5e) {
      rasterpages::Geometry letter = {kResolution * 17 / 2, kResolution * 11, 0, 0};
      letter.vectors = true;
      letter.resolution = kResolution;
      std::vector<rasterpages::Page> pages;
      std::string error;
      EXPECT_TRUE(rasterpages::ReadPages(run.output, letter, &pages, &error)) << error;
      if (pages.size() != 1) return sheet;
      sheet.width = pages[0].Width();
      sheet.height = pages[0].Height();
      sheet.grey.resize(size_t(sheet.width) * size_t(sheet.height));
      for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x)
          sheet.grey[size_t(y) * size_t(sheet.width) + x] = pages[0].Ink(x, y) ? 0 : 255;
      }
    } else if (model.reader == Model::kPclXl) {
      pclxl_render::Result result = pclxl_render::Render(run.output);
      EXPECT_TRUE(result.ok()) << result.error;
      if (result.pages.size() != 1) return sheet;
      const pclxl_render::Page& page = result.pages[0];
      EXPECT_EQ(page.resolution, kResolution);
      sheet.width = page.paperWidth;
      sheet.height = page.paperHeight;
      sheet.grey.assign(size_t(sheet.width) * size_t(sheet.height), 255);
      for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
          if (page.Contains(x, y)) sheet.grey[size_t(y) * size_t(sheet.width) + x] = uint8_t(page.Grey(x, y));
        }
      }
    } else {
      ghostscript::Options options;
      options.resolution = kResolution;
      ghostscript::Result result = ghostscript::Run(run.output, options);
      EXPECT_TRUE(result.Ok()) << result.output;
      if (result.pages.size() != 1) return sheet;
      const ghostscript::Page& page = result.pages[0];
      sheet.width = page.width;
      sheet.height = page.height;
      sheet.grey.resize(size_t(sheet.width) * size_t(sheet.height));
      for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x)
          sheet.grey[size_t(y) * size_t(sheet.width) + x] = uint8_t(page.Gray(x, y));
      }
    }
    return sheet;
  }
};

// The ink of a row around where a mark should be: its first and last dark pixel within
// [from, to), or false when the row holds none.
bool DarkRun(const Sheet& sheet, int y, int from, int to, int* first, int* last) {
  *first = *last = -1;
  for (int x = from; x < to; ++x) {
    if (!sheet.Dark(x, y)) continue;
    if (*first < 0) *first = x;
    *last = x;
  }
  return *first >= 0;
}

void ExpectWedge(const Sheet& sheet, const Wedge& w, const int clip[4]) {
  SCOPED_TRACE(w.name);
  for (int y : w.rows) {
    const double left = w.EdgeX(false, y), right = w.EdgeX(true, y);
    int first = 0, last = 0;
    if (!DarkRun(sheet, y, clip[0], clip[2], &first, &last)) {
      ADD_FAILURE() << "row " << y << " holds no ink";
      continue;
    }
    // Pixels whose centres lie inside are inked: the run from ceil(left - 1/2) to that of right.
    EXPECT_NEAR(first, left, kSlack) << "row " << y;
    EXPECT_NEAR(last + 1, right, kSlack) << "row " << y;
    EXPECT_EQ(sheet.DarkDots(first, y, last + 1, y + 1), last + 1 - first) << "row " << y << " holes";
  }
}

// Runs of ink along a one-pixel line's row (or a row beside it, where a reader rounds it), as
// lengths: dark, light, dark ... from the first dark pixel.
std::vector<int> Runs(const Sheet& sheet, int y, int from, int to) {
  auto dark = [&](int x) { return sheet.Dark(x, y - 1) || sheet.Dark(x, y) || sheet.Dark(x, y + 1); };
  std::vector<int> runs;
  int x = from;
  while (x < to && !dark(x)) ++x;
  bool inked = true;
  int length = 0;
  for (; x < to; ++x) {
    if (dark(x) == inked) {
      ++length;
      continue;
    }
    runs.push_back(length);
    inked = !inked;
    length = 1;
  }
  return runs;
}

TEST_F(DrawingFidelityTest, EveryModelAndModeDrawsWhereTheGeometrySays) {
  for (const Model& model : kModels) {
    double shownText = -1;
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(mode));
      const Sheet sheet = Printed(model, mode);
      ASSERT_GT(sheet.width, 2400);
      for (const Triangle& t : kTriangles) ExpectWedge(sheet, t.AsWedge(), t.clip);
      for (const Line& l : kLines) ExpectWedge(sheet, l.AsWedge(), l.clip);
      {
        // The line to the host's largest coordinate: from its round start to the page's edge.
        SCOPED_TRACE("line to x " + std::to_string(kFar));
        int first = 0, last = 0;
        EXPECT_TRUE(DarkRun(sheet, 1250, -kOffset, 2450, &first, &last));
        EXPECT_NEAR(first, 1490, kSlack);
        EXPECT_GT(last, 2400);
        EXPECT_EQ(sheet.DarkDots(1500, 1245, 2400, 1255), 900 * 10);
      }
      {
        SCOPED_TRACE("a 1000-pixel round pen's end");
        for (int y : kPenEndRows) {
          int first = 0, last = 0;
          EXPECT_TRUE(DarkRun(sheet, y, kPenEndClip[0], kPenEndClip[2], &first, &last)) << "row " << y;
          EXPECT_NEAR(last + 1, 600 + std::sqrt(500.0 * 500.0 - (y - 1800.0) * (y - 1800.0)), kSlack) << "row " << y;
        }
      }
      {
        SCOPED_TRACE("a zero-length line with a 50-pixel round pen");
        int first = 0, last = 0;
        EXPECT_TRUE(DarkRun(sheet, 1500, 1400, 1600, &first, &last));
        EXPECT_NEAR(first, 1475, kSlack);
        EXPECT_NEAR(last + 1, 1525, kSlack);
        EXPECT_TRUE(DarkRun(sheet, 1520, 1400, 1600, &first, &last));
        EXPECT_NEAR(last + 1 - first, 2 * std::sqrt(25.0 * 25.0 - 20.5 * 20.5), 2 * kSlack);
      }
      {
        SCOPED_TRACE("an open figure filled and stroked");
        // Its closing edge (the top, at row 1400) unstroked; its drawn edges stroked.
        EXPECT_EQ(sheet.DarkDots(1760, 1394, 1940, 1407), 0);
        int first = 0, last = 0;
        EXPECT_TRUE(DarkRun(sheet, 1550, 1700, 1850, &first, &last));
        EXPECT_NEAR((first + last + 1) / 2.0, 1775, kSlack);
        EXPECT_EQ(sheet.DarkDots(1790, 1450, 1910, 1540), 0) << "the white fill";
      }
      {
        SCOPED_TRACE("overlapping clip rectangles");
        EXPECT_EQ(sheet.DarkDots(2160, 1510, 2240, 1640), 80 * 130) << "the overlap";
        EXPECT_EQ(sheet.DarkDots(2060, 1410, 2240, 1490), 180 * 80);
        EXPECT_EQ(sheet.DarkDots(2260, 1660, 2390, 1790), 130 * 130);
        EXPECT_EQ(sheet.DarkDots(2260, 1403, 2397, 1497), 0);
        EXPECT_EQ(sheet.DarkDots(2053, 1653, 2147, 1797), 0);
      }
      {
        SCOPED_TRACE("a clip past the printable area");
        EXPECT_EQ(sheet.DarkDots(-kOffset, 2050, -3, 2250), 0) << "the margin";
        EXPECT_EQ(sheet.DarkDots(3, 2103, 297, 2197), 294 * 94);
      }
      {
        SCOPED_TRACE("text under later boxes");
        EXPECT_EQ(sheet.DarkDots(280, 2420, 800, 2530), 0) << "under a white box";
        const double covered = sheet.MeanDarkness(985, 2425, 1495, 2525);
        const double plain = sheet.MeanDarkness(985, 2585, 1495, 2685);
        EXPECT_NEAR(covered, plain, 0.04) << "under a grey box";
        const double shown = sheet.MeanDarkness(1690, 2430, 2200, 2520);
        EXPECT_GT(shown, 0.08) << "text nothing covers";
        if (shownText < 0) shownText = shown;
        EXPECT_NEAR(shown, shownText, shownText / 4) << "as on the vector page";
      }
      {
        SCOPED_TRACE("a cosmetic pen's dashes");
        const std::vector<int> runs = Runs(sheet, 2800, 250, 2350);
        EXPECT_GT(runs.size(), 10u);
        // The first and last runs may be cut short by the line's ends.
        std::string wrong;
        for (size_t i = 1; i + 1 < runs.size(); ++i) {
          const int wanted = i % 2 ? 12 : 24;
          if (std::abs(runs[i] - wanted) > kSlack)
            wrong += " " + std::to_string(runs[i]) + "/" + std::to_string(wanted);
        }
        EXPECT_EQ(wrong, "") << "runs against what the style unit makes them";
      }
      {
        SCOPED_TRACE("the dashes of a line starting far off the page");
        // Where each dash starts, against where the pattern from the line's start puts it.
        const std::vector<int> runs = Runs(sheet, 2900, 250, 2350);
        EXPECT_GT(runs.size(), 10u);
        int x = 250;
        while (x < 2350 && !(sheet.Dark(x, 2899) || sheet.Dark(x, 2900) || sheet.Dark(x, 2901))) ++x;
        std::string wrong;
        for (size_t i = 0; i < runs.size(); ++i) {
          if (i % 2 == 0 && x > 250) {
            const int phase = ((x - kFarDashStart) % kDashPeriod + kDashPeriod) % kDashPeriod;
            if (std::min(phase, kDashPeriod - phase) > kSlack) wrong += " " + std::to_string(x);
          }
          x += runs[i];
        }
        EXPECT_EQ(wrong, "") << "dashes starting off the pattern";
      }
      {
        SCOPED_TRACE("text across two bands covered in the upper one");
        EXPECT_EQ(sheet.DarkDots(kSplitBox[0], kSplitBox[1], kSplitBox[2], kSplitBox[3]), 0) << "under the box";
        EXPECT_GT(sheet.DarkDots(kSplitBox[0], kBandEnd, kSplitBox[2], kBandEnd + 20), 150) << "below it";
      }
      {
        SCOPED_TRACE("new words over a white box on old ones");
        EXPECT_GT(sheet.DarkDots(280, 2970, 440, 3080), 600) << "the new words";
        EXPECT_EQ(sheet.DarkDots(450, 2970, 800, 3080), 0) << "the old ones beyond them";
      }
    }
  }
}

}  // namespace
