// Text through every job setting that holds or rearranges pages, with the shipped model:
// trvsettings writes each DEVMODE, trvhost prints a five-page job of TrueType text in two faces
// and sizes, text in a face sent as glyph images (a bitmap soft font), resident-font text and
// shapes, and what the printer receives is compared with the same job printed without the
// setting.  The soft fonts must be the same (each header and each character, byte for byte; the
// glyph images of a page printed smaller are smaller, but their characters are the same) and
// each sheet must carry the text of the pages the setting puts on it, in the order it puts them
// there; in the direct render mode every page's marker is found on its sheet too, so the shapes
// travel with their text.
#include "tests/host/chosen_job.h"
#include "tests/host/filtered_job.h"
#include "tests/support/pcl_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using filteredjob::FilteredJob;
using filteredjob::kPages;

// A soft font as the printer receives it: its header and its characters by code.
struct SoftFont {
  std::string header;
  std::map<long, std::string> characters;
  // A bitmap soft font: its descriptor (after "ESC)s90W") names the bitmap technology, 254.
  bool IsBitmap() const {
    const size_t data = header.find('W');
    return data != std::string::npos && header.size() > data + 71 && uint8_t(header[data + 1 + 70]) == 254;
  }
  std::vector<long> Codes(bool withSpace = true) const {
    std::vector<long> codes;
    for (const auto& entry : characters) {
      if (withSpace || entry.first != ' ') codes.push_back(entry.first);
    }
    return codes;
  }
  bool operator<(const SoftFont& other) const {
    return header != other.header ? header < other.header : characters < other.characters;
  }
  bool operator==(const SoftFont& other) const {
    return header == other.header && characters == other.characters;
  }
};

// What a job sends: every soft-font download (a header downloaded twice counts twice), the text
// of each sheet (the runs of text bytes between its form feeds, joined) and each sheet's
// commands without the binary data of downloads and raster rows, for the sheet reader.
struct Received {
  bool parsed = false;
  std::vector<SoftFont> fonts;
  std::vector<std::string> sheetText;
  std::vector<std::string> sheetCommands;
  // Each sheet's raster rows, their data one after another.
  std::vector<std::string> sheetRaster;
};

// The value and parameter pairs of an escape sequence "ESC x y v p v p ... V", or none.
std::vector<std::pair<long, char>> Parameters(const std::string& command, size_t prefix) {
  std::vector<std::pair<long, char>> values;
  size_t i = prefix;
  while (i < command.size()) {
    char* end = nullptr;
    const long value = std::strtol(command.c_str() + i, &end, 10);
    size_t at = size_t(end - command.c_str());
    while (at < command.size() && (command[at] == '.' || (command[at] >= '0' && command[at] <= '9'))) ++at;
    if (at >= command.size()) break;
    const char parameter = command[at];
    values.emplace_back(value, char(std::toupper(static_cast<unsigned char>(parameter))));
    if (parameter == 'W' || parameter == 'w' || (parameter >= 'A' && parameter <= 'Z')) break;
    i = at + 1;
  }
  return values;
}

// An escape sequence that ends in W: the data that follows is part of it.
bool CarriesData(const std::string& command) {
  const std::vector<std::pair<long, char>> values = Parameters(command, 3);
  return !values.empty() && values.back().second == 'W';
}

