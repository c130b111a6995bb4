// Character codes to glyphs: DejaVu Sans against the host layer's glyph handles; synthetic
// fonts for symbol, Unicode and East Asian subtables, formats 2 and 4, the subtable choice,
// vertical forms through "mort" and "GSUB", preparing glyphs and preloading.
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/table_cache.h"
#include "engine/services/unicode.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/support/memory_font_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

using cmapbuild::Bytes;
using cmapbuild::Record;
using cmapbuild::Segment;
using fonttest::MemoryFontFile;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font of `glyphs` empty glyphs with the tables given put over the required ones.
Bytes Font(const std::vector<ttbuild::Table>& tables, size_t glyphs = 40) {
  std::vector<ttbuild::Table> all = ttbuild::RequiredTables(std::vector<Bytes>(glyphs), false);
  for (const auto& table : tables) ttbuild::Put(all, table.tag, table.bytes);
  return ttbuild::Image(all);
}

class CmapTest : public ::testing::Test {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
  fonttest::FontFactory factory_;
};

TEST_F(CmapTest, DejaVuSansAgreesWithHostGlyphHandles) {
  const Bytes image = FileByteVector(kDejaVuSans);
  ASSERT_FALSE(image.empty()) << "fonts-dejavu-core provides " << kDejaVuSans;
  std::u16string text;
  for (char16_t c = 0x20; c <= 0x7E; ++c) text.push_back(c);
  text += u"\u00E9\u00DF\u0152\u03A9\u0416\u05D0\u20AC\u2192\uFB01";
  FONTOBJ* font = EngHostCreateFontFromMemory(image.data(), static_cast<ULONG>(image.size()), 2048, 0);
  ASSERT_NE(font, nullptr);
  STROBJ* str = EngHostCreateString(font, reinterpret_cast<const WCHAR*>(text.data()), static_cast<ULONG>(text.size()),
                                    {0, 0}, TRUE);
  ASSERT_NE(str, nullptr);
  ASSERT_NE(str->pgp, nullptr);
  for (bool caching : {true, false}) {
    MemoryFontFile file(image, caching);
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, text[i], 16), str->pgp[i].hg) << std::hex << unsigned(text[i]);
    }
    // Single-byte text reaches the same glyphs through its code page: 0x80 of 1252 is the euro.
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x80, 4), str->pgp[text.size() - 3].hg);
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 'A', 4), str->pgp['A' - 0x20].hg);
    // Glyph-index text below the glyph count is the glyph itself.
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 1234, 1), 1234);
  }
  EngHostDeleteString(str);
  EngHostDeleteFont(font);
}

// A symbol subtable (3, 0) covering 0xF020-0xF0FF and two codes above 0xFF.
Bytes SymbolCmap() {
  return cmapbuild::Cmap({{3, 0,
                           cmapbuild::Format4({{0x141, 0x141, uint16_t(7 - 0x141), {}},
                                               {0x20AC, 0x20AC, 0, {9}},
                                               {0xF020, 0xF0FF, uint16_t(1 - 0xF020 + 0x10000), {}}})}});
}

TEST_F(CmapTest, SymbolFonts) {
  // usFirstCharIndex 0xF020: codes below 0x100 move into the private area, others stay.
  MemoryFontFile high(Font({{"cmap", SymbolCmap()}, {"OS/2", cmapbuild::Os2(0xF020, 0xF0FF)}}));
  EXPECT_EQ(high.MapCodeToGlyph(nullptr, 0, 0x41, 4), 1 + 0x41 - 0x20);
  EXPECT_EQ(high.MapCodeToGlyph(nullptr, 0, 0x41, 16), 1 + 0x41 - 0x20);
  EXPECT_EQ(high.MapCodeToGlyph(nullptr, 0, 0x141, 4), 7);
  // F = 0 with a range reaching past 0xFF: non-Unicode text is converted to Unicode first.
  MemoryFontFile low(Font({{"cmap", SymbolCmap()}, {"OS/2", cmapbuild::Os2(0x20, 0x20AC)}}));
  EXPECT_EQ(low.MapCodeToGlyph(nullptr, 0, 0x80, 4), 9);
  EXPECT_EQ(low.MapCodeToGlyph(nullptr, 0, 0x80, 16), 0);
  EXPECT_EQ(low.MapCodeToGlyph(nullptr, 0, 0x20AC, 16), 9);
  // F = 0 with a range inside 0xFF: codes stay.
  MemoryFontFile narrow(Font({{"cmap", SymbolCmap()}, {"OS/2", cmapbuild::Os2(0x20, 0xFF)}}));
  EXPECT_EQ(narrow.MapCodeToGlyph(nullptr, 0, 0x80, 4), 0);
  EXPECT_EQ(narrow.MapCodeToGlyph(nullptr, 0, 0x141, 4), 7);
}

