// The spooler's printer events, the driver upgrade and the print query over the shipped
// model's printer: what an installation leaves in the printer's data and forms, the font lists
// a connection copies from its server (and the names it refuses), the conversion of an earlier
// version's printer data, and the messages of a job that cannot print.
#include "ui/core/printer_events.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/device_link.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/provider.h"
#include "os/spooler/spool_forms.h"
#include "os/win32/basics.h"
#include "os/win32/clock.h"
#include "os/win32/files.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/module_fixture.h"
#include "ui/core/default_watermarks.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/pages/framework/ui_resources.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace uitest;

// The mini-installer's stand-in (TRVSETUP.DLL) reports to the job-tracker tests' records.
void UiTestResetMiniInstaller();
std::vector<std::string> UiTestMiniInstallerCalls();

namespace {

constexpr INT kAddConnection = 1;
constexpr INT kInitialize = 3;
constexpr INT kCacheRefresh = 5;

// A configuration provider whose link counts its updates and changes nothing.
class CountingLink : public GAttributeComposite, public GProviderLink {
 public:
  CountingLink(GProvider* provider, GPlatformDevice* device, const RWWString& port, int* updates)
      : GAttributeComposite(0), GProviderLink(provider, device, port), updates_(updates) {}
  int HasModel() const override { return 0; }
  GStatus Update(MPersistentObject*, int) override {
    ++*updates_;
    return 0;
  }

 private:
  int* updates_;
};

class CountingProvider : public GProvider {
 public:
  RWCollectable* newSpecies() const override { return nullptr; }
  MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString&, uint32_t,
                                     const RWWString& port) override {
    return new CountingLink(this, device, port, &updates);
  }
  uint32_t GetCapabilityMask() const override { return 0x10000; }
  int updates = 0;
};

class PrinterEventsTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    Win32HostUseFakeClock(0);
    UseResourceModule(TRV_UI_RESOURCE_MODULE);
    printer_ = Open();
    instance_.reset(new GUIDriverInstance(printer_, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  }
  void TearDown() override {
    instance_.reset();
    Win32HostUseSystemClock();
    ModuleHostTest::TearDown();
  }
  void UseResourceModule(const std::string& path) {
    std::filesystem::copy_file(path, libraryFolder_.File("TRVRES.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  BOOL Event(const std::u16string& name, INT event) {
    std::u16string copy = name;
    return instance_->PrinterEvent(&copy[0], event, 0, 0);
  }
  std::u16string DataString(const std::u16string& name) {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> buffer(1024);
    if (Spooler::GetPrinterData(printer_, name, &type, buffer.data(), DWORD(buffer.size()), &needed) != ERROR_SUCCESS)
      return u"<none>";
    std::u16string text(reinterpret_cast<const char16_t*>(buffer.data()), needed / 2);
    return text.substr(0, text.find(u'\0'));
  }
  DWORD DataDword(const std::u16string& name) {
    DWORD type = 0, needed = 0, value = 0xDEADBEEF;
    if (Spooler::GetPrinterData(printer_, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed) != ERROR_SUCCESS)
      return 0xDEADBEEF;
    return value;
  }
  // The printer's stored watermark list (item 366 in printer data).
  std::unique_ptr<GAttributeComposite> StoredWatermarkOptions() {
    return std::unique_ptr<GAttributeComposite>(instance_->LoadObjectByKey(keys::settings::kStreamOptions));
  }
  MPersistentObject* Attribute(int32_t key) { return instance_->GetPrinterAttributes()->FindByKey(key); }
  std::string ReadText(const std::string& path) { return FileBytes(path); }
  void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  bool HasForm(const std::u16string& name, DWORD* flags) {
    DWORD needed = 0;
    GetFormW(printer_, name.c_str(), 1, nullptr, 0, &needed);
    if (needed < sizeof(FORM_INFO_1W)) return false;
    std::vector<BYTE> memory(needed);
    if (!GetFormW(printer_, name.c_str(), 1, memory.data(), needed, &needed)) return false;
    *flags = reinterpret_cast<FORM_INFO_1W*>(memory.data())->Flags;
    return true;
  }

  HANDLE printer_ = nullptr;
  std::unique_ptr<GUIDriverInstance> instance_;
};

TEST_F(PrinterEventsTest, InitialisingAPrinterThatCannotBeOpenedFailsAtOnce) {
  DWORD before = GetTickCount();
  EXPECT_EQ(Event(u"Nowhere", kInitialize), FALSE);
  EXPECT_EQ(GetTickCount(), before) << "no wait";
  EXPECT_EQ(DataString(MassStorageFontListValue(6)), u"<none>");
  EXPECT_EQ(StoredWatermarkOptions(), nullptr);
  // Events without work answer TRUE; unknown ones FALSE.
  for (INT event : {2, 4, 6}) EXPECT_EQ(Event(kPrinter, event), TRUE) << event;
  for (INT event : {0, 7, -1}) EXPECT_EQ(Event(kPrinter, event), FALSE) << event;
  EXPECT_EQ(instance_->GetPrinterHandle(), printer_);
}

TEST_F(PrinterEventsTest, InitialisationInstallsListWatermarksFormsAndWaits) {
  // The model names no preset font list: this printer names one, with font DIMMs on.
  auto* preset = DynCast<GStringAttribute>(Attribute(keys::ui::kPresetFontList));
  ASSERT_NE(preset, nullptr);
  preset->SetValue("PRESET1.FNT");
  auto* dimms = DynCast<GValueAttribute>(Attribute(keys::options::kFontDimm));
  ASSERT_NE(dimms, nullptr);
  dimms->SetValue(int16_t(1));
  // A custom size of the model's defaults and a medium of the pool whose paper id names a
  // string of the resource module ("Letterhead", 11104), 5 x 7 inches at 600 dpi.
  MPersistentObject* defaults = Attribute(keys::settings::kPrinterDefaults);
  ASSERT_NE(defaults, nullptr);
  MPersistentObject* sizes = defaults->FindByKey(keys::settings::kCustomSizes);
  ASSERT_NE(sizes, nullptr);
  sizes->AddChild(new GCustomMediaSize(16384, RWCString("Postcard Wide"), kMediaUnitMicrometre, 200000, 120000));
  GMediaPool* pool = instance_->GetMediaPool();
  ASSERT_NE(pool, nullptr);
  pool->AddChild(new GMedia(RWCString("Letterhead"), GPoint16{3000, 4200}, GPoint16{2800, 4000}, GPoint16{100, 100}, 0,
                            11104, 600, 600));
  CountingProvider provider;
  ASSERT_EQ(GProviderRegistry::Instance().Register(&provider, u"Test agent"), 0);

  const DWORD before = GetTickCount();
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  EXPECT_EQ(GetTickCount() - before, 3000u);
  EXPECT_EQ(instance_->GetPrinterHandle(), printer_) << "the caller's handle is back";

  EXPECT_EQ(DataString(MassStorageFontListValue(6)), u"PRESET1.FNT");
  EXPECT_EQ(DataDword(kMassStorageFontsValue), 1u);
  // Discovery at installation is off in the model (364/306 = 0).
  EXPECT_EQ(provider.updates, 0);

  std::unique_ptr<GAttributeComposite> options = StoredWatermarkOptions();
  ASSERT_NE(options, nullptr);
  MPersistentObject* list = options->FindByKey(keys::streamoptions::kWatermarks);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 4u);
  struct Expected {
    const char* name;
    const char* text;
    int16_t size, style;
  };
  const Expected expected[] = {{"", " (none)", 150, 0},
                               {"Confidential", "Confidential", 90, 1},
                               {"SAMPLE", "SAMPLE", 140, 1},
                               {"Draft", "Draft", 220, 1}};
  int index = 0;
  deviceutil::ForEachChild(list, [&](MPersistentObject* item) {
    const Expected& e = expected[index++];
    SCOPED_TRACE(e.text);
    auto text = [&](int32_t key) {
      auto* found = DynCast<GStringAttribute>(item->FindByKey(key));
      return found ? found->GetValue().std() : std::string("<none>");
    };
    auto value = [&](int32_t key) { return deviceutil::ValueOf(item, key, -999); };
    EXPECT_EQ(text(384), e.name);
    EXPECT_EQ(text(385), e.text);
    EXPECT_EQ(text(386), "Arial");
    EXPECT_EQ(value(387), 0) << "the shipped module is in code page 1252";
    EXPECT_EQ(value(390), e.size);
    EXPECT_EQ(value(388), e.style);
    EXPECT_EQ(value(393), 1);
    for (int32_t key : {389, 392, 394, 396, 397}) EXPECT_EQ(value(key), 0) << key;
    for (int32_t key : {398, 399, 400, 403}) EXPECT_EQ(value(key), 224) << key;
    return true;
  });

  // The custom size and the medium that no form of the printer's own stood for are forms now,
  // both printer forms; the model's paper is the spooler's built-in forms' already.
  DWORD flags = 0;
  ASSERT_TRUE(HasForm(u"Postcard Wide", &flags));
  EXPECT_EQ(flags, FORM_PRINTER);
  ASSERT_TRUE(HasForm(u"Letterhead", &flags));
  EXPECT_EQ(flags, FORM_PRINTER);
  EXPECT_TRUE(HasForm(u"Letter", &flags));
  EXPECT_EQ(flags, FORM_BUILTIN);

  // A second installation adds no watermark, and asks the agent when the model says so.
  MPersistentObject* job = defaults->FindByKey(keys::settings::kJobAttributes);
  auto* discovery = DynCast<GValueAttribute>(job ? job->FindByKey(keys::pages::kAskDiscoveryAtInstall) : nullptr);
  ASSERT_NE(discovery, nullptr);
  discovery->SetValue(int16_t(1));
  instance_->DropDevMode();
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  EXPECT_EQ(provider.updates, 1);
  options = StoredWatermarkOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->FindByKey(keys::streamoptions::kWatermarks)->GetCount(), 4u);
  GProviderRegistry::Instance().Unregister(u"Test agent");
}

