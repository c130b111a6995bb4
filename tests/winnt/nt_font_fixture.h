// NT devices whose font drops the test sees, a fresh font registry for each test, and test
// fonts that count their destruction: the fixture of the font registry and NT cache tests.
#pragma once

#include "tests/support/test_font.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An NT device that records every drop the registry asks of it before doing it.
class RecordingDevice : public GDeviceNT {
 public:
  RecordingDevice() : GDeviceNT(nullptr, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr) {}
  int DropFontInstance(uint32_t key, uint32_t index) override {
    drops.push_back(GFontRegistryNT::HeldSlot{key, index});
    return GDeviceNT::DropFontInstance(key, index);
  }
  GFontInstanceCacheNT& Cache() { return *GetFontInstanceCacheNT(); }
  std::vector<GFontRegistryNT::HeldSlot> drops;
};

class NtFontTest : public testing::Test {
 protected:
  void SetUp() override {
    // The registry of an earlier test (or of a device made before the factory) goes.
    GFontRegistryNT::DestroyInstance();
    ASSERT_NE(GFontRegistryNT::CreateInstance(), nullptr);
  }
  void TearDown() override { GFontRegistryNT::DestroyInstance(); }

  GFontRegistryNT& Registry() { return *GFontRegistryNT::Instance(); }

  // A handle on a new implementation that counts its destruction into `destroyed`.
  static fonttest::TestFont* NewFont(int* destroyed = nullptr, fonttest::TestFontImp** implementation = nullptr) {
    auto* made = new fonttest::TestFontImp(nullptr, fonttest::SmallInfo(), GFontInstanceSpec());
    made->destroyed = destroyed;
    if (implementation) *implementation = made;
    return new fonttest::TestFont(made, nullptr);
  }

  fonttest::MetricsFactory factory_;
  RecordingDevice a_;
  RecordingDevice b_;
};