TEST_F(CmapTest, UnicodeSubtable) {
  const Bytes cmap = cmapbuild::Cmap(
      {{3, 1,
        cmapbuild::Format4(
            {{0x41, 0x41, uint16_t(3 - 0x41), {}}, {0x20AC, 0x20AC, 0, {9}}, {0xF041, 0xF041, 0, {5}}})}});
  // F = 0xF000: 8-bit text below 0x100 is ORed into the private area; tags 16 and 3 keep codes.
  MemoryFontFile privateArea(Font({{"cmap", cmap}, {"OS/2", cmapbuild::Os2(0xF020, 0xF0FF)}}));
  EXPECT_EQ(privateArea.MapCodeToGlyph(nullptr, 0, 0x41, 4), 5);
  EXPECT_EQ(privateArea.MapCodeToGlyph(nullptr, 0, 0x41, 16), 3);
  EXPECT_EQ(privateArea.MapCodeToGlyph(nullptr, 0, 0x41, 3), 3);
  EXPECT_EQ(privateArea.MapCodeToGlyph(nullptr, 0, 0x20AC, 4), 9);
  // Otherwise 8-bit text is converted to Unicode.
  MemoryFontFile plain(Font({{"cmap", cmap}, {"OS/2", cmapbuild::Os2(0x20, 0x20AC)}}));
  EXPECT_EQ(plain.MapCodeToGlyph(nullptr, 0, 0x80, 4), 9);
  EXPECT_EQ(plain.MapCodeToGlyph(nullptr, 0, 0x41, 4), 3);
  // Glyph-index text at or above the glyph count goes through the cmap.
  EXPECT_EQ(plain.MapCodeToGlyph(nullptr, 0, 39, 1), 39);
  EXPECT_EQ(plain.MapCodeToGlyph(nullptr, 0, 0x41, 1), 3);
  // Without "OS/2" nothing maps.
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(std::vector<Bytes>(40), false);
  ttbuild::Put(tables, "cmap", cmap);
  ttbuild::Remove(tables, "OS/2");
  MemoryFontFile noOs2(ttbuild::Image(tables));
  EXPECT_EQ(noOs2.MapCodeToGlyph(nullptr, 0, 0x41, 16), 0);
}

TEST_F(CmapTest, FarEastSubtablesConvertUnicodeText) {
  // U+4E00 is 0xA440 in code page 950 (Big5) and 0xD2BB in 936 (PRC).
  struct Case {
    uint16_t encodingId;
    uint16_t localCode;
  } cases[] = {{4, 0xA440}, {3, 0xD2BB}};
  for (const Case& c : cases) {
    const Bytes cmap = cmapbuild::Cmap({{3, c.encodingId, cmapbuild::Format4({{c.localCode, c.localCode, 0, {11}}})}});
    MemoryFontFile file(Font({{"cmap", cmap}, {"OS/2", cmapbuild::Os2(0x20, 0xFFFF)}}));
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x4E00, 16), 11) << c.encodingId;
    // Text already in a code page keeps its codes.
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, c.localCode, c.encodingId == 4 ? 23 : 18), 11) << c.encodingId;
  }
  // An encoding id without a code page maps nothing for Unicode text.
  const Bytes ucs4 = cmapbuild::Cmap({{3, 10, cmapbuild::Format4({{0x4E00, 0x4E00, 0, {11}}})}});
  MemoryFontFile other(Font({{"cmap", ucs4}, {"OS/2", cmapbuild::Os2(0x20, 0xFFFF)}}));
  EXPECT_EQ(other.MapCodeToGlyph(nullptr, 0, 0x4E00, 16), 0);
}

