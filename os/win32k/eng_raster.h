// The engine's rasteriser: surfaces seen as rows of packed pixels, raster operations applied
// eight bytes at a time over whole row spans, colour conversion between formats, patterns in the
// target's colours, clip regions walked row by row, and polygon scan conversion.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "os/win32k/eng_objects_internal.h"

namespace engrast {

// A surface's bits.  Rows run top to bottom; delta may be negative (bottom-up bitmaps).
struct Target {
  BYTE* scan0 = nullptr;
  ptrdiff_t delta = 0;
  LONG cx = 0;
  LONG cy = 0;
  ULONG bpp = 0;
  BYTE* Row(LONG y) const { return scan0 + delta * y; }
  RECTL Bounds() const { return {0, 0, cx, cy}; }
};

// Bits per pixel of a bitmap format the rasteriser draws into (1, 4, 8, 16, 24, 32), else 0.
ULONG FormatBits(ULONG iBitmapFormat);
// False for a surface without bits or in a format we cannot draw.
bool TargetOf(SURFOBJ* pso, Target& target);

inline void PutPixel(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      return;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (v & 0x0F)) : static_cast<BYTE>((b & 0x0F) | ((v & 0x0F) << 4));
      return;
    }
    case 8:
      row[x] = static_cast<BYTE>(v);
      return;
    case 16:
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      return;
    case 24:
      row[3 * x] = static_cast<BYTE>(v);
      row[3 * x + 1] = static_cast<BYTE>(v >> 8);
      row[3 * x + 2] = static_cast<BYTE>(v >> 16);
      return;
    default:
      row[4 * x] = static_cast<BYTE>(v);
      row[4 * x + 1] = static_cast<BYTE>(v >> 8);
      row[4 * x + 2] = static_cast<BYTE>(v >> 16);
      row[4 * x + 3] = static_cast<BYTE>(v >> 24);
      return;
  }
}

inline ULONG GetPixel(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
    default:
      return row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<ULONG>(row[4 * x + 2]) << 16) |
             (static_cast<ULONG>(row[4 * x + 3]) << 24);
  }
}

// The ROP3 on eight pixels' worth of bits at once: bit k of the result is bit (p, s, d) of rop.
BYTE RopByte(BYTE rop, BYTE p, BYTE s, BYTE d);
inline bool RopUsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
inline bool RopUsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
// The ROP3 of a mix's foreground ROP2 (a value outside 1-16 copies the pen).
BYTE MixToRop3(MIX mix);
// Each byte of 1-bit pixels spread to eight bytes, 0xFF for a set bit, the first pixel (the
// high bit) in the lowest byte of the little-endian word: eight mask or source bits at a step.
const std::array<uint64_t, 256>& SpreadBits();
// The eight bits from bit `bit` on as one byte (first bit highest); bytes outside
// [firstByte, lastByte] are not read (their bits count as 0).
inline unsigned BitsAt(const BYTE* bits, int64_t bit, int64_t firstByte, int64_t lastByte) {
  const int64_t at = bit >> 3;  // an arithmetic shift: a bit before the row falls in byte -1
  const unsigned shift = static_cast<unsigned>(bit & 7);
  const unsigned high = at >= firstByte && at <= lastByte ? bits[at] : 0;
  const unsigned low = at + 1 >= firstByte && at + 1 <= lastByte ? bits[at + 1] : 0;
  return ((high << 8 | low) >> (8 - shift)) & 0xFF;
}

// Maps source pixels (any format, through an optional translation) to target pixel values.
// Without a translation indexed sources take the engine's default palettes (black and white
// for 1 bpp, grey ramps for 4 and 8 bpp) and true-colour pixels are reduced by luminance.
class ColourMap {
 public:
  ColourMap(ULONG sourceBpp, ULONG targetBpp, XLATEOBJ* xlate);
  ULONG Map(ULONG pixel) const {
    if (identity_) return pixel;
    if (sourceBpp_ <= 8) return lut_[pixel & 0xFF];
    return MapTrueColour(pixel);
  }
  // Whether Map returns every pixel as it is.
  bool Identity() const { return identity_; }

