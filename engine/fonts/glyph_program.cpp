// The walk over a glyph program that says whether it can be read: the simple glyph's contour
// ends, instructions, flags and coordinates, or the composite's component records, each checked
// against the program's length before it is read.
#include "engine/fonts/glyph_program.h"

#include "engine/fonts/big_endian.h"

#include <algorithm>
#include <unordered_map>

namespace {

using namespace simple_glyph;

// Bytes one coordinate of a point takes for its flag: a short value 1, a repeated one none.
uint32_t CoordinateBytes(uint8_t flags, uint8_t shortBit, uint8_t sameBit) {
  if (flags & shortBit) return 1;
  return (flags & sameBit) ? 0 : 2;
}

bool SimpleGlyphFits(const uint8_t* program, uint32_t length, uint32_t contours) {
  // The contour ends, then the instruction length.
  uint64_t at = kHeaderSize + 2ull * contours;
  if (at + 2 > length) return false;
  uint32_t points = 0;
  for (uint32_t i = 0; i < contours; ++i) {
    const uint32_t end = ReadBigEndian16(program + kHeaderSize + 2 * i);
    // Each contour ends after the one before it; the last end counts the points.
    if (i > 0 && end < points) return false;
    points = end + 1;
  }
  at += 2 + ReadBigEndian16(program + at);
  if (at > length) return false;
  // The flags, one a point with runs of repeats; then the x and the y coordinates they call for.
  uint64_t xBytes = 0;
  uint64_t yBytes = 0;
  for (uint32_t point = 0; point < points;) {
    if (at >= length) return false;
    const uint8_t flags = program[at++];
    uint32_t count = 1;
    if (flags & kRepeat) {
      if (at >= length) return false;
      count += program[at++];
    }
    if (count > points - point) return false;
    xBytes += uint64_t(count) * CoordinateBytes(flags, kXShort, kXSameOrPositive);
    yBytes += uint64_t(count) * CoordinateBytes(flags, kYShort, kYSameOrPositive);
    point += count;
  }
  return at + xBytes + yBytes <= length;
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

constexpr int kTooDeep = composite_glyph::kMaxDepth + 1;

// The levels of components below the glyph (0 for a simple one), or kTooDeep when they nest
// deeper than the limit or lead back to a glyph above.  `known` holds the levels of the glyphs
// walked, and kTooDeep for those still being walked, so that a component leading back to one of
// them ends the walk; the depth bounds the recursion whatever the font says.
int ComponentLevels(uint16_t glyph, int depth, const ComponentSource& source,
                    std::unordered_map<uint16_t, int>& known) {
  if (depth > composite_glyph::kMaxDepth) return kTooDeep;
  const auto found = known.find(glyph);
  if (found != known.end()) return found->second;
  known[glyph] = kTooDeep;
  std::vector<uint16_t> components;
  source(glyph, &components);
  int levels = 0;
  for (uint16_t component : components) {
    const int below = ComponentLevels(component, depth + 1, source, known);
    if (below + 1 > composite_glyph::kMaxDepth) return kTooDeep;
    levels = std::max(levels, below + 1);
  }
  return known[glyph] = levels;
}

}  // namespace

bool ComponentsNestWithinLimit(uint16_t glyph, const ComponentSource& components) {
  std::unordered_map<uint16_t, int> known;
  return ComponentLevels(glyph, 0, components, known) <= composite_glyph::kMaxDepth;
}

bool IsWellFormedGlyphProgram(const uint8_t* program, uint32_t length, uint32_t glyphCount) {
  if (length == 0) return true;
  if (!program || length < kHeaderSize) return false;
  const auto contours = static_cast<int16_t>(ReadBigEndian16(program));
  if (contours < 0) return CompositeGlyphFits(program, length, glyphCount);
  // A header alone is a glyph without outline, as some fonts write their spaces.
  if (contours == 0 && length < kHeaderSize + 2) return true;
  return SimpleGlyphFits(program, length, static_cast<uint32_t>(contours));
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
