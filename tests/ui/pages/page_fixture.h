// A dialog window of the test's own beside a UI context over a driver object of the test's
// own, and the shipped resource module TRVRES.DLL as the pages' resource module: for the
// features and wrappers of the tabs, driven through their controls.
#pragma once

#include "os/win32/modules.h"
#include "tests/ui/pages/framework/context_fixture.h"
#include "tests/win32/window_fixture.h"
#include "ui/pages/framework/ui_resources.h"

#include <memory>
#include <string>

namespace pagetest {

using contexttest::FakeDevice;
using contexttest::MakeDefaults;
using contexttest::MemoryFactory;

class PageTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::string module = TRV_UI_RESOURCE_MODULE;
    Win32HostAddModuleFolder(module.substr(0, module.rfind('/')));
    ASSERT_EQ(LoadResourceModule(u"TRVRES.DLL"), 1) << "TRVRES.DLL does not load beside the UI library";
    factory_ = new MemoryFactory;
    settings_ = MakeDefaults(5);
    data_.size = sizeof(GUIData);
    data_.driverObject = &device_;
    data_.settings = settings_;
    context_.reset(new GUIContext(&data_));
  }
  void TearDown() override {
    context_.reset();
    delete data_.settings;
    GOSFactory::DestroyRecorded();
    FreeResourceModule();
    WindowTest::TearDown();
  }

  int16_t Value(int32_t key) {
    int16_t value = -1;
    context_->GetSettingsCursor().GetValue(key, &value);
    return value;
  }
  void Set(int32_t key, int16_t value) {
    if (!context_->GetSettingsCursor().SetValue(key, value)) settings_->AddChild(new GValueAttribute(value, key));
  }
  static std::u16string ResourceText(UINT id) {
    RWWString text;
    LoadResourceString(id, text);
    return text.std();
  }

  MemoryFactory* factory_ = nullptr;
  FakeDevice device_;
  GAttributeComposite* settings_ = nullptr;
  GUIData data_{};
  std::unique_ptr<GUIContext> context_;
};

}  // namespace pagetest
