// Pens, fills, hatches, raster operations and clips printed as vectors (render mode 1) against
// the driver's own raster of the same page (mode 3), on the five models: each page rendered by
// an interpreter (Ghostscript for PostScript, the tests' PCL 5e and PCL XL readers for PCL) and
// held cell by cell, the vector page within a pixel of the raster one.
//
// The cases cross pens (grey, colour, black and white, wide and cosmetic, solid and dashed),
// fills, hatches, mixes, open and closed figures and clips past each edge of the printable area.
// Their product is large, so the table is a covering one: every pair of two dimensions' values
// is in some case.  Each case has a cell of its own, half of it black, so that every mark is
// seen over ink and over paper; the cases that clip past an edge lie along that edge.  A second
// page holds every mix of a black and a white pen, wide and cosmetic, over ink and paper (the
// 64 cases of the truth table), and figures of far points: a dashed figure closed from a vertex
// far off the page and lines running to the edge of the coordinate range.  The PCL 5e model
// also prints a page with emulated margins and a page at half scale, where marks past the page
// stop where the page does.  Cosmetic dashes are followed step by step along lines of every
// slope, and coloured fills under every mix are held against GDI's own arithmetic on the colour
// PCL XL model.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/pclxl_render.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The pages are laid out at 600 dpi and printed at 300, which keeps the renderings a quarter
// the size: every position, width and dash is halved on its way into the script.
constexpr int kResolution = 300;
// Letter at 600 dpi: the paper, and the printable area the script's coordinates start from.
constexpr int kPaperWidth = 5100, kPaperHeight = 6600;
constexpr int kMargin = 100;
constexpr int kPrintableWidth = 4900, kPrintableHeight = 6400;

// A page as grey levels over the whole paper, whichever interpreter drew it.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return grey[size_t(y) * size_t(width) + size_t(x)];
  }
};

// The script at the job's resolution: the numbers of positions, widths and dashes scaled from
// 600 dpi, those toward the ends of the coordinate range kept as they are.
std::string Scaled(const std::string& script) {
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t next = std::string::npos;
    bool quoted = false;
    for (const char* name : {"points=\"", "clip=\"", "width=", "style=\""}) {
      const size_t found = script.find(name, at);
      if (found != std::string::npos && (next == std::string::npos || found + std::strlen(name) < next)) {
        next = found + std::strlen(name);
        quoted = name[std::strlen(name) - 1] == '"';
      }
    }
    if (next == std::string::npos) return out + script.substr(at);
    out += script.substr(at, next - at);
    at = next;
    while (at < script.size() && script[at] != '\n' && script[at] != (quoted ? '"' : ' ')) {
      if (script[at] != '-' && !std::isdigit(uint8_t(script[at]))) {
        out += script[at++];
        continue;
      }
      size_t end = at + 1;
      while (end < script.size() && std::isdigit(uint8_t(script[end]))) ++end;
      const long value = std::strtol(script.substr(at, end - at).c_str(), nullptr, 10);
      out += std::to_string(std::labs(value) > 1000000 ? value : value * kResolution / 600);
      at = end;
    }
  }
}

// ---- The covering table ----

struct Pen {
  const char* name;
  const char* arguments;  // empty: no pen
};
const Pen kPens[] = {
    {"no pen", ""},
    {"black cosmetic pen", " pen=0"},
    {"grey 60-pixel pen", " pen=0x808080 width=60"},
    {"colour 20-pixel pen", " pen=0xC00000 width=20"},
    {"white 30-pixel pen", " pen=0xFFFFFF width=30"},
    {"dashed black 20-pixel pen", " pen=0 width=20 style=\"60,30\""},
    {"dashed grey cosmetic pen", " pen=0x808080 style=\"30,15\""},
};
struct Fill {
  const char* name;
  const char* colour;  // empty: no fill
};
const Fill kFills[] = {
    {"no fill", ""},
    {"black fill", "0"},
    {"grey fill", "0x808080"},
    {"colour fill", "0x2060C0"},
    {"white fill", "0xFFFFFF"},
};
// Hatches cross the other dimensions only as a solid fill (-1): their lines fall a pixel or two
// apart in the two modes, which a cell sees; the hatch over text on page 2 is held on its own.
const int kHatches[] = {-1};
const unsigned kMixes[] = {0x0D0D, 0x0707, 0x0606, 0x0404, 0x0B0D, 0x0909};
enum Clip { kNoClip, kInside, kRight, kBottom, kLeft, kTop };
const char* const kClipNames[] = {"no clip",
                                  "clip inside",
                                  "clip past the right edge",
                                  "clip past the bottom edge",
                                  "clip past the left edge",
                                  "clip past the top edge"};

struct Case {
  int pen = 0, fill = 0, hatch = 0, mix = 0, closed = 0, clip = 0;
  std::string Name() const {
    char mix[16];
    std::snprintf(mix, sizeof mix, "mix=0x%04X", kMixes[this->mix]);
    return std::string(kPens[pen].name) + ", " + kFills[fill].name +
           (kHatches[hatch] >= 0 ? ", hatch " + std::to_string(kHatches[hatch]) : "") + ", " + mix + ", " +
           (closed ? "closed" : "open") + ", " + kClipNames[clip];
  }
};

constexpr int kDimensions = 6;
const int kSizes[kDimensions] = {
    int(std::size(kPens)),     int(std::size(kFills)), int(std::size(kHatches)), int(std::size(kMixes)), 2,
    int(std::size(kClipNames))};

int& Value(Case& c, int d) {
  int* values[kDimensions] = {&c.pen, &c.fill, &c.hatch, &c.mix, &c.closed, &c.clip};
  return *values[d];
}

// A hatch needs a fill to take its colour from, and a figure needs a pen or a fill.
bool Drawable(const Case& c) {
  if (kHatches[c.hatch] >= 0 && kFills[c.fill].colour[0] == 0) return false;
  return kPens[c.pen].arguments[0] != 0 || kFills[c.fill].colour[0] != 0;
}

// Whether some drawable case holds value va of dimension a with value vb of dimension b.
bool PairPossible(int a, int va, int b, int vb) {
  Case c;
  Value(c, a) = va;
  Value(c, b) = vb;
  for (int f = 0; f < kSizes[1]; ++f) {
    for (int p = 0; p < kSizes[0]; ++p) {
      Case t = c;
      if (a != 1 && b != 1) t.fill = f;
      if (a != 0 && b != 0) t.pen = p;
      if (Drawable(t)) return true;
    }
  }
  return false;
}

// Greedy pairwise covering: each new case is built value by value to take in as many pairs not
// yet covered as it can, starting from the first pair still missing.  Deterministic.
std::vector<Case> CoveringCases() {
  std::set<std::array<int, 4>> missing;  // dimension a, value, dimension b, value
  auto pairOf = [](int a, int va, int b, int vb) { return std::array<int, 4>{a, va, b, vb}; };
  for (int a = 0; a < kDimensions; ++a)
    for (int b = a + 1; b < kDimensions; ++b)
      for (int va = 0; va < kSizes[a]; ++va)
        for (int vb = 0; vb < kSizes[b]; ++vb) {
          // Pairs no drawable case holds are not asked for.
          const bool possible = PairPossible(a, va, b, vb);
          if (possible) missing.insert(pairOf(a, va, b, vb));
        }
  std::vector<Case> cases;
  while (!missing.empty()) {
    const std::array<int, 4> first = *missing.begin();
    Case best;
    int bestGain = -1;
    // A few candidate orders of the free dimensions; the one covering most pairs is kept.
    for (int start = 0; start < kDimensions; ++start) {
      Case c;
      std::vector<bool> fixed(kDimensions, false);
      Value(c, first[0]) = first[1];
      Value(c, first[2]) = first[3];
      fixed[size_t(first[0])] = fixed[size_t(first[2])] = true;
      for (int k = 0; k < kDimensions; ++k) {
        const int d = (start + k) % kDimensions;
        if (fixed[size_t(d)]) continue;
        int bestValue = 0, bestCount = -1;
        for (int v = 0; v < kSizes[d]; ++v) {
          int count = 0;
          for (int e = 0; e < kDimensions; ++e) {
            if (e == d || !fixed[size_t(e)]) continue;
            const int a = std::min(d, e), b = std::max(d, e);
            const int va = a == d ? v : Value(c, e), vb = b == d ? v : Value(c, e);
            count += int(missing.count(pairOf(a, va, b, vb)));
          }
          if (count > bestCount) bestCount = count, bestValue = v;
        }
        Value(c, d) = bestValue;
        fixed[size_t(d)] = true;
      }
      if (!Drawable(c)) {
        if (kHatches[c.hatch] >= 0 && kFills[c.fill].colour[0] == 0) c.hatch = 0;
        if (!Drawable(c)) c.fill = 1;
      }
      int gain = 0;
      for (int a = 0; a < kDimensions; ++a)
        for (int b = a + 1; b < kDimensions; ++b) gain += int(missing.count(pairOf(a, Value(c, a), b, Value(c, b))));
      if (gain > bestGain) bestGain = gain, best = c;
    }
    if (bestGain <= 0) {
      missing.erase(missing.begin());  // cannot be drawn with the other values' rules
      continue;
    }
    for (int a = 0; a < kDimensions; ++a)
      for (int b = a + 1; b < kDimensions; ++b) missing.erase(pairOf(a, Value(best, a), b, Value(best, b)));
    cases.push_back(best);
  }
  return cases;
}

