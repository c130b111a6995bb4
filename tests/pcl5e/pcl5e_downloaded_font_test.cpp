// The PCL 5e downloaded fonts: font IDs from the generator's own pool, the PCL release that deletes
// by ID, the cache's rules for a font already sent, and the generator's code map and cache
// through its copies, resets, restores, document end and abort.
#include "engine/pcl5e/pcl5e_downloaded_font.h"

#include "engine/fonts/device_font_description.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "engine/pcl5e/pcl_font_id_pool.h"
#include "engine/pcl5e/soft_font_code_map.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using fonttest::MetricsFactory;
using fonttest::TestFont;
using fonttest::TestFontImp;

// PCL's delete: the font ID, then "delete the soft font with that ID" (ESC*c#D, ESC*c2F).
std::string Delete(int32_t id) { return "\x1b*c" + std::to_string(id) + "d2F"; }

using PclDownloadedFont = GL2Fixture;

// Each generator numbers its own soft fonts, so that a job's IDs do not depend on what another
// device prints meanwhile; a copy of a generator (a device restored from the data file) gets a
// pool of its own too.
TEST_F(PclDownloadedFont, IdsAreEachGeneratorsOwnAndStayWithTheRecord) {
  // The copy is made before either generator hands out an ID. All three proxies below can
  // therefore get 1001 only because each generator has its own pool.
  GPcl5e first;
  GPcl5e second;
  GPcl5e copy(first);
  GPcl5eDownloadedFontProxy a(&first);
  GPcl5eDownloadedFontProxy b(&second);
  GPcl5eDownloadedFontProxy c(&copy);
  const int32_t idA = a.GetFontId();
  // Whole-font IDs and sub-font IDs come from one sequence per pool: the whole font took 1001, so
  // the sub-font for high byte 0x01 gets 1002.
  const int32_t subA = a.GetSubFontId(0x0141);
  const int32_t idB = b.GetFontId();
  EXPECT_EQ(idA, 1001);
  EXPECT_EQ(subA, 1002);
  EXPECT_EQ(idB, 1001);
  EXPECT_EQ(c.GetFontId(), 1001);
  EXPECT_EQ(b.GetSubFontId(0x0141), 1002);
  // High byte 0x02 is another sub-font and takes the next number, 1003. The IDs drawn through b
  // and c in between have not moved this pool on.
  EXPECT_EQ(a.GetSubFontId(0x0241), 1003);
  // Asked again, the same IDs; the sub-font is chosen by the code's high byte.
  EXPECT_EQ(a.GetFontId(), idA);
  // 0x01FF and 0x0141 share the high byte 0x01, so no new ID is drawn. 0x0041 has high byte 0x00
  // and counts as a sub-font of its own.
  EXPECT_EQ(a.GetSubFontId(0x01FF), subA);
  EXPECT_NE(a.GetSubFontId(0x0041), subA);
  std::unique_ptr<GDownloadedFontProxy> clone(a.Clone());
  // A clone works on the same record as its source, so it answers with the ID already there
  // instead of drawing one.
  EXPECT_EQ(static_cast<GPcl5eDownloadedFontProxy*>(clone.get())->GetFontId(), idA);
}

TEST_F(PclDownloadedFont, ARecordGivesItsIdsBackWhenItGoes) {
  GPcl5e generator;
  int32_t whole = 0;
  int32_t sub = 0;
  {
    // The block ends the only proxy on this record, so the record goes with it. The IDs are copied
    // out first because the pool has to be asked about them afterwards.
    GPcl5eDownloadedFontProxy proxy(&generator);
    whole = proxy.GetFontId();
    sub = proxy.GetSubFontId(0x300);
    EXPECT_TRUE(generator.GetFontIdPool()->IsHeld(whole));
    EXPECT_TRUE(generator.GetFontIdPool()->IsHeld(sub));
  }
  EXPECT_FALSE(generator.GetFontIdPool()->IsHeld(whole));
  EXPECT_FALSE(generator.GetFontIdPool()->IsHeld(sub));
}

// A record that outlives its generator still gives its IDs back to the pool it took them from.
TEST_F(PclDownloadedFont, ARecordOutlivingItsGeneratorKeepsItsPool) {
  auto generator = std::make_unique<GPcl5e>();
  // The test's own shared pointer keeps the pool alive past generator.reset(), so it can still be
  // asked about the ID.
  std::shared_ptr<GPclFontIdPool> pool = generator->GetFontIdPool();
  GPcl5eDownloadedFontProxy proxy(generator.get());
  const int32_t id = proxy.GetFontId();
  // The record is cut off from the generator while that still exists. It keeps its ID, so the
  // later GetFontId() answers without needing a generator.
  proxy.Invalidate();
  generator.reset();
  EXPECT_TRUE(pool->IsHeld(id));
  EXPECT_EQ(proxy.GetFontId(), id);
}

