// The render modes on the PCL 5e model: one page - text in two faces (DejaVu Sans goes as a
// TrueType soft font, FreeSerif as glyph images) and the resident Courier, white text on a dark
// box, colour text, a photograph, grey and colour fills, a hatch, a clip, lines 1 to 20 pixels
// wide and an XOR rectangle - printed at 300, 600 and 1200 dpi as vectors (mode 1), with its
// graphics as raster (2) and as a whole raster page (3).  Each page is drawn by the tests' own
// PCL 5e reader, raster, GL/2 and soft fonts alike, and measured against the vector page of the
// same resolution: every mark in its place and of its grey, the text legible over the fills,
// the XOR rectangle inverting what lies beneath, and the lines as wide in inches at every
// resolution.  Mode 0 prints the vector job byte for byte.
//
// The script is written for 600 dpi Letter from the printable area's top left, which lies a
// sixth of an inch in from the paper's corner; at the other resolutions its positions and
// sizes are scaled, its line widths kept in pixels.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/colour_pictures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

// Marks measured by their share of ink, in script units at 600 dpi.
struct Mark {
  const char* name;
  Box box;
};
const Mark kFills[] = {
    {"dark box beside its text", {1700, 720, 2280, 1080}},
    {"grey box", {2620, 720, 4380, 1080}},
    {"black box", {320, 1320, 1480, 1980}},
    {"red box", {1720, 1320, 2880, 1980}},
    {"what the clip shows", {3320, 1320, 3880, 1630}},
    {"what the clip hides", {3920, 1320, 4480, 1630}},
    {"the photograph", {3120, 2120, 3480, 2380}},
    {"colour text", {1800, 2110, 2500, 2230}},
    {"serif text", {2600, 200, 3700, 330}},
};
const Box kBlackText = {300, 200, 1700, 330};
const Box kWhiteText = {400, 860, 1300, 980};
const Box kDarkPlain = {1300, 860, 2200, 980};  // as large as the white text's box, beside it
const Box kCourier = {300, 400, 1700, 530};
const Box kHatch = {3500, 3000, 4500, 3600};
const Box kBesideHatch = {4520, 3000, 4600, 3600};
const Box kXorOverBlack = {1320, 3020, 2280, 3580};
const Box kXorOverPaper = {2320, 2920, 3280, 3680};
// The lines: their centre row and width in pixels.
const int kLineRows[] = {2450, 2550, 2650, 2750};
const int kLineWidths[] = {1, 5, 10, 20};

// The script at a resolution: positions and text sizes scaled from 600 dpi.
std::string Script(int resolution, const std::string& photo) {
  auto at = [resolution](int v) { return std::to_string(v * resolution / 600); };
  auto box = [&at](int left, int top, int right, int bottom) {
    return "points=\"" + at(left) + "," + at(top) + " " + at(right) + "," + at(top) + " " + at(right) + "," +
           at(bottom) + " " + at(left) + "," + at(bottom) + "\" close";
  };
  std::string script = "start-doc name=Modes\nstart-page\n";
  script += "text \"Black text in DejaVu Sans\" x=" + at(300) + " y=" + at(300) + " size=" + at(100) + "\n";
  script += "text \"Serif text in FreeSerif\" x=" + at(2600) + " y=" + at(300) + " size=" + at(100) +
            " font=\"/usr/share/fonts/truetype/freefont/FreeSerif.ttf\"\n";
  script += "text \"Resident Courier text\" x=" + at(300) + " y=" + at(500) + " size=" + at(100) +
            " font=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\n";
  script += "path " + box(300, 700, 2300, 1100) + " fill=0x202020\n";
  script += "text \"White on dark\" x=" + at(400) + " y=" + at(950) + " size=" + at(100) + " color=0xFFFFFF\n";
  script += "path " + box(2600, 700, 4400, 1100) + " fill=0x808080\n";
  script += "path " + box(300, 1300, 1500, 2000) + " fill=0\n";
  script += "path " + box(1700, 1300, 2900, 2000) + " fill=0xC00000\n";
  script += "path " + box(3300, 1300, 4500, 2000) + " fill=0xC0C0C0 clip=\"" + at(3300) + "," + at(1300) + "," +
            at(3900) + "," + at(1650) + " " + at(3900) + "," + at(1650) + "," + at(4500) + "," + at(2000) + "\"\n";
  script += "text \"Colour text\" x=" + at(1800) + " y=" + at(2200) + " size=" + at(100) + " color=0x0000FF\n";
  script += "bitmap file=\"" + photo + "\" x=" + at(3100) + " y=" + at(2100) + " w=" + at(400) + " h=" + at(300) + "\n";
  for (size_t i = 0; i < std::size(kLineRows); ++i) {
    script += "path points=\"" + at(300) + "," + at(kLineRows[i]) + " " + at(4500) + "," + at(kLineRows[i]) +
              "\" pen=0 width=" + std::to_string(kLineWidths[i]) + "\n";
  }
  script += "path " + box(3500, 3000, 4500, 3600) + " fill=0 hatch=4\n";
  script += "path " + box(300, 3000, 2300, 3600) + " fill=0\n";
  script += "path " + box(1300, 2900, 3300, 3700) + " fill=0xFFFFFF mix=0x0707\n";
  script += "text \"Last text\" x=" + at(300) + " y=" + at(4800) + " size=" + at(100) + " color=0xFFFF00\n";
  return script + "send-page\nend-doc\n";
}

