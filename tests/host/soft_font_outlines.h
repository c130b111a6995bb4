// The outlines of a TrueType soft font as a PCL 5e printer builds them: the font header's "GT"
// segment carries the font's tables (head, hhea, hmtx and the rest, without glyf), and each
// character download (format 15, class 15) one glyph's glyf data under its glyph id.  Simple
// glyphs and composites placed by offsets become figures in page dots, filled by the non-zero
// rule; hinting is not run, so the figures are the design outlines scaled to the em.
#pragma once

#include "tests/host/gl2_pages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace softfont {

class TrueTypeFont {
 public:
  // Reads the header's segments; false when it is no TrueType font the reader knows.
  bool ReadHeader(const std::string& data) {
    if (data.size() < 4 || (uint8_t(data[2]) != 15 && uint8_t(data[2]) != 16)) return false;
    const bool wideSizes = uint8_t(data[2]) == 16;
    if (data.size() >= 16) symbolSet_ = long(Big16(data, 14));
    size_t at = size_t(Big16(data, 0));
    while (at + 4 <= data.size()) {
      const std::string id = data.substr(at, 2);
      const size_t size = wideSizes ? (at + 6 <= data.size() ? Big32(data, at + 2) : 0) : Big16(data, at + 2);
      at += wideSizes ? 6 : 4;
      if (at + size > data.size()) return false;
      if (id == "GT") Tables(data.substr(at, size));
      at += size;
      if (id == "\xFF\xFF") break;
    }
    return unitsPerEm_ > 0;
  }

  // A character download's data; false when it is not a TrueType character.
  bool ReadCharacter(long code, const std::string& data) {
    if (data.size() < 8 || data[0] != 15 || data[3] != 15) return false;
    const size_t size = Big16(data, 4);
    if (size < 4 || 4 + size > data.size()) return false;
    const uint16_t glyph = uint16_t(Big16(data, 6));
    glyphs_[glyph] = data.substr(8, size - 4);
    codes_[code] = glyph;
    return true;
  }

  bool Has(long code) const { return codes_.count(code) != 0; }
  // The symbol set the header names (its number times 32 plus the letter's value).
  long SymbolSet() const { return symbolSet_; }

  // The character's figures with its origin at (x, y) in page dots and an em of `em` dots; the
  // advance in dots.
  double Outlines(long code, double x, double y, double em, std::vector<gl2pages::Outline>* out) const {
    const auto found = codes_.find(code);
    if (found == codes_.end()) return 0;
    const double scale = em / unitsPerEm_;
    Glyph(found->second, x, y, scale, 0, out);
    return Advance(found->second) * scale;
  }
  // The character's advance on a printer that fits each character to the dot grid: the em made a
  // whole number of dots, the width scaled to it rounded to a whole dot (halves up, both times).
  long WholeDotAdvance(long code, double em) const {
    const auto found = codes_.find(code);
    if (found == codes_.end() || unitsPerEm_ <= 0) return 0;
    const double wholeEm = std::floor(em + 0.5);
    return long(std::floor(Advance(found->second) * wholeEm / unitsPerEm_ + 0.5));
  }

 private:
  static size_t Big16(const std::string& d, size_t at) { return size_t(uint8_t(d[at])) << 8 | uint8_t(d[at + 1]); }
  static size_t Big32(const std::string& d, size_t at) { return Big16(d, at) << 16 | Big16(d, at + 2); }
  static int Signed16(const std::string& d, size_t at) { return int16_t(uint16_t(Big16(d, at))); }

  void Tables(const std::string& gt) {
    if (gt.size() < 12) return;
    const size_t count = Big16(gt, 4);
    for (size_t i = 0; i < count && 12 + 16 * (i + 1) <= gt.size(); ++i) {
      const size_t record = 12 + 16 * i;
      const std::string tag = gt.substr(record, 4);
      const size_t offset = Big32(gt, record + 8);
      const size_t length = Big32(gt, record + 12);
      if (offset + length > gt.size()) continue;
      if (tag == "head" && length >= 20) unitsPerEm_ = double(Big16(gt, offset + 18));
      if (tag == "hhea" && length >= 36) metrics_ = Big16(gt, offset + 34);
      if (tag == "hmtx") hmtx_ = gt.substr(offset, length);
    }
  }

  double Advance(uint16_t glyph) const {
    if (metrics_ == 0) return 0;
    const size_t index = glyph < metrics_ ? glyph : metrics_ - 1;
    return 4 * index + 2 <= hmtx_.size() ? double(Big16(hmtx_, 4 * index)) : 0;
  }