// Every document starts with a printer reset: its soft fonts number from 1001 again, skipping
// the sub-font IDs a record still keeps.
TEST_F(PclDownloadedFont, EachDocumentNumbersFromTheFirstIdAgain) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy kept(generator);
  // This sub-font holds 1001 through the whole test, which is what makes the second document start
  // at 1002.
  EXPECT_EQ(kept.GetSubFontId(0x0100), 1001);
  {
    GPcl5eDownloadedFontProxy gone(generator);
    EXPECT_EQ(gone.GetFontId(), 1002);
  }
  EXPECT_FALSE(generator->GetFontIdPool()->IsHeld(1002));
  GPcl5eDownloadedFontProxy later(generator);
  // 1002 is free again, yet the next ID is 1003: within a document the numbering only moves
  // forward and does not go back to a returned number.
  EXPECT_EQ(later.GetFontId(), 1003);
  GDocumentStart* again = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  again->SetChannel(&channel_);
  // The numbering restarts only if the document start succeeds, so a failure ends the test here.
  ASSERT_FALSE(IsA<GErrorCommand>(Send(again).Get()));
  GPcl5eDownloadedFontProxy next(generator);
  // The count is back at the start: 1001 is still held by the first proxy and is skipped, and 1002
  // was given back, so it is the first free number.
  EXPECT_EQ(next.GetFontId(), 1002);
}

TEST_F(PclDownloadedFont, SentFlagsPerSubFontAndHeader) {
  // The sent flags need neither an ID nor printer memory, so a proxy without a generator is
  // enough.
  GPcl5eDownloadedFontProxy proxy(static_cast<GPcl5e*>(nullptr));
  EXPECT_EQ(proxy.IsHeaderSent(), 0);
  proxy.SetHeaderSent();
  EXPECT_EQ(proxy.IsHeaderSent(), 1);
  // The flag belongs to high byte 0x12, so any code 0x12xx counts as sent, while 0x13xx and 0x00xx
  // do not. The header's flag, set above, marks no sub-font.
  proxy.SetSubFontSent(0x1234);
  EXPECT_EQ(proxy.IsSubFontSent(0x12FF), 1);
  EXPECT_EQ(proxy.IsSubFontSent(0x1334), 0);
  EXPECT_EQ(proxy.IsSubFontSent(0x0034), 0);
}

TEST_F(PclDownloadedFont, ReleaseDeletesAWholeFontByItsIdAndClearsIt) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy proxy(generator);
  // The kind decides how Release() deletes: a TrueType font goes by its one whole-font ID, a
  // bitmap font by an ID for each sub-font.
  proxy.SetKind(GDownloadedFont::kTrueTypeSoftFont);
  const int32_t id = proxy.GetFontId();
  (void)proxy.GetSubFontId(0x0100);  // not deleted: the whole font goes
  // Read before AddBytes(), which charges the printer's memory at once. The same value must be
  // back after the release.
  const uint32_t available = generator->GetPrinterMemory().GetAvailable();
  proxy.AddBytes(4000);
  proxy.AddGlyphs(3);
  proxy.AddCode(0x41);
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), available - 4000);
  // Puts the printer in GL/2 so that the release has to return to PCL first; the font delete is a
  // PCL command. Bytes() then drops the entry's own output.
  generator->EnterGL2(0);
  Bytes();

  EXPECT_EQ(proxy.Release(), kStatusOk);
  EXPECT_EQ(Bytes(), "\x1b%0A" + Delete(id));
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), available);
  // The record is emptied as well as the printer: bytes, glyph count and codes all go, so a later
  // download starts from nothing.
  EXPECT_EQ(proxy.GetBytes(), 0u);
  EXPECT_EQ(proxy.GetGlyphCount(), 0);
  EXPECT_EQ(proxy.ContainsCode(0x41), 0);
  EXPECT_FALSE(generator->GetFontIdPool()->IsHeld(id));
  // The next download asks for an ID again and gets a new one.
  EXPECT_GT(proxy.GetFontId(), id);
}

