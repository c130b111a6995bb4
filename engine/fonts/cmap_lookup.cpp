// Character-map and vertical-substitution look-ups over bounds-checked font bytes.
#include "engine/fonts/cmap_lookup.h"

#include "engine/fonts/big_endian.h"

namespace cmaplookup {

namespace {

// A view of font bytes whose reads fail instead of leaving the range.
class Span {
 public:
  // Null data gets length 0, so every read from such a span fails whatever length was passed.
  Span(const uint8_t* data, uint32_t length) : data_(data), length_(data ? length : 0) {}
  uint32_t Length() const { return length_; }
  // Compares by subtraction, since `at + size` could wrap: at 0xFFFFFFFF with size 2 would come
  // out as 1 and seem to fit.
  bool Has(uint32_t at, uint32_t size) const { return at <= length_ && size <= length_ - at; }
  bool Read16(uint32_t at, uint16_t* value) const {
    if (!Has(at, 2)) return false;
    *value = ReadBigEndian16(data_ + at);
    return true;
  }
  bool Read32(uint32_t at, uint32_t* value) const {
    if (!Has(at, 4)) return false;
    *value = ReadBigEndian32(data_ + at);
    return true;
  }
  // The part from `at` to `at + size`, clipped to this span.
  Span Sub(uint32_t at, uint32_t size) const {
    if (at > length_) return Span(nullptr, 0);
    return Span(data_ + at, size < length_ - at ? size : length_ - at);
  }

 private:
  const uint8_t* data_;
  uint32_t length_;
};

// Encoding ids on platform 3 in order of preference, for a text encoding; the list ends at 0xFFFF.
const uint16_t* PreferenceOf(uint32_t encoding) {
  // The position in a list is the rank that RankOf gives. The lists for encodings 17 to 23 fall
  // back on id 1, the only entry of the default list.
  static const uint16_t kSymbol[] = {0, 0xFFFF};
  static const uint16_t kShiftJis[] = {2, 1, 0xFFFF};
  static const uint16_t kPrc[] = {3, 1, 0xFFFF};
  static const uint16_t kWansung[] = {5, 1, 0xFFFF};
  static const uint16_t kJohab[] = {6, 1, 0xFFFF};
  static const uint16_t kBig5[] = {4, 1, 0xFFFF};
  static const uint16_t kUnicode[] = {1, 0xFFFF};
  switch (encoding) {
    case 3:
      return kSymbol;
    case 17:
      return kShiftJis;
    case 18:
    case 19:
      return kPrc;
    case 20:
    case 21:
      return kWansung;
    case 22:
      return kJohab;
    case 23:
      return kBig5;
    default:
      return kUnicode;
  }
}

// The place of an encoding id in the list; ids not in it stand after every listed one.
uint32_t RankOf(const uint16_t* preference, uint16_t id) {
  // With the list {2, 1, 0xFFFF}, id 2 has rank 0, id 1 has rank 1 and any other id has rank 2.
  uint32_t rank = 0;
  for (; preference[rank] != 0xFFFF; ++rank) {
    if (preference[rank] == id) return rank;
  }
  return rank;
}

// A subtable of format 2 or 4 as far as its own length and the table allow.
Span SubtableAt(const Span& cmap, uint32_t offset) {
  uint16_t length = 0;
  // The first test keeps `offset + 2` from wrapping round to the start of the table. A length
  // field that is too large is clipped by Sub; one that is too small makes later reads in the
  // subtable fail.
  if (offset > 0xFFFFFFFFu - 2 || !cmap.Read16(offset + 2, &length)) return Span(nullptr, 0);
  return cmap.Sub(offset, length);
}

// The unit count is read at byte 68 and the glyph pairs begin at byte 76; the bytes between are
// not looked at.
constexpr uint32_t kMortHeader = 68;
constexpr uint32_t kMortPairs = 76;

// The fixed part of a usable "mort": one chain of three features and one non-contextual
// vertical subtable with a single-table lookup of 4-byte units.
bool MortHeaderMatches(const Span& mort) {
  // Each entry is a byte offset and the value required there. Every field listed must match
  // exactly, so a table with a second chain or another feature layout is refused as a whole. Bytes
  // 12 to 15 and 56 to 57 are not compared.
  const uint32_t expected32[][2] = {{0, 0x00010000}, {4, 1},           {8, 1},  {24, 1}, {28, 0xFFFFFFFF},
                                    {36, 0},         {40, 0xFFFFFFFE}, {48, 0}, {52, 0}, {60, 1}};
  const uint16_t expected16[][2] = {{16, 3}, {18, 1}, {20, 3},      {22, 0}, {32, 3}, {34, 1},
                                    {44, 8}, {46, 0}, {58, 0x8004}, {64, 6}, {66, 4}};
  for (const auto& field : expected32) {
    uint32_t value = 0;
    if (!mort.Read32(field[0], &value) || value != field[1]) return false;
  }
  for (const auto& field : expected16) {
    uint16_t value = 0;
    if (!mort.Read16(field[0], &value) || value != field[1]) return false;
  }
  return mort.Has(0, kMortHeader);
}

// The coverage index of a glyph, or false when the glyph is not covered or the table is bad.
bool CoverageIndex(const Span& gsub, uint32_t at, uint16_t glyph, uint32_t* index, bool* bad) {
  uint16_t format = 0;
  uint16_t count = 0;
  // The comma expression sets the flag and returns false. The caller needs the difference: a bad
  // table ends its search, while a glyph that is merely not covered sends it on to the next
  // subtable.
  if (!gsub.Read16(at, &format) || !gsub.Read16(at + 2, &count)) return *bad = true, false;
  if (format == 1) {
    // Testing the whole array here means the reads in the loop cannot fail, so their results are
    // ignored.
    if (!gsub.Has(at + 4, 2u * count)) return *bad = true, false;
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t covered = 0;
      (void)gsub.Read16(at + 4 + 2 * i, &covered);
      if (covered == glyph) return *index = i, true;
    }
    return false;
  }
  if (format == 2) {
    if (!gsub.Has(at + 4, 6u * count)) return *bad = true, false;
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t start = 0;
      uint16_t end = 0;
      uint16_t startIndex = 0;
      (void)gsub.Read16(at + 4 + 6 * i, &start);
      (void)gsub.Read16(at + 6 + 6 * i, &end);
      (void)gsub.Read16(at + 8 + 6 * i, &startIndex);
      // A range gives consecutive indices from startIndex: with start 100, end 109 and startIndex
      // 20, glyph 103 has index 23.
      if (glyph >= start && glyph <= end) return *index = startIndex + uint32_t(glyph - start), true;
    }
    return false;
  }
  return *bad = true, false;
}

}  // namespace

