// The NT font-instance cache: fonts named by font object and slot and mirrored in the registry,
// the move to a new device, the drops of a destroyed font object, the numbered font request of
// the device, and drops on another thread while the device uses its cache.
#include "tests/winnt/nt_font_fixture.h"

#include "os/win32k/eng_font_objects.h"
#include "winnt/ddi_entry.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using fonttest::TestFont;
using fonttest::TestFontImp;

using FontInstanceCacheNT = NtFontTest;

const uint32_t kFontX = FontObjectKey(0x10001);
const uint32_t kFontY = FontObjectKey(0x10002);

TEST_F(FontInstanceCacheNT, FontsAreFoundOnlyWhileTheRegistryListsThem) {
  TestFontImp* implementation = nullptr;
  uint32_t key = kFontX;
  a_.Cache().AddFont(key, NewFont(nullptr, &implementation), 4);
  EXPECT_EQ(Registry().IsHeld(kFontX, 4, &a_), 1);
  std::unique_ptr<GFont> found(a_.Cache().FindFont(key, 4));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetImplementation(), implementation);
  EXPECT_EQ(a_.Cache().ContainsFont(key, 4), 1);
  EXPECT_EQ(a_.Cache().FindFont(key, 5), nullptr);

  // The map still has the font, but the registry no longer lists it for the device.
  EXPECT_EQ(Registry().Release(kFontX, 4, &a_), 1);
  EXPECT_EQ(a_.Cache().FindFont(key, 4), nullptr);
  EXPECT_EQ(a_.Cache().ContainsFont(key, 4), 0);
  // A font put into the map past the registry is not found either.
  uint32_t plainKey = kFontY + 2;
  static_cast<GFontInstanceCache&>(a_.Cache()).AddFont(plainKey, NewFont());
  uint32_t fontY = kFontY;
  EXPECT_EQ(a_.Cache().FindFont(fontY, 2), nullptr);
}

TEST_F(FontInstanceCacheNT, RemovingAndTakingReleaseTheSlot) {
  int destroyed = 0;
  uint32_t key = kFontX;
  a_.Cache().AddFont(key, NewFont(&destroyed), 0);
  a_.Cache().AddFont(key, NewFont(), 1);
  EXPECT_EQ(a_.Cache().RemoveFont(key, 0), 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Registry().IsHeld(kFontX, 0, &a_), 0);
  EXPECT_EQ(a_.Cache().RemoveFont(key, 0), 0);
  GCountedHandle taken = a_.Cache().TakeFont(key, 1);
  EXPECT_FALSE(taken.IsNull());
  EXPECT_EQ(Registry().IsHeld(kFontX, 1, &a_), 0);
  EXPECT_EQ(a_.Cache().FindFont(key, 1), nullptr);
}

TEST_F(FontInstanceCacheNT, MovingAllToANewDevice) {
  TestFontImp* moved3 = nullptr;
  TestFontImp* movedY = nullptr;
  TestFontImp* kept = nullptr;
  int dropped = 0;
  uint32_t x = kFontX;
  uint32_t y = kFontY;
  TestFont* numbered = NewFont(nullptr, &moved3);
  a_.Cache().AddFont(x, NewFont(&dropped), 0);  // b_ has its own font here
  a_.Cache().AddFont(x, numbered, 3);
  a_.Cache().AddFont(y, NewFont(nullptr, &movedY), 1);
  b_.Cache().AddFont(x, NewFont(nullptr, &kept), 0);
  numbered->SetFontNumber(5);

  a_.Cache().MoveAllTo(&b_.Cache());
  for (auto [key, slot] : {std::pair{x, 0u}, std::pair{x, 3u}, std::pair{y, 1u}}) {
    EXPECT_EQ(a_.Cache().FindFont(key, slot), nullptr) << key << "/" << slot;
    EXPECT_EQ(Registry().IsHeld(key, slot, &a_), 0);
  }
  std::vector<uint32_t> fonts;
  Registry().CollectFonts(&a_, fonts);
  EXPECT_TRUE(fonts.empty());
  EXPECT_EQ(dropped, 1);

  std::unique_ptr<GFont> ownX(b_.Cache().FindFont(x, 0));
  std::unique_ptr<GFont> movedX(b_.Cache().FindFont(x, 3));
  std::unique_ptr<GFont> movedFromY(b_.Cache().FindFont(y, 1));
  ASSERT_NE(ownX, nullptr);
  ASSERT_NE(movedX, nullptr);
  ASSERT_NE(movedFromY, nullptr);
  EXPECT_EQ(ownX->GetImplementation(), kept);
  EXPECT_EQ(movedX->GetImplementation(), moved3);
  EXPECT_EQ(movedFromY->GetImplementation(), movedY);
  // A font entering a cache is numbered anew, and belongs to the cache's device.
  EXPECT_EQ(movedX->GetFontNumber(), 0);
  EXPECT_EQ(movedX->GetDevice(), static_cast<GPdlDevice*>(&b_));
}