class RenderModesPclFiveTest : public ChosenJobTest {
 protected:
  void SetUp() override { ASSERT_TRUE(colour_pictures::WritePictures(dir_.Path())); }

  std::string Job(int resolution, int mode) {
    const std::string devmode =
        ChosenDevMode({"render-mode=" + std::to_string(mode), "resolution=" + std::to_string(resolution)});
    ProgramRun run = Print(devmode, Script(resolution, dir_.File("photo.png")));
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }

  // The job's one page, drawn whole.
  static rasterpages::Page Drawn(const std::string& job, int resolution) {
    rasterpages::Geometry letter = {resolution * 17 / 2, resolution * 11, 0, 0};
    letter.vectors = true;
    letter.resolution = resolution;
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_TRUE(rasterpages::ReadPages(job, letter, &pages, &error)) << error;
    if (pages.size() != 1) {
      ADD_FAILURE() << "pages: " << pages.size();
      return rasterpages::Page(1, 1);
    }
    return pages[0];
  }
};

// A box of the script on the page at a resolution.
Box OnPage(const Box& b, int resolution) {
  auto at = [resolution](int v) { return (v + 100) * resolution / 600; };
  return {at(b.left), at(b.top), at(b.right), at(b.bottom)};
}

long Area(const Box& b) { return long(b.right - b.left) * long(b.bottom - b.top); }

double InkShare(const rasterpages::Page& page, const Box& b) {
  return double(page.CountInk(b.left, b.top, b.right, b.bottom)) / double(Area(b));
}

// The white dots the text adds to its dark box: those of its box less those of a plain part
// of the box as large.
long WhiteTextDots(const rasterpages::Page& page, int resolution) {
  const Box text = OnPage(kWhiteText, resolution);
  const Box plain = OnPage(kDarkPlain, resolution);
  return (Area(text) - page.CountInk(text.left, text.top, text.right, text.bottom)) -
         (Area(plain) - page.CountInk(plain.left, plain.top, plain.right, plain.bottom));
}

// The resident Courier's line as the job sends it: the cursor put at its start, then its text.
std::string CourierLine(int resolution) {
  const Box b = OnPage({300, 500, 300, 500}, resolution);
  return "\x1b*p" + std::to_string(b.left) + "x" + std::to_string(b.top) + "YResident Courier text";
}

// A line's width in dots: its ink over a stretch of columns, by the columns.
double LineWidth(const rasterpages::Page& page, int row, int resolution) {
  const Box b = OnPage({1000, row - 40, 1400, row + 40}, resolution);
  return double(page.CountInk(b.left, b.top, b.right, b.bottom)) / double(b.right - b.left);
}