// The installation runs the mini-installer from the driver folder while it works, and only for
// a printer whose configuration was never asked of the network agent.
TEST_F(PrinterEventsTest, InitialisationRunsTheMiniInstallerOfAPrinterNeverDiscovered) {
  std::filesystem::copy_file(std::string(TRV_PLUGIN_DIR) + "/TRVSETUP.DLL", libraryFolder_.File("TRVSETUP.DLL"),
                             std::filesystem::copy_options::overwrite_existing);
  UiTestResetMiniInstaller();
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  EXPECT_EQ(UiTestMiniInstallerCalls(), (std::vector<std::string>{"InitializeMiniInstaller", "KillMiniInstaller"}));

  const BYTE zero[4] = {0, 0, 0, 0};
  ASSERT_EQ(SetPrinterDataW(printer_, u"QxrdbUpdateRequest", REG_DWORD, zero, 4), ERROR_SUCCESS);
  UiTestResetMiniInstaller();
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  EXPECT_TRUE(UiTestMiniInstallerCalls().empty());
}

TEST_F(PrinterEventsTest, JapaneseResourceModuleGivesTheJapaneseFace) {
  UseResourceModule(TRV_TEST_RESOURCE_MODULE_932);
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  std::unique_ptr<GAttributeComposite> options = StoredWatermarkOptions();
  ASSERT_NE(options, nullptr);
  MPersistentObject* list = options->FindByKey(keys::streamoptions::kWatermarks);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 4u);
  deviceutil::ForEachChild(list, [&](MPersistentObject* item) {
    auto* face = DynCast<GStringAttribute>(item->FindByKey(keys::watermark::kFaceName));
    EXPECT_EQ(face ? face->GetValue().std() : std::string(), "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9");
    EXPECT_EQ(deviceutil::ValueOf(item, 387, 0), 128);
    // The module's size strings are missing.
    EXPECT_EQ(deviceutil::ValueOf(item, 390, 0), 100);
    return true;
  });
}

// Every attribute of every watermark, in order, as text.
std::vector<std::string> Describe(const MPersistentObject* list) {
  std::vector<std::string> lines;
  deviceutil::ForEachChild(list, [&](MPersistentObject* item) {
    std::string line;
    deviceutil::ForEachChild(item, [&](MPersistentObject* attribute) {
      line += std::to_string(attribute->GetKey()) + "=";
      if (auto* text = DynCast<GStringAttribute>(attribute)) line += "'" + text->GetValue().std() + "' ";
      if (auto* value = DynCast<GValueAttribute>(attribute)) line += std::to_string(value->GetValue()) + " ";
      return true;
    });
    lines.push_back(line);
    return true;
  });
  return lines;
}

