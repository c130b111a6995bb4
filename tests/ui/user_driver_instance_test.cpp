// The UI library's driver instance over the shipped model: the application flags and the
// DEVMODE-shortening switch with the per-user DEVMODE trim, DEVMODEs that carry no flags or
// time zone into the instance, the printer-wide items stored in printer data, defaults taken
// from printer data, spooler forms for custom and device sizes, the 0x100A tail and file names
// in the library's folder.
#include "ui/core/user_driver_instance.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/identity.h"
#include "os/spooler/spool_forms.h"
#include "os/win32/modules.h"
#include "os/win32k/eng_code_page.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/devmode_switch.h"
#include "ui/core/devmode_tail.h"
#include "ui/core/printer_forms.h"
#include "ui/core/ui_driver_instance.h"

#include <memory>

using namespace uitest;

namespace {

// The UI build's driver instance on its own, bound to a printer handle of the test's.
class UserInstance : public GUserDriverInstance {
 public:
  // The handle is stored as given and this class never closes it. The name matters as much: the
  // per-user DEVMODE is looked up by printer name, so it must equal the value name the copy is
  // stored under, kPrinter in the fixture.
  UserInstance(HANDLE printer, const std::u16string& name) : printer_(printer) { SetPrinterName(RWWString(name)); }
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  void ResetJobState() override {}
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return printer_; }

 private:
  HANDLE printer_;
};

// A recognisable stored copy: the 0x5A filler makes any byte that a trim touches stand out.
// dmDriverExtra is 952 whatever size is asked for, so it fits 1172 bytes (220 + 952) and is
// deliberately wrong for 220. The size must be at least 72, or the two header fields would be
// written past the end.
std::vector<uint8_t> PerUserDevMode(DWORD size) {
  std::vector<uint8_t> bytes(size, 0x5A);
  devmode::PutLittle16(bytes.data(), devmode::kSize, 220);
  devmode::PutLittle16(bytes.data(), devmode::kDriverExtraAt, 952);
  return bytes;
}

// The stored per-user DEVMODE of the printer, empty when there is none.
std::vector<uint8_t> StoredPerUserDevMode() {
  HKEY key = nullptr;
  // A missing key gives the same empty answer as a missing value, so callers can compare the
  // result with one expected vector.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPerUserDevModesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // Room for more than the 1172 bytes stored here. A value above 2048 bytes would make the query
  // fail and read as no copy.
  std::vector<uint8_t> bytes(2048);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(bytes.size());
  LONG result = RegQueryValueExW(key, kPrinter, nullptr, &type, bytes.data(), &size);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  if (result != ERROR_SUCCESS) return {};
  // The query has replaced size with the length of the value, so cutting the buffer to it lets a
  // comparison catch a wrong length as well as wrong bytes.
  bytes.resize(size);
  return bytes;
}

// Adds a loaded instance for kPrinter to the base fixture. The instance is built after the base
// set-up, whose server and printer it uses, and destroyed before the base tear-down for the same
// reason.
class UserInstanceTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    instance_ = std::make_unique<UserInstance>(Open(), kPrinter);
    // Without the model's data the instance has no printer attributes for the tests to edit. A
    // fatal failure here keeps the test body from running.
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  }
  void TearDown() override {
    instance_.reset();
    InstanceTest::TearDown();
  }

  std::unique_ptr<UserInstance> instance_;
};

