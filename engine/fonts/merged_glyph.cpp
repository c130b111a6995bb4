// Merging a composite glyph's components into one simple glyph: each component's points are
// read, turned by the component's matrix and moved by its offset (or onto the anchor point it
// names), and the whole written again as one contour list.
#include "engine/fonts/merged_glyph.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/glyph_program.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace simple_glyph;
constexpr size_t kMostPoints = 0xFFFF;
constexpr size_t kMostContours = 0x7FFF;
// Components read for one merge at most: the instances the composite rule lets a glyph expand
// to (parts named over and over add up without adding points).
constexpr size_t kMostReads = composite_rule::kMostInstances;

struct Point {
  double x = 0;
  double y = 0;
  bool onCurve = false;
};

struct Outline {
  std::vector<Point> points;
  std::vector<size_t> contourEnds;  // the index of each contour's last point
};

int16_t Signed16(const uint8_t* p) { return static_cast<int16_t>(ReadBigEndian16(p)); }

// A simple glyph's points, read by the reader the glyph checks use.
bool ReadSimple(const std::vector<uint8_t>& g, Outline* out) {
  SimpleGlyphPoints simple;
  if (!ReadSimpleGlyph(g.data(), uint32_t(g.size()), &simple)) return false;
  const size_t base = out->points.size();
  for (size_t i = 0; i < simple.flags.size(); ++i) {
    out->points.push_back({double(simple.xs[i]), double(simple.ys[i]), (simple.flags[i] & kOnCurve) != 0});
  }
  for (uint16_t end : simple.contourEnds) out->contourEnds.push_back(base + end);
  return true;
}

bool ReadGlyph(uint16_t glyph, const GlyphProgramSource& programs, int depth, size_t* reads, Outline* out);

// A composite's components appended to `out` one after another, each placed as its record says.
bool ReadComposite(const std::vector<uint8_t>& g, const GlyphProgramSource& programs, int depth, size_t* reads,
                   Outline* out) {
  using namespace composite_glyph;
  const uint8_t* p = g.data();
  const size_t length = g.size();
  const ComponentRecords records = ReadComponentRecords(p, uint32_t(length));
  if (!records.complete) return false;
  size_t at = kHeaderSize;
  for (const GlyphComponent& record : records.components) {
    const uint16_t flags = record.flags;
    at += 4;
    int32_t arg1 = 0;
    int32_t arg2 = 0;
    const bool offsets = (flags & kArgumentsAreOffsets) != 0;
    if (flags & kArgumentsAreWords) {
      arg1 = offsets ? Signed16(p + at) : ReadBigEndian16(p + at);
      arg2 = offsets ? Signed16(p + at + 2) : ReadBigEndian16(p + at + 2);
      at += 4;
    } else {
      arg1 = offsets ? int8_t(p[at]) : p[at];
      arg2 = offsets ? int8_t(p[at + 1]) : p[at + 1];
      at += 2;
    }
    // The matrix, in 2.14 fixed point: x' = a x + c y, y' = b x + d y.
    double a = 1, b = 0, c = 0, d = 1;
    const auto f2dot14 = [&](size_t offset) { return Signed16(p + offset) / 16384.0; };
    if (flags & kHaveScale) {
      a = d = f2dot14(at);
      at += 2;
    } else if (flags & kHaveXYScale) {
      a = f2dot14(at);
      d = f2dot14(at + 2);
      at += 4;
    } else if (flags & kHaveTwoByTwo) {
      a = f2dot14(at);
      b = f2dot14(at + 2);
      c = f2dot14(at + 4);
      d = f2dot14(at + 6);
      at += 8;
    }
    Outline part;
    if (!ReadGlyph(record.glyph, programs, depth + 1, reads, &part)) return false;
    for (Point& point : part.points) {
      const double x = point.x;
      point.x = a * x + c * point.y;
      point.y = b * x + d * point.y;
    }
    double dx = 0;
    double dy = 0;
    if (offsets) {
      dx = arg1;
      dy = arg2;
      // The offset is turned with the component only when the record asks for it.
      if ((flags & kScaledOffset) && !(flags & kUnscaledOffset)) {
        dx = a * arg1 + c * arg2;
        dy = b * arg1 + d * arg2;
      }
    } else {
      // Anchored: the component's point arg2 lands on the point arg1 of what is merged so far.
      if (size_t(arg1) >= out->points.size() || size_t(arg2) >= part.points.size()) return false;
      dx = out->points[size_t(arg1)].x - part.points[size_t(arg2)].x;
      dy = out->points[size_t(arg1)].y - part.points[size_t(arg2)].y;
    }
    const size_t base = out->points.size();
    for (Point& point : part.points) out->points.push_back({point.x + dx, point.y + dy, point.onCurve});
    for (size_t end : part.contourEnds) out->contourEnds.push_back(base + end);
    if (out->points.size() > kMostPoints || out->contourEnds.size() > kMostContours) return false;
  }
  return true;
}

