// An application's clip path set through the PostScript escapes (save, begin path, a figure,
// clip, end path, the drawing, restore) on the PostScript models: every drawing under it - a
// fill, text, a pen and a picture - keeps to the path, to GDI's own clip, to its page's place on
// the sheet and to the printable area, in every render mode.  The page is a table: a column for
// each drawing, a row for each path (inside the cell, an exclusive one, a save and restore
// around two clips, one running past the page's bottom edge), and a second page beside it on a
// sheet of two or four, which a fill running past its own page's edge would paint over.  Each
// layout (plain, two and four a sheet, a booklet, scale 150, emulated margins, reverse order)
// prints on one of the two PostScript models, crossed so that each model meets the layouts that
// move the page and those that do not; modes 1 and 2 are held against mode 3 (the driver's own
// raster of the page) through Ghostscript, and the plain page's mode 3 against the clips worked
// out by hand.  A second page, on more placements, draws under an exclusive path over GDI's clip
// of strips, under clips chained and under saves nested; a third puts a clip of thousands of
// GDI rectangles under a path of thousands of points.
#include "tests/host/chosen_job.h"
#include "tests/host/sheet_ink.h"
#include "tests/support/ghostscript.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace escapeclips {

// The job at 300 dpi, Letter; rendered at 150 to keep the pictures small.  Script coordinates are
// printable-area pixels of the job.
constexpr int kJobResolution = 300;
constexpr int kRendered = 150;
constexpr int kMargin = 50;  // the printable area's offset on the paper, job pixels
constexpr int kCellWidth = 300, kCellHeight = 390, kGap = 10;
constexpr int kPrintableWidth = 2450, kPrintableHeight = 3200;
constexpr int kColumns = 4, kRows = 4;

enum Drawing { kFill, kText, kPen, kPicture };
enum PathCase { kInside, kExclusive, kSaveRestore, kPastTheEdge };

// The cells of the last row lie along the page's bottom edge, which their paths run past.
int Left(int column) { return kGap / 2 + column * (kCellWidth + kGap); }
int Top(int row) {
  return row == kRows - 1 ? kPrintableHeight - kGap / 2 - kCellHeight : kGap / 2 + row * (kCellHeight + kGap);
}

std::string Box(int left, int top, int right, int bottom) {
  std::ostringstream s;
  s << "points=\"" << left << "," << top << " " << right << "," << top << " " << right << "," << bottom << " " << left
    << "," << bottom << "\"";
  return s.str();
}

std::string ClipOf(int left, int top, int right, int bottom) {
  std::ostringstream s;
  s << " clip=\"" << left << "," << top << "," << right << "," << bottom << "\"";
  return s.str();
}

const char kSave[] = "escape code=4097 data=\"\\x00\\x00\"\n";
const char kRestore[] = "escape code=4097 data=\"\\x01\\x00\"\n";
const char kInclusive[] = "escape code=4097\n";
const char kExclusiveClip[] = "escape code=4097 data=\"\\x03\\x00\"\n";

// The bracket that makes the clip path of a figure, closed with the given clip escape.
std::string ClipPath(const std::string& points, const char* clip) {
  return std::string("escape code=4096\npath ") + points + " close fill=0\n" + clip + "escape code=4098\n";
}

// The drawing of a column over the box, under GDI's clip (empty: none).
std::string Draw(Drawing drawing, int left, int top, int right, int bottom, const std::string& clip) {
  std::ostringstream s;
  switch (drawing) {
    case kFill:
      s << "path " << Box(left, top, right, bottom) << " close fill=0" << clip << "\n";
      break;
    case kText:
      for (int y = top + 80; y + 10 < bottom; y += 90) {
        s << "text \"WMWMW\" x=" << left << " y=" << y << " size=80 font=\"DejaVu Sans:bold\"" << clip << "\n";
      }
      break;
    case kPen:
      s << "path points=\"" << left << "," << top << " " << right << "," << (top + bottom) / 2 << " " << left << ","
        << bottom << " " << right << "," << bottom << "\" pen=0 width=30" << clip << "\n";
      break;
    case kPicture:
      s << "bitmap file=\"checker.png\" x=" << left << " y=" << top << " w=" << right - left << " h=" << bottom - top
        << clip << "\n";
      break;
  }
  return s.str();
}