TEST_F(PclDownloadedFont, ReleaseDeletesEverySubFontWithAnIdAndKeepsTheIds) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy proxy(generator);
  proxy.SetKind(GDownloadedFont::kBitmapSoftFont);
  // The sub-font with the higher code asks first and so gets the lower ID. With 1001 for 0x02 and
  // 1002 for 0x01, the release must delete 1002 before 1001, which tells sub-font order from ID
  // order.
  const int32_t high = proxy.GetSubFontId(0x0241);
  const int32_t low = proxy.GetSubFontId(0x0141);
  proxy.SetSubFontSent(0x0241);
  proxy.SetSubFontSent(0x0141);
  proxy.AddBytes(700);

  EXPECT_EQ(proxy.Release(), kStatusOk);
  // In the order of the sub-fonts, not of their IDs.
  EXPECT_EQ(Bytes(), Delete(low) + Delete(high));
  // With the flags cleared, the sub-fonts count as not sent and must be downloaded again, under
  // the IDs they keep. A whole font, in contrast, gives its ID back on release.
  EXPECT_EQ(proxy.IsSubFontSent(0x0241), 0);
  EXPECT_EQ(proxy.IsSubFontSent(0x0141), 0);
  EXPECT_EQ(proxy.GetSubFontId(0x0241), high);
  EXPECT_EQ(proxy.GetSubFontId(0x0141), low);
  EXPECT_EQ(proxy.GetBytes(), 0u);
}

// One release that must stay silent: bytes is what the record is charged with, memoryBack what the
// release must return to the printer's memory.
struct QuietRelease {
  const char* what;
  int32_t kind;
  uint32_t bytes;
  uint32_t memoryBack;
};

TEST_F(PclDownloadedFont, ReleasesThatSendNothing) {
  // A soft font with an ID but no bytes has nothing on the printer to delete. A device font's
  // bytes are credited back, but the font itself is the printer's own and gets no delete.
  const QuietRelease cases[] = {
      {"soft font without bytes", GDownloadedFont::kTrueTypeSoftFont, 0, 0},
      {"device font: memory back only", GDownloadedFont::kDeviceFont, 300, 300},
  };
  GPcl5e* generator = Start();
  for (const QuietRelease& c : cases) {
    SCOPED_TRACE(c.what);
    GPcl5eDownloadedFontProxy proxy(generator);
    proxy.SetKind(c.kind);
    (void)proxy.GetFontId();
    proxy.AddBytes(c.bytes);
    // Taken after AddBytes(), so the charge is already in it: the device font's 300 bytes must
    // come back on top of this value.
    const uint32_t available = generator->GetPrinterMemory().GetAvailable();
    EXPECT_EQ(proxy.Release(), kStatusOk);
    EXPECT_EQ(Bytes(), "");
    EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), available + c.memoryBack);
  }
}

// Font descriptions for the look-up table: Arial at height 40, Windows Latin 1.
GFontInfo Info(int16_t height = 40) {
  GFontInfo info;
  info.faceName = "Arial";
  info.height = height;
  info.weight = 400;
  info.encoding = 1;
  return info;
}

// What the cache compares for a font. On the entry's side only info and spec are used, since the
// entry's kind comes from FindCase::entryKind; kindBits matters only for the wanted font.
struct FontShape {
  GFontInfo info = Info();
  GFontInstanceSpec spec;
  int16_t kindBits = 3;  // 1 bitmap, 3 TrueType
};

struct FindCase {
  const char* what;
  int32_t entryKind;
  FontShape entry;
  FontShape wanted;
  bool found;
  int32_t scalableKind = 0;  // of the entry's device font, when it is one
};

// Starts from the default shape, so each table row shows only what differs from it. The lambdas
// must capture nothing, or they would not convert to a function pointer.
FontShape Shape(void (*change)(FontShape&)) {
  FontShape shape;
  change(shape);
  return shape;
}

class PclFontCacheFind : public ::testing::Test {
 protected:
  MetricsFactory factory_;
};