 private:
  ULONG MapTrueColour(ULONG pixel) const;
  ULONG sourceBpp_;
  ULONG targetBpp_;
  XLATEOBJ* xlate_;
  bool identity_ = false;
  ULONG lut_[256] = {};
};

ULONG RgbToTarget(ULONG rgb, ULONG targetBpp);

// A brush in the target's colours, aligned to its origin.
struct Pattern {
  bool solid = true;
  ULONG colour = 0;
  LONG cx = 0;
  LONG cy = 0;
  LONG orgX = 0;
  LONG orgY = 0;
  std::vector<ULONG> pixels;
  ULONG At(LONG x, LONG y) const {
    if (solid) return colour;
    LONG px = (x - orgX) % cx, py = (y - orgY) % cy;
    if (px < 0) px += cx;
    if (py < 0) py += cy;
    return pixels[static_cast<size_t>(py) * cx + px];
  }
};

// False when the brush cannot be drawn by the engine (a driver's brush we cannot read).
bool PatternOf(BRUSHOBJ* pbo, const POINTL* pptlOrg, const Target& target, Pattern& pattern);

// Paints spans of rows with a ROP4: the foreground ROP3 where the mask is set (everywhere when
// there is no mask), the background ROP3 elsewhere.
class RowPainter {
 public:
  RowPainter(const Target& target, ROP4 rop4, const Pattern* pattern);
  // Paints [x0, x1) of row y.  source holds x1 - x0 target pixel values (null when the ROP
  // reads no source); mask holds one bit a pixel, bit maskBit0 for x0 (null: all set).
  void Paint(LONG y, LONG x0, LONG x1, const ULONG* source, const BYTE* mask, LONG maskBit0);
  // The row the source is laid into for PaintLaid, packed as a target row (pixel x at bit
  // x * bpp); it keeps what was laid until the next Paint with a source.
  BYTE* SourceRow() {
    if (patternRow_.empty()) PrepareRows();
    return sourceRow_.data();
  }
  // Paint with the source already laid in SourceRow for [x0, x1).
  void PaintLaid(LONG y, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0);
  // Paints [x0, x1) of rows [y0, y1) through a mask whose rows lie rowBytes apart, mask's first
  // row for y0 and bit maskBit0 of each row for x0: Paint for every row, in one call.
  void PaintMaskRows(LONG y0, LONG y1, LONG x0, LONG x1, const BYTE* mask, LONG rowBytes, LONG maskBit0);
  // Asks the memory of [x0, x1) of row y to be fetched, ahead of painting it.
  void Prefetch(LONG y, LONG x0, LONG x1) const {
    if (y < 0 || y >= target_.cy || x0 >= x1 || x0 < 0 || x1 > target_.cx) return;
    const BYTE* row = target_.Row(y);
    __builtin_prefetch(row + static_cast<size_t>(x0) * target_.bpp / 8, 1);
    __builtin_prefetch(row + (static_cast<size_t>(x1) * target_.bpp - 1) / 8, 1);
  }

 private:
  // Makes the pattern, source and mask rows, a solid pattern laid across its row.
  void PrepareRows();
  // The ROP over [x0, x1) of row y (inside the target) with the source row as laid.
  void PaintRow(LONG y, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0);
  // The pattern's pixels of [x0, x1) of row y into the pattern row.
  void LayPattern(LONG y, LONG x0, LONG x1);
  // The mask's bits for [x0, x1) into the mask row, each as a pixel of ones or of zeros.
  void LayMask(LONG x0, LONG x1, const BYTE* mask, LONG maskBit0);
  // Paint's way for solidThroughMask_: the ROP of the solid colour and the target where the
  // mask is set, straight from the mask bits, eight pixels at a time, blank bytes skipped.
  void PaintSolidThroughMask(BYTE* row, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0);
  const Target& target_;
  BYTE fg_;
  BYTE bg_;
  const Pattern* pattern_;
  std::vector<BYTE> patternRow_;
  std::vector<BYTE> sourceRow_;
  std::vector<BYTE> maskRow_;
  ULONG allOnes_;
  bool solidThroughMask_ = false;
  // For solidThroughMask_: the ROP of the colour on eight target bytes d is (d & inkKeep_) ^
  // inkFlip_.
  uint64_t inkKeep_ = 0;
  uint64_t inkFlip_ = 0;
};