TEST_F(RenderModesPclFiveTest, EveryModeAtEveryResolutionPrintsTheVectorPage) {
  for (const int resolution : {300, 600, 1200}) {
    SCOPED_TRACE(std::to_string(resolution) + " dpi");
    const std::string vectorJob = Job(resolution, 1);
    // Mode 0 is the vector job (once: each job costs a run of the host).
    if (resolution == 600) {
      EXPECT_EQ(Job(resolution, 0), vectorJob);
    }
    const rasterpages::Page vector = Drawn(vectorJob, resolution);
    ASSERT_GT(vector.Width(), 1);
    // The vector page itself: where the checks look, its marks are.
    EXPECT_GT(InkShare(vector, OnPage(kFills[2].box, resolution)), 0.99);
    EXPECT_EQ(InkShare(vector, OnPage(kFills[5].box, resolution)), 0);
    const Box blackText = OnPage(kBlackText, resolution);
    const double textInk = InkShare(vector, blackText);
    EXPECT_GT(textInk, 0.1);
    const long whiteText = WhiteTextDots(vector, resolution);
    EXPECT_GT(double(whiteText), 0.1 * double(Area(OnPage(kWhiteText, resolution))));
    EXPECT_NE(vector.bytes.find(CourierLine(resolution)), std::string::npos);
    // Each line's pen as wide in inches as asked at every resolution (a dot wider, no more
    // than two).
    for (size_t i = 0; i < std::size(kLineRows); ++i) {
      const double width = LineWidth(vector, kLineRows[i], resolution);
      EXPECT_GE(width, kLineWidths[i]) << kLineWidths[i] << " pixels";
      EXPECT_LE(width, kLineWidths[i] + 2.5) << kLineWidths[i] << " pixels";
    }
    for (const int mode : {2, 3}) {
      SCOPED_TRACE("render mode " + std::to_string(mode));
      const rasterpages::Page page = Drawn(Job(resolution, mode), resolution);
      ASSERT_EQ(page.Width(), vector.Width());
      // Every fill in its place and of its grey (a band's halftone averages out over the box).
      for (const Mark& fill : kFills) {
        const Box b = OnPage(fill.box, resolution);
        EXPECT_NEAR(InkShare(page, b), InkShare(vector, b), 0.1) << fill.name;
      }
      // The black text where it was, as heavy; the white text legible on its dark box.
      EXPECT_NEAR(InkShare(page, blackText), textInk, textInk / 4);
      long shared = 0;
      for (int y = blackText.top; y < blackText.bottom; ++y) {
        for (int x = blackText.left; x < blackText.right; ++x) shared += vector.Ink(x, y) && page.Ink(x, y) ? 1 : 0;
      }
      EXPECT_GT(double(shared), 0.7 * textInk * double(Area(blackText)));
      EXPECT_GT(double(WhiteTextDots(page, resolution)), 0.7 * double(whiteText));
      // The resident Courier: sent as text in its place, or drawn into the raster page.
      if (mode == 2) {
        EXPECT_NE(page.bytes.find(CourierLine(resolution)), std::string::npos);
      } else {
        EXPECT_GT(InkShare(page, OnPage(kCourier, resolution)), 0.05);
      }
      // The lines as wide as on the vector page, give or take the pen's extra dot.
      for (size_t i = 0; i < std::size(kLineRows); ++i) {
        EXPECT_NEAR(LineWidth(page, kLineRows[i], resolution), LineWidth(vector, kLineRows[i], resolution), 2.0)
            << kLineWidths[i] << " pixels";
      }
      // A hatch, neither solid nor blank, and nothing of it beside its box.
      const double hatch = InkShare(page, OnPage(kHatch, resolution));
      EXPECT_GT(hatch, 0.03);
      EXPECT_LT(hatch, 0.97);
      EXPECT_EQ(InkShare(page, OnPage(kBesideHatch, resolution)), 0);
      // The XOR rectangle inverts: paper over the black box, ink over the paper.
      EXPECT_LT(InkShare(page, OnPage(kXorOverBlack, resolution)), 0.02);
      EXPECT_GT(InkShare(page, OnPage(kXorOverPaper, resolution)), 0.98);
    }
    // The same XOR on the vector page.
    EXPECT_LT(InkShare(vector, OnPage(kXorOverBlack, resolution)), 0.02);
    EXPECT_GT(InkShare(vector, OnPage(kXorOverPaper, resolution)), 0.98);
  }
}

}  // namespace
