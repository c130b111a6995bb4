// Pictures cover what lies beneath them on PCL 5e from the job's first drawing on.  The printer
// starts a job with a transparent source (its reset's), and a picture's white pixels mark only
// through an opaque one: a job whose first drawings were pictures printed the black picture under
// a white one black, and let it through a grey's white dots, until some text or vector had the
// source stated.  Printed in render modes 1 and 2, each such page must read as the page as
// raster (mode 3, where the driver draws every pixel itself) reads, and every picture as its own
// grey.
//
// A job is one of the page layouts (plain, held for reverse order, two a sheet, a watermark,
// collated copies, 1200 dpi) crossed with what each page draws first (nothing, a line of text, a
// fill); each page then draws three cells left to right, a picture over a black picture, over a
// black fill and over black text, the picture kinds turning from cell to cell and page to page so
// that each meets each layout, each first drawing and each thing beneath: a pairwise selection,
// not the whole product.  With nothing first, the black picture of the job's first page is its
// first drawing.  The pages are a 3 x 5 inch card; each is read back by the tests' PCL reader.
#include "tests/host/chosen_job.h"
#include "tests/host/crossing_pages.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace covering {

// A kind of picture drawn over the black: its script arguments and the mean grey it prints, worked
// out from its pixels (a halftone's white dots are as many as its grey's share of 255).
struct PictureKind {
  const char* name;
  const char* file;
  int side;  // the file's side, in 300-dpi pixels
  const char* arguments;
  double mean;
};

const PictureKind kKinds[] = {
    {"white", "white", 200, "", 255},
    {"grey", "grey", 200, "", 128},
    // 0xC0C0C0 at half its size, stretched with the halftone stretch mode.
    {"halftoned", "light", 100, " mode=halftone", 192},
    // 0xE0E0E0 as an 8-bit run-length picture of a palette.
    {"colour-reduced", "pale", 200, " rle=8", 224},
    {"stretched", "white", 50, "", 255},
    // Black and white stripes two pixels wide: half the pixels white.
    {"1-bit", "stripes", 200, "", 127.5},
};

enum class First { kNothing, kText, kFill };
const char* const kFirstNames[] = {"nothing", "text", "a fill"};

struct Layout {
  const char* name;
  std::vector<std::string> choices;
  int resolution;
  int pages;
  bool tiled;  // the layout moves the page: the sheets are held against mode 3 in tiles
  bool watermark;
  bool reversed;  // the pages print last first
};

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"plain", {}, 300, 2, false, false, false},
      {"held", {"reverse-order=1"}, 300, 2, false, false, true},
      {"two a sheet", {"pages-per-sheet=2"}, 300, 2, true, false, false},
      {"watermark", {}, 300, 2, false, true, false},
      // The printer makes the copies (the job asks for them): the job holds each page once.
      {"copies", {"copies=2", "collate=on"}, 300, 2, false, false, false},
      {"1200 dpi", {}, 1200, 2, false, false, false},
  };
  return layouts;
}

// The three cells of a page, in 300-dpi pixels of the printable area (800 x 1400 on the card):
// a row along the top, clear of the watermark's label.
constexpr int kCellLeft[3] = {40, 300, 560};
constexpr int kCellTop = 60;
constexpr int kCellSide = 200;

// The kind of cell `cell` on page `page` of job `job`.
int KindOf(int job, int page, int cell) { return (job + 3 * page + cell) % 6; }

std::string Box(int left, int top, int right, int bottom) {
  return "points=\"" + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(right) + "," +
         std::to_string(top) + " " + std::to_string(right) + "," + std::to_string(bottom) + " " + std::to_string(left) +
         "," + std::to_string(bottom) + "\"";
}

