// Downloaded-font records, proxies and the generator's cache: memory charged and given back
// through a recording generator, removals, eviction order, proxy counts and the invalidation
// when a cache goes.
#include "engine/graphics/downloaded_font_cache.h"

#include "engine/graphics/pdl_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Drives font records through their proxies and watches a generator subclass that logs each
// reserve, release and remove call. MakeFont builds a record with its first proxy; the cache tests
// hand the cache a clone and keep their own proxy, so the record can still be inspected after an
// eviction, ReleaseAll or the end of the cache. Expectations compare the logged calls in order,
// the generator's available memory and the record's own byte count, which must agree. Where a test
// has a generator, it is declared before the proxies that use it, so that it is destroyed after
// them.
constexpr RWClassID RecordingGeneratorId = 30791;

// Records every memory call and removal, then lets the base keep its budget.
class RecordingGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(RecordingGenerator);
  RecordingGenerator() = default;
  RecordingGenerator(const RecordingGenerator& other) = default;

  // Logs the amount as asked, zero included, before the base does its accounting, so a test can
  // check the call list and GetPrinterMemory() separately.
  uint32_t ReserveFontMemory(uint32_t bytes) override {
    reserved.push_back(bytes);
    return GPdlGenerator::ReserveFontMemory(bytes);
  }
  uint32_t ReleaseFontMemory(uint32_t bytes) override {
    released.push_back(bytes);
    return GPdlGenerator::ReleaseFontMemory(bytes);
  }
  // Unlike the two memory calls this does not go on to the base. The name is copied into a
  // std::string, so the log stays readable whatever happens to the record.
  GStatus RemoveFont(const RWCString& name) override {
    removed.push_back(std::string(name.data()));
    return removeStatus;
  }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }

  // In call order. MakeFont already charges each font once, so a test that cares about later
  // reservations clears this list first.
  std::vector<uint32_t> reserved;
  std::vector<uint32_t> released;
  std::vector<std::string> removed;
  // Answered by every RemoveFont; a test sets it to something other than kStatusOk to play a
  // printer that refuses the removal.
  GStatus removeStatus = kStatusOk;
};
TRV_DEFINE_CLASS(RecordingGenerator, GPdlGenerator);

