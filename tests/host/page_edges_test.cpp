// A page put on a sheet prints whole and within both its own edge and the sheet's printable
// area, whatever moves it: made larger or smaller, put on another paper centred or scaled to fit,
// two a sheet, on papers taller and wider than long, in each language and render mode.  Each
// row of the table prints, through trvsettings and trvhost with the shipped model at 300 dpi, a
// page with a solid frame along its printable area's edges and a bar from inside it across each
// edge, then the same page with the bars cut at the page's edges by hand, and reads both back
// with the language's interpreter (Ghostscript, the tests' PCL XL and PCL 5e readers):
// - the sheet is the paper the job declares (PostScript: as the page is drawn on it);
// - no ink lies outside the sheet's printable area;
// - the bars stop where the page does: the two pages' ink ends alike;
// - the page is whole where it fits on the sheet (its frame's four sides equally thick, at the
//   size the layout gives it), and fills the sheet's printable area where it is cut there.
// The rows are a covering of the languages, papers, orientations, layouts and modes, not their
// product; each fault the table was made for has a row of its own.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr int kMargin = 50;  // the model's 1/6 inch at 300 dpi, on every side of every paper
constexpr int kFrame = 16;   // the frame's thickness in the page's own pixels

enum class Language { kPcl5e, kPclXl, kPostScript };

struct Model {
  const char* data;
  Language language;
};

const Model kPcl5e{TRV_DRIVER_DATA_FILE, Language::kPcl5e};
const Model kPclXl{TRV_DRIVER_DATA_FILE_PCLXL, Language::kPclXl};
const Model kPclXlColour{TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, Language::kPclXl};
const Model kPostScript{TRV_DRIVER_DATA_FILE_PS, Language::kPostScript};
const Model kPostScriptColour{TRV_DRIVER_DATA_FILE_PS_COLOUR, Language::kPostScript};

// A paper upright at 300 dpi, the choices that name it and its PCL 5e page-size code.
struct Paper {
  const char* choices;
  int width, height;
  int pclCode;
};

const Paper kLetter{"paper=Letter", 2550, 3300, 2};
const Paper kLegal{"paper=Legal", 2550, 4200, 3};
const Paper kA4{"paper=A4", 2480, 3508, 26};
const Paper kA5{"paper=A5", 1748, 2480, 25};
// 5.5 x 8.5 inches and 8.5 x 5 inches, in tenths of a millimetre.
const Paper kTall{"paper=custom width=1397 length=2159", 1650, 2550, 101};
const Paper kWide{"paper=custom width=2159 length=1270", 2550, 1500, 101};

// How the page reaches the sheet.
enum class Fit {
  kWhole,  // the page lies whole on the sheet
  kCut,    // the page reaches past the sheet's printable area on some side: it fills it
};

struct Layout {
  const char* choices;
  const Paper* target;  // the sheet's paper when it is not the page's
  bool scaleToFit;      // with a target: scaled to fit, else centred at its size
  double scale;         // the page's scale on the sheet; 0: scaled to fit the target
  bool twoUp;
  Fit fit;
};

const Layout kPlain{"", nullptr, false, 1, false, Fit::kWhole};
const Layout kHalf{"scale=50", nullptr, false, 0.5, false, Fit::kWhole};
const Layout kLarger{"scale=150", nullptr, false, 1.5, false, Fit::kCut};
const Layout kDouble{"scale=200", nullptr, false, 2, false, Fit::kCut};
const Layout kTwoUp{"pages-per-sheet=2", nullptr, false, 0, true, Fit::kWhole};
const Layout kOnA4Scaled{"fit-to=A4 fit-scale=on", &kA4, true, 0, false, Fit::kWhole};
const Layout kOnA4Centred{"fit-to=A4 fit-scale=off", &kA4, false, 1, false, Fit::kWhole};
const Layout kOnLegalScaled{"fit-to=Legal fit-scale=on", &kLegal, true, 0, false, Fit::kWhole};
const Layout kOnLetterScaled{"fit-to=Letter fit-scale=on", &kLetter, true, 0, false, Fit::kWhole};
const Layout kOnLetterCentred{"fit-to=Letter fit-scale=off", &kLetter, false, 1, false, Fit::kCut};