Received Receive(const std::string& job) {
  Received received;
  std::vector<std::string> commands;
  received.parsed = pclcommands::SplitPcl(pclcommands::PclOf(job), &commands);
  std::map<long, SoftFont> fonts;
  std::vector<long> downloadOrder;
  long fontId = -1;
  long code = -1;
  std::string sheet;
  std::string sheetCommands;
  std::string raster;
  for (const std::string& command : commands) {
    // The data of the raster rows: the compression method a row names may be set already when
    // a page is printed again, and the raster set-up the job sends once is no page's own.
    if (command.compare(0, 3, "\x1b*b") == 0 && CarriesData(command)) {
      const size_t count = size_t(Parameters(command, 3).back().first);
      if (count > 0) raster += command.substr(command.size() - std::min(count, command.size())) + "\n";
    }
    // GL/2 passages (ESC % ... B up to ESC % ... A) are kept whole; their letters are no
    // parameters.
    const bool withData = command[0] == '\x1b' && command.compare(0, 2, "\x1b%") != 0 &&
                          CarriesData(command);
    if (command != "\f" && !withData) sheetCommands += command;
    if (command == "\f") {
      received.sheetText.push_back(sheet);
      received.sheetCommands.push_back(sheetCommands);
      received.sheetRaster.push_back(raster);
      sheet.clear();
      sheetCommands.clear();
      raster.clear();
    } else if (pclcommands::IsText(command)) {
      // The generator's padding between the halves of a manual-duplex job is no text.
      if (command.find_first_not_of('\0') != std::string::npos) sheet += command;
    } else if (command.compare(0, 3, "\x1b*c") == 0) {
      for (const auto& [value, parameter] : Parameters(command, 3)) {
        if (parameter == 'D') fontId = value;
        if (parameter == 'E') code = value;
      }
    } else if (command.compare(0, 3, "\x1b)s") == 0 && CarriesData(command)) {
      // A header starts the font afresh: a second download of one id counts as a second font.
      if (fonts.count(fontId)) received.fonts.push_back(fonts[fontId]);
      fonts[fontId] = SoftFont{command, {}};
    } else if (command.compare(0, 3, "\x1b(s") == 0 && CarriesData(command)) {
      fonts[fontId].characters[code] = command;
    }
  }
  for (const auto& entry : fonts) received.fonts.push_back(entry.second);
  std::sort(received.fonts.begin(), received.fonts.end());
  return received;
}

// The GL/2 scale of a placement, |the second value of SC|, from the sheet reader's "SC...".
double ScaleOf(const std::string& scaling) {
  const size_t comma = scaling.find(',');
  return comma == std::string::npos ? 0.0 : std::fabs(std::atof(scaling.c_str() + comma + 1));
}

struct Row {
  const char* what;
  std::vector<std::string> choices;
  // The pages of each sheet, in the order they print on it; {} for a sheet with none.
  std::vector<std::vector<int>> sheets;
  // The GL/2 scale every page prints at (1.6933 at full size: 20320000 / 600 / 20000), or 0
  // where it is not looked at.
  double scale = 0;
  bool manualDuplex = false;
};

