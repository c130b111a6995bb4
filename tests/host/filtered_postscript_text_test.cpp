// TrueType text through the job settings that hold pages in page files, with the PostScript
// model: trvsettings writes each DEVMODE, trvhost prints the five-page job of TrueType text in two
// faces, resident-font text and shapes, and what the printer receives is compared with the same
// job printed without the setting.  The fonts read back from the page files have no font behind
// them, only what the page files carry; their Type 42 definitions and the glyph data put into
// them must be the plain job's, byte for byte (the fonts' numbers aside: a font read back from a
// page file is numbered anew), and Ghostscript must print every sheet, each sheet that holds one
// page at full size exactly as the plain job prints that page.
#include "tests/host/chosen_job.h"
#include "tests/host/filtered_job.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using filteredjob::FilteredJob;
using filteredjob::kPages;

// Type 42 definitions ("/fontstringNNNBBB [<" up to "] def") and the glyph programs put into
// their strings ("fontstringNNNBBB K get<...> O exch putinterval"), each with the count of its
// occurrences and the font number left out.
struct Type42Parts {
  std::map<std::string, int> definitions;
  std::map<std::string, int> glyphs;
};

std::string WithoutFontNumbers(const std::string& text) {
  static const std::regex number("fontstring[0-9]{3}");
  return std::regex_replace(text, number, "fontstringNNN");
}

// The text from each occurrence of `start` up to the end of the first `end` after it.
std::vector<std::string> Spans(const std::string& job, const std::string& start, const std::string& end) {
  std::vector<std::string> spans;
  for (size_t at = job.find(start); at != std::string::npos; at = job.find(start, at + 1)) {
    const size_t stop = job.find(end, at);
    if (stop == std::string::npos) break;
    spans.push_back(job.substr(at, stop + end.size() - at));
  }
  return spans;
}

Type42Parts PartsOf(const std::string& job) {
  Type42Parts parts;
  for (const std::string& span : Spans(job, "/fontstring", "] def\r\n")) ++parts.definitions[WithoutFontNumbers(span)];
  for (const std::string& span : Spans(job, "\r\n fontstring", " exch putinterval \r\n")) {
    ++parts.glyphs[WithoutFontNumbers(span)];
  }
  return parts;
}

// The text each sheet shows: for every show ("<codes> [advances] 0  XS") the font selected before
// it ("/FNNNBBB DF" with the number left out, or a resident font's "(Name) DF"), its codes and its
// advances, one line each.
std::vector<std::string> SheetText(const std::string& job) {
  static const std::regex selection(R"(/F[0-9]{3}([0-9]{3}) DF |\(([A-Za-z0-9]+)\) DF )");
  static const std::regex show(R"(<([0-9A-F]*)> \[([-0-9 ]*)\] 0  XS)");
  static const std::regex either(R"((/F[0-9]{3}[0-9]{3} DF |\([A-Za-z0-9]+\) DF )|(<[0-9A-F]*> \[[-0-9 ]*\] 0  XS))");
  std::vector<std::string> sheets;
  const std::string marker = "\n%%Page: ";
  for (size_t at = job.find(marker); at != std::string::npos;) {
    const size_t next = job.find(marker, at + 1);
    const std::string page = job.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::string text;
    std::string font;

    for (std::sregex_iterator it(page.begin(), page.end(), either), end; it != end; ++it) {
      std::smatch part;
      const std::string found = it->str();
      if (std::regex_match(found, part, selection)) {
        font = part[1].matched ? "F" + part[1].str() : part[2].str();
      } else if (std::regex_match(found, part, show)) {
        text += font + " " + part[1].str() + " [" + part[2].str() + "]\n";
      }
    }
    sheets.push_back(text);
    at = next;
  }
  return sheets;
}

struct Row {
  const char* what;
  std::vector<std::string> choices;
  // The pages of each sheet, in the order they print on it; {} for a sheet with none.
  std::vector<std::vector<int>> sheets;
  // Whether each page prints alone at full size, so that Ghostscript prints the sheet as it
  // prints the plain job's page.
  bool fullSize = false;
  // The sheets whose page is turned by 180 degrees.
  std::vector<size_t> turned;
  bool manualDuplex = false;
};

// The orders, from what each filter promises for five pages (as the PCL test of the same job
// has them): reverse order the last page first; manual duplex a blank front, the fronts 4 and 2
// (turned by 180 degrees, as the first pass of a long-edge binding is), then the backs 5, 3, 1;
// uncollated copies on transparencies each page twice in a row; the booklets eight pages (three
// blank) on four sides, binding 1 outermost first 8 1, 2 7, 6 3, 4 5, innermost first with
// binding 2 3 6, 5 4, 1 8, 7 2; four pages a sheet under the booklet (1-4) on the first side and
// (5) on the second.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"reverse order", {"reverse-order=1"}, {{5}, {4}, {3}, {2}, {1}}, true, {}, false},
      {"booklet 1", {"booklet=1", "booklet-paper=Letter"}, {{1}, {2}, {3}, {4, 5}}, false, {}, false},
      {"booklet 2 innermost",
       {"booklet=2", "booklet-paper=Letter", "booklet-order=innermost"},
       {{3}, {5, 4}, {1}, {2}},
       false,
       {},
       false},
      {"manual duplex", {"duplex=long", "manual-duplex=1"}, {{}, {4}, {2}, {5}, {3}, {1}}, true, {1, 2}, true},
      {"uncollated copies",
       {"copies=2", "collate=off", "paper-type=Transparency"},
       {{1}, {1}, {2}, {2}, {3}, {3}, {4}, {4}, {5}, {5}},
       true,
       {},
       false},
      {"reversed uncollated copies",
       {"copies=2", "collate=off", "paper-type=Transparency", "reverse-order=1"},
       {{5}, {5}, {4}, {4}, {3}, {3}, {2}, {2}, {1}, {1}},
       true,
       {},
       false},
      {"four a sheet in a booklet",
       {"pages-per-sheet=4", "booklet=1", "booklet-paper=Letter"},
       {{1, 2, 3, 4}, {5}},
       false,
       {},
       false},
  };
  return rows;
}