struct Row {
  Model model;
  const Paper* paper;
  bool landscape;
  const Layout* layout;
  int mode;
};

// Every language meets every paper, both orientations, every layout and the three render modes
// (a covering, not the product).  The faults the table was made for:
// - PostScript on the wide paper, upright and turned, one and two a sheet, modes 1 and 3;
// - enlarged pages in mode 1 on PCL XL and PostScript (and the others beside them);
// - a page put unscaled on a larger sheet in modes 2 and 3 (centred; scaled to fit at scale 1,
//   Letter on Legal);
// - A5 scaled to fit A4.
const Row kRows[] = {
    {kPcl5e, &kLetter, false, &kPlain, 1},          {kPcl5e, &kA4, true, &kLarger, 2},
    {kPcl5e, &kLegal, false, &kOnLetterCentred, 3}, {kPcl5e, &kWide, false, &kTwoUp, 1},
    {kPcl5e, &kA5, true, &kOnA4Scaled, 3},          {kPcl5e, &kTall, true, &kOnA4Centred, 2},
    {kPclXl, &kLetter, true, &kDouble, 1},          {kPclXl, &kA5, false, &kOnA4Scaled, 1},
    {kPclXl, &kA5, false, &kOnA4Centred, 3},        {kPclXl, &kLegal, true, &kOnLetterScaled, 2},
    {kPclXlColour, &kA4, false, &kTwoUp, 3},        {kPclXlColour, &kLetter, false, &kOnLegalScaled, 2},
    {kPostScript, &kWide, false, &kPlain, 1},       {kPostScript, &kWide, true, &kPlain, 3},
    {kPostScript, &kWide, false, &kTwoUp, 3},       {kPostScript, &kLetter, false, &kLarger, 1},
    {kPostScript, &kA5, false, &kOnA4Scaled, 2},    {kPostScript, &kTall, false, &kHalf, 2},
    {kPostScriptColour, &kWide, true, &kTwoUp, 1},  {kPostScriptColour, &kA4, true, &kDouble, 3},
};

// A rectangle as a job script path, filled black.
std::string Box(int left, int top, int right, int bottom) {
  const std::string l = std::to_string(left), t = std::to_string(top), r = std::to_string(right),
                    b = std::to_string(bottom);
  return "path points=\"" + l + "," + t + " " + r + "," + t + " " + r + "," + b + " " + l + "," + b +
         "\" close fill=0\n";
}

// The page of printable size w x h: the frame along its four edges and a bar across each edge,
// reaching 900 pixels past it, or cut at it by hand.
std::string EdgePage(int w, int h, bool cut) {
  const int past = cut ? 0 : 900;
  return "start-page\n" + Box(0, 0, w, kFrame) + Box(0, h - kFrame, w, h) + Box(0, 0, kFrame, h) +
         Box(w - kFrame, 0, w, h) + Box(w - 500, h / 3, w + past, h / 3 + 150) +
         Box(-past, 2 * h / 3, 500, 2 * h / 3 + 150) + Box(w / 3, -past, w / 3 + 150, 500) +
         Box(2 * w / 3, h - 500, 2 * w / 3 + 150, h + past) + "send-page\n";
}

// A sheet as read back: its size in pixels and its ink.
struct Sheet {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  long outside = 0;  // ink the reader put past the paper
  bool Ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[size_t(y) * size_t(width) + size_t(x)] != 0;
  }
};

struct Bounds {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1: no ink
};

Bounds InkBounds(const Sheet& sheet) {
  Bounds b;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!sheet.Ink(x, y)) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      if (x > b.right) b.right = x;
      if (b.top < 0) b.top = y;
      b.bottom = y;
    }
  }
  return b;
}

