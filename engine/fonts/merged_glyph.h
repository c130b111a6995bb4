// A composite glyph made one simple glyph: the contours of every component, placed and turned
// as the composite's records say, in one program.  A printer that places a character by the left
// side bearing its header gives does so for a simple glyph; not every printer does for a
// composite, which then lands off its place.  Sent merged, a composite needs none of its
// components on the printer either.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Gives a glyph's program from the font's "glyf" table; false when the font cannot give it.  An
// empty program is a glyph without outline.
using GlyphProgramSource = std::function<bool(uint16_t glyph, std::vector<uint8_t>* program)>;

struct MergedGlyph {
  // The simple glyph: the contours, their points' flags and coordinates, no instructions (the
  // composite's hints were written for its components' points, and the printer fills the
  // outline as designed).
  std::vector<uint8_t> program;
  // How far the merged glyph's box stands from the box the composite's header gives, in font
  // units: its left edge to the right (the amount to add to the glyph's left side bearing) and
  // its top edge downwards (to add to its top side bearing), so that the origin stays where the
  // font's metrics put it.
  int32_t leftShift = 0;
  int32_t topShift = 0;
};

// Merges the composite glyph.  False when the glyph is not a composite or cannot be merged:
// a program that cannot be read, components nested deeper than composite_glyph::kMaxDepth or
// named more often than composite_rule::kMostInstances allows, a component anchored to a point
// it lacks, or an outline beyond what a simple glyph can hold (65535 points, 16-bit coordinates,
// and points no more than 32,767 units from the one before).
bool MergeCompositeGlyph(uint16_t glyph, const GlyphProgramSource& programs, MergedGlyph* merged);
