// The exports over the real driver server: the user-mode factory makes a UI driver instance
// for a printer of the shipped model, the export reaches it, and the server keeps it for the
// next request.  The instance starts from the application flags that the attach read.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"
#include "os/spooler/spooler.h"
#include "os/win32/basics.h"
#include "os/win32/print_ui.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/winnt40/attach_fixture.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/ui_driver_instance.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class InstanceExportsTest : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    SpoolPrinterConfig config{u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE),
                              dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  }
  void TearDown() override {
    AttachedTest::TearDown();
    Spooler::Reset();
  }
  bool HasPrinterData(const std::u16string& name) {
    HANDLE printer = nullptr;
    EXPECT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &printer), ERROR_SUCCESS);
    DWORD type = 0, needed = 0;
    BYTE buffer[64];
    DWORD result = Spooler::GetPrinterData(printer, name, &type, buffer, sizeof buffer, &needed);
    EXPECT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);
    return result == ERROR_SUCCESS;
  }

  TempDir dir_{"trvuiexp"};
};

TEST_F(InstanceExportsTest, AnExportReachesTheInstanceMadeForItsPrinter) {
  Attach();
  GDriverServer* server = GDriverServer::Instance();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(dynamic_cast<GOSFactoryUI*>(GOSFactory::Instance())->GetApplicationFlags(), 0x00040100u);
  // Registering a name probes the user's write access in the printer's data first; an unknown
  // extension is not registered.
  EXPECT_NE(QXDrv_RegisterExtension("Corvane 9100", 0, "QXNOSUCH", 0), 0u);
  EXPECT_TRUE(HasPrinterData(u"RegWriteTestStr"));
  // The instance went back to the server as its cached one, with the process's flags.
  uint32_t id = 0;
  auto* instance = dynamic_cast<GUIDriverInstance*>(
      server->GetUIInstance(new GPrinterIdentity(nullptr, RWWString(u"Corvane 9100"), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetDriverName().std(), u"Corvane 9100 PCL");
  EXPECT_NE(instance->GetConfiguration(), nullptr);
  EXPECT_EQ(instance->GetAppFlags(), 0x00040100u);
  server->ReleaseUIInstance(id);
  EXPECT_EQ(server->ReleaseCached(), 1);
  // A printer the spooler does not know gets no instance: the fallback.
  EXPECT_EQ(QXDrv_RegisterExtension("Nowhere", 0, "QXNOSUCH", 0), 1u);
  EXPECT_EQ(server->ReleaseCached(), 0);
}

TEST_F(InstanceExportsTest, AnExtensionInstalledThroughTheExportIsKeptInPrinterDataAndTheDefaultDevMode) {
  Attach();
  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "QXSELF.DLL", 0), 0u);
  // The extension list is printer-wide: printer data holds it.
  HANDLE printer = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &printer), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  BYTE probe[1];
  EXPECT_NE(Spooler::GetPrinterData(printer, u"368", &type, probe, sizeof probe, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_GT(needed, 0u);
  // The extension's settings string travels in the published default DEVMODE.
  std::vector<uint8_t> published;
  ASSERT_EQ(Spooler::GetDefaultDevMode(printer, published), ERROR_SUCCESS);
  ASSERT_EQ(published.size(), 1172u);
  EXPECT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);
  GDriverServer* server = GDriverServer::Instance();
  uint32_t id = 0;
  auto* instance = dynamic_cast<GUIDriverInstance*>(
      server->GetUIInstance(new GPrinterIdentity(nullptr, RWWString(u"Corvane 9100"), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  instance->DropDevMode();
  ASSERT_EQ(instance->AttachDevMode(published.data(), published.size()), 1);
  std::unique_ptr<GAttributeComposite> settings(instance->CreateJobSettings());
  MPersistentObject* item = settings->FindByKey(keys::extension::kDocumentSettings);
  MPersistentObject* text = item ? item->FindByKey(keys::extension::kSettingsText) : nullptr;
  ASSERT_NE(DynCast<GStringAttribute>(text), nullptr);
  EXPECT_EQ(DynCast<GStringAttribute>(text)->GetValue().std(), "mode=self");
  MPersistentObject* listed = settings->FindByKey(keys::settings::kPrinterItem368);
  MPersistentObject* identifier = listed ? listed->FindByKey(keys::extension::kIdentifier) : nullptr;
  ASSERT_NE(DynCast<GStringAttribute>(identifier), nullptr);
  EXPECT_EQ(DynCast<GStringAttribute>(identifier)->GetValue().std(), "QXSELF");
  server->ReleaseUIInstance(id);

  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "QXSELF.DLL", 0), 13u);
  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "QXSELF.DLL", 1), 0u);
  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "QXSELF.DLL", 1), 10u);
  // A name with a folder in it is never loaded.
  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "../plugins/QXSELF.DLL", 0), 1u);

  // With extensions turned off for the printer the export refuses the name.
  instance = dynamic_cast<GUIDriverInstance*>(
      server->GetUIInstance(new GPrinterIdentity(nullptr, RWWString(u"Corvane 9100"), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  MPersistentObject* attributes = instance->GetPrinterAttributes();
  delete attributes->RemoveDescendantByKey(keys::printer::kExtensionsOn);
  attributes->AddChild(new GValueAttribute(0, keys::printer::kExtensionsOn));
  server->ReleaseUIInstance(id);
  EXPECT_EQ(QXDrv_RegisterExtension("Corvane 9100", 0, "QXSELF.DLL", 0), 5u);
  EXPECT_EQ(server->ReleaseCached(), 1);
}

TEST_F(InstanceExportsTest, DocumentPropertiesThroughTheExportsFollowThePublicOnlyFlags) {
  Attach();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Corvane 9100", &printer, nullptr));
  WCHAR name[] = u"Corvane 9100";
  // The TRVAFX32 double asks for public-only DEVMODEs: callers are told 220 bytes.
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer, name, nullptr, nullptr, 0), 220);
  DOCUMENTPROPERTYHEADER header{WORD(sizeof header), 0, printer, name, nullptr, nullptr, 0, 0};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 220);
  // Buffers of exactly 220 bytes: neither the DEVMODE nor the private tail goes past them.
  for (DWORD mode : {DWORD(DM_OUT_BUFFER), DWORD(0x100A)}) {
    std::vector<uint8_t> out(220, 0xEE);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, mode),
              IDOK);
    EXPECT_EQ(out[68] | out[69] << 8, 220);
    EXPECT_EQ(out[70] | out[71] << 8, 0);
  }
  std::vector<uint8_t> converted(1172, 0);
  LONG size = 1172;
  EXPECT_TRUE(
      DrvConvertDevMode(name, nullptr, reinterpret_cast<DEVMODEW*>(converted.data()), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, 220);
  SetLastError(0x1234);
  EXPECT_FALSE(DrvConvertDevMode(name, nullptr, reinterpret_cast<DEVMODEW*>(converted.data()), &size, CDM_CONVERT351));
  EXPECT_EQ(GetLastError(), 0x1234u);
  ASSERT_TRUE(ClosePrinter(printer));
}

