// A printer of the shipped Corvane 9100 model in the spooler, a user-mode factory that records
// what it is asked to store and to set (and may refuse a store), a registry in a scratch
// folder, and a driver server to restore the data file into the instances under test.
#pragma once

#include "engine/devices/drvrsrvr.h"
#include "engine/services/osfactry.h"
#include "os/spooler/spooler.h"
#include "os/win32/registry.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "ui/core/os_factory_ui.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace uitest {

constexpr char16_t kPrinter[] = u"Corvane 9100";
constexpr char16_t kDriver[] = u"Corvane 9100 PCL";
constexpr char16_t kPort[] = u"LPT1:";

class RecordingFactory : public GOSFactoryUI {
 public:
  static RecordingFactory* Make() {
    auto* factory = new RecordingFactory;
    SetInstance(factory);
    return factory;
  }
  void SetTimeZoneBias(int16_t minutes) override { biases.push_back(minutes); }
  int StorePersistentObject(GPlatformDevice* device, const RWWString& name, const MPersistentObject* object) override {
    stored.push_back(name.std());
    if (name.std() == refusedName) return 0;
    return GOSFactoryUI::StorePersistentObject(device, name, object);
  }
  HANDLE OpenPrinterByName(const RWWString& name) override {
    HANDLE printer = GOSFactoryUI::OpenPrinterByName(name);
    if (printer) ++opened;
    return printer;
  }
  void ClosePrinterByName(HANDLE printer) override {
    ++closed;
    GOSFactoryUI::ClosePrinterByName(printer);
  }

  std::vector<int16_t> biases;
  std::vector<std::u16string> stored;
  std::u16string refusedName;
  int opened = 0;
  int closed = 0;
};

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32HostSetRegistryFolder(dir_.Path());
    factory_ = RecordingFactory::Make();
    ASSERT_NE(factory_, nullptr);
    server_ = GDriverServer::Create();
    ASSERT_NE(server_, nullptr);
    AddPrinter(kPrinter, true, true);
  }
  void TearDown() override {
    for (HANDLE printer : handles_) ClosePrinter(printer);
    GDriverServer::DestroyRecorded();
    GOSFactory::DestroyRecorded();
    Spooler::Reset();
    Win32HostSetRegistryFolder("");
  }

  void AddPrinter(const std::u16string& name, bool mayWrite, bool mayAdminister) {
    SpoolPrinterConfig config{name, kDriver, kPort, u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE), dir_.Path()};
    config.userMayWrite = mayWrite;
    config.userMayAdminister = mayAdminister;
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  }
  // A handle with the user's ordinary access, closed at the end of the test.
  HANDLE Open(const std::u16string& name = kPrinter) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, nullptr));
    handles_.push_back(printer);
    return printer;
  }
  void SetRegistryDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    ASSERT_EQ(Win32HostSetRegistryValue(root, key, name, REG_DWORD, bytes), ERROR_SUCCESS);
  }

  TempDir dir_{"trvuiinst"};
  RecordingFactory* factory_ = nullptr;
  GDriverServer* server_ = nullptr;
  std::vector<HANDLE> handles_;
};

}  // namespace uitest