// The factory offers 0x2100 throughout. Where the switch comes out as 1 or is absent, 0x100 stays,
// the DEVMODE size is 220 and the stored copy is cut. Where it comes out as 0, 0x100 is masked
// off, leaving 0x2000, the full 1172 bytes and an untouched copy.
TEST_F(UserInstanceTest, ShorteningFlagsFollowTheSwitchAndTrimThePerUserCopy) {
  struct Case {
    const char* what;
    int user;     // the switch under HKEY_CURRENT_USER, -1 none
    int machine;  // under HKEY_LOCAL_MACHINE
    size_t size;
  };
  const Case cases[] = {
      {"no switch anywhere", -1, -1, 220},
      {"the user's 0 wins over the machine's 1", 0, 1, 1172},
      {"the user's 1 wins over the machine's 0", 1, 0, 220},
      {"the machine's 0", -1, 0, 1172},
  };
  factory_->SetApplicationFlags(0x00000100 | 0x2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir registry("trvuireg");  // each case starts from an empty registry
    Win32HostSetRegistryFolder(registry.Path());
    // A value of -1 writes nothing, which differs from writing 0: an absent user switch lets the
    // machine's decide, while a 0 overrides it.
    if (c.user >= 0) SetRegistryDword(HKEY_CURRENT_USER, kDevModeSwitchKey, kDevModeSwitchValue, c.user);
    if (c.machine >= 0) SetRegistryDword(HKEY_LOCAL_MACHINE, kDevModeSwitchKey, kDevModeSwitchValue, c.machine);
    ASSERT_EQ(
        Win32HostSetRegistryValue(HKEY_CURRENT_USER, kPerUserDevModesKey, kPrinter, REG_BINARY, PerUserDevMode(1172)),
        ERROR_SUCCESS);

    // The call does more than its name says: it takes the flags over from the factory, filters
    // them by the switch and trims the stored copy. The registry therefore has to be filled before
    // it.
    instance_->ClearAppFlags();
    EXPECT_EQ(instance_->GetAppFlags(), c.size == 220 ? 0x2100u : 0x2000u);
    EXPECT_EQ(instance_->GetDevModeSize(1), c.size);
    std::vector<uint8_t> stored = StoredPerUserDevMode();
    if (c.size == 1172) {
      EXPECT_EQ(stored, PerUserDevMode(1172));
    } else {
      // The trim keeps the first 220 bytes as they were and changes dmDriverExtra from 952 to 0,
      // since no private bytes follow any more.
      std::vector<uint8_t> expected = PerUserDevMode(220);
      devmode::PutLittle16(expected.data(), 70, 0);  // dmDriverExtra
      EXPECT_EQ(stored, expected);
    }
  }
  // The last case's folder went out of scope with its loop turn, so the registry is pointed back
  // at the fixture's own folder.
  Win32HostSetRegistryFolder(dir_.Path());
}

TEST_F(UserInstanceTest, PerUserCopyOfThePublicSizeIsNotRewritten) {
  // A copy whose dmDriverExtra is wrong shows a rewrite: a trim would set it to 0.
  ASSERT_EQ(
      Win32HostSetRegistryValue(HKEY_CURRENT_USER, kPerUserDevModesKey, kPrinter, REG_BINARY, PerUserDevMode(220)),
      ERROR_SUCCESS);
  // The answer 0 means nothing was rewritten. The copy is already 220 bytes long, and length alone
  // decides: its dmDriverExtra of 952 does not bring on a trim.
  EXPECT_EQ(TrimPerUserDevMode(RWWString(kPrinter)), 0);
  EXPECT_EQ(StoredPerUserDevMode(), PerUserDevMode(220));
  // Without a copy, or for another printer, nothing is written either.
  EXPECT_EQ(TrimPerUserDevMode(RWWString(u"Elsewhere")), 0);
  // The flag 0x00040000 shortens the DEVMODE too, without 0x100 being set. The copy has to survive
  // this route as well.
  factory_->SetApplicationFlags(0x00040000);
  instance_->ClearAppFlags();
  EXPECT_EQ(instance_->GetDevModeSize(1), 220u);
  EXPECT_EQ(StoredPerUserDevMode(), PerUserDevMode(220));
}