// How thick the solid line along one side of the bounds is: lines from that side inward that are
// inked along at least nine tenths of their length.
int Thickness(const Sheet& sheet, const Bounds& b, int side) {
  const bool vertical = side == 0 || side == 2;  // left, right
  const int length = vertical ? b.bottom - b.top + 1 : b.right - b.left + 1;
  int lines = 0;
  for (int step = 0; step < 200; ++step) {
    const int at = side == 0 ? b.left + step : side == 1 ? b.top + step : side == 2 ? b.right - step : b.bottom - step;
    int inked = 0;
    for (int i = 0; i < length; ++i) {
      if (vertical ? sheet.Ink(at, b.top + i) : sheet.Ink(b.left + i, at)) ++inked;
    }
    if (inked * 10 < length * 9) break;
    ++lines;
  }
  return lines;
}

class PageEdgesTest : public ChosenJobTest {
 protected:
  // The job's sheets as its language's interpreter prints them; the PCL 5e reader is given the
  // sheet as the page is drawn on it.
  std::vector<Sheet> Read(Language language, const std::string& job, int sheetW, int sheetH) {
    std::vector<Sheet> sheets;
    if (language == Language::kPcl5e) {
      rasterpages::Geometry geometry{sheetW, sheetH, 0, 0};
      geometry.vectors = true;
      geometry.resolution = kDpi;
      std::vector<rasterpages::Page> pages;
      std::string error;
      EXPECT_TRUE(rasterpages::ReadPages(pclcommands::PclOf(job), geometry, &pages, &error)) << error;
      for (const rasterpages::Page& page : pages) {
        Sheet sheet{page.Width(), page.Height(), {}, page.outside};
        sheet.ink.resize(size_t(sheet.width) * size_t(sheet.height));
        for (int y = 0; y < sheet.height; ++y) {
          for (int x = 0; x < sheet.width; ++x) sheet.ink[size_t(y) * size_t(sheet.width) + size_t(x)] = page.Ink(x, y);
        }
        sheets.push_back(std::move(sheet));
      }
    } else if (language == Language::kPclXl) {
      const pclxl_render::Result result = pclxl_render::Render(job);
      EXPECT_TRUE(result.ok()) << result.error;
      for (const pclxl_render::Page& page : result.pages) {
        Sheet sheet{page.paperWidth, page.paperHeight, {}, 0};
        sheet.ink.resize(size_t(sheet.width) * size_t(sheet.height));
        for (int y = 0; y < sheet.height; ++y) {
          for (int x = 0; x < sheet.width; ++x) {
            sheet.ink[size_t(y) * size_t(sheet.width) + size_t(x)] = page.Contains(x, y) && page.Grey(x, y) < 128;
          }
        }
        sheets.push_back(std::move(sheet));
      }
    } else {
      ghostscript::Options options;
      options.resolution = kDpi;
      const ghostscript::Result result = ghostscript::Run(job, options);
      EXPECT_TRUE(result.Ok()) << result.output;
      for (const ghostscript::Page& page : result.pages) {
        Sheet sheet{page.width, page.height, {}, 0};
        sheet.ink.resize(size_t(sheet.width) * size_t(sheet.height));
        for (size_t i = 0; i < sheet.ink.size(); ++i) {
          const uint8_t* p = &page.rgb[i * 3];
          sheet.ink[i] = (p[0] + p[1] + p[2]) / 3 < 128;
        }
        sheets.push_back(std::move(sheet));
      }
    }
    return sheets;
  }

