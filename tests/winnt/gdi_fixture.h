// An NT device in a page of a document whose peripheral tree is one stage that keeps every
// command it is given, for the tests of the drawing translation.
#pragma once

#include "engine/core/configuration.h"
#include "engine/core/error_command.h"
#include "engine/core/peripheral.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/graphic.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"
#include "winnt/device_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

constexpr RWClassID GdiKeepingStageId = 30120;

// Keeps a reference to every command, as a stage that holds pages would.
class GdiKeepingStage : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GdiKeepingStage);
  GdiKeepingStage() = default;
  uint32_t GetPageFlags() override { return 0; }
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override {
    ++seen;
    if (failWith) {
      handle = GCountedHandle(new GErrorCommand(failWith, nullptr));
      return handle;
    }
    if (keep) kept.push_back(handle);
    return handle;
  }
  bool keep = true;
  GStatus failWith = 0;
  int seen = 0;
  std::vector<GCountedHandle> kept;
};

struct GdiXlateDeleter {
  void operator()(XLATEOBJ* p) const { EngHostDeleteXlate(p); }
};
using GdiXlatePtr = std::unique_ptr<XLATEOBJ, GdiXlateDeleter>;

inline ClipPtr GdiRegion(const std::vector<RECTL>& rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), ULONG(rects.size())));
  return clip;
}

class GdiDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.reset(new GDeviceNT(nullptr, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr));
    GConfiguration* configuration = new GConfiguration;
    stage_ = new GdiKeepingStage;
    stage_->SetKey(76);
    configuration->AddChild(stage_);
    device_->SetConfiguration(configuration);
    device_->SetJobState(kJobInDocument);
    device_->SetInPage(1);
  }

  // The drawing commands the stage was given, in order.
  std::vector<GGraphic*> Drawn() const {
    std::vector<GGraphic*> drawn;
    for (const GCountedHandle& handle : stage_->kept) {
      if (GGraphic* graphic = DynCast<GGraphic>(handle.Get())) drawn.push_back(graphic);
    }
    return drawn;
  }
  static GGraphicBundle* BundleOf(GGraphic* graphic) {
    return DynCast<GGraphicBundle>(graphic->GetAttributesPointer());
  }

  std::unique_ptr<GDeviceNT> device_;
  GdiKeepingStage* stage_ = nullptr;
};
