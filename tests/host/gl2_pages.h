// Draws the GL/2 passages of a PCL 5e job on a one-bit page, as a monochrome printer would:
// the picture frame anchored at a PCL cursor position, point-factor scaling (SC type 2) from
// the frame's corner with the y axis pointing down, pens (PW in millimetres, LA caps and joins,
// SP, SV), polylines (PU, PD, PA, PR, PE), polygon mode (PM, FP even-odd or non-zero, EP),
// rectangles (RA, RR, RQ, EA, ER), circles, Bezier curves, fill types (solid, shading, PCL user
// patterns by FT 22), user-defined line types (UL, LT with an absolute pattern length), the
// input window IW, the transparency mode TR and the logical operation MC.  Labels are read past without drawing.  What
// the reader does not know (another scaling, a rotated plot, relative pen widths) stops it with a message rather than a
// guess.
//
// Marks go through one rule shared with the PCL side (raster operations on white-is-one
// values, source and pattern transparency), so that an XOR rectangle inverts what lies beneath.
#pragma once

#include "tests/support/figure_scan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gl2pages {

// A PCL user pattern: one bit a dot, 1 black, at its own resolution (0: the page's).
struct Pattern {
  int width = 0;
  int height = 0;
  int resolution = 0;
  std::vector<uint8_t> bits;
  bool Black(int x, int y) const {
    const size_t rowBytes = size_t((width + 7) / 8);
    const size_t at = size_t(y) * rowBytes + size_t(x / 8);
    return at < bits.size() && ((bits[at] >> (7 - x % 8)) & 1);
  }
};

// What a mark is painted with: black, white, a shading level in percent, or a user pattern
// tiled from an anchor (page dots).
struct Texture {
  enum Kind { kBlack, kWhite, kShading, kPattern };
  Kind kind = kBlack;
  int level = 100;
  const Pattern* pattern = nullptr;
  int anchorX = 0;
  int anchorY = 0;
  int pageResolution = 600;