// ---- The pages ----

// Where a case or a group of marks lies on the paper, for the messages.
struct Area {
  std::string name;
  int left, top, right, bottom;  // paper pixels at 600 dpi
  bool cells = true;             // held cell by cell; else by its own measure
  bool mixed = false;            // drawn with a raster operation other than a copy
  bool mean = false;             // held by its mean grey (not cell by cell)
};

// The grid: cells of 490 x 400 in the printable area, ten across and sixteen down.  Cases that
// clip past an edge take that edge's cells, the others the inner ones.
constexpr int kCellWidth = 490, kCellHeight = 400, kColumns = 10, kRows = 16;

std::string Quad(int x0, int y0, int x1, int y1) {
  return std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," + std::to_string(y0) + " " +
         std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x0) + "," + std::to_string(y1);
}

std::string CaseLines(const Case& c, int column, int row, std::vector<Area>* areas) {
  int x0 = column * kCellWidth, y0 = row * kCellHeight;
  int x1 = x0 + kCellWidth, y1 = y0 + kCellHeight;
  std::string lines;
  // Ink under the left half of the cell.
  lines += "path points=\"" + Quad(x0 + 40, y0 + 40, x0 + kCellWidth / 2, y1 - 40) + "\" close fill=0\n";
  // The figure: three sides of a box, or the box; cut by its clip where it reaches past an edge.
  int fx0 = x0 + 90, fy0 = y0 + 90, fx1 = x1 - 90, fy1 = y1 - 90;
  std::string clip;
  switch (c.clip) {
    case kInside:
      clip = std::to_string(x0 + 60) + "," + std::to_string(y0 + 120) + "," + std::to_string(x1 - 160) + "," +
             std::to_string(y1 - 60);
      break;
    case kRight:
      fx1 = kPrintableWidth + 80;
      clip = std::to_string(x0 + 60) + "," + std::to_string(y0 + 60) + "," + std::to_string(kPrintableWidth + 100) +
             "," + std::to_string(y1 - 60);
      break;
    case kBottom:
      fy1 = kPrintableHeight + 80;
      clip = std::to_string(x0 + 60) + "," + std::to_string(y0 + 60) + "," + std::to_string(x1 - 60) + "," +
             std::to_string(kPrintableHeight + 100);
      break;
    case kLeft:
      fx0 = -80;
      clip = "-100," + std::to_string(y0 + 60) + "," + std::to_string(x1 - 60) + "," + std::to_string(y1 - 60);
      break;
    case kTop:
      fy0 = -80;
      clip = std::to_string(x0 + 60) + ",-100," + std::to_string(x1 - 60) + "," + std::to_string(y1 - 60);
      break;
    default:
      break;
  }
  char mix[16];
  std::snprintf(mix, sizeof mix, "0x%04X", kMixes[c.mix]);
  lines += "path points=\"" + Quad(fx0, fy0, fx1, fy1) + "\"" + (c.closed ? " close" : "");
  if (kFills[c.fill].colour[0]) lines += std::string(" fill=") + kFills[c.fill].colour;
  if (kHatches[c.hatch] >= 0) lines += " hatch=" + std::to_string(kHatches[c.hatch]);
  lines += kPens[c.pen].arguments;
  lines += std::string(" mix=") + mix;
  if (!clip.empty()) lines += " clip=\"" + clip + "\"";
  lines += "\n";
  areas->push_back({c.Name(), std::max(0, std::min(x0, fx0)) + kMargin - 60,
                    std::max(0, std::min(y0, fy0)) + kMargin - 60, std::max(x1, fx1) + kMargin + 60,
                    std::max(y1, fy1) + kMargin + 60, true, kMixes[c.mix] != 0x0D0D && kMixes[c.mix] != 0x0B0D});
  return lines;
}

// The cases laid out on the grid: the edge cells of each edge for its clip, the inner cells for
// the rest.
std::string GridPage(const std::vector<Case>& cases, std::vector<Area>* areas) {
  std::vector<std::vector<std::pair<int, int>>> free(6);
  for (int row = 1; row + 1 < kRows; ++row) {
    free[kLeft].push_back({0, row});
    free[kRight].push_back({kColumns - 1, row});
  }
  for (int column = 1; column + 1 < kColumns; ++column) {
    free[kTop].push_back({column, 0});
    free[kBottom].push_back({column, kRows - 1});
  }
  for (int row = 1; row + 1 < kRows; ++row)
    for (int column = 1; column + 1 < kColumns; ++column) free[kNoClip].push_back({column, row});
  std::string page = "start-page\n";
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>>& cells = free[c.clip == kInside ? kNoClip : c.clip];
    if (cells.empty()) {
      ADD_FAILURE() << "no cell left for " << c.Name();
      continue;
    }
    page += CaseLines(c, cells.front().first, cells.front().second, areas);
    cells.erase(cells.begin());
  }
  return page + "send-page\n";
}

// The mixes' truth table: sixteen rows of four marks, each across a black box and the paper
// beside it: a wide black pen, a wide white one, and the same two cosmetic.  A line a pixel
// wider is no fault, so they are measured by whether each marks the paper and the ink, not cell
// by cell.  Below them, figures of far points.
constexpr int kMixTop = 100, kMixRowHeight = 300;

std::string MixAndFarPage(std::vector<Area>* areas) {
  std::string page = "start-page\n";
  const int top = kMixTop, rowHeight = kMixRowHeight;
  page += "path points=\"" + Quad(200, top, 2400, top + 16 * rowHeight) + "\" close fill=0\n";
  for (int mix = 1; mix <= 16; ++mix) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X%02X", mix, mix);
    const int y = top + (mix - 1) * rowHeight;
    const std::string across = [](int y) {
      return "points=\"100," + std::to_string(y) + " 4500," + std::to_string(y) + "\"";
    }(y + 50);
    page += "path " + across + " pen=0 width=40 mix=" + code + "\n";
    page += "path points=\"100," + std::to_string(y + 120) + " 4500," + std::to_string(y + 120) +
            "\" pen=0xFFFFFF width=40 mix=" + code + "\n";
    page += "path points=\"100," + std::to_string(y + 190) + " 4500," + std::to_string(y + 190) +
            "\" pen=0 mix=" + code + "\n";
    page += "path points=\"100," + std::to_string(y + 240) + " 4500," + std::to_string(y + 240) +
            "\" pen=0xFFFFFF mix=" + code + "\n";
    areas->push_back({std::string("pens of mix ") + code, 0, y + kMargin, kPaperWidth, y + rowHeight + kMargin, false});
  }
  // Closed dashed figures whose closing edges come back from vertices far off the page, one
  // above the other so that no cell holds the edges of both; and lines toward the ends of the
  // coordinate range.
  const int far = top + 16 * rowHeight + 100;
  page += "path points=\"600," + std::to_string(far) + " 600," + std::to_string(far + 280) + " 40000," +
          std::to_string(far + 140) + "\" close pen=0 width=20 style=\"80,40\"\n";
  page += "path points=\"4300," + std::to_string(far + 320) + " 4300," + std::to_string(far + 600) + " -40000," +
          std::to_string(far + 460) + "\" close pen=0 width=20 style=\"80,40\"\n";
  areas->push_back({"dashed figure closed from a far vertex", 0, far + kMargin - 60, kPaperWidth, far + 660 + kMargin});
  page += "path points=\"3000," + std::to_string(far + 800) + " -134217727," + std::to_string(far + 800) +
          "\" pen=0 width=20\n";
  page += "path points=\"1000," + std::to_string(far + 900) + " 134217727," + std::to_string(far + 900) +
          "\" pen=0 width=20\n";
  areas->push_back(
      {"20-pixel lines toward the ends of the range", 0, far + 740 + kMargin, kPaperWidth, far + 960 + kMargin});
  // Text underlined after a wide grey pen: its bar is filled, not edged with that pen.
  page += "path points=\"3200,5640 4400,5640\" pen=0x808080 width=30\n";
  page += "text \"Underlined\" x=3200 y=5760 size=60 underline\n";
  areas->push_back({"underlined text", 3250, 5800, kPaperWidth, 5920, false});
  areas->push_back({"underline after a wide grey pen", 3300, 5836, 3800, 5880, false, false, true});
  // A hatch after text, over ink: its background covers the ink whatever the text left set.
  // Its lines fall a pixel or two apart in the two modes, so it is held by its mean grey.
  page += "path points=\"300,6000 2300,6000 2300,6350 300,6350\" close fill=0\n";
  page += "text \"Text before the hatch\" x=3000 y=6150 size=100\n";
  areas->push_back({"text before the hatch", 2900, 5990, kPaperWidth, 6300, false});
  page += "path points=\"300,6000 2300,6000 2300,6350 300,6350\" close fill=0 hatch=4\n";
  areas->push_back({"hatch over ink after text", 420, 6120, 2380, 6430, false, false, true});
  areas->push_back({"hatch's edges", 360, 6060, 2440, 6490, false});
  return page + "send-page\n";
}