// Counts its destructions, so a test sees when the last proxy deleted it.
class CountedFont : public GDownloadedFont {
 public:
  // The counter is written from the destructor, so it must outlive the record; the tests declare
  // it before any proxy.
  CountedFont(GPdlGenerator* device, int* destroyed) : GDownloadedFont(device), destroyed_(destroyed) {}
  ~CountedFont() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// A proxy class of its own, as every generator has, so that the cache holds clones.
class TestProxy : public GDownloadedFontProxy {
 public:
  // The record has to come from new, because the last proxy to go deletes it.
  explicit TestProxy(GDownloadedFont& record) : GDownloadedFontProxy(record) {}
  // Makes another proxy for the same record, not a copy of the record, so the reference count
  // rises by one and changes made through either proxy show in both. The caller owns the result.
  GDownloadedFontProxy* Clone() const override { return new TestProxy(*GetRecord()); }
};

// A record configured as a generator would, with its first proxy.
std::unique_ptr<TestProxy> MakeFont(GPdlGenerator* device, const char* name, int32_t kind, uint32_t bytes,
                                    uint32_t stamp) {
  auto proxy = std::make_unique<TestProxy>(*new GDownloadedFont(device));
  proxy->SetName(RWCString(name));
  proxy->SetKind(kind);
  // With a device this already goes through ReserveFontMemory, even for 0 bytes, so each font made
  // here leaves one entry in `reserved`.
  proxy->AddBytes(bytes);
  proxy->SetUseStamp(stamp);
  return proxy;
}

TEST(DownloadedFont, StartsAsAnUnlimitedDeviceFontWithNothingSent) {
  int destroyed = 0;
  TestProxy proxy(*new CountedFont(nullptr, &destroyed));
  EXPECT_EQ(proxy.GetName().length(), 0u);
  EXPECT_EQ(proxy.GetKind(), GDownloadedFont::kDeviceFont);
  EXPECT_EQ(proxy.GetCapacity(), 0xFFFF);
  EXPECT_EQ(proxy.GetGlyphCount(), 0);
  EXPECT_EQ(proxy.GetBytes(), 0u);
  EXPECT_EQ(proxy.GetUseStamp(), 0u);
  EXPECT_EQ(proxy.GetEncoding(), 0);
  EXPECT_EQ(proxy.GetDeviceFont(), nullptr);
  EXPECT_EQ(proxy.IsValid(), 1);
  EXPECT_EQ(proxy.GetRecord()->GetReferenceCount(), 1);
}

TEST(DownloadedFont, EveryByteChargedPassesThroughTheGenerator) {
  RecordingGenerator generator;
  // Read before the font exists, so it is the budget with nothing charged.
  const uint32_t total = generator.GetPrinterMemory().GetAvailable();
  auto proxy = MakeFont(&generator, "F", GDownloadedFont::kBitmapSoftFont, 0, 1);
  proxy->AddBytes(1024);  // a header
  proxy->AddBytes(300);   // a glyph
  proxy->AddBytes(0);
  // The leading 0 is MakeFont's own charge. Zero charges are passed on like the others, giving
  // four entries that add up to 1024 + 300 = 1324.
  EXPECT_EQ(generator.reserved, (std::vector<uint32_t>{0, 1024, 300, 0}));
  EXPECT_EQ(proxy->GetBytes(), 1324u);
  EXPECT_EQ(generator.GetPrinterMemory().GetAvailable(), total - 1324);
}

// One row: the font to release and the logs its release must leave. An empty list means that the
// call must not be made at all.
struct ReleaseCase {
  const char* what;
  int32_t kind;
  uint32_t bytes;
  bool withDevice;
  std::vector<std::string> removed;
  std::vector<uint32_t> released;
};

// Bytes decide first: with none, Release does nothing, whatever the kind. With some, memory goes
// back for every kind, but only the two soft font kinds are also removed by name.
TEST(DownloadedFont, ReleaseRemovesSoftFontsAndGivesMemoryBack) {
  const ReleaseCase cases[] = {
      {"bitmap soft font", GDownloadedFont::kBitmapSoftFont, 500, true, {"Face"}, {500}},
      {"TrueType soft font", GDownloadedFont::kTrueTypeSoftFont, 7, true, {"Face"}, {7}},
      {"device font: memory back, no removal", GDownloadedFont::kDeviceFont, 40, true, {}, {40}},
      {"soft font without bytes: nothing", GDownloadedFont::kTrueTypeSoftFont, 0, true, {}, {}},
      {"device font without bytes: nothing", GDownloadedFont::kDeviceFont, 0, true, {}, {}},
      {"no device: bookkeeping only", GDownloadedFont::kBitmapSoftFont, 500, false, {}, {}},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingGenerator generator;
    auto proxy = MakeFont(c.withDevice ? &generator : nullptr, "Face", c.kind, c.bytes, 3);
    proxy->AddGlyphs(4);
    proxy->AddCode(65);
    // Taken after MakeFont's charge, so it has to rise by exactly the font's bytes. Without a
    // device the generator was never charged, and the figure must stay as it is.
    const uint32_t available = generator.GetPrinterMemory().GetAvailable();
    // Drops the charge logged by MakeFont; what the list holds afterwards would come from Release
    // itself.
    generator.reserved.clear();
    EXPECT_EQ(proxy->Release(), kStatusOk);
    EXPECT_EQ(generator.removed, c.removed);
    EXPECT_EQ(generator.released, c.released);
    EXPECT_TRUE(generator.reserved.empty());
    EXPECT_EQ(generator.GetPrinterMemory().GetAvailable(), available + (c.withDevice ? c.bytes : 0));
    EXPECT_EQ(proxy->GetBytes(), 0u);
    // A release with bytes forgets the glyphs and codes; one without changes nothing.
    EXPECT_EQ(proxy->GetGlyphCount(), c.bytes ? 0 : 4);
    EXPECT_EQ(proxy->ContainsCode(65), c.bytes ? 0 : 1);
    // Release empties the record but does not end it: kind and validity stay as they were.
    EXPECT_EQ(proxy->GetKind(), c.kind);
    EXPECT_EQ(proxy->IsValid(), 1);
  }
}

TEST(DownloadedFont, AFailedRemovalIsAnsweredAndTheMemoryStillComesBack) {
  RecordingGenerator generator;
  generator.removeStatus = 77;
  auto proxy = MakeFont(&generator, "Face", GDownloadedFont::kTrueTypeSoftFont, 900, 1);
  // The removal's status is the answer, yet Release goes on past the failure. Stopping there would
  // leave 900 bytes charged to the generator.
  EXPECT_EQ(proxy->Release(), 77);
  EXPECT_EQ(generator.released, (std::vector<uint32_t>{900}));
  EXPECT_EQ(proxy->GetBytes(), 0u);
}

// Callback for ForEachCode; `codes` is the caller's vector, passed through as an untyped pointer.
// It answers the low byte, so 0x41 and 0x10041 both give 0x41.
int CollectCode(uint32_t code, void* codes) {
  static_cast<std::vector<uint32_t>*>(codes)->push_back(code);
  return int(code & 0xFF);
}

TEST(DownloadedFont, CodesAndGlyphIndicesShareOneSet) {
  auto proxy = MakeFont(nullptr, "F", GDownloadedFont::kTrueTypeSoftFont, 0, 0);
  proxy->AddCode(0x41);
  // The mark keeps glyph indices apart from character codes: index 0x41 is stored as 0x10041 and
  // does not collide with code 0x41.
  proxy->AddCode(GDownloadedFont::kGlyphIndexMark | 0x41);
  proxy->AddCode(0x2000);
  // Adding a code twice keeps one entry, as the collected list below shows.
  proxy->AddCode(0x41);
  proxy->RemoveCode(0x2000);
  EXPECT_NE(proxy->ContainsCode(0x41), 0);
  EXPECT_NE(proxy->ContainsCode(0x10041), 0);
  EXPECT_EQ(proxy->ContainsCode(0x2000), 0);
  EXPECT_EQ(proxy->ContainsCode(0x42), 0);
  std::vector<uint32_t> codes;
  // The callback answers nonzero for the first code and the second is still visited, so a nonzero
  // answer does not stop the walk.
  EXPECT_EQ(proxy->ForEachCode(CollectCode, &codes), 0x41);
  EXPECT_EQ(codes, (std::vector<uint32_t>{0x41, 0x10041}));
}

TEST(DownloadedFontProxy, TheLastProxyDeletesTheRecord) {
  int destroyed = 0;
  auto first = std::make_unique<TestProxy>(*new CountedFont(nullptr, &destroyed));
  std::unique_ptr<GDownloadedFontProxy> second(first->Clone());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetRecord(), first->GetRecord());
  EXPECT_EQ(first->GetRecord()->GetReferenceCount(), 2);
  // Capacity lives in the record, not in the proxy, so the value set through one proxy is read
  // back through the other.
  first->SetCapacity(200);
  EXPECT_EQ(second->GetCapacity(), 200);

