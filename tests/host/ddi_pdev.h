// A PDEV of the rendering library enabled through its DDI entries in this process, on one
// configured Corvane 9100, with the spooled output at hand: the fixture of the host tests that
// drive the driver as GDI does.
#pragma once

#include "engine/devices/drvrsrvr.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/gdi_info.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "winnt/ddi_entry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

inline const std::string kUel = "\x1b%-12345X";
inline constexpr ULONG kUnchanged = 0xABCD;

class DdiPdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolPrinterConfig config{name_, u"Corvane 9100 Series PCL 5e", port_, u"", Utf8ToUtf16(dataFile_), dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_EQ(Spooler::OpenPrinter(name_, &printer_), ERROR_SUCCESS);
    EngHostSetClock(1767323045000);
    DRVENABLEDATA data = {};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
    enabled_ = true;
    hdev_ = EngHostCreateDevice(printer_);
    pdev_ = EnablePdev(hdev_);
    ASSERT_NE(pdev_, nullptr);
    EngHostSetDevicePdev(hdev_, pdev_);
    DrvCompletePDEV(pdev_, hdev_);
    surface_ = DrvEnableSurface(pdev_);
    ASSERT_NE(surface_, nullptr);
    pso_ = EngLockSurface(surface_);
    ASSERT_NE(pso_, nullptr);
  }
  void TearDown() override {
    if (pso_) EngUnlockSurface(pso_);
    if (surface_) DrvDisableSurface(pdev_);
    if (pdev_) DrvDisablePDEV(pdev_);
    if (hdev_) EngHostDeleteDevice(hdev_);
    if (enabled_) DrvDisableDriver();
    (void)Spooler::ClosePrinter(printer_);
    Spooler::Reset();
    EngHostUseSystemClock();
  }

  DHPDEV EnablePdev(HDEV hdev) {
    GDIINFO gdiInfo = {};
    DEVINFO devInfo = {};
    return DrvEnablePDEV(nullptr, &port_[0], 0, nullptr, sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo),
                         sizeof devInfo, &devInfo, hdev, &name_[0], printer_);
  }
  bool StartDocument(std::u16string documentName) {
    DWORD job = 0;
    if (Spooler::StartDoc(printer_, documentName, std::string(), &job) != ERROR_SUCCESS) return false;
    return DrvStartDoc(pso_, &documentName[0], job) != FALSE;
  }
  std::string Spooled() {
    std::string path;
    if (Spooler::GetSpoolFile(printer_, path) != ERROR_SUCCESS) return std::string();
    return FileBytes(path);
  }

  // The printer's driver data file; a test that prints for another model sets it in its
  // constructor.
  std::string dataFile_ = TRV_DRIVER_DATA_FILE;
  TempDir dir_{"ddijob"};
  std::u16string name_ = u"Corvane 9100";
  std::u16string port_ = u"FILE:";
  HANDLE printer_ = nullptr;
  bool enabled_ = false;
  HDEV hdev_ = nullptr;
  DHPDEV pdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ* pso_ = nullptr;
};