// A page whose marks reach past every edge of the page: with emulated margins or a reduced page
// they must stop where the page stops, lines as fills.
std::string PastTheEdgesPage(std::vector<Area>* areas) {
  std::string page = "start-page\n";
  page += "path points=\"300,-300 1500,-300 1500,400 300,400\" close fill=0\n";
  page += "path points=\"2000,-300 2000,500\" pen=0 width=40\n";
  page += "path points=\"3000,1000 9000,1000 9000,1200 3000,1200\" close fill=0\n";
  page += "path points=\"3000,1500 9000,1500\" pen=0 width=40\n";
  page += "path points=\"-300,2000 600,2000 600,2200 -300,2200\" close fill=0\n";
  page += "path points=\"-300,2500 600,2500\" pen=0 width=40\n";
  page += "path points=\"1000,9000 1000,6000 1200,6000 1200,9000\" close fill=0\n";
  page += "path points=\"1500,9000 1500,6000\" pen=0 width=40\n";
  // Dashes of wide pens, each with its caps.
  page += "path points=\"300,3000 4000,3000\" pen=0 width=40 style=\"200,200\"\n";
  page += "path points=\"300,3300 4000,3300\" pen=0 width=60 style=\"120,180\"\n";
  areas->push_back({"marks past the edges, dashes of wide pens", 0, 0, kPaperWidth, kPaperHeight});
  return page + "send-page\n";
}

// ---- Rendering ----

struct Model {
  const char* name;
  const char* data;
  enum Reader { kPcl, kPclXl, kPostScript } reader;
};
const Model kModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, Model::kPcl},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, Model::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, Model::kPostScript},
    {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, Model::kPclXl},
    {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, Model::kPostScript},
};

std::vector<Picture> Pictures(const Model& model, const std::string& job) {
  std::vector<Picture> pictures;
  switch (model.reader) {
    case Model::kPcl: {
      rasterpages::Geometry letter = {kResolution * 17 / 2, kResolution * 11, 0, 0};
      letter.vectors = true;
      letter.resolution = kResolution;
      std::vector<rasterpages::Page> pages;
      std::string error;
      EXPECT_TRUE(rasterpages::ReadPages(job, letter, &pages, &error)) << error;
      for (const rasterpages::Page& page : pages) {
        Picture p{page.Width(), page.Height(), {}};
        p.grey.resize(size_t(p.width) * size_t(p.height));
        for (int y = 0; y < p.height; ++y)
          for (int x = 0; x < p.width; ++x) p.grey[size_t(y) * size_t(p.width) + size_t(x)] = page.Ink(x, y) ? 0 : 255;
        pictures.push_back(std::move(p));
      }
      break;
    }
    case Model::kPclXl: {
      pclxl_render::Result result = pclxl_render::Render(job);
      EXPECT_TRUE(result.ok()) << result.error;
      for (const pclxl_render::Page& page : result.pages) {
        Picture p{page.paperWidth, page.paperHeight, {}};
        p.grey.assign(size_t(p.width) * size_t(p.height), 255);
        for (int y = page.top; y < page.top + page.height && y < p.height; ++y)
          for (int x = page.left; x < page.left + page.width && x < p.width; ++x)
            if (x >= 0 && y >= 0) p.grey[size_t(y) * size_t(p.width) + size_t(x)] = uint8_t(page.Grey(x, y));
        pictures.push_back(std::move(p));
      }
      break;
    }
    case Model::kPostScript: {
      ghostscript::Options options;
      options.resolution = kResolution;
      ghostscript::Result result = ghostscript::Run(job, options);
      EXPECT_TRUE(result.Ok()) << result.output;
      for (const ghostscript::Page& page : result.pages) {
        Picture p{page.width, page.height, {}};
        p.grey.resize(size_t(p.width) * size_t(p.height));
        for (size_t i = 0; i < p.grey.size(); ++i)
          p.grey[i] = uint8_t((page.rgb[3 * i] + page.rgb[3 * i + 1] + page.rgb[3 * i + 2]) / 3);
        pictures.push_back(std::move(p));
      }
      break;
    }
  }
  return pictures;
}

// ---- Comparing ----

// Cells of 8 x 8 pixels: a cell of the vector page matches when some cell of the raster page
// no more than a pixel away in each direction has its mean grey within kTolerance.  A
// halftone's dots average out over a cell; a mark a pixel wider or shifted by a pixel stays
// within; a missing stroke, two columns of a gap or a mark in the margin do not.
constexpr int kCell = 8;
constexpr int kTolerance = 48;

// Per cell row, the sums of each cell shifted by -1, 0 and 1 pixels across: three values a cell.
std::vector<int32_t> ShiftedRowSums(const Picture& p, int y) {
  const int columns = p.width / kCell;
  std::vector<int32_t> prefix(size_t(p.width) + 1, 0);
  for (int x = 0; x < p.width; ++x) prefix[size_t(x) + 1] = prefix[size_t(x)] + p.At(x, y);
  std::vector<int32_t> sums(size_t(columns) * 3, 0);
  for (int c = 0; c < columns; ++c) {
    for (int s = 0; s < 3; ++s) {
      const int from = std::clamp(c * kCell + s - 1, 0, p.width - kCell);
      sums[size_t(c) * 3 + size_t(s)] = prefix[size_t(from + kCell)] - prefix[size_t(from)];
    }
  }
  return sums;
}

struct Difference {
  int x, y;  // the cell's top left on the paper
  int vector, raster;
};

std::vector<Difference> Differences(const Picture& vector, const Picture& raster) {
  std::vector<Difference> found;
  const int columns = std::min(vector.width, raster.width) / kCell;
  const int rows = std::min(vector.height, raster.height) / kCell;
  for (int row = 0; row < rows; ++row) {
    // The raster page's rows a cell and its shifts up and down reach.
    std::vector<std::vector<int32_t>> rasterRows;
    for (int y = row * kCell - 1; y <= row * kCell + kCell; ++y)
      rasterRows.push_back(ShiftedRowSums(raster, std::clamp(y, 0, rows * kCell - 1)));
    std::vector<int32_t> vectorSums(size_t(columns), 0);
    for (int y = row * kCell; y < row * kCell + kCell; ++y) {
      const std::vector<int32_t> sums = ShiftedRowSums(vector, y);
      for (int c = 0; c < columns; ++c) vectorSums[size_t(c)] += sums[size_t(c) * 3 + 1];
    }
    for (int c = 0; c < columns; ++c) {
      int best = 1 << 30, bestRaster = 0;
      for (int dy = 0; dy < 3; ++dy) {
        for (int dx = 0; dx < 3; ++dx) {
          int32_t sum = 0;
          for (int k = 0; k < kCell; ++k) sum += rasterRows[size_t(dy + k)][size_t(c) * 3 + size_t(dx)];
          const int difference = std::abs(int(vectorSums[size_t(c)] - sum)) / (kCell * kCell);
          if (difference < best) best = difference, bestRaster = sum / (kCell * kCell);
        }
      }
      if (best > kTolerance)
        found.push_back({c * kCell, row * kCell, vectorSums[size_t(c)] / (kCell * kCell), bestRaster});
    }
  }
  return found;
}

// A paper pixel of the page at 600 dpi on the picture.
int Device(int v) { return v * kResolution / 600; }

// Every difference reported under the case (or group) whose area holds it, a few for each.
// The mean grey of an area (600 dpi) of the picture.
double MeanGrey(const Picture& p, const Area& a) {
  double sum = 0;
  long count = 0;
  for (int y = Device(a.top); y < Device(a.bottom); ++y)
    for (int x = Device(a.left); x < Device(a.right); ++x, ++count) sum += p.At(x, y);
  return count ? sum / double(count) : 0;
}

// PostScript copies where another raster operation is asked for (the driver says so): on a
// model without them (`rops` false) the cases of other operations are not held.
void ExpectSamePage(const Picture& vector, const Picture& raster, const std::vector<Area>& areas, bool rops,
                    const std::string& what) {
  ASSERT_EQ(vector.width, raster.width) << what;
  ASSERT_EQ(vector.height, raster.height) << what;
  for (const Area& a : areas) {
    if (a.mean) {
      EXPECT_NEAR(MeanGrey(vector, a), MeanGrey(raster, a), kTolerance) << what << ": " << a.name;
    }
  }
  const std::vector<Difference> differences = Differences(vector, raster);
  std::vector<int> reported(areas.size() + 1, 0);
  for (const Difference& d : differences) {
    const int x = d.x * 600 / kResolution, y = d.y * 600 / kResolution;
    size_t at = areas.size();
    for (size_t i = 0; i < areas.size(); ++i) {
      const Area& a = areas[i];
      if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) {
        at = i;
        break;
      }
    }
    if (at < areas.size() && (!areas[at].cells || (areas[at].mixed && !rops))) continue;
    if (reported[at]++ >= 3) continue;
    ADD_FAILURE() << what << ": " << (at < areas.size() ? areas[at].name : std::string("outside every case"))
                  << ": the vector page's grey at (" << x << ", " << y << ") is " << d.vector << ", the raster page's "
                  << d.raster;
  }
}

