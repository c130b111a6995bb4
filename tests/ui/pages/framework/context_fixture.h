// A UI context over a driver object of the test's own: capabilities, settings and default
// settings built by the test, counters for what the context asks of the device, and an
// in-memory OS-services factory for the printer data, the platform and the driver folder.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "os/win32k/utf.h"
#include "ui/core/ui_device.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace contexttest {

// Lets a GUIContext run without a printer or an operating system behind it. MemoryFactory keeps
// stored objects in a map, FakeDevice answers the context's questions with fixed results and
// counts or records several of them, and ContextTest joins both to a context through a GUIData
// block. The block points at members of the fixture, so it is filled before the context is made,
// and the context is destroyed before the settings and the factory. Tests change the public fields
// of the factory and the device to steer the answers.
class MemoryFactory : public GOSFactory {
 public:
  // The new factory registers itself as the current instance; the fixture deletes no factory
  // directly and calls DestroyRecorded at the end.
  MemoryFactory() { SetInstance(this); }
  ~MemoryFactory() override {
    for (auto& entry : stored) delete entry.second;
  }
  void GetPlatformVersion(GOSVersionInfo* record) override { record->kind = platformKind; }
  RWWString GetDriverDirectory() override { return RWWString(u"/drivers/corvane"); }
  char16_t GetPathSeparator() const override { return u'/'; }
  // The user-mode platform's host file names are UTF-8.
  int PathToHostName(const char16_t* path, size_t count, std::string& out) override {
    out = path ? Utf16ToUtf8(std::u16string(path, count)) : std::string();
    return 1;
  }
  // A deep copy is kept, so the caller's object stays its own. Two stores under one name raise the
  // count to 2 but leave one entry, the older copy being deleted.
  int StorePersistentObject(GPlatformDevice*, const RWWString& name, const MPersistentObject* object) override {
    ++stores;
    auto found = stored.find(name.std());
    if (found != stored.end()) delete found->second;
    stored[name.std()] = object->DeepCopy();
    return 1;
  }
  // Each successful load returns a new copy that the caller must delete. An unknown name gives
  // null but is still counted.
  MPersistentObject* LoadPersistentObject(GPlatformDevice*, const RWWString& name, int) override {
    ++loads;
    auto found = stored.find(name.std());
    return found == stored.end() ? nullptr : found->second->DeepCopy();
  }

  uint32_t platformKind = 6;
  std::map<std::u16string, MPersistentObject*> stored;
  int stores = 0;
  int loads = 0;
};

// The defaults a new default-settings composite holds: 260 = 1 (Letter), 253 = 0, the
// printer-wide items 366 and 367 (each a composite holding one value).
inline GAttributeComposite* MakeDefaults(int16_t printerWideValue) {
  auto* settings = new GAttributeComposite(0);
  settings->AddChild(new GValueAttribute(1, 260));
  settings->AddChild(new GValueAttribute(0, 253));
  // Composite 366 holds its value under key 3660, and 367 under 3670.
  for (int32_t key : {366, 367}) {
    auto* item = new GAttributeComposite(key);
    item->AddChild(new GValueAttribute(printerWideValue, key * 10));
    settings->AddChild(item);
  }
  return settings;
}

class FakeDevice : public GUIDevice {
 public:
  FakeDevice() : capabilities_(new GAttributeComposite(198)) {}
  ~FakeDevice() override { delete capabilities_; }

  void ClearAppFlags() override {}
  GAttributeComposite* CreateJobSettings() override { return nullptr; }
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return nullptr; }
  MPersistentObject* GetPrinterAttributes() const override { return capabilities_; }
  // The device keeps no pointer to the new composite, so releasing it is up to the receiver.
  GAttributeComposite* CreateDefaultSettings() override {
    ++defaultsMade;
    return MakeDefaults(defaultsValue);
  }
  // Nothing is loaded; the fixed 3 here and the 42 below are results a test can recognise when
  // they are passed on.
  int LoadStoredObjects(GAttributeComposite* settings) override {
    loadedInto = settings;
    return 3;
  }
  GStatus UpdateFromProviders(int flag) override {
    providerFlags.push_back(flag);
    // The flag is already recorded when the callback runs. The check is needed because calling an
    // empty std::function throws.
    if (onUpdate) onUpdate();
    return 42;
  }
  int CheckMediaForSettings(GAttributeComposite*, int16_t id) override { return id; }

  GAttributeComposite* Capabilities() { return capabilities_; }

  int defaultsMade = 0;
  int16_t defaultsValue = 0;
  GAttributeComposite* loadedInto = nullptr;
  std::vector<int> providerFlags;
  std::function<void()> onUpdate;

 private:
  GAttributeComposite* capabilities_;
};

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = new MemoryFactory;
    // The printer-wide items hold 5 here and 0 in the defaults the device makes, so a test can
    // tell which of the two it is reading.
    settings_ = MakeDefaults(5);
    data_.size = sizeof(GUIData);
    data_.driverObject = &device_;
    data_.settings = settings_;
    // The block holds bare pointers into these strings, so a test must not resize them while the
    // context is in use.
    data_.printerName = printerName_.data();
    data_.portName = portName_.data();
    context_.reset(new GUIContext(&data_));
  }
  void TearDown() override {
    context_.reset();
    // This deletes whatever the block points to at the end, which is settings_ unless the pointer
    // was replaced. The context is gone by then and cannot touch freed settings.
    delete data_.settings;
    GOSFactory::DestroyRecorded();
  }

  // A missing key, or one of another class, reads as 0 and not -1, because a failed GetValue
  // clears its output.
  int16_t Value(int32_t key) {
    int16_t value = -1;
    context_->GetSettingsCursor().GetValue(key, &value);
    return value;
  }

  MemoryFactory* factory_ = nullptr;
  FakeDevice device_;
  GAttributeComposite* settings_ = nullptr;
  GUIData data_{};
  std::u16string printerName_ = u"Corvane \"9100\" /X";
  std::u16string portName_ = u"LPT1:";
  std::unique_ptr<GUIContext> context_;
};

}  // namespace contexttest
