// Booklets with the shipped model: DEVMODEs written by trvsettings, jobs printed by trvhost
// through the rendering library, and each sheet side read back for its two pages and their
// placements.  Portrait Letter pages go two-up on a landscape Letter side, as the N-up filter
// places two pages a sheet (cells 3181 x 4896 at (102, 102) and (3313, 102), the pages at (164,
// 554) and (3375, 554), s = 3181/5100, worked by hand in the N-up job test).
#include "tests/host/chosen_job.h"
#include "tests/support/pclxl_decoder.h"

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
  EXPECT_NE(run.stderrText.find("warning 625 (pdlpaper): the booklet's sheet, paper number 0, is not a paper of the "
                                "printer; the pages print as plain pages, not as a booklet"),
            std::string::npos)
      << run.stderrText;
  std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  ASSERT_EQ(sheets.size(), 8u);
  for (size_t i = 0; i < sheets.size(); ++i) {
    ASSERT_EQ(sheets[i].pages.size(), 1u);
    EXPECT_EQ(sheets[i].pages[0].number, int(i + 1));
  }
}

// A booklet on 11x17 or A3, which an earlier build offered and a DEVMODE may still carry (key
// 362/280 = 21 or 22), asks for a sheet past the printer's largest paper (Legal).  The driver
// itself keeps the booklet to sheets it feeds: it goes on the largest booklet sheet the printer
// feeds, Legal, in every language, and says so; the print query lets the same DEVMODE print, as
// the job does.  Legal sides as in the test above; PCL XL names the size (no custom size,
// attribute 0x2F); PostScript asks for landscape Legal, 1008 x 612 points.
TEST_F(BookletJobTest, ABookletOnASheetThePrinterDoesNotFeedGoesOnTheLargestItFeeds) {
  const struct {
    const char* name;
    const char* data;
  } languages[] = {
      {"PCL 5e", TRV_DRIVER_DATA_FILE},
      {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL},
      {"PostScript", TRV_DRIVER_DATA_FILE_PS},
  };
  const struct {
    const char* code;
    const char* name;
  } papers[] = {{"22", "A3"}, {"21", "11x17"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.name);
    settingsData_ = language.data;
    for (const auto& sheet : papers) {
      SCOPED_TRACE(sheet.name);
      const std::string devmode = ChosenDevMode({"booklet=1", std::string("362/280=") + sheet.code});
      ProgramRun query = Execute(
          Quoted(TRV_UIHOST_PROGRAM) + " --data " + Quoted(language.data) + " --query --devmode " + Quoted(devmode),
          "");
      EXPECT_EQ(query.status, 0) << query.stderrText;
      EXPECT_EQ(query.stdoutText, "prints\n");
      ProgramRun run = Print(devmode, sheets::MarkerScript(8), language.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      EXPECT_NE(run.stderrText.find(std::string("warning 625 (pdlpaper): the booklet's sheet, ") + sheet.name +
                                    ", is not a paper the printer feeds; the booklet is printed on Legal"),
                std::string::npos)
          << run.stderrText;
      const std::string& job = run.output;
      EXPECT_NE(job.find("@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"), std::string::npos);
      EXPECT_NE(job.find("@PJL SET PAPER=LEGAL\r\n"), std::string::npos);
      EXPECT_EQ(job.find("PAPER=CUSTOM"), std::string::npos);
      if (language.data == std::string(TRV_DRIVER_DATA_FILE)) {
        std::vector<sheets::Sheet> sides = sheets::ReadSheets(job);
        ASSERT_EQ(sides.size(), 4u);
        for (const sheets::Sheet& side : sides) EXPECT_NE(side.bytes.find("\x1b*c9840x5880Y"), std::string::npos);
        EXPECT_NE(sides[0].bytes.find("\x1b&l3A"), std::string::npos);
      } else if (language.data == std::string(TRV_DRIVER_DATA_FILE_PCLXL)) {
        const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        size_t pages = 0;
        for (const pclxl_test::Record& record : decoded.records) {
          if (record.kind != pclxl_test::Record::kOperator || record.tag != 0x43) continue;  // BeginPage
          ++pages;
          EXPECT_EQ(record.Find(0x2F), nullptr) << "a custom size";
        }
        EXPECT_EQ(pages, 4u);
      } else {
        EXPECT_NE(job.find("[1008 612]"), std::string::npos);
        EXPECT_EQ(job.find("[1191 842]"), std::string::npos);
        EXPECT_EQ(job.find("[1224 792]"), std::string::npos);
      }
    }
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