std::string Script(int job, const Layout& layout, First first) {
  const int k = layout.resolution / 300;
  std::string s = "start-doc name=\"Covering pictures\"\n";
  for (int page = 0; page < layout.pages; ++page) {
    s += "start-page\n";
    if (first == First::kText)
      s += "text \"First\" x=" + std::to_string(40 * k) + " y=" + std::to_string(520 * k) +
           " size=" + std::to_string(60 * k) + "\n";
    if (first == First::kFill) s += "path " + Box(40 * k, 450 * k, 240 * k, 550 * k) + " close fill=0\n";
    for (int cell = 0; cell < 3; ++cell) {
      const int x = kCellLeft[cell] * k, y = kCellTop * k, side = kCellSide * k;
      if (cell == 0)
        s += "bitmap file=\"black" + std::to_string(k) + ".png\" x=" + std::to_string(x) + " y=" + std::to_string(y) +
             "\n";
      if (cell == 1) s += "path " + Box(x, y, x + side, y + side) + " close fill=0\n";
      if (cell == 2)
        s += "text \"MW\" x=" + std::to_string(x + 5 * k) + " y=" + std::to_string(y + 160 * k) +
             " size=" + std::to_string(100 * k) + "\n";
      const PictureKind& kind = kKinds[KindOf(job, page, cell)];
      s += "bitmap file=\"" + std::string(kind.file) + std::to_string(kind.side) + "-" + std::to_string(k) +
           ".png\" x=" + std::to_string(x) + " y=" + std::to_string(y) + " w=" + std::to_string(side) +
           " h=" + std::to_string(side) + kind.arguments + "\n";
    }
    s += "send-page\n";
  }
  return s + "end-doc\n";
}

// A square picture of `side` pixels, each pixel's grey from its column.
bool WritePicture(const std::string& path, int side, unsigned (*grey)(int column)) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(side) * size_t(side) * 3);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint8_t g = uint8_t(grey(x));
      rgb.insert(rgb.end(), {g, g, g});
    }
  }
  return rgbpng::WriteRgbPng(path, side, side, rgb);
}

// What trvhost --verbose says of the page: where the printable area starts, in pixels.
struct Origin {
  int left = 0, top = 0, width = 0, height = 0;
};

Origin OriginOf(const std::string& verbose) {
  Origin o;
  const size_t page = verbose.find("page: ");
  if (page != std::string::npos) std::sscanf(verbose.c_str() + page, "page: %d x %d", &o.width, &o.height);
  const size_t from = verbose.find("pixels from (");
  if (from != std::string::npos) std::sscanf(verbose.c_str() + from, "pixels from (%d, %d)", &o.left, &o.top);
  return o;
}

// The mean grey of a region of a sheet.
double Mean(const crossing::Sheet& sheet, const crossing::Region& r) {
  long sum = 0, count = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, sheet.height); ++y) {
    for (int x = std::max(r.left, 0); x < std::min(r.right, sheet.width); ++x) {
      sum += sheet.grey[size_t(y) * size_t(sheet.width) + size_t(x)];
      ++count;
    }
  }
  return count ? double(sum) / double(count) : -1;
}

}  // namespace covering

using covering::First;

class CoveringPicturesTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    for (int k : {1, 4}) {
      const std::string scale = "-" + std::to_string(k) + ".png";
      ASSERT_TRUE(
          covering::WritePicture(dir_.File("black" + std::to_string(k) + ".png"), 200 * k, [](int) { return 0u; }));
      for (const covering::PictureKind& kind : covering::kKinds) {
        const std::string file = std::string(kind.file) + std::to_string(kind.side) + scale;
        const std::string name = kind.file;
        unsigned (*grey)(int) = [](int) { return 255u; };
        if (name == "grey") grey = [](int) { return 0x80u; };
        if (name == "light") grey = [](int) { return 0xC0u; };
        if (name == "pale") grey = [](int) { return 0xE0u; };
        if (name == "stripes") grey = [](int column) { return column / 2 % 2 ? 255u : 0u; };
        ASSERT_TRUE(covering::WritePicture(dir_.File(file), kind.side * k, grey));
      }
    }
    // The watermark a printer starts with, chosen on the document sheet.
    const std::string ui = dir_.File("effects.ui");
    std::ofstream(ui) << "tab \"Effects\"\nselect 6011 \"Confidential\"\nok\n";
    watermarked_ = dir_.File("watermarked.dm");
    const ProgramRun sheet = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                                         Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(ui) + " " + Quoted(watermarked_),
                                     watermarked_);
    ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
  }

  // The job printed in a render mode, read back: its sheets at `judged` dpi and where the
  // printable area starts.
  std::vector<crossing::Sheet> Printed(const std::string& script, const covering::Layout& layout, int mode, int judged,
                                       covering::Origin* origin) {
    std::vector<std::string> choices = {"paper=custom", "width=762", "length=1270",
                                        "resolution=" + std::to_string(layout.resolution),
                                        "render-mode=" + std::to_string(mode)};
    choices.insert(choices.end(), layout.choices.begin(), layout.choices.end());
    // One DEVMODE a layout and mode, made once.
    const std::string devmode = dir_.File(std::string(layout.name) + "-" + std::to_string(mode) + ".dm");
    if (!std::ifstream(devmode)) {
      const ProgramRun chosen = Choose(choices, devmode, layout.watermark ? watermarked_ : "");
      EXPECT_EQ(chosen.status, 0) << chosen.stderrText;
    }
    hostOptions_ = " --verbose";
    if (layout.watermark) hostOptions_ += " --ui " + Quoted(TRV_UIE_LIBRARY);
    const ProgramRun run = Print(devmode, script);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    *origin = covering::OriginOf(run.stdoutText);
    std::string error;
    const std::vector<crossing::Sheet> sheets =
        crossing::Read(crossing::Language::kPcl5e, run.output, layout.resolution,
                       std::max(origin->width, origin->height), &error, judged);
    EXPECT_TRUE(error.empty()) << error;
    return sheets;
  }

  std::string watermarked_;
};