void SelectSubtable(const uint8_t* data, uint32_t length, uint32_t encoding, GCmapChoice* out) {
  if (!out) return;
  *out = GCmapChoice();
  const Span cmap(data, length);
  uint16_t records = 0;
  // The result was reset above, so every early return leaves `found` at 0.
  if (!cmap.Read16(2, &records)) return;
  const uint16_t* preference = PreferenceOf(encoding);
  uint32_t takenRecord = 0;
  uint32_t takenRank = 0;
  bool taken = false;
  for (uint32_t i = 0; i < records; ++i) {
    // Records are 8 bytes each after a 4-byte header: platform, id, then the 32-bit offset of the
    // subtable. Record 2 starts at byte 20.
    const uint32_t at = 4 + 8 * i;
    uint16_t platform = 0;
    uint16_t id = 0;
    // Records past the end of the table are not there, whatever the count says.
    if (!cmap.Read16(at, &platform) || !cmap.Read16(at + 2, &id) || !cmap.Has(at, 8)) break;
    if (platform != 3) continue;
    const uint32_t rank = RankOf(preference, id);
    // The first record of the best rank wins. For encoding 17, an unlisted id (rank 2) is taken if
    // it comes first, gives way to id 1 (rank 1), and id 2 (rank 0) ends the search. An unlisted
    // id therefore still serves when nothing better exists.
    if (!taken || rank < takenRank) {
      taken = true;
      takenRecord = at;
      takenRank = rank;
    }
    if (takenRank == 0) break;
  }
  if (!taken) return;
  uint32_t offset = 0;
  uint16_t format = 0;
  (void)cmap.Read32(takenRecord + 4, &offset);
  // This proves only that the two format bytes are inside the table; the look-ups test the rest of
  // the subtable themselves.
  if (!cmap.Read16(offset, &format)) return;
  out->found = 1;
  out->format = format;
  out->offset = offset;
  (void)cmap.Read16(takenRecord, &out->platform);
  (void)cmap.Read16(takenRecord + 2, &out->encoding);
}

uint16_t LookUp(const uint8_t* cmap, uint32_t length, uint32_t offset, uint32_t code) {
  uint16_t format = 0;
  if (!Span(cmap, length).Read16(offset, &format)) return 0;
  if (format == 2) return LookUpHighByte(cmap, length, offset, code);
  if (format == 4) return LookUpSegments(cmap, length, offset, code);
  return 0;
}