TEST_F(PclFontCacheFind, MatchesByKindAndSize) {
  constexpr int32_t kDevice = GDownloadedFont::kDeviceFont;
  constexpr int32_t kBitmap = GDownloadedFont::kBitmapSoftFont;
  constexpr int32_t kTrueType = GDownloadedFont::kTrueTypeSoftFont;
  const FontShape trueType;
  const FontShape bitmap = Shape([](FontShape& s) { s.kindBits = 1; });
  const FontShape resident = Shape([](FontShape& s) { s.spec.renderFlags = GFontInstanceSpec::kResidentFont; });
  const FontShape residentTall = Shape([](FontShape& s) {
    s.spec.renderFlags = GFontInstanceSpec::kResidentFont;
    s.info.height = 80;
  });
  // TrueType entries serve any size, scale or angle, as the printer scales the outlines, but not
  // vertical writing. Bitmap entries must agree in all of these and in simulated bold and italic.
  // A device font may differ in size only if it is scalable. The kind and the face must match in
  // each case.
  const FindCase cases[] = {
      {"TrueType at its own size", kTrueType, trueType, trueType, true},
      {"TrueType at another size", kTrueType, trueType, Shape([](FontShape& s) { s.info.height = 80; }), true},
      {"TrueType at another scale", kTrueType, trueType, Shape([](FontShape& s) { s.info.scaleX = GReal(2.0f); }),
       true},
      {"TrueType turned", kTrueType, trueType, Shape([](FontShape& s) { s.spec.baselineAngle = GReal(90.0f); }), true},
      {"TrueType vertical", kTrueType, trueType, Shape([](FontShape& s) { s.info.vertical = 1; }), false},
      {"TrueType entry, bitmap font", kTrueType, trueType, bitmap, false},
      {"bitmap at its own size", kBitmap, bitmap, bitmap, true},
      {"bitmap of a TrueType font", kBitmap, trueType, Shape([](FontShape& s) { s.kindBits = 3; }), false},
      {"bitmap at another height", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         s.info.height = 41;
       }),
       false},
      {"bitmap at the next float of x scale", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         // The smallest step above 1.0 is already a miss: scales are compared exactly, with no
         // tolerance.
         s.info.scaleX = GReal(std::nextafter(1.0f, 2.0f));
       }),
       false},
      {"bitmap at another y scale", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         s.info.scaleY = GReal(0.5f);
       }),
       false},
      {"bitmap turned", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         s.spec.baselineAngle = GReal(45.0f);
       }),
       false},
      {"bitmap with simulated bold", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         // This is the weight in the instance spec, not the face's own weight in info, which the
         // "bolder face" row changes.
         s.spec.weight = 700;
       }),
       false},
      {"bitmap with simulated italic", kBitmap, bitmap, Shape([](FontShape& s) {
         s.kindBits = 1;
         s.spec.italic = 1;
       }),
       false},
      {"device font wanted, soft-font entry", kTrueType, trueType, resident, false},
      {"soft font wanted, device-font entry", kDevice, trueType, trueType, false},
      {"device font at its size", kDevice, resident, resident, true},
      {"fixed device font at another size", kDevice, resident, residentTall, false},
      {"scalable device font at another size", kDevice, resident, residentTall, true, 1},
      {"face with a blank more", kTrueType, trueType, Shape([](FontShape& s) { s.info.faceName = "Arial "; }), false},
      {"face in other letter case", kTrueType, trueType, Shape([](FontShape& s) { s.info.faceName = "ARIAL"; }), false},
      {"face shorter", kTrueType, trueType, Shape([](FontShape& s) { s.info.faceName = "Aria"; }), false},
      {"italic face", kTrueType, trueType, Shape([](FontShape& s) { s.info.italic = 1; }), false},
      {"bolder face", kTrueType, trueType, Shape([](FontShape& s) { s.info.weight = 700; }), false},
      {"other encoding", kTrueType, trueType, Shape([](FontShape& s) { s.info.encoding = 2; }), false},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the scalable kind varies between rows, and only device-font entries are given the
    // description. Being declared first, it outlives the cache, the proxy and the font of the same
    // turn.
    GDeviceFontDescription deviceFont(RWCString("Arial"), RWCString("#1B(s1T"), 1, {1}, 4148, 0, 0, 0, c.scalableKind,
                                      40, 0, 0);
    GPcl5eDownloadedFontCache cache;
    GPcl5eDownloadedFontProxy made(static_cast<GPcl5e*>(nullptr));
    made.SetKind(c.entryKind);
    if (c.entryKind == GDownloadedFont::kDeviceFont) made.SetDeviceFont(&deviceFont);
    // The cache gets a clone, so the local proxy stays usable for comparing records below.
    cache.Add(c.entry.info, c.entry.spec, made.Clone());

    TestFont font(new TestFontImp(nullptr, c.wanted.info, c.wanted.spec, c.wanted.kindBits), nullptr);
    GDownloadedFontProxy* found = cache.Find(&font);
    EXPECT_EQ(found != nullptr, c.found);
    if (!found) {
      // A miss must leave the font without a record, or it would look as if it were already on the
      // printer.
      EXPECT_EQ(font.GetDownloadRecord(), nullptr);
      continue;
    }
    // The font holds a proxy of its own on the entry's record.
    EXPECT_EQ(font.GetDownloadRecord(), found);
    EXPECT_EQ(found->GetRecord(), made.GetRecord());
    // Three proxies share the record: the local one, the clone in the cache and the one Find()
    // gave the font.
    EXPECT_EQ(made.GetRecord()->GetReferenceCount(), 3);
  }
}

