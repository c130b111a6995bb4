// TrueType font files: a real font and synthetic ones, the table cache and its limit, glyph
// programs through both "loca" formats, metrics, the revision, the lock and the handle.
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/table_cache.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fonts/truetype_builder.h"
#include "tests/support/memory_font_file.h"
#include "tests/support/object_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

namespace {

using fonttest::MemoryFontFile;
using ttbuild::Bytes;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint32_t Big16At(const Bytes& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }
uint32_t Big32At(const Bytes& b, size_t at) { return (Big16At(b, at) << 16) | Big16At(b, at + 2); }

// A table's bytes found by walking the directory here, apart from the reader under test.
Bytes RawTable(const Bytes& image, const std::string& tag) {
  for (uint32_t i = 0; i < Big16At(image, 4); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::string(image.begin() + record, image.begin() + record + 4) != tag) continue;
    const uint32_t offset = Big32At(image, record + 8);
    return Bytes(image.begin() + offset, image.begin() + offset + Big32At(image, record + 12));
  }
  return {};
}

std::string Program(GByteBuffer* buffer) {
  std::unique_ptr<GByteBuffer> owned(buffer);
  return buffer && buffer->GetSize() ? std::string(buffer->GetData(), buffer->GetData() + buffer->GetSize()) : "";
}

// Every glyph's program equals the "glyf" bytes between its two "loca" offsets.
void ExpectProgramsFromLoca(MemoryFontFile& file, const Bytes& image, int32_t cache) {
  const Bytes glyf = RawTable(image, "glyf");
  const Bytes loca = RawTable(image, "loca");
  const bool longLoca = Big16At(RawTable(image, "head"), 50) == 1;
  const uint32_t glyphs = Big16At(RawTable(image, "maxp"), 4);
  for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    const uint32_t start = longLoca ? Big32At(loca, 4 * glyph) : 2 * Big16At(loca, 2 * glyph);
    const uint32_t end = longLoca ? Big32At(loca, 4 * glyph + 4) : 2 * Big16At(loca, 2 * glyph + 2);
    GByteBuffer* out = nullptr;
    const uint32_t length = file.GetGlyphData(nullptr, cache, static_cast<uint16_t>(glyph), &out);
    ASSERT_NE(out, nullptr) << glyph;
    ASSERT_EQ(length, end - start) << glyph;
    ASSERT_EQ(Program(out), std::string(glyf.begin() + start, glyf.begin() + end)) << glyph;
    EXPECT_EQ(file.GetGlyphOffset(nullptr, static_cast<uint16_t>(glyph)), start) << glyph;
  }
}

class FontFileTest : public ::testing::Test {
 protected:
  fonttest::FontFactory factory_;
};

TEST_F(FontFileTest, DejaVuSans) {
  const Bytes image = FileByteVector(kDejaVuSans);
  ASSERT_FALSE(image.empty()) << "fonts-dejavu-core provides " << kDejaVuSans;
  for (bool caching : {true, false}) {
    MemoryFontFile file(image, caching);
    EXPECT_EQ(file.IsValid(nullptr), 1);
    uint16_t glyphs = 0;
    ASSERT_EQ(file.GetGlyphCount(nullptr, &glyphs), 1);
    EXPECT_EQ(glyphs, Big16At(RawTable(image, "maxp"), 4));
    EXPECT_GT(glyphs, 5000);
    const Bytes head = RawTable(image, "head");
    int16_t box[4];
    ASSERT_EQ(file.GetFontBox(nullptr, box), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint16_t>(box[i]), Big16At(head, 36 + 2 * i)) << i;
    ExpectProgramsFromLoca(file, image, caching ? 1 : 0);
    // The second time the programs come from the glyph cache.
    if (caching) ExpectProgramsFromLoca(file, image, 1);
    uint16_t advance = 0;
    int16_t bearing = 0;
    ASSERT_EQ(file.GetHorizontalMetrics(nullptr, 36, &advance, &bearing), 1);
    EXPECT_EQ(advance, Big16At(RawTable(image, "hmtx"), 4 * 36));
  }
}

