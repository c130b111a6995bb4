// Scaling, fitting and margin emulation with the shipped model: DEVMODEs from trvsettings, a
// three-page Letter job through trvhost, and each page's paper command and placement read back.
// The GL/2 scaling of a placement (offset o, scale s) on a medium of printable origin (100, 100)
// is SC (100 - ox) / s, 20320000 s / 600 / 20000, (100 - oy) / s, the same negated, 2.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

namespace {

class ScaleJobTest : public ChosenJobTest {};

TEST_F(ScaleJobTest, EachPageIsPlacedAsItsSettingsAsk) {
  struct Row {
    const char* what;
    std::vector<std::string> choices;
    const char* paper;    // the paper command, sent with the first page (the others keep it)
    const char* frame;    // the picture frame of its printable area
    const char* scaling;  // the GL/2 scaling before its marker
  };
  const Row rows[] = {
      // Half size from the printable origin: transform (100, 100) at 0.5.
      {"scale=50", {"scale=50"}, "\x1b&l2A", "\x1b*c5880x7680Y", "SC0,0.8466,0,-0.8466,2"},
      // Letter on A4, scaled to fit: the scaled paper centred down A4, (7015 - 6411) / 2 = 302,
      // puts its printable area at 302 + 97.1, so (2, 302) then the page's origin, 100 x
      // 4760/4900 = 97: (99, 399) at 0.9714.
      {"fit-to=A4", {"fit-to=A4", "fit-scale=on"}, "\x1b&l26A", "\x1b*c5712x8178Y", "SC1,1.6449,-307,-1.6449,2"},
      // Edge-to-edge Letter on the device's: 4900/5100, (100, 159).
      {"emulate-margins", {"emulate-margins=on"}, "\x1b&l2A", "\x1b*c5880x7680Y", "SC0,1.6268,-61,-1.6268,2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ProgramRun run = Print(ChosenDevMode(row.choices), sheets::MarkerScript(3));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<sheets::Sheet> pages = sheets::ReadSheets(run.output);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i + 1);
      ASSERT_EQ(pages[i].pages.size(), 1u);
      EXPECT_EQ(pages[i].pages[0].number, int(i + 1));
      EXPECT_EQ(pages[i].pages[0].scaling, row.scaling);
      EXPECT_EQ(pages[i].bytes.find(row.paper) != std::string::npos, i == 0);
      EXPECT_NE(pages[i].bytes.find(row.frame), std::string::npos);
    }
  }
}

TEST_F(ScaleJobTest, NamesAndValuesOutsideTheSettingsAreRefused) {
  ExpectRefused({
      // The model's "% of Normal Size" range, 25 to 400, and each side of both edges.
      {"scale=0", "scale takes 25 to 400"},
      {"scale=10", "scale takes 25 to 400"},
      {"scale=24", "scale takes 25 to 400"},
      {"scale=401", "scale takes 25 to 400"},
      {"fit-to=A3", "fit-to takes Letter"},
      {"fit-to=custom", "fit-to takes Letter"},
      {"fit-scale=2", "fit-scale takes off, on"},
      {"emulate-margins=yes", "emulate-margins takes off, on"},
      {"symmetric-margins=1", "symmetric-margins takes off, on"},
  });
}

// A picture on a transformed page is placed and sized with the page's paths and text: the 8 x 6
// swatch stretched to (300, 400)-(380, 460) goes to (x s + ox, y s + oy); the raster cursor is
// that position on the sheet (the job's logical page is the whole sheet), and the raster width is
// the placed width.
TEST_F(ScaleJobTest, PicturesAreScaledAndPlacedWithTheirPage) {
  struct Row {
    const char* what;
    std::vector<std::string> choices;
    const char* start;  // cursor, presentation and width of the picture's transfer
  };
  const Row rows[] = {
      // Unscaled, (100, 100) from the printable origin: (400, 500)-(480, 560).
      {"100%", {}, "\x1b*p400x500Y\x1b*r0F\x1b*r80s1A"},
      // (100, 100) at 0.5: (250, 300)-(290, 330).
      {"scale=50", {"scale=50"}, "\x1b*p250x300Y\x1b*r0F\x1b*r40s1A"},
      // (100, 100) at 2: (700, 900)-(860, 1020).
      {"scale=200", {"scale=200"}, "\x1b*p700x900Y\x1b*r0F\x1b*r160s1A"},
      // The first page of two on a landscape sheet, (164, 554) at 3181/5100: (351, 803)-(401, 840).
      {"pages-per-sheet=2", {"pages-per-sheet=2"}, "\x1b*p351x803Y\x1b*r0F\x1b*r50s1A"},
  };
  const std::string picture =
      "bitmap file=\"" + std::string(TRV_FIXTURES) + "/host/swatch8x6.png\" x=300 y=400 w=80 h=60\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ProgramRun run =
        Print(row.choices.empty() ? std::string() : ChosenDevMode(row.choices), sheets::MarkerScript(1, picture));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(run.output.find(row.start), std::string::npos);
  }
}

// Letters of a TrueType line that crosses the bottom of the printable area are sent as GL/2
// labels, which the printer clips at the edge; none is lost.  The printable area ends 6400 dots
// below the page's origin in the script's coordinates, 6400 / 1.5 = 4266 at 150%, and the tops
// of the letters "o" (about 55 dots at size 100) lie above it while their baselines lie below.
TEST_F(ScaleJobTest, TextAcrossTheBottomEdgeKeepsEveryLetter) {
  struct Row {
    const char* what;
    std::vector<std::string> choices;
    int baseline;
  };
  const Row rows[] = {
      {"100%", {}, 6420},
      {"scale=150", {"scale=150"}, 4300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string line = "text \"ooo\" x=300 y=" + std::to_string(row.baseline) + " size=100\n";
    ProgramRun run =
        Print(row.choices.empty() ? std::string() : ChosenDevMode(row.choices), sheets::MarkerScript(1, line));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    size_t labels = 0;
    for (size_t at = run.output.find("LBo\x03"); at != std::string::npos; at = run.output.find("LBo\x03", at + 1)) {
      ++labels;
    }
    EXPECT_EQ(labels, 3u);
  }
}

}  // namespace
