// Pages per sheet with copies on the three models: the sheets a printer prints from the job, in
// the order it prints them.  Each job is read as the printer takes it: its sheets, the pages
// placed on each (by their markers, sheets::MarkerScript), the copies each sheet is printed in
// (PCL 5e ESC&l#X, PCL XL EndPage's PageCopies, PostScript's NumCopies with Collate) and the
// document copies the job asks for (@PJL SET QTY, collated PostScript NumCopies).
#include "tests/host/chosen_job.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using SheetPages = std::vector<int>;

// The printed sheets of a job: each sheet as often as the printer prints it, in that order.
struct Printed {
  std::vector<SheetPages> sheets;
  std::string error;
};

// Sheets as the job lays them out, before the document is repeated.
struct Laid {
  SheetPages pages;
  int copies = 1;
};

std::vector<SheetPages> Expand(const std::vector<Laid>& laid, int documentCopies) {
  std::vector<SheetPages> printed;
  for (int document = 0; document < documentCopies; ++document) {
    for (const Laid& sheet : laid) {
      for (int copy = 0; copy < sheet.copies; ++copy) printed.push_back(sheet.pages);
    }
  }
  return printed;
}

int NumberAfter(const std::string& text, const std::string& key, int otherwise) {
  const size_t at = text.find(key);
  return at == std::string::npos ? otherwise : std::atoi(text.c_str() + at + key.size());
}

Printed ReadPcl5e(const std::string& job) {
  std::vector<Laid> laid;
  for (const sheets::Sheet& sheet : sheets::ReadSheets(job)) {
    Laid one;
    for (const sheets::PlacedPage& page : sheet.pages) one.pages.push_back(page.number);
    const size_t copies = sheet.bytes.rfind("\x1b&l");
    if (copies == std::string::npos || sheet.bytes.back() != 'X') return {{}, "a sheet without its copies"};
    one.copies = std::atoi(sheet.bytes.c_str() + copies + 3);
    laid.push_back(one);
  }
  return {Expand(laid, NumberAfter(job, "@PJL SET QTY=", 1)), ""};
}

// A PCL XL marker is its RectanglePath (0xA1) of the page's 500 x 500 square at y 300; a sheet
// ends with EndPage (0x44), whose PageCopies (49) says how often it prints.
Printed ReadPclXl(const std::string& job) {
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  if (!decoded.ok()) return {{}, decoded.error};
  std::vector<Laid> laid;
  Laid sheet;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    const pclxl_test::Attribute* box = record.tag == 0xA1 ? record.Find(66) : nullptr;
    if (box && box->values.size() == 4 && box->values[1] == 300 && box->values[3] == 800) {
      sheet.pages.push_back((int(box->values[0]) - 300) / 700 + 1);
    }
    if (record.tag != 0x44) continue;
    const pclxl_test::Attribute* copies = record.Find(49);
    sheet.copies = copies && !copies->values.empty() ? int(copies->values[0]) : 1;
    laid.push_back(sheet);
    sheet = Laid();
  }
  return {Expand(laid, NumberAfter(decoded.pjlHeader, "@PJL SET QTY=", 1)), ""};
}

// A PostScript marker is "500 500 X 300 B"; the page device's last NumCopies before a page
// prints it that often, or, with Collate true, prints the whole document that often.
Printed ReadPostScript(const std::string& job) {
  std::vector<Laid> laid;
  int copies = 1;
  bool collate = false;
  size_t at = job.find("%%Page: ");
  const std::string setup = job.substr(0, at);
  copies = NumberAfter(setup, "/NumCopies ", 1);
  collate = setup.find("/Collate true") != std::string::npos;
  while (at != std::string::npos) {
    const size_t next = job.find("%%Page: ", at + 1);
    const std::string page = job.substr(at, next == std::string::npos ? std::string::npos : next - at);
    copies = NumberAfter(page, "/NumCopies ", copies);
    if (page.find("/Collate ") != std::string::npos) collate = page.find("/Collate true") != std::string::npos;
    Laid sheet;
    for (size_t marker = page.find("500 500 "); marker != std::string::npos;
         marker = page.find("500 500 ", marker + 1)) {
      const int x = std::atoi(page.c_str() + marker + 8);
      const std::string expected = "500 500 " + std::to_string(x) + " 300 B";
      if (page.compare(marker, expected.size(), expected) == 0) sheet.pages.push_back((x - 300) / 700 + 1);
    }
    sheet.copies = collate ? 1 : copies;
    laid.push_back(sheet);
    at = next;
  }
  return {Expand(laid, collate ? copies : 1), ""};
}

struct Model {
  const char* name;
  const char* data;
  Printed (*read)(const std::string& job);
};

class NupCopiesTest : public ChosenJobTest {};

TEST_F(NupCopiesTest, EachSheetPrintsAsOftenAsAskedInTheOrderAsked) {
  const Model models[] = {
      {"PCL 5e", TRV_DRIVER_DATA_FILE, &ReadPcl5e},
      {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, &ReadPclXl},
      {"PostScript", TRV_DRIVER_DATA_FILE_PS, &ReadPostScript},
  };
  struct Copies {
    std::vector<std::string> choices;
    bool collated;  // the document repeats; otherwise each sheet
  };
  // Transparency is a paper the printer cannot copy: uncollated copies are the driver's, each
  // page listed twice; collated, and on plain paper, the printer makes them.
  const Copies copies[] = {
      {{"copies=2", "collate=off", "paper-type=Transparency"}, false},
      {{"copies=2", "collate=on", "paper-type=Transparency"}, true},
      {{"copies=2", "collate=off"}, false},
      {{"copies=2", "collate=on"}, true},
  };
  struct Layout {
    int pagesPerSheet;
    std::vector<SheetPages> sheets;  // of the five-page job, printed once
  };
  const Layout layouts[] = {
      {2, {{1, 2}, {3, 4}, {5}}},
      {4, {{1, 2, 3, 4}, {5}}},
  };
  const std::string script = sheets::MarkerScript(5);
  for (const Model& model : models) {
    settingsData_ = model.data;
    for (const Layout& layout : layouts) {
      for (const Copies& c : copies) {
        std::vector<std::string> choices = c.choices;
        choices.push_back("pages-per-sheet=" + std::to_string(layout.pagesPerSheet));
        std::string label = std::string(model.name) + ":";
        for (const std::string& choice : choices) label += " " + choice;
        SCOPED_TRACE(label);
        ProgramRun run = Print(ChosenDevMode(choices), script, model.data);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        const Printed printed = model.read(run.output);
        ASSERT_EQ(printed.error, "");
        std::vector<SheetPages> expected;
        for (int round = 0; round < (c.collated ? 2 : 1); ++round) {
          for (const SheetPages& sheet : layout.sheets) {
            for (int copy = 0; copy < (c.collated ? 1 : 2); ++copy) expected.push_back(sheet);
          }
        }
        EXPECT_EQ(printed.sheets, expected);
      }
    }
  }
}

}  // namespace
