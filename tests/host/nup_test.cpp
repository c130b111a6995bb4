// Pages per sheet with the shipped model: DEVMODEs written by trvsettings, jobs printed by
// trvhost through the rendering library, and each sheet read back for its pages and their
// placements.  The placements are worked by hand on Letter at 600 dpi (5100 x 6600 dots,
// margins 100, gutters 30); the GL/2 scaling the generator writes for a placement (offset o,
// scale s) is SC (100 - ox) / s, 20320000 s / 600 / 20000, (100 - oy) / s, the same negated, 2.
#include "engine/core/command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/devices/driver_devmode.h"
#include "engine/filters/nup_filter.h"
#include "tests/host/chosen_job.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NupJobTest : public ChosenJobTest {};

TEST_F(NupJobTest, SettingsAreWrittenKeptAndChecked) {
  // No choice: the job prints byte for byte as without a DEVMODE.
  const std::string script = sheets::MarkerScript(2);
  ProgramRun plain = Print("", script);
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  ProgramRun chosenNothing = Print(ChosenDevMode({}), script);
  ASSERT_EQ(chosenNothing.status, 0) << chosenNothing.stderrText;
  EXPECT_EQ(chosenNothing.output, plain.output);

  const std::string four = ChosenDevMode({"pages-per-sheet=4"}, "four.dm");
  const std::string bytes = FileBytes(four);
  EXPECT_NE(GDriverDevMode::CheckHeader(bytes.data(), bytes.size()), 0);
  ProgramRun shown = Show(four);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  const size_t group = shown.stdoutText.find("key 329");
  ASSERT_NE(group, std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 266: = 4", group), std::string::npos) << shown.stdoutText;

  // --from keeps what the first DEVMODE chose; the path form reaches the same value.
  const std::string more = dir_.File("more.dm");
  ProgramRun added = Choose({"page-borders=on", "362/329/268=2"}, more, four);
  ASSERT_EQ(added.status, 0) << added.stderrText;
  shown = Show(more);
  const size_t again = shown.stdoutText.find("key 329");
  ASSERT_NE(again, std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 266: = 4", again), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 267: = 1", again), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 268: = 2", again), std::string::npos) << shown.stdoutText;
}

TEST_F(NupJobTest, NamesAndValuesOutsideTheSettingsAreRefused) {
  ExpectRefused({
      {"pages-per-sheet=0", "pages-per-sheet takes 1 to 16"},
      {"pages-per-sheet=17", "pages-per-sheet takes 1 to 16"},
      {"page-order=4",
       "page-order takes right-then-down (0), down-then-right (1), left-then-down (2), down-then-left (3)"},
      {"page-borders=thick", "page-borders takes off, on"},
      {"pages-across=2", "unknown setting \"pages-across\""},
      {"362/329/999=1", "the settings of this model hold no value at 362/329/999"},
      {"362/329=1", "the settings of this model hold no value at 362/329"},
      {"362//266=1", "is not a key path"},
      {"362/329/266=70000", "362/329/266 takes a number from -32768 to 32767"},
  });
}

TEST_F(NupJobTest, SixPagesAtFourASheetGiveTwoSheetsInCellOrder) {
  // The PASSTHROUGH escape is declined while pages are rearranged: its bytes never print.
  const std::string escapes =
      "escape code=8 data=\"\\x13\\0\\0\\0\"\n"
      "escape code=19 data=\"\\x07\\0\\x1b&l1S!!\"\n";
  ProgramRun run = Print(ChosenDevMode({"pages-per-sheet=4"}), sheets::MarkerScript(6, escapes));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("escape 8 answered 0 (the escape asked about is not supported)\n"), std::string::npos)
      << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("escape 19 answered 0 (nothing was sent: pass-through is off for this job)\n"),
            std::string::npos)
      << run.stdoutText;
  EXPECT_EQ(run.output.find("\x1b&l1S!!"), std::string::npos);

  // A portrait sheet of 2 x 2 cells of 2431 x 3181 at (102, 102), (2563, 102), (102, 3313),
  // (2563, 3313); s = 2431/5100; each page at cell + (47, 65): (149, 167), (2610, 167),
  // (149, 3378), (2610, 3378).
  const std::string left = "SC-102,0.8071,", right = "SC-5265,0.8071,";
  const std::string top = "-140,-0.8071,2", bottom = "-6876,-0.8071,2";
  const std::string scalings[4] = {left + top, right + top, left + bottom, right + bottom};
  std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[0].pages.size(), 4u);
  ASSERT_EQ(sheets[1].pages.size(), 2u);
  for (size_t i = 0; i < 6; ++i) {
    const sheets::PlacedPage& page = sheets[i / 4].pages[i % 4];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(page.number, int(i + 1));
    EXPECT_EQ(page.scaling, scalings[i % 4]);
    EXPECT_EQ(page.direction, "\x1b&a0P");
  }
  for (const sheets::Sheet& sheet : sheets) {
    EXPECT_NE(sheet.bytes.find("\x1b&l0O"), std::string::npos);          // portrait sheets
    EXPECT_NE(sheet.bytes.find("\x1b*c5880x7680Y"), std::string::npos);  // of Letter
  }
}

