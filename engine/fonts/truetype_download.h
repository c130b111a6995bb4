// What every generator that sends TrueType fonts to a printer needs of a font: whole tables read
// with their sizes checked, the search fields of a table directory, table checksums, and the walk
// over a glyph and the components of a composite glyph.  The tables are outside input: a table
// that cannot be read whole counts as missing, and component records are only followed while
// they lie wholly inside their glyph's program.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/fonts/merged_glyph.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class GTTFont;

namespace truetype_download {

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

// One table of a table file the generators build from a font's tables.  A held table brings its
// bytes; an empty one is a record of checksum, offset and length 0 (the "gdir" of a PCL font); a
// table sent apart has a record with its own checksum and length at the offset where it follows
// the held tables, and its bytes are the caller's to send.
struct TableFileEntry {
  enum Kind { kHeld, kEmpty, kApart };
  Kind kind = kHeld;
  uint32_t tag = 0;
  const uint8_t* data = nullptr;  // held tables
  uint32_t size = 0;              // held and apart tables
  uint32_t checksum = 0;          // apart tables
};

// What the records of a table file give: each table's checksum or 0 (a printer that takes the
// tables as they are), and its length rounded up to whole 32-bit words or its own length.
struct TableFileRecords {
  bool checksums = true;
  bool paddedLengths = true;
};

// A font table under the tag a printer font's table file gives it; a null table stands for an
// empty record.
struct NamedTable {
  const char* tag;
  const FontTable* table;
};

// The entries of a printer font's table file in the order given, leaving out the tables the font
// lacks.
std::vector<TableFileEntry> PrinterTableFile(std::initializer_list<NamedTable> tables);

// The size of the table file of the entries: the offset table, a record each and the held
// tables, each padded to whole 32-bit words.
uint64_t TableFileSize(const std::vector<TableFileEntry>& entries);

// Appends the table file: the offset table (version 1.0, the count and its search fields), a
// 16-byte record per entry in the order given with offsets from the file's start, then the held
// tables in the same order, each padded with zeros to whole 32-bit words.  An apart table must
// come after every held one.
void AppendTableFile(std::vector<uint8_t>& out, const std::vector<TableFileEntry>& entries, TableFileRecords records);

// The sum of the big-endian 32-bit words of the data, the last word padded with zeros.
uint32_t Checksum(const uint8_t* data, size_t length);

// The component glyphs a glyph program names, in order: none for a simple glyph (a contour count
// of 0 or more) and only records that lie wholly inside the program.
std::vector<uint16_t> CompositeComponents(const uint8_t* data, uint32_t length);

// The glyph a printer is sent for a glyph: the glyph itself, or glyph 0, the font's missing
// glyph, when it breaks the composite rule (composite_rule.h): components nested deeper than
// composite_glyph::kMaxDepth, leading back to it, or expanding to more instances than
// composite_rule::kMostInstances or more points than composite_rule::kMostPoints.  No printer is asked to build such a
// glyph, and the host draws it as the missing glyph too, so the page shows the same wherever the text is rendered.
uint16_t PrintableGlyph(GTTFont& font, uint16_t glyph);

// The composite glyph merged into one simple glyph (merged_glyph.h); false for a simple glyph or
// one that cannot be merged.
bool MergedComposite(GTTFont& font, uint16_t glyph, MergedGlyph* merged);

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
