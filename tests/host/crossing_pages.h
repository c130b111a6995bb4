// Random crossings of the driver's features, judged by the driver's own page-as-raster drawing.
//
// A case is a two-page job script made from a seed: each page a grid of cells, each cell one
// thing drawn - a line of text in a random face and script (sometimes underlined, opaque or in
// colour), a shape filled and stroked with greys and colours, pen widths, dashes, hatches and
// raster operations, a grey pen over black, a box over text, text over grey, a figure filled and
// stroked, a picture stretched (now and then over a black picture, the two its page's first
// drawings), a clipped fill or clipped text, an open box, a vertex far off the
// page, dashes from far off, a fill past the printable area's edge, a hatch under any mix with its
// gaps kept or painted, a fill under an application's clip path (the PostScript escapes), a line in
// a fixed-pitch face at a height off the quarter point, a dashed line across a clip of several
// rectangles - and the job's page settings (resolution, paper, orientation, pages per sheet,
// reverse order, scale, copies).  The job is printed in render modes 1 (vectors) and 2 (graphics
// as raster) and held against mode 3 (page as raster, where the driver draws every pixel itself):
// each sheet is read back by the language's interpreter (the tests' PCL 5e and PCL XL readers,
// Ghostscript for PostScript), averaged to 150 dpi and compared pixel by pixel, a pixel of
// tolerance for where an edge falls.  Every cell of an unscaled page is judged on its own; the
// sheets of a layout that moves the page (landscape, pages per sheet, scale) are judged in tiles.
//
// What differs by design is not compared: raster operations other than copy on PostScript (it
// paints them as copies), hatches on PCL 5e (its hatch lines are as wide as at 150 dpi), and
// text in a face the printer has resident (the printer prints it in its own font: only its ink
// is compared, and not at all on PCL 5e, whose reader has no resident fonts).  Those cells are
// left out of the pages judged in tiles.  Nor is a lone 1-pixel pen on PCL 5e, which the tests'
// GL/2 reader draws a dot wider (Cell::thin).
#pragma once

#include "tests/host/form_escape.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_render.h"
#include "tests/support/rgb_png.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace crossing {

// ---------------------------------------------------------------------------------------------
// The case

// A cell of a page: its box in script pixels and what was drawn in it.
struct Cell {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string kind;  // the kind of cell: "text", "shape", "box-over-text", "open-box" ...
  std::string what;  // its description, for a finding
  bool resident = false;
  // A lone 1-pixel pen: the tests' GL/2 reader paints every dot the pen touches, so that PCL 5e's
  // pen (a dot wider than its line, less a hair, for a printer placing dots by their centres)
  // comes out a dot wider there than on the page as raster, and on a landscape sheet as a wide
  // band: such a cell measures the reader, not the driver, and is not held on PCL 5e.  A tiled
  // page, judged whole, has none.  (An independent PCL interpreter prints them alike.)
  bool thin = false;
  bool mixed = false;
  bool hatched = false;
  bool first = false;  // drawn before the page's other cells
  // Text cut by GDI's clip, which goes to PCL 5e as GL/2 labels the tests' reader does not draw.
  bool clippedText = false;
};

struct Picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

struct Case {
  unsigned seed = 0;
  std::vector<std::string> settings;  // trvsettings choices besides the render mode
  int resolution = 300;
  bool tiled = false;  // the layout moves the page: judged in tiles, not cells
  int judged = 150;    // the resolution the sheets are judged at
  std::string script;
  std::vector<std::vector<Cell>> pages;
  std::vector<Picture> pictures;
};

// Every kind of cell; each case holds each at least once.
inline const std::vector<std::string>& Kinds() {
  static const std::vector<std::string> kinds = {
      "text",          "shape",          "hatch",       "mix",        "grey-over-black",
      "box-over-text", "text-over-grey", "fill-stroke", "picture",    "clipped-fill",
      "clipped-text",  "open-box",       "far-vertex",  "far-dashes", "past-the-edge",
      "hatch-mix",     "escape-clip",    "mono",        "dash-clip"};
  return kinds;
}

struct Sample {
  const char* script;
  std::vector<const char*> lines;
};

inline const std::vector<Sample>& Texts() {
  static const std::vector<Sample> texts = {
      {"latin",
       {"Hello World", "Dear Ruth, thanks", "Invoice 2026-12 Total $345.00", "Quick brown fox",
        "Caf\u00e9 d\u00e9j\u00e0 vu na\u00efve", "Gr\u00f6\u00dfe Stra\u00dfe \u00dcbel", "fiflffi AV To Wa"}},
      {"greek",
       {"\u03b1\u03b2\u03b3 \u03b4\u03b5\u03b6 \u03b7\u03b8\u03b9",
        "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"}},
      {"cyrillic",
       {"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435"}},
      {"cjk", {"\u6f22\u5b57\u304b\u306a\u4ea4\u3058\u308a", "\u4e2d\u6587\u5b57\u4f53\u6d4b\u8bd5"}},
      {"hangul", {"\ud55c\uad6d\uc5b4 \uae00\uaf34", "\uc548\ub155\ud558\uc138\uc694"}},
      {"emoji", {"Thanks \U0001F600 see you", "Paid \u2713 \U0001F600 ok", "Ext-B \U00020BB7\u91ce\u5bb6 here"}},
      {"symbols",
       {"\u20ac \u00a3 \u00a5 \u00a9 \u00ae \u2122 \u00a7 \u00b6", "\u2192 \u2190 \u2191 \u2193 \u2211 \u221e \u2260"}},
      {"arabic", {"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"}},
      {"hebrew", {"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"}},
      {"thai", {"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e0a\u0e32\u0e27\u0e42\u0e25\u0e01"}},
  };
  return texts;
}