  // True where the texture is white at page dot (x, y).
  bool White(int x, int y) const {
    switch (kind) {
      case kBlack:
        return false;
      case kWhite:
        return true;
      case kShading: {
        // An 8 x 8 ordered dither: the share of black dots is the level.
        static const int kOrder[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                         {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                         {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                         {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        return kOrder[((y % 8) + 8) % 8][((x % 8) + 8) % 8] >= level * 64 / 100;
      }
      case kPattern: {
        if (!pattern || pattern->width <= 0 || pattern->height <= 0) return false;
        // A pattern of another resolution than the page's is scaled to it, as the printer does.
        const int scale = pattern->resolution > 0 && pattern->resolution < pageResolution
                              ? std::max(1, pageResolution / pattern->resolution)
                              : 1;
        const int px = (((x - anchorX) / scale) % pattern->width + pattern->width) % pattern->width;
        const int py = (((y - anchorY) / scale) % pattern->height + pattern->height) % pattern->height;
        return !pattern->Black(px, py);
      }
    }
    return false;
  }
};

// How a mark combines with the page: the logical operation (texture, source, destination; one
// is white) and the two transparencies.
struct Mix {
  int rop = 252;
  bool patternTransparent = true;
  bool sourceTransparent = true;
};

// The page's dot after a mark whose source is black (sourceWhite false) or white there.
// Returns -1 when the dot is left as it is, else 1 for ink, 0 for paper.
inline int Combine(bool inked, bool sourceWhite, bool textureWhite, const Mix& mix) {
  if (sourceWhite && mix.sourceTransparent) return -1;
  if (textureWhite && !sourceWhite && mix.patternTransparent) return -1;
  const int bit = (textureWhite ? 4 : 0) + (sourceWhite ? 2 : 0) + (inked ? 0 : 1);
  return ((mix.rop >> bit) & 1) ? 0 : 1;
}

struct Point {
  double x = 0;
  double y = 0;
};
using Outline = std::vector<Point>;  // a closed figure in page dots

// Fills figures by a rule (non-zero winding or even-odd), a dot wherever its centre lies inside,
// calling paint(x, y) for each dot within the clip [left, right) x [top, bottom).
template <class PaintDot>
void FillOutlines(const std::vector<Outline>& outlines, bool nonZero, int left, int top, int right, int bottom,
                  PaintDot paint) {
  figurescan::ScanFigures(outlines, nonZero, left, top, right, bottom, [&paint](int y, int from, int to) {
    for (int x = from; x < to; ++x) paint(x, y);
  });
}

// The figures a pen of `width` dots draws along a polyline: a quadrilateral a segment, and a
// disc at each end and joint for round caps and joins, all turned the same way so that the
// non-zero rule unites them.
inline void StrokeOutlines(const std::vector<Point>& line, bool closed, double width, bool roundEnds,
                           std::vector<Outline>* out) {
  const double half = std::max(width, 1.0) / 2;
  auto oriented = [out](Outline o) {
    double area = 0;
    for (size_t i = 0; i < o.size(); ++i) {
      const Point& a = o[i];
      const Point& b = o[(i + 1) % o.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(o.begin(), o.end());
    out->push_back(o);
  };
  const size_t segments = closed ? line.size() : line.size() - 1;
  for (size_t i = 0; i < segments && line.size() > 1; ++i) {
    const Point a = line[i];
    const Point b = line[(i + 1) % line.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) continue;
    const double nx = -dy / length * half, ny = dx / length * half;
    oriented({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
  }
  if (!roundEnds && line.size() > 1) return;
  for (const Point& p : line) {
    Outline disc;
    for (int k = 0; k < 32; ++k) {
      const double angle = k * 3.14159265358979 / 16;
      disc.push_back({p.x + half * std::cos(angle), p.y + half * std::sin(angle)});
    }
    oriented(disc);
  }
}

// The GL/2 side of a PCL page.  `Canvas` answers Ink(x, y) and takes Set(x, y, ink) in page
// dots; the PCL side tells the frame, the patterns and its own settings it shares.
template <class Canvas>
class Plotter {
 public:
  // Set by the PCL side before the GL/2 passage is drawn.
  int resolution = 600;
  double frameX = 0, frameY = 0;           // the picture frame's anchor, page dots
  double frameWidth = 0, frameHeight = 0;  // its size, page dots (0: the page)
  const std::map<long, Pattern>* patterns = nullptr;

  // Draws one GL/2 passage; false with a message for what the reader does not know.
  bool Run(const std::string& text, Canvas* canvas, std::string* error) {
    canvas_ = canvas;
    text_ = &text;
    at_ = 0;
    while (at_ < text.size()) {
      const char c = text[at_];
      if (!std::isalpha(uint8_t(c))) {
        ++at_;
        continue;
      }
      if (at_ + 1 >= text.size()) break;
      const std::string name = {char(std::toupper(uint8_t(c))), char(std::toupper(uint8_t(text[at_ + 1])))};
      at_ += 2;
      if (name == "PE") {
        if (!Encoded()) return Failed(error);
        continue;
      }
      if (name == "LB") {
        const size_t end = text.find('\x03', at_);
        at_ = end == std::string::npos ? text.size() : end + 1;
        continue;
      }
      std::vector<double> values;
      Numbers(&values);
      if (!Instruction(name, values)) return Failed(error);
    }
    return true;
  }

 private:
  bool Failed(std::string* error) {
    *error = error_;
    return false;
  }
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  void Numbers(std::vector<double>* values) {
    const std::string& t = *text_;
    for (;;) {
      while (at_ < t.size() && (t[at_] == ',' || t[at_] == ' ')) ++at_;
      const size_t start = at_;
      if (at_ < t.size() && (t[at_] == '-' || t[at_] == '+')) ++at_;
      while (at_ < t.size() && (std::isdigit(uint8_t(t[at_])) || t[at_] == '.')) ++at_;
      if (at_ == start) break;
      values->push_back(std::strtod(t.substr(start, at_ - start).c_str(), nullptr));
    }
    if (at_ < t.size() && t[at_] == ';') ++at_;
  }

  // User units to page dots.
  Point Dots(double x, double y) const {
    return {frameX + (x - xMin_) * xFactor_ * resolution / 1016.0,
            frameY + (y - yMin_) * -yFactor_ * resolution / 1016.0};
  }

  void Reset() {
    xMin_ = yMin_ = 0;
    xFactor_ = 1;
    yFactor_ = -1;
    penX_ = penY_ = 0;
    penDown_ = false;
    relative_ = false;
    penWidth_ = 0.35 * resolution / 25.4;
    roundCaps_ = roundJoins_ = false;
    pen_ = 1;
    screen_ = Texture();
    fill_ = Texture();
    mix_ = Mix();
    windowSet_ = false;
    anchorX_ = anchorY_ = 0;
    polygonMode_ = false;
    polygon_.clear();
    lineType_ = 0;
    userTypes_.clear();
  }

  bool Instruction(const std::string& name, const std::vector<double>& v) {
    auto at = [&v](size_t i, double otherwise) { return i < v.size() ? v[i] : otherwise; };
    if (name == "IN" || name == "DF") {
      const int saved = resolution;
      Reset();
      resolution = saved;
      return true;
    }
    if (name == "SC") {
      if (v.empty()) {
        xMin_ = yMin_ = 0, xFactor_ = 1, yFactor_ = -1;
        return true;
      }
      if (v.size() != 5 || v[4] != 2) return Fail("a scaling other than point-factor");
      xMin_ = v[0], xFactor_ = v[1], yMin_ = v[2], yFactor_ = v[3];
      return true;
    }
    if (name == "RO") return at(0, 0) == 0 ? true : Fail("a rotated plot");
    if (name == "WU") {
      metricWidths_ = at(0, 0) == 0;
      return true;
    }
    if (name == "PW") {
      if (!metricWidths_) return Fail("a relative pen width");
      penWidth_ = at(0, 0.35) * resolution / 25.4;
      return true;
    }
    if (name == "LA") {
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        if (v[i] == 1) roundCaps_ = v[i + 1] == 4;
        if (v[i] == 2) roundJoins_ = v[i + 1] == 4;
      }
      if (v.empty()) roundCaps_ = roundJoins_ = false;
      return true;
    }
    if (name == "SP") {
      pen_ = int(at(0, 0));
      return true;
    }
    if (name == "UL") {
      // A user line type: dash and gap lengths, shares of the pattern.  Without a number every
      // user type is its default again.
      if (v.empty()) {
        userTypes_.clear();
        return true;
      }
      userTypes_[int(v[0])] = std::vector<double>(v.begin() + 1, v.end());
      return true;
    }
    if (name == "LT") {
      // Solid without a type; a user type with its pattern length in millimetres (absolute
      // mode) is drawn; the fixed types and relative lengths are not known here.
      if (v.empty()) {
        lineType_ = 0;
        return true;
      }
      if (at(2, 0) != 1) return Fail("a line type of relative length");
      if (!userTypes_.count(int(v[0]))) return Fail("line type " + std::to_string(int(v[0])) + " is not drawn");
      lineType_ = int(v[0]);
      patternLength_ = at(1, 4) * resolution / 25.4;
      return true;
    }
    if (name == "SV") return Select(v, &screen_, true);
    if (name == "FT") return Select(v, &fill_, false);
    if (name == "TR") {
      mix_.patternTransparent = at(0, 1) != 0;
      return true;
    }
    if (name == "MC") {
      mix_.rop = at(0, 0) != 0 ? int(at(1, 252)) : 252;
      return true;
    }
    if (name == "AC") {
      anchorX_ = at(0, 0);
      anchorY_ = at(1, 0);
      return true;
    }
    if (name == "IW") {
      windowSet_ = v.size() == 4;
      if (windowSet_) {
        const Point a = Dots(v[0], v[1]);
        const Point b = Dots(v[2], v[3]);
        window_[0] = int(std::floor(std::min(a.x, b.x) + 0.5));
        window_[1] = int(std::floor(std::min(a.y, b.y) + 0.5));
        window_[2] = int(std::floor(std::max(a.x, b.x) + 0.5)) + 1;
        window_[3] = int(std::floor(std::max(a.y, b.y) + 0.5)) + 1;
      }
      return true;
    }
    if (name == "PA" || name == "PR") relative_ = name == "PR";
    if (name == "PU" || name == "PD") penDown_ = name == "PD";
    if (name == "PA" || name == "PR" || name == "PU" || name == "PD") {
      for (size_t i = 0; i + 1 < v.size(); i += 2) MoveTo(v[i], v[i + 1], relative_);
      EndLine();
      return true;
    }
    if (name == "PM") return PolygonMode(int(at(0, 0)));
    if (name == "FP") {
      Fill(polygon_, at(0, 0) == 1, fill_);
      return true;
    }
    if (name == "EP") {
      for (const std::vector<Point>& figure : polygon_) Stroke(figure, true);
      return true;
    }
    if (name == "RA" || name == "RR" || name == "RQ" || name == "EA" || name == "ER") {
      if (v.size() < 2) return Fail("a rectangle without its corner");
      const bool relativeCorner = name != "RA" && name != "EA";
      const double x = relativeCorner ? penX_ + v[0] : v[0];
      const double y = relativeCorner ? penY_ + v[1] : v[1];
      const std::vector<Point> box = {Dots(penX_, penY_), Dots(x, penY_), Dots(x, y), Dots(penX_, y)};
      if (name[0] == 'E') {
        Stroke(box, true);
      } else {
        Fill({box}, false, fill_);
      }
      return true;
    }
    if (name == "CI") {
      const double radius = at(0, 0);
      std::vector<Point> circle;
      for (int k = 0; k < 72; ++k) {
        const double angle = k * 3.14159265358979 / 36;
        circle.push_back(Dots(penX_ + radius * std::cos(angle), penY_ + radius * std::sin(angle)));
      }
      if (polygonMode_) {
        polygon_.push_back(circle);
      } else {
        Stroke(circle, true);
      }
      return true;
    }
    if (name == "BZ" || name == "BR") {
      for (size_t i = 0; i + 5 < v.size(); i += 6) {
        const bool rel = name == "BR";
        const double x0 = penX_, y0 = penY_;
        const double x1 = rel ? x0 + v[i] : v[i], y1 = rel ? y0 + v[i + 1] : v[i + 1];
        const double x2 = rel ? x0 + v[i + 2] : v[i + 2], y2 = rel ? y0 + v[i + 3] : v[i + 3];
        const double x3 = rel ? x0 + v[i + 4] : v[i + 4], y3 = rel ? y0 + v[i + 5] : v[i + 5];
        const bool down = penDown_;
        penDown_ = true;
        for (int k = 1; k <= 16; ++k) {
          const double t = k / 16.0, s = 1 - t;
          MoveTo(s * s * s * x0 + 3 * s * s * t * x1 + 3 * s * t * t * x2 + t * t * t * x3,
                 s * s * s * y0 + 3 * s * s * t * y1 + 3 * s * t * t * y2 + t * t * t * y3, false);
        }
        penDown_ = down;
      }
      EndLine();
      return true;
    }
    if (name == "AA" || name == "AR" || name == "AT" || name == "RT" || name == "WG" || name == "EW" || name == "PS")
      return Fail("GL/2 " + name + " is not drawn");
    // Character and other settings that leave no marks of their own, the labels' size and
    // direction (SR, SI, DI, DR) among them: labels are not drawn.
    return true;
  }

  bool Select(const std::vector<double>& v, Texture* texture, bool pen) {
    const int type = v.empty() ? (pen ? 0 : 1) : int(v[0]);
    texture->pageResolution = resolution;
    const Point anchor = Dots(anchorX_, anchorY_);
    texture->anchorX = int(std::floor(anchor.x + 0.5));
    texture->anchorY = int(std::floor(anchor.y + 0.5));
    if ((pen && type == 0) || (!pen && (type == 1 || type == 2))) {
      texture->kind = Texture::kBlack;
      texture->pattern = nullptr;
      solidFromPen_ = !pen;
      return true;
    }
    if (type == (pen ? 1 : 10)) {
      texture->kind = Texture::kShading;
      texture->level = int(v.size() > 1 ? v[1] : 100);
      if (!pen) solidFromPen_ = false;
      return true;
    }
    if (type == 22) {
      const long id = long(v.size() > 1 ? v[1] : 0);
      const auto found = patterns ? patterns->find(id) : std::map<long, Pattern>::const_iterator();
      if (!patterns || found == patterns->end()) return Fail("a fill of pattern " + std::to_string(id) + " not sent");
      texture->kind = Texture::kPattern;
      texture->pattern = &found->second;
      if (!pen) solidFromPen_ = false;
      return true;
    }
    return Fail("fill type " + std::to_string(type) + " is not drawn");
  }

  // The solid fill and the pen draw with the pen's colour: pen 0 is white.
  Texture PenTexture(const Texture& texture, bool solid) const {
    if (!solid || pen_ != 0) return texture;
    Texture white = texture;
    white.kind = Texture::kWhite;
    return white;
  }

  void MoveTo(double x, double y, bool relative) {
    const double nx = relative ? penX_ + x : x;
    const double ny = relative ? penY_ + y : y;
    if (polygonMode_) {
      // A pen-up move starts the next figure of the polygon.
      if (polygon_.empty()) polygon_.push_back({});
      Outline& figure = polygon_.back();
      if (!penDown_ && figure.size() > 1) {
        polygon_.push_back({Dots(nx, ny)});
      } else if (!penDown_) {
        figure = {Dots(nx, ny)};
      } else {
        if (figure.empty()) figure.push_back(Dots(penX_, penY_));
        figure.push_back(Dots(nx, ny));
      }
    } else if (penDown_) {
      if (line_.empty()) line_.push_back(Dots(penX_, penY_));
      line_.push_back(Dots(nx, ny));
    } else {
      EndLine();
    }
    penX_ = nx;
    penY_ = ny;
  }

  void EndLine() {
    if (line_.size() > 1) Stroke(line_, false);
    line_.clear();
  }

  bool PolygonMode(int mode) {
    EndLine();
    if (mode == 0) {
      polygon_.clear();
      polygon_.push_back({Dots(penX_, penY_)});
      polygonMode_ = true;
      return true;
    }
    if (!polygonMode_) return Fail("PM" + std::to_string(mode) + " outside polygon mode");
    if (mode == 2) polygonMode_ = false;
    if (mode == 1) polygon_.push_back({});
    return true;
  }

  // The clip: the window within the picture frame within the page.
  void Clip(int* left, int* top, int* right, int* bottom) const {
    *left = std::max(0, int(std::floor(frameX + 0.5)));
    *top = std::max(0, int(std::floor(frameY + 0.5)));
    *right = std::min(canvas_->Width(), frameWidth > 0 ? int(std::floor(frameX + frameWidth + 0.5)) : 1 << 30);
    *bottom = std::min(canvas_->Height(), frameHeight > 0 ? int(std::floor(frameY + frameHeight + 0.5)) : 1 << 30);
    if (!windowSet_) return;
    *left = std::max(*left, window_[0]);
    *top = std::max(*top, window_[1]);
    *right = std::min(*right, window_[2]);
    *bottom = std::min(*bottom, window_[3]);
  }

  void Fill(const std::vector<Outline>& outlines, bool nonZero, const Texture& chosen) {
    const Texture texture = PenTexture(chosen, solidFromPen_);
    int left, top, right, bottom;
    Clip(&left, &top, &right, &bottom);
    Canvas* canvas = canvas_;
    const Mix mix = mix_;
    FillOutlines(outlines, nonZero, left, top, right, bottom, [&](int x, int y) {
      const int result = Combine(canvas->Ink(x, y), false, texture.White(x, y), mix);
      if (result >= 0) canvas->Set(x, y, result == 1);
    });
  }

  void Stroke(const std::vector<Point>& line, bool closed) {
    if (pen_ == 0 || line.empty()) return;
    std::vector<Outline> outlines;
    if (lineType_ != 0) {
      for (const std::vector<Point>& dash : Dashes(line, closed))
        StrokeOutlines(dash, false, penWidth_, roundCaps_, &outlines);
    } else {
      StrokeOutlines(line, closed, penWidth_, roundCaps_ || roundJoins_, &outlines);
    }
    const bool saved = solidFromPen_;
    solidFromPen_ = true;
    Fill(outlines, true, screen_);
    solidFromPen_ = saved;
  }

  // The dashes of the user line type along a line: the pattern runs on from segment to segment
  // and starts again with each line; its first share is a dash, the next a gap, and so on.
  std::vector<std::vector<Point>> Dashes(const std::vector<Point>& line, bool closed) const {
    std::vector<std::vector<Point>> dashes;
    const std::vector<double>& shares = userTypes_.at(lineType_);
    double total = 0;
    for (double share : shares) total += std::max(0.0, share);
    if (shares.empty() || total <= 0 || patternLength_ <= 0) return {line};
    size_t entry = 0;
    double left = shares[0] / total * patternLength_;
    std::vector<Point> dash;
    const size_t segments = closed ? line.size() : line.size() - 1;
    for (size_t i = 0; i < segments && line.size() > 1; ++i) {
      Point a = line[i];
      const Point b = line[(i + 1) % line.size()];
      double length = std::hypot(b.x - a.x, b.y - a.y);
      while (length > 0) {
        const double step = std::min(left, length);
        const Point c = {a.x + (b.x - a.x) * step / length, a.y + (b.y - a.y) * step / length};
        if (entry % 2 == 0) {
          if (dash.empty()) dash.push_back(a);
          dash.push_back(c);
        }
        left -= step;
        length -= step;
        a = c;
        if (left <= 0) {
          if (entry % 2 == 0 && dash.size() > 1) dashes.push_back(dash);
          dash.clear();
          entry = (entry + 1) % shares.size();
          left = std::max(0.0, shares[entry]) / total * patternLength_;
        }
      }
    }
    if (dash.size() > 1) dashes.push_back(dash);
    return dashes;
  }

  // A polyline-encoded instruction: base-64 numbers (8-bit, or 7-bit after '7'), pairs relative
  // to the pen unless flagged '=' (absolute) and drawn unless flagged '<' (pen up), up to ';'.
  bool Encoded() {
    const std::string& t = *text_;
    bool sevenBit = false, absolute = false, up = false;
    int fraction = 0;
    std::vector<double> pair;
    const bool savedDown = penDown_;
    while (at_ < t.size() && t[at_] != ';') {
      const uint8_t c = uint8_t(t[at_]);
      if (c == '7')
        sevenBit = true, ++at_;
      else if (c == '=')
        absolute = true, ++at_;
      else if (c == '<')
        up = true, ++at_;
      else if (c == ':' || c == '>') {
        ++at_;
        long value = 0;
        if (!Number(sevenBit, &value)) return false;
        if (c == '>') fraction = int(value);
      } else if (c >= 63) {
        long value = 0;
        if (!Number(sevenBit, &value)) return false;
        pair.push_back(double(value) / double(1L << fraction));
        if (pair.size() < 2) continue;
        penDown_ = !up;
        MoveTo(pair[0], pair[1], !absolute);
        pair.clear();
        absolute = up = false;
      } else {
        ++at_;
      }
    }
    if (at_ < t.size()) ++at_;
    EndLine();
    penDown_ = savedDown;
    return true;
  }

  bool Number(bool sevenBit, long* value) {
    const std::string& t = *text_;
    long w = 0, weight = 1;
    const int base = sevenBit ? 32 : 64;
    for (;;) {
      if (at_ >= t.size()) return Fail("an encoded number cut short");
      const int c = uint8_t(t[at_++]);
      const bool last = sevenBit ? (c >= 95 && c <= 126) : (c >= 191 && c <= 254);
      const bool more = sevenBit ? (c >= 63 && c <= 94) : (c >= 63 && c <= 126);
      if (!last && !more) return Fail("a bad byte in an encoded number");
      w += long(c - (last ? (sevenBit ? 95 : 191) : 63)) * weight;
      if (last) break;
      weight *= base;
    }
    *value = (w & 1) ? -(w >> 1) : (w >> 1);
    return true;
  }

  Canvas* canvas_ = nullptr;
  const std::string* text_ = nullptr;
  size_t at_ = 0;
  std::string error_;
  double xMin_ = 0, yMin_ = 0, xFactor_ = 1, yFactor_ = -1;
  double penX_ = 0, penY_ = 0;
  bool penDown_ = false;
  bool relative_ = false;
  bool metricWidths_ = true;
  double penWidth_ = 8;
  bool roundCaps_ = false, roundJoins_ = false;
  int pen_ = 1;
  bool solidFromPen_ = true;
  Texture screen_;
  Texture fill_;
  Mix mix_;
  bool windowSet_ = false;
  int window_[4] = {0, 0, 0, 0};
  double anchorX_ = 0, anchorY_ = 0;
  bool polygonMode_ = false;
  std::vector<Outline> polygon_;
  std::vector<Point> line_;
  // The line type in force (0 solid) and the user types by number.
  int lineType_ = 0;
  double patternLength_ = 0;
  std::map<int, std::vector<double>> userTypes_;
};

}  // namespace gl2pages
