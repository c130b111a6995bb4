// Table reads, directory fields, checksums and the composite walk shared by the TrueType font
// downloads.
#include "engine/fonts/truetype_download.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/truetype_font.h"
#include "os/kit/rwbyteorder.h"

namespace truetype_download {
namespace {

// Components start after the contour count and the glyph box.
constexpr uint32_t kGlyphHeaderSize = 10;
// The fields of the metrics tables read, and the sizes that hold them.
constexpr uint32_t kHeadMinimum = 44;
constexpr uint32_t kHheaMetricCount = 34;
// The metric count is a 16-bit field at offset 34, so the table must reach byte 36.
constexpr uint32_t kHheaMinimum = 36;
constexpr uint32_t kMaxpMinimum = 6;

}  // namespace

// The returned data points into the buffer the table owns, so it stays valid only as long as that
// buffer does.
FontTable ReadTable(GTTFont& font, uint32_t index) {
  FontTable table;
  GByteBuffer* buffer = nullptr;
  const uint32_t size = font.GetTable(index, 0, &buffer);
  // Ownership is taken before any check, so the buffer is freed even when the table turns out to
  // be short and is reported as empty.
  table.buffer.reset(buffer);
  if (buffer && buffer->GetData() && size && buffer->GetSize() >= size) {
    table.data = buffer->GetData();
    table.size = size;
  }
  return table;
}

bool MetricsTablesUsable(const FontTable& head, const FontTable& hhea, const FontTable& hmtx, const FontTable& maxp) {
  // The sizes come first because the read of the metric count below relies on hhea being long
  // enough.
  if (head.size < kHeadMinimum || hhea.size < kHheaMinimum || maxp.size < kMaxpMinimum) return false;
  const uint32_t metricCount = ReadBigEndian16(hhea.data + kHheaMetricCount);
  // A long metric takes 4 bytes: a count of 3 needs 12, and an hmtx of 11 bytes gives 11 / 4 = 2
  // and is refused.
  return metricCount != 0 && hmtx.size / 4 >= metricCount;
}

// For n = 10 the power goes 1, 2, 4, 8 and the exponent ends at 3. For n = 0 the loop does not run
// and the answer is 1 and 0.
void PowerOfTwoBelow(uint16_t n, uint16_t* power, uint16_t* exponent) {
  *power = 1;
  *exponent = 0;
  while (uint32_t(*power) * 2 <= n) {
    *power = uint16_t(*power * 2);
    ++*exponent;
  }
}

// The entries borrow the tables' bytes, so the font tables must outlive them. A null table and a
// table of size 0 differ: the first yields an empty record, the second no record at all.
std::vector<TableFileEntry> PrinterTableFile(std::initializer_list<NamedTable> tables) {
  std::vector<TableFileEntry> entries;
  for (const NamedTable& named : tables) {
    TableFileEntry entry;
    // Reads four characters, so a tag must have at least that many; "head" becomes 0x68656164.
    entry.tag = byteorder::LoadBig32(reinterpret_cast<const uint8_t*>(named.tag));
    if (!named.table) {
      entry.kind = TableFileEntry::kEmpty;
    } else if (named.table->size == 0) {
      continue;
    } else {
      entry.data = named.table->data;
      entry.size = named.table->size;
    }
    entries.push_back(entry);
  }
  return entries;
}

uint64_t TableFileSize(const std::vector<TableFileEntry>& entries) {
  // One held table of 10 bytes and one empty record give 12 + 32 + 12 = 56. The 64-bit sum keeps
  // large tables from wrapping, and an apart table counts for its record alone.
  uint64_t size = 12 + 16 * uint64_t(entries.size());
  for (const TableFileEntry& entry : entries) {
    if (entry.kind == TableFileEntry::kHeld) size += (uint64_t(entry.size) + 3) & ~uint64_t(3);
  }
  return size;
}

void AppendTableFile(std::vector<uint8_t>& out, const std::vector<TableFileEntry>& entries, TableFileRecords records) {
  const uint16_t count = uint16_t(entries.size());
  uint16_t power = 1;
  uint16_t exponent = 0;
  PowerOfTwoBelow(count, &power, &exponent);
  byteorder::AppendBig32(out, 0x00010000);
  byteorder::AppendBig16(out, count);
  // With 10 entries the power is 8, so the three search fields are 128, 3 and 160 - 128 = 32.
  byteorder::AppendBig16(out, uint16_t(16 * power));
  byteorder::AppendBig16(out, exponent);
  byteorder::AppendBig16(out, uint16_t(16 * count - 16 * power));
  // The first table starts right behind the records. With two held tables of 10 and 7 bytes the
  // offsets are 44 and 56, and the file ends at 64.
  uint32_t offset = 12 + 16u * count;
  for (const TableFileEntry& entry : entries) {
    byteorder::AppendBig32(out, entry.tag);
    if (entry.kind == TableFileEntry::kEmpty) {
      // Twelve zeros after the 4-byte tag fill up the 16-byte record that the starting offset
      // counts on.
      out.insert(out.end(), 12, 0);
      continue;
    }
    const uint32_t padded = (entry.size + 3u) & ~3u;
    uint32_t checksum = 0;
    if (records.checksums) {
      // An apart table's bytes are not at hand here, so its checksum has to come with the entry.
      checksum = entry.kind == TableFileEntry::kHeld ? Checksum(entry.data, entry.size) : entry.checksum;
    }
    byteorder::AppendBig32(out, checksum);
    byteorder::AppendBig32(out, offset);
    byteorder::AppendBig32(out, records.paddedLengths ? padded : entry.size);
    // Must advance by the same padded size the loop below writes, or later records would point at
    // the wrong bytes.
    if (entry.kind == TableFileEntry::kHeld) offset += padded;
  }
  for (const TableFileEntry& entry : entries) {
    if (entry.kind != TableFileEntry::kHeld) continue;
    out.insert(out.end(), entry.data, entry.data + entry.size);
    out.insert(out.end(), ((entry.size + 3u) & ~3u) - entry.size, 0);
  }
}

uint32_t Checksum(const uint8_t* data, size_t length) { return TrueTypeChecksum(data, length); }

// A contour count below 0 marks a composite, so 0xFFFF read as a signed value is -1 and passes.
// The length is tested first, which keeps the read of the count inside the data.
std::vector<uint16_t> CompositeComponents(const uint8_t* data, uint32_t length) {
  std::vector<uint16_t> components;
  if (!data || length < kGlyphHeaderSize || int16_t(ReadBigEndian16(data)) >= 0) return components;
  for (const GlyphComponent& component : ReadComponentRecords(data, length).components) {
    components.push_back(component.glyph);
  }
  return components;
}

namespace {

// The glyph's program; false when the font gives a length it cannot back with bytes.  A glyph
// without data is one without outline, as the downloads send it.
bool ProgramOf(GTTFont& font, uint16_t glyph, std::vector<uint8_t>* program) {
  program->clear();
  GByteBuffer* buffer = nullptr;
  const uint32_t length = font.GetGlyphData(1, glyph, &buffer);
  std::unique_ptr<GByteBuffer> held(buffer);
  // Tested before the buffer, so a glyph without outline succeeds with an empty program even when
  // no buffer came back.
  if (length == 0) return true;
  if (!held || !held->GetData() || held->GetSize() < length) return false;
  program->assign(held->GetData(), held->GetData() + length);
  return true;
}

}  // namespace

uint16_t PrintableGlyph(GTTFont& font, uint16_t glyph) {
  // A part whose program cannot be read leaves both outputs as they were passed in.
  const GlyphSource glyphs = [&font](uint16_t part, std::vector<uint16_t>* components, uint32_t* points) {
    std::vector<uint8_t> program;
    if (ProgramOf(font, part, &program)) {
      *components = CompositeComponents(program.data(), uint32_t(program.size()));
      *points = SimpleGlyphPointCount(program.data(), uint32_t(program.size()));
    }
  };
  const bool within = ComponentsNestWithinLimit(glyph, glyphs);
  return within ? glyph : 0;
}

bool MergedComposite(GTTFont& font, uint16_t glyph, MergedGlyph* merged) {
  return MergeCompositeGlyph(
      glyph, [&font](uint16_t part, std::vector<uint8_t>* program) { return ProgramOf(font, part, program); }, merged);
}

uint32_t SendGlyphTree(GTTFont& font, uint16_t glyph, uint16_t code, uint16_t componentCode, int depth,
                       const GlyphClaim& claim, const GlyphSender& send) {
  (void)claim(glyph);
  // Collected in the inner block and used after it, so the glyph's program is freed before the
  // recursion loads others.
  std::vector<uint16_t> components;
  uint32_t sent = 0;
  {
    GByteBuffer* buffer = nullptr;
    const uint32_t length = font.GetGlyphData(1, glyph, &buffer);
    std::unique_ptr<GByteBuffer> program(buffer);
    const uint8_t* data = program && program->GetData() && program->GetSize() >= length ? program->GetData() : nullptr;
    // The sender is called even when the program could not be read, with null and 0, so it decides
    // what to do about such a glyph.
    sent = send(glyph, code, data, data ? length : 0);
    // At depth 0 the glyph is still sent, but its components are not followed; a depth of 1 sends
    // the glyph and its direct components.
    if (data && depth > 0) components = CompositeComponents(data, length);
  }
  for (uint16_t component : components) {
    // The claim made here decides; the repeated claim at the start of the nested call has its
    // answer ignored. If A names B and B names A, A is already claimed when B is walked, so the
    // walk ends.
    if (!claim(component)) continue;
    sent += SendGlyphTree(font, component, componentCode, componentCode, depth - 1, claim, send);
  }
  return sent;
}

}  // namespace truetype_download