// A clip region walked row by row (rows asked in any order; ascending is fastest).
class ClipRows {
 public:
  explicit ClipRows(std::vector<RECTL> rects);
  template <class Fn>
  void ForEachPiece(LONG y, LONG x0, LONG x1, Fn&& fn) {
    Seek(y);
    size_t first = 0;
    if (disjoint_) {
      // The row's rectangles lie left to right without overlapping: those a span meets start at
      // the first whose right edge passes the span's left, and end at the first past its right.
      first = static_cast<size_t>(
          std::partition_point(active_.begin(), active_.end(), [&](size_t i) { return rects_[i].right <= x0; }) -
          active_.begin());
    }
    for (size_t k = first; k < active_.size(); ++k) {
      const RECTL& r = rects_[active_[k]];
      if (disjoint_ && r.left >= x1) break;
      if (r.bottom <= y) continue;
      LONG a = x0 > r.left ? x0 : r.left, b = x1 < r.right ? x1 : r.right;
      if (a < b) fn(a, b);
    }
  }
  bool Empty() const { return rects_.empty(); }
  RECTL Bounds() const { return bounds_; }
  const std::vector<RECTL>& Rects() const { return rects_; }

 private:
  void Seek(LONG y);
  std::vector<RECTL> rects_;    // sorted by top
  std::vector<size_t> active_;  // the rectangles over the row sought last, by left edge
  bool disjoint_ = false;       // and none of them overlaps the next
  size_t next_ = 0;
  LONG lastY_ = 0;
  bool started_ = false;
  RECTL bounds_{0, 0, 0, 0};
};

// Scan-converts closed polygons in 28.4 (each figure closed implicitly), sampling pixel
// centres; spans come out per row as [x0, x1).  winding: non-zero rule, else alternate.
// `stop`, when given, is asked after a bounded amount of work (a few dozen rows, or fewer rows
// of many edges): once it answers true no further span comes, so that a job being stopped
// does not wait for the fill of a path of many points.
void FillPolygons(const std::vector<engobj::Polyline>& figures, bool winding, LONG yMin, LONG yMax,
                  const std::function<void(LONG, LONG, LONG)>& span, const std::function<bool()>& stop = nullptr);

// The pixels of a one-pixel line from a to b in order, end point excluded, as clip lines count
// them: pixel i holds the 28.4 point a + (b - a) * i / m, m the longer of the two extents, each
// coordinate rounded toward zero from a and then down to its pixel.  Walked without a division
// per pixel.
class LinePixels {
 public:
  LinePixels(POINTFIX a, POINTFIX b);
  int64_t Count() const { return count_; }
  // Whether the line runs along x (each pixel one column on), else along y.
  bool AlongX() const { return alongX_; }
  LONG X() const { return x_.Pixel(); }
  LONG Y() const { return y_.Pixel(); }
  void Next() {
    x_.Next(major_);
    y_.Next(major_);
  }
  // Moves n pixels on at once (n not negative).  A line of no length has no step to take.
  void Skip(int64_t n) {
    if (n <= 0) return;
    x_.Skip(n, major_);
    y_.Skip(n, major_);
  }
  // The pixels [*from, *to) of the line whose place lies within r, from the line's start: one
  // stretch, each coordinate moving one way only.  A far line is walked over that stretch alone.
  void Within(const RECTL& r, int64_t* from, int64_t* to) const;