bool ReadGlyph(uint16_t glyph, const GlyphProgramSource& programs, int depth, size_t* reads, Outline* out) {
  if (depth > composite_rule::kMaxDepth || ++*reads > kMostReads) return false;
  std::vector<uint8_t> g;
  if (!programs(glyph, &g)) return false;
  // A glyph without outline adds nothing.
  if (g.empty()) return true;
  if (g.size() < kHeaderSize) return false;
  const int16_t contours = Signed16(g.data());
  if (contours >= 0) return ReadSimple(g, out);
  return ReadComposite(g, programs, depth, reads, out);
}

// One coordinate's flag bits and bytes: none for no change, one byte with its sign in the flag
// for a change below 256, else two bytes.  False for a change a signed 16-bit delta cannot hold
// (points more than 32,767 units apart), which a reader would take as one the other way.
bool PutDelta(int32_t delta, uint8_t shortBit, uint8_t sameBit, uint8_t* flag, std::vector<uint8_t>* bytes) {
  if (delta == 0) {
    *flag |= sameBit;
  } else if (delta > -256 && delta < 256) {
    *flag |= shortBit;
    if (delta > 0) *flag |= sameBit;
    bytes->push_back(uint8_t(delta > 0 ? delta : -delta));
  } else if (delta >= std::numeric_limits<int16_t>::min() && delta <= std::numeric_limits<int16_t>::max()) {
    byteorder::AppendBig16(*bytes, uint16_t(delta));
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool MergeCompositeGlyph(uint16_t glyph, const GlyphProgramSource& programs, MergedGlyph* merged) {
  std::vector<uint8_t> top;
  if (!programs(glyph, &top) || top.size() < kHeaderSize || Signed16(top.data()) >= 0) return false;
  Outline outline;
  size_t reads = 0;
  if (!ReadComposite(top, programs, 0, &reads, &outline)) return false;

  // Whole font units, as a simple glyph holds them.
  std::vector<int32_t> xs, ys;
  xs.reserve(outline.points.size());
  ys.reserve(outline.points.size());
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  for (const Point& point : outline.points) {
    if (!(point.x >= kLow && point.x <= kHigh && point.y >= kLow && point.y <= kHigh)) return false;
    xs.push_back(int32_t(std::lround(point.x)));
    ys.push_back(int32_t(std::lround(point.y)));
  }

  MergedGlyph result;
  std::vector<uint8_t>& out = result.program;
  if (outline.points.empty()) {
    // Components without outline: a glyph without outline, placed as the composite's header says.
    merged->program.clear();
    merged->leftShift = 0;
    merged->topShift = 0;
    return true;
  }
  const int32_t xMin = *std::min_element(xs.begin(), xs.end());
  const int32_t xMax = *std::max_element(xs.begin(), xs.end());
  const int32_t yMin = *std::min_element(ys.begin(), ys.end());
  const int32_t yMax = *std::max_element(ys.begin(), ys.end());
  byteorder::AppendBig16(out, uint16_t(outline.contourEnds.size()));
  byteorder::AppendBig16(out, uint16_t(xMin));
  byteorder::AppendBig16(out, uint16_t(yMin));
  byteorder::AppendBig16(out, uint16_t(xMax));
  byteorder::AppendBig16(out, uint16_t(yMax));
  for (size_t end : outline.contourEnds) byteorder::AppendBig16(out, uint16_t(end));
  byteorder::AppendBig16(out, 0);  // no instructions
  std::vector<uint8_t> flags, xBytes, yBytes;
  flags.reserve(xs.size());
  int32_t lastX = 0, lastY = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    uint8_t flag = outline.points[i].onCurve ? kOnCurve : 0;
    // A composite whose parts lie further apart than a delta reaches goes as it is.
    if (!PutDelta(xs[i] - lastX, kXShort, kXSameOrPositive, &flag, &xBytes) ||
        !PutDelta(ys[i] - lastY, kYShort, kYSameOrPositive, &flag, &yBytes)) {
      return false;
    }
    lastX = xs[i];
    lastY = ys[i];
    flags.push_back(flag);
  }
  // Runs of equal flags go as one flag and a repeat count.
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 2) {
      out.push_back(uint8_t(flags[i] | kRepeat));
      out.push_back(uint8_t(run - 1));
    } else {
      out.insert(out.end(), run, flags[i]);
    }
    i += run;
  }
  out.insert(out.end(), xBytes.begin(), xBytes.end());
  out.insert(out.end(), yBytes.begin(), yBytes.end());
  result.leftShift = xMin - Signed16(top.data() + 2);
  result.topShift = Signed16(top.data() + 8) - yMax;
  *merged = std::move(result);
  return true;
}