// The installation and a sheet that came first end with the same list: the sheet fills an
// empty list by the installation's rule (AppendDefaultWatermarks, which the Effects tab's
// defaults call) and stores it with the printer-wide items, and neither adds to a list that is
// there.
TEST_F(PrinterEventsTest, SheetBeforeOrAfterTheInstallationEndsWithTheSameList) {
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  std::unique_ptr<GAttributeComposite> installed = StoredWatermarkOptions();
  ASSERT_NE(installed, nullptr);
  const std::vector<std::string> fromEvent = Describe(installed->FindByKey(keys::streamoptions::kWatermarks));
  ASSERT_EQ(fromEvent.size(), 4u);

  // The sheet first: the printer's data holds the list the sheet made and stored.
  std::unique_ptr<GAttributeComposite> settings(instance_->CreateDefaultSettings());
  ASSERT_NE(settings, nullptr);
  MPersistentObject* options = settings->FindByKey(keys::settings::kStreamOptions);
  ASSERT_NE(options, nullptr);
  MPersistentObject* sheetList = options->FindByKey(keys::streamoptions::kWatermarks);
  ASSERT_NE(sheetList, nullptr);
  sheetList->Clear();
  ASSERT_EQ(LoadResourceModule(Utf8ToUtf16(libraryFolder_.File("TRVRES.DLL")).c_str()), 1);
  EXPECT_EQ(AppendDefaultWatermarks(*sheetList, 224), 4);
  FreeResourceModule();
  ASSERT_EQ(instance_->StoreObjectByKey(options), 1);
  instance_->DropDevMode();
  EXPECT_EQ(Event(kPrinter, kInitialize), TRUE);
  std::unique_ptr<GAttributeComposite> after = StoredWatermarkOptions();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Describe(after->FindByKey(keys::streamoptions::kWatermarks)), fromEvent);
}

TEST_F(PrinterEventsTest, ConnectionsCopyTheServersFontListsIntoTheDriverFolder) {
  TempDir server{"trvsrv"};
  Win32HostSetServerDriverFolder(u"printsrv", server.Path());
  const std::string folder = libraryFolder_.Path();
  WriteText(server.File("LIST6.FNT"), "server list 6");
  WriteText(server.File("LIST7.FNT"), "server list 7");
  WriteText(server.File("passwd"), "server passwd");
  WriteText(folder + "/LIST6.FNT", "old list 6");
  TempDir elsewhere{"trvelse"};
  WriteText(elsewhere.File("passwd"), "keep me");
  ASSERT_EQ(SetMassStorageFontListName(instance_.get(), 6, RWWString(u"LIST6.FNT")), 1);
  ASSERT_EQ(SetMassStorageFontListName(instance_.get(), 7, RWWString(Utf8ToUtf16(folder + "/LIST7.FNT"))), 1);
  // Names the server's printer data may carry that point out of the driver folder.
  ASSERT_EQ(SetMassStorageFontListName(instance_.get(), 8, RWWString(Utf8ToUtf16(elsewhere.File("passwd")))), 1);
  ASSERT_EQ(SetMassStorageFontListName(instance_.get(), 9, RWWString(u"../passwd")), 1);

  // A local printer's name has no server: nothing is copied.
  EXPECT_EQ(Event(kPrinter, kAddConnection), TRUE);
  EXPECT_EQ(ReadText(folder + "/LIST6.FNT"), "old list 6");

  EXPECT_EQ(Event(u"\\\\printsrv\\Corvane 9100", kAddConnection), TRUE);
  EXPECT_EQ(ReadText(folder + "/LIST6.FNT"), "server list 6");
  EXPECT_EQ(ReadText(folder + "/LIST7.FNT"), "server list 7");
  EXPECT_EQ(ReadText(elsewhere.File("passwd")), "keep me");
  EXPECT_FALSE(std::filesystem::exists(folder + "/passwd"));
  EXPECT_FALSE(std::filesystem::exists(libraryFolder_.Path() + "/../passwd") &&
               ReadText(libraryFolder_.Path() + "/../passwd") == "server passwd");

  // The cache refresh copies again what the server changed.
  WriteText(server.File("LIST6.FNT"), "server list 6, later");
  EXPECT_EQ(Event(u"\\\\printsrv\\Corvane 9100", kCacheRefresh), TRUE);
  EXPECT_EQ(ReadText(folder + "/LIST6.FNT"), "server list 6, later");
  EXPECT_EQ(instance_->GetPrinterHandle(), printer_);
  Win32HostSetServerDriverFolder(u"printsrv", "");
}

