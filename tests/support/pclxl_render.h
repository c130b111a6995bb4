// A PCL XL page renderer for tests, on the records of pclxl_decoder.h: enough of the language
// to draw what our generator sends - the page set-up and page transform, grey, RGB and palette
// colour spaces, solid and pattern brushes and pens, paths (lines, Beziers, rectangles,
// ellipses) filled by either rule and stroked, clip rectangles and clip paths, the ROP3 codes
// on 8-bit channels with source and pattern transparency, images (raw, run-length, JPEG and
// delta-row rows), raster patterns, and text in downloaded bitmap and TrueType fonts, the
// TrueType glyphs filled from their own quadratic outlines, placed by their headers' bearings.  Printer-resident fonts
// are drawn with a stand-in face through FreeType, so that their marks have a place and a colour.
//
// Pixels are sampled at their centres, and only the window asked for is held: a page at 1200
// dpi is large.
#pragma once

#include "tests/support/figure_scan.h"
#include "tests/support/pclxl_decoder.h"

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pclxl_render {

// One page, 8-bit RGB, of the window asked for; coordinates are the device's, from the
// paper's top left.
struct Page {
  int resolution = 0;
  int paperWidth = 0, paperHeight = 0;  // the whole paper, in pixels
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> rgb;

  bool Contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
  std::array<int, 3> At(int x, int y) const {
    if (!Contains(x, y)) return {-1, -1, -1};
    const uint8_t* p = &rgb[(size_t(y - top) * size_t(width) + size_t(x - left)) * 3];
    return {p[0], p[1], p[2]};
  }
  int Grey(int x, int y) const {
    const std::array<int, 3> p = At(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
};

struct Window {
  int left = 0, top = 0, right = 0, bottom = 0;  // empty: the whole paper
};

struct Result {
  std::vector<Page> pages;
  std::string error;
  bool ok() const { return error.empty(); }
};

namespace detail {

using Colour = std::array<uint8_t, 3>;
struct Point {
  double x, y;
};
using Contour = std::vector<Point>;

struct Pattern {
  int width = 0, height = 0;
  std::vector<Colour> pixels;
};

// A paint: nothing, one colour or a raster pattern.
struct Paint {
  enum Kind { kNone, kColour, kPattern } kind = kColour;
  Colour colour = {0, 0, 0};
  int pattern = 0;
};

struct Glyph {
  // Bitmap characters.
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> bits;
  // TrueType characters: the glyph's data, its index and the left side bearing of its header.
  bool outline = false;
  int index = -1;
  int leftBearing = 0;
  std::vector<uint8_t> glyf;
};

struct Font {
  bool truetype = false;
  int unitsPerEm = 2048;
  std::vector<uint8_t> header;
  std::map<int, Glyph> chars;                  // by character code
  std::map<int, std::vector<uint8_t>> glyphs;  // glyf data by glyph index
};

struct State {
  Paint brush, pen;
  double penWidth = 1;
  int lineCap = 0;             // 0 butt, 1 round, 2 square
  int lineJoin = 0;            // 0 miter, 1 round, 2 bevel, 3 none
  std::vector<double> dashes;  // on, off, ... in user units; empty: solid
  double dashOffset = 0;
  int fillRule = 0;  // 0 non-zero, 1 even-odd (the language's FillMode values are swapped below)
  int clipRule = 0;
  int rop = 252;
  bool sourceTransparent = false, patternTransparent = false;
  int colourSpace = 1;  // 1 grey, 2 RGB
  int paletteDepth = 0;
  std::vector<uint8_t> palette;
  double originX = 0, originY = 0, scaleX = 1, scaleY = 1;
  // What paints: the pixels of the box (left, top, right, bottom) and, when there is a mask,
  // those of it that are 1, one byte per window pixel.
  std::array<int, 4> clipBox = {0, 0, 0, 0};
  std::vector<uint8_t> clip;
  std::string font;
  double charSize = 0;
  int symbolSet = 0;
  // The characters' own transform: scaled, then sheared, then turned (degrees, counter-clockwise).
  double charScaleX = 1, charScaleY = 1, charShearX = 0, charShearY = 0, charAngle = 0;
};

inline int Value(const pclxl_test::Record& r, uint8_t id, int fallback = 0) {
  const pclxl_test::Attribute* a = r.Find(id);
  return a && !a->values.empty() ? int(a->values[0]) : fallback;
}

inline std::string Name(const pclxl_test::Attribute* a) {
  std::string name;
  if (a) {
    for (double v : a->values) name += char(int(v));
  }
  return name;
}

inline uint32_t Big(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | (at + size_t(i) < d.size() ? d[at + size_t(i)] : 0);
  return v;
}

inline void DecodePackBits(const uint8_t* in, size_t size, std::vector<uint8_t>* out) {
  size_t at = 0;
  while (at < size) {
    const int control = int8_t(in[at++]);
    if (control >= 0) {
      const size_t n = std::min(size_t(control) + 1, size - at);
      out->insert(out->end(), in + at, in + at + n);
      at += n;
    } else if (control != -128 && at < size) {
      out->insert(out->end(), size_t(1 - control), in[at++]);
    }
  }
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Decodes a JPEG block, handing `deliver(y, row, width, components)` the rows `wanted(y)`
// asks for and skipping the others; false on damaged data.
template <typename Wanted, typename Deliver>
bool DecodeJpeg(const std::vector<uint8_t>& data, Wanted wanted, Deliver deliver) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
  };
  std::vector<uint8_t> row;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  const int height = int(info.output_height);
  row.assign(size_t(info.output_width) * size_t(info.output_components), 0);
  while (int(info.output_scanline) < height) {
    const int y = int(info.output_scanline);
    if (!wanted(y)) {
      int skip = 1;
      while (y + skip < height && !wanted(y + skip)) ++skip;
      if (y + skip >= height) break;
      jpeg_skip_scanlines(&info, JDIMENSION(skip));
      continue;
    }
    JSAMPROW line = row.data();
    jpeg_read_scanlines(&info, &line, 1);
    deliver(y, row.data(), int(info.output_width), info.output_components);
  }
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// An image being read: its rows as sent (packed pixels), one per source row.
struct Image {
  int mapping = 0, depth = 0, width = 0, height = 0;
  double destX = 0, destY = 0, destWidth = 0, destHeight = 0;
  bool pattern = false;
  int patternId = 0;
  size_t rowBytes = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> seed;  // delta-row seed
  std::vector<Colour> jpegRows;
};

class Renderer {
 public:
  explicit Renderer(const Window& window) : window_(window) {}

  Result Run(const pclxl_test::Decoded& decoded) {
    if (!decoded.ok()) {
      result_.error = decoded.error;
      return std::move(result_);
    }
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind != pclxl_test::Record::kOperator) continue;
      Operator(record);
      if (!result_.ok()) break;
    }
    return std::move(result_);
  }

 private:
  void Fail(const pclxl_test::Record& r, const std::string& what) {
    if (result_.ok())
      result_.error = what + " (operator " + std::to_string(r.tag) + " at " + std::to_string(r.offset) + ")";
  }

  Point Device(double x, double y) const {
    return {state_.originX + x * state_.scaleX, state_.originY + y * state_.scaleY};
  }
  Point DevicePoint(const pclxl_test::Attribute* a) const {
    return a && a->values.size() >= 2 ? Device(a->values[0], a->values[1]) : Point{0, 0};
  }

  Colour ColourOf(const pclxl_test::Record& r, bool pen) {
    if (const pclxl_test::Attribute* rgb = r.Find(0x0B)) {
      if (rgb->values.size() >= 3) return {uint8_t(rgb->values[0]), uint8_t(rgb->values[1]), uint8_t(rgb->values[2])};
    }
    const uint8_t g = uint8_t(Value(r, 0x09));
    (void)pen;
    return {g, g, g};
  }

  void SetPaint(const pclxl_test::Record& r, Paint* paint, uint8_t nullId) {
    if (r.Find(nullId)) {
      paint->kind = Paint::kNone;
    } else if (r.Find(0x08)) {
      paint->kind = Paint::kPattern;
      paint->pattern = Value(r, 0x08);
    } else {
      paint->kind = Paint::kColour;
      paint->colour = ColourOf(r, nullId == 0x05);
    }
  }

  void BeginPage(const pclxl_test::Record& r) {
    double inchesWide = 8.5, inchesHigh = 11;
    const pclxl_test::Attribute* size = r.Find(0x25);
    std::string name = size && size->type == 0xC8 ? Name(size) : "";
    int code = size && size->type != 0xC8 && !size->values.empty() ? int(size->values[0]) : 0;
    if (name == "A4" || code == 2) inchesWide = 210 / 25.4, inchesHigh = 297 / 25.4;
    if (name == "LEGAL" || code == 1) inchesHigh = 14;
    if (name == "A3" || code == 5) inchesWide = 297 / 25.4, inchesHigh = 420 / 25.4;
    if (name == "EXEC" || code == 3) inchesWide = 7.25, inchesHigh = 10.5;
    if (Value(r, 0x28) % 2 == 1) std::swap(inchesWide, inchesHigh);
    Page page;
    page.resolution = resolution_;
    page.paperWidth = int(std::lround(inchesWide * resolution_));
    page.paperHeight = int(std::lround(inchesHigh * resolution_));
    page.left = std::max(0, window_.left);
    page.top = std::max(0, window_.top);
    const int right = window_.right > window_.left ? std::min(window_.right, page.paperWidth) : page.paperWidth;
    const int bottom = window_.bottom > window_.top ? std::min(window_.bottom, page.paperHeight) : page.paperHeight;
    page.width = std::max(0, right - page.left);
    page.height = std::max(0, bottom - page.top);
    page.rgb.assign(size_t(page.width) * size_t(page.height) * 3, 255);
    result_.pages.push_back(std::move(page));
    state_ = State();
    ClipToPage();
    path_.clear();
  }

  Page& Current() { return result_.pages.back(); }

  void ClipToPage() {
    const Page& page = Current();
    state_.clipBox = {page.left, page.top, page.left + page.width, page.top + page.height};
    state_.clip.clear();
  }

  // Calls `span(y, x0, x1)` for every window row's run of pixel centres inside the contours.
  template <typename Span>
  void Scan(const std::vector<Contour>& contours, int rule, Span span) {
    const Page& page = Current();
    figurescan::ScanFigures(contours, rule != 1, page.left, page.top, page.left + page.width, page.top + page.height,
                            span);
  }

  // The ROP3 code on whole bytes: the union of the minterms its bits select.
  static uint8_t Rop(int rop, uint8_t s, uint8_t p, uint8_t d) {
    switch (rop) {
      case 0xAA:
        return d;
      case 0xCC:
        return s;
      case 0xF0:
        return p;
      case 0x88:
        return uint8_t(s & d);
      case 0xEE:
        return uint8_t(s | d);
      case 0x66:
        return uint8_t(s ^ d);
      case 0x5A:
        return uint8_t(p ^ d);
      case 0xFC:
        return uint8_t(s | p);
      default:
        break;
    }
    unsigned out = 0;
    for (int index = 0; index < 8; ++index) {
      if (!((rop >> index) & 1)) continue;
      out |= ((index & 4) ? p : ~unsigned(p)) & ((index & 2) ? s : ~unsigned(s)) & ((index & 1) ? d : ~unsigned(d));
    }
    return uint8_t(out);
  }

  Colour PatternAt(const Paint& paint, int x, int y) const {
    if (paint.kind == Paint::kColour) return paint.colour;
    auto found = patterns_.find(paint.pattern);
    if (found == patterns_.end() || found->second.width == 0) return {0, 0, 0};
    const Pattern& p = found->second;
    Colour c = p.pixels[size_t(y % p.height) * size_t(p.width) + size_t(x % p.width)];
    // A printer lays a raster pattern down in its halftone's dots, and a see-through pattern
    // lets every white dot through, those of a grey pixel as well as the white pixels: each
    // channel here is screened by an ordered 4 x 4 threshold at the page's dot.
    if (state_.patternTransparent) {
      static const uint8_t kThresholds[4][4] = {
          {8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}};
      const uint8_t t = kThresholds[y & 3][x & 3];
      for (uint8_t& channel : c) channel = channel > t ? 255 : 0;
    }
    return c;
  }

  // Whether the ROP3's result depends on the pattern: the minterms with the pattern set differ
  // from those with it clear.
  static bool ReadsPattern(int rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

  // One pixel through the transparency modes and the ROP3 code.  A see-through pattern keeps the
  // page at its white pixels only where the operation reads the pattern at all: an operation of
  // the page alone (0x00, 0x55, 0xFF) covers the whole figure, its white pixels too.  (Plain
  // pointers: the tests run unoptimised, and a page holds millions of pixels.)
  void Blend(uint8_t* d, const uint8_t* source, const uint8_t* pattern) const {
    const bool sourceWhite = source[0] == 255 && source[1] == 255 && source[2] == 255;
    if (state_.sourceTransparent && sourceWhite) return;
    if (state_.patternTransparent && !sourceWhite && pattern[0] == 255 && pattern[1] == 255 && pattern[2] == 255 &&
        ReadsPattern(state_.rop)) {
      return;
    }
    switch (state_.rop) {
      case 0xCC:
        d[0] = source[0], d[1] = source[1], d[2] = source[2];
        return;
      case 0xF0:
        d[0] = pattern[0], d[1] = pattern[1], d[2] = pattern[2];
        return;
      case 0x88:
        d[0] &= source[0], d[1] &= source[1], d[2] &= source[2];
        return;
      default:
        for (int c = 0; c < 3; ++c) d[c] = Rop(state_.rop, source[c], pattern[c], d[c]);
    }
  }

  void Plot(int x, int y, const Colour& source, const Paint& paint) {
    Page& page = Current();
    const size_t i = size_t(y - page.top) * size_t(page.width) + size_t(x - page.left);
    const std::array<int, 4>& box = state_.clipBox;
    if (x < box[0] || x >= box[2] || y < box[1] || y >= box[3] || (!state_.clip.empty() && !state_.clip[i])) return;
    const Colour pattern = PatternAt(paint, x, y);
    Blend(&page.rgb[i * 3], source.data(), pattern.data());
  }

  // A run of one row: source pixels (three bytes each, or one colour for all when `step` is 0)
  // through the clip with the paint as pattern.
  void Run(int y, int x0, int x1, const uint8_t* source, size_t step, const Paint& paint) {
    Page& page = Current();
    const std::array<int, 4>& box = state_.clipBox;
    if (y < box[1] || y >= box[3]) return;
    if (x0 < box[0]) source += step * size_t(box[0] - x0), x0 = box[0];
    x1 = std::min(x1, box[2]);
    if (x0 >= x1) return;
    const size_t at = size_t(y - page.top) * size_t(page.width) + size_t(x0 - page.left);
    const uint8_t* clip = state_.clip.empty() ? nullptr : state_.clip.data() + at;
    uint8_t* d = page.rgb.data() + at * 3;
    const bool solid = paint.kind == Paint::kColour;
    if (solid && !clip && FastRun(d, size_t(x1 - x0), source, step, paint.colour.data())) return;
    for (int x = x0; x < x1; ++x, clip += clip ? 1 : 0, d += 3, source += step) {
      if (clip && !*clip) continue;
      if (solid) {
        Blend(d, source, paint.colour.data());
      } else {
        Blend(d, source, PatternAt(paint, x, y).data());
      }
    }
  }

  // The common runs without a call per pixel: a solid fill that the ROP makes the pattern, and
  // opaque images copied or ANDed onto the page.  False for the others.
  bool FastRun(uint8_t* d, size_t count, const uint8_t* source, size_t step, const uint8_t* pattern) const {
    const bool patternWhite = pattern[0] == 255 && pattern[1] == 255 && pattern[2] == 255;
    if (step == 0 && source[0] == 0 && source[1] == 0 && source[2] == 0) {
      if (state_.rop != 0xF0 && state_.rop != 0xFC) return false;
      if (state_.patternTransparent && patternWhite) return true;
      for (size_t i = 0; i < count; ++i, d += 3) d[0] = pattern[0], d[1] = pattern[1], d[2] = pattern[2];
      return true;
    }
    if (step != 3 || state_.sourceTransparent) return false;
    if (state_.rop == 0xCC) {
      std::memcpy(d, source, count * 3);
      return true;
    }
    if (state_.rop == 0x88) {
      for (size_t i = 0; i < count * 3; ++i) d[i] &= source[i];
      return true;
    }
    return false;
  }

  // Paints the contours' inside with a paint, the source black as for every vector mark.
  void FillWith(const std::vector<Contour>& contours, int rule, const Paint& paint) {
    if (paint.kind == Paint::kNone) return;
    static const uint8_t kBlack[3] = {0, 0, 0};
    Scan(contours, rule, [&](int y, int x0, int x1) { Run(y, x0, x1, kBlack, 0, paint); });
  }

  // The "on" stretches of the dash pattern along each contour, as open contours.
  std::vector<Contour> Dashed(const std::vector<Contour>& contours, bool closed) const {
    const double scale = std::fabs(state_.scaleX);
    double period = 0;
    for (double d : state_.dashes) period += d * scale;
    std::vector<Contour> out;
    if (period <= 0) return contours;
    for (const Contour& c : contours) {
      size_t entry = 0;
      double left = state_.dashes[0] * scale;  // of the current entry
      double skip = std::fmod(state_.dashOffset * scale, period);
      while (skip > 0) {
        if (skip < left) {
          left -= skip;
          break;
        }
        skip -= left;
        entry = (entry + 1) % state_.dashes.size();
        left = state_.dashes[entry] * scale;
      }
      bool on = entry % 2 == 0;
      if (on && !c.empty()) out.push_back({c[0]});
      const size_t segments = closed && c.size() > 2 ? c.size() : c.size() - 1;
      for (size_t i = 0; i < segments && c.size() > 1; ++i) {
        Point a = c[i];
        const Point& b = c[(i + 1) % c.size()];
        double length = std::hypot(b.x - a.x, b.y - a.y);
        while (length > left) {
          const double t = left / length;
          a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
          length -= left;
          if (on) out.back().push_back(a);
          entry = (entry + 1) % state_.dashes.size();
          left = state_.dashes[entry] * scale;
          on = entry % 2 == 0;
          if (on) out.push_back({a});
        }
        left -= length;
        if (on) out.back().push_back(b);
      }
    }
    return out;
  }

  // A disc of the pen's half width, its sides within a quarter pixel of the circle.
  static Contour Disc(const Point& centre, double radius) {
    const double step = std::acos(1 - std::min(0.25, radius) / radius);
    const int sides = int(std::clamp(std::ceil(M_PI / step), 16.0, 1440.0));
    const double outer = radius / std::cos(M_PI / sides);
    Contour disc;
    for (int k = 0; k < sides; ++k) {
      const double t = 2 * M_PI * k / sides;
      disc.push_back({centre.x + outer * std::cos(t), centre.y + outer * std::sin(t)});
    }
    return disc;
  }

  // A stroke as the union of one quadrilateral per segment, a square (or with round joins a
  // disc) at each joint and the caps of open contours, all turned the same way so that the
  // non-zero rule joins them.
  void Stroke(const std::vector<Contour>& contours, bool closed) {
    if (!state_.dashes.empty()) {
      std::vector<Contour> dashed = Dashed(contours, closed);
      state_.dashes.swap(dashedAway_);
      Stroke(dashed, false);
      state_.dashes.swap(dashedAway_);
      return;
    }
    const double half = std::max(state_.penWidth * std::fabs(state_.scaleX), 1.0) / 2;
    std::vector<Contour> pieces;
    auto add = [&](Contour piece) {
      double area = 0;
      for (size_t i = 0; i < piece.size(); ++i) {
        const Point& a = piece[i];
        const Point& b = piece[(i + 1) % piece.size()];
        area += a.x * b.y - b.x * a.y;
      }
      if (area < 0) std::reverse(piece.begin(), piece.end());
      pieces.push_back(std::move(piece));
    };
    for (const Contour& c : contours) {
      const size_t segments = closed && c.size() > 2 ? c.size() : c.size() - 1;
      for (size_t i = 0; i < segments && c.size() > 1; ++i) {
        const Point& a = c[i];
        const Point& b = c[(i + 1) % c.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0) continue;
        const double nx = -(b.y - a.y) / length * half, ny = (b.x - a.x) / length * half;
        add({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
        if (half > 1 && (i + 1 < segments || closed)) {
          if (state_.lineJoin == 1) {
            add(Disc(b, half));
          } else {
            add({{b.x - half, b.y - half},
                 {b.x + half, b.y - half},
                 {b.x + half, b.y + half},
                 {b.x - half, b.y + half}});
          }
        }
      }
      if (closed || half <= 1 || c.empty()) continue;
      const bool dot = std::all_of(c.begin(), c.end(), [&](const Point& p) { return p.x == c[0].x && p.y == c[0].y; });
      if (dot) {
        if (state_.lineCap == 1) add(Disc(c[0], half));
        continue;
      }
      for (int end = 0; end < 2; ++end) {
        const Point& at = end == 0 ? c.front() : c.back();
        const Point& from = end == 0 ? c[1] : c[c.size() - 2];
        const double length = std::hypot(at.x - from.x, at.y - from.y);
        if (length == 0) continue;
        const double ux = (at.x - from.x) / length * half, uy = (at.y - from.y) / length * half;
        if (state_.lineCap == 1) {
          add(Disc(at, half));
        } else if (state_.lineCap == 2) {
          add({{at.x - uy, at.y + ux},
               {at.x - uy + ux, at.y + ux + uy},
               {at.x + uy + ux, at.y - ux + uy},
               {at.x + uy, at.y - ux}});
        }
      }
    }
    FillWith(pieces, 0, state_.pen);
  }

  std::vector<double> dashedAway_;  // the pattern while its dashes are stroked

  void StartContour(Point p) {
    path_.push_back({p});
    cursor_ = p;
  }
  void LineTo(Point p) {
    if (path_.empty()) path_.push_back({cursor_});
    path_.back().push_back(p);
    cursor_ = p;
  }
  void CurveTo(Point c1, Point c2, Point end) {
    const Point start = cursor_;
    for (int i = 1; i <= 16; ++i) {
      const double t = i / 16.0, u = 1 - t;
      LineTo({u * u * u * start.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * end.x,
              u * u * u * start.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * end.y});
    }
  }

  // The points of a LinePath or BezierPath record: one EndPoint, or NumberOfPoints in the data.
  // Relative line points are chained; `differences` hands back the scaled differences as sent.
  std::vector<Point> PathPoints(const pclxl_test::Record& r, bool relative, bool differences) {
    std::vector<Point> points;
    const int count = Value(r, 0x4D);
    const int type = Value(r, 0x50);
    if (r.Find(0x4D)) {
      static const int kWidths[] = {1, 1, 2, 2};
      const int width = type >= 0 && type < 4 ? kWidths[type] : 2;
      Point at = cursor_;
      for (int i = 0; i < count; ++i) {
        double v[2];
        for (int k = 0; k < 2; ++k) {
          const size_t offset = size_t(i * 2 + k) * size_t(width);
          if (offset + size_t(width) > r.data.size()) return points;
          uint32_t bits = r.data[offset];
          if (width == 2) bits |= uint32_t(r.data[offset + 1]) << 8;
          v[k] = type == 1 ? double(int8_t(bits)) : type == 3 ? double(int16_t(bits)) : double(bits);
        }
        if (differences) {
          at = {v[0] * state_.scaleX, v[1] * state_.scaleY};
        } else if (relative) {
          at = {at.x + v[0] * state_.scaleX, at.y + v[1] * state_.scaleY};
        } else {
          at = Device(v[0], v[1]);
        }
        points.push_back(at);
      }
      return points;
    }
    if (r.Find(0x51)) points.push_back(DevicePoint(r.Find(0x51)));
    if (r.Find(0x52)) points.push_back(DevicePoint(r.Find(0x52)));
    if (r.Find(0x45)) points.push_back(DevicePoint(r.Find(0x45)));
    return points;
  }

  void Box(const pclxl_test::Record& r, Point* a, Point* b) {
    const pclxl_test::Attribute* box = r.Find(0x42);
    if (!box || box->values.size() < 4) {
      Fail(r, "no BoundingBox");
      return;
    }
    *a = Device(box->values[0], box->values[1]);
    *b = Device(box->values[2], box->values[3]);
  }

  void Rectangle(const pclxl_test::Record& r) {
    Point a{0, 0}, b{0, 0};
    Box(r, &a, &b);
    path_.push_back({a, {b.x, a.y}, b, {a.x, b.y}});
    closed_ = true;
    cursor_ = a;
  }

  void Ellipse(const pclxl_test::Record& r) {
    Point a{0, 0}, b{0, 0};
    Box(r, &a, &b);
    Contour c;
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, rx = (b.x - a.x) / 2, ry = (b.y - a.y) / 2;
    for (int i = 0; i < 256; ++i) {
      const double t = i * 2 * M_PI / 256;
      c.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    path_.push_back(c);
    closed_ = true;
  }

  void PaintPath() {
    if (path_.empty()) return;
    FillWith(path_, state_.fillRule, state_.brush);
    if (state_.pen.kind != Paint::kNone) Stroke(path_, closed_);
  }

  // The clip replaced by, or narrowed to, the current path.
  void ClipToPath(const pclxl_test::Record& r, bool intersect) {
    const Page& page = Current();
    std::vector<uint8_t> inside(size_t(page.width) * size_t(page.height), 0);
    Scan(path_, state_.clipRule, [&](int y, int x0, int x1) {
      for (int x = x0; x < x1; ++x) inside[size_t(y - page.top) * size_t(page.width) + size_t(x - page.left)] = 1;
    });
    const bool exterior = Value(r, 0x53) == 1;
    if (intersect && state_.clip.empty()) {
      // The box as a mask, to narrow.
      state_.clip.assign(inside.size(), 0);
      const std::array<int, 4>& box = state_.clipBox;
      for (int y = box[1]; y < box[3]; ++y) {
        for (int x = box[0]; x < box[2]; ++x)
          state_.clip[size_t(y - page.top) * size_t(page.width) + size_t(x - page.left)] = 1;
      }
    }
    if (!intersect) state_.clip.assign(inside.size(), 1);
    for (size_t i = 0; i < inside.size(); ++i) {
      const uint8_t wanted = exterior ? uint8_t(!inside[i]) : inside[i];
      state_.clip[i] = uint8_t(state_.clip[i] & wanted);
    }
    state_.clipBox = {page.left, page.top, page.left + page.width, page.top + page.height};
  }

  void ClipRectangle(const pclxl_test::Record& r) {
    Point a{0, 0}, b{0, 0};
    Box(r, &a, &b);
    if (Value(r, 0x53) == 1) {
      const std::vector<Contour> kept = std::move(path_);
      path_ = {{a, {b.x, a.y}, b, {a.x, b.y}}};
      ClipToPath(r, false);
      path_ = kept;
      return;
    }
    const Page& page = Current();
    state_.clipBox = {std::clamp(int(std::ceil(std::min(a.x, b.x) - 0.5)), page.left, page.left + page.width),
                      std::clamp(int(std::ceil(std::min(a.y, b.y) - 0.5)), page.top, page.top + page.height),
                      std::clamp(int(std::ceil(std::max(a.x, b.x) - 0.5)), page.left, page.left + page.width),
                      std::clamp(int(std::ceil(std::max(a.y, b.y) - 0.5)), page.top, page.top + page.height)};
    state_.clip.clear();
  }

  // The colour of an image's or pattern's pixel from its packed row.
  Colour PixelColour(const Image& image, const std::vector<uint8_t>& row, int x) const {
    if (image.depth == 2 && image.mapping == 0 && state_.colourSpace == 2) {
      const size_t at = size_t(x) * 3;
      return at + 2 < row.size() ? Colour{row[at], row[at + 1], row[at + 2]} : Colour{255, 255, 255};
    }
    const int bits = image.depth == 0 ? 1 : image.depth == 1 ? 4 : 8;
    const size_t bit = size_t(x) * size_t(bits);
    if (bit / 8 >= row.size()) return {255, 255, 255};
    const int value = (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
    if (image.mapping == 1) {
      const size_t entry = state_.colourSpace == 2 ? 3 : 1;
      const size_t at = size_t(value) * entry;
      if (at + entry > state_.palette.size()) return {0, 0, 0};
      if (entry == 3) return {state_.palette[at], state_.palette[at + 1], state_.palette[at + 2]};
      return {state_.palette[at], state_.palette[at], state_.palette[at]};
    }
    const uint8_t g = bits == 1 ? uint8_t(value ? 255 : 0) : bits == 4 ? uint8_t(value * 17) : uint8_t(value);
    return {g, g, g};
  }

  void BeginImage(const pclxl_test::Record& r, bool pattern) {
    image_ = Image();
    image_.pattern = pattern;
    image_.mapping = Value(r, 0x64);
    image_.depth = Value(r, 0x62);
    image_.width = Value(r, 0x6C);
    image_.height = Value(r, 0x6B);
    const pclxl_test::Attribute* size = r.Find(0x67);
    image_.destX = cursor_.x;
    image_.destY = cursor_.y;
    if (size && size->values.size() >= 2) {
      image_.destWidth = size->values[0] * state_.scaleX;
      image_.destHeight = size->values[1] * state_.scaleY;
    }
    image_.patternId = Value(r, 0x69);
    const int bits = image_.depth == 0 ? 1 : image_.depth == 1 ? 4 : 8;
    const int channels = image_.mapping == 0 && state_.colourSpace == 2 && image_.depth == 2 ? 3 : 1;
    image_.rowBytes = (size_t(image_.width) * size_t(bits) * size_t(channels) + 7) / 8;
    image_.rows.assign(size_t(std::max(0, image_.height)), {});
    image_.seed.assign(image_.rowBytes, 0);
  }

  // Whether an image row lands on a row of the window: the others need not be kept.
  bool RowShown(int row) const {
    if (image_.pattern) return true;
    const Page& page = result_.pages.back();
    const double top = image_.destY + row * image_.destHeight / image_.height;
    const double bottom = image_.destY + (row + 1) * image_.destHeight / image_.height;
    return bottom + 1 >= page.top && top - 1 <= page.top + page.height;
  }

  void ReadImage(const pclxl_test::Record& r) {
    const int start = Value(r, 0x6D);
    const int rows = Value(r, 0x63);
    const int mode = Value(r, 0x65);
    const size_t padded = (image_.rowBytes + 3) / 4 * 4;
    // A block of whole rows (not delta rows, which build on the rows before) that the window
    // does not show need not be decoded.
    bool shown = mode == 3;
    for (int y = 0; !shown && y < rows; ++y) shown = RowShown(start + y);
    if (!shown) return;
    if (mode == 2) {
      const auto wanted = [&](int y) { return y < rows && start + y < image_.height && RowShown(start + y); };
      const auto deliver = [&](int y, const uint8_t* pixels, int width, int components) {
        std::vector<uint8_t>& row = image_.rows[size_t(start + y)];
        row.assign(image_.rowBytes, 255);
        std::copy(pixels, pixels + std::min(row.size(), size_t(width) * size_t(components)), row.begin());
      };
      if (!DecodeJpeg(r.data, wanted, deliver)) return Fail(r, "damaged JPEG data");
      return;
    }
    std::vector<uint8_t> plain;
    size_t at = 0;
    for (int y = 0; y < rows; ++y) {
      std::vector<uint8_t> row;
      if (mode == 0) {
        if (at + padded > r.data.size()) return Fail(r, "short image data");
        row.assign(r.data.begin() + long(at), r.data.begin() + long(at + padded));
        at += padded;
      } else if (mode == 1) {
        if (y == 0) DecodePackBits(r.data.data(), r.data.size(), &plain);
        if ((size_t(y) + 1) * padded > plain.size()) return Fail(r, "short run-length data");
        row.assign(plain.begin() + long(size_t(y) * padded), plain.begin() + long((size_t(y) + 1) * padded));
      } else if (mode == 3) {
        if (at + 2 > r.data.size()) return Fail(r, "short delta-row data");
        const size_t length = r.data[at] | size_t(r.data[at + 1]) << 8;
        at += 2;
        if (at + length > r.data.size()) return Fail(r, "short delta-row data");
        const size_t end = at + length;
        size_t position = 0;
        while (at < end) {
          const uint8_t command = r.data[at++];
          const size_t count = size_t(command >> 5) + 1;
          size_t offset = command & 31;
          if (offset == 31) {
            uint8_t more = 255;
            while (more == 255 && at < end) {
              more = r.data[at++];
              offset += more;
            }
          }
          position += offset;
          for (size_t k = 0; k < count && at < end; ++k, ++position) {
            const uint8_t byte = r.data[at++];
            if (position < image_.seed.size()) image_.seed[position] = byte;
          }
        }
        row = image_.seed;
      } else {
        return Fail(r, "compression " + std::to_string(mode));
      }
      if (start + y < image_.height && RowShown(start + y)) image_.rows[size_t(start + y)] = std::move(row);
    }
  }

  void EndImage() {
    if (image_.width <= 0 || image_.height <= 0 || image_.destWidth <= 0 || image_.destHeight <= 0) return;
    if (image_.pattern) {
      Pattern& p = patterns_[image_.patternId];
      p.width = int(std::lround(image_.destWidth));
      p.height = int(std::lround(image_.destHeight));
      p.pixels.assign(size_t(p.width) * size_t(p.height), {255, 255, 255});
      for (int y = 0; y < p.height; ++y) {
        const std::vector<uint8_t>& row = image_.rows[size_t(y * image_.height / p.height)];
        for (int x = 0; x < p.width; ++x)
          p.pixels[size_t(y * p.width + x)] = PixelColour(image_, row, x * image_.width / p.width);
      }
      return;
    }
    const Page& page = Current();
    const int y0 = std::max(page.top, int(std::ceil(image_.destY - 0.5)));
    const int y1 = std::min(page.top + page.height, int(std::ceil(image_.destY + image_.destHeight - 0.5)));
    const int x0 = std::max(page.left, int(std::ceil(image_.destX - 0.5)));
    const int x1 = std::min(page.left + page.width, int(std::ceil(image_.destX + image_.destWidth - 0.5)));
    if (x0 >= x1) return;
    // Each pixel's source column, and each source row's colours once.
    std::vector<int> columns;
    for (int x = x0; x < x1; ++x) {
      columns.push_back(std::min(image_.width - 1, int((x + 0.5 - image_.destX) * image_.width / image_.destWidth)));
    }
    std::vector<uint8_t> colours(size_t(image_.width) * 3), run(size_t(x1 - x0) * 3);
    int converted = -1;
    for (int y = y0; y < y1; ++y) {
      const int sy = std::min(image_.height - 1, int((y + 0.5 - image_.destY) * image_.height / image_.destHeight));
      const std::vector<uint8_t>& row = image_.rows[size_t(sy)];
      if (row.empty()) continue;
      if (sy != converted) {
        ConvertRow(row, colours.data());
        uint8_t* out = run.data();
        for (int column : columns) {
          std::memcpy(out, &colours[size_t(column) * 3], 3);
          out += 3;
        }
        converted = sy;
      }
      Run(y, x0, x1, run.data(), 3, state_.brush);
    }
  }

  // A packed row of the image in RGB.
  void ConvertRow(const std::vector<uint8_t>& row, uint8_t* out) const {
    if (image_.depth == 2 && image_.mapping == 0 && state_.colourSpace == 2) {
      std::memcpy(out, row.data(), std::min(row.size(), size_t(image_.width) * 3));
      return;
    }
    const int bits = image_.depth == 0 ? 1 : image_.depth == 1 ? 4 : 8;
    uint8_t table[256 * 3];
    for (int v = 0; v < (1 << bits); ++v) {
      std::vector<uint8_t> one(1, uint8_t(v << (8 - bits)));
      const Colour c = PixelColour(image_, one, 0);
      std::memcpy(table + v * 3, c.data(), 3);
    }
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < image_.width; ++x) {
      const size_t bit = size_t(x) * size_t(bits);
      const int value = bit / 8 < row.size() ? (row[bit / 8] >> (8 - bits - int(bit % 8))) & mask : mask;
      std::memcpy(out + size_t(x) * 3, table + value * 3, 3);
    }
  }

  void FontHeader(const pclxl_test::Record& r) {
    Font& font = fonts_[building_];
    font.header.insert(font.header.end(), r.data.begin(), r.data.end());
  }

  // The header's TrueType "GT" segment gives the font's units per em (the head table).
  void EndFontHeader() {
    Font& font = fonts_[building_];
    const std::vector<uint8_t>& h = font.header;
    font.truetype = h.size() > 4 && h[4] == 1;
    size_t at = 8;
    while (at + 6 <= h.size()) {
      const uint32_t tag = Big(h, at, 2), size = Big(h, at + 2, 4);
      if (tag == 0xFFFF) break;
      if (tag == 0x4754) {
        const size_t table = at + 6;
        const uint32_t count = Big(h, table + 4, 2);
        for (uint32_t i = 0; i < count; ++i) {
          const size_t entry = table + 12 + 16 * i;
          if (Big(h, entry, 4) == 0x68656164) font.unitsPerEm = int(Big(h, table + Big(h, entry + 8, 4) + 18, 2));
        }
      }
      at += 6 + size;
    }
    if (font.unitsPerEm <= 0) font.unitsPerEm = 2048;
  }

  void ReadChar(const pclxl_test::Record& r) {
    Font& font = fonts_[building_];
    const int code = Value(r, 0xA2);
    const std::vector<uint8_t>& d = r.data;
    Glyph glyph;
    if (d.size() >= 10 && d[0] == 0) {
      glyph.left = int16_t(Big(d, 2, 2));
      glyph.top = int16_t(Big(d, 4, 2));
      glyph.width = int(Big(d, 6, 2));
      glyph.height = int(Big(d, 8, 2));
      glyph.bits.assign(d.begin() + 10, d.end());
    } else if (d.size() >= 10 && d[0] == 1) {
      const size_t header = d[1] == 2 ? 12 : 10;
      glyph.outline = true;
      glyph.index = int(Big(d, header - 2, 2));
      glyph.leftBearing = int16_t(Big(d, 4, 2));
      glyph.glyf.assign(d.begin() + long(std::min(header, d.size())), d.end());
      font.glyphs[glyph.index] = glyph.glyf;
    } else {
      return Fail(r, "character format");
    }
    if (code != 0xFFFF) font.chars[code] = std::move(glyph);
  }

  // A TrueType glyph's contours in font units (y up), components placed by their offsets.
  void Outline(const Font& font, const std::vector<uint8_t>& g, double dx, double dy, int depth,
               std::vector<Contour>* out) const {
    if (g.size() < 10 || depth > 8) return;
    const int contours = int16_t(Big(g, 0, 2));
    if (contours < 0) {
      size_t at = 10;
      uint32_t flags = 0x20;
      while ((flags & 0x20) && at + 4 <= g.size()) {
        flags = Big(g, at, 2);
        const int index = int(Big(g, at + 2, 2));
        at += 4;
        double ox = 0, oy = 0;
        if (flags & 1) {
          ox = int16_t(Big(g, at, 2)), oy = int16_t(Big(g, at + 2, 2));
          at += 4;
        } else {
          ox = int8_t(g[at]), oy = int8_t(g[at + 1]);
          at += 2;
        }
        if (!(flags & 2)) ox = oy = 0;
        at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
        auto found = font.glyphs.find(index);
        if (found != font.glyphs.end()) Outline(font, found->second, dx + ox, dy + oy, depth + 1, out);
      }
      return;
    }
    std::vector<int> ends;
    size_t at = 10;
    for (int i = 0; i < contours; ++i, at += 2) ends.push_back(int(Big(g, at, 2)));
    if (ends.empty()) return;
    const size_t points = size_t(ends.back()) + 1;
    at += 2 + Big(g, at, 2);
    std::vector<uint8_t> flags;
    while (flags.size() < points && at < g.size()) {
      const uint8_t f = g[at++];
      flags.push_back(f);
      if ((f & 8) && at < g.size()) {
        for (int repeat = g[at++]; repeat > 0 && flags.size() < points; --repeat) flags.push_back(f);
      }
    }
    if (flags.size() < points) return;
    std::vector<double> xs(points), ys(points);
    for (int axis = 0; axis < 2; ++axis) {
      const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      double v = 0;
      for (size_t i = 0; i < points; ++i) {
        if (flags[i] & shortBit) {
          const int d = at < g.size() ? g[at++] : 0;
          v += (flags[i] & sameBit) ? d : -d;
        } else if (!(flags[i] & sameBit)) {
          v += int16_t(Big(g, at, 2));
          at += 2;
        }
        (axis == 0 ? xs : ys)[i] = v;
      }
    }
    size_t first = 0;
    for (int end : ends) {
      std::vector<std::pair<Point, bool>> ring;
      for (size_t i = first; i <= size_t(end) && i < points; ++i) {
        ring.push_back({{xs[i] + dx, ys[i] + dy}, (flags[i] & 1) != 0});
      }
      first = size_t(end) + 1;
      if (ring.size() < 2) continue;
      out->push_back(Quadratics(ring));
    }
  }

  // Where a character's outline stands from the pen, in font units: a printer's rasterizer sets
  // the glyph's origin its left side bearing to the left of its box, the bearing taken from the
  // character's header.  Not every interpreter reads the bearing of a composite glyph: one the
  // driver's users print on sets a composite's box on the pen, and so does this reader, so that
  // a job that leaves a composite's place to the printer shows off its place here as there.
  static double OriginShift(const Glyph& g) {
    if (g.glyf.size() < 10) return 0;
    const int xMin = int16_t(Big(g.glyf, 2, 2));
    const bool composite = int16_t(Big(g.glyf, 0, 2)) < 0;
    return double((composite ? 0 : g.leftBearing) - xMin);
  }

  // A closed contour of on- and off-curve points, off-curve neighbours implying the on-curve
  // point between them; each quadratic piece is cut into eight lines.
  static Contour Quadratics(const std::vector<std::pair<Point, bool>>& ring) {
    size_t start = 0;
    while (start < ring.size() && !ring[start].second) ++start;
    Point begin;
    if (start < ring.size()) {
      begin = ring[start].first;
    } else {
      start = 0;
      begin = {(ring[0].first.x + ring[1].first.x) / 2, (ring[0].first.y + ring[1].first.y) / 2};
    }
    Contour c = {begin};
    Point last = begin, control{};
    bool pending = false;
    auto curve = [&](const Point& to) {
      for (int s = 1; s <= 8; ++s) {
        const double t = s / 8.0, u = 1 - t;
        c.push_back({u * u * last.x + 2 * u * t * control.x + t * t * to.x,
                     u * u * last.y + 2 * u * t * control.y + t * t * to.y});
      }
      last = to;
    };
    for (size_t k = 1; k <= ring.size(); ++k) {
      const Point& p = ring[(start + k) % ring.size()].first;
      const bool on = ring[(start + k) % ring.size()].second || k == ring.size();
      const Point to = k == ring.size() ? begin : p;
      if (on) {
        if (pending) {
          curve(to);
        } else {
          c.push_back(to);
          last = to;
        }
        pending = false;
      } else {
        if (pending) curve({(control.x + p.x) / 2, (control.y + p.y) / 2});
        control = p;
        pending = true;
      }
    }
    return c;
  }

  // A resident font's glyph from the stand-in face, as contours in pixels.
  void ResidentGlyph(int code, Point at, std::vector<Contour>* out) {
    if (!library_) {
      FT_Init_FreeType(&library_);
      if (FT_New_Face(library_, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, &face_) != 0) face_ = nullptr;
    }
    if (!face_ || FT_Load_Char(face_, FT_ULong(code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return;
    const double scale = state_.charSize * std::fabs(state_.scaleY) / face_->units_per_EM;
    const FT_Outline& o = face_->glyph->outline;
    // The stand-in's control points taken as corners: near enough for a mark of its place.
    int first = 0;
    for (int k = 0; k < o.n_contours; ++k) {
      Contour c;
      for (int i = first; i <= o.contours[k]; ++i)
        c.push_back({at.x + o.points[i].x * scale, at.y - o.points[i].y * scale});
      first = o.contours[k] + 1;
      out->push_back(std::move(c));
    }
  }

  void Text(const pclxl_test::Record& r) {
    const pclxl_test::Attribute* codes = r.Find(0xAB);
    const pclxl_test::Attribute* xs = r.Find(0xAF);
    const pclxl_test::Attribute* ys = r.Find(0xB0);
    if (!codes) return;
    auto found = fonts_.find(state_.font);
    const Font* font = found == fonts_.end() ? nullptr : &found->second;
    Point at = cursor_;
    const Colour black = {0, 0, 0};
    for (size_t i = 0; i < codes->values.size(); ++i) {
      const int code = int(codes->values[i]);
      std::vector<Contour> contours;
      if (!font) {
        ResidentGlyph(code, at, &contours);
      } else if (auto glyph = font->chars.find(code); glyph != font->chars.end()) {
        const Glyph& g = glyph->second;
        if (g.outline) {
          std::vector<Contour> units;
          Outline(*font, g.glyf, OriginShift(g), 0, 0, &units);
          const double scale = state_.charSize / font->unitsPerEm;
          const double turn = state_.charAngle * 3.14159265358979323846 / 180;
          const double cosine = std::cos(turn), sine = std::sin(turn);
          for (Contour& c : units) {
            for (Point& p : c) {
              // In the glyph's space, y upwards.
              const double sx = p.x * state_.charScaleX, sy = p.y * state_.charScaleY;
              const double hx = sx + state_.charShearX * sy, hy = sy + state_.charShearY * sx;
              const double rx = hx * cosine - hy * sine, ry = hx * sine + hy * cosine;
              p = {at.x + rx * scale * state_.scaleX, at.y - ry * scale * state_.scaleY};
            }
            contours.push_back(std::move(c));
          }
        } else {
          const Page& page = Current();
          const size_t stride = size_t(g.width + 7) / 8;
          auto bit = [&g, stride](int x, int y) {
            const size_t byte = size_t(y) * stride + size_t(x) / 8;
            return byte < g.bits.size() && ((g.bits[byte] >> (7 - x % 8)) & 1);
          };
          const double sx = std::fabs(state_.scaleX), sy = std::fabs(state_.scaleY);
          if (sx == 1 && sy == 1) {
            const int left = int(std::lround(at.x)) + g.left, top = int(std::lround(at.y)) - g.top;
            for (int y = 0; y < g.height; ++y) {
              for (int x = 0; x < g.width; ++x) {
                if (bit(x, y) && page.Contains(left + x, top + y)) Plot(left + x, top + y, black, state_.brush);
              }
            }
          } else {
            // A bitmap character is drawn through the page's scale as the rest of the page is:
            // each pixel of its scaled box takes the glyph's dot under its centre.
            const double left = at.x + g.left * sx, top = at.y - g.top * sy;
            const int x0 = int(std::ceil(left - 0.5)), y0 = int(std::ceil(top - 0.5));
            const int x1 = int(std::ceil(left + g.width * sx - 0.5)), y1 = int(std::ceil(top + g.height * sy - 0.5));
            for (int y = y0; y < y1; ++y) {
              const int gy = std::clamp(int((y + 0.5 - top) / sy), 0, g.height - 1);
              for (int x = x0; x < x1; ++x) {
                const int gx = std::clamp(int((x + 0.5 - left) / sx), 0, g.width - 1);
                if (bit(gx, gy) && page.Contains(x, y)) Plot(x, y, black, state_.brush);
              }
            }
          }
        }
      }
      if (!contours.empty()) FillWith(contours, 0, state_.brush);
      if (xs && i < xs->values.size()) at.x += xs->values[i] * state_.scaleX;
      if (ys && i < ys->values.size()) at.y += ys->values[i] * state_.scaleY;
    }
    cursor_ = at;
  }

  void Operator(const pclxl_test::Record& r) {
    if (r.tag != 0x41 && r.tag != 0x43 && r.tag != 0x42 && r.tag != 0x48 && r.tag != 0x49 && r.tag != 0x46 &&
        r.tag != 0x4F && r.tag != 0x50 && r.tag != 0x51 && r.tag != 0x52 && r.tag != 0x53 && r.tag != 0x54 &&
        r.tag != 0x55 && r.tag != 0x47 && result_.pages.empty()) {
      return Fail(r, "drawing outside a page");
    }
    switch (r.tag) {
      case 0x41: {  // BeginSession
        const pclxl_test::Attribute* units = r.Find(0x89);
        resolution_ = units && !units->values.empty() ? int(units->values[0]) : 600;
        if (Value(r, 0x86) != 0) Fail(r, "a measure other than inches");
        break;
      }
      case 0x43:
        BeginPage(r);
        break;
      case 0x44:  // EndPage
        path_.clear();
        break;
      case 0x4F:  // BeginFontHeader
        building_ = Name(r.Find(0xA8));
        fonts_[building_] = Font();
        break;
      case 0x50:
        FontHeader(r);
        break;
      case 0x51:
        EndFontHeader();
        break;
      case 0x52:  // BeginChar
        building_ = Name(r.Find(0xA8));
        break;
      case 0x53:
        ReadChar(r);
        break;
      case 0x55:  // RemoveFont
        fonts_.erase(Name(r.Find(0xA8)));
        break;
      case 0x60:  // PopGS
        if (!saved_.empty()) {
          state_ = std::move(saved_.back());
          saved_.pop_back();
        }
        break;
      case 0x61:
        saved_.push_back(state_);
        break;
      case 0x62:
        ClipToPath(r, false);
        break;
      case 0x63:
        SetPaint(r, &state_.brush, 0x04);
        break;
      case 0x64:  // SetCharAngle
        state_.charAngle = r.Find(0xA1) && !r.Find(0xA1)->values.empty() ? r.Find(0xA1)->values[0] : 0;
        break;
      case 0x65:  // SetCharScale
        if (const pclxl_test::Attribute* a = r.Find(0xA4); a && a->values.size() >= 2) {
          state_.charScaleX = a->values[0];
          state_.charScaleY = a->values[1];
        }
        break;
      case 0x66:  // SetCharShear
        if (const pclxl_test::Attribute* a = r.Find(0xA5); a && a->values.size() >= 2) {
          state_.charShearX = a->values[0];
          state_.charShearY = a->values[1];
        }
        break;
      case 0x67:
        ClipToPath(r, true);
        break;
      case 0x68:
        ClipRectangle(r);
        break;
      case 0x69:
        ClipToPage();
        break;
      case 0x6A:  // SetColorSpace
        state_.colourSpace = Value(r, 0x03, 1);
        state_.paletteDepth = Value(r, 0x02);
        state_.palette.clear();
        if (const pclxl_test::Attribute* p = r.Find(0x06)) {
          for (double v : p->values) state_.palette.push_back(uint8_t(v));
        }
        break;
      case 0x6B: {
        const Point p = DevicePoint(r.Find(0x4C));
        StartContour(p);
        break;
      }
      case 0x6C: {  // SetCursorRel
        const pclxl_test::Attribute* a = r.Find(0x4C);
        if (a && a->values.size() >= 2)
          StartContour({cursor_.x + a->values[0] * state_.scaleX, cursor_.y + a->values[1] * state_.scaleY});
        break;
      }
      case 0x6E:
        state_.fillRule = Value(r, 0x46) == 0 ? 1 : 0;
        break;
      case 0x6F:
        state_.font = Name(r.Find(0xA8));
        state_.charSize = r.Find(0xA6) ? r.Find(0xA6)->values[0] : 0;
        state_.symbolSet = Value(r, 0xAA);
        break;
      case 0x74:  // SetPageDefaultCTM
        state_.originX = state_.originY = 0;
        state_.scaleX = state_.scaleY = 1;
        break;
      case 0x75: {
        const pclxl_test::Attribute* a = r.Find(0x2A);
        if (a && a->values.size() >= 2)
          state_.originX += a->values[0] * state_.scaleX, state_.originY += a->values[1] * state_.scaleY;
        break;
      }
      case 0x76:
        if (Value(r, 0x29) != 0) Fail(r, "page rotation");
        break;
      case 0x77: {
        const pclxl_test::Attribute* a = r.Find(0x2B);
        if (a && a->values.size() >= 2) state_.scaleX *= a->values[0], state_.scaleY *= a->values[1];
        break;
      }
      case 0x78:
        state_.patternTransparent = Value(r, 0x2D) == 1;
        break;
      case 0x79:
        SetPaint(r, &state_.pen, 0x05);
        break;
      case 0x70: {
        const pclxl_test::Attribute* dashes = r.Find(0x4A);
        state_.dashes = dashes ? dashes->values : std::vector<double>();
        state_.dashOffset = Value(r, 0x43);
        break;
      }
      case 0x71:
        state_.lineCap = Value(r, 0x47);
        break;
      case 0x72:
        state_.lineJoin = Value(r, 0x48);
        break;
      case 0x7A:
        state_.penWidth = r.Find(0x4B) ? r.Find(0x4B)->values[0] : 1;
        break;
      case 0x7B:
        state_.rop = Value(r, 0x2C);
        break;
      case 0x7C:
        state_.sourceTransparent = Value(r, 0x2D) == 1;
        break;
      case 0x7F:
        state_.clipRule = Value(r, 0x54) == 0 ? 0 : 1;
        break;
      case 0x84:  // CloseSubPath
        closed_ = true;
        if (!path_.empty() && !path_.back().empty()) cursor_ = path_.back().front();
        break;
      case 0x85:
        path_.clear();
        closed_ = false;
        break;
      case 0x86:
        PaintPath();
        break;
      case 0x93:
      case 0x95: {  // BezierPath, BezierRelPath: relative points are differences from each
                    // segment's start
        const std::vector<Point> p = PathPoints(r, false, r.tag == 0x95);
        for (size_t i = 0; i + 2 < p.size(); i += 3) {
          if (r.tag == 0x95) {
            const Point s0 = cursor_;
            auto at = [&](const Point& d) { return Point{s0.x + d.x, s0.y + d.y}; };
            CurveTo(at(p[i]), at(p[i + 1]), at(p[i + 2]));
          } else {
            CurveTo(p[i], p[i + 1], p[i + 2]);
          }
        }
        break;
      }
      case 0x9B:
      case 0x9D:
        for (const Point& p : PathPoints(r, r.tag == 0x9D, false)) LineTo(p);
        break;
      case 0x98:
      case 0x99:
        if (r.tag == 0x98) path_.clear();
        Ellipse(r);
        if (r.tag == 0x98) PaintPath();
        break;
      case 0xA0:
      case 0xA1:
        if (r.tag == 0xA0) path_.clear();
        Rectangle(r);
        if (r.tag == 0xA0) PaintPath();
        break;
      case 0xA8:
        Text(r);
        break;
      case 0xB0:
      case 0xB3:
        BeginImage(r, r.tag == 0xB3);
        break;
      case 0xB1:
      case 0xB4:
        ReadImage(r);
        break;
      case 0xB2:
      case 0xB5:
        EndImage();
        break;
      case 0x42:
      case 0x46:
      case 0x47:
      case 0x48:
      case 0x49:
      case 0x54:
      case 0x73:
        break;
      default:
        Fail(r, "operator not drawn");
    }
  }

  Window window_;
  Result result_;
  int resolution_ = 600;
  State state_;
  std::vector<State> saved_;
  std::vector<Contour> path_;
  bool closed_ = false;
  Point cursor_ = {0, 0};
  std::map<int, Pattern> patterns_;
  std::map<std::string, Font> fonts_;
  std::string building_;
  Image image_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;

 public:
  ~Renderer() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
};

}  // namespace detail

// Renders every page of a job (with or without its PJL frame).
inline Result Render(const std::string& job, const Window& window = Window()) {
  return detail::Renderer(window).Run(pclxl_test::Decode(job));
}

}  // namespace pclxl_render