TEST_F(FontInstanceCacheNT, DestroyingAFontObjectDropsItFromEveryDevice) {
  int destroyedA = 0;
  int destroyedB = 0;
  uint32_t x = kFontX;
  uint32_t y = kFontY;
  a_.Cache().AddFont(x, NewFont(&destroyedA), 0);
  a_.Cache().AddFont(x, NewFont(&destroyedA), 3);
  a_.Cache().AddFont(y, NewFont(), 0);
  b_.Cache().AddFont(x, NewFont(&destroyedB), 0);
  std::unique_ptr<GFont> stillPrinting(b_.Cache().FindFont(x, 0));

  ReleaseFontObjectNT(kFontX);
  EXPECT_EQ(a_.drops.size(), 2u);
  EXPECT_EQ(b_.drops.size(), 1u);
  EXPECT_EQ(destroyedA, 2);
  // A text command still holds B's font: it lives on without its font object.
  EXPECT_EQ(destroyedB, 0);
  EXPECT_EQ(stillPrinting->GetFontSource(), nullptr);
  stillPrinting.reset();
  EXPECT_EQ(destroyedB, 1);
  EXPECT_EQ(a_.Cache().FindFont(x, 0), nullptr);
  EXPECT_EQ(b_.Cache().FindFont(x, 0), nullptr);
  std::unique_ptr<GFont> other(a_.Cache().FindFont(y, 0));
  EXPECT_NE(other, nullptr);
}

TEST_F(FontInstanceCacheNT, AGoneDeviceIsNeverAskedToDrop) {
  auto device = std::make_unique<RecordingDevice>();
  int destroyed = 0;
  uint32_t x = kFontX;
  device->Cache().AddFont(x, NewFont(&destroyed), 2);
  device.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Registry().ForgetFont(kFontX), 1);
  // Clearing forgets the owner as well.
  a_.Cache().AddFont(x, NewFont(&destroyed), 2);
  a_.Cache().Clear();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(Registry().IsHeld(kFontX, 2, &a_), 0);
  EXPECT_EQ(Registry().ForgetFont(kFontX), 1);
  EXPECT_TRUE(a_.drops.empty());
}

TEST_F(FontInstanceCacheNT, TheFontRequestNumbersTheDevicesFonts) {
  FONTOBJ first{};
  first.iUniq = 0x10001;
  FONTOBJ second{};
  second.iUniq = 0x10002;
  int realised = 0;
  auto realise = [&]() -> GFont* {
    ++realised;
    return NewFont();
  };
  std::unique_ptr<GFont> font(a_.GetRequestFont(&first, realise));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(realised, 1);
  EXPECT_EQ(font->GetFontNumber(), 1);
  EXPECT_EQ(font->GetFaceSent(), 0);
  EXPECT_EQ(font->GetFontSource(), &first);
  uint32_t key = FontObjectKey(first.iUniq);
  EXPECT_EQ(Registry().IsHeld(key, kRequestFontSlot, &a_), 1);
  font->SetFaceSent(1);
  font.reset();

  // Found again: the same number, the face still sent, nothing realised.
  font.reset(a_.GetRequestFont(&first, realise));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(realised, 1);
  EXPECT_EQ(font->GetFontNumber(), 1);
  EXPECT_EQ(font->GetFaceSent(), 1);
  std::unique_ptr<GFont> next(a_.GetRequestFont(&second, realise));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetFontNumber(), 2);
  EXPECT_EQ(a_.Cache().GetNextFontNumber(), 3);

  // A font object without an id is realised each time, each font with a number of its own.
  FONTOBJ unnamed{};
  std::unique_ptr<GFont> fresh(a_.GetRequestFont(&unnamed, realise));
  std::unique_ptr<GFont> fresher(a_.GetRequestFont(&unnamed, realise));
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(fresher, nullptr);
  EXPECT_EQ(realised, 4);
  EXPECT_NE(fresh->GetImplementation(), fresher->GetImplementation());
  EXPECT_EQ(fresher->GetFontNumber(), 4);

  FONTOBJ unrealisable{};
  unrealisable.iUniq = 0x10003;
  EXPECT_EQ(a_.GetRequestFont(&unrealisable, [] { return static_cast<GFont*>(nullptr); }), nullptr);
  EXPECT_EQ(a_.GetRequestFont(nullptr, realise), nullptr);
}