// Whether a pen's line, centred on row y (600 dpi) with reach h either side, marks the paper
// (dark rows over it) or the ink (light rows over it) between columns left and right.
bool Marks(const Picture& p, int y, int h, int left, int right, bool overInk) {
  for (int row = Device(y - h); row <= Device(y + h); ++row) {
    int count = 0, changed = 0;
    for (int x = Device(left); x < Device(right); x += 4, ++count) {
      const int grey = p.At(x, row);
      changed += overInk ? grey > 127 : grey < 128;
    }
    if (changed * 2 > count) return true;
  }
  return false;
}

// The mixes' truth table: each mark over the paper and over the ink, marked on the vector page
// where it is on the raster page.
void ExpectSameMixes(const Picture& vector, const Picture& raster, const std::string& what) {
  struct Mark {
    const char* name;
    int offset, reach;
  };
  const Mark kMarks[] = {{"wide black pen", 50, 30},
                         {"wide white pen", 120, 30},
                         {"cosmetic black pen", 190, 6},
                         {"cosmetic white pen", 240, 6}};
  for (int mix = 1; mix <= 16; ++mix) {
    const int y = kMixTop + (mix - 1) * kMixRowHeight + kMargin;
    for (const Mark& mark : kMarks) {
      for (const bool overInk : {false, true}) {
        const int left = overInk ? 400 : 2800, right = overInk ? 2300 : 4500;
        const bool byVector = Marks(vector, y + mark.offset, mark.reach, left, right, overInk);
        const bool byRaster = Marks(raster, y + mark.offset, mark.reach, left, right, overInk);
        EXPECT_EQ(byVector, byRaster) << what << ": mix " << mix << ", " << mark.name << " over "
                                      << (overInk ? "ink" : "paper") << ": the raster page "
                                      << (byRaster ? "marks it" : "leaves it");
      }
    }
  }
}

// ---- Pens of other mixes, as the printers read the stream ----

// One drawing of the stream: a pen's line (stroke) or a filled area, with the raster operation
// the printer has in force when it draws it.
struct Drawing {
  bool stroke;
  int rop;
};

// Whether a PE (polyline encoded) argument puts the pen down anywhere: its numbers go in pairs,
// a pair after the flag '<' being a move; '>' and ':' take one number, '=' and '7' none.  In
// the default base-64 form a number ends at a byte of 191 or more; after '7' (base 32) at 95 or
// more.
bool EncodedDraws(const std::string& data) {
  bool base32 = false, penUp = false;
  int numbers = 0;  // of the pair being read
  bool draws = false;
  size_t i = 0;
  auto skipNumber = [&]() {
    while (i < data.size()) {
      const uint8_t b = uint8_t(data[i++]);
      if (b >= (base32 ? 95 : 191)) return;
    }
  };
  while (i < data.size()) {
    const char c = data[i];
    if (c == '<') {
      penUp = true, ++i;
    } else if (c == '7') {
      base32 = true, ++i;
    } else if (c == '=') {
      ++i;
    } else if (c == '>' || c == ':') {
      ++i;
      skipNumber();
    } else if (uint8_t(c) >= 63) {
      skipNumber();
      if (++numbers == 2) {
        draws = draws || !penUp;
        penUp = false;
        numbers = 0;
      }
    } else {
      ++i;
    }
  }
  return draws;
}

// The drawings of the GL/2 passages of a PCL 5e job: lines drawn with the pen down outside
// polygon mode (PD, PE, arcs and circles) and edged polygons (EP, EA, ER) are strokes; filled
// polygons and rectangles (FP, RA, RR, RQ) are fills.  MC1,n sets the operation.
std::vector<Drawing> Gl2Drawings(const std::string& job) {
  std::vector<Drawing> drawings;
  int rop = 252;  // the printer's default until MC says otherwise
  bool polygon = false, penDown = false;
  size_t at = 0;
  while ((at = job.find("\x1b%", at)) != std::string::npos) {
    size_t i = at + 2;
    while (i < job.size() && (std::isdigit(uint8_t(job[i])) || job[i] == '-')) ++i;
    if (i >= job.size() || job[i] != 'B') {
      at = i;
      continue;
    }
    ++i;
    const size_t end = std::min(job.find('\x1b', i), job.size());
    while (i + 1 < end) {
      const std::string name = job.substr(i, 2);
      if (!std::isupper(uint8_t(name[0])) || !std::isupper(uint8_t(name[1]))) {
        ++i;
        continue;
      }
      size_t stop = i + 2;
      if (name == "PE") {
        stop = std::min(job.find(';', stop), end);
      } else {
        while (stop < end && !std::isupper(uint8_t(job[stop]))) ++stop;
      }
      const std::string arguments = job.substr(i + 2, stop - i - 2);
      i = stop;
      if (name == "MC") {
        int mode = 0, value = 252;
        if (std::sscanf(arguments.c_str(), "%d,%d", &mode, &value) >= 1) rop = mode == 0 ? 252 : value;
      } else if (name == "PM") {
        polygon = arguments.empty() || arguments[0] != '2';
      } else if (name == "PU") {
        penDown = false;
      } else if (name == "PD") {
        penDown = true;
        if (!polygon && arguments.find_first_of("0123456789") != std::string::npos) drawings.push_back({true, rop});
      } else if (name == "PE") {
        if (!polygon && EncodedDraws(arguments)) drawings.push_back({true, rop});
      } else if (name == "AA" || name == "AR" || name == "BZ" || name == "BR" || name == "PA" || name == "PR") {
        if (!polygon && penDown) drawings.push_back({true, rop});
      } else if (name == "CI" || name == "EP" || name == "EA" || name == "ER") {
        if (!polygon) drawings.push_back({true, rop});
      } else if (name == "FP" || name == "RA" || name == "RR" || name == "RQ") {
        if (!polygon) drawings.push_back({false, rop});
      }
    }
    at = end;
  }
  return drawings;
}

// The drawings of a PCL XL job: each PaintPath strokes when a pen is set (SetPenSource without
// NullPen) and fills when a brush is (SetBrushSource without NullBrush); scan lines fill.
// SetROP sets the operation; PushGS and PopGS keep and bring back all three.
std::vector<Drawing> XlDrawings(const std::string& job) {
  constexpr uint8_t kSetBrushSource = 0x63, kSetPenSource = 0x79, kSetROP = 0x7B, kPopGS = 0x60, kPushGS = 0x61,
                    kPaintPath = 0x86, kBeginScan = 0xB6;
  constexpr uint8_t kNullBrush = 4, kNullPen = 5, kROP3 = 44;
  struct State {
    int rop = 252;
    bool pen = true, brush = true;
  };
  std::vector<State> kept;
  State state;
  std::vector<Drawing> drawings;
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  for (const pclxl_test::Record& r : decoded.records) {
    if (r.kind != pclxl_test::Record::kOperator) continue;
    if (r.tag == kSetROP) {
      if (const pclxl_test::Attribute* a = r.Find(kROP3)) state.rop = a->values.empty() ? state.rop : int(a->values[0]);
    } else if (r.tag == kSetPenSource) {
      state.pen = r.Find(kNullPen) == nullptr;
    } else if (r.tag == kSetBrushSource) {
      state.brush = r.Find(kNullBrush) == nullptr;
    } else if (r.tag == kPushGS) {
      kept.push_back(state);
    } else if (r.tag == kPopGS && !kept.empty()) {
      state = kept.back();
      kept.pop_back();
    } else if (r.tag == kPaintPath) {
      if (state.brush) drawings.push_back({false, state.rop});
      if (state.pen) drawings.push_back({true, state.rop});
    } else if (r.tag == kBeginScan) {
      drawings.push_back({false, state.rop});
    }
  }
  return drawings;
}

