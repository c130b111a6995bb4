// What an application does through the PostScript escapes, kind by kind, on every page
// placement and in every render mode: clips nested under saves, an exclusive clip, clips chained
// each within the last, a clip path of many points, one under a GDI clip of many rectangles, a
// pen and a hatch under a clip, escape 38 turned on and off, a variable-data form defined on the
// first page and placed on the third, and a clip and escape 38 left set at the first page's end.
// The second page draws in its corners and middle, which a clip kept past the page's end would
// cut away or blank.  Each placement (plain, 2 to 16 pages a sheet, a booklet, a scale, fit-to,
// emulated margins, reverse order and pages held) prints on one model at one resolution, the
// models and resolutions crossed along the placements; modes 1 and 2 are held against mode 3
// through Ghostscript, and the plain job's mode 3 against points worked out by hand.
#include "tests/host/chosen_job.h"
#include "tests/host/form_escape.h"
#include "tests/host/sheet_ink.h"
#include "tests/support/ghostscript.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace escapekinds {

// Script coordinates are written for 300 dpi and multiplied up for the finer resolutions; the
// sheets are rendered at 100 dpi whatever the job's.
constexpr int kRendered = 100;
constexpr int kMargin = 50;  // the printable area's offset on Letter paper at 300 dpi
constexpr int kCellWidth = 780, kCellHeight = 1000;

int Left(int column) { return 20 + column * 810; }
int Top(int row) { return 20 + row * 1050; }