// A switch counts only as a DWORD. Reading a missing value and reading text give different errors,
// and in both cases the caller's variable keeps its 77.
TEST_F(UserInstanceTest, SwitchOfAnotherTypeIsUnreadable) {
  DWORD value = 77;
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kDevModeSwitchKey, kDevModeSwitchValue, value), ERROR_FILE_NOT_FOUND);
  // The texts are 2, 4 and 8 bytes long. The 4-byte one is the telling case: it has the size of a
  // DWORD and would pass as 0x30 if the length were checked but not the type.
  for (const std::vector<uint8_t>& text : {std::vector<uint8_t>{'0', 0}, std::vector<uint8_t>{'0', 0, 0, 0},
                                           std::vector<uint8_t>{'0', 0, '0', 0, '0', 0, 0, 0}}) {
    ASSERT_EQ(Win32HostSetRegistryValue(HKEY_CURRENT_USER, kDevModeSwitchKey, kDevModeSwitchValue, REG_SZ, text),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kDevModeSwitchKey, kDevModeSwitchValue, value), ERROR_INVALID_DATA);
    EXPECT_EQ(value, 77u);
  }
  // The text counts as no switch: the machine's decides, and without it shortening stays on.
  EXPECT_EQ(IsDevModeAppFlagEnabled(), 1);
  // The user's text is still stored at this point, so the answer 0 shows that an unreadable user
  // value falls through to the machine's switch instead of ending the search.
  SetRegistryDword(HKEY_LOCAL_MACHINE, kDevModeSwitchKey, kDevModeSwitchValue, 0);
  EXPECT_EQ(IsDevModeAppFlagEnabled(), 0);
}

// The flags 0x2000 keep the DEVMODE at its full 1172 bytes, so the fields at 256 and 260 exist in
// the private part after byte 220.
TEST_F(UserInstanceTest, DevModeCarriesNoFlagsOrTimeZoneIntoTheInstance) {
  factory_->SetApplicationFlags(0x2000);
  instance_->ClearAppFlags();
  ASSERT_EQ(instance_->AttachDevMode(nullptr, 0), 1);
  // A copy is edited rather than the instance's own buffer, because attaching the DEVMODE may
  // replace that buffer while it is being read.
  std::vector<uint8_t> devmode(instance_->GetDevMode()->GetBuffer(), instance_->GetDevMode()->GetBuffer() + 1172);
  devmode::PutLittle32(devmode.data(), 256, 0x00000100);
  // The bias of -300 is stored as its 16-bit pattern 0xFED4. It must not reach the factory, whose
  // record of biases stays empty, just as the 0x100 above must not join the instance's flags.
  devmode::PutLittle16(devmode.data(), 260, static_cast<uint16_t>(-300));
  ASSERT_EQ(instance_->AttachDevMode(devmode.data(), devmode.size()), 1);
  EXPECT_EQ(instance_->GetAppFlags(), 0x2000u);
  EXPECT_TRUE(factory_->biases.empty());
}

// The 0xEE filler shows exactly which bytes are written. dmDriverExtra becomes 1172 - 220 = 952,
// or 0x03B8, low byte first. The tail covers bytes 220 to 371: six bytes of signature and length,
// then 146 zeros, 152 together.
TEST(DevModeTail, PublicPartOf220GetsTheSignatureAndItsLength) {
  std::vector<uint8_t> devmode(1172, 0xEE);
  devmode[68] = 220;  // dmSize
  devmode[69] = 0;
  ASSERT_EQ(WriteDevModeTail(devmode.data(), devmode.size()), 1);
  EXPECT_EQ(devmode[70], 0xB8);  // dmDriverExtra 952
  EXPECT_EQ(devmode[71], 0x03);
  // The last two bytes are the tail's own length in little-endian order: 0x0098 is 152.
  const std::vector<uint8_t> signature{0x58, 0x51, 0x58, 0x51, 0x98, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(devmode.begin() + 220, devmode.begin() + 226), signature);
  EXPECT_EQ(std::vector<uint8_t>(devmode.begin() + 226, devmode.begin() + 372), std::vector<uint8_t>(146, 0));
  // The first byte after the tail, 220 + 152 = 372, still holds the filler, so the write stops
  // where the length says.
  EXPECT_EQ(devmode[372], 0xEE);
}

