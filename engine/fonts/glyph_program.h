// The checks a glyph program read from a font's "glyf" table passes before it is handed on: the
// program is outside input that goes to a printer as it stands (a soft font's character, a
// Type 42 glyph string), and a printer rejects a whole job for one glyph it cannot read.
#pragma once

#include "os/base/composite_rule.h"

#include <cstdint>
#include <functional>
#include <vector>

// The component flags of a composite glyph, as the TrueType format numbers them.
namespace composite_glyph {
constexpr uint16_t kArgumentsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
constexpr uint16_t kArgumentsAreOffsets = 0x0002;
constexpr uint16_t kHaveInstructions = 0x0100;
constexpr uint16_t kScaledOffset = 0x0800;
constexpr uint16_t kUnscaledOffset = 0x1000;
// Composites nest this many levels at most (composite_rule.h).  Preparing a glyph and every
// download stop at the same level, so a composite deeper than this is refused whole rather than
// reaching a printer with components it never got.
constexpr int kMaxDepth = composite_rule::kMaxDepth;
}  // namespace composite_glyph

// A glyph program's header (numberOfContours and the bounding box), and the point flags of a
// simple glyph, as the TrueType format numbers them.
namespace simple_glyph {
constexpr uint32_t kHeaderSize = 10;
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;
}  // namespace simple_glyph

// One component record of a composite glyph: its flags and the glyph it names.
struct GlyphComponent {
  uint16_t flags = 0;
  uint16_t glyph = 0;
};

// The component records of a composite program (its contour count below 0, which the caller
// has checked), read from behind the glyph header, each sized by its flags: two or four argument
// bytes, then a scale of two, four or eight bytes.
struct ComponentRecords {
  // Every record that lies wholly inside the program, in order.
  std::vector<GlyphComponent> components;
  // The last record read says that no more follow, and lies inside the program.
  bool complete = false;
  // The offset just past the last whole record.
  uint32_t end = 0;
};
ComponentRecords ReadComponentRecords(const uint8_t* program, uint32_t length);

// A simple glyph's outline: the index of each contour's last point, and each point's flag and
// coordinates in font units (the deltas summed).
struct SimpleGlyphPoints {
  std::vector<uint16_t> contourEnds;
  std::vector<uint8_t> flags;
  std::vector<int32_t> xs;
  std::vector<int32_t> ys;
};

// Reads a simple program (its contour count of 0 or more, which the caller has checked) by the
// TrueType rules, each field checked against the program's length before it is read: the
// contour ends, which rise, the instructions, then the flags with their repeats and the x and
// y coordinates they call for.  False when something does not fit.  With `points` null it only
// checks, without a copy of the outline.
bool ReadSimpleGlyph(const uint8_t* program, uint32_t length, SimpleGlyphPoints* points);

// True when the program reads wholly inside its `length` bytes by the TrueType rules: a simple
// glyph's contour ends rise, and its instructions, flags and coordinates fit; a composite's
// component records fit, each names a glyph below `glyphCount` (0: the count is not known and
// any index passes), and its instructions fit.  An empty program (a glyph without outline) is
// well formed.
bool IsWellFormedGlyphProgram(const uint8_t* program, uint32_t length, uint32_t glyphCount);

// Gives the component glyphs of a glyph, in order: none for a simple glyph or one that cannot be
// read.
using ComponentSource = std::function<void(uint16_t glyph, std::vector<uint16_t>* components)>;

// True when the glyph meets the composite rule (composite_rule.h): its components nest no more
// than composite_glyph::kMaxDepth levels below it, none leads back to a glyph above it, and it
// expands to no more than composite_rule::kMostInstances instances.  Each glyph is read once, so
// a composite whose components share parts costs no more than its distinct glyphs.
bool ComponentsNestWithinLimit(uint16_t glyph, const ComponentSource& components);

// Gives the component glyphs of a glyph, in order, and a simple glyph's points (its last
// contour's end and one; 0 for a composite or a glyph that cannot be read).
using GlyphSource = std::function<void(uint16_t glyph, std::vector<uint16_t>* components, uint32_t* points)>;

// As above, and the glyph's expanded outline holds no more than composite_rule::kMostPoints
// points, each instance's counted.
bool ComponentsNestWithinLimit(uint16_t glyph, const GlyphSource& glyphs);

// The points of a simple glyph program: its last contour's end and one; 0 for a composite, a
// glyph without contours or a program too short to say.
uint32_t SimpleGlyphPointCount(const uint8_t* program, uint32_t length);
