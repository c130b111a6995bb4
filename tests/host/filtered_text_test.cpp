// Text through every job setting that holds or rearranges pages, with the shipped model:
// trvsettings writes each DEVMODE, trvhost prints a five-page job of TrueType text in two faces
// and sizes, text the generator sends as glyph images (bitmap soft fonts: a face whose outline
// no header can carry, mirrored and turned text, and, with "TrueType as bitmaps", every TrueType
// line), resident-font text and shapes, and what the printer receives is compared with the same
// job printed without the setting.  The soft fonts must be the same (each header and each
// character, byte for byte; the glyph images of a page printed smaller are smaller, but their
// characters are the same) and each sheet must carry the text of the pages the setting puts on
// it, in the order it puts them there; the glyph images each sheet prints must be the plain
// pages' (the same dots at full size; as much ink as the scale leaves when smaller), so that no
// line is lost to a font whose characters never came; in the direct render mode every page's
// marker is found on its sheet too, so the shapes travel with their text.
#include "tests/host/chosen_job.h"
#include "tests/host/filtered_job.h"
#include "tests/host/raster_pages.h"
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
  // The face name of the descriptor (16 bytes from its byte 48).
  std::string Name() const {
    const size_t data = header.find('W');
    return data == std::string::npos || header.size() < data + 1 + 64 ? std::string()
                                                                      : header.substr(data + 1 + 48, 16);
  }
  // A character whose image has no ink (a space's): its rows after the 16-byte descriptor.
  static bool Blank(const std::string& character) {
    const size_t data = character.find('W');
    if (data == std::string::npos || character.size() < data + 1 + 16) return false;
    return character.find_first_not_of('\0', data + 1 + 16) == std::string::npos;
  }
  std::vector<long> Codes(bool withBlank = true) const {
    std::vector<long> codes;
    for (const auto& entry : characters) {
      if (withBlank || !Blank(entry.second)) codes.push_back(entry.first);
    }
    return codes;
  }
  bool operator<(const SoftFont& other) const {
    return header != other.header ? header < other.header : characters < other.characters;
  }
  bool operator==(const SoftFont& other) const { return header == other.header && characters == other.characters; }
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
    const bool withData = command[0] == '\x1b' && command.compare(0, 2, "\x1b%") != 0 && CarriesData(command);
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
      {"booklet 1 innermost",
       {"booklet=1", "booklet-paper=Letter", "booklet-order=innermost"},
       {{3}, {4, 5}, {1}, {2}},
       kTwo},
      {"booklet 2 innermost",
       {"booklet=2", "booklet-paper=Letter", "booklet-order=innermost"},
       {{3}, {5, 4}, {1}, {2}},
       kTwo},
      {"manual duplex", {"duplex=long", "manual-duplex=1"}, {{}, {4}, {2}, {5}, {3}, {1}}, 0, true},
      {"uncollated copies",
       {"copies=2", "collate=off", "paper-type=Transparency"},
       {{1}, {1}, {2}, {2}, {3}, {3}, {4}, {4}, {5}, {5}},
       kFull},
      {"reversed uncollated copies",
       {"copies=2", "collate=off", "paper-type=Transparency", "reverse-order=1"},
       {{5}, {5}, {4}, {4}, {3}, {3}, {2}, {2}, {1}, {1}},
       kFull},
      {"two a sheet", {"pages-per-sheet=2"}, {{1, 2}, {3, 4}, {5}}, kTwo},
      {"four a sheet", {"pages-per-sheet=4"}, {{1, 2, 3, 4}, {5}}, kFour},
      {"four a sheet in a booklet",
       {"pages-per-sheet=4", "booklet=1", "booklet-paper=Letter"},
       {{1, 2, 3, 4}, {5}},
       kFour * 3181 / 5100},
      {"two a sheet in a booklet",
       {"pages-per-sheet=2", "booklet=2", "booklet-paper=Letter"},
       {{1, 2}, {5, 3, 4}},
       kTwo * 3181 / 5100},
      {"back cover", {"back-cover=2", "back-cover-tray=Tray 1"}, {{1}, {2}, {3}, {4}, {5}, {}}, kFull},
      {"scale", {"scale=50"}, {{1}, {2}, {3}, {4}, {5}}, kFull / 2},
      {"fit to A4", {"fit-to=A4", "fit-scale=on"}, {{1}, {2}, {3}, {4}, {5}}, 0},
  };
  return rows;
}