TEST_F(FontFileTest, SyntheticFontsWithShortAndLongLoca) {
  const std::vector<Bytes> programs = {{}, {1, 2, 3}, {}, {4, 5, 6, 7, 8, 9}, {0xFF}};
  for (bool longLoca : {false, true}) {
    const Bytes image = ttbuild::Image(ttbuild::RequiredTables(programs, longLoca));
    MemoryFontFile file(image);
    EXPECT_EQ(file.IsValid(nullptr), 1);
    ExpectProgramsFromLoca(file, image, 1);
    // Glyph 0 and glyph 2 have equal consecutive offsets: an empty program, not a failure.
    for (uint16_t glyph : {0, 2}) {
      GByteBuffer* out = nullptr;
      EXPECT_EQ(file.GetGlyphData(nullptr, 1, glyph, &out), 0u);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out->GetSize(), 0u);
      delete out;
    }
    // Past the last glyph there is no "loca" entry.
    GByteBuffer* out = nullptr;
    EXPECT_EQ(file.GetGlyphData(nullptr, 1, 5, &out), 0u);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(FontFileTest, RequiredTables) {
  const std::vector<Bytes> programs = {{}, {1, 2}};
  for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"}) {
    std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
    ttbuild::Remove(tables, tag);
    MemoryFontFile file(ttbuild::Image(tables));
    EXPECT_EQ(file.IsValid(nullptr), 0) << tag;
  }
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
  ttbuild::Put(tables, "vhea", ttbuild::MetricsHeader(1));
  MemoryFontFile withOptional(ttbuild::Image(tables));
  EXPECT_EQ(withOptional.IsValid(nullptr), 1);
}

TEST_F(FontFileTest, TablesAtTheCacheLimit) {
  struct Case {
    uint32_t size;
    bool cached;
  } cases[] = {{250000, false}, {249999, true}};
  for (const Case& c : cases) {
    std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({{}}, false);
    Bytes big(c.size);
    for (uint32_t i = 0; i < c.size; ++i) big[i] = static_cast<uint8_t>(i * 7);
    ttbuild::Put(tables, "PCLT", big);
    MemoryFontFile file(ttbuild::Image(tables));
    for (uint32_t offset : {0u, 1000u, c.size - 4}) {
      uint8_t bytes[4];
      ASSERT_EQ(file.ReadTableBytes(nullptr, GTTTable::kPclt, offset, 1, bytes, 4), 4u) << c.size;
      EXPECT_EQ(bytes[3], static_cast<uint8_t>((offset + 3) * 7)) << c.size;
    }
    const bool inCache = file.GetTableCache() && file.GetTableCache()->IsPresent(GTTTable::kPclt);
    EXPECT_EQ(inCache, c.cached) << c.size;
    EXPECT_EQ(file.wholeReads, c.cached ? 1 : 0) << c.size;
    EXPECT_EQ(file.rangeReads, c.cached ? 0 : 3) << c.size;
  }
}

TEST_F(FontFileTest, AbsentTablesAreRemembered) {
  MemoryFontFile file(ttbuild::Image(ttbuild::RequiredTables({{}}, false)));
  uint8_t bytes[2];
  EXPECT_EQ(file.ReadTableBytes(nullptr, GTTTable::kVhea, 34, 1, bytes, 2), 0u);
  ASSERT_NE(file.GetTableCache(), nullptr);
  EXPECT_TRUE(file.GetTableCache()->IsPresent(GTTTable::kVhea));
  EXPECT_EQ(file.GetTableCache()->GetSize(GTTTable::kVhea), 0u);
  const int queries = file.lengthQueries;
  GByteBuffer* table = nullptr;
  EXPECT_EQ(file.GetTable(nullptr, GTTTable::kVhea, 1, &table), 0u);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(file.ReadTableBytes(nullptr, GTTTable::kVhea, 34, 1, bytes, 2), 0u);
  EXPECT_EQ(file.GetTableSize(nullptr, GTTTable::kVhea), 0u);
  EXPECT_EQ(file.lengthQueries, queries);  // the font is not asked again
  uint16_t advance = 0;
  int16_t bearing = 0;
  EXPECT_EQ(file.GetVerticalMetrics(nullptr, 0, &advance, &bearing), 0);
}