// A cell: its path case drawn with its column's drawing.
std::string Cell(Drawing drawing, PathCase path, int x0, int y0) {
  const int x1 = x0 + kCellWidth, y1 = y0 + kCellHeight;
  // GDI's own clip keeps the drawing to the cell's left two thirds.
  const std::string gdi = ClipOf(x0, y0, x0 + 200, y1);
  // The clip path: under a slanted top edge, the cell's width down to y 200, then a foot at the
  // left down to the bottom (few slanted rows: a banded page clips to it row by row).
  std::ostringstream shape;
  shape << "points=\"" << x0 + 20 << "," << y0 + 20 << " " << x1 - 20 << "," << y0 + 60 << " " << x1 - 20 << ","
        << y0 + 200 << " " << x0 + 100 << "," << y0 + 200 << " " << x0 + 100 << "," << y1 - 20 << " " << x0 + 20 << ","
        << y1 - 20 << "\"";
  const std::string figure = shape.str();
  std::string s;
  switch (path) {
    case kInside:
      s = kSave + ClipPath(figure, kInclusive) + Draw(drawing, x0, y0, x1, y1, gdi) + kRestore;
      break;
    case kExclusive:
      s = kSave + ClipPath(figure, kExclusiveClip) + Draw(drawing, x0, y0, x1, y1, gdi) + kRestore;
      break;
    case kSaveRestore:
      // The outer clip holds the cell's top part; inside it the figure, which reaches below it,
      // clips the first drawing within the outer clip, and its restore brings back the outer
      // clip for the second; after the outer restore the third drawing keeps to GDI's clip
      // alone.
      s = kSave + ClipPath(Box(x0 + 10, y0 + 10, x1 - 10, y0 + 250), kInclusive) + kSave +
          ClipPath(figure, kInclusive) + Draw(drawing, x0, y0, x1, y0 + 300, gdi) + kRestore +
          Draw(drawing, x0, y0 + 125, x1, y0 + 300, gdi) + kRestore + Draw(drawing, x0, y0 + 310, x1, y1, gdi);
      break;
    case kPastTheEdge: {
      // The path and the drawing run past the page's bottom edge (and its right edge in the
      // last column); no GDI clip: the page's edge is what stops them.
      const int ex = x0 == Left(kColumns - 1) ? kPrintableWidth + 400 : x1, ey = y1 + 400;
      const std::string far = "points=\"" + std::to_string(x0 + 20) + "," + std::to_string(y0 + 20) + " " +
                              std::to_string(ex) + "," + std::to_string(y0 + 60) + " " + std::to_string(ex) + "," +
                              std::to_string(ey) + " " + std::to_string(x0 + 20) + "," + std::to_string(ey) + "\"";
      s = kSave + ClipPath(far, kInclusive) +
          (drawing == kText ? Draw(drawing, x0, y0, x1, y1, "") : Draw(drawing, x0, y0, ex, ey, "")) + kRestore;
      break;
    }
  }
  return s;
}

std::string TableJob() {
  std::string s = "start-doc name=\"Escape clips\"\nstart-page\n";
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      s += Cell(Drawing(column), PathCase(row), Left(column), Top(row));
    }
  }
  // The second page: a box in each corner, which a drawing of the first page running past its
  // edges would cover on a sheet of two or four.
  s += "send-page\nstart-page\n";
  for (int x : {0, kPrintableWidth - 400})
    for (int y : {0, kPrintableHeight - 400}) s += "path " + Box(x, y, x + 400, y + 400) + " close fill=0\n";
  s += "send-page\nend-doc\n";
  return s;
}

struct Layout {
  const char* name;
  std::vector<std::string> choices;
  const char* data;
};