// The tail is written at dmSize and needs 152 bytes from there. The first row fits exactly, 1100 +
// 152 = 1252, while 220 + 152 = 372 is one more than the 371 of the second. The buffers start as
// zeros, so a dmDriverExtra of 0 shows that a refused call left the field alone.
TEST(DevModeTail, DriverExtraNeverBelowTheTailAndNoWriteWithoutRoom) {
  struct Case {
    uint16_t dmSize;
    size_t buffer;
    int written;
    uint16_t driverExtra;
  };
  const Case cases[] = {
      {1100, 1252, 1, 152},  // 1172 - 1100 is 72: the tail's 152 instead
      {220, 371, 0, 0},      // one byte short of the tail
      {60, 1172, 0, 0},      // too short to hold dmDriverExtra itself
      {2000, 1172, 0, 0},    // dmSize beyond the buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dmSize);
    std::vector<uint8_t> devmode(c.buffer, 0);
    devmode::PutLittle16(devmode.data(), 68, c.dmSize);
    EXPECT_EQ(WriteDevModeTail(devmode.data(), devmode.size()), c.written);
    EXPECT_EQ(devmode::GetLittle16(devmode.data(), 70), c.driverExtra);
  }
  EXPECT_EQ(WriteDevModeTail(nullptr, 1172), 0);
}

// Three items, 368, 366 and 365, go to printer data under their decimal keys and in that order.
// Item 283 is not stored there, yet like the three it is left out of the settings written to the
// DEVMODE.
TEST_F(UserInstanceTest, StoreFlagWritesThePrinterWideItemsToPrinterDataInOrder) {
  ASSERT_EQ(instance_->AttachDevMode(nullptr, 0), 1);
  std::unique_ptr<GAttributeComposite> settings(instance_->CreateDefaultSettings());
  ASSERT_NE(settings, nullptr);
  settings->AddChild(new GAttributeComposite(283));
  // Stores made while the defaults were built are dropped, so the list below holds this call's
  // alone.
  factory_->stored.clear();
  ASSERT_EQ(instance_->StoreSettingsInDevMode(settings.get(), 1), 1);
  EXPECT_EQ(factory_->stored, (std::vector<std::u16string>{u"368", u"366", u"365"}));
  // Leaving the items out of the DEVMODE must not cost the caller its settings: the four are still
  // in the tree afterwards.
  for (int32_t key : {283, 365, 366, 368}) EXPECT_NE(settings->FindByKey(key), nullptr) << key;
  // What printer data holds comes back as the item.
  for (int32_t key : {365, 366, 368}) {
    // The loaded object belongs to the caller, hence the unique_ptr.
    std::unique_ptr<GAttributeComposite> loaded(instance_->LoadObjectByKey(key));
    EXPECT_NE(loaded, nullptr) << key;
  }
  std::unique_ptr<GAttributeComposite> blob(
      instance_->GetDevMode()->ReadSettings(instance_->GetDevMode()->GetBuffer(), 0));
  ASSERT_NE(blob, nullptr);
  for (int32_t key : {283, 365, 366, 368}) EXPECT_EQ(blob->FindByKey(key), nullptr) << key;

  // Without the flag nothing is stored.
  factory_->stored.clear();
  // The settings still contain the three items, so the empty record is due to the flag and not to
  // a lack of something to store.
  ASSERT_EQ(instance_->StoreSettingsInDevMode(settings.get(), 0), 1);
  EXPECT_TRUE(factory_->stored.empty());
}

