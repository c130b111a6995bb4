// Synthetic TrueType fonts for the PCL soft-font tests: the tables of a font whose header the
// tests write out by hand in both formats, glyph programs simple and composite, and the class-15
// characters they become.
#pragma once

#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/text_string.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/truetype_builder.h"

#include <string>
#include <vector>

namespace pcltruetype {

using FontBytes = ttbuild::Bytes;

inline std::string Chars(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(char(uint8_t(b)));
  return text;
}
inline std::string AsString(const FontBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline std::string Id(int32_t id) { return std::to_string(id); }

inline GFontConstructionRecord Record(GFontSource source, int32_t encoding = GEncoding::kUnicode) {
  GFontConstructionRecord record;
  record.fontSource = source;
  record.info.encoding = encoding;
  record.info.height = 40;
  record.info.ascent = 32;
  record.info.resolution = 600;
  record.info.xResolution = 600;
  record.info.weight = 400;
  record.info.firstChar = 32;
  record.info.lastChar = 126;
  record.info.faceName = "Synthetic";
  record.spec.weight = 400;
  record.spec.outlineEncoding = GEncoding::kUnicode;
  return record;
}

// "OS/2" of 78 bytes with the PANOSE bytes 1 to 10 at 32.
inline FontBytes Os2WithPanose() {
  FontBytes b = ttbuild::Os2(-200);
  for (int i = 0; i < 10; ++i) b[32 + i] = uint8_t(i + 1);
  return b;
}

// A format 0 subtable mapping the space to the glyph.
inline FontBytes Format0(uint8_t spaceGlyph) {
  FontBytes b;
  ttbuild::Big16(b, 0);
  ttbuild::Big16(b, 262);
  ttbuild::Big16(b, 0);
  b.resize(262, 0);
  b[6 + 32] = spaceGlyph;
  return b;
}

// The space as glyph 1 through cmap 3/1 format 4.
inline FontBytes SpaceCmap(uint16_t glyph = 1) {
  return cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{32, 32, uint16_t(glyph - 32), {}}})}});
}

// head with the box (-100, -200, 1000, 900) and 2048 units per em; two glyphs of advances 500
// and 600; the space is glyph 1; OS/2 with its PANOSE bytes.
inline std::vector<ttbuild::Table> HeaderTables() {
  return {
      {"OS/2", Os2WithPanose()},
      {"cmap", SpaceCmap()},
      {"head", ttbuild::Head(-100, -200, 1000, 900, 0)},
      {"hhea", ttbuild::MetricsHeader(2)},
      {"hmtx", ttbuild::Metrics({{500, 0}, {600, 0}}, {})},
      {"maxp", ttbuild::Maxp(2)},
  };
}

inline FontBytes TableOf(const std::vector<ttbuild::Table>& tables, const std::string& tag) {
  for (const ttbuild::Table& table : tables) {
    if (table.tag == tag) return table.bytes;
  }
  return {};
}

// The descriptor of the header fonts: cell 1100 x 1100, symbol set 16A, the given pitch,
// style LSB 224, weight 400 (stroke 0), "Synthetic", scale 2048, TrueType scaling.
inline std::string Descriptor(int format, int32_t id, int pitchHigh = 0x02, int pitchLow = 0x58) {
  const bool wide = format == 16;
  return Chars({0x00,
                0x48,
                format,
                wide ? 3 : 2,
                0x03,
                0x00,
                0x00,
                0x00,
                0x04,
                0x4C,
                0x04,
                0x4C,
                0x00,
                0x01,
                0x02,
                0x01,
                pitchHigh,
                pitchLow,
                0,
                0,
                0,
                0,
                0x00,
                0xE0,
                0x00,
                id & 0xFF,
                0xF0,
                0x00,
                0x02,
                0x00,
                0x00,
                0x00,
                0,
                0,
                0,
                0,
                0,
                0,
                wide ? 0xFF : 0x00,
                0xFF,
                0,
                0,
                0,
                0,
                0,
                0,
                0,
                0}) +
         "Synthetic" + std::string(7, '\0') + Chars({0x08, 0x00, 0, 0, 0, 0, 0x01, 0x00});
}

// The directory of head, hhea, hmtx and maxp behind the empty gdir entry, and the tables: 5
// entries (searchRange 64, entrySelector 2, rangeShift 16); head's checksum 0x00010000 +
// 0x00000800 + 0xFF9CFF38 + 0x03E80384 = 0x03860ABC; hhea's 0x00010000 + 2; hmtx's
// 0x01F40000 + 0x02580000; maxp's 0x00005000 + 0x00020000.  Tables from offset 92, each
// padded to 4 bytes: head 56, hhea 36, hmtx 8, maxp 8.
inline std::string Directory(const std::vector<ttbuild::Table>& tables) {
  return Chars({0, 1, 0, 0, 0, 5, 0, 0x40, 0, 2, 0, 0x10}) + "gdir" + std::string(12, '\0') + "head" +
         Chars({0x03, 0x86, 0x0A, 0xBC, 0, 0, 0, 0x5C, 0, 0, 0, 0x38}) + "hhea" +
         Chars({0, 1, 0, 2, 0, 0, 0, 0x94, 0, 0, 0, 0x24}) + "hmtx" +
         Chars({0x04, 0x4C, 0, 0, 0, 0, 0, 0xB8, 0, 0, 0, 8}) + "maxp" +
         Chars({0, 2, 0x50, 0, 0, 0, 0, 0xC0, 0, 0, 0, 8}) + AsString(TableOf(tables, "head")) + Chars({0, 0}) +
         AsString(TableOf(tables, "hhea")) + AsString(TableOf(tables, "hmtx")) + AsString(TableOf(tables, "maxp")) +
         Chars({0, 0});
}