class EscapeClipPagesTest : public ChosenJobTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    // Large squares of black and white: a picture whose edges fall alike in every mode.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back((x + y) % 2 ? 255 : 0);
    ASSERT_TRUE(rgbpng::WriteRgbPng(dir_.File("checker.png"), 6, 6, rgb));
  }

  std::vector<SheetInk> Sheets(const char* data, int mode, const std::vector<std::string>& layout) {
    return Sheets(data, mode, layout, TableJob());
  }

  std::vector<SheetInk> Sheets(const char* data, int mode, const std::vector<std::string>& layout,
                               const std::string& job, int resolution = kJobResolution) {
    settingsData_ = data;
    std::vector<std::string> choices = {"render-mode=" + std::to_string(mode),
                                        "resolution=" + std::to_string(resolution), "paper=Letter"};
    choices.insert(choices.end(), layout.begin(), layout.end());
    const std::string devmode = ChosenDevMode(choices);
    ProgramRun run = Print(devmode, job, data);
    if (const char* keep = std::getenv("TRV_ESCAPE_CLIP_KEEP")) {
      // The script, its picture and each job, for a look at a difference.
      std::ofstream(std::string(keep) + "/table.trv") << job;
      std::ofstream(std::string(keep) + "/mode" + std::to_string(mode) + ".prn", std::ios::binary) << run.output;
      std::filesystem::copy_file(dir_.File("checker.png"), std::string(keep) + "/checker.png",
                                 std::filesystem::copy_options::skip_existing);
    }
    EXPECT_EQ(run.status, 0) << run.stderrText;
    ghostscript::Options options;
    options.resolution = kRendered;
    const ghostscript::Result rendered = ghostscript::Run(run.output, options);
    EXPECT_TRUE(rendered.Ok()) << rendered.output;
    std::vector<SheetInk> sheets;
    for (const ghostscript::Page& page : rendered.pages) sheets.push_back(SheetInkOf(page));
    return sheets;
  }

  // The job printed in modes 1, 2 and 3 into `modes`, modes 1 and 2 held to mode 3 sheet by
  // sheet within `most` pixels: edges of text and of slanted cuts may fall a pixel apart; a
  // drawing let out of a clip differs by thousands.  `sheets` is how many mode 3 must print
  // (0: any but none).
  void PrintInEveryMode(const Layout& layout, const std::string& job, int most,
                        std::vector<std::vector<SheetInk>>* modes, size_t sheets = 0) {
    for (int mode : {1, 2, 3}) modes->push_back(Sheets(layout.data, mode, layout.choices, job));
    const std::vector<SheetInk>& raster = (*modes)[2];
    if (sheets > 0) {
      ASSERT_EQ(raster.size(), sheets);
    } else {
      ASSERT_FALSE(raster.empty());
    }
    for (int mode : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      const std::vector<SheetInk>& printed = (*modes)[size_t(mode - 1)];
      ASSERT_EQ(printed.size(), raster.size());
      for (size_t sheet = 0; sheet < raster.size(); ++sheet) {
        EXPECT_LE(InkDifferences(printed[sheet], raster[sheet]), most) << "sheet " << sheet + 1;
      }
    }
  }
};

TEST_P(EscapeClipPagesTest, EveryModePrintsThePageAsTheRasterPage) {
  const Layout& layout = GetParam();
  std::vector<std::vector<SheetInk>> modes;
  ASSERT_NO_FATAL_FAILURE(PrintInEveryMode(layout, TableJob(), 800, &modes));
  if (layout.choices.empty()) {
    // The plain page's mode 3, worked out by hand: probes in the fill column (job pixels from the
    // printable area's corner, read at the rendered resolution).
    const SheetInk& page = modes[2][0];
    auto inked = [&page](int x, int y) {
      return page.At((kMargin + x) * kRendered / kJobResolution, (kMargin + y) * kRendered / kJobResolution);
    };
    const int x0 = Left(0);
    // Inside: the figure (20,20) (280,60) (280,200) (100,200) (100,370) (20,370) of the cell
    // under GDI's x < 200.
    int y0 = Top(kInside);
    EXPECT_TRUE(inked(x0 + 125, y0 + 150)) << "inside the path and GDI's clip";
    EXPECT_FALSE(inked(x0 + 225, y0 + 125)) << "inside the path, right of GDI's clip";
    EXPECT_FALSE(inked(x0 + 150, y0 + 300)) << "inside GDI's clip, right of the path's foot";
    // Exclusive: the same figure left out, GDI's clip kept.
    y0 = Top(kExclusive);
    EXPECT_FALSE(inked(x0 + 125, y0 + 150)) << "inside the exclusive path";
    EXPECT_TRUE(inked(x0 + 150, y0 + 300)) << "outside the exclusive path, inside GDI's clip";
    EXPECT_FALSE(inked(x0 + 250, y0 + 350)) << "outside the exclusive path, right of GDI's clip";
    // Save and restore: the figure within the outer box (10..290, 10..250) for the first drawing
    // (y < 300), the outer box alone for the second (y 125..300), GDI's clip alone for the
    // third (y from 310).
    y0 = Top(kSaveRestore);
    EXPECT_TRUE(inked(x0 + 75, y0 + 75)) << "the first drawing inside the inner path";
    EXPECT_FALSE(inked(x0 + 15, y0 + 100)) << "the first drawing outside the inner path";
    EXPECT_FALSE(inked(x0 + 50, y0 + 280)) << "the first drawing in the figure's foot below the outer path";
    EXPECT_TRUE(inked(x0 + 15, y0 + 225)) << "the second drawing under the outer path again";
    EXPECT_FALSE(inked(x0 + 150, y0 + 280)) << "the second drawing below the outer path";
    EXPECT_TRUE(inked(x0 + 150, y0 + 350)) << "the third drawing after the last restore";
    EXPECT_FALSE(inked(x0 + 250, y0 + 350)) << "the third drawing right of GDI's clip";
    // Past the edge: the drawings stop at the printable area's bottom and right edges.
    const int right = (kMargin + kPrintableWidth) * kRendered / kJobResolution + 1;
    const int bottom = (kMargin + kPrintableHeight) * kRendered / kJobResolution + 1;
    int margin = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) margin += (x >= right || y >= bottom) && page.At(x, y) ? 1 : 0;
    EXPECT_EQ(margin, 0) << "ink in the right or bottom margin";
  }
}