TEST_F(FontFileTest, BytesPastATablesEndFail) {
  // "maxp" is 6 bytes long.
  struct Case {
    uint32_t offset;
    uint32_t length;
  } cases[] = {{5, 2}, {6, 1}, {7, 0}, {0, 7}, {0xFFFFFFFE, 4}, {4, 0xFFFFFFFE}, {0xFFFFFFF0, 0x20}};
  for (int32_t cache : {0, 1}) {
    MemoryFontFile file(ttbuild::Image(ttbuild::RequiredTables({{}}, false)));
    uint8_t bytes[8];
    if (cache) {
      ASSERT_EQ(file.ReadTableBytes(nullptr, GTTTable::kMaxp, 0, 1, bytes, 6), 6u);
    }
    for (const Case& c : cases) {
      EXPECT_EQ(file.ReadTableBytes(nullptr, GTTTable::kMaxp, c.offset, cache, bytes, c.length), 0u)
          << cache << " " << c.offset << " " << c.length;
    }
    EXPECT_EQ(file.ReadTableBytes(nullptr, GTTTable::kMaxp, 4, cache, bytes, 2), 2u);
    EXPECT_EQ(file.ReadTableBytes(nullptr, 25, 0, cache, bytes, 2), 0u);  // no such index
  }
}