// Format 15: 72 + 14 (PA) + 204 (GT of 200) + 4 + 2 = 296 bytes.  FontBytes 64 on add up to 6034
// (descriptor 9, PA 210, GT head 355, directory 3429, tables 1521, null segment 510), so the
// checksum is 256 - 146 = 0x6E.
inline std::string Format15Header(int32_t id, const std::vector<ttbuild::Table>& tables) {
  return Descriptor(15, id) + Chars({'P', 'A', 0x00, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) +
         Chars({'G', 'T', 0x00, 0xC8}) + Directory(tables) + Chars({0xFF, 0xFF, 0x00, 0x00, 0x00, 0x6E});
}

// Format 16: the CE, CC and GC segments first and 4-byte sizes.  FontBytes 64 on add up to 9530
// (CE 656, CC 1160, GC 1680 more), so the checksum is 256 - 58 = 0xC6.
inline std::string Format16Header(int32_t id, const std::vector<ttbuild::Table>& tables) {
  return Descriptor(16, id) + Chars({'C', 'E', 0, 0, 0, 8, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00}) +
         Chars({'C', 'C', 0, 0, 0, 8, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFE}) +
         Chars({'G', 'C', 0, 0, 0, 12, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0xFF}) +
         Chars({'P', 'A', 0, 0, 0, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + Chars({'G', 'T', 0, 0, 0, 0xC8}) +
         Directory(tables) + Chars({0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0xC6});
}

// Glyph programs: 1 and 2 simple; 3 a composite of 1 (byte arguments, more follow) and 2 (word
// arguments and a scale); 4 empty; 5 of 32758 bytes, too many for one character (L + 10 > 32767); 6 a
// composite naming itself, then a component record cut short; 7 of 32756 bytes, which one
// character holds (an odd program gains a pad byte in "glyf"); 8 to 19 composites each of the next.  'A' to 'S' are
// glyphs 1 to 19, and U+FF65 is glyph 2.
inline std::vector<ttbuild::Table> GlyphTables() {
  std::vector<FontBytes> programs(20);
  programs[1] = {0x00, 0x01, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x02};
  programs[2] = {0x00, 0x01, 0, 0, 0, 0, 0, 5, 0, 5};
  programs[3] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    10,   0,    10,   0x00, 0x20, 0x00,
                 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00};
  programs[5] = FontBytes(32758, 0x01);
  programs[6] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    10,   0,    10,   0x00,
                 0x20, 0x00, 0x06, 0x00, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00, 0x00};
  programs[7] = FontBytes(32756, 0x01);
  for (uint16_t g = 8; g < 19; ++g) {
    programs[g] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 1, 0x00, 0x00, 0x00, uint8_t(g + 1), 0x00, 0x00};
  }
  programs[19] = programs[2];
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
  ttbuild::Put(tables, "cmap",
               cmapbuild::Cmap({{3, 1,
                                 cmapbuild::Format4({{32, 32, uint16_t(0 - 32), {}},
                                                     {65, 83, uint16_t(1 - 65), {}},
                                                     {0xFF65, 0xFF65, uint16_t(2 - 0xFF65), {}}})}}));
  return tables;
}

// The class-15 character of a glyph: its code's command, then 15, 0, 2, 15, the size L + 4,
// the glyph index, the program, 0 and the checksum.
inline std::string Character(int code, int glyph, const std::string& program, int checksum) {
  const size_t size = program.size() + 4;
  return "\x1b*c" + std::to_string(code) + "E\x1b(s" + std::to_string(program.size() + 10) + "W" +
         Chars({15, 0, 2, 15, int(size >> 8), int(size & 0xFF), glyph >> 8, glyph & 0xFF}) + program +
         Chars({0, checksum});
}

// Checksums by hand: glyph 1: 0x10 + 0x01 + (1 + 10 + 10 + 2) = 40, 256 - 40 = 0xD8; glyph 2:
// 0x0E + 0x02 + 11 = 27, so 0xE5; glyph 3: 0x1E + 0x03 + 638 = 671, so 0x61.
inline std::string Glyph1(int code) { return Character(code, 1, Chars({0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2}), 0xD8); }
inline std::string Glyph2(int code) { return Character(code, 2, Chars({0, 1, 0, 0, 0, 0, 0, 5, 0, 5}), 0xE5); }
inline std::string Glyph3(int code) {
  return Character(code, 3, Chars({0xFF, 0xFF, 0,    0,    0,    0,    0,    10,   0,    10,   0x00, 0x20, 0x00,
                                   0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00}),
                   0x61);
}
// The 10-byte character: 15, 0, 2, 15, 4, the glyph, 0 and the checksum of bytes 4-7.
inline std::string EmptyCharacter(int code, int glyph) {
  return "\x1b*c" + std::to_string(code) + "E\x1b(s10W" +
         Chars({15, 0, 2, 15, 0, 4, glyph >> 8, glyph & 0xFF, 0, (0x100 - 4 - glyph) & 0xFF});
}

}  // namespace pcltruetype