// The job's text at one resolution: every coordinate given at 300 dpi is scaled by `k`.
class Script {
 public:
  explicit Script(int k) : k_(k) {}
  std::string Points(std::initializer_list<std::pair<int, int>> points) const {
    return Points(std::vector<std::pair<int, int>>(points));
  }
  std::string Points(const std::vector<std::pair<int, int>>& points) const {
    std::ostringstream s;
    s << "points=\"";
    for (size_t i = 0; i < points.size(); ++i)
      s << (i ? " " : "") << points[i].first * k_ << "," << points[i].second * k_;
    s << "\"";
    return s.str();
  }
  std::string Box(int left, int top, int right, int bottom) const {
    return Points({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  }
  std::string Clip(const std::vector<std::pair<int, int>>& rectangles) const {
    // Each pair of pairs a rectangle's corners.
    std::ostringstream s;
    s << " clip=\"";
    for (size_t i = 0; i + 1 < rectangles.size(); i += 2) {
      s << (i ? " " : "") << rectangles[i].first * k_ << "," << rectangles[i].second * k_ << ","
        << rectangles[i + 1].first * k_ << "," << rectangles[i + 1].second * k_;
    }
    s << "\"";
    return s.str();
  }
  int operator()(int v) const { return v * k_; }

 private:
  int k_;
};

const char kSave[] = "escape code=4097 data=\"\\x00\\x00\"\n";
const char kRestore[] = "escape code=4097 data=\"\\x01\\x00\"\n";
const char kIgnoreOn[] = "escape code=38 data=\"\\x01\\x00\"\n";
const char kIgnoreOff[] = "escape code=38 data=\"\\x00\\x00\"\n";

// The bracket that makes the clip path of a figure: inclusive (no data), or with the kind given.
std::string ClipPath(const std::string& points, const char* kind = "") {
  return std::string("escape code=4096\npath ") + points + " close fill=0\nescape code=4097" + kind +
         "\nescape code=4098\n";
}
const char kExclusive[] = " data=\"\\x03\\x00\"";

std::string Fill(const std::string& points, const std::string& clip = "") {
  return "path " + points + " close fill=0" + clip + "\n";
}

std::string Job(int k) {
  const Script p(k);
  std::string s = "start-doc name=\"Escape kinds\"\nstart-page\n";
  int x = Left(0), y = Top(0);
  // Nested: a triangle reaching out of an outer box, within it; a picture under the outer box
  // after the inner restore; a bar under no clip after the outer one.
  s += kSave + ClipPath(p.Box(x + 40, y + 40, x + 700, y + 800)) + kSave +
       ClipPath(p.Points({{x + 100, y + 100}, {x + 760, y + 300}, {x + 100, y + 900}})) +
       Fill(p.Box(x, y, x + kCellWidth, y + kCellHeight), p.Clip({{x, y}, {x + 600, y + kCellHeight}})) + kRestore +
       "bitmap file=\"checker.png\" x=" + std::to_string(p(x + 400)) + " y=" + std::to_string(p(y + 500)) +
       " w=" + std::to_string(p(300)) + " h=" + std::to_string(p(300)) + "\n" + kRestore +
       Fill(p.Box(x + 20, y + 850, x + 760, y + 980));
  // Exclusive: the triangle left out of a fill and of text, within GDI's clip of the left part.
  x = Left(1);
  s += kSave + ClipPath(p.Points({{x + 100, y + 100}, {x + 700, y + 100}, {x + 400, y + 800}}), kExclusive) +
       Fill(p.Box(x, y, x + kCellWidth, y + 900), p.Clip({{x, y}, {x + 600, y + kCellHeight}})) +
       "text \"WMW\" x=" + std::to_string(p(x + 20)) + " y=" + std::to_string(p(y + 980)) +
       " size=" + std::to_string(p(70)) + " font=\"DejaVu Sans:bold\"\n" + kRestore;
  // Chained: two boxes and a triangle, each clip within the one before.
  x = Left(2);
  s += kSave + ClipPath(p.Box(x + 50, y + 50, x + 700, y + 700)) + ClipPath(p.Box(x + 300, y + 300, x + 760, y + 950)) +
       ClipPath(p.Points({{x, y}, {x + kCellWidth, y}, {x + kCellWidth, y + kCellHeight}})) +
       Fill(p.Box(x, y, x + kCellWidth, y + kCellHeight)) + kRestore;
  // Many points: a star of 40 spikes whose sides are cut into 5 steps each (400 points), over a
  // fill and a line of text.  Its spikes are wide enough to show at a low resolution.
  x = Left(0), y = Top(1);
  std::vector<std::pair<int, int>> star;
  const std::pair<int, int> centre = {x + 390, y + 480};
  auto at = [&centre](int corner, double radius) {
    const double angle = corner * 3.14159265358979 / 40;
    return std::pair<double, double>{centre.first + radius * std::cos(angle), centre.second + radius * std::sin(angle)};
  };
  for (int corner = 0; corner < 80; ++corner) {
    const auto from = at(corner, corner % 2 ? 150 : 450), to = at(corner + 1, corner % 2 ? 450 : 150);
    for (int step = 0; step < 5; ++step) {
      star.push_back({int(from.first + (to.first - from.first) * step / 5),
                      int(from.second + (to.second - from.second) * step / 5)});
    }
  }
  s += kSave + ClipPath(p.Points(star)) + Fill(p.Box(x, y, x + kCellWidth, y + 600)) +
       "text \"WMWMW\" x=" + std::to_string(p(x + 20)) + " y=" + std::to_string(p(y + 800)) +
       " size=" + std::to_string(p(120)) + " font=\"DejaVu Sans:bold\"\n" + kRestore;
  // Many rectangles: GDI's clip of 42 stripes, 12 rows on and 12 off, each of 4 rectangles side
  // by side, under a diamond clip path, over a fill and a picture.
  x = Left(1);
  std::vector<std::pair<int, int>> stripes;
  for (int i = 0; i < 42; ++i) {
    for (int part = 0; part < 4; ++part) {
      stripes.push_back({x + part * kCellWidth / 4, y + 24 * i});
      stripes.push_back({x + (part + 1) * kCellWidth / 4, y + 24 * i + 12});
    }
  }
  s += kSave + ClipPath(p.Points({{x + 390, y}, {x + kCellWidth, y + 500}, {x + 390, y + kCellHeight}, {x, y + 500}})) +
       Fill(p.Box(x, y, x + kCellWidth, y + 700), p.Clip(stripes)) +
       "bitmap file=\"checker.png\" x=" + std::to_string(p(x)) + " y=" + std::to_string(p(y + 700)) +
       " w=" + std::to_string(p(kCellWidth)) + " h=" + std::to_string(p(300)) + p.Clip(stripes) + "\n" + kRestore;
  // Escape 38: the boxes drawn while it is on send nothing.
  x = Left(2);
  s += Fill(p.Box(x + 50, y + 50, x + 350, y + 350)) + kIgnoreOn + Fill(p.Box(x + 400, y + 50, x + 700, y + 350)) +
       kIgnoreOff + Fill(p.Box(x + 50, y + 400, x + 350, y + 700)) + kIgnoreOn +
       Fill(p.Box(x + 400, y + 400, x + 700, y + 700)) + kIgnoreOff;
  // A form: drawn on this page into the form, placed on the third.
  x = Left(0), y = Top(2);
  s += FormEscape(22609, "Cell") + Fill(p.Box(x + 50, y + 50, x + 700, y + 700)) + FormEscape(22610, "Cell", 76);
  // A pen and a hatch under a clip path.
  x = Left(2);
  s += kSave + ClipPath(p.Points({{x, y}, {x + kCellWidth, y + 200}, {x + 600, y + kCellHeight}, {x + 100, y + 800}})) +
       "path " + p.Box(x + 40, y + 40, x + 740, y + 500) + " close fill=0 hatch=5\n" + "path " +
       p.Points({{x, y + 600}, {x + kCellWidth, y + 700}, {x, y + 900}}) + " pen=0 width=" + std::to_string(p(25)) +
       "\n" + kRestore;
  // Left set at the page's end: a clip with no save around it, then escape 38 after a drawing.
  x = Left(1);
  s += ClipPath(p.Points({{x + 50, y + 50}, {x + 750, y + 50}, {x + 50, y + 950}})) +
       Fill(p.Box(x, y, x + kCellWidth, y + kCellHeight)) + kIgnoreOn + "send-page\nstart-page\n" + kIgnoreOff;
  // The second page: corners and the middle, none of them inside the first page's last clip.
  for (int cx : {0, 2250})
    for (int cy : {0, 3000}) s += Fill(p.Box(cx, cy, cx + 200, cy + 200));
  s += Fill(p.Box(1000, 1400, 1400, 1800));
  s += "send-page\nstart-page\n" + FormEscape(22611, "Cell") + Fill(p.Box(2250, 3000, 2450, 3200)) +
       "send-page\nend-doc\n";
  return s;
}

struct Placement {
  const char* name;
  std::vector<std::string> choices;
  const char* data;
  int resolution;
};

class EscapeKindsPagesTest : public ChosenJobTest, public ::testing::WithParamInterface<Placement> {
 protected:
  void SetUp() override {
    // Large squares of black and white: a picture whose edges fall alike in every mode.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back((x + y) % 2 ? 255 : 0);
    ASSERT_TRUE(rgbpng::WriteRgbPng(dir_.File("checker.png"), 6, 6, rgb));
  }

  std::vector<SheetInk> Sheets(const Placement& placement, int mode) {
    settingsData_ = placement.data;
    std::vector<std::string> choices = {"render-mode=" + std::to_string(mode),
                                        "resolution=" + std::to_string(placement.resolution), "paper=Letter"};
    choices.insert(choices.end(), placement.choices.begin(), placement.choices.end());
    const std::string script = Job(placement.resolution / 300);
    ProgramRun run = Print(ChosenDevMode(choices), script, placement.data);
    if (const char* keep = std::getenv("TRV_ESCAPE_KINDS_KEEP")) {
      // The script and each job, for a look at a difference.
      std::ofstream(std::string(keep) + "/kinds.trv") << script;
      std::ofstream(std::string(keep) + "/" + placement.name + "-mode" + std::to_string(mode) + ".prn",
                    std::ios::binary)
          << run.output;
      std::filesystem::copy_file(dir_.File("checker.png"), std::string(keep) + "/checker.png",
                                 std::filesystem::copy_options::skip_existing);
    }
    EXPECT_EQ(run.status, 0) << run.stderrText;
    ghostscript::Options options;
    options.resolution = kRendered;
    const ghostscript::Result rendered = ghostscript::Run(ForGhostscript(run.output), options);
    EXPECT_TRUE(rendered.Ok()) << rendered.output;
    std::vector<SheetInk> sheets;
    for (const ghostscript::Page& page : rendered.pages) sheets.push_back(SheetInkOf(page));
    return sheets;
  }
};

TEST_P(EscapeKindsPagesTest, EveryModePrintsTheKindsAsTheRasterPage) {
  const Placement& placement = GetParam();
  std::vector<std::vector<SheetInk>> modes;
  for (int mode : {1, 2, 3}) modes.push_back(Sheets(placement, mode));
  ASSERT_FALSE(modes[2].empty());
  for (int mode : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    ASSERT_EQ(modes[size_t(mode - 1)].size(), modes[2].size());
    for (size_t sheet = 0; sheet < modes[2].size(); ++sheet) {
      // Edges of text and of slanted cuts may fall a pixel apart; a drawing let out of a clip,
      // or lost, differs by thousands.
      EXPECT_LE(InkDifferences(modes[size_t(mode - 1)][sheet], modes[2][sheet]), 600) << "sheet " << sheet + 1;
    }
  }
  if (!placement.choices.empty()) return;
  // The plain job's mode 3, worked out by hand: probes at points of the 300-dpi script.
  ASSERT_EQ(modes[2].size(), 3u);
  auto inked = [&](size_t page, int x, int y) {
    return modes[2][page].At((kMargin + x) * kRendered / 300, (kMargin + y) * kRendered / 300);
  };
  int x = Left(0), y = Top(0);
  EXPECT_TRUE(inked(0, x + 200, y + 300)) << "nested: inside the triangle, the outer box and GDI's clip";
  EXPECT_FALSE(inked(0, x + 650, y + 450)) << "nested: inside the outer box, right of the triangle";
  EXPECT_FALSE(inked(0, x + 720, y + 150)) << "nested: inside the triangle, right of the outer box";
  EXPECT_TRUE(inked(0, x + 700, y + 900)) << "nested: the bar after the last restore";
  x = Left(1);
  EXPECT_FALSE(inked(0, x + 400, y + 300)) << "exclusive: inside the triangle";
  EXPECT_TRUE(inked(0, x + 50, y + 500)) << "exclusive: outside the triangle, inside GDI's clip";
  EXPECT_FALSE(inked(0, x + 700, y + 500)) << "exclusive: right of GDI's clip";
  x = Left(2);
  EXPECT_TRUE(inked(0, x + 600, y + 400)) << "chained: inside all three";
  EXPECT_FALSE(inked(0, x + 350, y + 650)) << "chained: inside both boxes, below the triangle";
  EXPECT_FALSE(inked(0, x + 740, y + 500)) << "chained: right of the first box";
  EXPECT_FALSE(inked(0, x + 200, y + 100)) << "chained: above and left of the second box";
  x = Left(1), y = Top(1);
  EXPECT_TRUE(inked(0, x + 390, y + 24 * 20 + 6)) << "stripes: the diamond's middle on a stripe";
  EXPECT_FALSE(inked(0, x + 390, y + 24 * 20 + 18)) << "stripes: between two stripes";
  EXPECT_FALSE(inked(0, x + 60, y + 24 * 5 + 6)) << "stripes: on a stripe, outside the diamond";
  x = Left(0);
  EXPECT_TRUE(inked(0, x + 390 + 300, y + 480)) << "many points: in the spike along the x axis";
  EXPECT_FALSE(inked(0, x + 390 + 299, y + 480 + 24)) << "many points: in the notch between two spikes";
  x = Left(2);
  EXPECT_TRUE(inked(0, x + 200, y + 200)) << "escape 38: drawn before it";
  EXPECT_FALSE(inked(0, x + 550, y + 200)) << "escape 38: drawn while it was on";
  EXPECT_TRUE(inked(0, x + 200, y + 550)) << "escape 38: drawn after it was off";
  EXPECT_FALSE(inked(0, x + 550, y + 550)) << "escape 38: drawn while it was on again";
  x = Left(0), y = Top(2);
  EXPECT_FALSE(inked(0, x + 300, y + 300)) << "the form's drawing does not print where it is defined";
  EXPECT_TRUE(inked(2, x + 300, y + 300)) << "the form prints where it is placed";
  x = Left(1);
  EXPECT_TRUE(inked(0, x + 150, y + 150)) << "the clip left set: inside it";
  EXPECT_FALSE(inked(0, x + 600, y + 800)) << "the clip left set: outside it";
  for (int cx : {100, 2350})
    for (int cy : {100, 3100}) EXPECT_TRUE(inked(1, cx, cy)) << "page 2's corner at " << cx << "," << cy;
  EXPECT_TRUE(inked(1, 1200, 1600)) << "page 2's middle";
  EXPECT_TRUE(inked(2, 2350, 3100)) << "page 3's corner";
}

// Each placement on one model at one resolution, crossed so that each model and resolution meets
// placements that move the page and those that do not.
INSTANTIATE_TEST_SUITE_P(
    Placements, EscapeKindsPagesTest,
    ::testing::Values(
        Placement{"plain", {}, TRV_DRIVER_DATA_FILE_PS, 300},
        Placement{"two_a_sheet", {"pages-per-sheet=2"}, TRV_DRIVER_DATA_FILE_PS_COLOUR, 300},
        Placement{"four_a_sheet", {"pages-per-sheet=4"}, TRV_DRIVER_DATA_FILE_PS, 600},
        Placement{"nine_a_sheet", {"pages-per-sheet=9"}, TRV_DRIVER_DATA_FILE_PS_COLOUR, 1200},
        Placement{"sixteen_a_sheet", {"pages-per-sheet=16"}, TRV_DRIVER_DATA_FILE_PS, 300},
        Placement{"booklet", {"duplex=long", "booklet=left-binding"}, TRV_DRIVER_DATA_FILE_PS_COLOUR, 300},
        Placement{"scale_50", {"scale=50"}, TRV_DRIVER_DATA_FILE_PS, 300},
        Placement{"fit_to_a5", {"fit-to=A5"}, TRV_DRIVER_DATA_FILE_PS_COLOUR, 600},
        Placement{"emulated_margins", {"emulate-margins=on"}, TRV_DRIVER_DATA_FILE_PS, 300},
        Placement{"reverse_order", {"reverse-order=1"}, TRV_DRIVER_DATA_FILE_PS_COLOUR, 300},
        Placement{"held_two_a_sheet", {"reverse-order=1", "pages-per-sheet=2"}, TRV_DRIVER_DATA_FILE_PS, 300}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace escapekinds
