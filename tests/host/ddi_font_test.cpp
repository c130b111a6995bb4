// The fonts the NT devices keep, seen through the DDI entries: a font object GDI destroys leaves
// every device's cache, a PDEV reset hands the fonts to the new device, and a device given back
// to the driver server holds none.
#include "os/win32k/eng_host_objects.h"
#include "tests/host/ddi_pdev.h"
#include "tests/support/test_font.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr ULONG kFontId = 0x20001;

class DdiFontTest : public DdiPdevTest {
 protected:
  void TearDown() override {
    for (auto& [pdev, hdev] : extra_) {
      DrvDisablePDEV(pdev);
      EngHostDeleteDevice(hdev);
    }
    if (font_) EngHostDeleteFont(font_);
    DdiPdevTest::TearDown();
  }

  // Another PDEV on the same printer, enabled and completed, without a surface.
  DHPDEV ExtraPdev() {
    HDEV hdev = EngHostCreateDevice(printer_);
    DHPDEV pdev = EnablePdev(hdev);
    EXPECT_NE(pdev, nullptr);
    if (!pdev) {
      EngHostDeleteDevice(hdev);
      return nullptr;
    }
    DrvCompletePDEV(pdev, hdev);
    extra_.emplace_back(pdev, hdev);
    return pdev;
  }
  static GDeviceNT* DeviceOf(DHPDEV pdev) { return reinterpret_cast<GPdevRecord*>(pdev)->device; }

  // Realises a test font for the font object through the device's font request and keeps it
  // in the cache; the font counts its destruction.
  void RequestFont(GDeviceNT* device, int* destroyed) {
    std::unique_ptr<GFont> font(device->GetRequestFont(font_, [destroyed] {
      auto* made = new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec());
      made->destroyed = destroyed;
      return static_cast<GFont*>(new fonttest::TestFont(made, nullptr));
    }));
    ASSERT_NE(font, nullptr);
  }
  static bool Holds(GDeviceNT* device, uint32_t slot) {
    uint32_t key = FontObjectKey(kFontId);
    std::unique_ptr<GFont> found(device->GetFontInstanceCacheNT()->FindFont(key, slot));
    return found != nullptr;
  }

  FONTOBJ* font_ = EngHostCreateFont(kDejaVuSans, 40, kFontId);
  std::vector<std::pair<DHPDEV, HDEV>> extra_;
};

TEST_F(DdiFontTest, DestroyingAFontDropsItFromEveryDeviceAndFreesOnlyTheDriversRecord) {
  ASSERT_NE(font_, nullptr);
  DHPDEV second = ExtraPdev();
  ASSERT_NE(second, nullptr);
  GDeviceNT* one = DeviceOf(pdev_);
  GDeviceNT* two = DeviceOf(second);
  ASSERT_NE(one, two);
  int destroyed = 0;
  RequestFont(one, &destroyed);
  RequestFont(two, &destroyed);
  ASSERT_TRUE(Holds(one, kRequestFontSlot));
  ASSERT_TRUE(Holds(two, kRequestFontSlot));
  ASSERT_NE(AttachFontConsumer(font_), nullptr);
  ULONG fileSize = 0;
  const void* file = FONTOBJ_pvTrueTypeFontFile(font_, &fileSize);
  ASSERT_NE(file, nullptr);

  DrvDestroyFont(font_);
  EXPECT_FALSE(Holds(one, kRequestFontSlot));
  EXPECT_FALSE(Holds(two, kRequestFontSlot));
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(font_->pvConsumer, nullptr);
  // GDI's font file is left alone: it still reads as a TrueType file.
  ULONG sizeAfter = 0;
  const auto* bytes = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font_, &sizeAfter));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(sizeAfter, fileSize);
  const uint8_t trueType[4] = {0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes, trueType, 4), 0);
  // A font object that no device holds is destroyed quietly.
  DrvDestroyFont(font_);
  DrvDestroyFont(nullptr);
}

TEST_F(DdiFontTest, AResetPdevHandsTheFontsToTheNewDevice) {
  ASSERT_NE(font_, nullptr);
  DHPDEV oldPdev = ExtraPdev();
  DHPDEV newPdev = ExtraPdev();
  ASSERT_NE(oldPdev, nullptr);
  ASSERT_NE(newPdev, nullptr);
  GDeviceNT* oldDevice = DeviceOf(oldPdev);
  GDeviceNT* newDevice = DeviceOf(newPdev);
  int destroyed = 0;
  RequestFont(oldDevice, &destroyed);
  uint32_t key = FontObjectKey(kFontId);
  oldDevice->GetFontInstanceCacheNT()->AddFont(
      key,
      new fonttest::TestFont(new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec()), nullptr),
      3);

  ASSERT_TRUE(DrvResetPDEV(oldPdev, newPdev));
  EXPECT_TRUE(Holds(newDevice, kRequestFontSlot));
  EXPECT_TRUE(Holds(newDevice, 3));
  EXPECT_FALSE(Holds(oldDevice, kRequestFontSlot));
  EXPECT_FALSE(Holds(oldDevice, 3));
  EXPECT_EQ(destroyed, 0);
  // The new device is the one GDI destroys the font object for now.
  DrvDestroyFont(font_);
  EXPECT_FALSE(Holds(newDevice, kRequestFontSlot));
  EXPECT_EQ(destroyed, 1);
}

TEST_F(DdiFontTest, ADeviceGivenBackToTheDriverServerHoldsNoFont) {
  ASSERT_NE(font_, nullptr);
  DHPDEV pdev = ExtraPdev();
  ASSERT_NE(pdev, nullptr);
  GDeviceNT* device = DeviceOf(pdev);
  int destroyed = 0;
  RequestFont(device, &destroyed);
  ASSERT_TRUE(Holds(device, kRequestFontSlot));
  // The server keeps the device it is given back as its cached one.
  DrvDisablePDEV(pdev);
  HDEV hdev = extra_.back().second;
  extra_.pop_back();
  EngHostDeleteDevice(hdev);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(Holds(device, kRequestFontSlot));
  std::vector<uint32_t> fonts;
  GFontRegistryNT::Instance()->CollectFonts(device, fonts);
  EXPECT_TRUE(fonts.empty());
}

}  // namespace