TEST_F(NupJobTest, TwoUpTurnsTheSheet) {
  ProgramRun run = Print(ChosenDevMode({"pages-per-sheet=2", "page-borders=on"}), sheets::MarkerScript(3));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // A landscape sheet with the landscape frame; cells 3181 x 4896 at (102, 102) and (3313, 102),
  // pages at (164, 554) and (3375, 554), s = 3181/5100.
  std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[0].pages.size(), 2u);
  ASSERT_EQ(sheets[1].pages.size(), 1u);
  EXPECT_EQ(sheets[0].pages[0].scaling, "SC-102,1.0561,-727,-1.0561,2");
  EXPECT_EQ(sheets[0].pages[1].scaling, "SC-5250,1.0561,-727,-1.0561,2");
  EXPECT_EQ(sheets[1].pages[0].scaling, "SC-102,1.0561,-727,-1.0561,2");
  for (const sheets::Sheet& sheet : sheets) {
    EXPECT_NE(sheet.bytes.find("\x1b&l1O"), std::string::npos);
    EXPECT_NE(sheet.bytes.find("\x1b*c7680x5880Y"), std::string::npos);
  }
  // Frames are drawn at scale 1 from the printable origin: SC 0, 20320000 / 600 / 20000.
  EXPECT_NE(sheets[0].bytes.find("SC0,1.6933,0,-1.6933,2"), std::string::npos);
}

TEST_F(NupJobTest, OnePageASheetPrintsAsAModelWithoutFilters) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  MPersistentObject* tree = model->FindByKey(keys::datafile::kPeripheralTree);
  ASSERT_NE(tree, nullptr);
  MPersistentObject* filter = tree->RemoveDescendantByKey(GNupFilterId);
  ASSERT_NE(filter, nullptr);
  DestroyIfUnreferenced(filter);
  const std::vector<unsigned char> bytes = SaveDriverData(*model);
  const std::string bare = dir_.File("bare.ddf");
  std::ofstream(bare, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  const std::string devmode = ChosenDevMode({"pages-per-sheet=1"});
  const std::string script = sheets::MarkerScript(3);
  ProgramRun filtered = Print(devmode, script);
  ASSERT_EQ(filtered.status, 0) << filtered.stderrText;
  ProgramRun unfiltered = Print(devmode, script, bare);
  ASSERT_EQ(unfiltered.status, 0) << unfiltered.stderrText;
  EXPECT_EQ(filtered.output, unfiltered.output);
  EXPECT_EQ(sheets::ReadSheets(filtered.output).size(), 3u);
}

}  // namespace