TEST_F(CmapTest, HighByteFormat) {
  // One-byte codes through subheader 0; lead byte 0x81 through subheader 1 (trail 0x40-0x42).
  const Bytes format2 = cmapbuild::Format2({{0x81, 1}}, {{0x20, 0, {1, 2, 3, 0, 5}}, {0x40, 10, {1, 2, 0}}});
  MemoryFontFile file(Font({{"cmap", cmapbuild::Cmap({{3, 2, format2}})}, {"OS/2", cmapbuild::Os2(0x20, 0xFFFF)}}));
  struct Case {
    uint32_t code;
    uint16_t glyph;
  } cases[] = {
      {0x20, 1},    {0x22, 3},    {0x23, 0},  // glyph 0 stays 0
      {0x24, 5},    {0x1F, 0},    {0x25, 0},  // outside firstCode..firstCode + entryCount
      {0x8140, 11}, {0x8141, 12}, {0x8142, 0},
      {0x8143, 0},  {0x813F, 0},  {0x4122, 3},  // a lead byte whose key is 0 uses subheader 0 and the low byte
  };
  for (const Case& c : cases) EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, c.code, 17), c.glyph) << std::hex << c.code;
}

TEST_F(CmapTest, SegmentFormatSearch) {
  // Enough segments for the binary search; deltas wrap modulo 65536.
  std::vector<Segment> segments;
  for (uint16_t i = 0; i < 20; ++i)
    segments.push_back(
        {uint16_t(0x100 * (i + 1)), uint16_t(0x100 * (i + 1) + 9), uint16_t(0x10000 - 0x100 * (i + 1) + i), {}});
  segments.push_back({0x3000, 0x3002, 5, {20, 0, 22}});
  const Bytes cmap = cmapbuild::Cmap({{3, 1, cmapbuild::Format4(segments)}});
  MemoryFontFile file(Font({{"cmap", cmap}, {"OS/2", cmapbuild::Os2(0x20, 0xFFFF)}}));
  for (uint16_t i = 0; i < 20; ++i) {
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x100 * (i + 1), 16), i);
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x100 * (i + 1) + 9, 16), i + 9);
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x100 * (i + 1) + 10, 16), 0);
  }
  EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0xFF, 16), 0);
  EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x3000, 16), 25);
  EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x3001, 16), 0);  // an array entry of 0 stays 0
  EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x3002, 16), 27);
}