class PensFillsClipsTest : public ChosenJobTest {
 protected:
  std::string Job(const Model& model, int mode, const std::string& pages, const std::vector<std::string>& more = {}) {
    settingsData_ = model.data;
    std::vector<std::string> choices = {"render-mode=" + std::to_string(mode),
                                        "resolution=" + std::to_string(kResolution), "paper=Letter"};
    choices.insert(choices.end(), more.begin(), more.end());
    const std::string devmode = ChosenDevMode(choices);
    ProgramRun run = Print(devmode, Scaled("start-doc name=Pens\n" + pages + "end-doc\n"), model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }

  // Prints the pages in modes 1 and 3 and holds each vector page against its raster page; the
  // mixes' page, when there is one, by its own measure on the models that keep raster operations.
  void ExpectModesAgree(const Model& model, const std::string& pages, const std::vector<std::vector<Area>>& areas,
                        const std::vector<std::string>& more = {}, size_t mixPage = size_t(-1)) {
    const std::vector<Picture> vector = Pictures(model, Job(model, 1, pages, more));
    const std::vector<Picture> raster = Pictures(model, Job(model, 3, pages, more));
    ASSERT_EQ(vector.size(), areas.size());
    ASSERT_EQ(raster.size(), areas.size());
    const bool rops = model.reader != Model::kPostScript;
    for (size_t i = 0; i < areas.size(); ++i) {
      const std::string what = std::string(model.name) + " page " + std::to_string(i + 1);
      ExpectSamePage(vector[i], raster[i], areas[i], rops, what);
      if (i == mixPage && rops) ExpectSameMixes(vector[i], raster[i], what);
    }
  }
};

TEST_F(PensFillsClipsTest, TheCoveringTableHoldsEveryPairOfValues) {
  const std::vector<Case> cases = CoveringCases();
  // Every pair of values of two dimensions that some drawable case can hold is in the table.
  for (int a = 0; a < kDimensions; ++a) {
    for (int b = a + 1; b < kDimensions; ++b) {
      for (int va = 0; va < kSizes[a]; ++va) {
        for (int vb = 0; vb < kSizes[b]; ++vb) {
          bool held = false;
          for (Case c : cases) {
            if (Value(c, a) == va && Value(c, b) == vb) held = true;
          }
          if (PairPossible(a, va, b, vb)) {
            EXPECT_TRUE(held) << "dimensions " << a << " and " << b << ": " << va << ", " << vb;
          }
        }
      }
    }
  }
  for (const Case& c : cases) EXPECT_TRUE(Drawable(c)) << c.Name();
}

TEST_F(PensFillsClipsTest, VectorPagesMatchTheRasterPageOnEveryModel) {
  std::vector<std::vector<Area>> areas(2);
  const std::string pages = GridPage(CoveringCases(), &areas[0]) + MixAndFarPage(&areas[1]);
  for (const Model& model : kModels) {
    SCOPED_TRACE(model.name);
    ExpectModesAgree(model, pages, areas, {}, 1);
  }
}

// GDI paints a hatch's gaps in the background colour under an opaque background mode and leaves
// them alone under a transparent one (the mix's background R2_NOP).  Each hatch lies half over
// ink and half over paper, in every render mode: over ink a transparent black hatch leaves the
// ink whole and an opaque one shows its gaps; modes 1 and 2 print what mode 3 prints.  Hatch
// lines fall a pixel or two apart in the modes, so each half is held by its mean grey.
TEST_F(PensFillsClipsTest, HatchGapsFollowTheBackgroundModeInEveryMode) {
  struct Hatch {
    const char* name;
    const char* arguments;
    int overInk;  // the mean grey over ink every mode must keep below (transparent) or above
  };
  const Hatch kHatchCases[] = {
      {"transparent black diagonal hatch", "fill=0 hatch=2 mix=0x0B0D", -30},
      {"opaque black diagonal hatch", "fill=0 hatch=2 mix=0x0D0D", 100},
      {"transparent black cross hatch", "fill=0 hatch=5 mix=0x0B0D", -30},
      {"transparent colour diagonal cross hatch", "fill=0x2060C0 hatch=4 mix=0x0B0D", 0},
      {"opaque grey cross hatch", "fill=0x808080 hatch=5 mix=0x0D0D", 100},
  };
  std::string page = "start-page\n";
  std::vector<Area> areas;
  int top = 200;
  for (const Hatch& h : kHatchCases) {
    page += "path points=\"" + Quad(200, top, 1400, top + 500) + "\" close fill=0\n";
    page += "path points=\"" + Quad(600, top + 100, 2600, top + 400) + "\" close " + h.arguments + "\n";
    const int y0 = top + 150 + kMargin, y1 = top + 350 + kMargin;
    areas.push_back({std::string(h.name) + " over ink", 700 + kMargin, y0, 1300 + kMargin, y1, false, false, true});
    areas.push_back({std::string(h.name) + " over paper", 1500 + kMargin, y0, 2500 + kMargin, y1, false, false, true});
    top += 700;
  }
  page += "send-page\n";
  for (const Model& model : kModels) {
    SCOPED_TRACE(model.name);
    std::vector<Picture> pictures[3];
    for (int mode = 1; mode <= 3; ++mode) {
      pictures[mode - 1] = Pictures(model, Job(model, mode, page));
      ASSERT_EQ(pictures[mode - 1].size(), 1u);
    }
    for (size_t i = 0; i < areas.size(); ++i) {
      const Hatch& h = kHatchCases[i / 2];
      const double raster = MeanGrey(pictures[2][0], areas[i]);
      for (int mode = 1; mode <= 3; ++mode) {
        const double grey = MeanGrey(pictures[mode - 1][0], areas[i]);
        const std::string what = "mode " + std::to_string(mode) + ": " + areas[i].name;
        if (mode < 3) {
          EXPECT_NEAR(grey, raster, kTolerance) << what;
        }
        if (i % 2 == 0 && h.overInk < 0) {
          EXPECT_LT(grey, -h.overInk) << what;
        }
        if (i % 2 == 0 && h.overInk > 0) {
          EXPECT_GT(grey, h.overInk) << what;
        }
      }
    }
  }
}

// GDI inks a hatch's lines opaque in their colour whatever the background mode; only the gaps
// follow it.  The PCL printers let every white pixel of a see-through pattern through, the white
// dots of a grey halftone as well as the gaps: a grey, coloured or white hatch over ink must
// still cover the ink under its lines.  Each style in each colour, under both background modes,
// lies half over ink and half over paper; on the vector page each half's mean grey is that of
// the raster page.  The areas hold whole repeats of the hatch (16 dots at 300 dpi).
TEST_F(PensFillsClipsTest, GreyAndColourHatchLinesCoverTheInkBeneath) {
  const char* const kColours[] = {"0x808080", "0x2060C0", "0xFFFFFF"};
  const int kStyles = 6;
  struct Background {
    const char* name;
    const char* mix;
  };
  const Background kBackgrounds[] = {{"transparent", "0x0B0D"}, {"opaque", "0x0D0D"}};
  const Model* const kPclModels[] = {&kModels[0], &kModels[1], &kModels[3]};
  constexpr int kRowHeight = 160;
  constexpr double kMeanTolerance = 12;
  std::string page = "start-page\n";
  std::vector<Area> areas;
  int top = 64;
  for (const Background& background : kBackgrounds) {
    for (const char* colour : kColours) {
      for (int style = 0; style < kStyles; ++style) {
        page += "path points=\"" + Quad(192, top, 1408, top + 144) + "\" close fill=0\n";
        page += "path points=\"" + Quad(576, top + 16, 2624, top + 128) + "\" close fill=" + colour +
                " hatch=" + std::to_string(style) + " mix=" + background.mix + "\n";
        // The printable area starts a margin into the paper.
        const std::string name = std::string(background.name) + " " + colour + " hatch " + std::to_string(style);
        const int y0 = top + 32 + kMargin, y1 = top + 96 + kMargin;
        areas.push_back({name + " over ink", 704 + kMargin, y0, 1312 + kMargin, y1, false, false, true});
        areas.push_back({name + " over paper", 1504 + kMargin, y0, 2496 + kMargin, y1, false, false, true});
        top += kRowHeight;
      }
    }
  }
  page += "send-page\n";
  for (const Model* model : kPclModels) {
    SCOPED_TRACE(model->name);
    const std::vector<Picture> vector = Pictures(*model, Job(*model, 1, page));
    const std::vector<Picture> raster = Pictures(*model, Job(*model, 3, page));
    ASSERT_EQ(vector.size(), 1u);
    ASSERT_EQ(raster.size(), 1u);
    for (const Area& a : areas) {
      const double inked = MeanGrey(vector[0], a), drawn = MeanGrey(raster[0], a);
      EXPECT_NEAR(inked, drawn, kMeanTolerance) << a.name;
      // Every hatch here lightens the ink under its lines.
      if (a.name.find("over ink") != std::string::npos) {
        EXPECT_GT(drawn, 10) << a.name << " (raster page)";
      }
    }
  }
}

// A hatch under each of the sixteen foreground mixes, its gaps kept (background R2_NOP) or
// painted white (R2_COPYPEN), in black, grey and colour lines, over a black box, a picture and
// paper.  GDI works the foreground mix out with the lines' colour on every pixel under a line and
// the background mix with white on every gap.  The PCL printers apply one ROP3 to the whole
// pattern, let a see-through pattern's white through (the light dots of a grey line's halftone
// with the gaps) only where the ROP3 reads the pattern, and a ROP3 of the page alone (R2_BLACK,
// R2_NOT, R2_WHITE) covers the whole figure.  Worked by hand (page bit d, pen bit p), what the
// lines must leave, black box / paper, for grey 0x80 lines: R2_BLACK 0/0, R2_NOTCOPYPEN and
// R2_NOTMASKPEN grey 0x7F/0x7F and 0xFF/0x7F, R2_MASKPENNOT grey/0, R2_NOT 0xFF/0, R2_XORPEN
// grey/0x7F, R2_MASKPEN 0/grey, R2_NOTXORPEN 0x7F/grey, R2_NOP 0/0xFF, R2_MERGENOTPEN 0x7F/0xFF,
// R2_COPYPEN grey, R2_WHITE 0xFF; kept gaps keep the box and the paper, painted ones turn white.
// Four mixes turn the page constant under a white pen but keep it (or its inverse) under black:
// R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_MERGEPENNOT, R2_MERGEPEN.  Their light dots must be set
// without touching their dark dots' page, and such a printer tells a light dot from a gap by
// nothing; they are held only in black, where the pattern is exact.  Over the picture a grey or
// coloured line under a mix that combines pen and page bit by bit is combined by the printer dot
// by dot after screening; only the mixes that do not combine them are held there.
TEST_F(PensFillsClipsTest, HatchesOfEveryMixAndBackgroundPrintWhatGdiPaints) {
  struct Lines {
    const char* colour;
    bool black;
  };
  const Lines kLines[] = {{"0x808080", false}, {"0x2060C0", false}, {"0x000000", true}};
  const int kInexact[] = {2, 3, 14, 15};
  // The mixes that take the page or the pen alone.
  const int kWholeOverPictures[] = {1, 4, 6, 11, 13, 16};
  const Model* const kPclModels[] = {&kModels[0], &kModels[1], &kModels[3]};
  // One page: a column for each colour of lines, a row for each mix.  The areas hold whole
  // repeats of the hatch (16 dots at 300 dpi).
  constexpr int kColumnWidth = 1600, kRowHeight = 192;
  constexpr double kMeanTolerance = 12;
  // The picture: a colour ramp, 256 x 88 pixels at the job's 300 dpi.
  constexpr int kPictureWidth = 256, kPictureHeight = 88;
  std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      uint8_t* at = &rgb[(size_t(y) * kPictureWidth + size_t(x)) * 3];
      at[0] = uint8_t(40 + x * 180 / kPictureWidth), at[1] = 0x80, at[2] = uint8_t(220 - x * 180 / kPictureWidth);
    }
  }
  const std::string picture = dir_.File("ramp.png");
  ASSERT_TRUE(rgbpng::WriteRgbPng(picture, kPictureWidth, kPictureHeight, rgb));
  std::string page = "start-page\n";
  std::vector<Area> areas;
  int left = 64;
  for (const Lines& lines : kLines) {
    int top = 64;
    for (const char* background : {"0B", "0D"}) {
      for (int rop2 = 1; rop2 <= 16; ++rop2) {
        const bool inexact = std::find(std::begin(kInexact), std::end(kInexact), rop2) != std::end(kInexact);
        const bool whole = std::find(std::begin(kWholeOverPictures), std::end(kWholeOverPictures), rop2) !=
                           std::end(kWholeOverPictures);
        char mix[8];
        std::snprintf(mix, sizeof mix, "0x%s%02X", background, rop2);
        page += "path points=\"" + Quad(left, top, left + 512, top + 176) + "\" close fill=0\n";
        // The picture's place is given at the job's resolution.
        page += "bitmap file=\"" + picture + "\" x=" + std::to_string((left + 512) / 2) +
                " y=" + std::to_string(top / 2) + "\n";
        page += "path points=\"" + Quad(left + 64, top + 16, left + 1472, top + 160) + "\" close fill=" + lines.colour +
                " hatch=" + std::to_string(rop2 % 6) + " mix=" + mix + "\n";
        // The printable area starts a margin into the paper.
        const std::string name = std::string(lines.colour) + " mix " + mix;
        const int x = left + kMargin, y0 = top + 48 + kMargin, y1 = top + 112 + kMargin;
        if (!inexact || lines.black) {
          areas.push_back({name + " over ink", x + 128, y0, x + 448, y1, false, true, true});
          areas.push_back({name + " over paper", x + 1088, y0, x + 1408, y1, false, true, true});
        }
        if (lines.black || whole)
          areas.push_back({name + " over the picture", x + 576, y0, x + 896, y1, false, true, true});
        top += kRowHeight;
      }
    }
    left += kColumnWidth;
  }
  page += "send-page\n";
  for (const Model* model : kPclModels) {
    SCOPED_TRACE(model->name);
    const std::vector<Picture> vector = Pictures(*model, Job(*model, 1, page));
    const std::vector<Picture> raster = Pictures(*model, Job(*model, 3, page));
    ASSERT_EQ(vector.size(), 1u);
    ASSERT_EQ(raster.size(), 1u);
    for (const Area& a : areas) EXPECT_NEAR(MeanGrey(vector[0], a), MeanGrey(raster[0], a), kMeanTolerance) << a.name;
  }
}