TEST_F(FontFileTest, Metrics) {
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({{}, {}, {}, {}, {}}, false);
  // Two long metrics, then side bearings for glyphs 2, 3 and 4.
  ttbuild::Put(tables, "hhea", ttbuild::MetricsHeader(2));
  ttbuild::Put(tables, "hmtx", ttbuild::Metrics({{600, 10}, {700, -20}}, {30, -40, 50}));
  ttbuild::Put(tables, "vhea", ttbuild::MetricsHeader(1));
  ttbuild::Put(tables, "vmtx", ttbuild::Metrics({{1000, 5}}, {6, 7, 8, 9}));
  MemoryFontFile file(ttbuild::Image(tables));
  struct Case {
    bool vertical;
    uint16_t glyph;
    int result;
    uint16_t advance;
    int16_t bearing;
  } cases[] = {
      {false, 0, 1, 600, 10}, {false, 1, 1, 700, -20}, {false, 2, 1, 700, 30}, {false, 4, 1, 700, 50},
      {false, 5, 0, 0, 0},  // past the side bearings "hmtx" holds
      {true, 0, 1, 1000, 5},  {true, 1, 1, 1000, 6},   {true, 4, 1, 1000, 9},  {true, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint16_t advance = 0;
    int16_t bearing = 0;
    int result = c.vertical ? file.GetVerticalMetrics(nullptr, c.glyph, &advance, &bearing)
                            : file.GetHorizontalMetrics(nullptr, c.glyph, &advance, &bearing);
    EXPECT_EQ(result, c.result) << c.vertical << " " << c.glyph;
    if (!c.result) continue;
    EXPECT_EQ(advance, c.advance) << c.vertical << " " << c.glyph;
    EXPECT_EQ(bearing, c.bearing) << c.vertical << " " << c.glyph;
  }
  int16_t descender = 0;
  ASSERT_EQ(file.GetTypoDescender(nullptr, &descender), 1);
  EXPECT_EQ(descender, -250);
}

TEST_F(FontFileTest, RevisionRisesOnceForEachRememberedValueAndCacheGrowth) {
  const std::vector<Bytes> programs = {{}, {1, 2}, {3, 4}};
  MemoryFontFile file(ttbuild::Image(ttbuild::RequiredTables(programs, false)), false);
  uint16_t value = 0;
  int16_t signedValue = 0;
  EXPECT_EQ(file.GetRevision(), 0u);
  file.GetGlyphCount(nullptr, &value);
  file.GetGlyphCount(nullptr, &value);
  EXPECT_EQ(file.GetRevision(), 1u);
  file.GetTypoDescender(nullptr, &signedValue);
  file.GetTypoDescender(nullptr, &signedValue);
  EXPECT_EQ(file.GetRevision(), 2u);
  file.GetHorizontalMetrics(nullptr, 1, &value, &signedValue);
  file.GetHorizontalMetrics(nullptr, 2, &value, &signedValue);
  EXPECT_EQ(file.GetRevision(), 3u);
  GByteBuffer* out = nullptr;
  file.GetGlyphData(nullptr, 0, 1, &out);  // the loca format, no glyph cached
  delete out;
  file.GetGlyphData(nullptr, 0, 2, &out);
  delete out;
  EXPECT_EQ(file.GetRevision(), 4u);
  // A failed read remembers nothing.
  file.GetVerticalMetrics(nullptr, 0, &value, &signedValue);
  EXPECT_EQ(file.GetRevision(), 4u);
  // Every growth of a cache.
  file.GetGlyphData(nullptr, 1, 1, &out);
  delete out;
  EXPECT_EQ(file.GetRevision(), 5u);
  file.GetGlyphData(nullptr, 1, 1, &out);  // from the cache now
  delete out;
  EXPECT_EQ(file.GetRevision(), 5u);
  file.CacheTable(GTTTable::kName, new GByteBuffer(nullptr, 0, 1));
  EXPECT_EQ(file.GetRevision(), 6u);
}

TEST_F(FontFileTest, WholeTablesFromTheCache) {
  const Bytes image = ttbuild::Image(ttbuild::RequiredTables({{}, {1, 2}}, false));
  MemoryFontFile file(image);
  GByteBuffer* head = nullptr;
  ASSERT_EQ(file.GetTable(nullptr, GTTTable::kHead, 1, &head), 54u);
  const Bytes raw = RawTable(image, "head");
  EXPECT_EQ(Program(head), std::string(raw.begin(), raw.end()));
  const int reads = file.wholeReads;
  ASSERT_EQ(file.GetTable(nullptr, GTTTable::kHead, 1, &head), 54u);
  EXPECT_EQ(head->Owns(), 0);  // a view of the cached bytes
  delete head;
  EXPECT_EQ(file.wholeReads, reads);
  // Without the cache flag the table is read and handed over, nothing cached.
  MemoryFontFile uncached(image);
  ASSERT_EQ(uncached.GetTable(nullptr, GTTTable::kMaxp, 0, &head), 6u);
  EXPECT_EQ(head->Owns(), 1);
  delete head;
  EXPECT_EQ(uncached.GetTableCache(), nullptr);
}

TEST_F(FontFileTest, LockFailuresAreReportedAndTheCallGoesOn) {
  struct Case {
    int acquire;
    int release;
    std::vector<std::pair<int, int>> reports;
  } cases[] = {{1, 0, {{301, 1833}}}, {0, -2, {{302, 1802}}}, {1, -2, {{301, 1833}, {302, 1802}}}};
  for (const Case& c : cases) {
    factory_.acquireResult = c.acquire;
    factory_.releaseResult = c.release;
    fonttest::MemoryPool pool;
    auto* file = new MemoryFontFile(ttbuild::Image(ttbuild::RequiredTables({{}}, false)));
    GTTFontFile handle(file, &pool);
    fonttest::ReportCollector collector;
    uint16_t glyphs = 0;
    EXPECT_EQ(handle.GetGlyphCount(nullptr, &glyphs), 1);
    EXPECT_EQ(glyphs, 1);
    EXPECT_EQ(file->IsLocked(), 0);
    fonttest::ExpectLockReports(collector.Reports(), "ttftfile", c.reports);
  }
}

TEST_F(FontFileTest, HandlesCountReferencesThroughThePool) {
  fonttest::MemoryPool pool;
  int deleted = 0;
  auto* file = new MemoryFontFile(ttbuild::Image(ttbuild::RequiredTables({{}, {1, 2}}, false)), true, 7);
  file->destroyed = &deleted;
  {
    GTTFontFile first(file, &pool);
    EXPECT_EQ(file->GetPoolReferences(), 1);
    first.MarkUsedBy(0x1234);
    EXPECT_EQ(file->HasSaveOwner(0x1234), 1);
    EXPECT_EQ(pool.Contains(7), 1);
    EXPECT_EQ(file->GetPoolReferences(), 2);  // the handle and the pool's cache
    first.MarkUsedBy(0x1234);                 // already registered: no further reference
    EXPECT_EQ(file->GetPoolReferences(), 2);
    GTTFontFile copy(first);
    EXPECT_EQ(copy.GetFile(), nullptr);
    EXPECT_EQ(copy.IsValid(nullptr), 0);
  }
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(file->GetPoolReferences(), 1);
  EXPECT_EQ(file->IsLocked(), 0);
  // Beside another reference a handle leaves the file; the last reference deletes it.
  ASSERT_EQ(pool.Remove(7), file);
  { GTTFontFile last(file, &pool); }
  EXPECT_EQ(deleted, 0);
  file->SetPoolReferences(0);
  { GTTFontFile last(file, &pool); }
  EXPECT_EQ(deleted, 1);
}

TEST_F(FontFileTest, OutlinesAreCachedAtTheHandle) {
  fonttest::MemoryPool pool;
  auto* file = new MemoryFontFile(ttbuild::Image(ttbuild::RequiredTables({{}, {1, 2}}, false)));
  GTTFontFile handle(file, &pool);
  GByteBuffer* outline = nullptr;
  GGlyphOutlineRequest request;
  request.glyph = 1;
  request.code = 0x41;
  request.outline = &outline;
  EXPECT_EQ(handle.GetGlyphOutline(request), 4u);  // not cached: nothing kept
  EXPECT_EQ(Program(outline), std::string("\x00\x01\x00\x41", 4));
  request.cache = 1;
  EXPECT_EQ(handle.GetGlyphOutline(request), 4u);
  EXPECT_EQ(outline->Owns(), 1);  // the caller's own buffer
  delete outline;
  EXPECT_EQ(file->outlines, 2);
  request.code = 0x42;
  EXPECT_EQ(handle.GetGlyphOutline(request), 4u);
  EXPECT_EQ(file->outlines, 2);  // from the cache
  EXPECT_EQ(Program(outline), std::string("\x00\x01\x00\x41", 4));
  // The program of a glyph with a cached outline is still read from the font.
  GByteBuffer* program = nullptr;
  EXPECT_EQ(handle.GetGlyphData(nullptr, 1, 1, &program), 2u);
  EXPECT_EQ(Program(program), std::string("\x01\x02", 2));
}

TEST_F(FontFileTest, FilePersistenceAndAssignFrom) {
  const Bytes image = ttbuild::Image(ttbuild::RequiredTables({{}, {1, 2, 3}}, true));
  MemoryFontFile file(image, true, 3);
  uint16_t value = 0;
  file.GetGlyphCount(nullptr, &value);
  GByteBuffer* program = nullptr;
  file.GetGlyphData(nullptr, 1, 1, &program);
  delete program;
  const uint32_t revision = file.GetRevision();
  ASSERT_NE(file.GetTableCache(), nullptr);
  ASSERT_NE(file.GetGlyphCache(), nullptr);

  RWGrowOutBuf out;
  RWbostream s(&out);
  file.saveGuts(s);
  ASSERT_TRUE(s.good());
  // Root 12, then version, revision, file id, loca format 1, the reserved groups and the four
  // remembered values, then the two caches.
  const objectbytes::Bytes bytes = out.bytes();
  ASSERT_GT(bytes.size(), 12u + 57u);
  EXPECT_EQ(bytes[16] | bytes[17] << 8 | bytes[18] << 16 | uint32_t(bytes[19]) << 24, revision);
  EXPECT_EQ(bytes[20], 3);  // file id
  EXPECT_EQ(bytes[24], 1);  // long loca
  EXPECT_EQ(bytes[45], 1);  // glyph count known
  EXPECT_EQ(bytes[49], 2);  // glyph count

  MemoryFontFile restored({}, true);
  EXPECT_FALSE(objectbytes::RestoreFields(restored, bytes));
  EXPECT_TRUE(restored.IsEqualTo(&file));
  EXPECT_EQ(restored.GetRevision(), revision);
  EXPECT_EQ(restored.GetFileId(), 3u);
  // The restored file answers from what it carries, without a font behind it.
  EXPECT_EQ(restored.GetGlyphCount(nullptr, &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(restored.GetGlyphData(nullptr, 1, 1, &program), 4u);  // three bytes and the padding
  delete program;

  MemoryFontFile fresh(image, true, 4);
  EXPECT_FALSE(fresh.IsEqualTo(&file));
  fresh.AssignFrom(restored);
  EXPECT_TRUE(fresh.IsEqualTo(&file));
  EXPECT_EQ(restored.GetGlyphCache()->Get(1), nullptr);  // moved over
}

// The kit-file form of the file as a save of its own makes it now.
std::string FreshForm(const GTTFontFileImp& file) {
  std::unique_ptr<RWFile> memory = RWFile::IntoMemory();
  rwSaveObject(*memory, &file);
  EXPECT_FALSE(memory->Error());
  return memory->Bytes();
}

GByteBuffer* OwnedBytes(std::initializer_list<uint8_t> bytes) {
  uint8_t* data = new uint8_t[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), data);
  return new GByteBuffer(data, uint32_t(bytes.size()), 1);
}

// The saved form is given again while the file holds what it held, and made anew after every
// kind of change of what a save writes: a kept form that outlived a change would put a page's
// font file on the disk without the glyph or table the page added.
TEST_F(FontFileTest, TheSavedFormFollowsEveryChange) {
  const Bytes image = ttbuild::Image(ttbuild::RequiredTables({{}, {1, 2, 3}, {4, 5}}, false));
  MemoryFontFile file(image, true, 3);
  MemoryFontFile giver(image, true, 4);
  MemoryFontFile taker(image, true, 5);
  MemoryFontFile other(image, true, 6);
  other.CacheGlyph(2, OwnedBytes({9, 9}), nullptr);
  RWGrowOutBuf otherFields;
  {
    RWbostream stream(&otherFields);
    other.saveGuts(stream);
    ASSERT_TRUE(stream.good());
  }
  GByteBuffer* out = nullptr;
  uint8_t two[2];
  uint16_t value = 0;
  const struct {
    const char* change;
    std::function<void()> run;
  } changes[] = {
      {"a value read once", [&] { file.GetGlyphCount(nullptr, &value); }},
      {"the loca format read",
       [&] {
         file.GetGlyphData(nullptr, 0, 1, &out);
         delete out;
       }},
      {"a glyph program cached",
       [&] {
         file.GetGlyphData(nullptr, 1, 1, &out);
         delete out;
       }},
      {"an outline added to a cached glyph",
       [&] {
         file.CacheGlyph(1, nullptr, OwnedBytes({7, 7, 7, 7}));
       }},
      {"a table read into the cache",
       [&] {
         file.GetTable(nullptr, GTTTable::kPost, 1, &out);
         delete out;
       }},
      {"a missing table remembered", [&] { file.ReadTableBytes(nullptr, GTTTable::kPclt, 0, 1, two, 2); }},
      {"a revision taken over", [&] { file.SetRevision(file.GetRevision() + 5); }},
      {"entries taken from another file",
       [&] {
         giver.GetGlyphData(nullptr, 1, 2, &out);
         delete out;
         file.AssignFrom(giver);
       }},
      {"entries given to another file", [&] { taker.AssignFrom(file); }},
      {"fields restored", [&] { ASSERT_FALSE(objectbytes::RestoreFields(file, otherFields.bytes())); }},
      {"a new key", [&] { file.SetKey(7); }},
      {"a new serial", [&] { file.SetSerial(8); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    const std::shared_ptr<const std::string> before = file.GetSavedForm();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(*before, FreshForm(file));
    EXPECT_EQ(file.GetSavedForm(), before) << "kept while nothing changed";
    c.run();
    const std::shared_ptr<const std::string> after = file.GetSavedForm();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(*after, *before);
    EXPECT_EQ(*after, FreshForm(file));
  }
  // Written into a kit file, the form is what a save of the file writes there.
  const std::string form = *file.GetSavedForm();
  std::unique_ptr<RWFile> written = RWFile::IntoMemory();
  written->Write(uint32_t(0x12345678));
  file.WriteSavedForm(*written);
  EXPECT_EQ(written->Bytes().substr(4), form);
}

// The sum of big-endian 32-bit words that a table record gives as the checksum, the last word
// padded with zeros.
uint32_t WordSum(const Bytes& table) {
  uint32_t sum = 0;
  for (size_t at = 0; at < table.size(); at += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) word = word << 8 | (at + i < table.size() ? table[at + i] : 0);
    sum += word;
  }
  return sum;
}

std::string WholeTable(GTTFontFileImp& file, uint32_t index) {
  GByteBuffer* out = nullptr;
  file.GetTable(nullptr, index, 0, &out);
  return Program(out);
}

// A Type 42 definition describes "glyf" by its length and checksum and carries "loca": holding
// them keeps all three, and a file read back without its font (a page file's) still gives
// them, while one that never held them has nothing to give.
TEST_F(FontFileTest, WhatAType42DefinitionNeedsIsKeptThroughPersistence) {
  Bytes odd;  // a "glyf" of five bytes: the checksum pads its last word
  {
    std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({{}, {1, 2, 3, 4}}, false);
    ttbuild::Put(tables, "glyf", {0x01, 0x02, 0x03, 0x04, 0x05});
    odd = ttbuild::Image(tables);
  }
  const Bytes dejaVu = FileByteVector(kDejaVuSans);
  ASSERT_FALSE(dejaVu.empty());
  for (const Bytes* image : std::vector<const Bytes*>{&odd, &dejaVu}) {
    const Bytes glyf = RawTable(*image, "glyf");
    const Bytes loca = RawTable(*image, "loca");
    MemoryFontFile file(*image, false, 7);
    ASSERT_EQ(file.Preload(nullptr, 16), 1);  // the download tables, as a page's text has them
    file.HoldType42Tables(nullptr, 0);
    const int reads = file.wholeReads + file.rangeReads + file.lengthQueries;
    file.HoldType42Tables(nullptr, 0);
    EXPECT_EQ(file.wholeReads + file.rangeReads + file.lengthQueries, reads) << "held once";
    EXPECT_EQ(WholeTable(file, GTTTable::kLoca), std::string(loca.begin(), loca.end()));
    uint32_t checksum = 0;
    EXPECT_EQ(file.GetTableSize(nullptr, GTTTable::kGlyf), glyf.size());
    ASSERT_EQ(file.GetTableChecksum(nullptr, GTTTable::kGlyf, &checksum), 1);
    EXPECT_EQ(checksum, WordSum(glyf));
    EXPECT_FALSE(file.GetTableCache()->IsPresent(GTTTable::kGlyf));  // only described

    RWGrowOutBuf out;
    RWbostream stream(&out);
    file.saveGuts(stream);
    ASSERT_TRUE(stream.good());
    // After the four remembered values (at 45): glyf's length and checksum, each known.
    const objectbytes::Bytes bytes = out.bytes();
    auto little32 = [&](size_t at) {
      return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(little32(12), 2u);  // the layout's version
    EXPECT_EQ(little32(69), 1u);
    EXPECT_EQ(little32(73), glyf.size());
    EXPECT_EQ(little32(77), 1u);
    EXPECT_EQ(little32(81), WordSum(glyf));

    MemoryFontFile restored({}, false);
    ASSERT_FALSE(objectbytes::RestoreFields(restored, bytes));
    EXPECT_TRUE(restored.IsEqualTo(&file));
    EXPECT_EQ(restored.GetTableSize(nullptr, GTTTable::kGlyf), glyf.size());
    checksum = 0;
    ASSERT_EQ(restored.GetTableChecksum(nullptr, GTTTable::kGlyf, &checksum), 1);
    EXPECT_EQ(checksum, WordSum(glyf));
    EXPECT_EQ(WholeTable(restored, GTTTable::kLoca), std::string(loca.begin(), loca.end()));
    // Other tables' checksums come from their bytes; a table the file cannot read has none.
    const Bytes head = RawTable(*image, "head");
    ASSERT_EQ(restored.GetTableChecksum(nullptr, GTTTable::kHead, &checksum), 1);
    EXPECT_EQ(checksum, WordSum(head));
    EXPECT_EQ(restored.GetTableChecksum(nullptr, GTTTable::kPost, &checksum), 0);
  }

  // Never held: the restored file neither knows "glyf" nor holds "loca".
  MemoryFontFile file(odd, false);
  RWGrowOutBuf out;
  RWbostream stream(&out);
  file.saveGuts(stream);
  MemoryFontFile restored({}, false);
  ASSERT_FALSE(objectbytes::RestoreFields(restored, out.bytes()));
  uint32_t checksum = 1;
  EXPECT_EQ(restored.GetTableSize(nullptr, GTTTable::kGlyf), 0u);
  EXPECT_EQ(restored.GetTableChecksum(nullptr, GTTTable::kGlyf, &checksum), 0);
  EXPECT_EQ(checksum, 0u);
  EXPECT_EQ(WholeTable(restored, GTTTable::kLoca), "");
}

TEST_F(FontFileTest, HandlePersistence) {
  fonttest::MemoryPool pool;
  auto* file = new MemoryFontFile(ttbuild::Image(ttbuild::RequiredTables({{}}, false)), true, 9);
  GTTFontFile handle(file, &pool);
  handle.MarkUsedBy(1);
  file->NoteChange();
  file->NoteChange();
  handle.SetSerial(2);
  objectbytes::Bytes fields = objectbytes::Root(0, 2);
  objectbytes::Put32(fields, 1);
  objectbytes::Put32(fields, 9);
  objectbytes::Put32(fields, 2);
  EXPECT_EQ(objectbytes::SaveStream(&handle), objectbytes::StreamObject(859, fields));
  EXPECT_EQ(objectbytes::SaveKitFile(&handle), objectbytes::KitObject(859, fields));

  std::unique_ptr<GTTFontFile> back = objectbytes::RestoreStream<GTTFontFile>(objectbytes::StreamObject(859, fields));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFile(), file);
  EXPECT_TRUE(back->IsEqualTo(&handle));
  EXPECT_EQ(file->GetPoolReferences(), 3);
  back.reset();

  // A later revision than the pool holds finds nothing; so does a handle without a file.
  objectbytes::Bytes later = objectbytes::Root(0, 2);
  objectbytes::Put32(later, 1);
  objectbytes::Put32(later, 9);
  objectbytes::Put32(later, 3);
  back = objectbytes::RestoreStream<GTTFontFile>(objectbytes::StreamObject(859, later));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFile(), nullptr);
  GTTFontFile none;
  none.SetSerial(2);
  objectbytes::Bytes noFile = objectbytes::Root(0, 2);
  objectbytes::Put32(noFile, 1);
  objectbytes::Put32(noFile, 0xFFFFFFFF);
  objectbytes::Put32(noFile, 0);
  EXPECT_EQ(objectbytes::SaveStream(&none), objectbytes::StreamObject(859, noFile));
  back = objectbytes::RestoreStream<GTTFontFile>(objectbytes::StreamObject(859, noFile));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFile(), nullptr);
  EXPECT_EQ(file->GetPoolReferences(), 2);
}

}  // namespace