// Each layout on one model, the two models alternating along the layouts.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EscapeClipPagesTest,
    ::testing::Values(Layout{"plain", {}, TRV_DRIVER_DATA_FILE_PS},
                      Layout{"two_a_sheet", {"pages-per-sheet=2"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                      Layout{"four_a_sheet", {"pages-per-sheet=4"}, TRV_DRIVER_DATA_FILE_PS},
                      Layout{"booklet", {"duplex=long", "booklet=left-binding"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                      Layout{"scale_150", {"scale=150"}, TRV_DRIVER_DATA_FILE_PS},
                      Layout{"emulated_margins", {"emulate-margins=on"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                      Layout{"reverse_order", {"reverse-order=1", "pages-per-sheet=2"}, TRV_DRIVER_DATA_FILE_PS}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// GDI's clip as upright strips over a cell's left two thirds, a gap of 10 between each: an
// exclusive path's edges and the strips' edges meet along the strips, where a clip cut to the
// strips once left slivers of the excluded drawing.
std::string Strips(int x0, int y0, int y1) {
  return " clip=\"" + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x0 + 60) + "," +
         std::to_string(y1) + " " + std::to_string(x0 + 70) + "," + std::to_string(y0) + "," +
         std::to_string(x0 + 130) + "," + std::to_string(y1) + " " + std::to_string(x0 + 140) + "," +
         std::to_string(y0) + "," + std::to_string(x0 + 200) + "," + std::to_string(y1) + "\"";
}

// A page of three rows of the four drawings: under an exclusive path and GDI's strips; under
// three clips each set within the one before (no save between them); under clips nested 12
// saves deep, each a box a little inside the one before, and after the last restore under
// GDI's strips alone.
std::string StripsAndChainsJob() {
  std::string s = "start-doc name=\"Escape clips within clips\"\nstart-page\n";
  for (int column = 0; column < kColumns; ++column) {
    const Drawing drawing = Drawing(column);
    const int x0 = Left(column), x1 = x0 + kCellWidth;
    int y0 = Top(0), y1 = y0 + kCellHeight;
    const std::string figure =
        "points=\"" + std::to_string(x0 + 20) + "," + std::to_string(y0 + 20) + " " + std::to_string(x1 - 20) + "," +
        std::to_string(y0 + 60) + " " + std::to_string(x1 - 20) + "," + std::to_string(y0 + 200) + " " +
        std::to_string(x0 + 100) + "," + std::to_string(y0 + 200) + " " + std::to_string(x0 + 100) + "," +
        std::to_string(y1 - 20) + " " + std::to_string(x0 + 20) + "," + std::to_string(y1 - 20) + "\"";
    s += kSave + ClipPath(figure, kExclusiveClip) + Draw(drawing, x0, y0, x1, y1, Strips(x0, y0, y1)) + kRestore;
    y0 = Top(1);
    y1 = y0 + kCellHeight;
    // Chained: a box, a triangle pointing down within it, and a triangle pointing up: only
    // their common part, a diamond of the middle, lets the drawing through.
    s += kSave + ClipPath(Box(x0 + 10, y0 + 10, x1 - 10, y1 - 10), kInclusive) +
         ClipPath("points=\"" + std::to_string(x0) + "," + std::to_string(y0 + 40) + " " + std::to_string(x1) + "," +
                      std::to_string(y0 + 40) + " " + std::to_string((x0 + x1) / 2) + "," + std::to_string(y1 + 200) +
                      "\"",
                  kInclusive) +
         ClipPath("points=\"" + std::to_string(x0) + "," + std::to_string(y1 - 40) + " " + std::to_string(x1) + "," +
                      std::to_string(y1 - 40) + " " + std::to_string((x0 + x1) / 2) + "," + std::to_string(y0 - 200) +
                      "\"",
                  kInclusive) +
         Draw(drawing, x0, y0, x1, y1, Strips(x0, y0, y1)) + kRestore;
    y0 = Top(2);
    y1 = y0 + kCellHeight;
    constexpr int kDepth = 12;
    for (int i = 0; i < kDepth; ++i)
      s += kSave + ClipPath(Box(x0 + 5 * i, y0 + 5 * i, x1 - 5 * i, y0 + 250 - 5 * i), kInclusive);
    s += Draw(drawing, x0, y0, x1, y0 + 300, "");
    for (int i = 0; i < kDepth; ++i) s += kRestore;
    s += Draw(drawing, x0, y0 + 310, x1, y1, Strips(x0, y0 + 310, y1));
  }
  s += "send-page\nend-doc\n";
  return s;
}

class EscapeClipsWithinClipsTest : public EscapeClipPagesTest {};

// Exclusive paths over GDI's clips of several rectangles, clips chained and saves nested, on
// every placement of the page: modes 1 and 2 print what mode 3 (the driver's raster) prints.
TEST_P(EscapeClipsWithinClipsTest, EveryModePrintsThePageAsTheRasterPage) {
  const Layout& layout = GetParam();
  std::vector<std::vector<SheetInk>> modes;
  ASSERT_NO_FATAL_FAILURE(PrintInEveryMode(layout, StripsAndChainsJob(), 800, &modes));
  if (!layout.choices.empty()) return;
  // Nothing of any drawing within the exclusive path's inside, over the strips and the gaps
  // between them, in any mode: where a clip cut to the strips left slivers along their edges.
  for (size_t mode = 0; mode < modes.size(); ++mode) {
    for (int column = 0; column < kColumns; ++column) {
      const int x0 = Left(column), y0 = Top(0);
      int inked = 0;
      for (int y = (kMargin + y0 + 75) * kRendered / kJobResolution;
           y < (kMargin + y0 + 190) * kRendered / kJobResolution; ++y) {
        for (int x = (kMargin + x0 + 30) * kRendered / kJobResolution;
             x < (kMargin + x0 + 195) * kRendered / kJobResolution; ++x) {
          inked += modes[mode][0].At(x, y) ? 1 : 0;
        }
      }
      EXPECT_EQ(inked, 0) << "mode " << mode + 1 << ", column " << column + 1;
    }
  }
  // The plain page's mode 3, worked out by hand in the fill column.
  const SheetInk& page = modes[2][0];
  auto inked = [&page](int x, int y) {
    return page.Near((kMargin + x) * kRendered / kJobResolution, (kMargin + y) * kRendered / kJobResolution);
  };
  const int x0 = Left(0);
  int y0 = Top(0);
  EXPECT_FALSE(inked(x0 + 40, y0 + 100)) << "inside the exclusive path, in a strip";
  EXPECT_FALSE(inked(x0 + 170, y0 + 150)) << "inside the exclusive path, in the last strip";
  EXPECT_TRUE(inked(x0 + 160, y0 + 300)) << "outside the exclusive path, in the last strip";
  EXPECT_FALSE(inked(x0 + 135, y0 + 300)) << "outside the exclusive path, between two strips";
  y0 = Top(1);
  EXPECT_TRUE(inked(x0 + 150, y0 + 195)) << "the middle of the chained clips' diamond";
  EXPECT_FALSE(inked(x0 + 30, y0 + 60)) << "in the box and the first triangle, not the second";
  EXPECT_FALSE(inked(x0 + 30, y0 + 330)) << "in the box and the second triangle, not the first";
  y0 = Top(2);
  EXPECT_TRUE(inked(x0 + 150, y0 + 150)) << "inside the deepest box";
  EXPECT_FALSE(inked(x0 + 30, y0 + 20)) << "inside the outer boxes, outside the deepest";
  EXPECT_TRUE(inked(x0 + 30, y0 + 350)) << "after the last restore, in a strip";
}

INSTANTIATE_TEST_SUITE_P(Layouts, EscapeClipsWithinClipsTest,
                         ::testing::Values(Layout{"plain", {}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                                           Layout{"two_a_sheet", {"pages-per-sheet=2"}, TRV_DRIVER_DATA_FILE_PS},
                                           Layout{
                                               "nine_a_sheet", {"pages-per-sheet=9"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                                           Layout{"scale_50", {"scale=50"}, TRV_DRIVER_DATA_FILE_PS},
                                           Layout{"fit_to_a5", {"fit-to=A5"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                                           Layout{"emulated_margins", {"emulate-margins=on"}, TRV_DRIVER_DATA_FILE_PS}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// An elliptic GDI clip of 3,000 one-row rectangles under a 4,000-point star: a clip that once
// went out as its bounds, past what a cut to the rectangles could take, printing the picture's
// and the fill's corners.  The printer clips to both as they stand, however many.
std::string ManyRowsJob() {
  std::ostringstream rows;
  constexpr int kCentreX = 1225, kCentreY = 1600, kA = 1100, kB = 1500;
  for (int y = kCentreY - kB; y < kCentreY + kB; ++y) {
    const double t = (y + 0.5 - kCentreY) / kB;
    const int half = int(kA * std::sqrt(std::max(0.0, 1 - t * t)));
    if (half > 0) {
      rows << (rows.tellp() > 0 ? " " : "") << kCentreX - half << "," << y << "," << kCentreX + half << "," << y + 1;
    }
  }
  std::ostringstream star;
  constexpr int kPoints = 4000;
  for (int i = 0; i < kPoints; ++i) {
    const double angle = 2 * 3.14159265358979 * i / kPoints, radius = i % 2 ? 1450 : 1500;
    star << (i ? " " : "") << int(kCentreX + radius * std::cos(angle)) << ","
         << int(kCentreY + radius * std::sin(angle));
  }
  const std::string clip = " clip=\"" + rows.str() + "\"";
  return "start-doc name=\"Many rows\"\nstart-page\n" + std::string(kSave) + "escape code=4096\npath points=\"" +
         star.str() + "\" close fill=0\n" + kInclusive + "escape code=4098\n" +
         "bitmap file=\"checker.png\" x=100 y=100 w=2250 h=1500" + clip + "\npath " + Box(100, 1600, 2350, 3100) +
         " close fill=0" + clip + "\n" + kRestore + "send-page\nend-doc\n";
}

class EscapeClipManyRowsTest : public EscapeClipPagesTest {};

TEST_F(EscapeClipManyRowsTest, ManyRowsUnderManyPointsKeepToBoth) {
  std::vector<std::vector<SheetInk>> modes;
  for (int mode : {1, 3}) modes.push_back(Sheets(TRV_DRIVER_DATA_FILE_PS, mode, {}, ManyRowsJob()));
  ASSERT_EQ(modes[0].size(), 1u);
  ASSERT_EQ(modes[1].size(), 1u);
  EXPECT_LE(InkDifferences(modes[0][0], modes[1][0]), 800);
  for (const std::vector<SheetInk>& sheets : modes) {
    const SheetInk& page = sheets[0];
    auto inked = [&page](int x, int y) {
      return page.Near((kMargin + x) * kRendered / kJobResolution, (kMargin + y) * kRendered / kJobResolution);
    };
    // Both probes outside the ellipse lie inside the star, on black squares of the picture.
    EXPECT_TRUE(inked(1225, 2600)) << "the fill inside the ellipse";
    EXPECT_FALSE(inked(350, 2650)) << "the fill outside the ellipse";
    EXPECT_FALSE(inked(2050, 500)) << "the picture outside the ellipse";
    EXPECT_FALSE(inked(150, 150)) << "the picture's corner";
  }
}

// A pentagram drawn in one stroke as an exclusive path: its centre is wound twice.  The escape's
// exclusive clip leaves out the path's inside by the even-odd rule, so the centre prints and the
// five points do not, alike in every mode and on every placement of the page.
std::string PentagramJob() {
  std::ostringstream star;
  for (int i = 0; i < 5; ++i) {
    const double angle = 3.14159265358979 * (0.8 * i - 0.5);
    star << (i ? " " : "") << int(1225 + 800 * std::cos(angle)) << "," << int(1000 + 800 * std::sin(angle));
  }
  return "start-doc name=\"Pentagram\"\nstart-page\n" + std::string(kSave) +
         ClipPath("points=\"" + star.str() + "\"", kExclusiveClip) + "path " + Box(100, 100, 2350, 1900) +
         " close fill=0\n" + kRestore + "send-page\nend-doc\n";
}

class EscapeClipPentagramTest : public EscapeClipPagesTest {};

TEST_P(EscapeClipPentagramTest, EveryModeLeavesOutTheSamePartsOfTheStar) {
  const Layout& layout = GetParam();
  std::vector<std::vector<SheetInk>> modes;
  ASSERT_NO_FATAL_FAILURE(PrintInEveryMode(layout, PentagramJob(), 200, &modes, 1));
  if (!layout.choices.empty()) return;
  // The star about (1225, 1000), its points 800 away; the inner pentagon reaches about 300 from
  // the centre.
  const SheetInk& page = modes[2][0];
  auto inked = [&page](int x, int y) {
    return page.At((kMargin + x) * kRendered / kJobResolution, (kMargin + y) * kRendered / kJobResolution);
  };
  EXPECT_TRUE(inked(1225, 1000)) << "the centre, wound twice";
  EXPECT_FALSE(inked(1225, 400)) << "the top point";
  EXPECT_FALSE(inked(870, 1500)) << "the lower left point's inside";
  EXPECT_TRUE(inked(300, 300)) << "outside the star";
  EXPECT_TRUE(inked(1225, 1850)) << "below the star";
}

INSTANTIATE_TEST_SUITE_P(Layouts, EscapeClipPentagramTest,
                         ::testing::Values(Layout{"plain", {}, TRV_DRIVER_DATA_FILE_PS},
                                           Layout{"scale_50", {"scale=50"}, TRV_DRIVER_DATA_FILE_PS_COLOUR}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Clips set one within another with drawings under each, GDI's clip changing between them, as
// an application clipping step by step would: the even clips move the left edge right, the odd
// ones the top down and the right edge left, so only all of them together give the area (the
// latest alone lets a drawing out on the left).  Under each a bar across the page, under GDI's
// clip of the whole page, of x < 1800, or of two parts with a gap between; text and pictures
// under some.  After the restore a bar under no clip.
constexpr int kChained = 20;
int BarTop(int i) { return 1000 + 100 * i; }

std::string ChainedClipsJob() {
  std::string s = "start-doc name=\"Chained clips\"\nstart-page\n" + std::string(kSave);
  for (int i = 0; i < kChained; ++i) {
    const std::string box = i % 2 ? Box(100, 100 + 40 * i, 2350 - 30 * i, 3100) : Box(100 + 30 * i, 100, 2350, 3100);
    s += ClipPath(box, kInclusive);
    const std::string gdi = i % 3 == 0 ? ""
                            : i % 3 == 1
                                ? ClipOf(0, 0, 1800, kPrintableHeight)
                                : " clip=\"0,0,900," + std::to_string(kPrintableHeight) + " 1000,0," +
                                      std::to_string(kPrintableWidth) + "," + std::to_string(kPrintableHeight) + "\"";
    const int top = BarTop(i);
    s += "path " + Box(0, top, kPrintableWidth, top + 40) + " close fill=0" + gdi + "\n";
    if (i % 4 == 1) {
      s += "text \"WMW\" x=1300 y=" + std::to_string(top + 90) + " size=40 font=\"DejaVu Sans:bold\"" + gdi + "\n";
    }
    if (i % 4 == 3) {
      s += "bitmap file=\"checker.png\" x=1200 y=" + std::to_string(top + 50) + " w=240 h=40" + gdi + "\n";
    }
  }
  s += std::string(kRestore) + "path " + Box(0, 3050, kPrintableWidth, 3100) + " close fill=0\nsend-page\nend-doc\n";
  return s;
}

class EscapeClipChainTest : public EscapeClipPagesTest {
 protected:
  ProgramRun PrintChain(const Layout& layout, int mode) {
    settingsData_ = layout.data;
    std::vector<std::string> choices = {"render-mode=" + std::to_string(mode), "resolution=300", "paper=Letter"};
    choices.insert(choices.end(), layout.choices.begin(), layout.choices.end());
    return Print(ChosenDevMode(choices), ChainedClipsJob(), layout.data);
  }
};

// Modes 1 and 2 print the chain as mode 3 does, plain and on a scaled page; mode 1 sends each
// clip's path once, not the whole chain again with every drawing (some 20 clips' worth each).
TEST_P(EscapeClipChainTest, ChainedClipsPrintAsTheRasterPageAndGoOutOnce) {
  const Layout& layout = GetParam();
  const ProgramRun vectors = PrintChain(layout, 1);
  ASSERT_EQ(vectors.status, 0) << vectors.stderrText;
  size_t clips = 0;
  for (size_t at = vectors.output.find("qxclip"); at != std::string::npos; at = vectors.output.find("qxclip", at + 1))
    ++clips;
  // A clip each, and a cut of GDI's within it for each drawing: well under the chain's square.
  EXPECT_LE(clips, size_t(3 * kChained)) << "clips sent";
  std::vector<std::vector<SheetInk>> modes;
  ASSERT_NO_FATAL_FAILURE(PrintInEveryMode(layout, ChainedClipsJob(), 400, &modes, 1));
  if (!layout.choices.empty()) return;
  // The plain page's mode 3, worked out by hand on some bars.
  const SheetInk& page = modes[2][0];
  auto inked = [&page](int x, int y) {
    return page.Near((kMargin + x) * kRendered / kJobResolution, (kMargin + y) * kRendered / kJobResolution);
  };
  // Bar 5: within x 220..2200 (clips 4 and 5), GDI's gap at 900..1000.
  EXPECT_TRUE(inked(400, BarTop(5) + 20));
  EXPECT_FALSE(inked(160, BarTop(5) + 20)) << "left of clip 4, inside clip 5";
  EXPECT_FALSE(inked(950, BarTop(5) + 20)) << "in GDI's gap";
  EXPECT_FALSE(inked(2270, BarTop(5) + 20)) << "right of clip 5";
  // Bar 8: within x 340..2140 (clips 8 and 7).
  EXPECT_TRUE(inked(1500, BarTop(8) + 20));
  EXPECT_FALSE(inked(2240, BarTop(8) + 20)) << "right of clip 7, inside clip 8";
  // Bar 10: within x 400..2080, GDI's x < 1800.
  EXPECT_TRUE(inked(1700, BarTop(10) + 20));
  EXPECT_FALSE(inked(1940, BarTop(10) + 20)) << "right of GDI's clip";
  EXPECT_TRUE(inked(150, 3075)) << "the bar after the restore";
}

INSTANTIATE_TEST_SUITE_P(Layouts, EscapeClipChainTest,
                         ::testing::Values(Layout{"plain", {}, TRV_DRIVER_DATA_FILE_PS},
                                           Layout{"scale_50", {"scale=50"}, TRV_DRIVER_DATA_FILE_PS_COLOUR},
                                           Layout{"reverse_order", {"reverse-order=1"}, TRV_DRIVER_DATA_FILE_PS}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A page held for reverse order keeps each chained clip once and plays the chain back as it
// grew: mode 1's output grows by the same bytes for each further hundred clips (a fill under
// each), where sending the whole chain again under every drawing grew it by more each time.
class EscapeClipHeldChainTest : public EscapeClipPagesTest {
 protected:
  size_t PrintedBytes(int clips) {
    std::string job = "start-doc name=\"Held chain\"\nstart-page\n" + std::string(kSave);
    for (int i = 0; i < clips; ++i) {
      const int inset = 100 + i % 200;
      job += ClipPath(Box(inset, inset + i % 7, kPrintableWidth - inset, kPrintableHeight - inset), kInclusive);
      job += "path " + Box(200, 200 + i, 1200, 1200 + i) + " close fill=0x404040\n";
    }
    job += std::string(kRestore) + "send-page\nend-doc\n";
    settingsData_ = TRV_DRIVER_DATA_FILE_PS;
    const ProgramRun run = Print(ChosenDevMode({"render-mode=1", "resolution=300", "paper=Letter", "reverse-order=1"}),
                                 job, TRV_DRIVER_DATA_FILE_PS);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output.size();
  }
};

TEST_F(EscapeClipHeldChainTest, AHeldPageSendsEachChainedClipOnce) {
  const size_t first = PrintedBytes(100), second = PrintedBytes(200), third = PrintedBytes(300);
  ASSERT_GT(second, first);
  ASSERT_GT(third, second);
  // Linear: the two steps alike (the whole chain under each fill made the second 1.7 times the first).
  EXPECT_LE(double(third - second), 1.2 * double(second - first)) << first << " " << second << " " << third;
}

}  // namespace escapeclips