// Jobs printing side by side look their fonts up at every text line: a font the device holds is
// found without the registry's lock, which every device shares, as long as the registry has not
// changed; any change (another device's font, a slot released behind the cache) is seen at the
// next look.  The registry's lock reports every acquire here, so its reports count the asks.
TEST_F(FontInstanceCacheNT, AHeldFontIsFoundWithoutTheRegistrysLockUntilTheRegistryChanges) {
  GFontRegistryNT::DestroyInstance();
  factory_.acquireResult = 1;
  ASSERT_NE(GFontRegistryNT::CreateInstance(), nullptr);
  factory_.acquireResult = 0;
  fonttest::ReportCollector collector;
  auto registryAsks = [] {
    const std::vector<ErrorReport>& reports = fonttest::ReportCollector::Reports();
    return std::count_if(reports.begin(), reports.end(), [](const ErrorReport& report) {
      return report.source == kFontRegistrySource && report.line == 722;
    });
  };
  uint32_t key = kFontX;
  a_.Cache().AddFont(key, NewFont(), 2);
  for (int line = 0; line < 50; ++line) {
    std::unique_ptr<GFont> found(a_.Cache().FindFont(key, 2));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(a_.Cache().ContainsFont(key, 2), 1);
  }
  EXPECT_EQ(registryAsks(), 1);

  b_.Cache().AddFont(key, NewFont(), 2);
  for (int line = 0; line < 50; ++line) EXPECT_NE(std::unique_ptr<GFont>(a_.Cache().FindFont(key, 2)), nullptr);
  EXPECT_EQ(registryAsks(), 2);

  EXPECT_EQ(Registry().Release(kFontX, 2, &a_), 1);
  EXPECT_EQ(a_.Cache().FindFont(key, 2), nullptr);
  EXPECT_EQ(a_.Cache().ContainsFont(key, 2), 0);
  EXPECT_NE(std::unique_ptr<GFont>(b_.Cache().FindFont(key, 2)), nullptr);
  ReleaseFontObjectNT(kFontX);
  EXPECT_EQ(b_.Cache().FindFont(key, 2), nullptr);
}

// GDI destroys font objects on its own threads while the device prints with other fonts: the
// drops and the device's look-ups, additions and removals share the buckets, and the device
// lets go of its handles on the fonts being dropped at the same time.
TEST_F(FontInstanceCacheNT, DropsOnAnotherThreadWhileTheDeviceUsesItsCache) {
  constexpr uint32_t kInUse = 32;
  constexpr uint32_t kFonts = 1500;
  std::vector<int> destroyed(kFonts + 1, 0);
  std::vector<std::unique_ptr<GFont>> copies;
  for (uint32_t id = 1; id <= kFonts; ++id) {
    uint32_t key = FontObjectKey(id);
    a_.Cache().AddFont(key, NewFont(&destroyed[id]), kRequestFontSlot);
    if (id > kInUse) copies.emplace_back(a_.Cache().FindFont(key, kRequestFontSlot));
  }

  std::atomic<bool> go{false};
  std::atomic<bool> done{false};
  std::thread gdi([&] {
    while (!go.load()) std::this_thread::yield();
    for (uint32_t id = kInUse + 1; id <= kFonts; ++id) {
      FONTOBJ font{};
      font.iUniq = id;
      DrvDestroyFont(&font);
    }
    done.store(true);
  });
  go.store(true);
  int missing = 0;
  uint32_t rounds = 0;
  while (!done.load() || rounds < 4) {
    for (uint32_t id = 1; id <= kInUse; ++id) {
      uint32_t key = FontObjectKey(id);
      std::unique_ptr<GFont> found(a_.Cache().FindFont(key, kRequestFontSlot));
      if (!found) ++missing;
      // Slot 17 shares its bucket with the request slot's fonts being dropped.
      a_.Cache().AddFont(key, NewFont(), 17);
      EXPECT_EQ(a_.Cache().RemoveFont(key, 17), 1);
    }
    if (!copies.empty()) copies.pop_back();
    ++rounds;
  }
  gdi.join();
  copies.clear();

  EXPECT_EQ(missing, 0);
  for (uint32_t id = 1; id <= kFonts; ++id) {
    uint32_t key = FontObjectKey(id);
    bool inUse = id <= kInUse;
    EXPECT_EQ(a_.Cache().ContainsFont(key, kRequestFontSlot), inUse ? 1 : 0) << id;
    EXPECT_EQ(destroyed[id], inUse ? 0 : 1) << id;
  }
  EXPECT_EQ(a_.drops.size(), kFonts - kInUse);
  EXPECT_EQ(Registry().GetFontCount(), kInUse);
  a_.Cache().Clear();
  EXPECT_EQ(destroyed[1], 1);
}

}  // namespace