// Emulated margins shrink the page into the printable area; half scale draws it in a quarter of
// it.  Marks past the page's edges stop at them, lines as fills, and wide dashes keep their caps.
TEST_F(PensFillsClipsTest, MarksPastTheEdgesOfAShrunkPageStopThere) {
  for (const char* setting : {"emulate-margins=on", "scale=50"}) {
    SCOPED_TRACE(setting);
    std::vector<std::vector<Area>> areas(1);
    const std::string page = PastTheEdgesPage(&areas[0]);
    ExpectModesAgree(kModels[0], page, areas, {setting});
  }
}

// A pen of any mix but a copy goes to the PCL printers as the pixels of its stroke, filled once
// with the mix: their interpreters honour a raster operation on a fill but paint a pen as a
// copy.  A copying pen stays a stroke.  Each case is a black box and a pen across it; the
// stream holds, case by case, the box's fill and then the pen's line under the copy (0xF0) or
// fills under the mix's operation and no line; and the vector page prints as the raster one.
TEST_F(PensFillsClipsTest, APenOfAnotherMixGoesAsTheFillOfItsStroke) {
  struct MixCase {
    unsigned mix;
    int rop;  // GDI's ROP3 of the foreground mix
  };
  const MixCase kPenMixes[] = {{0x0D0D, 0xF0}, {0x0707, 0x5A}, {0x0606, 0x55}, {0x0404, 0x0F},
                               {0x0909, 0xA0}, {0x0101, 0x00}, {0x0E0E, 0xF5}};
  const Pen kMixPens[] = {{"grey cosmetic pen", " pen=0x808080"},
                          {"black 40-pixel pen", " pen=0 width=40"},
                          {"white 30-pixel pen", " pen=0xFFFFFF width=30"},
                          {"dashed grey 20-pixel pen", " pen=0x808080 width=20 style=\"60,30\""},
                          {"dashed black cosmetic pen", " pen=0 style=\"30,15\""}};
  std::vector<std::vector<Area>> areas(1);
  std::string page = "start-page\n";
  std::vector<std::string> names;
  std::vector<int> rops;
  int row = 0;
  for (const MixCase& m : kPenMixes) {
    int column = 0;
    for (const Pen& pen : kMixPens) {
      char mix[16];
      std::snprintf(mix, sizeof mix, "0x%04X", m.mix);
      const int x0 = column * kCellWidth, y0 = row * kCellHeight;
      page +=
          "path points=\"" + Quad(x0 + 40, y0 + 40, x0 + kCellWidth / 2, y0 + kCellHeight - 40) + "\" close fill=0\n";
      // A line across the box and a bend back, so that the stroke overlaps itself at the joint.
      page += "path points=\"" + std::to_string(x0 + 20) + "," + std::to_string(y0 + 120) + " " +
              std::to_string(x0 + kCellWidth - 40) + "," + std::to_string(y0 + 200) + " " + std::to_string(x0 + 60) +
              "," + std::to_string(y0 + 300) + "\"" + pen.arguments + " mix=" + mix + "\n";
      names.push_back(std::string(pen.name) + ", mix=" + mix);
      rops.push_back(m.rop);
      areas[0].push_back({names.back(), x0 + kMargin - 60, y0 + kMargin - 60, x0 + kCellWidth + kMargin + 60,
                          y0 + kCellHeight + kMargin + 60});
      column += 2;
    }
    ++row;
  }
  page += "send-page\n";
  for (const Model& model : {kModels[0], kModels[1]}) {
    SCOPED_TRACE(model.name);
    const std::string job = Job(model, 1, page);
    const std::vector<Drawing> drawings = model.reader == Model::kPcl ? Gl2Drawings(job) : XlDrawings(job);
    size_t at = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      ASSERT_LT(at, drawings.size()) << "the stream ends before the case's box";
      EXPECT_FALSE(drawings[at].stroke);
      EXPECT_EQ(drawings[at].rop, 0xF0) << "the box";
      ++at;
      // The pen: lines under the copy, or fills under the mix's operation, up to the next box.
      const bool copy = rops[i] == 0xF0;
      size_t pieces = 0;
      for (; at < drawings.size() && (copy ? drawings[at].stroke : drawings[at].rop == rops[i]); ++at, ++pieces) {
        EXPECT_EQ(drawings[at].rop, rops[i]);
        EXPECT_EQ(drawings[at].stroke, copy) << (copy ? "a copying pen is stroked" : "the pen's line is filled");
      }
      EXPECT_GT(pieces, 0u) << "nothing of the pen";
    }
    EXPECT_EQ(at, drawings.size());
    ExpectModesAgree(model, page, areas);
  }
}