// The middle store is refused to show that a failure does not end the work: 365 is still tried
// after 366, the DEVMODE is still written, and the failure appears only in the answer 0.
TEST_F(UserInstanceTest, FailedPrinterDataStoreAnswers0AndTheDevModeIsWrittenAllTheSame) {
  ASSERT_EQ(instance_->AttachDevMode(nullptr, 0), 1);
  std::unique_ptr<GAttributeComposite> settings(instance_->CreateDefaultSettings());
  ASSERT_NE(settings, nullptr);
  GAttributeComposite* document = DynCast<GAttributeComposite>(settings->FindByKey(keys::settings::kDocument));
  ASSERT_NE(document, nullptr);
  // The removed object is handed to the caller, who has to delete it. Deleting null is harmless if
  // the key was absent.
  delete document->RemoveDescendantByKey(265);
  document->AddChild(new GValueAttribute(90, keys::document::kOrientation));  // landscape
  factory_->refusedName = u"366";
  EXPECT_EQ(instance_->StoreSettingsInDevMode(settings.get(), 1), 0);
  EXPECT_EQ(factory_->stored, (std::vector<std::u16string>{u"368", u"366", u"365"}));
  // The orientation of 90 degrees reaches the public part of the DEVMODE as 2, which shows that
  // the DEVMODE was written despite the refusal.
  EXPECT_EQ(devmode::GetLittle16(instance_->GetDevMode()->GetBuffer(), 76), 2);  // dmOrientation landscape
  for (int32_t key : {365, 366, 368}) EXPECT_NE(settings->FindByKey(key), nullptr) << key;
}

