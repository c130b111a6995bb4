// The walk over a glyph program that says whether it can be read: the simple glyph's contour
// ends, instructions, flags and coordinates, or the composite's component records, each checked
// against the program's length before it is read.
#include "engine/fonts/glyph_program.h"

#include "engine/fonts/big_endian.h"

namespace {

using namespace simple_glyph;

// Bytes one coordinate of a point takes for its flag: a short value 1, a repeated one none.
uint32_t CoordinateBytes(uint8_t flags, uint8_t shortBit, uint8_t sameBit) {
  if (flags & shortBit) return 1;
  return (flags & sameBit) ? 0 : 2;
}

bool CompositeGlyphFits(const uint8_t* program, uint32_t length, uint32_t glyphCount) {
  const ComponentRecords records = ReadComponentRecords(program, length);
  if (!records.complete) return false;
  bool instructions = false;
  for (const GlyphComponent& component : records.components) {
    if (glyphCount != 0 && component.glyph >= glyphCount) return false;
    instructions = instructions || (component.flags & composite_glyph::kHaveInstructions) != 0;
  }
  if (!instructions) return true;
  const uint64_t at = records.end;
  if (at + 2 > length) return false;
  return at + 2 + ReadBigEndian16(program + at) <= length;
}

}  // namespace

bool ComponentsNestWithinLimit(uint16_t glyph, const ComponentSource& components) {
  std::vector<uint16_t> named;
  const auto componentsOf = [&](uint32_t part, std::vector<uint32_t>* out) {
    named.clear();
    components(uint16_t(part), &named);
    out->assign(named.begin(), named.end());
  };
  return composite_rule::Within(glyph, componentsOf);
}

bool ComponentsNestWithinLimit(uint16_t glyph, const GlyphSource& glyphs) {
  std::vector<uint16_t> named;
  const auto componentsOf = [&](uint32_t part, std::vector<uint32_t>* out, uint32_t* points) {
    named.clear();
    glyphs(uint16_t(part), &named, points);
    out->assign(named.begin(), named.end());
  };
  return composite_rule::Within(glyph, componentsOf);
}

uint32_t SimpleGlyphPointCount(const uint8_t* program, uint32_t length) {
  if (!program || length < kHeaderSize) return 0;
  const uint32_t contours = ReadBigEndian16(program);
  if (contours == 0 || (contours & 0x8000u) || kHeaderSize + 2ull * contours > length) return 0;
  return uint32_t(ReadBigEndian16(program + kHeaderSize + 2 * (contours - 1))) + 1;
}

bool IsWellFormedGlyphProgram(const uint8_t* program, uint32_t length, uint32_t glyphCount) {
  if (length == 0) return true;
  if (!program || length < kHeaderSize) return false;
  const auto contours = static_cast<int16_t>(ReadBigEndian16(program));
  if (contours < 0) return CompositeGlyphFits(program, length, glyphCount);
  // A header alone is a glyph without outline, as some fonts write their spaces.
  if (contours == 0 && length < kHeaderSize + 2) return true;
  return ReadSimpleGlyph(program, length, nullptr);
}

bool ReadSimpleGlyph(const uint8_t* program, uint32_t length, SimpleGlyphPoints* points) {
  if (!program || length < kHeaderSize) return false;
  const uint32_t contours = ReadBigEndian16(program);
  if (contours & 0x8000u) return false;
  // The contour ends, then the instruction length.
  uint64_t at = kHeaderSize + 2ull * contours;
  if (at + 2 > length) return false;
  if (points) {
    *points = SimpleGlyphPoints();
    points->contourEnds.reserve(contours);
  }
  uint32_t count = 0;
  for (uint32_t i = 0; i < contours; ++i) {
    const uint16_t end = ReadBigEndian16(program + kHeaderSize + 2 * i);
    // Each contour ends after the one before it; the last end counts the points.
    if (i > 0 && end < count) return false;
    count = uint32_t(end) + 1;
    if (points) points->contourEnds.push_back(end);
  }
  at += 2 + ReadBigEndian16(program + at);
  if (at > length) return false;
  // The flags, one a point with runs of repeats; then the x and the y coordinates they call for.
  uint64_t xBytes = 0;
  uint64_t yBytes = 0;
  if (points) points->flags.reserve(count);
  for (uint32_t point = 0; point < count;) {
    if (at >= length) return false;
    const uint8_t flags = program[at++];
    uint32_t run = 1;
    if (flags & kRepeat) {
      if (at >= length) return false;
      run += program[at++];
    }
    if (run > count - point) return false;
    xBytes += uint64_t(run) * CoordinateBytes(flags, kXShort, kXSameOrPositive);
    yBytes += uint64_t(run) * CoordinateBytes(flags, kYShort, kYSameOrPositive);
    if (points) points->flags.insert(points->flags.end(), run, flags);
    point += run;
  }
  if (at + xBytes + yBytes > length) return false;
  if (!points) return true;
  // Every coordinate byte lies inside the program, as the sums above show.
  for (int axis = 0; axis < 2; ++axis) {
    const uint8_t shortBit = axis == 0 ? kXShort : kYShort;
    const uint8_t sameBit = axis == 0 ? kXSameOrPositive : kYSameOrPositive;
    std::vector<int32_t>& values = axis == 0 ? points->xs : points->ys;
    values.reserve(count);
    int32_t value = 0;
    for (uint8_t flags : points->flags) {
      if (flags & shortBit) {
        const int32_t delta = program[at++];
        value += (flags & sameBit) ? delta : -delta;
      } else if (!(flags & sameBit)) {
        value += static_cast<int16_t>(ReadBigEndian16(program + at));
        at += 2;
      }
      values.push_back(value);
    }
  }
  return true;
}

ComponentRecords ReadComponentRecords(const uint8_t* program, uint32_t length) {
  using namespace composite_glyph;
  ComponentRecords records;
  if (!program) return records;
  for (uint64_t at = kHeaderSize; at + 4 <= length;) {
    const uint16_t flags = ReadBigEndian16(program + at);
    uint64_t next = at + 4 + ((flags & kArgumentsAreWords) ? 4 : 2);
    if (flags & kHaveScale) {
      next += 2;
    } else if (flags & kHaveXYScale) {
      next += 4;
    } else if (flags & kHaveTwoByTwo) {
      next += 8;
    }
    if (next > length) break;
    records.components.push_back({flags, ReadBigEndian16(program + at + 2)});
    records.end = uint32_t(next);
    if (!(flags & kMoreComponents)) {
      records.complete = true;
      break;
    }
    at = next;
  }
  return records;
}
