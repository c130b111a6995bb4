// Copies made by the driver with the shipped model: on a paper type the printer cannot copy
// (Transparency) uncollated copies come out page by page from the page-copies filter and the
// printer prints each page once; on other paper, or collated, the printer makes them.  Also the
// reverse-order filter and the copies filter chained, as the model chains them.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

namespace {

class CopiesJobTest : public ChosenJobTest {};

std::vector<int> PageNumbers(const std::string& job) {
  std::vector<int> numbers;
  for (const sheets::Sheet& sheet : sheets::ReadSheets(job)) {
    for (const sheets::PlacedPage& page : sheet.pages) numbers.push_back(page.number);
  }
  return numbers;
}

// The page-copies command (ESC&l#X) that ends each sheet, "" for a sheet without one.
std::vector<std::string> SheetCopies(const std::string& job) {
  std::vector<std::string> copies;
  for (const std::string& sheet : sheets::SplitAtFormFeeds(job)) {
    const size_t at = sheet.rfind("\x1b&l");
    const bool ends = at != std::string::npos && sheet.size() > at + 4 && sheet.back() == 'X';
    copies.push_back(ends ? sheet.substr(at) : std::string());
  }
  return copies;
}

TEST_F(CopiesJobTest, WhoMakesTheCopiesOfTwoPages) {
  struct Case {
    std::vector<std::string> choices;
    std::vector<int> pages;
    std::string pageCopies;  // what ends each sheet
    bool quantityLine;       // @PJL SET QTY=3
  };
  const Case cases[] = {
      // The driver: each page three times in a row, each printed once.
      {{"copies=3", "collate=off", "paper-type=Transparency"}, {1, 1, 1, 2, 2, 2}, "\x1b&l1X", false},
      // The printer copies each page.
      {{"copies=3", "collate=off"}, {1, 2}, "\x1b&l3X", false},
      // Collated: the printer copies the document (247 equals 291).
      {{"copies=3", "collate=on", "paper-type=Transparency"}, {1, 2}, "\x1b&l1X", true},
      // Reverse order, then the copies of each page.
      {{"copies=3", "collate=off", "paper-type=Transparency", "reverse-order=1"},
       {2, 2, 2, 1, 1, 1},
       "\x1b&l1X",
       false},
      // Reverse order with the copies left to the printer: the reversed document passes the
      // copies filter as it came.
      {{"copies=3", "collate=off", "reverse-order=1"}, {2, 1}, "\x1b&l3X", false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& choice : c.choices) label += choice + " ";
    SCOPED_TRACE(label);
    ProgramRun run = Print(ChosenDevMode(c.choices), sheets::MarkerScript(2));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(PageNumbers(run.output), c.pages);
    const std::vector<std::string> copies = SheetCopies(run.output);
    EXPECT_EQ(copies, std::vector<std::string>(c.pages.size(), c.pageCopies));
    EXPECT_EQ(run.output.find("@PJL SET QTY=3\r\n") != std::string::npos, c.quantityLine);
    EXPECT_EQ(run.output.find("QTY=") != std::string::npos, c.quantityLine);
  }
}

}  // namespace
