// A device the driver server can bind, a kernel factory that makes it and counts data-file
// reads, and two configured printers whose driver data file the test chooses.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/locale_info.h"
#include "engine/devices/device.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/services/error_report.h"
#include "engine/services/identity.h"
#include "engine/services/stream_wrapper.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/utf.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Stands in for the NT device: it keeps its identity and binds its handles to it.
class BoundDevice : public GDevice {
 public:
  // Keeps its own copy of the identity, so the caller's object may go once this returns. The names
  // are also set on the base from that identity.
  explicit BoundDevice(const GPrinterIdentity& identity) : identity_(identity) {
    // Shared by the instances: up here, down in the destructor, so that ServerTest::TearDown can
    // tell whether a device outlived the server.
    ++live;
    SetPrinterName(identity.GetPrinterName());
    SetDriverName(identity.GetDriverName());
    SetPortName(identity.GetPortName());
  }
  ~BoundDevice() override { --live; }
  void ClearAppFlags() override {}
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  GAttributeComposite* CreateJobSettings() override { return new GAttributeComposite(keys::settings::kJob); }
  GAttributeComposite* CreateDefaultSettings() override { return CreateJobSettings(); }
  void ResetJobState() override { ++resets; }
  GPrinterIdentity* GetPrinterIdentity() override { return new GPrinterIdentity(identity_); }
  void Invalidate(const GPrinterIdentity& identity) override {
    // Replaced before the base runs, so a handle getter called from there already answers with the
    // new identity's handles.
    identity_ = identity;
    ++invalidations;
    GDevice::Invalidate(identity);
  }
  HANDLE GetDevicePrinterHandle() const override { return identity_.GetPrinterHandle(); }
  HDEV GetDeviceGdiHandle() const override { return identity_.GetGdiDevice(); }

  static inline int live = 0;
  int resets = 0;
  int invalidations = 0;

 private:
  GPrinterIdentity identity_;
};

class ServerFactory : public GOSFactoryNT {
 public:
  static ServerFactory* Make() {
    ServerFactory* factory = new ServerFactory;
    // Makes this the factory that GOSFactory hands out. TearDown gives it up through
    // DestroyRecorded, so a test must not delete the pointer it gets here.
    SetInstance(factory);
    return factory;
  }
  GDevice* CreateDevice(const GPrinterIdentity* identity) override {
    if (!identity) return nullptr;
    // A device from makeDevice is counted in BoundDevice::live only if it is a BoundDevice.
    return makeDevice ? makeDevice(*identity) : new BoundDevice(*identity);
  }
  GInputStreamWrapper* CreateFileInputStream(const RWWString& path, int kind) override {
    // Counted before the base tries to open the file, so a failed open counts as a read too.
    ++fileReads;
    return GOSFactoryNT::CreateFileInputStream(path, kind);
  }
  GLocaleInfo* CreateLocaleInfo() override {
    // The starting value of -1 means no locale information at all; 0 and above give an object with
    // that code.
    if (countryCode < 0) return nullptr;
    GLocaleInfo* locale = new GLocaleInfo;
    locale->SetCountryCode(countryCode);
    return locale;
  }
  int fileReads = 0;
  int countryCode = -1;
  // Makes the devices in place of BoundDevice when set.
  GDevice* (*makeDevice)(const GPrinterIdentity& identity) = nullptr;
};

class ServerTempDir {
 public:
  ServerTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trvserver.XXXXXX";
    // mkdtemp writes the folder's real name over the six X's, so it needs the string's own
    // writable buffer. An empty TMPDIR counts as unset.
    char* made = mkdtemp(&pattern[0]);
    path_ = made ? made : "";
  }
  ~ServerTempDir() {
    // The overload with an error code reports failures here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Printers "First" and "Second" of driver "Corvane 9100 PCL" and "Other" of another driver.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory goes in before the server is created, so that it is in place for whatever the
    // server asks of it.
    factory_ = ServerFactory::Make();
    ASSERT_NE(factory_, nullptr);
    server_ = GDriverServer::Create();
    ASSERT_NE(server_, nullptr);
    previousObserver_ = SetErrorObserver(&ServerTest::Observe);
    // The list is static and outlives a test, so reports of an earlier one are dropped here.
    reports().clear();
  }
  void TearDown() override {
    SetErrorObserver(previousObserver_);
    // The server goes before the GDI handles and the factory, because its devices hold identities
    // that carry those handles. The count of live devices is checked last.
    GDriverServer::DestroyRecorded();
    for (auto& entry : gdi_) EngHostDeleteDevice(entry);
    GOSFactory::DestroyRecorded();
    Spooler::Reset();
    EXPECT_EQ(BoundDevice::live, 0);
  }

  // Adds the printer with the data file and answers its identity (owned by the caller).
  GPrinterIdentity* AddPrinter(const std::u16string& name, const std::u16string& driver, const std::string& dataFile) {
    SpoolPrinterConfig config{name, driver, u"LPT1:", u"", Utf8ToUtf16(dataFile), dir_.Path()};
    EXPECT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    EXPECT_EQ(Spooler::OpenPrinter(name, &printer), ERROR_SUCCESS);
    HDEV gdi = EngHostCreateDevice(printer);
    gdi_.push_back(gdi);
    return new GPrinterIdentity(printer, RWWString(name), gdi);
  }
  GPrinterIdentity* Identity(const GPrinterIdentity& identity) { return new GPrinterIdentity(identity); }

  static std::vector<ErrorReport>& reports() {
    static std::vector<ErrorReport> list;
    return list;
  }
  static void Observe(const ErrorReport& report) { reports().push_back(report); }

  ServerTempDir dir_;
  ServerFactory* factory_ = nullptr;
  GDriverServer* server_ = nullptr;
  ErrorObserver previousObserver_ = nullptr;
  std::vector<HDEV> gdi_;
};