  std::string Job(const Row& row, const std::string& pages) {
    settingsData_ = row.model.data;
    std::vector<std::string> choices = {"resolution=300", std::string("render-mode=") + std::to_string(row.mode),
                                        row.landscape ? "orientation=landscape" : "orientation=portrait"};
    for (const char* words : {row.paper->choices, row.layout->choices}) {
      std::istringstream in(words);
      for (std::string word; in >> word;) choices.push_back(word);
    }
    hostOptions_ = " --verbose";
    ProgramRun printed = Print(ChosenDevMode(choices), "start-doc name=Edges\n" + pages + "end-doc\n", row.model.data);
    EXPECT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
    // The page the application lays out, in the orientation chosen, whatever the paper's shape.
    EXPECT_NE(printed.stdoutText.find(row.landscape ? "inches, landscape)" : "inches, portrait)"), std::string::npos)
        << printed.stdoutText;
    return printed.output;
  }
};

TEST_F(PageEdgesTest, APageOnASheetPrintsWholeWithinItsOwnEdgeAndTheSheetsPrintableArea) {
  for (const Row& row : kRows) {
    const Layout& layout = *row.layout;
    SCOPED_TRACE(std::string(row.model.data) + ": " + row.paper->choices + (row.landscape ? " landscape " : " ") +
                 layout.choices + " render-mode=" + std::to_string(row.mode));
    // The page as drawn (turned for landscape) and its printable size.
    const int paperW = row.landscape ? row.paper->height : row.paper->width;
    const int paperH = row.landscape ? row.paper->width : row.paper->height;
    const int pageW = paperW - 2 * kMargin, pageH = paperH - 2 * kMargin;
    // The sheet's paper upright, and as the page is drawn on it: two a sheet turn it a quarter.
    const Paper& sheetPaper = layout.target ? *layout.target : *row.paper;
    const bool sheetTurned = row.landscape != layout.twoUp;
    const int sheetW = sheetTurned ? sheetPaper.height : sheetPaper.width;
    const int sheetH = sheetTurned ? sheetPaper.width : sheetPaper.height;
    // The page's scale on the sheet, from the printable areas (two a sheet: half the sheet's
    // long side each, laid by the papers' sizes).
    double scale = layout.scale;
    if (layout.twoUp) {
      const int cellW = sheetW > sheetH ? (sheetW - 2 * kMargin) / 2 : sheetW - 2 * kMargin;
      const int cellH = sheetW > sheetH ? sheetH - 2 * kMargin : (sheetH - 2 * kMargin) / 2;
      scale = std::min(double(cellW) / paperW, double(cellH) / paperH);
    } else if (scale == 0) {
      scale = std::min(double(sheetW - 2 * kMargin) / pageW, double(sheetH - 2 * kMargin) / pageH);
    }

    std::vector<std::pair<Sheet, Sheet>> pairs;  // (bars past the edges, bars cut by hand)
    std::string job;
    if (layout.twoUp) {
      job = Job(row, EdgePage(pageW, pageH, false));
      const std::vector<Sheet> past = Read(row.model.language, job, sheetW, sheetH);
      const std::vector<Sheet> cut = Read(row.model.language, Job(row, EdgePage(pageW, pageH, true)), sheetW, sheetH);
      ASSERT_EQ(past.size(), 1u);
      ASSERT_EQ(cut.size(), 1u);
      pairs.emplace_back(past[0], cut[0]);
    } else {
      job = Job(row, EdgePage(pageW, pageH, false) + EdgePage(pageW, pageH, true));
      const std::vector<Sheet> sheets = Read(row.model.language, job, sheetW, sheetH);
      ASSERT_EQ(sheets.size(), 2u);
      pairs.emplace_back(sheets[0], sheets[1]);
    }
    const Sheet& past = pairs[0].first;
    const Sheet& cut = pairs[0].second;

    // The sheet is the declared paper: PostScript's as the page is drawn on it, the PCL
    // languages' as fed (either way round).
    if (row.model.language == Language::kPostScript) {
      EXPECT_NEAR(cut.width, sheetW, 2);
      EXPECT_NEAR(cut.height, sheetH, 2);
    } else {
      EXPECT_NEAR(std::min(cut.width, cut.height), std::min(sheetW, sheetH), 2);
      EXPECT_NEAR(std::max(cut.width, cut.height), std::max(sheetW, sheetH), 2);
    }
    if (row.model.language == Language::kPcl5e) {
      EXPECT_NE(job.find("\x1b&l" + std::to_string(sheetPaper.pclCode) + "A"), std::string::npos) << "page size";
      EXPECT_EQ(past.outside, 0);
    }

    // Ink within the sheet's printable area, and where the page ends, alike with and without
    // the bars past its edges.
    const Bounds b = InkBounds(cut);
    const Bounds p = InkBounds(past);
    ASSERT_GE(b.left, 0) << "no ink";
    ASSERT_GE(p.left, 0) << "no ink";
    for (const Bounds& bounds : {b, p}) {
      EXPECT_GE(bounds.left, kMargin - 1);
      EXPECT_GE(bounds.top, kMargin - 1);
      EXPECT_LE(bounds.right, cut.width - kMargin);
      EXPECT_LE(bounds.bottom, cut.height - kMargin);
    }
    EXPECT_NEAR(p.left, b.left, 3);
    EXPECT_NEAR(p.top, b.top, 3);
    EXPECT_NEAR(p.right, b.right, 3);
    EXPECT_NEAR(p.bottom, b.bottom, 3);

    if (layout.fit == Fit::kCut) {
      // Cut at the sheet's printable area, the page fills it.
      EXPECT_NEAR(b.left, kMargin, 3);
      EXPECT_NEAR(b.top, kMargin, 3);
      EXPECT_NEAR(b.right, cut.width - kMargin - 1, 3);
      EXPECT_NEAR(b.bottom, cut.height - kMargin - 1, 3);
      continue;
    }
    // Whole: the frame's four sides, equally thick, at the page's size on the sheet.
    const double frame = kFrame * scale;
    for (int side = 0; side < 4; ++side) {
      EXPECT_NEAR(Thickness(cut, b, side), frame, 2.5) << "side " << side << " (left, top, right, bottom)";
    }
    const double measured =
        std::sqrt(double(b.right - b.left + 1) * double(b.bottom - b.top + 1) / (double(pageW) * pageH));
    EXPECT_NEAR(measured, scale, 0.03 * scale) << "the page's scale on the sheet";
  }
}