TEST_F(CmapTest, SubtableChoice) {
  const Bytes f4 = cmapbuild::Format4({});
  struct Case {
    std::vector<std::pair<uint16_t, uint16_t>> records;
    uint32_t encoding;
    int found;
    uint16_t id;
  } cases[] = {
      {{{3, 1}, {3, 2}}, 17, 1, 2},    // Shift-JIS prefers 2 to 1, whatever the order
      {{{3, 2}, {3, 1}}, 17, 1, 2},    // and stops at the first id of its list
      {{{3, 10}, {3, 1}}, 17, 1, 1},   // an unlisted id gives way to a listed one
      {{{3, 10}, {1, 0}}, 16, 1, 10},  // the first platform-3 record is taken whatever its id
      {{{0, 3}, {1, 0}}, 16, 0, 0},    // no platform 3
      {{{3, 0}, {3, 1}}, 3, 1, 0},     // symbol text
      {{{3, 1}, {3, 0}}, 4, 1, 1},    {{{3, 0}, {3, 1}}, 4, 1, 1}, {{{3, 3}, {3, 4}, {3, 1}}, 23, 1, 4},  // Big5
      {{{3, 1}, {3, 3}}, 19, 1, 3},                                                                       // PRC
      {{{3, 5}, {3, 6}}, 22, 1, 6},                                                                       // Johab
      {{{3, 6}, {3, 5}}, 20, 1, 5},                                                                       // Wansung
      {{{3, 4}, {3, 2}}, 17, 1, 2},
  };
  for (const Case& c : cases) {
    std::vector<Record> records;
    for (const auto& r : c.records) records.push_back({r.first, r.second, f4});
    const Bytes cmap = cmapbuild::Cmap(records);
    MemoryFontFile file(Font({}));
    GCmapChoice choice;
    file.SelectCmapSubtable(cmap.data(), static_cast<uint32_t>(cmap.size()), c.encoding, &choice);
    EXPECT_EQ(choice.found, c.found) << c.encoding;
    if (!c.found) continue;
    EXPECT_EQ(choice.platform, 3);
    EXPECT_EQ(choice.encoding, c.id) << c.encoding;
    EXPECT_EQ(choice.format, 4);
    // The offset is that of the chosen record's subtable.
    size_t chosen = 0;
    while (c.records[chosen] != std::make_pair(uint16_t(3), c.id)) ++chosen;
    EXPECT_EQ(choice.offset, 4 + 8 * c.records.size() + chosen * f4.size());
  }
}

// A Unicode font whose 'A' is glyph 3, with the vertical tables given.
Bytes VerticalFont(const std::vector<ttbuild::Table>& tables) {
  std::vector<ttbuild::Table> all = {
      {"cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{0x41, 0x44, uint16_t(3 - 0x41), {}}})}})},
      {"OS/2", cmapbuild::Os2(0x20, 0xFF)}};
  all.insert(all.end(), tables.begin(), tables.end());
  return Font(all);
}

TEST_F(CmapTest, VerticalFormsThroughMort) {
  const Bytes gsub =
      cmapbuild::Gsub({{"vert", {0}}}, {{1, {cmapbuild::SingleDelta(cmapbuild::CoverageList({3, 4}), 30)}}});
  MemoryFontFile mort(VerticalFont({{"mort", cmapbuild::Mort({{4, 20}, {3, 21}})}, {"GSUB", gsub}}));
  EXPECT_EQ(mort.MapCodeToGlyph(nullptr, 1, 'A', 16), 21);
  EXPECT_EQ(mort.MapCodeToGlyph(nullptr, 0, 'A', 16), 3);
  // "mort" is there: "GSUB" is not asked even for a glyph "mort" has no pair for.
  EXPECT_EQ(mort.MapCodeToGlyph(nullptr, 1, 'C', 16), 5);
  // A "mort" of exactly 76 bytes is ignored (and then "GSUB" is not asked either).
  MemoryFontFile empty(VerticalFont({{"mort", cmapbuild::Mort({})}, {"GSUB", gsub}}));
  EXPECT_EQ(empty.MapCodeToGlyph(nullptr, 1, 'A', 16), 3);
  // A header that differs anywhere, or units past the end, leaves the glyph.
  Bytes wrongCoverage = cmapbuild::Mort({{3, 21}});
  wrongCoverage[59] = 0x05;
  Bytes tooMany = cmapbuild::Mort({{3, 21}});
  ttbuild::Set16(tooMany, 68, 2);
  Bytes unitSize = cmapbuild::Mort({{3, 21}});
  ttbuild::Set16(unitSize, 66, 6);
  for (const Bytes& bad : {wrongCoverage, tooMany, unitSize}) {
    MemoryFontFile file(VerticalFont({{"mort", bad}}));
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 1, 'A', 16), 3);
  }
  // Without "mort": "GSUB" gives the vertical form.
  MemoryFontFile viaGsub(VerticalFont({{"GSUB", gsub}}));
  EXPECT_EQ(viaGsub.MapCodeToGlyph(nullptr, 1, 'A', 16), 33);
  EXPECT_EQ(viaGsub.MapCodeToGlyph(nullptr, 1, 'C', 16), 5);
}

