// Malformed TrueType images: every query answers 0 or its fallback, never reads outside the
// image, with the table cache on and off.
#include "tests/fonts/truetype_builder.h"
#include "tests/support/memory_font_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fonttest::MemoryFontFile;
using ttbuild::Bytes;

// Glyph 0 has no program, glyph 1 has four bytes and glyph 2 has two, which gives the sound
// lengths 0, 4 and 2 used below.
const std::vector<Bytes> kPrograms = {{}, {1, 2, 3, 4}, {5, 6}};

Bytes WellFormed() { return ttbuild::Image(ttbuild::RequiredTables(kPrograms, false)); }

Bytes WithTable(const std::string& tag, const Bytes& bytes) {
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(kPrograms, false);
  ttbuild::Put(tables, tag, bytes);
  return ttbuild::Image(tables);
}

// The directory record of a tag, for changing its offset or length.
size_t RecordOf(const Bytes& image, const std::string& tag) {
  // The table count is a big-endian 16-bit number at bytes 4 and 5. The 16-byte directory records
  // start at byte 12, each opening with its four-character tag.
  const size_t count = (size_t(image[4]) << 8) | image[5];
  for (size_t i = 0; i < count; ++i) {
    if (std::string(image.begin() + 12 + 16 * i, image.begin() + 16 + 16 * i) == tag) return 12 + 16 * i;
  }
  // 0 means the tag is absent; no record can start there, since the header fills the first 12
  // bytes. Callers add 8 to the result for a table's offset field and 12 for its length.
  return 0;
}

void Set32(Bytes& b, size_t at, uint32_t v) {
  ttbuild::Set16(b, at, static_cast<uint16_t>(v >> 16));
  ttbuild::Set16(b, at + 2, static_cast<uint16_t>(v));
}

struct Expected {
  // In the cases below this is 0 only when the directory or a table's range leaves the image. Bad
  // contents inside a table that fits still give 1.
  int valid;
  int glyphCount;                 // GetGlyphCount's result
  // Needed beside the lengths because a length of 0 has two meanings: an empty glyph yields a
  // buffer, an unreadable one leaves the pointer null.
  std::vector<int> programs;      // GetGlyphData's buffer: 1 present, 0 missing, per glyph 0-2
  std::vector<uint32_t> lengths;  // and its length
  int metrics;                    // GetHorizontalMetrics of glyph 2
  uint32_t fontBox;
};