uint16_t LookUpHighByte(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t code) {
  const Span table = SubtableAt(Span(data, length), offset);
  if (code > 0xFFFF) return 0;
  const uint32_t high = code >> 8;
  const uint32_t low = code & 0xFF;
  uint16_t key = 0;
  if (!table.Read16(6 + 2 * high, &key)) return 0;
  // A key is eight times the index of its subheader, and the subheaders follow the 256 two-byte
  // keys. Key 16 gives subheader 2 at 518 + 16 = 534. Codes below 0x100 use subheader 0 whatever
  // the key says.
  const uint32_t subheader = (code < 0x100 ? 0u : key / 8u);
  const uint32_t at = 6 + 512 + 8 * subheader;
  uint16_t firstCode = 0;
  uint16_t entryCount = 0;
  uint16_t idDelta = 0;
  uint16_t idRangeOffset = 0;
  if (!table.Read16(at, &firstCode) || !table.Read16(at + 2, &entryCount) || !table.Read16(at + 4, &idDelta) ||
      !table.Read16(at + 6, &idRangeOffset)) {
    return 0;
  }
  // The first test keeps the unsigned subtraction from wrapping; the second limits the low byte to
  // the entryCount codes from firstCode on.
  if (low < firstCode || low - firstCode >= entryCount) return 0;
  // idRangeOffset counts from its own place in the subheader.
  uint16_t glyph = 0;
  // With the subheader at 534, idRangeOffset 100 and a low byte 5 above firstCode, the glyph is
  // read at 534 + 6 + 100 + 10 = 650. A stored 0 means no glyph and must return before idDelta is
  // added, or it would turn into some other glyph.
  if (!table.Read16(at + 6 + idRangeOffset + 2 * (low - firstCode), &glyph) || glyph == 0) return 0;
  return static_cast<uint16_t>(glyph + idDelta);
}

uint16_t LookUpSegments(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t code) {
  const Span table = SubtableAt(Span(data, length), offset);
  if (code > 0xFFFF) return 0;
  uint16_t segCountX2 = 0;
  if (!table.Read16(6, &segCountX2)) return 0;
  // The field holds twice the segment count. The four arrays follow each other, with two bytes
  // skipped after the ends: for 2 segments the ends are at 14, the starts at 20, the deltas at 24
  // and the range offsets at 28.
  const uint32_t segments = segCountX2 / 2u;
  const uint32_t ends = 14;
  const uint32_t starts = ends + 2 * segments + 2;
  const uint32_t deltas = starts + 2 * segments;
  const uint32_t rangeOffsets = deltas + 2 * segments;
  // One test covers all four arrays, so the reads of their entries below need no check of their
  // own.
  if (segments == 0 || !table.Has(ends, rangeOffsets + 2 * segments - ends)) return 0;
  auto endOf = [&](uint32_t i) {
    uint16_t end = 0;
    (void)table.Read16(ends + 2 * i, &end);
    return end;
  };
  uint32_t i = 0;
  // Smaller tables skip the binary search and are scanned from segment 0 by the loop after it.
  if (segments >= 8) {
    // The first segment whose end is not below the code: binary search, then a linear step
    // for tables whose ends are not quite in order.
    uint32_t low = 0;
    uint32_t high = segments;
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (endOf(middle) < code) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    i = low;
  }
  while (i < segments && endOf(i) < code) ++i;
  if (i == segments) return 0;
  uint16_t start = 0;
  uint16_t delta = 0;
  uint16_t rangeOffset = 0;
  (void)table.Read16(starts + 2 * i, &start);
  (void)table.Read16(deltas + 2 * i, &delta);
  (void)table.Read16(rangeOffsets + 2 * i, &rangeOffset);
  // The segment was chosen by its end alone, so a code in the gap before its start has no glyph.
  if (code < start) return 0;
  // The sum is taken modulo 65536, so a delta can lower the value: code 0x41 with delta 0xFFE3
  // gives glyph 36.
  if (rangeOffset == 0) return static_cast<uint16_t>(code + delta);
  uint16_t glyph = 0;
  // The range offset counts from its own place in the array. With that array at 28, segment 0,
  // range offset 4 and a code 3 above the start, the glyph is read at 28 + 4 + 6 = 38. As in
  // format 2, a stored 0 is returned without the delta.
  if (!table.Read16(rangeOffsets + 2 * i + rangeOffset + 2 * (code - start), &glyph) || glyph == 0) return 0;
  return static_cast<uint16_t>(glyph + delta);
}

uint16_t VerticalFromMort(const uint8_t* data, uint32_t length, uint16_t glyph) {
  const Span mort(data, length);
  uint16_t units = 0;
  if (mort.Length() <= kMortPairs || !MortHeaderMatches(mort) || !mort.Read16(kMortHeader, &units)) return glyph;
  // All pairs the count promises must be inside the table, or the glyph comes back unchanged
  // without any search.
  if (!mort.Has(kMortPairs, 4u * units)) return glyph;
  for (uint32_t i = 0; i < units; ++i) {
    uint16_t from = 0;
    uint16_t to = 0;
    (void)mort.Read16(kMortPairs + 4 * i, &from);
    (void)mort.Read16(kMortPairs + 4 * i + 2, &to);
    if (from == glyph) return to;
  }
  return glyph;
}