// The orders, from what each filter promises for five pages:
// - reverse order: the last page first;
// - booklet: eight pages (three blank) on four sides; binding 1 outermost first 8 1, 2 7, 6 3,
//   4 5; binding 2 (front page first) 1 8, 7 2, 3 6, 5 4; innermost first the inner sheet's
//   two sides come before the outer sheet's;
// - manual duplex (odd count): a blank front, then the fronts 4 and 2, then the backs 5, 3, 1;
// - uncollated copies the driver makes (on transparencies): each page twice in a row;
// - pages per sheet: the pages in cell order, the last sheet half filled;
// - pages per sheet under the booklet: each N-up sheet is one booklet page; with four a sheet,
//   sheets (1-4) and (5) and two blank pages go 4 1, 2 3: (1-4) on the first side and (5) on
//   the second; with two a sheet and binding 2, (1 2), (3 4), (5) and a blank go 1 4, 3 2;
// - back cover: the pages, then the cover sheet;
// - scale and fit-to: the pages as they came.
// Scales: 4-up cells are 2431 / 5100 of the page, 2-up and booklet cells 3181 / 5100; under the
// booklet the two multiply.
const double kFull = 1.69333;
const double kFour = kFull * 2431 / 5100;
const double kTwo = kFull * 3181 / 5100;

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"reverse order", {"reverse-order=1"}, {{5}, {4}, {3}, {2}, {1}}, kFull},
      {"booklet 1", {"booklet=1", "booklet-paper=Letter"}, {{1}, {2}, {3}, {4, 5}}, kTwo},
      {"booklet 2", {"booklet=2", "booklet-paper=Letter"}, {{1}, {2}, {3}, {5, 4}}, kTwo},
      {"booklet 1 innermost", {"booklet=1", "booklet-paper=Letter", "booklet-order=innermost"}, {{3}, {4, 5}, {1}, {2}}, kTwo},
      {"booklet 2 innermost", {"booklet=2", "booklet-paper=Letter", "booklet-order=innermost"}, {{3}, {5, 4}, {1}, {2}}, kTwo},
      {"manual duplex", {"duplex=long", "manual-duplex=1"}, {{}, {4}, {2}, {5}, {3}, {1}}, 0, true},
      {"uncollated copies", {"copies=2", "collate=off", "paper-type=Transparency"},
       {{1}, {1}, {2}, {2}, {3}, {3}, {4}, {4}, {5}, {5}}, kFull},
      {"reversed uncollated copies", {"copies=2", "collate=off", "paper-type=Transparency", "reverse-order=1"},
       {{5}, {5}, {4}, {4}, {3}, {3}, {2}, {2}, {1}, {1}}, kFull},
      {"two a sheet", {"pages-per-sheet=2"}, {{1, 2}, {3, 4}, {5}}, kTwo},
      {"four a sheet", {"pages-per-sheet=4"}, {{1, 2, 3, 4}, {5}}, kFour},
      {"four a sheet in a booklet", {"pages-per-sheet=4", "booklet=1", "booklet-paper=Letter"}, {{1, 2, 3, 4}, {5}},
       kFour * 3181 / 5100},
      {"two a sheet in a booklet", {"pages-per-sheet=2", "booklet=2", "booklet-paper=Letter"}, {{1, 2}, {5, 3, 4}},
       kTwo * 3181 / 5100},
      {"back cover", {"back-cover=2", "back-cover-tray=Tray 1"}, {{1}, {2}, {3}, {4}, {5}, {}}, kFull},
      {"scale", {"scale=50"}, {{1}, {2}, {3}, {4}, {5}}, kFull / 2},
      {"fit to A4", {"fit-to=A4", "fit-scale=on"}, {{1}, {2}, {3}, {4}, {5}}, 0},
  };
  return rows;
}

class FilteredTextTest : public ChosenJobTest, public ::testing::WithParamInterface<int> {
 protected:
  ProgramRun PrintWith(std::vector<std::string> choices, bool manualDuplex) {
    choices.push_back("render-mode=" + std::to_string(GetParam()));
    store_.clear();
    if (manualDuplex) {
      // The printer must allow manual duplex; its store says so.
      store_ = dir_.File("store");
      ProgramRun stored = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(TRV_DRIVER_DATA_FILE) +
                                      " --store " + Quoted(store_) + " printer.manual-duplex-mode=1",
                                  "");
      EXPECT_EQ(stored.status, 0) << stored.stderrText;
    }
    return Print(ChosenDevMode(choices), FilteredJob(manualDuplex, true));
  }
};