// The spooler asks for the driver's default DEVMODE by the printer's name alone, then for the
// capabilities over its handle.  The default names its paper by form as well as by number, and
// DC_FIELDS without a DEVMODE answers the same before and after; a DEVMODE that names its form
// converts.
TEST_F(InstanceExportsTest, TheDriverDefaultNamesItsFormWhateverRanBefore) {
  Attach();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Corvane 9100", &printer, nullptr));
  WCHAR name[] = u"Corvane 9100";
  auto fieldsOf = [](const std::vector<uint8_t>& b) {
    return uint32_t(b[72]) | uint32_t(b[73]) << 8 | uint32_t(b[74]) << 16 | uint32_t(b[75]) << 24;
  };
  auto formOf = [](const std::vector<uint8_t>& b) {
    std::u16string form;
    for (size_t i = 0; i < 32 && (b[102 + 2 * i] | b[103 + 2 * i]); ++i)
      form += char16_t(b[102 + 2 * i] | b[103 + 2 * i] << 8);
    return form;
  };
  constexpr uint32_t kPaperSize = 0x2, kFormName = 0x10000;
  const DWORD fresh = DrvDeviceCapabilities(printer, name, 1, nullptr, nullptr);
  EXPECT_EQ(fresh & (kPaperSize | kFormName), kPaperSize | kFormName);

  // The library's DEVMODEs are public-only here (the TRVAFX32 double's flags): 220 bytes.
  std::vector<uint8_t> standard(1172, 0);
  LONG size = 1172;
  ASSERT_TRUE(
      DrvConvertDevMode(name, nullptr, reinterpret_cast<DEVMODEW*>(standard.data()), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(fieldsOf(standard), fresh);
  EXPECT_EQ(standard[78] | standard[79] << 8, 1) << "Letter";
  EXPECT_EQ(formOf(standard), u"Letter");
  EXPECT_EQ(DrvDeviceCapabilities(printer, name, 1, nullptr, nullptr), fresh);

  // A4 named by number and form, converted into the driver's format.
  std::vector<uint8_t> a4 = standard;
  a4[78] = 9;
  a4[79] = 0;
  const char16_t form[] = u"A4";
  std::fill(a4.begin() + 102, a4.begin() + 166, 0);
  for (size_t i = 0; form[i]; ++i) a4[102 + 2 * i] = uint8_t(form[i]);
  std::vector<uint8_t> converted = standard;
  size = 1172;
  SetLastError(0);
  EXPECT_TRUE(DrvConvertDevMode(name, reinterpret_cast<DEVMODEW*>(a4.data()),
                                reinterpret_cast<DEVMODEW*>(converted.data()), &size, CDM_CONVERT))
      << "last error " << GetLastError();
  EXPECT_EQ(converted[78] | converted[79] << 8, 9);
  EXPECT_EQ(formOf(converted), u"A4");
  EXPECT_TRUE(fieldsOf(converted) & kFormName);
  ASSERT_TRUE(ClosePrinter(printer));
}

// The spooler's capability query, printer event, upgrade and print query each reach the
// instance's own operation for the model's printer.
TEST_F(InstanceExportsTest, PrinterQueriesEventsAndUpgradeReachTheInstance) {
  Attach();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Corvane 9100", &printer, nullptr));
  WCHAR name[] = u"Corvane 9100";
  // DC_COPIES: the model's copies range ends at 999.
  EXPECT_EQ(DrvDeviceCapabilities(printer, name, 18, nullptr, nullptr), 999u);
  // The installation stores the printer-wide settings in the printer's data.
  EXPECT_EQ(DrvPrinterEvent(name, 3, 0, 0), TRUE);
  EXPECT_TRUE(HasPrinterData(u"366"));
  // A job without a DEVMODE prints; a DEVMODE asking for B4 (JIS), a paper the printer lacks, does not.
  DEVQUERYPRINT_INFO query{WORD(sizeof(DEVQUERYPRINT_INFO)), 1, printer, nullptr, nullptr, 0, 0};
  EXPECT_EQ(DevQueryPrintEx(&query), TRUE);
  std::vector<uint8_t> out(1172, 0);
  ASSERT_EQ(
      DrvDocumentProperties(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER),
      IDOK);
  out[78] = 12;
  query.pDevMode = reinterpret_cast<DEVMODEW*>(out.data());
  EXPECT_EQ(DevQueryPrintEx(&query), FALSE);
  WCHAR old[] = u"/old";
  DRIVER_UPGRADE_INFO_1 upgrade{name, old};
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), TRUE);
  ASSERT_TRUE(ClosePrinter(printer));
}

}  // namespace