  first.reset();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(second->GetRecord()->GetReferenceCount(), 1);
  EXPECT_EQ(second->GetCapacity(), 200);
  second.reset();
  EXPECT_EQ(destroyed, 1);
}

// Since the base answers null, a font to be filed in a cache as a clone needs a proxy class that
// overrides Clone, as TestProxy does.
TEST(DownloadedFontProxy, TheBaseClonesNothing) {
  GDownloadedFontProxy proxy(*new GDownloadedFont(nullptr));
  EXPECT_EQ(proxy.Clone(), nullptr);
}

TEST(DownloadedFontCache, TheBaseFindsNothingAndTotalsTheBytes) {
  RecordingGenerator generator;
  GDownloadedFontCache cache;
  EXPECT_EQ(cache.TotalBytes(), 0u);
  auto a = MakeFont(&generator, "A", GDownloadedFont::kTrueTypeSoftFont, 100, 1);
  auto b = MakeFont(&generator, "B", GDownloadedFont::kDeviceFont, 20, 2);
  // The cache takes over the clone, while `a` stays with the test; that makes the two references
  // counted below. The font info and instance are defaults because no base lookup here depends on
  // them.
  cache.Add(GFontInfo(), GFontInstanceSpec(), a->Clone());
  cache.Add(GFontInfo(), GFontInstanceSpec(), b->Clone());
  // Device fonts count towards the total as well: 100 + 20.
  EXPECT_EQ(cache.TotalBytes(), 120u);
  EXPECT_EQ(cache.Find(nullptr), nullptr);
  EXPECT_EQ(a->GetRecord()->GetReferenceCount(), 2);
}

// A larger stamp means a more recent use.
struct Candidate {
  const char* name;
  int32_t kind;
  uint32_t bytes;
  uint32_t stamp;
};