// Faces the tests' machines have (scripts/setup installs them); DejaVu Sans Mono is the one the
// model takes for its resident Courier.
inline const std::vector<const char*>& Faces() {
  static const std::vector<const char*> faces = {"DejaVu Sans",
                                                 "DejaVu Serif",
                                                 "DejaVu Sans Mono",
                                                 "DejaVu Sans Condensed",
                                                 "DejaVu Serif Condensed",
                                                 "DejaVu Sans:bold",
                                                 "DejaVu Serif:italic",
                                                 "Liberation Sans",
                                                 "Liberation Serif",
                                                 "Liberation Mono",
                                                 "Noto Sans",
                                                 "Noto Serif",
                                                 "Noto Sans CJK JP",
                                                 "FreeSans",
                                                 "FreeSerif",
                                                 "Droid Sans Fallback"};
  return faces;
}

inline const std::vector<unsigned>& Colours() {
  static const std::vector<unsigned> colours = {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFF0000, 0x0000FF, 0x00A000};
  return colours;
}

// The random numbers of a case: std::mt19937's sequence is the same on every platform, and the
// draws below use nothing else.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int Below(int n) { return n <= 1 ? 0 : int(engine_() % unsigned(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  T Pick(const std::vector<T>& items) {
    return items[size_t(Below(int(items.size())))];
  }

 private:
  std::mt19937 engine_;
};

inline std::string Hex(unsigned colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", colour);
  return text;
}

inline std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The first `count` characters of a UTF-8 text.
inline std::string Characters(const std::string& text, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// A small picture: a colour gradient, a checkerboard or grey stripes.
inline Picture MakePicture(Random& random, const std::string& name) {
  static const int sizes[][2] = {{8, 8}, {32, 24}, {64, 64}};
  const int* size = sizes[random.Below(3)];
  Picture picture{name, size[0], size[1], {}};
  const int kind = random.Below(3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint8_t r, g, b;
      if (kind == 0) {
        r = uint8_t(x * 255 / std::max(1, picture.width - 1));
        g = uint8_t(y * 255 / std::max(1, picture.height - 1));
        b = 128;
      } else {
        r = g = b = kind == 1 ? ((x + y) % 2 ? 255 : 0) : uint8_t((x * 40) % 256);
      }
      picture.rgb.insert(picture.rgb.end(), {r, g, b});
    }
  }
  return picture;
}

// The seeds the suite prints (crossing_pages_test.cpp); their escapes' clip cells draw the
// plain clip they always drew, so that their pages stay as they were.
constexpr unsigned kFixedSeeds = 6;

