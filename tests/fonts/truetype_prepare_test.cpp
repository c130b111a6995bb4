// Preparing glyphs for download (composite walks, the outline request) and preloading a file.
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/table_cache.h"
#include "engine/services/unicode.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fuzz/ttftfile_input.h"
#include "tests/support/memory_font_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using cmapbuild::Bytes;
using fonttest::MemoryFontFile;

constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMore = 0x0020;
constexpr uint16_t kXYScale = 0x0040;
constexpr uint16_t kTwoByTwo = 0x0080;

Bytes Simple(uint8_t mark) { return Bytes{0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, mark, 0}; }

// A composite program of (flags, glyph) records; each gets the argument and scale bytes its
// flags call for.
Bytes Composite(const std::vector<std::pair<uint16_t, uint16_t>>& components) {
  Bytes b{0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10};
  for (const auto& c : components) {
    ttbuild::Big16(b, c.first);
    ttbuild::Big16(b, c.second);
    b.insert(b.end(), (c.first & kArgsAreWords) ? 4 : 2, 0);
    const size_t scale = (c.first & kTwoByTwo) ? 8 : (c.first & kXYScale) ? 4 : (c.first & kHaveScale) ? 2 : 0;
    b.insert(b.end(), scale, 0x40);
  }
  return b;
}

// maxp 1.0 with maxComponentDepth.
Bytes MaxpWithDepth(uint16_t glyphs, uint16_t depth) {
  Bytes b(32, 0);
  ttbuild::Set16(b, 0, 1);
  ttbuild::Set16(b, 4, glyphs);
  ttbuild::Set16(b, 30, depth);
  return b;
}

std::vector<Bytes> Programs() {
  std::vector<Bytes> p(20);
  p[1] = Simple(1);
  p[2] = Composite({{kArgsAreWords | kHaveScale | kMore, 1}, {kTwoByTwo, 3}});
  p[3] = Simple(3);
  p[4] = Composite({{kMore, 1}, {0, 4}});  // contains itself
  p[5] = Composite({{0, 6}});              // 5 and 6 contain each other
  p[6] = Composite({{kXYScale, 5}});
  Bytes runsOut = Composite({{kMore, 1}});
  p[7] = runsOut;  // says more components, has none
  Bytes argsCut = Composite({{kArgsAreWords, 1}});
  argsCut.resize(argsCut.size() - 2);  // even, as short "loca" keeps it
  p[8] = argsCut;                      // the arguments run past the program
  p[9] = Composite({{0, 10}});         // 9 -> 10 -> 1
  p[10] = Composite({{0, 1}});
  p[11] = Composite({{0, 9}});               // 11 -> 9 -> 10 -> 1
  p[12] = Composite({{kMore, 1}, {0, 30}});  // a component past the glyph count
  return p;
}

std::vector<ttbuild::Table> Tables(uint16_t depth) {
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(Programs(), false);
  ttbuild::Put(tables, "maxp", MaxpWithDepth(20, depth));
  return tables;
}

int Prepare(MemoryFontFile& file, uint16_t glyph, uint16_t code = 0, int32_t outline = 0, uint32_t encoding = 16) {
  GGlyphPrepareRequest request;
  request.glyph = glyph;
  request.code = code;
  request.outline = outline;
  request.encoding = encoding;
  return file.PrepareGlyph(request);
}

bool ProgramCached(const MemoryFontFile& file, uint16_t glyph) {
  GByteBuffer* out = nullptr;
  const uint32_t size = file.GetCachedGlyphData(glyph, &out);
  delete out;
  return size != 0;
}

std::vector<uint8_t> CachedOutline(const MemoryFontFile& file, uint16_t glyph) {
  GByteBuffer* out = nullptr;
  const uint32_t size = file.GetCachedGlyphOutline(glyph, &out);
  std::unique_ptr<GByteBuffer> owned(out);
  return size ? std::vector<uint8_t>(out->GetData(), out->GetData() + size) : std::vector<uint8_t>();
}