// String values of printer data are the UI driver instance's: this one is the library's own.
TEST_F(UserInstanceTest, PrinterDataSetsTheMappedPrinterOptions) {
  constexpr int32_t kNumber = 9001, kText = 9002, kRanged = 9003, kKeptNumber = 9004, kKeptText = 9005,
                    kOutOfRange = 9006, kUnmapped = 9007;
  // Built by hand with its own names and loaded separately, since the fixture's instance is of the
  // other class.
  auto ui = std::make_unique<GUIDriverInstance>(instance_->GetDevicePrinterHandle(), RWWString(kPrinter),
                                                RWWString(kDriver), RWWString(kPort));
  ASSERT_EQ(server_->LoadDataFile(ui.get()), 1);
  GUserDriverInstance* instance = ui.get();
  MPersistentObject* attributes = instance->GetPrinterAttributes();
  ASSERT_NE(attributes, nullptr);
  delete attributes->RemoveDescendantByKey(950);
  // The map ties printer data to options: an entry's text is the value name to read, and its key
  // is the option to set. The model's own map is removed first so that these entries alone count.
  GAttributeComposite* map = new GAttributeComposite(950);
  map->AddChild(new GStringAttribute("Number", kNumber));
  map->AddChild(new GStringAttribute("Text", kText));
  map->AddChild(new GStringAttribute("Ranged", kRanged));
  map->AddChild(new GStringAttribute("MinusOne", kKeptNumber));
  map->AddChild(new GStringAttribute("NoneText", kKeptText));
  map->AddChild(new GStringAttribute("TooBig", kOutOfRange));
  map->AddChild(new GStringAttribute("", kUnmapped));    // no value name
  map->AddChild(new GStringAttribute("Missing", 9999));  // no such attribute
  map->AddChild(new GValueAttribute(5, kNumber));        // not an entry
  attributes->AddChild(map);
  delete attributes->RemoveDescendantByKey(958);
  // The start value 7 is neither of the two results expected below, so both 0 and 1 can be seen to
  // have been written.
  attributes->AddChild(new GValueAttribute(7, keys::printer::kPrinterValue958));

  GOSFactory* factory = GOSFactory::Instance();
  ASSERT_EQ(factory->SetPrinterDataInt(ui.get(), RWWString(u"Number"), 42), 1);
  ASSERT_EQ(factory->SetPrinterDataString(ui.get(), RWWString(u"Text"), RWWString(u"from printer")), 1);
  ASSERT_EQ(factory->SetPrinterDataInt(ui.get(), RWWString(u"Ranged"), 8), 1);
  ASSERT_EQ(factory->SetPrinterDataInt(ui.get(), RWWString(u"MinusOne"), 0xFFFFFFFFu), 1);
  ASSERT_EQ(factory->SetPrinterDataString(ui.get(), RWWString(u"NoneText"), RWWString(u"<none>")), 1);
  // 11 lies outside the option's range of 1 to 10, so the option keeps 4 instead of being clamped
  // to 10. The 8 stored for the other ranged option is accepted.
  ASSERT_EQ(factory->SetPrinterDataInt(ui.get(), RWWString(u"TooBig"), 11), 1);

  GAttributeComposite settings(360);
  GAttributeComposite* options = new GAttributeComposite(365);
  options->AddChild(new GValueAttribute(1, kNumber));
  options->AddChild(new GStringAttribute("default", kText));
  options->AddChild(new GRangeAttribute(1, 10, 1, 2, kRanged));
  options->AddChild(new GValueAttribute(3, kKeptNumber));
  options->AddChild(new GStringAttribute("kept", kKeptText));
  options->AddChild(new GRangeAttribute(1, 10, 1, 4, kOutOfRange));
  options->AddChild(new GValueAttribute(6, kUnmapped));
  settings.AddChild(options);

  // The code pages decide attribute 958: with OEM page 437 it becomes 0, with 932 it becomes 1.
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
  instance->ApplyPrinterDataSettings(&settings);
  EXPECT_EQ(DynCast<GValueAttribute>(options->FindByKey(kNumber))->GetValue(), 42);
  EXPECT_EQ(DynCast<GStringAttribute>(options->FindByKey(kText))->GetValue(), RWCString("from printer"));
  EXPECT_EQ(DynCast<GRangeAttribute>(options->FindByKey(kRanged))->GetValue(), 8);
  EXPECT_EQ(DynCast<GValueAttribute>(options->FindByKey(kKeptNumber))->GetValue(), 3);
  EXPECT_EQ(DynCast<GStringAttribute>(options->FindByKey(kKeptText))->GetValue(), RWCString("kept"));
  EXPECT_EQ(DynCast<GRangeAttribute>(options->FindByKey(kOutOfRange))->GetValue(), 4);
  EXPECT_EQ(DynCast<GValueAttribute>(options->FindByKey(kUnmapped))->GetValue(), 6);
  EXPECT_EQ(DynCast<GValueAttribute>(attributes->FindByKey(keys::printer::kPrinterValue958))->GetValue(), 0);

  // A far-east OEM code page, and new defaults run the same operation.
  ASSERT_TRUE(EngHostSetCodePages(932, 932));
  std::unique_ptr<GAttributeComposite> defaults(instance->CreateDefaultSettings());
  EXPECT_EQ(DynCast<GValueAttribute>(attributes->FindByKey(keys::printer::kPrinterValue958))->GetValue(), 1);
  // The code pages outlive the test, so the western pair is put back for whatever runs next.
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

TEST_F(UserInstanceTest, CustomSizesBecomeUserFormsAndBuiltInFormsStay) {
  HANDLE printer = instance_->GetDevicePrinterHandle();
  // A built-in form of the media's name is never updated.
  GCustomMediaSize letter(0, RWCString("Letter"), kMediaUnitMicrometre, 100000, 150000);
  // The refusal leaves the built-in size in place: 8.5 inches x 25400 = 215900 micrometres, not
  // the 100000 offered.
  EXPECT_EQ(WritePrinterForm(printer, letter, 0, 1), FALSE);
  FormRecord form;
  ASSERT_EQ(Spooler::GetForm(printer, u"Letter", form), ERROR_SUCCESS);
  EXPECT_EQ(form.size.cx, 215900);

  GAttributeComposite list(276);
  // Once the call answers 1 the list owns the media, so it is made with new and not deleted here.
  auto* card = new GCustomMediaSize(0, RWCString("Card"), kMediaUnitMillimetre, 100, 150);
  ASSERT_EQ(instance_->AddCustomMedia(card, &list), 1);
  std::vector<FormRecord> forms;
  ASSERT_EQ(Spooler::EnumForms(printer, forms), ERROR_SUCCESS);
  ASSERT_EQ(forms.back().name, u"Card");
  EXPECT_EQ(forms.back().flags, FORM_USER);
  EXPECT_EQ(forms.back().size.cx, 100000);
  EXPECT_EQ(forms.back().size.cy, 150000);
  EXPECT_EQ(forms.back().imageableArea.right, 100000);
  // A media id is the form's index in the spooler's list plus 0x4000. The new form is last, at
  // index size - 1, which gives size + 0x3FFF.
  EXPECT_EQ(card->GetId(), static_cast<int16_t>(forms.size() + 0x3FFF));
  EXPECT_EQ(list.Children().Count(), 1u);

  // The same name again resizes the form and replaces the list's entry.
  auto* bigger = new GCustomMediaSize(0, RWCString("Card"), kMediaUnitMillimetre, 120, 180);
  ASSERT_EQ(instance_->AddCustomMedia(bigger, &list), 1);
  ASSERT_EQ(Spooler::GetForm(printer, u"Card", form), ERROR_SUCCESS);
  EXPECT_EQ(form.size.cx, 120000);
  EXPECT_EQ(list.Children().Count(), 1u);
  // From here on the list holds the new object, and card is not used again.
  EXPECT_EQ(list.Children().ObjectAt(0), bigger);

  // A media named after a built-in form is refused and stays the caller's.
  GCustomMediaSize refused(0, RWCString("Letter"), kMediaUnitMillimetre, 100, 150);
  EXPECT_EQ(instance_->AddCustomMedia(&refused, &list), 0);
  EXPECT_EQ(list.Children().Count(), 1u);
}

TEST_F(UserInstanceTest, RemovingAFormRefillsTheListOrLeavesItWhenRefused) {
  HANDLE printer = instance_->GetDevicePrinterHandle();
  GAttributeComposite list(276);
  auto* card = new GCustomMediaSize(0, RWCString("Card"), kMediaUnitMillimetre, 100, 150);
  auto* tag = new GCustomMediaSize(0, RWCString("Tag"), kMediaUnitMillimetre, 50, 80);
  ASSERT_EQ(instance_->AddCustomMedia(card, &list), 1);
  ASSERT_EQ(instance_->AddCustomMedia(tag, &list), 1);
  std::vector<FormRecord> forms;
  ASSERT_EQ(Spooler::EnumForms(printer, forms), ERROR_SUCCESS);
  // Tag was added last, so the number of forms is also its place counted from one.
  const size_t tagNumber = forms.size();

  // The spooler refuses a form that is not there: the list stays as it was.
  GCustomMediaSize stranger(0, RWCString("Stranger"), kMediaUnitMillimetre, 10, 10);
  EXPECT_EQ(instance_->RemoveCustomMedia(&stranger, &list), 0);
  ASSERT_EQ(list.Children().Count(), 2u);
  EXPECT_EQ(list.Children().ObjectAt(0), card);

  ASSERT_EQ(instance_->RemoveCustomMedia(card, &list), 1);
  ASSERT_EQ(list.Children().Count(), 1u);
  // The list is refilled after a removal, so the entry is fetched anew instead of relying on the
  // earlier tag pointer.
  const GCustomMediaSize* left = DynCast<GCustomMediaSize>(list.Children().ObjectAt(0));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetName(), RWCString("Tag"));
  // Tag moved up one place: its media id is its new index + 0x4000.
  EXPECT_EQ(left->GetId(), static_cast<int16_t>(tagNumber - 2 + 0x4000));
  EXPECT_NE(Spooler::GetForm(printer, u"Card", *std::make_unique<FormRecord>()), ERROR_SUCCESS);
}