  void Glyph(uint16_t glyph, double x, double y, double scale, int depth, std::vector<gl2pages::Outline>* out) const {
    const auto found = glyphs_.find(glyph);
    if (found == glyphs_.end() || depth > 8) return;
    const std::string& g = found->second;
    if (g.size() < 10) return;
    const int contours = Signed16(g, 0);
    if (contours < 0) return Composite(g, x, y, scale, depth, out);
    size_t at = 10;
    std::vector<size_t> ends;
    for (int i = 0; i < contours && at + 2 <= g.size(); ++i, at += 2) ends.push_back(Big16(g, at));
    if (ends.size() != size_t(contours) || at + 2 > g.size()) return;
    at += 2 + Big16(g, at);
    const size_t points = ends.empty() ? 0 : ends.back() + 1;
    std::vector<uint8_t> flags;
    while (flags.size() < points && at < g.size()) {
      const uint8_t flag = uint8_t(g[at++]);
      flags.push_back(flag);
      if ((flag & 8) && at < g.size()) {
        for (int repeat = uint8_t(g[at++]); repeat > 0 && flags.size() < points; --repeat) flags.push_back(flag);
      }
    }
    if (flags.size() != points) return;
    std::vector<double> xs(points), ys(points);
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<double>& values = axis == 0 ? xs : ys;
      const uint8_t shortBit = axis == 0 ? 2 : 4;
      const uint8_t sameBit = axis == 0 ? 16 : 32;
      double value = 0;
      for (size_t i = 0; i < points; ++i) {
        if (flags[i] & shortBit) {
          if (at >= g.size()) return;
          const int delta = uint8_t(g[at++]);
          value += (flags[i] & sameBit) ? delta : -delta;
        } else if (!(flags[i] & sameBit)) {
          if (at + 2 > g.size()) return;
          value += Signed16(g, at);
          at += 2;
        }
        values[i] = value;
      }
    }
    size_t first = 0;
    for (const size_t end : ends) {
      if (end < first || end >= points) return;
      gl2pages::Outline figure;
      auto place = [&](double px, double py) { return gl2pages::Point{x + px * scale, y - py * scale}; };
      const size_t n = end - first + 1;
      // Start on a point on the curve, or midway between two off-curve points.
      size_t start = 0;
      while (start < n && !(flags[first + start] & 1)) ++start;
      double lastX, lastY;
      if (start == n) {
        const size_t second = first + (n > 1 ? 1 : 0);
        lastX = (xs[first] + xs[second]) / 2;
        lastY = (ys[first] + ys[second]) / 2;
        start = 0;
      } else {
        lastX = xs[first + start];
        lastY = ys[first + start];
      }
      figure.push_back(place(lastX, lastY));
      const double startX = lastX, startY = lastY;
      bool pending = false;
      double controlX = 0, controlY = 0;
      auto curveTo = [&](double endX, double endY) {
        for (int k = 1; k <= 6; ++k) {
          const double t = k / 6.0, s = 1 - t;
          figure.push_back(place(s * s * lastX + 2 * s * t * controlX + t * t * endX,
                                 s * s * lastY + 2 * s * t * controlY + t * t * endY));
        }
      };
      for (size_t k = 1; k <= n; ++k) {
        const size_t i = first + (start + k) % n;
        const bool on = flags[i] & 1;
        if (on && !pending) {
          figure.push_back(place(xs[i], ys[i]));
        } else if (on) {
          curveTo(xs[i], ys[i]);
          pending = false;
        } else if (pending) {
          const double midX = (controlX + xs[i]) / 2, midY = (controlY + ys[i]) / 2;
          curveTo(midX, midY);
          controlX = xs[i], controlY = ys[i];
          lastX = midX, lastY = midY;
          continue;
        } else {
          controlX = xs[i], controlY = ys[i];
          pending = true;
          continue;
        }
        lastX = xs[i], lastY = ys[i];
      }
      if (pending) curveTo(startX, startY);
      out->push_back(figure);
      first = end + 1;
    }
  }

  // A composite glyph: its parts placed by x and y offsets (scaled parts are drawn unscaled).
  void Composite(const std::string& g, double x, double y, double scale, int depth,
                 std::vector<gl2pages::Outline>* out) const {
    size_t at = 10;
    for (;;) {
      if (at + 4 > g.size()) return;
      const size_t flags = Big16(g, at);
      const uint16_t part = uint16_t(Big16(g, at + 2));
      at += 4;
      double dx = 0, dy = 0;
      if (flags & 1) {
        if (at + 4 > g.size()) return;
        dx = Signed16(g, at), dy = Signed16(g, at + 2);
        at += 4;
      } else {
        if (at + 2 > g.size()) return;
        dx = int8_t(g[at]), dy = int8_t(g[at + 1]);
        at += 2;
      }
      if (!(flags & 2)) dx = dy = 0;  // anchored by points: not placed here
      at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
      Glyph(part, x + dx * scale, y - dy * scale, scale, depth + 1, out);
      if (!(flags & 0x20)) return;
    }
  }

  long symbolSet_ = -1;
  double unitsPerEm_ = 0;
  size_t metrics_ = 0;
  std::string hmtx_;
  std::map<uint16_t, std::string> glyphs_;
  std::map<long, uint16_t> codes_;
};

}  // namespace softfont