// An escapes' clip cell of a later seed: an exclusive path, saves nested, clips chained, a path
// of many points, GDI's clip of many rectangles, escape 38 around a drawing, a form drawn and
// placed, or (the last cell of a page) a clip left set at the page's end; under it a fill, text,
// a wide pen, a hatch or a picture.  `own` is the cell's own stream, so that the case's other
// cells draw as they would without it.  Answers the drawing; sets the cell's kind and what.
inline std::string EscapeClipVariant(Random& own, unsigned seed, int page, int index, bool last, bool tiled, int k,
                                     int x0, int y0, int x1, int y1, std::vector<Picture>* pictures, Cell* cell) {
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  const char* save = "escape code=4097 data=\"\\x00\\x00\"\n";
  const char* restore = "escape code=4097 data=\"\\x01\\x00\"\n";
  auto quad = [](int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy) {
    std::ostringstream q;
    q << "points=\"" << ax << "," << ay << " " << bx << "," << by << " " << cx << "," << cy << " " << dx << "," << dy
      << "\"";
    return q.str();
  };
  auto clipPath = [](const std::string& points, const char* clip) {
    return std::string("escape code=4096\npath ") + points + " close fill=0\n" + clip + "escape code=4098\n";
  };
  const char* inclusive = "escape code=4097\n";
  const char* exclusive = "escape code=4097 data=\"\\x03\\x00\"\n";
  const std::string figure =
      quad(x0 + 20 * k, y0 + 10 * k, x1 - 10 * k, y0 + 40 * k, mx + 30 * k, y1 - 10 * k, x0 + 10 * k, my);
  // GDI's clip of the drawing: two rectangles, or many rows of an ellipse.
  std::string gdi = " clip=\"" + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(mx + 20 * k) +
                    "," + std::to_string(y1) + " " + std::to_string(mx + 40 * k) + "," + std::to_string(y0) + "," +
                    std::to_string(x1) + "," + std::to_string(my) + "\"";
  const std::vector<std::string> variants = {"exclusive",       "nested", "chained", "many-points",
                                             "many-rectangles", "ignore", "form",    "left-set"};
  std::string variant = variants[size_t(own.Below(last ? 8 : 7))];
  if (variant == "many-rectangles") {
    std::ostringstream rows;
    const int a = (x1 - x0) / 2, b = (y1 - y0) / 2;
    int count = 0;
    for (int y = y0; y < y1; y += k) {
      const double t = (y + 0.5 * k - (y0 + b)) / double(b);
      const int half = int(a * std::sqrt(std::max(0.0, 1 - t * t)));
      if (half < 1) continue;
      rows << (count++ ? " " : "") << mx - half << "," << y << "," << mx + half << "," << y + k;
    }
    gdi = " clip=\"" + rows.str() + "\"";
  }
  // The drawing under the clip.
  std::ostringstream draw;
  std::string under;
  // A tiled page has no clipped text or hatches (above).
  switch (tiled ? own.Pick(std::vector<int>{0, 2, 4}) : own.Below(5)) {
    case 0: {
      const unsigned colour = own.Pick(Colours());
      draw << "path " << quad(x0, y0, x1, y0, x1, y1, x0, y1) << " close fill=" << Hex(colour) << gdi << "\n";
      under = "a fill of " + Hex(colour);
      break;
    }
    case 1:
      for (int y = y0 + 60 * k; y < y1; y += 70 * k) {
        draw << "text \"WMWMWMWMWMWMWMWM\" x=" << x0 << " y=" << y << " size=" << 60 * k << " font=\"DejaVu Sans:bold\""
             << gdi << "\n";
      }
      under = "text";
      cell->clippedText = true;
      break;
    case 2:
      draw << "path points=\"" << x0 << "," << y0 << " " << x1 << "," << my << " " << x0 << "," << y1 << " " << x1
           << "," << y1 << "\" pen=0 width=" << 20 * k << gdi << "\n";
      under = "a wide pen";
      break;
    case 3: {
      const int style = own.Between(0, 5);
      draw << "path " << quad(x0, y0, x1, y0, x1, y1, x0, y1) << " close fill=0 hatch=" << style << gdi << "\n";
      under = "a hatch " + std::to_string(style);
      cell->hatched = true;
      break;
    }
    default: {
      const Picture picture = MakePicture(own, "esc" + std::to_string(pictures->size()) + ".png");
      draw << "bitmap file=" << Quote(picture.name) << " x=" << x0 << " y=" << y0 << " w=" << x1 - x0
           << " h=" << y1 - y0 << gdi << "\n";
      under = "a picture";
      pictures->push_back(picture);
      break;
    }
  }
  std::ostringstream w;
  if (variant == "exclusive") {
    // Half of them a pentagram drawn in one stroke, which winds its centre twice: the exclusive
    // clip leaves out what its rule leaves out, in every mode alike.
    if (own.Chance(50)) {
      std::ostringstream star;
      star << "points=\"";
      const double r = std::min(x1 - x0, y1 - y0) * 0.45;
      for (int i = 0; i < 5; ++i) {
        const double angle = 6.283185307179586 * (0.4 * i - 0.25);
        star << (i ? " " : "") << int(mx + r * std::cos(angle)) << "," << int(my + r * std::sin(angle));
      }
      star << "\"";
      w << save << clipPath(star.str(), exclusive) << draw.str() << restore;
      variant += " pentagram";
    } else {
      w << save << clipPath(figure, exclusive) << draw.str() << restore;
    }
  } else if (variant == "nested") {
    // The figure within the cell's top two thirds; its restore brings the outer clip back for a
    // second drawing, and the outer restore GDI's clip alone.
    w << save << clipPath(quad(x0, y0, x1, y0, x1, y1 - (y1 - y0) / 3, x0, y1 - (y1 - y0) / 3), inclusive) << save
      << clipPath(figure, inclusive) << draw.str() << restore << "path " << quad(x0, my, mx, my, mx, y1, x0, y1)
      << " close fill=0x808080\n"
      << restore;
  } else if (variant == "chained") {
    // Each clip within the one before: a box, the figure, then the figure's mirror.
    w << save
      << clipPath(quad(x0 + 5 * k, y0 + 5 * k, x1 - 5 * k, y0 + 5 * k, x1 - 5 * k, y1 - 5 * k, x0 + 5 * k, y1 - 5 * k),
                  inclusive)
      << clipPath(figure, inclusive)
      << clipPath(quad(x1 - 20 * k, y0 + 10 * k, x0 + 10 * k, y0 + 40 * k, mx - 30 * k, y1 - 10 * k, x1 - 10 * k, my),
                  inclusive)
      << draw.str() << restore;
  } else if (variant == "many-points") {
    const int points = own.Between(400, 3000);
    std::ostringstream ring;
    ring << "points=\"";
    const double r = std::min(x1 - x0, y1 - y0) / 2.0;
    // A wavy ring of many short edges: spikes finer than a dot would measure the printer's rule
    // for partly covered dots, not the clip.
    for (int i = 0; i < points; ++i) {
      const double angle = 6.283185307179586 * i / points, radius = r * (0.75 + 0.2 * std::sin(7 * angle));
      ring << (i ? " " : "") << int(mx + radius * std::cos(angle)) << "," << int(my + radius * std::sin(angle));
    }
    ring << "\"";
    const bool out = own.Chance(30);
    w << save << clipPath(ring.str(), out ? exclusive : inclusive) << draw.str() << restore;
    variant += std::string(" ") + std::to_string(points) + (out ? " exclusive" : "");
  } else if (variant == "many-rectangles") {
    w << save << clipPath(figure, own.Chance(30) ? exclusive : inclusive) << draw.str() << restore;
  } else if (variant == "ignore") {
    // What escape 38 brackets is the application's own to draw: nothing of it prints.
    w << "escape code=38 data=\"\\x01\\x00\"\npath " << quad(x0, y0, x1, y0, x1, y1, x0, y1)
      << " close fill=0\nescape code=38 data=\"\\x00\\x00\"\n"
      << save << clipPath(figure, inclusive) << draw.str() << restore;
  } else if (variant == "form") {
    // Drawn into a form and placed once on the same page: it prints once, where it was drawn.
    const std::string name =
        "F" + std::to_string(seed % 10000) + "p" + std::to_string(page) + "c" + std::to_string(index);
    w << FormEscape(22609, name) << save << clipPath(figure, inclusive) << draw.str() << restore
      << FormEscape(22610, name, 76) << FormEscape(22611, name);
  } else {
    // Left set: the clip holds to the page's end, which forgets it.
    w << clipPath(figure, inclusive) << draw.str();
  }
  cell->kind = "escape-clip " + variant;
  cell->what = under + " under an escapes' clip (" + variant + ")";
  std::string text = w.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The page settings of a case, by its seed's place in a cycle.  Most pages are a small card,
// 4 x 5 inches, at 300 dpi (the readers draw every dot, and the suite runs under the sanitizers):
// upright, landscape, two a sheet in reverse order, reduced, in two collated copies; then the
// card at 600 dpi, an A4 page, a Letter page at 600 dpi and the card two a sheet at 1200 dpi
// (where a PCL 5e job's raster is at 600 dpi and each page lies on an odd dot), which the longer
// runs reach.  The
// sheets of a reduced page are judged at 75 dpi: the pixel of tolerance is as large on the page
// as on one printed whole (a pen half a dot wider as a vector than in the raster is no fault).
struct Settings {
  std::vector<std::string> choices;
  int resolution;
  bool tiled;
  int judged;         // the resolution the sheets are judged at
  int width, height;  // the printable area in script pixels
};

inline Settings SettingsOf(unsigned seed) {
  const std::vector<std::string> card = {"paper=custom", "width=1016", "length=1270", "resolution=300"};
  auto with = [&card](std::initializer_list<std::string> more) {
    std::vector<std::string> choices = card;
    choices.insert(choices.end(), more);
    return choices;
  };
  switch (seed % 10) {
    case 1:
      return {with({"orientation=landscape"}), 300, true, 150, 1400, 1100};
    case 2:
      return {with({"pages-per-sheet=2", "reverse-order=1"}), 300, true, 75, 1100, 1400};
    case 3:
      return {with({"scale=75"}), 300, true, 75, 1100, 1400};
    case 4:
      return {with({"copies=2", "collate=on"}), 300, true, 150, 1100, 1400};
    case 6:
      return {{"paper=custom", "width=1016", "length=1270", "resolution=600"}, 600, false, 150, 2200, 2800};
    case 7:
      return {{"paper=A4", "resolution=300"}, 300, false, 150, 2380, 3408};
    case 8:
      return {{"paper=Letter", "resolution=600"}, 600, false, 150, 4900, 6400};
    case 9:
      return {{"paper=custom", "width=1016", "length=1270", "resolution=1200", "pages-per-sheet=2"},
              1200,
              true,
              75,
              4400,
              5600};
    default:
      return {card, 300, false, 150, 1100, 1400};
  }
}

// A cell of a case by its page and place, from 0.
struct Place {
  int page, cell;
};

// The case of a seed.  The cells `leftOut` are drawn as nothing (their draws are made all the
// same, so that the other cells stay as they were): those that meet a fault whose mend is on
// its way.
inline Case MakeCase(unsigned seed, const std::vector<Place>& leftOut = {}) {
  Random random(seed * 2654435761u + 12345u);
  const Settings settings = SettingsOf(seed);
  Case c;
  c.seed = seed;
  c.settings = settings.choices;
  c.resolution = settings.resolution;
  c.tiled = settings.tiled;
  c.judged = settings.judged;
  // Sizes are written for 300 dpi and scaled with the resolution.
  const int k = settings.resolution / 300;
  const int columns = 2, rows = 4;
  const int cellW = (settings.width - 10) / columns, cellH = (settings.height - 10) / rows;
  // The kinds of the case's cells: every kind once (padded at random where the pages hold more),
  // in a random order; the pages draw the first they hold.  A tiled page has no clipped text,
  // which the PCL 5e reader cannot draw, and no shapes hatched or drawn with a raster operation,
  // which differ by design on a model (below).
  std::vector<std::string> kinds;
  for (const std::string& kind : Kinds()) {
    if (!(c.tiled && (kind == "clipped-text" || kind == "hatch" || kind == "mix" || kind == "hatch-mix")))
      kinds.push_back(kind);
  }
  const std::vector<std::string> all = kinds;
  while (kinds.size() < size_t(2 * columns * rows)) kinds.push_back(random.Pick(all));
  for (size_t i = kinds.size() - 1; i > 0; --i) std::swap(kinds[i], kinds[size_t(random.Below(int(i) + 1))]);
  // Faces that print as the vector page does; a tiled page leaves the resident one out.
  std::vector<const char*> faces;
  for (const char* face : Faces()) {
    if (!(c.tiled && std::string(face) == "DejaVu Sans Mono")) faces.push_back(face);
  }
  std::ostringstream s;
  s << "start-doc name=" << Quote("Crossing " + std::to_string(seed)) << "\n";
  size_t next = 0;
  for (int p = 0; p < 2; ++p) {
    s << "start-page\n";
    // The page's drawings in their order: a picture over a black one goes first.
    std::vector<std::string> drawn;
    std::vector<Cell> cells;
    for (int r = 0; r < rows; ++r) {
      for (int col = 0; col < columns; ++col) {
        Cell cell;
        cell.left = 5 + col * cellW;
        cell.top = 5 + r * cellH;
        cell.right = cell.left + cellW;
        cell.bottom = cell.top + cellH;
        const int x0 = cell.left + 10 * k, y0 = cell.top + 10 * k;
        const int x1 = cell.right - 10 * k, y1 = cell.bottom - 10 * k;
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        std::string kind = kinds[next++];
        // Past the edge only where the cell is at the page's right or bottom edge.
        if (kind == "past-the-edge" && col != columns - 1 && r != rows - 1) kind = "open-box";
        cell.kind = kind;
        std::ostringstream w;
        auto box = [&](int left, int top, int right, int bottom) {
          w << "points=\"" << left << "," << top << " " << right << "," << top << " " << right << "," << bottom << " "
            << left << "," << bottom << "\"";
        };
        if (kind == "text") {
          const std::string face = random.Pick(faces);
          const Sample sample = random.Pick(Texts());
          std::string line = random.Pick(sample.lines);
          const int size = random.Pick(std::vector<int>{20, 30, 50, 70}) * k;
          line = Characters(line, std::max(3, int((x1 - x0) / (size * 0.62))));
          std::string extra;
          if (random.Chance(15)) extra += " underline";
          if (random.Chance(15)) extra += " opaque=" + Hex(random.Chance(50) ? 0xFFFFFF : 0xC0C0C0);
          if (random.Chance(15)) extra += " color=" + Hex(Colours()[size_t(random.Between(1, 6))]);
          w << "text " << Quote(line) << " x=" << x0 + 10 * k << " y=" << y0 + size + 30 * k << " size=" << size
            << " font=" << Quote(face) << extra;
          cell.what = std::string(sample.script) + " text in " + face + " at " + std::to_string(size) + extra;
          cell.resident = face == "DejaVu Sans Mono";
        } else if (kind == "mono") {
          // A fixed-pitch face sent as a soft font (DejaVu Sans Mono is the printer's Courier
          // unless the line holds a character Courier lacks) at a height off the quarter point,
          // where the printer's advance is not GDI's.
          const bool arrow = random.Chance(50);
          const std::string face = arrow ? "DejaVu Sans Mono" : "Liberation Mono";
          const int size = random.Pick(std::vector<int>{29, 35, 43, 58}) * k;
          const std::string line = Characters(std::string(arrow ? "a \u2192 " : "") + "0123456789012345678901234567|",
                                              std::max(3, int((x1 - x0) / (size * 0.62))));
          w << "text " << Quote(line) << " x=" << x0 + 10 * k << " y=" << y0 + size + 30 * k << " size=" << size
            << " font=" << Quote(face);
          cell.what = "fixed-pitch text in " + face + " at " + std::to_string(size);
        } else if (kind == "shape" || kind == "hatch" || kind == "mix") {
          // A shape, or one sure to be hatched or stroked through a raster operation.
          w << "path points=\"";
          const int n = random.Between(3, 6);
          for (int i = 0; i < n; ++i) w << (i ? " " : "") << random.Between(x0, x1) << "," << random.Between(y0, y1);
          w << "\"";
          std::string args;
          bool fill = false, pen = false;
          if (random.Chance(50)) args += " close";
          if (random.Chance(70)) {
            args += " fill=" + Hex(random.Pick(Colours()));
            fill = true;
          }
          // Hatches differ by design on PCL 5e: a tiled page, judged whole, has none.
          if ((random.Chance(15) || kind == "hatch") && !c.tiled) {
            args += " hatch=" + std::to_string(random.Between(0, 5));
            if (!fill) args += " fill=0";
            fill = true;
            cell.hatched = true;
          }
          if (random.Chance(70) || !fill || kind == "mix") {
            args += " pen=" + Hex(random.Pick(Colours()));
            args += " width=" + std::to_string(random.Pick(std::vector<int>{1, 2, 6, 15, 30}) * k);
            if (random.Chance(25))
              args += " style=\"" + random.Pick(std::vector<std::string>{"30,15", "60,20,10,20", "12,12"}) + "\"";
            pen = true;
          }
          if (random.Chance(30)) args += " winding";
          // Raster operations other than copy differ by design on PostScript.
          if (pen && (random.Chance(10) || kind == "mix") && !c.tiled) {
            args += " mix=" + random.Pick(std::vector<std::string>{"0x0606", "0x0707", "0x0303", "0x0909"});
            cell.mixed = true;
          }
          w << args;
          cell.what = "shape" + args;
        } else if (kind == "hatch-mix") {
          // A hatch under any foreground mix, its gaps kept or painted white, half over black.  A
          // grey or coloured line under the four mixes that keep the page under black and set it
          // under white prints as the printer combines it (the README says so): not drawn here.
          const unsigned colour = random.Pick(std::vector<unsigned>{0x000000, 0x808080, 0x2060C0});
          int foreground = random.Between(1, 16);
          if (colour != 0 && (foreground == 2 || foreground == 3 || foreground == 14 || foreground == 15)) {
            foreground = 13;
          }
          char mix[8];
          std::snprintf(mix, sizeof mix, "0x%02X%02X", random.Chance(50) ? 0x0B : 0x0D, foreground);
          const int style = random.Between(0, 5);
          w << "path ";
          box(x0, y0, mx, y1);
          w << " close fill=0\npath ";
          box(x0 + 20 * k, y0 + 20 * k, x1 - 20 * k, y1 - 20 * k);
          w << " close fill=" << Hex(colour) << " hatch=" << style << " mix=" << mix;
          cell.what = "a hatch " + std::to_string(style) + " in " + Hex(colour) + " under mix " + mix;
          cell.hatched = true;
          cell.mixed = true;
        } else if (kind == "grey-over-black") {
          w << "path ";
          box(x0, y0, mx, y1);
          w << " close fill=0\npath points=\"" << x0 + 10 * k << "," << my << " " << x1 << "," << my
            << "\" pen=" << Hex(Colours()[size_t(random.Between(1, 6))])
            << " width=" << random.Pick(std::vector<int>{4, 15, 30}) * k;
          cell.what = "a pen over black";
        } else if (kind == "box-over-text") {
          w << "text \"Covered words\" x=" << x0 + 10 * k << " y=" << y0 + 100 * k << " size=" << 60 * k
            << " font=" << Quote(random.Chance(50) ? "DejaVu Sans" : "DejaVu Serif") << "\npath ";
          box(x0, y0, mx, y1);
          w << " close fill=0xFFFFFF";
          cell.what = "a white box over text";
        } else if (kind == "text-over-grey") {
          w << "path ";
          box(x0, y0, x1, y1);
          w << " close fill=" << Hex(random.Chance(50) ? 0xC0C0C0 : 0x808080) << "\ntext \"On grey\" x=" << x0 + 10 * k
            << " y=" << y0 + 100 * k << " size=" << 60 * k
            << " font=" << Quote(random.Chance(50) ? "DejaVu Sans" : "DejaVu Serif");
          cell.what = "text over grey";
        } else if (kind == "fill-stroke") {
          const bool closed = random.Chance(50);
          w << "path points=\"" << x0 << "," << y0 << " " << x1 << "," << y0 << " " << x1 << "," << y1
            << "\" fill=0 pen=0x808080 width=" << 15 * k << (closed ? " close" : "");
          cell.what = std::string("a figure filled and stroked, ") + (closed ? "closed" : "open");
        } else if (kind == "picture") {
          const Picture picture = MakePicture(random, "pic" + std::to_string(c.pictures.size()) + ".png");
          const int width = random.Between(100 * k, x1 - x0), height = random.Between(100 * k, y1 - y0);
          const bool halftone = random.Chance(50);
          w << "bitmap file=" << Quote(picture.name) << " x=" << x0 << " y=" << y0 << " w=" << width << " h=" << height
            << (halftone ? " mode=halftone" : "");
          cell.what = "a picture " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                      " stretched to " + std::to_string(width) + "x" + std::to_string(height) +
                      (halftone ? " halftoned" : "");
          // Half the pictures lie over a black picture of their size, the two drawn before anything
          // else on the page: the job's first drawings may be pictures, which must cover what lies
          // beneath them as well as a later one does.  Drawn from numbers of their own, so that
          // the other cells of a seed stay as they were.
          Random under(seed * 2246822519u + unsigned(c.pictures.size()) * 3266489917u + 28u);
          if (under.Chance(50)) {
            const Picture black{"black" + std::to_string(c.pictures.size()) + ".png", 8, 8,
                                std::vector<uint8_t>(8 * 8 * 3, 0)};
            std::ostringstream first;
            first << "bitmap file=" << Quote(black.name) << " x=" << x0 << " y=" << y0 << " w=" << width
                  << " h=" << height << "\n";
            w.str(first.str() + w.str());
            w.seekp(0, std::ios::end);
            cell.what += " over a black picture, first on its page";
            cell.first = true;
            c.pictures.push_back(black);
          }
          c.pictures.push_back(picture);
        } else if (kind == "clipped-fill" || kind == "clipped-text") {
          std::ostringstream clip;
          clip << "clip=\"" << x0 + 50 * k << "," << y0 + 50 * k << "," << mx << "," << y1 - 50 * k << " "
               << mx + 25 * k << "," << y0 << "," << x1 << "," << my << "\"";
          if (kind == "clipped-fill") {
            w << "path ";
            box(x0, y0, x1, y1);
            const unsigned colour = random.Pick(Colours());
            w << " close fill=" << Hex(colour) << " " << clip.str();
            cell.what = "a fill of " + Hex(colour) + " through two clip rectangles";
          } else {
            w << "text \"Clipped text here\" x=" << x0 << " y=" << y0 + 100 * k << " size=" << 70 * k << " "
              << clip.str();
            cell.what = "text through two clip rectangles";
          }
        } else if (kind == "escape-clip" && seed >= kFixedSeeds) {
          // The later seeds' escapes' clips, each cell on a stream of its own.
          Random own(seed * 2246822519u + unsigned(p * 64 + int(cells.size())) * 3266489917u + 7u);
          static_cast<void>(random.Pick(Colours()));
          w << EscapeClipVariant(own, seed, p, int(cells.size()), r == rows - 1 && col == columns - 1, c.tiled, k, x0,
                                 y0, x1, y1, &c.pictures, &cell);
        } else if (kind == "escape-clip") {
          // An application's clip path (the PostScript escapes: save, path, clip, restore) around a
          // fill under GDI's own clip, past the page's edge in the last column or row; the PCL
          // models refuse the escapes and print the fill under GDI's clip alone.
          const int ex = col == columns - 1 ? x1 + 1500 * k : x1, ey = r == rows - 1 ? y1 + 1500 * k : y1;
          const unsigned colour = random.Pick(Colours());
          w << "escape code=4097 data=\"\\x00\\x00\"\nescape code=4096\npath points=\"" << x0 + 30 * k << ","
            << y0 + 30 * k << " " << ex << "," << my << " " << mx << "," << ey << "\" close fill=0\nescape code=4097\n"
            << "escape code=4098\npath ";
          box(x0, y0, ex, ey);
          w << " close fill=" << Hex(colour) << " clip=\"" << x0 << "," << y0 << "," << (x0 + ex) / 2 << "," << ey
            << "\"\nescape code=4097 data=\"\\x01\\x00\"";
          cell.what = "a fill of " + Hex(colour) + " under an escapes' clip path and GDI's clip" +
                      (ex != x1 || ey != y1 ? ", past the edge" : "");
        } else if (kind == "open-box") {
          w << "path ";
          box(x0, y0, x1, y1);
          // A tiled page has no lone 1-pixel pen (below).
          const int width = random.Pick(c.tiled ? std::vector<int>{6, 6, 20} : std::vector<int>{1, 6, 20}) * k;
          w << " pen=0 width=" << width;
          cell.what = "an open box, pen " + std::to_string(width);
          cell.thin = width == 1;
        } else if (kind == "far-vertex") {
          const int far = random.Pick(std::vector<int>{-40000, 40000, -200000});
          const unsigned colour = random.Pick(Colours());
          w << "path points=\"" << x0 << "," << y0 << " " << far << "," << my << " " << x1 << "," << y1
            << "\" close fill=" << Hex(colour) << " pen=0 width=" << 4 * k;
          cell.what = "a triangle filled " + Hex(colour) + " with a vertex at x " + std::to_string(far);
        } else if (kind == "far-dashes") {
          const int far = random.Pick(std::vector<int>{-40000, 60000});
          w << "path points=\"" << far << "," << y0 + 50 * k << " " << x1 << "," << y0 + 50 * k << " " << x1 << ","
            << y1 << " " << x0 << "," << y1 << "\" close pen=0 width=" << 4 * k << " style=\"" << 60 * k << ","
            << 30 * k << "\"";
          cell.what = "dashes from x " + std::to_string(far);
        } else if (kind == "dash-clip") {
          // A dashed line across a clip of two to five upright strips, a little apart: the
          // dashes keep GDI's phase behind the clip.
          const int ys = random.Between(y0 + 20 * k, y1 - 20 * k);
          const int ye = random.Chance(50) ? ys : random.Between(y0 + 20 * k, y1 - 20 * k);
          const int n = random.Between(2, 5);
          std::ostringstream clip;
          for (int i = 0; i < n; ++i) {
            const int left = x0 + i * (x1 - x0) / n, right = x0 + (i + 1) * (x1 - x0) / n - random.Between(5, 30) * k;
            clip << (i ? " " : "") << left << "," << y0 << "," << right << "," << y1;
          }
          const std::string wide = "width=" + std::to_string(2 * k) + " style=\"" + std::to_string(60 * k) + "," +
                                   std::to_string(40 * k) + "\"";
          const std::string wider = "width=" + std::to_string(6 * k) + " style=\"" + std::to_string(40 * k) + "," +
                                    std::to_string(15 * k) + "," + std::to_string(10 * k) + "," +
                                    std::to_string(15 * k) + "\"";
          // A tiled page has no lone 1-pixel pen (below).
          const std::string pen =
              random.Pick(c.tiled ? std::vector<std::string>{wide, wider, wide, wider}
                                  : std::vector<std::string>{"style=\"5,3\"", "style=\"8,4\"", wide, wider});
          cell.thin = pen.find("width=") == std::string::npos;
          w << "path points=\"" << x0 << "," << ys << " " << x1 << "," << ye << "\" pen=0 " << pen << " clip=\""
            << clip.str() << "\"";
          cell.what = "a dashed line across " + std::to_string(n) + " clip rectangles, " + pen;
        } else {  // past-the-edge: what lies outside the printable area is not printed
          const int ex = col == columns - 1 ? x1 + 1500 * k : x1, ey = r == rows - 1 ? y1 + 1500 * k : y1;
          w << "path ";
          box(x0, y0, ex, ey);
          w << " close fill=0x808080 pen=0 width=" << 6 * k << " clip=\"" << x0 << "," << y0 << "," << ex << "," << ey
            << "\"";
          cell.what = "a fill past the printable area";
        }
        const bool left = std::any_of(leftOut.begin(), leftOut.end(), [&](const Place& place) {
          return place.page == p && place.cell == int(cells.size());
        });
        if (left) {
          cell.kind += " (left out)";
        } else if (cell.first) {
          drawn.insert(drawn.begin(), w.str() + "\n");
        } else {
          drawn.push_back(w.str() + "\n");
        }
        cells.push_back(cell);
      }
    }
    for (const std::string& drawing : drawn) s << drawing;
    s << "send-page\n";
    c.pages.push_back(cells);
  }
  s << "end-doc\n";
  c.script = s.str();
  return c;
}

// ---------------------------------------------------------------------------------------------
// The sheets

// A sheet as darkness is read: grey levels at 150 dpi (or 75), each the mean of the dots it covers.
struct Sheet {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// Averages `factor` x `factor` dots into a pixel; `row(y, dots)` writes the greys (0 to 255) of
// the dots of row y.  (The loops run over plain arrays: the suite runs unoptimised, under the
// sanitizers.)
template <typename Row>
Sheet Averaged(int width, int height, int factor, Row row) {
  Sheet sheet;
  sheet.width = width / factor;
  sheet.height = height / factor;
  sheet.grey.assign(size_t(sheet.width) * size_t(sheet.height), 255);
  std::vector<int> sums(size_t(sheet.width));
  std::vector<uint8_t> dots(static_cast<size_t>(width));
  const int area = factor * factor;
  for (int y = 0; y < sheet.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    int* sum = sums.data();
    const uint8_t* dot = dots.data();
    for (int dy = 0; dy < factor; ++dy) {
      row(y * factor + dy, dots.data());
      for (int x = 0; x < sheet.width * factor; ++x) sum[x / factor] += dot[x];
    }
    uint8_t* out = sheet.grey.data() + size_t(y) * size_t(sheet.width);
    for (int x = 0; x < sheet.width; ++x) out[x] = uint8_t(sum[x] / area);
  }
  return sheet;
}

enum class Language { kPcl5e, kPclXl, kPostScript };

// The job's sheets at `judged` dpi (150 unless said), or an error.
inline std::vector<Sheet> Read(Language language, const std::string& job, int resolution, int sheetSide,
                               std::string* error, int judged = 150) {
  std::vector<Sheet> sheets;
  const int factor = resolution / judged;
  if (language == Language::kPcl5e) {
    // The reader is given a square as large as the sheet's longer side: upright or turned, the
    // page lies in it.
    rasterpages::Geometry geometry{sheetSide, sheetSide, 0, 0};
    geometry.vectors = true;
    geometry.resolution = resolution;
    std::vector<rasterpages::Page> pages;
    if (!rasterpages::ReadPages(pclcommands::PclOf(job), geometry, &pages, error)) return {};
    for (const rasterpages::Page& page : pages) {
      sheets.push_back(Averaged(page.Width(), page.Height(), factor, [&page](int y, uint8_t* dots) {
        for (int x = 0; x < page.Width(); ++x) dots[x] = page.Ink(x, y) ? 0 : 255;
      }));
    }
  } else if (language == Language::kPclXl) {
    const pclxl_render::Result result = pclxl_render::Render(job);
    if (!result.ok()) {
      *error = result.error;
      return {};
    }
    for (const pclxl_render::Page& page : result.pages) {
      sheets.push_back(Averaged(page.paperWidth, page.paperHeight, factor, [&page](int y, uint8_t* dots) {
        std::fill(dots, dots + page.paperWidth, uint8_t(255));
        if (y < page.top || y >= page.top + page.height) return;
        const uint8_t* p = page.rgb.data() + size_t(y - page.top) * size_t(page.width) * 3;
        for (int x = std::max(page.left, 0); x < std::min(page.left + page.width, page.paperWidth); ++x) {
          const uint8_t* c = p + size_t(x - page.left) * 3;
          dots[x] = uint8_t((c[0] + c[1] + c[2]) / 3);
        }
      }));
    }
  } else {
    ghostscript::Options options;
    options.resolution = resolution;
    const ghostscript::Result result = ghostscript::Run(ForGhostscript(job), options);
    if (!result.Ok()) {
      *error = result.output;
      return {};
    }
    for (const ghostscript::Page& page : result.pages) {
      sheets.push_back(Averaged(page.width, page.height, factor, [&page](int y, uint8_t* dots) {
        const uint8_t* p = page.rgb.data() + size_t(y) * size_t(page.width) * 3;
        for (int x = 0; x < page.width; ++x, p += 3) dots[x] = uint8_t((p[0] + p[1] + p[2]) / 3);
      }));
    }
  }
  return sheets;
}

// ---------------------------------------------------------------------------------------------
// The judgement

// A region of a sheet, in its pixels.
struct Region {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The pixels of `got` unlike `reference`: darker by more than 96 levels than the lightest
// reference pixel beside it (a pixel either way), or lighter by as much than the darkest.
inline std::vector<uint8_t> Unlike(const Sheet& reference, const Sheet& got) {
  const int w = reference.width, h = reference.height;
  // The darkest and lightest of each pixel's 3 x 3 neighbourhood, rows first.
  std::vector<uint8_t> rowLow(reference.grey.size()), rowHigh(reference.grey.size());
  for (int y = 0; y < h; ++y) {
    const uint8_t* g = reference.grey.data() + size_t(y) * size_t(w);
    uint8_t* lo = rowLow.data() + size_t(y) * size_t(w);
    uint8_t* hi = rowHigh.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      const uint8_t a = g[x > 0 ? x - 1 : 0], b = g[x], c = g[x + 1 < w ? x + 1 : x];
      lo[x] = std::min(a, std::min(b, c));
      hi[x] = std::max(a, std::max(b, c));
    }
  }
  std::vector<uint8_t> unlike(reference.grey.size(), 0);
  for (int y = 0; y < h; ++y) {
    const size_t above = size_t(y > 0 ? y - 1 : 0) * size_t(w), at = size_t(y) * size_t(w),
                 below = size_t(y + 1 < h ? y + 1 : y) * size_t(w);
    const uint8_t* v = got.grey.data() + at;
    uint8_t* out = unlike.data() + at;
    for (int x = 0; x < w; ++x) {
      const int low = std::min(rowLow[above + size_t(x)], std::min(rowLow[at + size_t(x)], rowLow[below + size_t(x)]));
      const int high =
          std::max(rowHigh[above + size_t(x)], std::max(rowHigh[at + size_t(x)], rowHigh[below + size_t(x)]));
      out[x] = v[x] < low - 96 || v[x] > high + 96;
    }
  }
  return unlike;
}

// Pixels of a sheet's size within the region that `test` holds for.
template <typename Test>
long Count(const Sheet& sheet, const Region& r, Test test) {
  long count = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, sheet.height); ++y) {
    const size_t row = size_t(y) * size_t(sheet.width);
    for (int x = std::max(r.left, 0); x < std::min(r.right, sheet.width); ++x) count += test(row + size_t(x)) ? 1 : 0;
  }
  return count;
}

