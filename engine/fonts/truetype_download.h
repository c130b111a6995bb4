// What every generator that sends TrueType fonts to a printer needs of a font: whole tables read
// with their sizes checked, the search fields of a table directory, table checksums, and the walk
// over a glyph and the components of a composite glyph.  The tables are outside input: a table
// that cannot be read whole counts as missing, and component records are only followed while
// they lie wholly inside their glyph's program.
#pragma once

#include "engine/core/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GTTFont;

namespace truetype_download {

// Composite glyphs nest this deep at most; deeper components are not sent.
constexpr int kMaxComponentDepth = 8;

// A whole table of a font, in a buffer of its own; `size` 0 when the font lacks it.
struct FontTable {
  std::unique_ptr<GByteBuffer> buffer;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // The size rounded up to whole 32-bit words, as a font file lays tables out.
  uint32_t Padded() const { return (size + 3u) & ~3u; }
};

// The table by its index (GTTTable); empty when the font cannot give it whole.
FontTable ReadTable(GTTFont& font, uint32_t index);

// Whether head, hhea, hmtx and maxp hold what a printer scales glyphs with: head to its font box,
// hhea to its long-metric count, maxp to its glyph count, and hmtx every long metric hhea
// announces.  A short table counts as missing.
bool MetricsTablesUsable(const FontTable& head, const FontTable& hhea, const FontTable& hmtx, const FontTable& maxp);

// The largest power of 2 not above n (n >= 1) and its exponent: a table directory's search
// range is 16 times the power, its entry selector the exponent.
void PowerOfTwoBelow(uint16_t n, uint16_t* power, uint16_t* exponent);

// The sum of the big-endian 32-bit words of the data, the last word padded with zeros.
uint32_t Checksum(const uint8_t* data, size_t length);

// The component glyphs a glyph program names, in order: none for a simple glyph (a contour count
// of 0 or more) and only records that lie wholly inside the program.
std::vector<uint16_t> CompositeComponents(const uint8_t* data, uint32_t length);

// Marks a glyph as sent; answers false when it already was.
using GlyphClaim = std::function<bool(uint16_t glyph)>;
// Sends a glyph's program (null and 0 when the font cannot give it) under the code; answers the
// bytes sent.
using GlyphSender = std::function<uint32_t(uint16_t glyph, uint16_t code, const uint8_t* data, uint32_t length)>;

// Sends the glyph under the code and then every component not yet claimed under `componentCode`,
// depth first, at most `depth` levels down.  The glyph is claimed before its components are
// looked at, so a composite that names itself, or a cycle of them, ends.  Answers the bytes sent.
uint32_t SendGlyphTree(GTTFont& font, uint16_t glyph, uint16_t code, uint16_t componentCode, int depth,
                       const GlyphClaim& claim, const GlyphSender& send);

}  // namespace truetype_download