TEST(MalformedFonts, Table) {
  const Expected sound = {1, 1, {1, 1, 1}, {0, 4, 2}, 1, 8};
  struct Case {
    const char* what;
    std::function<Bytes()> image;
    Expected expected;
  } cases[] = {
      {"well formed", WellFormed, sound},
      {"directory shorter than its table count",
       [] {
         Bytes b = WellFormed();
         // Forty records need 12 + 16 * 40 = 652 bytes, but the image is sized to 636, so the last
         // record falls outside.
         ttbuild::Set16(b, 4, 40);
         b.resize(12 + 16 * 39);
         return b;
       },
       {0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0}},
      {"image cut inside its header", [] { return Bytes{0, 1, 0, 0, 0, 10}; }, {0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0}},
      {"empty image", [] { return Bytes{}; }, {0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0}},
      {"\"glyf\" past the end of the image",
       [] {
         Bytes b = WellFormed();
         // Only two bytes remain from the new offset, so the four bytes of glyph 1 run past the
         // end. Glyph 0 reads nothing and still succeeds.
         Set32(b, RecordOf(b, "glyf") + 8, static_cast<uint32_t>(b.size()) - 2);
         return b;
       },
       {0, 1, {1, 0, 0}, {0, 0, 0}, 1, 8}},
      {"\"maxp\" offset and length that wrap",
       [] {
         Bytes b = WellFormed();
         Set32(b, RecordOf(b, "maxp") + 8, 0xFFFFFF00);
         // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, so a range check that adds the two would
         // see a small end offset.
         Set32(b, RecordOf(b, "maxp") + 12, 0x200);
         return b;
       },
       {0, 0, {1, 1, 1}, {0, 4, 2}, 1, 8}},
      {"\"loca\" offsets decreasing",
       [] {
         std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(kPrograms, false);
         Bytes loca;
         // Short offsets are stored halved: glyph 1 spans bytes 0 to 4, while glyph 2 would run
         // from 4 back to 2. It is expected to come out empty, not missing.
         for (uint16_t offset : {0, 0, 2, 1}) ttbuild::Big16(loca, offset);  // glyph 2 ends before it starts
         ttbuild::Put(tables, "loca", loca);
         return ttbuild::Image(tables);
       },
       {1, 1, {1, 1, 1}, {0, 4, 0}, 1, 8}},
      {"\"loca\" offsets past \"glyf\"",
       [] {
         std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(kPrograms, true);
         Bytes loca;
         for (uint32_t offset : {0u, 0u, 0xFFFFFFF0u, 0xFFFFFFFFu}) ttbuild::Big32(loca, offset);
         ttbuild::Put(tables, "loca", loca);
         return ttbuild::Image(tables);
       },
       {1, 1, {1, 0, 0}, {0, 0, 0}, 1, 8}},
      {"\"loca\" shorter than the glyph count",
       [] {
         // Four bytes hold two short offsets, enough to bound glyph 0 alone; three glyphs need
         // four offsets.
         return WithTable("loca", {0, 0, 0, 0});
       },
       {1, 1, {1, 0, 0}, {0, 0, 0}, 1, 8}},
      {"numberOfHMetrics 0",
       [] { return WithTable("hhea", ttbuild::MetricsHeader(0)); },
       {1, 1, {1, 1, 1}, {0, 4, 2}, 0, 8}},
      {"numberOfHMetrics larger than \"hmtx\" holds",
       [] {
         // Two full entries take 8 bytes, so an entry for glyph 2 would start just past the table.
         return WithTable("hmtx", ttbuild::Metrics({{500, 0}, {501, 1}}, {}));
       },
       {1, 1, {1, 1, 1}, {0, 4, 2}, 0, 8}},
      {"\"hhea\" of 20 bytes", [] { return WithTable("hhea", Bytes(20, 0)); }, {1, 1, {1, 1, 1}, {0, 4, 2}, 0, 8}},
      {"\"head\" of 20 bytes", [] { return WithTable("head", Bytes(20, 0)); }, {1, 1, {0, 0, 0}, {0, 0, 0}, 1, 0}},
      {"\"maxp\" of 4 bytes", [] { return WithTable("maxp", Bytes(4, 0)); }, {1, 0, {1, 1, 1}, {0, 4, 2}, 1, 8}},
  };
  for (const Case& c : cases) {
    for (bool caching : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (caching ? ", caching" : ", not caching"));
      MemoryFontFile file(c.image(), caching);
      EXPECT_EQ(file.IsValid(nullptr), c.expected.valid);
      uint16_t glyphs = 0;
      EXPECT_EQ(file.GetGlyphCount(nullptr, &glyphs), c.expected.glyphCount);
      for (uint16_t glyph = 0; glyph < 3; ++glyph) {
        GByteBuffer* program = nullptr;
        EXPECT_EQ(file.GetGlyphData(nullptr, 1, glyph, &program), c.expected.lengths[glyph]) << glyph;
        EXPECT_EQ(program != nullptr, c.expected.programs[glyph] == 1) << glyph;
        delete program;
      }
      uint16_t advance = 0;
      int16_t bearing = 0;
      EXPECT_EQ(file.GetHorizontalMetrics(nullptr, 2, &advance, &bearing), c.expected.metrics);
      int16_t box[4];
      EXPECT_EQ(file.GetFontBox(nullptr, box), c.expected.fontBox);
      for (uint32_t index = 0; index < GTTTable::kCount; ++index) {
        GByteBuffer* table = nullptr;
        const uint32_t size = file.GetTable(nullptr, index, 1, &table);
        // Unlike glyph programs, a whole table of size 0 must come without a buffer, and any other
        // size must come with one.
        EXPECT_EQ(size == 0, table == nullptr) << index;
        delete table;
      }
    }
  }
}

}  // namespace