TEST_F(PclFontCacheFind, TheFirstMatchingEntryWinsAndAFontWithoutImplementationGetsNothing) {
  GPcl5eDownloadedFontCache cache;
  GPcl5eDownloadedFontProxy first(static_cast<GPcl5e*>(nullptr));
  GPcl5eDownloadedFontProxy second(static_cast<GPcl5e*>(nullptr));
  first.SetKind(GDownloadedFont::kTrueTypeSoftFont);
  second.SetKind(GDownloadedFont::kTrueTypeSoftFont);
  cache.Add(Info(40), GFontInstanceSpec(), first.Clone());
  cache.Add(Info(80), GFontInstanceSpec(), second.Clone());
  // Height 80 fits the second entry exactly, but a TrueType entry matches at any size, so the
  // search stops at the first one, of height 40.
  TestFont font(new TestFontImp(nullptr, Info(80), GFontInstanceSpec(), 3), nullptr);
  GDownloadedFontProxy* found = cache.Find(&font);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetRecord(), first.GetRecord());

  TestFont empty;
  EXPECT_EQ(cache.Find(&empty), nullptr);
  EXPECT_EQ(cache.Find(nullptr), nullptr);
  // Still the local proxy, the cache's clone and the font's own proxy: the two searches without a
  // result took no reference.
  EXPECT_EQ(first.GetRecord()->GetReferenceCount(), 3);
}

TEST_F(PclFontCacheFind, WantedKind) {
  GFontInstanceSpec resident;
  // The resident flag decides before anything else: neither the bitmap glyph flag nor the TrueType
  // kind bits turn this into a soft font.
  resident.renderFlags = GFontInstanceSpec::kResidentFont | GFontInstanceSpec::kBitmapGlyphs;
  TestFont residentFont(new TestFontImp(nullptr, Info(), resident, 3), nullptr);
  TestFont trueType(new TestFontImp(nullptr, Info(), GFontInstanceSpec(), 3), nullptr);
  TestFont bitmap(new TestFontImp(nullptr, Info(), GFontInstanceSpec(), 1), nullptr);
  EXPECT_EQ(GPcl5eDownloadedFontCache::WantedKind(residentFont), GDownloadedFont::kDeviceFont);
  EXPECT_EQ(GPcl5eDownloadedFontCache::WantedKind(trueType), GDownloadedFont::kTrueTypeSoftFont);
  EXPECT_EQ(GPcl5eDownloadedFontCache::WantedKind(bitmap), GDownloadedFont::kBitmapSoftFont);
}

// A soft font on the printer, kept in the generator's cache and held by a font object.
std::unique_ptr<GPcl5eDownloadedFontProxy> SendSoftFont(GPcl5e* generator, uint32_t bytes) {
  // Nothing is sent here; the kind and the byte count alone make the record look downloaded. The
  // bytes must not be zero, or a later release sends no delete. No ID is drawn either, so callers
  // ask for one themselves.
  auto proxy = std::make_unique<GPcl5eDownloadedFontProxy>(generator);
  proxy->SetKind(GDownloadedFont::kTrueTypeSoftFont);
  proxy->AddBytes(bytes);
  // The cached clone and the returned proxy share one record, so the caller sees what the
  // generator does to the cached font.
  generator->GetDownloadedFontCache()->Add(Info(), GFontInstanceSpec(), proxy->Clone());
  return proxy;
}

using PclGeneratorFonts = GL2Fixture;

TEST_F(PclGeneratorFonts, DocumentEndDeletesEverySoftFontAndReturnsTheMemory) {
  GPcl5e* generator = Start();
  const uint32_t total = generator->GetPrinterMemory().GetTotal();
  auto font = SendSoftFont(generator, 5000);
  const int32_t id = font->GetFontId();
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), total - 5000);
  // The page is closed and its output dropped first, so that the bytes checked below come from the
  // document end alone.
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Bytes();
  EXPECT_FALSE(IsA<GErrorCommand>(Send(new GDocumentEnd).Get()));
  EXPECT_EQ(Bytes(), Delete(id));
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), total);
  EXPECT_EQ(font->GetBytes(), 0u);
  // The font is gone from the printer but its record stays valid, unlike after Reset(), which
  // drops the cache.
  EXPECT_EQ(font->IsValid(), 1);
}