 private:
  // One coordinate: start + sign * floor(extent * 16 * i / major), kept as quotient and rest.
  struct Axis {
    int64_t start = 0;
    int64_t sign = 1;
    int64_t stepQuotient = 0;
    int64_t stepRest = 0;
    int64_t quotient = 0;
    int64_t rest = 0;
    LONG Pixel() const { return static_cast<LONG>((start + sign * quotient) >> 4); }
    void Next(int64_t major) {
      quotient += stepQuotient;
      rest += stepRest;
      if (rest >= major) {
        rest -= major;
        ++quotient;
      }
    }
    // rest and stepRest stay below major (at most 2^33), n below 2^29: no product overflows.
    void Skip(int64_t n, int64_t major) {
      const int64_t total = rest + stepRest * n;
      quotient += stepQuotient * n + total / major;
      rest = total % major;
    }
    // The pixel of step i from the start.
    int64_t PixelAt(int64_t i, int64_t major) const {
      return (start + sign * (stepQuotient * i + stepRest * i / major)) >> 4;
    }
  };
  // The steps [*from, *to) of [from, to) at which the axis lies within [low, high).
  static void AxisWithin(const Axis& axis, int64_t major, int64_t low, int64_t high, int64_t* from, int64_t* to);
  static Axis AxisOf(int64_t start, int64_t extent, int64_t major);
  Axis x_;
  Axis y_;
  int64_t major_ = 0;
  int64_t count_ = 0;
  bool alongX_ = true;
};

// A one-pixel line as row spans, the pixels of one row merged into one span.  With `within`,
// only the pixels inside it are walked (none outside it is handed out either way).
void CosmeticLine(POINTFIX a, POINTFIX b, const std::function<void(LONG, LONG, LONG)>& span,
                  const RECTL* within = nullptr);

// Merges pixels handed in one by one into row spans: a pixel next to the open span on its row
// widens it, any other closes it.
class SpanMerger {
 public:
  explicit SpanMerger(const std::function<void(LONG, LONG, LONG)>& span) : span_(span) {}
  SpanMerger(const SpanMerger&) = delete;
  SpanMerger& operator=(const SpanMerger&) = delete;
  ~SpanMerger() { Flush(); }
  void Add(LONG x, LONG y) {
    if (open_ && y == y_ && (x == x1_ || x + 1 == x0_)) {
      x0_ = x < x0_ ? x : x0_;
      x1_ = x + 1 > x1_ ? x + 1 : x1_;
      return;
    }
    Flush();
    open_ = true;
    y_ = y;
    x0_ = x;
    x1_ = x + 1;
  }
  void Flush() {
    if (open_) span_(y_, x0_, x1_);
    open_ = false;
  }

 private:
  const std::function<void(LONG, LONG, LONG)>& span_;
  bool open_ = false;
  LONG y_ = 0, x0_ = 0, x1_ = 0;
};

// The outline of a wide line as polygons (quads, round or square caps and joins) to be filled
// with the non-zero rule.  With a sink, the pieces go to it in batches of `batch` or more as
// they are made, and the answer holds the last ones: a long path is filled a batch at a time
// instead of holding all its pieces at once; a sink that answers false ends the widening (the
// job is being stopped).  Pieces that reach no row of [yMin, yMax) are not made: a line filled
// only where a few rows of many are drawn widens only what reaches them.
using PieceSink = std::function<bool(const std::vector<engobj::Polyline>&)>;
std::vector<engobj::Polyline> WidenPath(const std::vector<engobj::Polyline>& figures, double width, ULONG join,
                                        ULONG cap, size_t batch = 0, const PieceSink& sink = PieceSink(),
                                        LONG yMin = INT32_MIN, LONG yMax = INT32_MAX);

// Runs one Eng drawing call: memory running out fails the call (FALSE) instead of leaving
// the engine through GDI.
template <class Fn>
BOOL Guarded(Fn&& fn) {
  try {
    return fn() ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

}  // namespace engrast