TEST_F(CmapTest, VerticalFormsThroughGsub) {
  using namespace cmapbuild;
  const Bytes ranges = CoverageRanges({{3, 4, 0}, {6, 6, 5}});
  struct Case {
    const char* what;
    Bytes gsub;
    char code;
    uint16_t glyph;
  } cases[] = {
      {"delta, list coverage", Gsub({{"vert", {0}}}, {{1, {SingleDelta(CoverageList({4, 3}), 2)}}}), 'A', 5},
      {"substitutes, ranges", Gsub({{"vert", {0}}}, {{1, {SingleList(ranges, {40, 41, 0, 0, 0, 46})}}}), 'B', 41},
      {"range with startCoverageIndex", Gsub({{"vert", {0}}}, {{1, {SingleList(ranges, {40, 41, 0, 0, 0, 46})}}}), 'D',
       46},
      {"not covered", Gsub({{"vert", {0}}}, {{1, {SingleList(ranges, {40, 41, 0, 0, 0, 46})}}}), 'C', 5},
      {"coverage index past substitutes", Gsub({{"vert", {0}}}, {{1, {SingleList(ranges, {40, 41})}}}), 'D', 6},
      {"second subtable",
       Gsub({{"vert", {0}}}, {{1, {SingleDelta(CoverageList({9}), 1), SingleDelta(CoverageList({3}), 7)}}}), 'A', 10},
      {"second lookup",
       Gsub({{"vert", {0, 1}}}, {{1, {SingleDelta(CoverageList({9}), 1)}}, {1, {SingleDelta(CoverageList({3}), 7)}}}),
       'A', 10},
      {"first lookup of type 4",
       Gsub({{"vert", {0, 1}}}, {{4, {SingleDelta(CoverageList({3}), 1)}}, {1, {SingleDelta(CoverageList({3}), 7)}}}),
       'A', 3},
      {"lookup index past the list", Gsub({{"vert", {2}}}, {{1, {SingleDelta(CoverageList({3}), 7)}}}), 'A', 3},
      {"no vert feature", Gsub({{"vrt2", {0}}}, {{1, {SingleDelta(CoverageList({3}), 7)}}}), 'A', 3},
      {"the first vert feature",
       Gsub({{"liga", {1}}, {"vert", {0}}, {"vert", {1}}},
            {{1, {SingleDelta(CoverageList({3}), 7)}}, {1, {SingleDelta(CoverageList({3}), 9)}}}),
       'A', 10},
  };
  for (const Case& c : cases) {
    MemoryFontFile file(VerticalFont({{"GSUB", c.gsub}}));
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 1, c.code, 16), c.glyph) << c.what;
  }
}