TEST_F(PclGeneratorFonts, AbortDeletesEverySoftFont) {
  GPcl5e* generator = Start();
  auto font = SendSoftFont(generator, 64);
  const int32_t id = font->GetFontId();
  // The page is still open here: an abort deletes the fonts without waiting for a page end or a
  // document end.
  EXPECT_FALSE(IsA<GErrorCommand>(Send(new GJobAbort).Get()));
  EXPECT_EQ(Bytes(), Delete(id));
  EXPECT_EQ(font->GetBytes(), 0u);
}

TEST_F(PclGeneratorFonts, NewCodeMapAndCacheAtCopyAssignmentResetAndRestore) {
  GPcl5e* generator = Start();
  GSoftFontCodeMap* map = generator->GetSoftFontCodeMap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(generator->GetDownloadedFontCache(), nullptr);
  EXPECT_EQ(map->IsWide(), 1);
  // Uses up the first code, 0x8000, in this map. Another map that gives 0x8000 to 300 must
  // therefore have started its own numbering.
  EXPECT_EQ(map->Map(200), 0x8000);

  GPcl5e copy(*generator);
  ASSERT_NE(copy.GetSoftFontCodeMap(), nullptr);
  EXPECT_NE(copy.GetSoftFontCodeMap(), map);
  EXPECT_NE(copy.GetDownloadedFontCache(), generator->GetDownloadedFontCache());
  // A map of its own, numbering from the start.
  EXPECT_EQ(copy.GetSoftFontCodeMap()->Map(300), 0x8000);

  GPcl5e assigned;
  GSoftFontCodeMap* before = assigned.GetSoftFontCodeMap();
  ASSERT_NE(before, nullptr);
  // The target already has a map and must end up with one that is not the source's; a shared
  // pointer would mix the two generators' codes.
  assigned = *generator;
  ASSERT_NE(assigned.GetSoftFontCodeMap(), nullptr);
  EXPECT_NE(assigned.GetSoftFontCodeMap(), map);
  ASSERT_NE(assigned.GetDownloadedFontCache(), nullptr);

  // Each restored generator must come back with a working map and cache, numbering from 0x8000
  // although the saved one had already used that code.
  for (const auto& back : roundtrip::ThroughEveryForm(*generator)) {
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetSoftFontCodeMap(), nullptr);
    ASSERT_NE(back->GetDownloadedFontCache(), nullptr);
    EXPECT_EQ(back->GetSoftFontCodeMap()->Map(300), 0x8000);
  }

  // A reset drops the cache: the fonts' old records answer not valid.
  auto font = SendSoftFont(generator, 10);
  generator->Reset();
  ASSERT_NE(generator->GetDownloadedFontCache(), nullptr);
  EXPECT_EQ(generator->GetDownloadedFontCache()->GetEntryCount(), 0u);
  EXPECT_EQ(font->IsValid(), 0);
  // The reset renews the map too: 0x8000 had gone to 200 before and is now free for 300.
  EXPECT_EQ(generator->GetSoftFontCodeMap()->Map(300), 0x8000);
}

TEST_F(PclGeneratorFonts, AFontsRecordOutlivesItsGenerator) {
  MetricsFactory factory;
  // Declared outside the block so that the font, and the proxy it holds, live longer than the
  // generator.
  TestFont font(new TestFontImp(nullptr, Info(), GFontInstanceSpec(), 3), nullptr);
  {
    GPcl5e generator(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
    auto proxy = SendSoftFont(&generator, 100);
    // This search is what gives the font its proxy. The local proxy and the cache both go at the
    // end of the block, so the font alone then keeps the record.
    ASSERT_NE(generator.GetDownloadedFontCache()->Find(&font), nullptr);
  }
  auto* record = static_cast<GPcl5eDownloadedFontProxy*>(font.GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  // The generator marked the record as not valid when it went, which keeps the release below from
  // using it.
  EXPECT_EQ(record->IsValid(), 0);
  // Nothing reaches the generator that is gone.
  EXPECT_EQ(record->Release(), kStatusOk);
  // The record clears its own 100 bytes even though there is no printer memory left to return them
  // to.
  EXPECT_EQ(record->GetBytes(), 0u);
}

}  // namespace
