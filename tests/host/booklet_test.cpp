// Booklets with the shipped model: DEVMODEs written by trvsettings, jobs printed by trvhost
// through the rendering library, and each sheet side read back for its two pages and their
// placements.  Portrait Letter pages go two-up on a landscape Letter side, as the N-up filter
// places two pages a sheet (cells 3181 x 4896 at (102, 102) and (3313, 102), the pages at (164,
// 554) and (3375, 554), s = 3181/5100, worked by hand in the N-up job test).
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class BookletJobTest : public ChosenJobTest {
 protected:
  // trvhost with a temporary folder of the test's own for the spool files.
  void SetUp() override {
    temp_ = dir_.File("temp");
    std::filesystem::create_directory(temp_);
  }
};

constexpr const char* kLeft = "SC-102,1.0561,-727,-1.0561,2";
constexpr const char* kRight = "SC-5250,1.0561,-727,-1.0561,2";

TEST_F(BookletJobTest, EightPagesPrintOnFourSidesInFoldedOrder) {
  ProgramRun run = Print(ChosenDevMode({"booklet=1", "booklet-paper=Letter"}), sheets::MarkerScript(8));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<sheets::Sheet> sides = sheets::ReadSheets(run.output);
  ASSERT_EQ(sides.size(), 4u);
  // Sides (8, 1), (2, 7), (6, 3), (4, 5).  The markers of pages 7 and 8 (at x = 4500 and 5200)
  // reach past the page's printable width of 4900: each page is clipped to its own cell, as
  // pages per sheet clips it, so they are not found.
  const std::vector<std::vector<std::pair<int, std::string>>> expected = {
      {{1, kRight}}, {{2, kLeft}}, {{6, kLeft}, {3, kRight}}, {{4, kLeft}, {5, kRight}}};
  for (size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(i);
    const sheets::Sheet& side = sides[i];
    std::vector<std::pair<int, std::string>> found;
    for (const sheets::PlacedPage& page : side.pages) found.emplace_back(page.number, page.scaling);
    EXPECT_EQ(found, expected[i]);
    EXPECT_NE(side.bytes.find("\x1b&l1O"), std::string::npos);          // landscape sides
    EXPECT_NE(side.bytes.find("\x1b*c7680x5880Y"), std::string::npos);  // of Letter
  }
}

// The booklet paper chosen (280) is the paper of the sheets: Legal pages fold onto landscape
// Legal (PCL paper 3, chosen at the first side and kept; 8.5 x 14 inches less 1/6 inch on each
// side at 600 dpi, 8200 x 4900 dots, is a frame of 9840 x 5880 decipoints on every side).
TEST_F(BookletJobTest, TheSidesAreOfTheBookletPaper) {
  ProgramRun run = Print(ChosenDevMode({"booklet=1", "booklet-paper=Legal"}), sheets::MarkerScript(8));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<sheets::Sheet> sides = sheets::ReadSheets(run.output);
  ASSERT_EQ(sides.size(), 4u);
  // Sides (8, 1), (2, 7), (6, 3), (4, 5): the Legal page is as wide as Letter's, so the markers of
  // pages 7 and 8 lie past its printable width and are clipped to their cells, as above.
  const size_t placed[] = {1, 1, 2, 2};
  for (size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sides[i].pages.size(), placed[i]);
    EXPECT_NE(sides[i].bytes.find("\x1b&l1O"), std::string::npos);
    EXPECT_NE(sides[i].bytes.find("\x1b*c9840x5880Y"), std::string::npos);
  }
  EXPECT_NE(sides[0].bytes.find("\x1b&l3A"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b&l2A"), std::string::npos) << "no Letter side";
}

TEST_F(BookletJobTest, TheInnermostSheetFirst) {
  ProgramRun run =
      Print(ChosenDevMode({"booklet=2", "booklet-paper=letter", "booklet-order=innermost"}), sheets::MarkerScript(5));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Five pages and three blank ones; binding 2 puts the front page first: sides (3, 6), (5, 4),
  // (1, 8), (7, 2), of which pages 6 to 8 are blank.
  std::vector<sheets::Sheet> sides = sheets::ReadSheets(run.output);
  ASSERT_EQ(sides.size(), 4u);
  const std::vector<std::vector<int>> expected = {{3}, {5, 4}, {1}, {2}};
  for (size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<int> numbers;
    for (const sheets::PlacedPage& page : sides[i].pages) numbers.push_back(page.number);
    EXPECT_EQ(numbers, expected[i]);
  }
  ASSERT_EQ(sides[3].pages.size(), 1u);
  EXPECT_EQ(sides[3].pages[0].scaling, kRight);
  EXPECT_EQ(sides[0].pages[0].scaling, kLeft);
}

TEST_F(BookletJobTest, ABookletPaperTheModelLacksPrintsThePagesUnchanged) {
  const std::string script = sheets::MarkerScript(8);
  ProgramRun plain = Print(ChosenDevMode({}, "plain.dm"), script);
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  ProgramRun run = Print(ChosenDevMode({"booklet=1", "booklet-paper=0"}), script);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.output, plain.output);
  std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  ASSERT_EQ(sheets.size(), 8u);
  for (size_t i = 0; i < sheets.size(); ++i) {
    ASSERT_EQ(sheets[i].pages.size(), 1u);
    EXPECT_EQ(sheets[i].pages[0].number, int(i + 1));
  }
}

TEST_F(BookletJobTest, SettingsAreWrittenAndChecked) {
  const std::string devmode = ChosenDevMode({"booklet=2", "booklet-paper=A4", "booklet-order=innermost"});
  ProgramRun shown = Show(devmode);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"key 279: = 2", "key 280: = 23", "key 288: = 1"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }
  ExpectRefused({
      {"booklet=3", "booklet takes off (0), left-binding (1), right-binding (2)"},
      {"booklet-order=middle", "booklet-order takes outermost, innermost"},
      {"booklet-paper=custom", "booklet-paper takes Letter"},
      {"booklet-paper=Folio", "or a paper code"},
      {"booklet-paper=-1", "or a paper code"},
  });
}

}  // namespace