TEST(PrepareGlyph, CompositesNestNoDeeperThanEveryDownloadSends) {
  // Glyph k (2 to 11) is a composite of glyph k - 1, glyph 1 a simple glyph: glyph 9 nests eight
  // composites, glyph 10 nine.  A font's maxp cannot raise the limit the downloads keep to.
  std::vector<Bytes> programs(12);
  programs[1] = Simple(1);
  for (uint16_t k = 2; k < 12; ++k) programs[k] = Composite({{0, uint16_t(k - 1)}});
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
  ttbuild::Put(tables, "maxp", MaxpWithDepth(12, 200));
  MemoryFontFile file(ttbuild::Image(tables));
  EXPECT_EQ(Prepare(file, 9), 1);
  EXPECT_EQ(Prepare(file, 10), 0);
  EXPECT_EQ(Prepare(file, 11), 0);
}

TEST(PrepareGlyph, CompositeWalk) {
  struct Case {
    uint16_t glyph;
    int result;
    std::vector<uint16_t> prepared;
  } cases[] = {
      {1, 1, {1}}, {2, 1, {2, 1, 3}},  {4, 0, {}},   // contains itself: refused, not followed without end
      {5, 0, {}},                                    // a cycle through another glyph
      {7, 0, {}},                                    // records past the program
      {8, 0, {}},  {9, 1, {9, 10, 1}}, {11, 0, {}},  // nests deeper than maxComponentDepth 2
      {12, 0, {}},                                   // a component that cannot be read
  };
  for (const Case& c : cases) {
    MemoryFontFile file(ttbuild::Image(Tables(2)));
    EXPECT_EQ(Prepare(file, c.glyph), c.result) << c.glyph;
    for (uint16_t glyph : c.prepared) EXPECT_TRUE(ProgramCached(file, glyph)) << c.glyph << " " << glyph;
    EXPECT_EQ(file.outlines, 0);
  }
  // With maxp's depth unreadable or past the driver's limit the walk goes to that limit; 11 then
  // prepares.
  for (uint16_t depth : {uint16_t(3), uint16_t(200)}) {
    MemoryFontFile file(ttbuild::Image(Tables(depth)));
    EXPECT_EQ(Prepare(file, 11), 1) << depth;
  }
  // An empty program answers 1 at once, without an outline.
  MemoryFontFile file(ttbuild::Image(Tables(2)));
  EXPECT_EQ(Prepare(file, 0, 0x20, 1), 1);
  EXPECT_EQ(Prepare(file, 15, 0x20, 1), 1);
  EXPECT_EQ(file.outlines, 0);
}

// Composites that name their parts many times: glyph 1 the leaf (a simple glyph, or one without
// outline), each glyph above it names the one below `fanOut` times, `levels` levels up.  A glyph
// that expands to more instances than the composite rule allows is refused before its parts are
// followed, in a walk that reads each distinct glyph once; one within it prepares.
TEST(PrepareGlyph, SharedPartsArePreparedOnceAndExpansionIsBounded) {
  const struct {
    uint16_t fanOut;
    uint16_t levels;
    bool realLeaf;
    int result;
  } cases[] = {
      {10, 3, true, 0},    {10, 3, false, 0}, {100, 3, true, 0}, {1000, 3, false, 0},
      {8, 8, true, 0},     {8, 8, false, 0},  {31, 2, true, 1},  // 1 + 31 + 961 instances
      {1023, 1, true, 1},                                        // 1,024, the most
      {1024, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fanOut) + " over " + std::to_string(c.levels));
    std::vector<Bytes> programs(size_t(c.levels) + 2);
    if (c.realLeaf) programs[1] = Simple(1);
    for (uint16_t level = 1; level <= c.levels; ++level) {
      std::vector<std::pair<uint16_t, uint16_t>> parts(c.fanOut, {kMore, level});
      parts.back().first = 0;
      programs[size_t(level) + 1] = Composite(parts);
    }
    std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, true);
    ttbuild::Put(tables, "maxp", MaxpWithDepth(uint16_t(programs.size()), 8));
    MemoryFontFile file(ttbuild::Image(tables));
    const uint16_t top = uint16_t(c.levels + 1);
    EXPECT_EQ(Prepare(file, top, 0x41, 1), c.result);
    // Each distinct glyph read from the font a bounded number of times, not once a naming.
    EXPECT_LE(file.rangeReads + file.wholeReads, 40 + 4 * int(programs.size()));
    if (c.result) {
      EXPECT_EQ(file.outlines, 1);
    }
  }
}