// Unlike pixels within the region.
inline long CountUnlike(const Sheet& sheet, const std::vector<uint8_t>& unlike, const Region& r) {
  return Count(sheet, r, [&unlike](size_t i) { return unlike[i] != 0; });
}

// Inked pixels within the region.
inline long Ink(const Sheet& sheet, const Region& r) {
  return Count(sheet, r, [&sheet](size_t i) { return sheet.grey[i] < 160; });
}

// A region differs when more than 30 of its pixels, and more than a 25th of its ink, do.
inline bool Differs(long unlike, long ink) { return unlike > std::max(30L, ink / 25); }

// The two sheets of a region side by side (left: the mode judged, right: page as raster), as a
// PGM picture for a finding.
inline void SavePair(const std::string& path, const Sheet& got, const Sheet& reference, const Region& r) {
  const int left = std::max(r.left, 0), top = std::max(r.top, 0);
  const int right = std::min(r.right, got.width), bottom = std::min(r.bottom, got.height);
  if (right <= left || bottom <= top) return;
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << 2 * (right - left) + 8 << " " << bottom - top << "\n255\n";
  for (int y = top; y < bottom; ++y) {
    const size_t row = size_t(y) * size_t(got.width);
    out.write(reinterpret_cast<const char*>(got.grey.data() + row + size_t(left)), right - left);
    out << std::string(8, char(128));
    out.write(reinterpret_cast<const char*>(reference.grey.data() + row + size_t(left)), right - left);
  }
}

}  // namespace crossing