// Malformed tables: every case maps to glyph 0 (cmap) or leaves the glyph (vertical forms),
// and reads nothing outside the table.
TEST_F(CmapTest, MalformedTables) {
  using namespace cmapbuild;
  const Bytes good4 = Format4({{0x41, 0x41, 0, {3}}});
  auto withCmap = [](Bytes cmap) { return std::vector<ttbuild::Table>{{"cmap", cmap}, {"OS/2", Os2(0x20, 0xFF)}}; };
  struct Case {
    const char* what;
    Bytes cmap;
  };
  std::vector<Case> cases;
  {
    Bytes b = Cmap({{3, 1, good4}});
    ttbuild::Set16(b, 2, 0xFFFF);  // record count far past the table
    b.resize(12);
    cases.push_back({"record count past the table", b});
  }
  {
    Bytes b = Cmap({{3, 1, good4}});
    b[8] = 0x7F;  // subtable offset far past the table
    cases.push_back({"subtable offset past the table", b});
  }
  {
    Bytes b = Cmap({{3, 1, good4}});
    ttbuild::Set16(b, 12 + 6, 0xFFFE);  // segCountX2
    cases.push_back({"segment count past the subtable", b});
  }
  {
    Bytes sub = good4;
    ttbuild::Set16(sub, 14 + 4 * 2 + 2 + 4 * 2 - 4, 0x7FF0);  // idRangeOffset of the first segment
    cases.push_back({"idRangeOffset past the subtable", Cmap({{3, 1, sub}})});
  }
  {
    Bytes sub = good4;
    ttbuild::Set16(sub, 2, 20);  // a length that cuts the arrays
    cases.push_back({"subtable length cuts the arrays", Cmap({{3, 1, sub}})});
  }
  {
    Bytes b = Cmap({{3, 1, good4}});
    b.resize(b.size() - 4);
    cases.push_back({"truncated subtable", b});
  }
  {
    Bytes sub = Format2({}, {{0x20, 0, {1, 2, 3}}});
    ttbuild::Set16(sub, 6 + 2 * 0x41, 8 * 200);  // key of a subheader past the table
    cases.push_back({"format 2 key past the subheaders", Cmap({{3, 2, sub}})});
    Bytes range = Format2({}, {{0x20, 0, {1, 2, 3}}});
    ttbuild::Set16(range, 6 + 512 + 6, 0xFFF0);
    cases.push_back({"format 2 idRangeOffset past the table", Cmap({{3, 2, range}})});
    Bytes cut = Format2({}, {{0x20, 0, {1, 2, 3}}});
    cut.resize(300);
    ttbuild::Set16(cut, 2, 300);
    cases.push_back({"format 2 keys cut short", Cmap({{3, 2, cut}})});
  }
  cases.push_back({"format 6", Cmap({{3, 1, Bytes{0, 6, 0, 10, 0, 0, 0, 0x41, 0, 1, 0, 3}}})});
  cases.push_back({"two bytes", Bytes{0, 0}});
  for (const Case& c : cases) {
    MemoryFontFile file(Font(withCmap(c.cmap)));
    for (uint32_t encoding : {1u, 3u, 4u, 16u, 17u, 23u}) {
      EXPECT_EQ(file.MapCodeToGlyph(nullptr, 1, 0x4141, encoding), 0) << c.what;
      EXPECT_EQ(file.MapCodeToGlyph(nullptr, 0, 0x41, encoding == 1 ? 16 : encoding) == 3, false) << c.what;
    }
  }

  const Bytes gsub = Gsub({{"vert", {0}}}, {{1, {SingleDelta(CoverageList({3}), 7)}}});
  struct GsubCase {
    const char* what;
    size_t at;
    uint16_t value;
    size_t cut;
  } gsubCases[] = {
      {"feature list offset", 6, 0xFFF0, 0},
      {"lookup list offset", 8, 0xFFF0, 0},
      {"feature count", 12, 0x4000, 0},
      {"version", 0, 2, 0},
      {"cut in the coverage", 0, 1, gsub.size() - 2},
      {"ten bytes", 0, 1, 10},
  };
  for (const GsubCase& c : gsubCases) {
    Bytes bad = gsub;
    ttbuild::Set16(bad, c.at, c.value);
    if (c.cut) bad.resize(c.cut);
    MemoryFontFile file(VerticalFont({{"GSUB", bad}}));
    EXPECT_EQ(file.MapCodeToGlyph(nullptr, 1, 'A', 16), 3) << c.what;
  }
  // Every truncation of a good "GSUB" and "mort" stays inside the table.
  const Bytes mort = Mort({{3, 21}});
  // Each cut is copied to a buffer of its own size, so a read past it is caught.
  for (size_t size = 0; size < gsub.size(); ++size) {
    const Bytes cut(gsub.begin(), gsub.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(cmaplookup::VerticalFromGsub(cut.data(), static_cast<uint32_t>(size), 3), 3) << size;
  }
  for (size_t size = 0; size < mort.size(); ++size) {
    const Bytes cut(mort.begin(), mort.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(cmaplookup::VerticalFromMort(cut.data(), static_cast<uint32_t>(size), 3), 3) << size;
  }
}

}  // namespace