TEST_F(UserInstanceTest, RemovalRefusedForAUserWithoutWriteAccessKeepsTheList) {
  AddPrinter(u"Locked", false, false);
  HANDLE locked = Open(u"Locked");
  UserInstance instance(locked, u"Locked");
  GAttributeComposite list(276);
  auto* card = new GCustomMediaSize(0, RWCString("Card"), kMediaUnitMillimetre, 100, 150);
  // The card is put in the list directly, because AddCustomMedia would refuse it on this printer.
  list.AddChild(card);
  FormRecord record{FORM_USER, u"Card", {100000, 150000}, {0, 0, 100000, 150000}};
  // The form does exist in the spooler, so the refusal below cannot come from a missing form.
  ASSERT_EQ(Spooler::AddForm(locked, record), ERROR_SUCCESS);
  EXPECT_EQ(instance.RemoveCustomMedia(card, &list), 0);
  ASSERT_EQ(list.Children().Count(), 1u);
  EXPECT_EQ(list.Children().ObjectAt(0), card);
  GCustomMediaSize tag(0, RWCString("Tag"), kMediaUnitMillimetre, 5, 8);
  EXPECT_EQ(instance.AddCustomMedia(&tag, &list), 0);
  EXPECT_EQ(list.Children().Count(), 1u);
}