TEST_P(FilteredTextTest, EverySettingThatHoldsOrMovesPagesSendsThePlainJobsFontsAndText) {
  const bool direct = GetParam() == 1;
  // Drawn whole into bands, the pages carry their text as raster: no soft font, no text bytes.
  const bool banded = GetParam() == 3;
  ProgramRun plainRun = PrintWith({}, false);
  ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText;
  const Received plain = Receive(plainRun.output);
  ASSERT_TRUE(plain.parsed);
  ASSERT_EQ(plain.sheetText.size(), size_t(kPages));
  // The plain job itself: two TrueType soft fonts, and one soft font of glyph images for the
  // pages' Chinese and Japanese lines (the host keeps the realised face from page to page, as
  // GDI does, so its characters go once) with its six characters and the space; each page's
  // words in its own sheet.
  EXPECT_EQ(plain.fonts.size(), banded ? 0u : 3u);
  const long bitmapFonts =
      std::count_if(plain.fonts.begin(), plain.fonts.end(), [](const SoftFont& f) { return f.IsBitmap(); });
  EXPECT_EQ(bitmapFonts, banded ? 0 : 1);
  for (const SoftFont& font : plain.fonts) {
    if (font.IsBitmap()) {
      EXPECT_EQ(font.Codes(), (std::vector<long>{32, 0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005}));
    }
  }
  for (int n = 1; n <= kPages; ++n) {
    const std::string& text = plain.sheetText[n - 1];
    const std::string number = std::to_string(n);
    for (const std::string& word : {"Sans" + number, "Serif" + number, "Courier" + number}) {
      EXPECT_EQ(text.find(word) != std::string::npos, !banded) << "page " << n << ": " << text;
    }
    if (banded) {
      EXPECT_FALSE(plain.sheetRaster[n - 1].empty()) << "page " << n;
    }
  }

  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    ProgramRun run = PrintWith(row.choices, row.manualDuplex);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const Received received = Receive(run.output);
    ASSERT_TRUE(received.parsed);
    if (row.scale == kFull) {
      EXPECT_TRUE(received.fonts == plain.fonts) << received.fonts.size() << " soft fonts, the plain job "
                                                 << plain.fonts.size();
    } else {
      // Printed at another size: the outlines are the plain job's, the glyph images are made
      // for the size, of the same characters (but the space's blank image, which is not sent
      // once scaled: it has no ink).
      ASSERT_EQ(received.fonts.size(), plain.fonts.size());
      std::vector<std::vector<long>> plainImages;
      std::vector<std::vector<long>> receivedImages;
      std::vector<SoftFont> plainOutlines;
      std::vector<SoftFont> receivedOutlines;
      for (const SoftFont& font : plain.fonts) {
        if (font.IsBitmap()) plainImages.push_back(font.Codes(false));
        else plainOutlines.push_back(font);
      }
      for (const SoftFont& font : received.fonts) {
        if (font.IsBitmap()) receivedImages.push_back(font.Codes(false));
        else receivedOutlines.push_back(font);
      }
      EXPECT_TRUE(receivedOutlines == plainOutlines);
      EXPECT_EQ(receivedImages, plainImages);
    }
    ASSERT_EQ(received.sheetText.size(), row.sheets.size());
    for (size_t i = 0; i < row.sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      std::string expected;
      for (int page : row.sheets[i]) expected += plain.sheetText[page - 1];
      EXPECT_EQ(received.sheetText[i], expected);
      if (banded) {
        // A page printed at its own size and place comes out in the plain job's raster; a sheet
        // without pages has none.
        const std::string& raster = received.sheetRaster[i];
        if (row.sheets[i].empty()) {
          EXPECT_TRUE(raster.empty());
        } else if (row.sheets[i].size() == 1 && row.scale == kFull) {
          EXPECT_TRUE(raster == plain.sheetRaster[row.sheets[i][0] - 1]) << "the raster of page " << row.sheets[i][0];
        } else {
          EXPECT_FALSE(raster.empty());
        }
      }
      if (!direct) continue;
      // In the direct mode the shapes go as GL/2: each page's marker, once, where its text is.
      const sheets::Sheet sheet = sheets::ReadSheets(received.sheetCommands[i] + "\f").front();
      std::vector<int> numbers;
      std::set<std::string> placements;
      for (const sheets::PlacedPage& page : sheet.pages) {
        numbers.push_back(page.number);
        placements.insert(page.scaling);
        if (row.scale > 0) {
          EXPECT_NEAR(ScaleOf(page.scaling), row.scale, 0.0005) << page.scaling;
        }
      }
      EXPECT_EQ(numbers, row.sheets[i]);
      // Pages that share a sheet lie in cells of their own.
      EXPECT_EQ(placements.size(), sheet.pages.size());
    }
  }
}

// 1 direct, 2 shapes and pictures drawn into bands with the text sent as text, 3 the whole page
// drawn into bands.
INSTANTIATE_TEST_SUITE_P(RenderModes, FilteredTextTest, ::testing::Values(1, 2, 3));

}  // namespace
