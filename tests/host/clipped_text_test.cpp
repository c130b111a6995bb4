// Text through a clip of several rectangles on the PCL 5e model: the printer's window is one
// rectangle and its characters are never cut, so such a clip must still keep every character
// it hides off the page.  A line of capitals is drawn through two rectangles with a gap between
// them, in a face sent as a TrueType soft font, in one sent as glyph images and with TrueType
// sent as bitmaps, at 300, 600 and 1200 dpi; the tests' own PCL 5e reader draws the page
// (characters of both soft-font kinds, GL/2 through its window) and the ink is read in each
// rectangle, in the gap and beyond the second rectangle.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/pcl_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

// In script units at 600 dpi: the clip's two rectangles, the gap between them and the page
// beyond the second one, each kept a little inside so that a dot's rounding does not count.
const Box kFirstPiece = {300, 700, 1100, 1100};
const Box kSecondPiece = {1500, 700, 2300, 1100};
const Box kGap = {1120, 650, 1480, 1150};
const Box kBeyond = {2320, 650, 4400, 1150};

struct Case {
  const char* what;
  const char* font;  // empty: the default face, DejaVu Sans
  const char* choice;
};

const Case kCases[] = {
    {"TrueType soft font", "", ""},
    {"glyph images (FreeSerif)", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf", ""},
    {"TrueType as bitmaps", "", "364/293=1"},
};

std::string Script(const Case& c, int resolution) {
  auto at = [resolution](int v) { return std::to_string(v * resolution / 600); };
  auto rect = [&at](const Box& b) { return at(b.left) + "," + at(b.top) + "," + at(b.right) + "," + at(b.bottom); };
  std::string font = *c.font ? std::string(" font=\"") + c.font + "\"" : "";
  return "start-doc name=Clipped\nstart-page\n"
         "text \"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\" x=" +
         at(300) + " y=" + at(1000) + " size=" + at(200) + font + " clip=\"" + rect(kFirstPiece) + " " +
         rect(kSecondPiece) + "\"\nsend-page\nend-doc\n";
}

// A box of the script on the page: the printable area starts a sixth of an inch in.
Box OnPage(const Box& b, int resolution) {
  auto at = [resolution](int v) { return (v + 100) * resolution / 600; };
  return {at(b.left), at(b.top), at(b.right), at(b.bottom)};
}

double InkShare(const rasterpages::Page& page, const Box& b) {
  const long area = long(b.right - b.left) * long(b.bottom - b.top);
  return double(page.CountInk(b.left, b.top, b.right, b.bottom)) / double(area);
}

class ClippedTextTest : public ChosenJobTest {};

TEST_F(ClippedTextTest, TextThroughSeveralRectanglesMarksOnlyInsideThem) {
  for (const Case& c : kCases) {
    for (const int resolution : {300, 600, 1200}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(resolution) + " dpi");
      std::vector<std::string> choices = {"resolution=" + std::to_string(resolution)};
      if (*c.choice) choices.push_back(c.choice);
      ProgramRun run = Print(ChosenDevMode(choices), Script(c, resolution));
      ASSERT_EQ(run.status, 0) << run.stderrText;
      rasterpages::Geometry letter = {resolution * 17 / 2, resolution * 11, 0, 0};
      letter.vectors = true;
      letter.resolution = resolution;
      std::vector<rasterpages::Page> pages;
      std::string error;
      ASSERT_TRUE(rasterpages::ReadPages(run.output, letter, &pages, &error)) << error;
      ASSERT_EQ(pages.size(), 1u);
      const rasterpages::Page& page = pages[0];
      // The capitals wholly inside a rectangle print there as characters.
      EXPECT_GT(InkShare(page, OnPage(kFirstPiece, resolution)), 0.05);
      EXPECT_GT(InkShare(page, OnPage(kSecondPiece, resolution)), 0.05);
      // Those the clip hides print nowhere.
      EXPECT_EQ(InkShare(page, OnPage(kGap, resolution)), 0.0);
      EXPECT_EQ(InkShare(page, OnPage(kBeyond, resolution)), 0.0);
    }
  }
}

// The characters a clip cuts go as GL/2 labels, each in its font as GL/2 knows it.  A face sent
// as a soft font is chosen by its ID (FI), which stays GL/2's label font until another font is
// designated; a line in the printer's Courier (the model lists DejaVu Sans Mono as its Courier)
// after it must designate Courier by its attributes, each kind of HP-GL/2's SD: 1 the symbol
// set (19U, 629), 2 fixed spacing (0), 3 the pitch (Courier's advance is 0.6 em: 120 / 18 =
// 6.66 characters an inch, two decimals cut), 4 the height in points (150 dots at 600 dpi is
// 18), 5 upright (0), 6 medium stroke weight (0), 7 the typeface (4099, Courier).  A PCL escape
// inside a GL/2 passage selects nothing there: the labels printed in the soft font's glyphs.
TEST_F(ClippedTextTest, ResidentFontCharactersTheClipCutsAreLabelsInTheirOwnFont) {
  const std::string script =
      "start-doc name=Clipped\nstart-page\n"
      "text \"Sans clipped\" x=300 y=300 size=150 clip=\"300,100,1800,270\"\n"
      "text \"Courier clipped\" x=300 y=600 size=150 font=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\" "
      "clip=\"300,400,1800,570\"\n"
      "send-page\nend-doc\n";
  ProgramRun run = Print("", script);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> commands;
  ASSERT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(run.output), &commands));
  const std::string courier = "SD1,629,2,0,3,6.66,4,18.00,5,0,6,0,7,4099;";
  int courierLabels = 0;
  for (const std::string& command : commands) {
    const size_t enter = command.compare(0, 2, "\x1b%") == 0 ? command.find_first_not_of("0123456789", 2) : 0;
    if (enter == 0 || enter >= command.size() || command[enter] != 'B') continue;
    // The passage holds no escape but the one that leaves it.
    const size_t leave = command.rfind("\x1b%");
    EXPECT_EQ(command.find('\x1b', 1), leave) << command;
    for (size_t at = command.find("SD1,"); at != std::string::npos; at = command.find("SD1,", at + 1)) {
      EXPECT_EQ(command.compare(at, courier.size(), courier), 0) << command.substr(at, 60);
      ++courierLabels;
    }
  }
  EXPECT_GT(courierLabels, 0);
}

}  // namespace