class FilteredPostScriptTextTest : public ChosenJobTest {
 protected:
  FilteredPostScriptTextTest() { settingsData_ = TRV_DRIVER_DATA_FILE_PS; }

  ProgramRun PrintWith(const std::vector<std::string>& choices, bool manualDuplex) {
    store_.clear();
    if (manualDuplex) {
      // The printer must allow manual duplex; its store says so.
      store_ = dir_.File("store");
      ProgramRun stored = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(settingsData_) +
                                      " --store " + Quoted(store_) + " printer.manual-duplex-mode=1",
                                  "");
      EXPECT_EQ(stored.status, 0) << stored.stderrText;
    }
    return Print(ChosenDevMode(choices), FilteredJob(manualDuplex), TRV_DRIVER_DATA_FILE_PS);
  }
};

bool SamePage(const ghostscript::Page& a, const ghostscript::Page& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

TEST_F(FilteredPostScriptTextTest, FontsReadBackFromPageFilesSendThePlainJobsType42FontsAndText) {
  ProgramRun plainRun = PrintWith({}, false);
  ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText;
  const Type42Parts plain = PartsOf(plainRun.output);
  // The plain job itself: one definition for each TrueType face, each used glyph put in once,
  // each page's three lines in its own sheet.
  ASSERT_EQ(plain.definitions.size(), 2u);
  ASSERT_GT(plain.glyphs.size(), 20u);
  for (const auto& [glyph, count] : plain.glyphs) EXPECT_EQ(count, 1) << glyph;
  const std::vector<std::string> plainText = SheetText(plainRun.output);
  ASSERT_EQ(plainText.size(), size_t(kPages));
  for (const std::string& text : plainText) EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  const ghostscript::Result plainPages = ghostscript::Run(plainRun.output);
  ASSERT_TRUE(plainPages.Ok()) << plainPages.output;
  ASSERT_EQ(plainPages.pages.size(), size_t(kPages));

  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    ProgramRun run = PrintWith(row.choices, row.manualDuplex);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const Type42Parts parts = PartsOf(run.output);
    EXPECT_EQ(parts.definitions, plain.definitions);
    EXPECT_EQ(parts.glyphs, plain.glyphs);
    const std::vector<std::string> text = SheetText(run.output);
    const ghostscript::Result printed = ghostscript::Run(run.output);
    ASSERT_TRUE(printed.Ok()) << printed.output;
    ASSERT_EQ(text.size(), row.sheets.size());
    ASSERT_EQ(printed.pages.size(), row.sheets.size());
    for (size_t i = 0; i < row.sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      std::string expected;
      for (int page : row.sheets[i]) expected += plainText[size_t(page - 1)];
      EXPECT_EQ(text[i], expected);
      const bool turned = std::find(row.turned.begin(), row.turned.end(), i) != row.turned.end();
      if (row.fullSize && row.sheets[i].size() == 1 && !turned) {
        EXPECT_TRUE(SamePage(printed.pages[i], plainPages.pages[size_t(row.sheets[i][0] - 1)]));
      }
    }
  }
}

// The bitmap-font mode (job value 364/570 = 1) sends the TrueType lines as Type 3 fonts of glyph
// images, most of them answered by the font's glyph cache once the text was prepared: every
// line prints (the Sans line at 300, 1300 lies at 12 + 0.12 x, 12 + 0.12 y points: from 48
// points across, its caps from 159 to 168 points down), and reverse order prints the plain
// job's pages, last first.
TEST_F(FilteredPostScriptTextTest, GlyphImagesPrintAndPrintTheSameFromPageFiles) {
  ProgramRun plainRun = PrintWith({"364/570=1"}, false);
  ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText;
  EXPECT_NE(plainRun.output.find("] AddImg\r\n"), std::string::npos);
  EXPECT_EQ(plainRun.output.find("/fontstring"), std::string::npos) << "no Type 42 font";
  const ghostscript::Result plain = ghostscript::Run(plainRun.output);
  ASSERT_TRUE(plain.Ok()) << plain.output;
  ASSERT_EQ(plain.pages.size(), size_t(kPages));
  for (const ghostscript::Page& page : plain.pages) {
    int ink = 0;
    for (int y = 157; y < 170; ++y) {
      for (int x = 44; x < 130; ++x) ink += page.Gray(x, y) < 160 ? 1 : 0;
    }
    EXPECT_GT(ink, 100);
  }

  ProgramRun reversedRun = PrintWith({"364/570=1", "reverse-order=1"}, false);
  ASSERT_EQ(reversedRun.status, 0) << reversedRun.stderrText;
  const ghostscript::Result reversed = ghostscript::Run(reversedRun.output);
  ASSERT_TRUE(reversed.Ok()) << reversed.output;
  ASSERT_EQ(reversed.pages.size(), size_t(kPages));
  for (int i = 0; i < kPages; ++i) {
    EXPECT_TRUE(SamePage(reversed.pages[size_t(i)], plain.pages[size_t(kPages - 1 - i)])) << "sheet " << i + 1;
  }
}

}  // namespace