TEST_F(UserInstanceTest, DeviceMediaFormsAreSizedFromDotsWithRounding) {
  HANDLE printer = instance_->GetDevicePrinterHandle();
  // 8.5 x 5.5 inches at 600 by 300 dpi.
  GMedia media(RWCString("Half Letter"), GPoint16{5100, 1650}, GPoint16{5000, 1600}, GPoint16{50, 25}, 0, 0, 600, 300);
  ASSERT_EQ(WriteMediaForm(printer, media, RWWString(u"Half Letter Device"), 1), 1);
  FormRecord form;
  ASSERT_EQ(Spooler::GetForm(printer, u"Half Letter Device", form), ERROR_SUCCESS);
  EXPECT_EQ(form.flags, FORM_PRINTER);
  EXPECT_EQ(form.size.cx, 215900);
  EXPECT_EQ(form.size.cy, 139700);
  // 1 dot at 600 dpi is 42.33 micrometres: MulDiv rounds to 42; 7 dots at 300 to 593 (592.67).
  GMedia tiny(RWCString("Tiny"), GPoint16{1, 7}, GPoint16{1, 7}, GPoint16{0, 0}, 0, 0, 600, 300);
  ASSERT_EQ(WriteMediaForm(printer, tiny, RWWString(u"Half Letter Device"), 1), 1);
  ASSERT_EQ(Spooler::GetForm(printer, u"Half Letter Device", form), ERROR_SUCCESS);
  EXPECT_EQ(form.size.cx, 42);
  EXPECT_EQ(form.size.cy, 593);
  EXPECT_EQ(form.flags, FORM_PRINTER);
  // Without the update flag an existing form stays.
  EXPECT_EQ(WriteMediaForm(printer, media, RWWString(u"Half Letter Device"), 0), 0);
  // The update flag does not help against a built-in form: Letter is refused even with 1.
  EXPECT_EQ(WriteMediaForm(printer, media, RWWString(u"Letter"), 1), 0);
  ASSERT_EQ(Spooler::GetForm(printer, u"Half Letter Device", form), ERROR_SUCCESS);
  EXPECT_EQ(form.size.cx, 42);
}

TEST_F(UserInstanceTest, FileNamesLieInTheLibrarysFolder) {
  MPersistentObject* attributes = instance_->GetPrinterAttributes();
  delete attributes->RemoveDescendantByKey(401);
  attributes->AddChild(new GStringAttribute("HELP.HLP", keys::printer::kFileName));
  // The folder is the program path up to its last slash. A path without one, as below, yields the
  // bare file name.
  Win32HostSetProgramPath("/opt/trv/bin/host");
  EXPECT_EQ(instance_->GetFileNameAttribute().std(), u"/opt/trv/bin/HELP.HLP");
  Win32HostSetProgramPath("host");
  EXPECT_EQ(instance_->GetFileNameAttribute().std(), u"HELP.HLP");
  Win32HostSetProgramPath("");
}

}  // namespace
