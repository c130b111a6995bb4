// A scripted driver extension and a printer of the shipped model to install it on.  The two
// extension libraries of the tests (tests/ui/plugins/extension.cpp as QXTSTEXT.DLL and
// extensionpages.cpp as QXTSTPG.DLL, in the driver directory) hand every query to the test
// program, which answers from the script: the record describe fills, the tray and bin lists,
// the default settings and the pages.  Every call the UI library makes is noted.
#pragma once

#include "engine/devices/drvrsrvr.h"
#include "os/spooler/spooler.h"
#include "os/win32/modules.h"
#include "os/win32/registry.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "ui/core/extension_interface.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/ui_driver_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace exttest {

constexpr char16_t kPrinter[] = u"Corvane 9100";
constexpr char16_t kDriver[] = u"Corvane 9100 PCL";
constexpr char16_t kPort[] = u"LPT1:";
constexpr char kExtension[] = "QXTSTEXT.DLL";
constexpr char kPageLibrary[] = "QXTSTPG.DLL";

// A list of group records, each followed by its entries, laid out as the extension hands it.
class PaperList {
 public:
  template <class Record>
  void Add(const Record& record) {
    static_assert(sizeof(Record) % sizeof(uint64_t) == 0, "records keep the list aligned");
    const size_t at = words_.size();
    words_.resize(at + sizeof(Record) / sizeof(uint64_t));
    std::memcpy(&words_[at], &record, sizeof record);
  }
  const void* Data() const { return words_.empty() ? nullptr : words_.data(); }

 private:
  std::vector<uint64_t> words_;
};

struct Script {
  // Answers of QXExt_QueryInterface for the install (0) and page (1) interfaces.
  uint16_t queryStatus = 0;
  bool describe = true;
  bool getTrays = true;
  bool getBins = true;
  bool getDefaults = false;
  bool pageInterface = true;
  GExtensionRecord record{};
  uint16_t describeStatus = 0;
  PaperList trays;
  uint16_t trayGroups = 0;
  PaperList bins;
  uint16_t binGroups = 0;
  std::string defaults;
  uint16_t pageCount = 0;
  uint16_t releaseStatus = 0;
  // What the page procedure was handed last.
  GExtensionUIQuery query = nullptr;
  void* manager = nullptr;
  // "describe 11", "installed", "removed", "trays", "bins", "defaults", "count", "fill", "release",
  // "QXTSTEXT.DLL attach", ...
  std::vector<std::string> calls;
};

// The script the extension libraries answer from.
Script& Current();

// A record with every text set, the identifier given.
GExtensionRecord FullRecord(const char* identifier, int32_t flags = 0);

// The dialog procedure of every scripted page.
INT_PTR ScriptedPageProc(HWND, UINT, WPARAM, LPARAM);

// The user-mode factory whose driver directory is the test modules' folder.
class DriverFolderFactory : public GOSFactoryUI {
 public:
  static DriverFolderFactory* Make() {
    auto* factory = new DriverFolderFactory;
    SetInstance(factory);
    return factory;
  }
  RWWString GetDriverDirectory() override { return RWWString(Utf8ToUtf16(TRV_PLUGIN_DIR)); }
};

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Current() = Script{};
    Win32HostSetRegistryFolder(dir_.Path());
    Win32HostAddModuleFolder(TRV_PLUGIN_DIR);
    DriverFolderFactory::Make();
    server_ = GDriverServer::Create();
    ASSERT_NE(server_, nullptr);
    SpoolPrinterConfig config{kPrinter, kDriver, kPort, u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE), dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    instance_ = NewInstance();
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    instance_.reset();
    ClosePrinter(printer_);
    GDriverServer::DestroyRecorded();
    GOSFactory::DestroyRecorded();
    Spooler::Reset();
    Win32HostSetRegistryFolder("");
  }

  std::unique_ptr<GUIDriverInstance> NewInstance() {
    std::unique_ptr<GUIDriverInstance> instance(
        new GUIDriverInstance(printer_, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    if (server_->LoadDataFile(instance.get()) != 1) return nullptr;
    return instance;
  }
  // The object printer data holds under the name, owned by the caller; null when none.
  MPersistentObject* Stored(const char16_t* name) { return instance_->LoadPersistentObject(RWWString(name)); }

  TempDir dir_{"trvuiext"};
  GDriverServer* server_ = nullptr;
  HANDLE printer_ = nullptr;
  std::unique_ptr<GUIDriverInstance> instance_;
};

}  // namespace exttest