// Follows the table from the feature list to the first "vert" feature, through its lookup indices
// to the lookups, and from their subtables to the coverage. The script list is not consulted. The
// first subtable that covers the glyph decides the result.
uint16_t VerticalFromGsub(const uint8_t* data, uint32_t length, uint16_t glyph) {
  const Span gsub(data, length);
  uint32_t version = 0;
  uint16_t featureList = 0;
  uint16_t lookupList = 0;
  if (length <= 9 || !gsub.Read32(0, &version) || (version != 0x00010000 && version != 0x00001000) ||
      !gsub.Read16(6, &featureList) || !gsub.Read16(8, &lookupList)) {
    return glyph;
  }
  uint16_t features = 0;
  // Counts are tested whole against the table, not only as far as the search gets.
  if (!gsub.Read16(featureList, &features) || !gsub.Has(featureList + 2u, 6u * features)) return glyph;
  uint32_t feature = 0;
  bool found = false;
  for (uint32_t i = 0; i < features && !found; ++i) {
    const uint32_t record = featureList + 2u + 6u * i;
    uint32_t tag = 0;
    uint16_t featureOffset = 0;
    if (!gsub.Read32(record, &tag) || !gsub.Read16(record + 4, &featureOffset)) return glyph;
    if (tag == TrueTypeTag("vert")) {
      found = true;
      // Offsets count from the structure that holds them, here the feature list. Likewise a lookup
      // list at 200 with lookup offset 10 gives a lookup at 210, and subtable offset 8 then gives
      // 218.
      feature = featureList + uint32_t(featureOffset);
    }
  }
  uint16_t indexCount = 0;
  uint16_t lookups = 0;
  if (!found || !gsub.Read16(feature + 2, &indexCount) || !gsub.Has(feature + 4, 2u * indexCount) ||
      !gsub.Read16(lookupList, &lookups) || !gsub.Has(lookupList + 2u, 2u * lookups)) {
    return glyph;
  }
  for (uint32_t i = 0; i < indexCount; ++i) {
    uint16_t index = 0;
    uint16_t lookupOffset = 0;
    // An index past the lookup list abandons the search; it is not skipped in favour of the next
    // index.
    if (!gsub.Read16(feature + 4 + 2 * i, &index) || index >= lookups ||
        !gsub.Read16(lookupList + 2u + 2u * index, &lookupOffset)) {
      return glyph;
    }
    const uint32_t lookup = lookupList + uint32_t(lookupOffset);
    uint16_t type = 0;
    uint16_t subtables = 0;
    // Only lookups of type 1, single substitution, are understood. Any other type ends the search,
    // even if a later lookup of the feature would have covered the glyph.
    if (!gsub.Read16(lookup, &type) || type != 1 || !gsub.Read16(lookup + 4, &subtables) ||
        !gsub.Has(lookup + 6, 2u * subtables)) {
      return glyph;
    }
    for (uint32_t s = 0; s < subtables; ++s) {
      uint16_t subtableOffset = 0;
      if (!gsub.Read16(lookup + 6 + 2 * s, &subtableOffset)) return glyph;
      const uint32_t subtable = lookup + uint32_t(subtableOffset);
      uint16_t format = 0;
      uint16_t coverage = 0;
      uint16_t value = 0;
      if (!gsub.Read16(subtable, &format) || (format != 1 && format != 2) || !gsub.Read16(subtable + 2, &coverage) ||
          !gsub.Read16(subtable + 4, &value)) {
        return glyph;
      }
      uint32_t coverageIndex = 0;
      bool bad = false;
      if (!CoverageIndex(gsub, subtable + uint32_t(coverage), glyph, &coverageIndex, &bad)) {
        if (bad) return glyph;
        continue;
      }
      // In format 1 `value` is a difference added modulo 65536: glyph 500 with value 0xFFF6
      // becomes 490.
      if (format == 1) return static_cast<uint16_t>(glyph + value);
      // Format 2: `value` is the count of substitutes.
      uint16_t substitute = 0;
      // A covered glyph without a substitute in the array stays unchanged; later subtables are not
      // tried.
      if (coverageIndex >= value || !gsub.Read16(subtable + 6 + 2 * coverageIndex, &substitute)) return glyph;
      return substitute;
    }
  }
  return glyph;
}

}  // namespace cmaplookup