// An application's DEVMODE asking for a custom paper without its sides: the page is laid out on
// Letter, and the user hears of it once, in the words of the papers.
TEST_F(PageEdgesTest, ACustomPaperWithoutItsSidesIsSaidOnceInWords) {
  std::string devmode(220, '\0');
  const char16_t name[] = u"Corvane 9100";
  for (size_t i = 0; name[i]; ++i) devmode[2 * i] = char(name[i]);
  auto put16 = [&devmode](size_t at, unsigned value) {
    devmode[at] = char(value & 0xFF);
    devmode[at + 1] = char(value >> 8);
  };
  put16(64, 0x401);  // dmSpecVersion
  put16(68, 220);    // dmSize
  put16(72, 0x2);    // dmFields: DM_PAPERSIZE
  put16(78, 256);    // dmPaperSize: DMPAPER_USER
  const std::string path = dir_.File("application.dm");
  std::ofstream(path, std::ios::binary) << devmode;
  hostOptions_ = " --verbose";
  ProgramRun printed = Print(path, "start-doc name=Custom\nstart-page\nsend-page\nend-doc\n", TRV_DRIVER_DATA_FILE_PS);
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  const std::string said =
      "warning 620 (pdlpaper): the job asks for a custom paper size without its width and length; the page is laid "
      "out on Letter instead\n";
  const size_t first = printed.stderrText.find(said);
  EXPECT_NE(first, std::string::npos) << printed.stderrText;
  EXPECT_EQ(printed.stderrText.find("620", first + said.size()), std::string::npos) << printed.stderrText;
  EXPECT_NE(printed.stdoutText.find("(8.50 x 11.00 inches, portrait)"), std::string::npos) << printed.stdoutText;
}

}  // namespace