// Entries are added to the cache in the order given, which is what settles ties between equal
// stamps.
struct EvictionCase {
  const char* what;
  std::vector<Candidate> entries;
  // The font removed and the bytes answered; none when nothing could go.
  const char* evicted;
  uint32_t freed;
};

// The rows describe a search that starts from 0xFFFFFFFF and accepts only a strictly smaller
// stamp. With stamps 8, 4, 4 it takes A, then B, and C does not replace B because 4 is not below
// 4. A stamp of 0xFFFFFFFF is never below the start, so such a font cannot be chosen.
TEST(DownloadedFontCache, EvictsTheLeastRecentlyUsedSoftFont) {
  constexpr int32_t kDevice = GDownloadedFont::kDeviceFont;
  constexpr int32_t kBitmap = GDownloadedFont::kBitmapSoftFont;
  constexpr int32_t kTrueType = GDownloadedFont::kTrueTypeSoftFont;
  const EvictionCase cases[] = {
      {"smallest stamp", {{"A", kBitmap, 10, 5}, {"B", kTrueType, 20, 2}, {"C", kBitmap, 30, 9}}, "B", 20},
      {"equal stamps: the earlier", {{"A", kTrueType, 10, 4}, {"B", kBitmap, 20, 4}}, "A", 10},
      {"equal stamps after a larger one",
       {{"A", kTrueType, 10, 8}, {"B", kBitmap, 20, 4}, {"C", kBitmap, 5, 4}},
       "B",
       20},
      {"only device fonts", {{"A", kDevice, 10, 1}, {"B", kDevice, 20, 0}}, nullptr, 0},
      {"soft fonts without bytes", {{"A", kBitmap, 0, 1}, {"B", kTrueType, 0, 2}}, nullptr, 0},
      {"device font with the smallest stamp stays", {{"A", kDevice, 10, 0}, {"B", kBitmap, 20, 6}}, "B", 20},
      {"a stamp of 0xFFFFFFFF is never chosen", {{"A", kBitmap, 10, 0xFFFFFFFF}}, nullptr, 0},
      {"0xFFFFFFFF beside an older one", {{"A", kBitmap, 10, 0xFFFFFFFF}, {"B", kBitmap, 7, 0xFFFFFFFE}}, "B", 7},
      {"stamps compare unsigned", {{"A", kBitmap, 10, 0x80000000}, {"B", kBitmap, 7, 0x7FFFFFFF}}, "B", 7},
      {"empty cache", {}, nullptr, 0},
  };
  for (const EvictionCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingGenerator generator;
    GDownloadedFontCache cache;
    std::vector<std::unique_ptr<TestProxy>> fonts;
    for (const Candidate& entry : c.entries) {
      // The test's own proxies stay in entry order, so fonts[i] can be checked against
      // c.entries[i] after the eviction.
      fonts.push_back(MakeFont(&generator, entry.name, entry.kind, entry.bytes, entry.stamp));
      cache.Add(GFontInfo(), GFontInstanceSpec(), fonts.back()->Clone());
    }
    generator.released.clear();
    // A value that no row expects, to show that EvictOne sets `freed` to 0 itself when nothing can
    // go. The status is kStatusOk in that case too, so `freed` is the only sign of it.
    uint32_t freed = 12345;
    EXPECT_EQ(cache.EvictOne(freed), kStatusOk);
    EXPECT_EQ(freed, c.freed);
    if (!c.evicted) {
      EXPECT_TRUE(generator.removed.empty());
      EXPECT_TRUE(generator.released.empty());
      continue;
    }
    EXPECT_EQ(generator.removed, (std::vector<std::string>{c.evicted}));
    EXPECT_EQ(generator.released, (std::vector<uint32_t>{c.freed}));
    // The evicted entry stays, with nothing on the printer.
    EXPECT_EQ(cache.GetEntryCount(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const bool gone = std::string(c.entries[i].name) == c.evicted;
      EXPECT_EQ(fonts[i]->GetBytes(), gone ? 0u : c.entries[i].bytes);
    }
  }
}

TEST(DownloadedFontCache, EvictionInALoopFreesOldestFirstUntilNothingIsLeft) {
  RecordingGenerator generator;
  GDownloadedFontCache cache;
  std::vector<std::unique_ptr<TestProxy>> fonts;
  fonts.push_back(MakeFont(&generator, "new", GDownloadedFont::kTrueTypeSoftFont, 30, 9));
  fonts.push_back(MakeFont(&generator, "old", GDownloadedFont::kBitmapSoftFont, 10, 1));
  fonts.push_back(MakeFont(&generator, "resident", GDownloadedFont::kDeviceFont, 50, 0));
  for (auto& font : fonts) cache.Add(GFontInfo(), GFontInstanceSpec(), font->Clone());
  std::vector<uint32_t> freedInTurn;
  // Ends because an evicted font has no bytes left and is not chosen again: "old" with stamp 1
  // gives 10, "new" with stamp 9 gives 30, then 0. "resident" has the smallest stamp but is a
  // device font, so its 50 bytes remain.
  for (;;) {
    uint32_t freed = 0;
    ASSERT_EQ(cache.EvictOne(freed), kStatusOk);
    if (freed == 0) break;
    freedInTurn.push_back(freed);
  }
  EXPECT_EQ(freedInTurn, (std::vector<uint32_t>{10, 30}));
  EXPECT_EQ(generator.removed, (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(cache.TotalBytes(), 50u);
}

TEST(DownloadedFontCache, ReleaseAllReleasesInListOrderAndKeepsTheEntries) {
  RecordingGenerator generator;
  generator.removeStatus = 5;
  GDownloadedFontCache cache;
  std::vector<std::unique_ptr<TestProxy>> fonts;
  fonts.push_back(MakeFont(&generator, "first", GDownloadedFont::kTrueTypeSoftFont, 30, 9));
  fonts.push_back(MakeFont(&generator, "resident", GDownloadedFont::kDeviceFont, 50, 0));
  fonts.push_back(MakeFont(&generator, "empty", GDownloadedFont::kBitmapSoftFont, 0, 1));
  fonts.push_back(MakeFont(&generator, "last", GDownloadedFont::kBitmapSoftFont, 10, 1));
  for (auto& font : fonts) cache.Add(GFontInfo(), GFontInstanceSpec(), font->Clone());
  const uint32_t total = generator.GetPrinterMemory().GetTotal();
  // Every font goes, though the first removal failed; its status is answered.
  EXPECT_EQ(cache.ReleaseAll(), 5);
  EXPECT_EQ(generator.removed, (std::vector<std::string>{"first", "last"}));
  // "resident" gives back its 50 bytes without a removal, and "empty" appears in neither list
  // because it had no bytes.
  EXPECT_EQ(generator.released, (std::vector<uint32_t>{30, 50, 10}));
  EXPECT_EQ(generator.GetPrinterMemory().GetAvailable(), total);
  EXPECT_EQ(cache.GetEntryCount(), 4u);
  EXPECT_EQ(cache.TotalBytes(), 0u);
}

TEST(DownloadedFontCache, DestroyingTheCacheInvalidatesTheFontsProxies) {
  int destroyed = 0;
  auto cache = std::make_unique<GDownloadedFontCache>();
  auto held = std::make_unique<TestProxy>(*new CountedFont(nullptr, &destroyed));
  cache->Add(GFontInfo(), GFontInstanceSpec(), held->Clone());
  EXPECT_EQ(held->GetRecord()->GetReferenceCount(), 2);
  // Destroying the cache drops its own proxy and marks the record invalid, but the record lives on
  // while `held` refers to it. IsValid is how such a holder learns that the font is stale.
  cache.reset();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(held->IsValid(), 0);
  EXPECT_EQ(held->GetRecord()->GetReferenceCount(), 1);
  held.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(DownloadedFontCache, AStaleRecordNoLongerReachesItsGenerator) {
  auto generator = std::make_unique<RecordingGenerator>();
  auto cache = std::make_unique<GDownloadedFontCache>();
  auto held = MakeFont(generator.get(), "F", GDownloadedFont::kBitmapSoftFont, 64, 1);
  cache->Add(GFontInfo(), GFontInstanceSpec(), held->Clone());
  // The cache has to go before the generator: its end is what invalidates the record, and a record
  // still valid would pass the calls below to a destroyed generator.
  cache.reset();
  generator.reset();
  // The generator is gone: the record keeps its own account and calls nothing.
  held->AddBytes(10);
  EXPECT_EQ(held->GetBytes(), 74u);
  // A soft font with 74 bytes would normally be removed and given back through the generator; for
  // an invalid record only its own count is cleared.
  EXPECT_EQ(held->Release(), kStatusOk);
  EXPECT_EQ(held->GetBytes(), 0u);
}

}  // namespace