// The inputs the font-file fuzz target once failed on, replayed as the target plays them: each
// ends, in bounded work (the first is a 1 KB font whose composites name their part eight times
// over eight levels, 16.7 million instances if each naming were followed).
TEST(PrepareGlyph, TheFuzzTargetsKeptInputsEnd) {
  const std::filesystem::path folder = std::filesystem::path(TRV_FIXTURES) / "fuzz" / "ttftfile";
  int inputs = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    fuzzinput::PlayFontFile(bytes.data(), bytes.size());
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

TEST(PrepareGlyph, OutlineRequest) {
  // The platform's outline here is glyph and code, big-endian; components ask for none.
  struct Case {
    uint32_t encoding;
    bool byGlyph;
  } cases[] = {{1, true},  {16, true}, {17, true}, {20, true}, {23, true},
               {2, false}, {3, false}, {4, false}, {24, false}};
  for (const Case& c : cases) {
    MemoryFontFile file(ttbuild::Image(Tables(2)));
    ASSERT_EQ(Prepare(file, 2, 0x41, 1, c.encoding), 1);
    EXPECT_EQ(file.outlines, 1) << c.encoding;
    const std::vector<uint8_t> expected =
        c.byGlyph ? std::vector<uint8_t>{0, 2, 0, 0x41} : std::vector<uint8_t>{0, 0x41, 0, 0x41};
    EXPECT_EQ(CachedOutline(file, c.byGlyph ? 2 : 0x41), expected) << c.encoding;
    // A cached outline is not asked for again.
    ASSERT_EQ(Prepare(file, 2, 0x41, 1, c.encoding), 1);
    EXPECT_EQ(file.outlines, 1) << c.encoding;
  }
  // A component request never asks for the outline.
  MemoryFontFile file(ttbuild::Image(Tables(2)));
  GGlyphPrepareRequest request;
  request.glyph = 1;
  request.outline = 1;
  request.component = 1;
  EXPECT_EQ(file.PrepareGlyph(request), 1);
  EXPECT_EQ(file.outlines, 0);
}

// A glyph whose program, and the outline a request wants, the cache holds is answered from the
// cache; whatever the cache lacks for the request is still asked of the platform.
TEST(PrepareGlyph, OnlyWhatTheCacheLacksIsAskedAgain) {
  struct Step {
    uint16_t glyph;
    uint16_t code;
    int32_t outline;
    uint32_t encoding;
    int32_t component;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int outlines;
  } cases[] = {
      {"the same request twice", {{1, 0x41, 1, 16, 0}, {1, 0x41, 1, 16, 0}}, 1},
      {"the program first, then the outline", {{1, 0x41, 0, 16, 0}, {1, 0x41, 1, 16, 0}}, 1},
      {"a component, then the glyph with its outline", {{1, 0x41, 1, 16, 1}, {1, 0x41, 1, 16, 0}}, 1},
      {"outlines kept by glyph: another code of the glyph", {{1, 0x41, 1, 16, 0}, {1, 0x42, 1, 16, 0}}, 1},
      {"outlines kept by code: another code of the glyph", {{1, 0x41, 1, 2, 0}, {1, 0x42, 1, 2, 0}}, 2},
      {"outlines kept by code: the same code", {{1, 0x41, 1, 2, 0}, {1, 0x41, 1, 2, 0}}, 1},
      {"a composite twice", {{2, 0x41, 1, 16, 0}, {2, 0x41, 1, 16, 0}}, 1},
      // Slot 5 holds an outline kept by code; glyph 1's outline, kept by glyph, is still asked.
      {"another slot's outline", {{1, 0x41, 0, 16, 0}, {3, 5, 1, 2, 0}, {1, 5, 1, 16, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFontFile file(ttbuild::Image(Tables(2)));
    int reads = 0;
    for (const Step& step : c.steps) {
      GGlyphPrepareRequest request;
      request.glyph = step.glyph;
      request.code = step.code;
      request.outline = step.outline;
      request.encoding = step.encoding;
      request.component = step.component;
      reads = file.rangeReads + file.wholeReads + file.lengthQueries;
      EXPECT_EQ(file.PrepareGlyph(request), 1);
    }
    EXPECT_EQ(file.outlines, c.outlines);
    // The last step found its program in the cache.
    EXPECT_EQ(file.rangeReads + file.wholeReads + file.lengthQueries, reads);
  }
}

class PreloadTest : public ::testing::Test {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
  fonttest::FontFactory factory_;
};

TEST_F(PreloadTest, FourteenTablesOnce) {
  const uint32_t preloaded[] = {0, 4, 5, 6, 7, 9, 1, 13, 16, 17, 18, 19, 22, 23};
  for (bool caching : {true, false}) {
    std::vector<ttbuild::Table> tables = Tables(2);
    ttbuild::Put(tables, "fpgm", Bytes(8, 1));
    MemoryFontFile file(ttbuild::Image(tables), caching);
    EXPECT_EQ(file.Preload(nullptr, 16), 1);
    EXPECT_EQ(file.IsPreloaded(), 1);
    ASSERT_NE(file.GetTableCache(), nullptr);
    for (uint32_t index : preloaded) EXPECT_TRUE(file.GetTableCache()->IsPresent(index)) << index;
    // Present tables are held whole; absent ones as empty entries.
    EXPECT_EQ(file.GetTableCache()->GetSize(13), 8u);
    EXPECT_EQ(file.GetTableCache()->GetSize(5), 0u);
    EXPECT_FALSE(file.GetTableCache()->IsPresent(2));  // "glyf" is read per glyph
    const int reads = file.wholeReads + file.rangeReads + file.lengthQueries;
    EXPECT_EQ(file.Preload(nullptr, 17), 1);
    EXPECT_EQ(file.wholeReads + file.rangeReads + file.lengthQueries, reads);
  }
}

TEST_F(PreloadTest, ShiftJisAlsoPreparesTheGlyphOf0xA5) {
  // One-byte code 0xA5 of Shift-JIS is glyph 2 (a composite of 1 and 3).
  const Bytes format2 = cmapbuild::Format2({}, {{0xA5, 0, {2}}});
  for (uint32_t encoding : {16u, 17u}) {
    std::vector<ttbuild::Table> tables = Tables(2);
    ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 2, format2}}));
    ttbuild::Put(tables, "OS/2", cmapbuild::Os2(0x20, 0xFFFF));
    MemoryFontFile file(ttbuild::Image(tables));
    EXPECT_EQ(file.Preload(nullptr, encoding), 1);
    EXPECT_EQ(ProgramCached(file, 2), encoding == 17) << encoding;
    EXPECT_EQ(ProgramCached(file, 1), encoding == 17) << encoding;
    EXPECT_EQ(file.outlines, 0);
  }
}