TEST_F(PrinterEventsTest, UpgradeConvertsTheEarlierVersionsFontDimmFlags) {
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(kPrinter), const_cast<LPWSTR>(u"/old")};
  SetLastError(0);
  EXPECT_EQ(instance_->UpgradePrinter(2, reinterpret_cast<LPBYTE>(&info)), FALSE);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(instance_->UpgradePrinter(1, nullptr), FALSE);

  // An earlier version's printer: its options and watermarks stored, DIMM slot 6 off.
  std::unique_ptr<GAttributeComposite> defaults(instance_->CreateDefaultSettings());
  ASSERT_NE(defaults, nullptr);
  for (int32_t key : {keys::settings::kPrinterOptions, keys::settings::kStreamOptions, keys::settings::kPrinterItem368})
    ASSERT_EQ(instance_->StoreObjectByKey(defaults->FindByKey(key)), 1) << key;
  ASSERT_EQ(SetDisabledMSDs(instance_.get(), 0x40), 1);
  // Its Quick Sets: an empty pool as the sheet keeps one.
  GAttributeComposite pool(0x40000000 + 92);
  ASSERT_EQ(instance_->StorePersistentObject(RWWString(u"QuicksetPool"), &pool), 1);
  factory_->stored.clear();
  EXPECT_EQ(instance_->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)), TRUE);
  EXPECT_EQ(GetMassStorageDeviceState(instance_.get(), 6), 0);
  for (int slot : {7, 8, 9}) EXPECT_EQ(GetMassStorageDeviceState(instance_.get(), slot), 1) << slot;
  // Slots 7-9 in their two bits each; the old flag bits are gone.
  EXPECT_EQ(GetDisabledMSDs(instance_.get()), (1u << 14) | (1u << 16) | (1u << 18));
  for (const char16_t* name : {u"365", u"366", u"368", u"QuicksetPool"}) {
    EXPECT_NE(std::find(factory_->stored.begin(), factory_->stored.end(), name), factory_->stored.end())
        << Utf16ToUtf8(name) << " cleaned and stored back";
  }
  EXPECT_EQ(instance_->GetPrinterHandle(), printer_);
}

TEST_F(PrinterEventsTest, UpgradeOfAPrinterWithoutOurDefaultPublishesOne) {
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(kPrinter), const_cast<LPWSTR>(u"/old")};
  std::vector<uint8_t> stored;
  ASSERT_TRUE(Spooler::GetDefaultDevMode(printer_, stored) != ERROR_SUCCESS || stored.empty());
  EXPECT_EQ(instance_->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)), TRUE);
  ASSERT_EQ(Spooler::GetDefaultDevMode(printer_, stored), ERROR_SUCCESS);
  ASSERT_EQ(stored.size(), devmode::kTotalSize);
  EXPECT_EQ(GDriverDevMode::CheckHeader(stored.data(), stored.size()), 1);
  // Now the printer's default is ours: a second upgrade takes it as it is.
  EXPECT_EQ(instance_->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)), TRUE);
}

TEST(QueryPrintMessages, EachFailingFieldHasItsMessage) {
  struct Row {
    uint32_t failing;
    UINT string;
  };
  const Row rows[] = {{2, 12003},      {4, 12003},      {8, 12003},      {12, 12003},     {0x10000, 12003},
                      {0x200, 12004},  {0x400, 12002},  {0x2000, 12002}, {0x2400, 12002}, {0x1000, 12005},
                      {0x8000, 12006}, {0, 12001},      {1, 12001},      {0x100, 12001},  {0x800, 12001},
                      {6, 12001},      {0x10002, 12001}};
  for (const Row& row : rows) EXPECT_EQ(QueryPrintMessageId(row.failing), row.string) << std::hex << row.failing;
}