// Enlarged, the page reaches past the sheet's printable area, and so do the rectangles of an
// application's clip made for the page: a fill and text under such a clip stop at the printable
// edge, as the same drawing without a clip does and as the driver's own raster does.
TEST_F(PensFillsClipsTest, AClipOnAnEnlargedPageStopsAtThePrintableEdge) {
  std::string page = "start-page\n";
  // Past the bottom and right edges once enlarged (the page's own area ends at 4900 x 6400).
  page += "path points=\"2600,3800 4000,3800 4000,4600 2600,4600\" close fill=0 clip=\"2600,3800,4000,4600\"\n";
  // A clip that lies wholly past the right edge once enlarged: nothing of the fill prints.
  page += "path points=\"3300,1000 4000,1000 4000,1400 3300,1400\" close fill=0 clip=\"3300,1000,4000,1400\"\n";
  // Past the top and left edges, the clip and the figure both.
  page += "path points=\"-300,-300 800,-300 800,500 -300,500\" close fill=0x808080 clip=\"-300,-300,800,500\"\n";
  // Text across the bottom edge; its position and size are the job's own (300 dpi) numbers.
  page += "text \"Clipped text here\" x=650 y=2100 size=70 clip=\"1300,4000,3200,4600\"\n";
  page += "send-page\n";
  // The margins are held cell by cell; the text within the printable area by nothing, its glyphs
  // being the interpreter's in one mode and the driver's in the other.
  std::vector<std::vector<Area>> areas(1);
  areas[0] = {{"the top margin", 0, 0, kPaperWidth, kMargin},
              {"the left margin", 0, 0, kMargin, kPaperHeight},
              {"the right margin", kMargin + kPrintableWidth, 0, kPaperWidth, kPaperHeight},
              {"the bottom margin", 0, kMargin + kPrintableHeight, kPaperWidth, kPaperHeight},
              {"the text", 1900, 6000, 4900, 6500, false}};
  for (const Model& model : {kModels[0], kModels[1], kModels[2]}) {
    SCOPED_TRACE(model.name);
    ExpectModesAgree(model, page, areas, {"scale=150"});
  }
}

// ---- Cosmetic dashes along lines of every slope ----

// Whether the picture has ink within two pixels across the line (600-dpi points a and b) at
// step k of its major axis (300-dpi pixels).
bool InkAcross(const Picture& p, int ax, int ay, int bx, int by, int k) {
  const int x0 = Device(ax + kMargin), y0 = Device(ay + kMargin), x1 = Device(bx + kMargin), y1 = Device(by + kMargin);
  const int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const bool alongX = std::abs(x1 - x0) >= std::abs(y1 - y0);
  const int x = x0 + (x1 - x0) * k / major, y = y0 + (y1 - y0) * k / major;
  for (int d = -2; d <= 2; ++d) {
    if ((alongX ? p.At(x, y + d) : p.At(x + d, y)) < 128) return true;
  }
  return false;
}

// GDI lays a cosmetic pen's style in pixel steps along a line's major axis, not along its
// length: on a 45-degree line a dash is 1.41 times as long as on a level one.  Lines at 0, 30,
// 45, 60 and 90 degrees and a long diagonal, each dashed by a cosmetic pen, print in mode 1 with
// their dashes where mode 3 has them: walking each line step by step along its major axis, the
// vector page has ink where the raster page has it, to within a step either way.  Two lines
// come from a million pixels off the page: their dashes on the page are where GDI's style, stepped
// all the way from there, puts them.
TEST_F(PensFillsClipsTest, CosmeticDashesFallWhereGdiLaysThemAtEverySlope) {
  struct Slope {
    const char* name;
    int ax, ay, bx, by;        // the part walked
    int fromX = 0, fromY = 0;  // where a far line starts (the walk starts at a)
  };
  const Slope kSlopes[] = {{"level", 200, 300, 3200, 300},
                           {"30 degrees", 200, 600, 3200, 2332},
                           {"45 degrees", 200, 1000, 2200, 3000},
                           {"60 degrees", 3400, 600, 4400, 2332},
                           {"upright", 4700, 300, 4700, 3300},
                           {"long diagonal", 200, 3200, 4600, 6300},
                           {"45 degrees from far off", 200, 3800, 1000, 4600, 200 - 999997, 3800 - 999997},
                           {"level from far off", 200, 6000, 2000, 6000, 200 - 1000003, 6000}};
  std::string page = "start-page\n";
  for (const Slope& s : kSlopes) {
    const bool far = s.fromX != 0 || s.fromY != 0;
    // 3 and 2 style units at 300 dpi: dashes of 36 and gaps of 24 steps.
    page += "path points=\"" + std::to_string(far ? s.fromX : s.ax) + "," + std::to_string(far ? s.fromY : s.ay) + " " +
            std::to_string(s.bx) + "," + std::to_string(s.by) + "\" pen=0 style=\"6,4\"\n";
  }
  page += "send-page\n";
  for (const Model& model : {kModels[0], kModels[1], kModels[2]}) {
    SCOPED_TRACE(model.name);
    const std::vector<Picture> vector = Pictures(model, Job(model, 1, page));
    const std::vector<Picture> raster = Pictures(model, Job(model, 3, page));
    ASSERT_EQ(vector.size(), 1u);
    ASSERT_EQ(raster.size(), 1u);
    for (const Slope& s : kSlopes) {
      const int major = std::max(std::abs(Device(s.bx - s.ax)), std::abs(Device(s.by - s.ay)));
      int dashSteps = 0, unlike = 0, first = -1;
      // The ends are left out: the caps differ by design.
      for (int k = 2; k < major - 2; ++k) {
        const bool byVector = InkAcross(vector[0], s.ax, s.ay, s.bx, s.by, k);
        const bool before = InkAcross(raster[0], s.ax, s.ay, s.bx, s.by, k - 1);
        const bool here = InkAcross(raster[0], s.ax, s.ay, s.bx, s.by, k);
        const bool after = InkAcross(raster[0], s.ax, s.ay, s.bx, s.by, k + 1);
        dashSteps += here;
        // Ink where the raster page has none within a step, or none where it has ink at the
        // step and both its neighbours.
        const bool differs = byVector ? !(before || here || after) : (before && here && after);
        if (differs && first < 0) first = k;
        unlike += differs;
      }
      EXPECT_GT(dashSteps, major / 3) << s.name << ": the raster page's dashes";
      EXPECT_LT(dashSteps, major * 5 / 6) << s.name << ": the raster page's gaps";
      EXPECT_EQ(unlike, 0) << s.name << ": " << unlike << " of " << major << " steps unlike, the first at step "
                           << first;
    }
  }
}

// ---- Mixes of coloured fills on the colour PCL XL model ----

// GDI's ROP2 on one 8-bit channel: code - 1 is the truth table, bit (2 x pen + destination).
int Rop2OnChannel(int code, int pen, int destination) {
  int out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int p = (pen >> bit) & 1, d = (destination >> bit) & 1;
    out |= (((code - 1) >> (2 * p + d)) & 1) << bit;
  }
  return out;
}

// A coloured brush under every mix, over paper and over coloured ink, on the colour PCL XL
// model: GDI mixes the 24-bit colours channel by channel (white is all ones), and PCL XL's ROP3
// does the same on RGB with the brush as the pattern, so the vector page prints what GDI's
// arithmetic gives and what mode 3 prints.  (An interpreter rendering the job in grey mixes
// greys instead, and its page then differs from the driver's raster: that is the renderer's
// grey, not the job.)
TEST_F(PensFillsClipsTest, ColouredFillsOfEveryMixPrintGdisColoursOnTheColourModel) {
  const unsigned kColours[] = {0xFF0000, 0x0000FF, 0x808080, 0x30A0C0};
  constexpr unsigned kInk = 0xC04020;
  constexpr int kWidth = 280, kHeight = 560;
  std::string page = "start-page\n";
  for (size_t row = 0; row < std::size(kColours); ++row) {
    for (int code = 1; code <= 16; ++code) {
      const int x0 = (code - 1) * kWidth, y0 = int(row) * (kHeight + 40);
      char arguments[64];
      std::snprintf(arguments, sizeof arguments, " close fill=0x%06X mix=0x%02X%02X\n", kColours[row], code, code);
      page += "path points=\"" + Quad(x0, y0, x0 + kWidth / 2, y0 + kHeight) + "\" close fill=0xC04020\n";
      page += "path points=\"" + Quad(x0 + 20, y0 + 40, x0 + kWidth - 20, y0 + kHeight - 40) + "\"" + arguments;
    }
  }
  page += "send-page\n";
  const Model& model = kModels[3];
  const pclxl_render::Result vector = pclxl_render::Render(Job(model, 1, page));
  const pclxl_render::Result raster = pclxl_render::Render(Job(model, 3, page));
  ASSERT_TRUE(vector.ok()) << vector.error;
  ASSERT_TRUE(raster.ok()) << raster.error;
  ASSERT_EQ(vector.pages.size(), 1u);
  ASSERT_EQ(raster.pages.size(), 1u);
  for (size_t row = 0; row < std::size(kColours); ++row) {
    for (int code = 1; code <= 16; ++code) {
      const int x0 = (code - 1) * kWidth + kMargin, y = int(row) * (kHeight + 40) + kHeight / 2 + kMargin;
      for (const bool overInk : {true, false}) {
        const int x = overInk ? x0 + kWidth / 4 : x0 + kWidth * 3 / 4;
        const unsigned under = overInk ? kInk : 0xFFFFFF;
        const std::array<int, 3> printed = vector.pages[0].At(Device(x), Device(y));
        const std::array<int, 3> drawn = raster.pages[0].At(Device(x), Device(y));
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          const int gdi = Rop2OnChannel(code, int(kColours[row] >> shift) & 0xFF, int(under >> shift) & 0xFF);
          std::ostringstream what;
          what << "colour " << std::hex << kColours[row] << std::dec << ", mix " << code << " over "
               << (overInk ? "ink" : "paper") << ", channel " << c;
          EXPECT_NEAR(printed[size_t(c)], gdi, 8) << what.str() << ": mode 1";
          EXPECT_NEAR(drawn[size_t(c)], gdi, 8) << what.str() << ": mode 3";
        }
      }
    }
  }
}