// The glyph images a job prints, page by page.  The logical page's dot (0, 0) lies at (100,
// 100) of the rebuilt page, which is large enough for a landscape sheet: a dot (x, y) the
// script draws at lands at (x + 200, y + 200) of a page printed at full size.
constexpr int kShift = 200;

std::vector<rasterpages::Page> GlyphPages(const std::string& job) {
  std::vector<rasterpages::Page> pages;
  std::string error;
  EXPECT_TRUE(rasterpages::ReadPages(pclcommands::PclOf(job), rasterpages::Geometry{6800, 6800, 100, 100, true}, &pages,
                                     &error))
      << error;
  return pages;
}

// Where a page's lines print: baselines as the script writes them, and whether they print as
// glyph images in either text mode or only with "TrueType as bitmaps".
struct Line {
  const char* what;
  int baseline;
  bool alwaysImages;
};
const Line kLines[] = {{"DejaVu Sans", 1300, false},      {"DejaVu Serif", 1600, false},
                       {"DejaVu Sans Mono", 1900, false}, {"Droid Sans Fallback", 2200, true},
                       {"mirrored", 3500, true},          {"turned half round", 3700, true}};

struct Mode {
  int renderMode;
  bool trueTypeAsBitmaps;
};

class FilteredTextTest : public ChosenJobTest, public ::testing::WithParamInterface<Mode> {
 protected:
  ProgramRun PrintWith(std::vector<std::string> choices, bool manualDuplex) {
    choices.push_back("render-mode=" + std::to_string(GetParam().renderMode));
    if (GetParam().trueTypeAsBitmaps) choices.push_back("364/293=1");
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
  const bool direct = GetParam().renderMode == 1;
  // Drawn whole into bands, the pages carry their text as raster: no soft font, no text bytes.
  const bool banded = GetParam().renderMode == 3;
  const bool asBitmaps = GetParam().trueTypeAsBitmaps;
  ProgramRun plainRun = PrintWith({}, false);
  ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText;
  const Received plain = Receive(plainRun.output);
  ASSERT_TRUE(plain.parsed);
  ASSERT_EQ(plain.sheetText.size(), size_t(kPages));
  // The plain job itself: two TrueType soft fonts and three soft fonts of glyph images: one for
  // the pages' Chinese and Japanese lines (the host keeps the realised face from page to page, as
  // GDI does, so its characters go once) with its six characters and the space, one for the
  // mirrored word and one for the turned word; each page's words in its own sheet.  With
  // "TrueType as bitmaps" the two TrueType faces and DejaVu Sans Mono (no longer matched to the
  // printer's Courier) go as glyph images too, their characters by glyph index (the space is
  // Droid Sans Fallback's glyph 2), so that the words are no text bytes.
  EXPECT_EQ(plain.fonts.size(), banded ? 0u : asBitmaps ? 6u : 5u);
  const long bitmapFonts =
      std::count_if(plain.fonts.begin(), plain.fonts.end(), [](const SoftFont& f) { return f.IsBitmap(); });
  EXPECT_EQ(bitmapFonts, banded ? 0 : asBitmaps ? 6 : 3);
  long droidFonts = 0;
  for (const SoftFont& font : plain.fonts) {
    if (font.IsBitmap() && font.Name().compare(0, 5, "Droid") == 0) {
      ++droidFonts;
      EXPECT_EQ(font.Codes(), (std::vector<long>{asBitmaps ? 2 : 32, 0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005}));
    }
  }
  EXPECT_EQ(droidFonts, banded ? 0 : 1);
  // The characters a page may print without an image: the blank ones (the space), which a page
  // printed smaller does not send.
  std::set<long> blank;
  for (const SoftFont& font : plain.fonts) {
    if (!font.IsBitmap()) continue;
    for (const long code : font.Codes()) {
      if (SoftFont::Blank(font.characters.at(code))) blank.insert(code);
    }
  }
  const auto onlyBlank = [&blank](const std::set<long>& codes) {
    return std::includes(blank.begin(), blank.end(), codes.begin(), codes.end());
  };
  // Printed, each line of glyph images lies where the script puts it, and every character it
  // prints has an image; the TrueType lines print as images only with "TrueType as bitmaps".
  std::vector<rasterpages::Page> plainPages;
  if (!banded) {
    plainPages = GlyphPages(plainRun.output);
    ASSERT_EQ(plainPages.size(), size_t(kPages));
    for (int n = 1; n <= kPages; ++n) {
      const rasterpages::Page& page = plainPages[n - 1];
      SCOPED_TRACE("page " + std::to_string(n));
      EXPECT_TRUE(page.missing.empty()) << page.missing.size() << " codes without an image";
      EXPECT_EQ(page.outside, 0);
      for (const Line& line : kLines) {
        const long ink = page.CountInk(0, line.baseline + kShift - 120, page.Width(), line.baseline + kShift + 120);
        EXPECT_EQ(ink > 0, line.alwaysImages || asBitmaps) << line.what << ": " << ink << " dots";
      }
    }
  }
  for (int n = 1; n <= kPages; ++n) {
    const std::string& text = plain.sheetText[n - 1];
    const std::string number = std::to_string(n);
    for (const std::string& word : {"Sans" + number, "Serif" + number, "Courier" + number}) {
      EXPECT_EQ(text.find(word) != std::string::npos, !banded && !asBitmaps) << "page " << n << ": " << text;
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
      EXPECT_TRUE(received.fonts == plain.fonts)
          << received.fonts.size() << " soft fonts, the plain job " << plain.fonts.size();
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
        if (font.IsBitmap())
          plainImages.push_back(font.Codes(false));
        else
          plainOutlines.push_back(font);
      }
      for (const SoftFont& font : received.fonts) {
        if (font.IsBitmap())
          receivedImages.push_back(font.Codes(false));
        else
          receivedOutlines.push_back(font);
      }
      EXPECT_TRUE(receivedOutlines == plainOutlines);
      EXPECT_EQ(receivedImages, plainImages);
    }
    ASSERT_EQ(received.sheetText.size(), row.sheets.size());
    std::vector<rasterpages::Page> printed;
    if (!banded) {
      printed = GlyphPages(run.output);
      ASSERT_EQ(printed.size(), row.sheets.size());
    }
    for (size_t i = 0; i < row.sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      std::string expected;
      for (int page : row.sheets[i]) expected += plain.sheetText[page - 1];
      EXPECT_EQ(received.sheetText[i], expected);
      if (!banded) {
        // The glyph images of the sheet: a page at full size prints the plain page's dots; pages
        // printed smaller print as many characters, with the ink their scale leaves.
        const rasterpages::Page& sheet = printed[i];
        EXPECT_TRUE(onlyBlank(sheet.missing)) << sheet.missing.size() << " codes without an image";
        EXPECT_EQ(sheet.outside, 0);
        long characters = 0;
        long plainInk = 0;
        for (int page : row.sheets[i]) {
          characters += plainPages[page - 1].glyphs;
          plainInk += plainPages[page - 1].TotalInk();
        }
        EXPECT_EQ(sheet.glyphs, characters);
        if ((row.scale == kFull || row.manualDuplex) && row.sheets[i].size() == 1) {
          EXPECT_TRUE(sheet.SameInk(plainPages[row.sheets[i][0] - 1])) << "the glyphs of page " << row.sheets[i][0];
        } else {
          // Fitted to A4, the pages print a little smaller.
          const double ratio = row.scale > 0 ? row.scale / kFull : 1.0;
          const double expectedInk = double(plainInk) * ratio * ratio;
          EXPECT_NEAR(double(sheet.TotalInk()), expectedInk, expectedInk * 0.3 + 1);
        }
      }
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
// drawn into bands; "TrueType as bitmaps" in the direct mode (the text takes the same path in
// mode 2).
INSTANTIATE_TEST_SUITE_P(RenderModes, FilteredTextTest,
                         ::testing::Values(Mode{1, false}, Mode{2, false}, Mode{3, false}, Mode{1, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "Mode" + std::to_string(info.param.renderMode) +
                                  (info.param.trueTypeAsBitmaps ? "TrueTypeAsBitmaps" : "");
                         });

}  // namespace