class PrintQueryTest : public PrinterEventsTest {
 protected:
  // The printer's default DEVMODE as the UI writes it for an application.
  std::vector<uint8_t> DriverDevMode() {
    static_cast<void>(instance_->AttachDevMode(nullptr, 0));
    const uint8_t* buffer = instance_->GetDevMode()->GetBuffer();
    return std::vector<uint8_t>(buffer, buffer + devmode::kTotalSize);
  }
  BOOL Query(std::vector<uint8_t>* devMode, DWORD room, std::u16string* message, DWORD* needed) {
    std::vector<char16_t> text(64, u'#');
    DEVQUERYPRINT_INFO info{WORD(sizeof(DEVQUERYPRINT_INFO)),
                            1,
                            printer_,
                            devMode ? reinterpret_cast<DEVMODEW*>(devMode->data()) : nullptr,
                            text.data(),
                            room,
                            0xFFFF};
    BOOL answer = instance_->QueryPrintEx(&info);
    *needed = info.cchNeeded;
    *message = std::u16string(text.data(), text.size());
    return answer;
  }
};

TEST_F(PrintQueryTest, JobsTheModelsPrinterCanAndCannotPrint) {
  std::u16string message;
  DWORD needed = 0;
  std::vector<uint8_t> devMode = DriverDevMode();
  EXPECT_EQ(Query(&devMode, 64, &message, &needed), TRUE);
  EXPECT_EQ(Query(nullptr, 64, &message, &needed), TRUE);

  // Wrong sizes and levels of the request.
  DEVQUERYPRINT_INFO info{WORD(sizeof(DEVQUERYPRINT_INFO) - 1), 1, printer_, nullptr, nullptr, 0, 0};
  EXPECT_EQ(instance_->QueryPrintEx(&info), FALSE);
  info.cbSize = WORD(sizeof(DEVQUERYPRINT_INFO));
  info.Level = 2;
  EXPECT_EQ(instance_->QueryPrintEx(&info), FALSE);
  info.Level = 1;
  info.hPrinter = nullptr;
  EXPECT_EQ(instance_->QueryPrintEx(&info), FALSE);

  struct Case {
    const char* what;
    size_t at;
    int16_t value;
    uint32_t fields;
    const char16_t* message;
  };
  const std::u16string paper = u"Paper size not supported on the device";
  const Case cases[] = {
      {"B4 (JIS), a paper the printer lacks", devmode::kPaperSize, 12, devmode::kPaperSizeBit,
       u"Paper size not supported on the device"},
      {"a tray that is not installed", devmode::kDefaultSource, 999, devmode::kDefaultSourceBit,
       u"Mismatch: User selected a tray that has not been installed."},
      {"a resolution the printer lacks", devmode::kPrintQuality, 333,
       devmode::kPrintQualityBit | devmode::kYResolutionBit, u"Invalid resolution"},
      {"an orientation that is none", devmode::kOrientation, 7, devmode::kOrientationBit, u"Invalid DEVMODE structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> job = DriverDevMode();
    job[c.at] = uint8_t(c.value);
    job[c.at + 1] = uint8_t(uint16_t(c.value) >> 8);
    if (c.at == devmode::kPrintQuality) {
      job[devmode::kYResolution] = uint8_t(c.value);
      job[devmode::kYResolution + 1] = uint8_t(uint16_t(c.value) >> 8);
    }
    uint32_t fields = devmode::GetLittle32(job.data(), devmode::kFields) | c.fields;
    std::memcpy(&job[devmode::kFields], &fields, 4);
    EXPECT_EQ(Query(&job, 64, &message, &needed), FALSE);
    std::u16string expected = c.message;
    EXPECT_EQ(message.substr(0, message.find(u'\0')), expected);
    EXPECT_EQ(needed, expected.size() + 1);
  }

  // Small buffers: at most room - 1 characters and the NUL (a room of 1 holds the NUL alone, so
  // the caller reads an empty text, not the byte it left there); 0 gets nothing, and the top
  // bit of the count is no room.
  std::vector<uint8_t> job = DriverDevMode();
  job[devmode::kPaperSize] = 12;
  const struct {
    DWORD room;
    std::u16string shown;
  } rooms[] = {{0, u""},
               {1, std::u16string(1, u'\0')},
               {2, std::u16string(u"P") + u'\0'},
               {10, paper.substr(0, 9) + u'\0'},
               {0x80000000u | 10, paper.substr(0, 9) + u'\0'},
               {0x80000000u, u""}};
  for (const auto& r : rooms) {
    SCOPED_TRACE(r.room);
    EXPECT_EQ(Query(&job, r.room, &message, &needed), FALSE);
    std::u16string untouched(64 - r.shown.size(), u'#');
    EXPECT_EQ(message, r.shown + untouched);
    EXPECT_EQ(needed, paper.size() + 1);
  }
}

}  // namespace
