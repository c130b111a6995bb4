// A printer in the spooler, the UI library's factory with a scratch driver directory and
// temporary folder, and a device on the printer: what the font-storage tests work on.
#pragma once

#include "os/spooler/spooler.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/user_device.h"
#include "ui/core/os_factory_ui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fontstoragetest {

class DirectoryFactory : public GOSFactoryUI {
 public:
  static DirectoryFactory* Make(const std::string& drivers, const std::string& temp) {
    auto* factory = new DirectoryFactory;
    factory->drivers_ = Utf8ToUtf16(drivers);
    factory->temp_ = Utf8ToUtf16(temp);
    SetInstance(factory);
    return factory;
  }
  RWWString GetDriverDirectory() override { return RWWString(drivers_); }
  RWWString GetTempDirectory(GPlatformDevice*) override { return RWWString(temp_); }

  std::u16string drivers_;
  std::u16string temp_;
};

class FontStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = DirectoryFactory::Make(drivers_.Path(), temp_.Path());
    SpoolPrinterConfig config;
    config.printerName = kPrinter;
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.storeFolder = store_.Path();
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    user_ = std::make_unique<UserDevice>(printer_, kPrinter, true);
    device_ = user_.get();
  }
  void TearDown() override {
    GOSFactory::DestroyRecorded();
    ClosePrinter(printer_);
    Spooler::Reset();
  }

  // The file's bytes; empty when it cannot be read.
  static std::string FileBytes(const RWWString& path) { return ::FileBytes(Utf16ToUtf8(path.std())); }
  // Writes a file into the driver directory.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(drivers_.File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }

  static constexpr const char16_t* kPrinter = u"Corvane 9100";
  TempDir drivers_{"trvfontdrv"};
  TempDir temp_{"trvfonttmp"};
  TempDir store_{"trvfontstore"};
  DirectoryFactory* factory_ = nullptr;
  HANDLE printer_ = nullptr;
  std::unique_ptr<UserDevice> user_;
  // The printer's device as a UI driver instance, whose handle reaches the printer data.
  UserDevice* device_ = nullptr;
};

}  // namespace fontstoragetest
