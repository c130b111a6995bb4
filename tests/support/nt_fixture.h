// A configured printer, an open handle, a device that shows it to the OS services, and the
// kernel factory, for the tests of the kernel OS services.
#pragma once

#include "engine/services/platform_device.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>

typedef TempDir NtTempDir;

// Stands in for the device-instance base in these tests.
class TestDevice : public GPlatformDevice {
 public:
  HANDLE GetDevicePrinterHandle() const override { return printer; }
  HDEV GetDeviceGdiHandle() const override { return gdi; }
  RWWString GetDevicePortName() const override { return port; }
  HANDLE printer = nullptr;
  HDEV gdi = nullptr;
  RWWString port = u"LPT1:";
};

class NtServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolPrinterConfig config{u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", u"", u"/drv/trv9100.ddf", dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &device_.printer), ERROR_SUCCESS);
    factory_ = GOSFactoryNT::Create();
    ASSERT_NE(factory_, nullptr);
    ASSERT_EQ(GOSFactory::Instance(), factory_);
  }
  void TearDown() override {
    GOSFactory::DestroyRecorded();
    Spooler::Reset();
  }

  // A value exactly as the spooler keeps it; false when missing.
  bool RawValue(const std::u16string& name, DWORD* type, std::string* bytes) {
    DWORD needed = 0;
    LPWSTR valueName = const_cast<LPWSTR>(name.c_str());
    DWORD result = EngGetPrinterData(device_.printer, valueName, type, nullptr, 0, &needed);
    if (result != ERROR_MORE_DATA && result != ERROR_SUCCESS) return false;
    bytes->assign(needed, '\0');
    return EngGetPrinterData(device_.printer, valueName, type, reinterpret_cast<LPBYTE>(&(*bytes)[0]), needed,
                             &needed) == ERROR_SUCCESS;
  }
  void PutRaw(const std::u16string& name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(
        EngSetPrinterData(device_.printer, const_cast<LPWSTR>(name.c_str()), type,
                          reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
  }

  NtTempDir dir_;
  TestDevice device_;
  GOSFactoryNT* factory_ = nullptr;
};
