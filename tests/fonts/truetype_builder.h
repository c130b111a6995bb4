// A small builder of synthetic TrueType images for the font tests: a table directory over
// chosen tables, and the handful of tables the font-file reader looks into, with short or long
// "loca".  Values are written big-endian, as the format has them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ttbuild {

typedef std::vector<uint8_t> Bytes;

inline void Big16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Big32(Bytes& b, uint32_t v) {
  Big16(b, static_cast<uint16_t>(v >> 16));
  Big16(b, static_cast<uint16_t>(v));
}
// Writes a 16-bit value at a position of a table.
inline void Set16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// "head": 54 bytes with the font box at 36 and indexToLocFormat at 50.
inline Bytes Head(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax, uint16_t locaFormat) {
  Bytes b(54, 0);
  Set16(b, 0, 1);
  Set16(b, 18, 2048);  // unitsPerEm
  Set16(b, 36, static_cast<uint16_t>(xMin));
  Set16(b, 38, static_cast<uint16_t>(yMin));
  Set16(b, 40, static_cast<uint16_t>(xMax));
  Set16(b, 42, static_cast<uint16_t>(yMax));
  Set16(b, 50, locaFormat);
  return b;
}

// "maxp" version 0.5: 6 bytes with numGlyphs at 4.
inline Bytes Maxp(uint16_t glyphs) {
  Bytes b;
  Big32(b, 0x00005000);
  Big16(b, glyphs);
  return b;
}

// "hhea" or "vhea": 36 bytes with the long-metric count at 34.
inline Bytes MetricsHeader(uint16_t longMetrics) {
  Bytes b(36, 0);
  Set16(b, 0, 1);
  Set16(b, 34, longMetrics);
  return b;
}

// "hmtx" or "vmtx": long metrics (advance, side bearing) and then the side bearings alone.
inline Bytes Metrics(const std::vector<std::pair<uint16_t, int16_t>>& longMetrics,
                     const std::vector<int16_t>& bearings) {
  Bytes b;
  for (const auto& metric : longMetrics) {
    Big16(b, metric.first);
    Big16(b, static_cast<uint16_t>(metric.second));
  }
  for (int16_t bearing : bearings) Big16(b, static_cast<uint16_t>(bearing));
  return b;
}

// "OS/2" version 0: 78 bytes with sTypoDescender at 70.
inline Bytes Os2(int16_t typoDescender) {
  Bytes b(78, 0);
  Set16(b, 70, static_cast<uint16_t>(typoDescender));
  return b;
}

// "glyf" and "loca" for the programs: short offsets are halved, so every program is padded to
// an even length for them.
inline std::pair<Bytes, Bytes> GlyfAndLoca(const std::vector<Bytes>& programs, bool longLoca) {
  Bytes glyf;
  Bytes loca;
  for (const Bytes& program : programs) {
    if (longLoca) {
      Big32(loca, static_cast<uint32_t>(glyf.size()));
    } else {
      Big16(loca, static_cast<uint16_t>(glyf.size() / 2));
    }
    glyf.insert(glyf.end(), program.begin(), program.end());
    if (glyf.size() % 2) glyf.push_back(0);
  }
  if (longLoca) {
    Big32(loca, static_cast<uint32_t>(glyf.size()));
  } else {
    Big16(loca, static_cast<uint16_t>(glyf.size() / 2));
  }
  return {glyf, loca};
}

struct Table {
  std::string tag;
  Bytes bytes;
};

// The image: an sfnt header, the directory in the order given, then the tables on 4-byte
// boundaries.
inline Bytes Image(const std::vector<Table>& tables) {
  Bytes b;
  Big32(b, 0x00010000);
  Big16(b, static_cast<uint16_t>(tables.size()));
  Big16(b, 0);
  Big16(b, 0);
  Big16(b, 0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  Bytes body;
  for (const Table& table : tables) {
    for (char c : table.tag) b.push_back(static_cast<uint8_t>(c));
    Big32(b, 0);  // checksum, never checked
    Big32(b, offset + static_cast<uint32_t>(body.size()));
    Big32(b, static_cast<uint32_t>(table.bytes.size()));
    body.insert(body.end(), table.bytes.begin(), table.bytes.end());
    while (body.size() % 4) body.push_back(0);
  }
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The ten tables every font must have, for the programs given; "cmap", "name" and "post" are
// placeholders the reader only needs to find.
inline std::vector<Table> RequiredTables(const std::vector<Bytes>& programs, bool longLoca) {
  auto glyfAndLoca = GlyfAndLoca(programs, longLoca);
  const uint16_t count = static_cast<uint16_t>(programs.size());
  std::vector<std::pair<uint16_t, int16_t>> longMetrics;
  for (uint16_t i = 0; i < count; ++i) longMetrics.push_back({static_cast<uint16_t>(500 + i), static_cast<int16_t>(i)});
  return {
      {"cmap", Bytes(4, 0)},
      {"glyf", glyfAndLoca.first},
      {"head", Head(-100, -200, 1000, 900, longLoca ? 1 : 0)},
      {"hhea", MetricsHeader(count)},
      {"hmtx", Metrics(longMetrics, {})},
      {"loca", glyfAndLoca.second},
      {"maxp", Maxp(count)},
      {"name", Bytes(6, 0)},
      {"post", Bytes(32, 0)},
      {"OS/2", Os2(-250)},
  };
}

// Replaces the table of that tag, or adds it.
inline void Put(std::vector<Table>& tables, const std::string& tag, const Bytes& bytes) {
  for (Table& table : tables) {
    if (table.tag == tag) {
      table.bytes = bytes;
      return;
    }
  }
  tables.push_back({tag, bytes});
}

inline void Remove(std::vector<Table>& tables, const std::string& tag) {
  for (size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].tag == tag) {
      tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace ttbuild