TEST_F(CoveringPicturesTest, PicturesCoverWhatLiesBeneathFromTheJobsFirstDrawing) {
  int job = 0;
  for (const covering::Layout& layout : covering::Layouts()) {
    for (const First first : {First::kNothing, First::kText, First::kFill}) {
      SCOPED_TRACE(std::string(layout.name) + ", first " + covering::kFirstNames[int(first)]);
      const std::string script = covering::Script(job, layout, first);
      const int judged = layout.tiled ? 75 : 150;
      const double scale = double(judged) / layout.resolution;
      const int k = layout.resolution / 300;
      covering::Origin origin;
      const std::vector<crossing::Sheet> reference = Printed(script, layout, 3, judged, &origin);
      ASSERT_EQ(reference.size(), size_t(layout.tiled ? (layout.pages + 1) / 2 : layout.pages));
      for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE("render mode " + std::to_string(mode));
        const std::vector<crossing::Sheet> got = mode == 3 ? reference : Printed(script, layout, mode, judged, &origin);
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i) {
          SCOPED_TRACE("sheet " + std::to_string(i + 1));
          ASSERT_EQ(got[i].width, reference[i].width);
          ASSERT_EQ(got[i].height, reference[i].height);
          if (layout.tiled) {
            // The pages lie turned and reduced on the sheet: held whole, in tiles of 2/3 inch.
            const std::vector<uint8_t> unlike = crossing::Unlike(reference[i], got[i]);
            const int tile = judged * 2 / 3;
            for (int top = 0; top < reference[i].height; top += tile) {
              for (int left = 0; left < reference[i].width; left += tile) {
                const crossing::Region r{left, top, left + tile, top + tile};
                const long n = crossing::CountUnlike(reference[i], unlike, r), ink = crossing::Ink(reference[i], r);
                EXPECT_FALSE(crossing::Differs(n, ink)) << "tile at " << left << "," << top << ": " << n
                                                        << " pixels unlike the page as raster (ink " << ink << ")";
              }
            }
            continue;
          }
          const int page = layout.reversed ? layout.pages - 1 - int(i) : int(i);
          for (int cell = 0; cell < 3; ++cell) {
            const covering::PictureKind& kind = covering::kKinds[covering::KindOf(job, page, cell)];
            SCOPED_TRACE(std::string(kind.name) + " picture over " +
                         (cell == 0   ? "a black picture"
                          : cell == 1 ? "a fill"
                                      : "text"));
            // The cell less a band of 10 pixels inside its edges.
            const int left = (covering::kCellLeft[cell] + 10) * k + origin.left;
            const int top = (covering::kCellTop + 10) * k + origin.top;
            const int side = (covering::kCellSide - 20) * k;
            const crossing::Region r{int(left * scale), int(top * scale), int((left + side) * scale),
                                     int((top + side) * scale)};
            const double mean = covering::Mean(got[i], r);
            EXPECT_NEAR(mean, kind.mean, 20);
            EXPECT_NEAR(mean, covering::Mean(reference[i], r), 8);
          }
        }
      }
      ++job;
    }
  }
}

}  // namespace
