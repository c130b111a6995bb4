// Builders of the character-map, "mort" and "GSUB" tables for the code-to-glyph tests, written
// from the layouts of the TrueType and OpenType formats.
#pragma once

#include "tests/fonts/truetype_builder.h"

#include <string>
#include <vector>

namespace cmapbuild {

using ttbuild::Big16;
using ttbuild::Big32;
using ttbuild::Bytes;

// A format 4 segment: codes start..end give code + delta, or, with glyphs, the glyph at the
// code's place plus delta.
struct Segment {
  uint16_t start;
  uint16_t end;
  uint16_t delta;
  std::vector<uint16_t> glyphs;
};

// Format 4 with the closing 0xFFFF segment added.
inline Bytes Format4(std::vector<Segment> segments) {
  segments.push_back({0xFFFF, 0xFFFF, 1, {}});
  const uint16_t n = static_cast<uint16_t>(segments.size());
  Bytes b;
  Big16(b, 4);
  Big16(b, 0);  // length, set below
  Big16(b, 0);
  Big16(b, static_cast<uint16_t>(2 * n));
  Big16(b, 0);
  Big16(b, 0);
  Big16(b, 0);
  for (const Segment& s : segments) Big16(b, s.end);
  Big16(b, 0);
  for (const Segment& s : segments) Big16(b, s.start);
  for (const Segment& s : segments) Big16(b, s.delta);
  // Each idRangeOffset counts from its own place to the segment's glyphs after the arrays.
  size_t arrayAt = 2u * n;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].glyphs.empty()) {
      Big16(b, 0);
      continue;
    }
    Big16(b, static_cast<uint16_t>(arrayAt - 2 * i));
    arrayAt += 2 * segments[i].glyphs.size();
  }
  for (const Segment& s : segments) {
    for (uint16_t g : s.glyphs) Big16(b, g);
  }
  ttbuild::Set16(b, 2, static_cast<uint16_t>(b.size()));
  return b;
}

// A format 2 subheader and its glyphs.
struct SubHeader {
  uint16_t firstCode;
  uint16_t delta;
  std::vector<uint16_t> glyphs;
};

// Format 2: keys[high byte] = subheader number; subheader 0 serves one-byte codes.
inline Bytes Format2(const std::vector<std::pair<uint8_t, uint16_t>>& keys, const std::vector<SubHeader>& subs) {
  Bytes b;
  Big16(b, 2);
  Big16(b, 0);
  Big16(b, 0);
  std::vector<uint16_t> keyTable(256, 0);
  for (const auto& key : keys) keyTable[key.first] = static_cast<uint16_t>(8 * key.second);
  for (uint16_t key : keyTable) Big16(b, key);
  size_t arrayAt = 8 * subs.size();
  for (size_t i = 0; i < subs.size(); ++i) {
    Big16(b, subs[i].firstCode);
    Big16(b, static_cast<uint16_t>(subs[i].glyphs.size()));
    Big16(b, subs[i].delta);
    // From the idRangeOffset field (6 bytes into subheader i) to its glyphs.
    Big16(b, static_cast<uint16_t>(arrayAt - 8 * i - 6));
    arrayAt += 2 * subs[i].glyphs.size();
  }
  for (const SubHeader& s : subs) {
    for (uint16_t g : s.glyphs) Big16(b, g);
  }
  ttbuild::Set16(b, 2, static_cast<uint16_t>(b.size()));
  return b;
}

struct Record {
  uint16_t platform;
  uint16_t encoding;
  Bytes subtable;
};