// An application's clip path (the PostScript escapes' path bracket and clip) reaches past the
// sheet's printable edge on an enlarged page as a clip of rectangles does: a black fill under a
// clip path that crosses the page's bottom right corner once enlarged prints up to the
// printable edge and not into the margins beyond it.  (The driver's raster modes do not take the
// escapes' clip, so the page is held against the printable area itself.)
TEST_F(PensFillsClipsTest, AClipPathOnAnEnlargedPageStopsAtThePrintableEdge) {
  const Model& model = kModels[2];
  const std::string page =
      "start-page\n"
      "escape code=4096\n"
      "path points=\"2600,3600 4000,3900 3700,4700 2500,4500\" close fill=0\n"
      "escape code=4097\n"
      "escape code=4098\n"
      "path points=\"2400,3500 4200,3500 4200,4800 2400,4800\" close fill=0\n"
      "send-page\n";
  const std::vector<Picture> pictures = Pictures(model, Job(model, 1, page, {"scale=150"}));
  ASSERT_EQ(pictures.size(), 1u);
  const Picture& p = pictures[0];
  // The picture's pixels are the job's; the numbers here are 600 dpi paper pixels.
  auto grey = [&p](int x, int y) { return p.At(x * kResolution / 600, y * kResolution / 600); };
  const int right = (kMargin + kPrintableWidth) * kResolution / 600;
  const int bottom = (kMargin + kPrintableHeight) * kResolution / 600;
  int inkPast = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const bool margin = x >= right + 1 || y >= bottom + 1;
      if (margin && p.At(x, y) < 128) ++inkPast;
    }
  }
  EXPECT_EQ(inkPast, 0) << "ink in the right or bottom margin";
  // Within the printable area the fill reaches the corner, and the clip path's slanted top edge
  // still cuts it: the page's (3000, 3600) lies above the edge from (2600, 3600) to (4000, 3900),
  // the page's (3000, 3800) below it (at 1.5 times, from the printable origin).
  EXPECT_LT(grey(kMargin + kPrintableWidth - 10, kMargin + kPrintableHeight - 10), 128) << "the printable corner";
  EXPECT_GT(grey(kMargin + 4500, kMargin + 5400), 128) << "above the clip path's top edge";
  EXPECT_LT(grey(kMargin + 4500, kMargin + 5700), 128) << "below the clip path's top edge";
}

// A band the driver drew itself holds what GDI drew, each under its own clip, and is not cut
// again when it goes out.  A box drawn before the escapes, outside the clip path, prints in
// every mode (in the banding modes the page printed nothing: the band went out under the path,
// empty there, and was dropped); the box after them, under the clip path, prints in none.
TEST_F(PensFillsClipsTest, AnEscapesClipPathLeavesTheBandAsDrawn) {
  const Model& model = kModels[2];
  const std::string page =
      "start-page\n"
      "path points=\"400,400 1400,400 1400,1000 400,1000\" close fill=0\n"
      "escape code=4096\n"
      "path points=\"2600,3600 4000,3900 3700,4700 2500,4500\" close fill=0\n"
      "escape code=4097\n"
      "escape code=4098\n"
      "path points=\"400,2000 1400,2000 1400,2600 400,2600\" close fill=0\n"
      "send-page\n";
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    const std::vector<Picture> pictures = Pictures(model, Job(model, mode, page));
    ASSERT_EQ(pictures.size(), 1u);
    // The picture's pixels are the job's; the numbers here are 600 dpi paper pixels.
    auto grey = [&pictures](int x, int y) { return pictures[0].At(x * kResolution / 600, y * kResolution / 600); };
    EXPECT_LT(grey(kMargin + 900, kMargin + 700), 128) << "the box drawn before the escapes";
    EXPECT_GT(grey(kMargin + 900, kMargin + 2300), 128) << "the box under the clip path, which lies elsewhere";
  }
}

// The PostScript escapes' clip path clips what the page draws between the clip and its restore,
// in every render mode: in the banding modes GDI draws the page into bands, and the figures of
// the path bracket, which become the path, are not drawn; the band keeps to the path as the
// printer does.  The page draws before the escapes, inside their clip and after the restore,
// three times: with a slanted figure, an empty path (which clips everything away) and a path
// wholly off the page.  Modes 2 and 3 print within a pixel of mode 1 on the three languages;
// the PCL models refuse the escapes, so there nothing is clipped in any mode.
TEST_F(PensFillsClipsTest, AnEscapesClipPathClipsTheBandsAsThePrinterClips) {
  // The script's coordinates are printable-area pixels at 600 dpi, text at the job's 300.
  const std::string save = "escape code=4097 data=\"\\0\\0\"\n";
  const std::string clip = "escape code=4097\n";  // inclusive, the alternate rule
  const std::string restore = "escape code=4097 data=\"\\x01\\0\"\n";
  const std::string page =
      "start-page\n"
      "path points=\"400,400 1400,400 1400,1000 400,1000\" close fill=0\n"
      "text \"BEFORE\" x=200 y=750 size=100\n" +
      save + "escape code=4096\n" + "path points=\"2600,3600 4000,3900 3700,4700 2500,4500\" close fill=0 pen=0\n" +
      "escape code=4098\n" + clip +
      "path points=\"2200,3300 3300,3300 3300,5000 2200,5000\" close fill=0\n"
      "text \"WXYZW\" x=1650 y=2150 size=150\n"
      "path points=\"400,2000 1400,2000 1400,2600 400,2600\" close fill=0\n" +
      restore +
      "path points=\"400,5400 1400,5400 1400,6000 400,6000\" close fill=0\n"
      "text \"AFTER\" x=200 y=3150 size=100\n" +
      // An empty path.
      save + "escape code=4096\nescape code=4098\n" + clip +
      "path points=\"3600,400 4600,400 4600,1000 3600,1000\" close fill=0\n" + restore +
      // A path off the page.
      save + "escape code=4096\n" + "path points=\"5200,1000 6000,1000 6000,2000 5200,2000\" close fill=0\n" +
      "escape code=4098\n" + clip + "path points=\"3600,1400 4600,1400 4600,2000 3600,2000\" close fill=0\n" + restore +
      "path points=\"3600,2400 4600,2400 4600,3000 3600,3000\" close fill=0\n" + "send-page\n";
  for (int m = 0; m < 3; ++m) {
    const Model& model = kModels[m];
    SCOPED_TRACE(model.name);
    const bool clips = model.reader == Model::kPostScript;
    std::vector<std::vector<Picture>> printed;
    for (int mode : {1, 2, 3}) printed.push_back(Pictures(model, Job(model, mode, page)));
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      const std::vector<Picture>& pictures = printed[size_t(mode - 1)];
      ASSERT_EQ(pictures.size(), 1u);
      // The picture's pixels are the job's; the numbers here are printable-area pixels at 600 dpi.
      auto inked = [&pictures](int x, int y) {
        return pictures[0].At((kMargin + x) * kResolution / 600, (kMargin + y) * kResolution / 600) < 128;
      };
      EXPECT_TRUE(inked(900, 700)) << "the box before the escapes";
      EXPECT_TRUE(inked(900, 5700)) << "the box after the restore";
      EXPECT_TRUE(inked(2900, 4100)) << "the box inside the slanted figure";
      EXPECT_TRUE(inked(4100, 2700)) << "the box after the last restore";
      EXPECT_EQ(inked(900, 2300), !clips) << "a box outside the slanted figure";
      EXPECT_EQ(inked(2300, 4000), !clips) << "the box left of the slanted figure";
      // The bracket's figures make the path and are not drawn where nothing else is.
      EXPECT_EQ(inked(3800, 3950), !clips) << "the slanted figure's right half";
      EXPECT_EQ(inked(4100, 700), !clips) << "a box under an empty path";
      EXPECT_EQ(inked(4100, 1700), !clips) << "a box under a path off the page";
      if (mode > 1) ExpectSamePage(pictures[0], printed[0][0], {}, true, "mode 1 against this mode");
    }
  }
}

}  // namespace
