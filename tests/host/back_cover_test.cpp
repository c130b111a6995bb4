// The back-cover and letterhead filters with the shipped model: DEVMODEs from trvsettings, jobs
// printed by trvhost through the rendering library, the sheets read back with their trays and
// orientations.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

namespace {

using BackCoverJobTest = ChosenJobTest;

// The sheet numbers of each sheet, 0 for a sheet without a page of the script.
std::vector<int> SheetNumbers(const std::string& job) {
  std::vector<int> numbers;
  for (const sheets::Sheet& sheet : sheets::ReadSheets(job)) {
    numbers.push_back(sheet.pages.empty() ? 0 : sheet.pages.front().number);
  }
  return numbers;
}

bool Holds(const std::string& bytes, const std::string& what) { return bytes.find(what) != std::string::npos; }

TEST_F(BackCoverJobTest, ACoverFromTrayOneEndsTheJob) {
  ProgramRun run = Print(ChosenDevMode({"back-cover=2", "back-cover-tray=Tray 1"}), sheets::MarkerScript(3));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  EXPECT_EQ(SheetNumbers(run.output), (std::vector<int>{1, 2, 3, 0}));
  ASSERT_EQ(sheets.size(), 4u);
  // The pages come from the tray chosen by paper type (source 7), the cover from Tray 1 (4).
  EXPECT_TRUE(Holds(sheets[0].bytes, "\x1b&l7H")) << sheets[0].bytes;
  EXPECT_TRUE(Holds(sheets[3].bytes, "\x1b&l4H")) << sheets[3].bytes;
  EXPECT_FALSE(Holds(sheets[3].bytes, "\x1b&l7H"));
}

TEST_F(BackCoverJobTest, WithoutACoverTheJobIsUnchanged) {
  ProgramRun none = Print(ChosenDevMode({"back-cover=0", "back-cover-tray=6"}), sheets::MarkerScript(3));
  ProgramRun plain = Print("", sheets::MarkerScript(3));
  ASSERT_EQ(none.status, 0) << none.stderrText;
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  EXPECT_EQ(none.output, plain.output);
  // Mode 2 needs its tray, which the defaults hold: a tray id is taken as well as a name.
  ProgramRun byId = Print(ChosenDevMode({"back-cover=2", "back-cover-tray=6"}, "id.dm"), sheets::MarkerScript(3));
  ASSERT_EQ(byId.status, 0) << byId.stderrText;
  EXPECT_EQ(SheetNumbers(byId.output), (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(BackCoverJobTest, TheChoicesAreRefusedOutOfRange) {
  const char* cases[] = {"back-cover=3", "back-cover=-1", "back-cover-tray=Tray 9", "back-cover-tray=x"};
  for (const char* choice : cases) {
    SCOPED_TRACE(choice);
    ProgramRun refused = Choose({choice}, dir_.File("refused.dm"));
    EXPECT_EQ(refused.status, 2);
  }
}

TEST_F(BackCoverJobTest, LetterheadOnBothSidesPrintsReversedAndTurned) {
  ProgramRun run = Print(ChosenDevMode({"duplex=long", "paper-type=Letterhead"}), sheets::MarkerScript(3));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(SheetNumbers(run.output), (std::vector<int>{0, 3, 2, 1}));
  for (const sheets::Sheet& sheet : sheets::ReadSheets(run.output)) {
    EXPECT_TRUE(Holds(sheet.bytes, "\x1b&l2O")) << sheet.bytes.substr(0, 200);
  }
}

}  // namespace