inline Bytes Cmap(const std::vector<Record>& records) {
  Bytes b;
  Big16(b, 0);
  Big16(b, static_cast<uint16_t>(records.size()));
  uint32_t offset = static_cast<uint32_t>(4 + 8 * records.size());
  Bytes body;
  for (const Record& r : records) {
    Big16(b, r.platform);
    Big16(b, r.encoding);
    Big32(b, offset + static_cast<uint32_t>(body.size()));
    body.insert(body.end(), r.subtable.begin(), r.subtable.end());
  }
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// "OS/2" with the character range set.
inline Bytes Os2(uint16_t first, uint16_t last) {
  Bytes b = ttbuild::Os2(-200);
  ttbuild::Set16(b, 64, first);
  ttbuild::Set16(b, 66, last);
  return b;
}

// A "mort" of the one shape the reader uses, with (glyph, vertical glyph) pairs.
inline Bytes Mort(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  Bytes b;
  Big32(b, 0x00010000);
  Big32(b, 1);
  Big32(b, 1);
  Big32(b, 0);  // chain length: not looked at
  Big16(b, 3);
  Big16(b, 1);
  const uint32_t features[3][4] = {{3, 0, 1, 0xFFFFFFFF}, {3, 1, 0, 0xFFFFFFFE}, {8, 0, 0, 0}};
  for (const auto& f : features) {
    Big16(b, static_cast<uint16_t>(f[0]));
    Big16(b, static_cast<uint16_t>(f[1]));
    Big32(b, f[2]);
    Big32(b, f[3]);
  }
  Big16(b, 0);  // subtable length: not looked at
  Big16(b, 0x8004);
  Big32(b, 1);
  Big16(b, 6);
  Big16(b, 4);
  Big16(b, static_cast<uint16_t>(pairs.size()));
  Big16(b, 0);
  Big16(b, 0);
  Big16(b, 0);
  for (const auto& p : pairs) {
    Big16(b, p.first);
    Big16(b, p.second);
  }
  return b;
}

// Coverage tables.
inline Bytes CoverageList(const std::vector<uint16_t>& glyphs) {
  Bytes b;
  Big16(b, 1);
  Big16(b, static_cast<uint16_t>(glyphs.size()));
  for (uint16_t g : glyphs) Big16(b, g);
  return b;
}
struct Range {
  uint16_t start, end, startIndex;
};
inline Bytes CoverageRanges(const std::vector<Range>& ranges) {
  Bytes b;
  Big16(b, 2);
  Big16(b, static_cast<uint16_t>(ranges.size()));
  for (const Range& r : ranges) {
    Big16(b, r.start);
    Big16(b, r.end);
    Big16(b, r.startIndex);
  }
  return b;
}

// Single-substitution subtables, their coverage right behind them.
inline Bytes SingleDelta(const Bytes& coverage, uint16_t delta) {
  Bytes b;
  Big16(b, 1);
  Big16(b, 6);
  Big16(b, delta);
  b.insert(b.end(), coverage.begin(), coverage.end());
  return b;
}
inline Bytes SingleList(const Bytes& coverage, const std::vector<uint16_t>& substitutes) {
  Bytes b;
  Big16(b, 2);
  Big16(b, static_cast<uint16_t>(6 + 2 * substitutes.size()));
  Big16(b, static_cast<uint16_t>(substitutes.size()));
  for (uint16_t g : substitutes) Big16(b, g);
  b.insert(b.end(), coverage.begin(), coverage.end());
  return b;
}

struct Lookup {
  uint16_t type;
  std::vector<Bytes> subtables;
};

// "GSUB" with an empty script list, the features (tag and lookup indices) and the lookups.
inline Bytes Gsub(const std::vector<std::pair<std::string, std::vector<uint16_t>>>& features,
                  const std::vector<Lookup>& lookups) {
  Bytes featureList;
  Big16(featureList, static_cast<uint16_t>(features.size()));
  Bytes featureTables;
  const size_t featureTablesAt = 2 + 6 * features.size();
  for (const auto& f : features) {
    for (char c : f.first) featureList.push_back(static_cast<uint8_t>(c));
    Big16(featureList, static_cast<uint16_t>(featureTablesAt + featureTables.size()));
    Big16(featureTables, 0);
    Big16(featureTables, static_cast<uint16_t>(f.second.size()));
    for (uint16_t i : f.second) Big16(featureTables, i);
  }
  featureList.insert(featureList.end(), featureTables.begin(), featureTables.end());

  Bytes lookupList;
  Big16(lookupList, static_cast<uint16_t>(lookups.size()));
  Bytes lookupTables;
  const size_t lookupTablesAt = 2 + 2 * lookups.size();
  for (const Lookup& l : lookups) {
    Big16(lookupList, static_cast<uint16_t>(lookupTablesAt + lookupTables.size()));
    Bytes table;
    Big16(table, l.type);
    Big16(table, 0);
    Big16(table, static_cast<uint16_t>(l.subtables.size()));
    size_t at = 6 + 2 * l.subtables.size();
    for (const Bytes& s : l.subtables) {
      Big16(table, static_cast<uint16_t>(at));
      at += s.size();
    }
    for (const Bytes& s : l.subtables) table.insert(table.end(), s.begin(), s.end());
    lookupTables.insert(lookupTables.end(), table.begin(), table.end());
  }
  lookupList.insert(lookupList.end(), lookupTables.begin(), lookupTables.end());

  Bytes b;
  Big32(b, 0x00010000);
  Big16(b, 10);  // script list: two empty bytes
  Big16(b, 12);
  Big16(b, static_cast<uint16_t>(12 + featureList.size()));
  Big16(b, 0);
  b.insert(b.end(), featureList.begin(), featureList.end());
  b.insert(b.end(), lookupList.begin(), lookupList.end());
  return b;
}

}  // namespace cmapbuild