TEST_F(PreloadTest, HandleForwardsUnderTheLock) {
  fonttest::MemoryPool pool;
  std::vector<ttbuild::Table> tables = Tables(2);
  ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{0x41, 0x41, 0, {2}}})}}));
  auto* file = new MemoryFontFile(ttbuild::Image(tables));
  GTTFontFile handle(file, &pool);
  EXPECT_EQ(handle.MapCodeToGlyph(nullptr, 0, 0x41, 16), 2);
  GGlyphPrepareRequest request;
  request.glyph = 2;
  request.code = 0x41;
  request.outline = 1;
  request.encoding = 16;
  EXPECT_EQ(handle.PrepareGlyph(request), 1);
  EXPECT_EQ(file->outlines, 1);
  EXPECT_EQ(handle.Preload(nullptr, 16), 1);
  EXPECT_EQ(file->IsPreloaded(), 1);
  EXPECT_EQ(file->IsLocked(), 0);
  // A handle without a file answers 0.
  GTTFontFile empty;
  EXPECT_EQ(empty.MapCodeToGlyph(nullptr, 0, 0x41, 16), 0);
  EXPECT_EQ(empty.PrepareGlyph(request), 0);
  EXPECT_EQ(empty.Preload(nullptr, 16), 0);
}

}  // namespace
