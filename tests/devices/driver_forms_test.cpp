// The driver instance over the Corvane 9100 model: Windows forms to media ids and back, the
// 100-micrometre match of forms and media, the default and job settings, the form walks, and
// DEVMODEs made and validated through the instance.
#include "engine/core/attribute_keys.h"
#include "engine/core/composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/form_tray.h"
#include "engine/core/media.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/settings_stream.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/devices/driver_instance.h"
#include "engine/services/osfactry.h"
#include "engine/services/stream_wrapper.h"
#include "os/spooler/spool_forms.h"
#include "tests/support/server_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kDriver[] = u"Corvane 9100 PCL";
// The model's paper codes (data/corvane9100.md).
constexpr int16_t kLetterCode = 1;
// These codes are the model's own, not Windows form numbers. A4 is form 9 but paper code 23, while
// Letter is 1 in both, so a test that uses Letter alone would not notice the two being mixed up.
constexpr int16_t kA4Code = 23;
// Forms the model maps: its eleven papers and the two oversizes (11x17, A3), which lie beyond
// the printer's limits.
constexpr int16_t kMappedForms = 13;
constexpr int16_t kMappedFormsWithinLimits = 11;
// The first form after the standard ones, and its media id.
constexpr int16_t kFirstPrinterForm = 119;
// Form numbers count from 1, so form n has the media id 0x4000 + (n - 1). Form 119 gives 0x4076,
// and the next printer form gives 0x4077.
constexpr int16_t kFirstPrinterFormMedia = kFirstPrinterForm + 0x3FFF;

// A forms database held in memory, for databases the spooler would not make.
class ListedForms : public GFormAccess {
 public:
  explicit ListedForms(const std::vector<GFormRecord>& forms) : forms_(forms) {}
  // Replaces whatever the caller's vector held with a copy of the list. The order matters, because
  // a form's number is its position here plus one.
  int EnumForms(std::vector<GFormRecord>& forms) override {
    forms = forms_;
    return 1;
  }
  // The first entry with an equal name wins. The comma expression copies the entry and then
  // returns 1; on a miss the caller's record is left as it was and the result is 0.
  int GetForm(const RWWString& name, GFormRecord& form) override {
    for (const GFormRecord& entry : forms_) {
      if (entry.name == name) return form = entry, 1;
    }
    return 0;
  }

 private:
  std::vector<GFormRecord> forms_;
};

// The driver-instance side of the NT device, bound to its printer identity.
class FormsDevice : public GDriverInstance {
 public:
  // The identity is copied, so the device does not depend on the lifetime of the argument. The
  // three names are also handed to the base class, which cannot see identity_.
  explicit FormsDevice(const GPrinterIdentity& identity) : identity_(identity) {
    SetPrinterName(identity.GetPrinterName());
    SetDriverName(identity.GetDriverName());
    SetPortName(identity.GetPortName());
  }
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  void ResetJobState() override {}
  // Each call makes a new copy on the heap, separate from identity_.
  GPrinterIdentity* GetPrinterIdentity() override { return new GPrinterIdentity(identity_); }
  HANDLE GetDevicePrinterHandle() const override { return identity_.GetPrinterHandle(); }
  HDEV GetDeviceGdiHandle() const override { return identity_.GetGdiDevice(); }
  // The list is looked at on each call, so a test can switch databases by filling it after the
  // device exists. An empty list means the spooler's forms, so this hook cannot stand for a
  // database without forms.
  GFormAccess* CreateFormAccess() override {
    return listed.empty() ? GDriverInstance::CreateFormAccess() : new ListedForms(listed);
  }

  std::vector<GFormRecord> listed;

 private:
  GPrinterIdentity identity_;
};

// Sizes are in micrometres: 8.5 inches are 8.5 x 25400 = 215900. The right and bottom edges equal
// the sheet size, so the printable area reaches the far edges.
GFormRecord Form(const char16_t* name, int32_t width, int32_t height, uint32_t flags = kFormUser) {
  GFormRecord form;
  form.flags = flags;
  form.name = RWWString(name);
  form.width = width;
  form.height = height;
  form.right = width;
  form.bottom = height;
  return form;
}

class DriverFormsTest : public ServerTest {
 protected:
  // The base fixture comes first, as factory_ and server_ are used right after it. The hook has to
  // be in place before GetDeviceObject makes the device; otherwise the server would build another
  // class and the dynamic_cast would give null.
  void SetUp() override {
    ServerTest::SetUp();
    factory_->makeDevice = [](const GPrinterIdentity& identity) -> GDevice* { return new FormsDevice(identity); };
    uint32_t id = 0;
    device_ =
        dynamic_cast<FormsDevice*>(server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id));
    ASSERT_NE(device_, nullptr);
  }
  // Sizes are in micrometres and the printable area is the whole sheet. Printer forms are numbered
  // in the order they are added, so a test's first call makes form 119 and its second form 120. A
  // failed assertion leaves this helper but not the calling test.
  void AddForm(const char16_t* name, int32_t width, int32_t height) {
    FormRecord form{FORM_USER, name, {width, height}, {0, 0, width, height}};
    ASSERT_EQ(Spooler::AddForm(device_->GetDevicePrinterHandle(), form), ERROR_SUCCESS);
  }
  void SetPrinterString(const char16_t* name, const char16_t* value) {
    ASSERT_EQ(GOSFactory::Instance()->SetPrinterDataString(device_, RWWString(name), RWWString(value)), 1);
  }
  // Settings at 600 dpi portrait, as the DEVMODE's defaults have them.
  GAttributeComposite* Settings() { return device_->CreateDefaultSettings(); }

  FormsDevice* device_ = nullptr;
};

TEST_F(DriverFormsTest, FormNumbersAndMediaIdsMapByTheKindOfForm) {
  // Form numbers are one-based positions in this list. A built-in form takes the model's paper
  // code if it is mapped and 0 if not, while user and printer forms get an id from their position:
  // Card is third, so 0x4000 + 2. Number 256 is the custom size and pairs with 0x4000.
  device_->listed = {Form(u"Letter", 215900, 279400, kFormBuiltIn), Form(u"Letter Small", 215900, 279400, kFormBuiltIn),
                     Form(u"Card", 100000, 150000), Form(u"Tag", 50000, 80000, kFormPrinter)};
  struct Case {
    int16_t form;
    int16_t media;
  };
  // Letter is in the model's form-to-media map, Letter Small is not.
  const Case toMedia[] = {{256, 0x4000}, {1, kLetterCode}, {2, 0}, {3, 0x4002}, {4, 0x4003}, {5, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : toMedia) EXPECT_EQ(device_->MediaIdFromForm(c.form), c.media) << c.form;
  // Form 2 is absent here because it has no media id to come back from.
  const Case toForm[] = {{256, 0x4000}, {1, kLetterCode}, {3, 0x4002}, {4, 0x4003}, {0, 0}};
  for (const Case& c : toForm) EXPECT_EQ(device_->FormFromMediaId(c.media), c.form) << c.media;
}

TEST_F(DriverFormsTest, FormsBeyondTheLastMediaIdHaveNone) {
  // The list runs two entries past 0x4000, so form 0x4001 exists and is refused for its number
  // alone. Form 0x4000 gives 0x4000 + 0x3FFF = 0x7FFF, the largest int16_t; the next id would be
  // 0x8000 and turn negative.
  device_->listed.assign(0x4000 + 2, Form(u"Card", 100000, 150000));
  EXPECT_EQ(device_->MediaIdFromForm(0x4000), 0x7FFF);
  EXPECT_EQ(device_->MediaIdFromForm(0x4001), 0);
  EXPECT_EQ(device_->FormFromMediaId(0x7FFF), 0x4000);
}

TEST_F(DriverFormsTest, PrinterFormsOfTheSpoolerFollowTheStandardForms) {
  AddForm(u"Card", 100000, 150000);
  EXPECT_EQ(device_->MediaIdFromForm(9), kA4Code);
  EXPECT_EQ(device_->FormFromMediaId(kA4Code), 9);
  EXPECT_EQ(device_->MediaIdFromForm(kFirstPrinterForm), kFirstPrinterFormMedia);
  EXPECT_EQ(device_->FormFromMediaId(kFirstPrinterFormMedia), kFirstPrinterForm);
  // Card is the last form in the database, so number 120 is past the end and has no id.
  EXPECT_EQ(device_->MediaIdFromForm(kFirstPrinterForm + 1), 0);
}

TEST(FormMatchTest, AFormIsAMediumWithin100Micrometres) {
  // At 25400 dots per inch a dot is a micrometre.
  struct Case {
    int16_t width;
    int16_t height;
    int32_t orientation;
    int expected;
  };
  // The cases sit on both sides of the tolerance: a difference of 100 passes and 101 fails,
  // whether larger or smaller. At 90 and 270 degrees the medium's sides are swapped before
  // comparing, so 30100 x 20100 at 270 counts as 20100 x 30100 against the form's 20000 x 30000.
  // The last case has the form's own numbers but fails because it is turned.
  const Case cases[] = {
      {20000, 30000, 0, 1},  {20100, 30000, 0, 1},   {19900, 30000, 0, 1},  {20000, 30100, 0, 1},
      {20101, 30000, 0, 0},  {19899, 30000, 0, 0},   {20000, 30101, 0, 0},  {20000, 29899, 0, 0},
      {30000, 20000, 90, 1}, {30100, 20100, 270, 1}, {30000, 20101, 90, 0}, {20000, 30000, 90, 0},
  };
  GFormRecord form = Form(u"Label", 20000, 30000);
  for (const Case& c : cases) {
    GMedia media("m", GPoint16{c.width, c.height}, GPoint16{c.width, c.height}, GPoint16{0, 0}, c.orientation, 1, 25400,
                 25400);
    EXPECT_EQ(GDriverInstance::FormMatchesMedia(form, media), c.expected)
        << c.width << "x" << c.height << " at " << c.orientation;
  }
  // Without a resolution, dots cannot be converted to micrometres, so even a medium with the
  // form's exact numbers must not match.
  GMedia noResolution("m", GPoint16{20000, 30000}, GPoint16{20000, 30000}, GPoint16{0, 0}, 0, 1, 0, 0);
  EXPECT_EQ(GDriverInstance::FormMatchesMedia(form, noResolution), 0);
}

TEST_F(DriverFormsTest, APrinterFormWithin100MicrometresOfAPaperIsThatPaper) {
  // Near Letter is exactly 100 micrometres off on both sides and becomes Letter. Off Letter is one
  // micrometre past the tolerance on one side, which is enough for it to keep its own id.
  AddForm(u"Near Letter", 215900 + 100, 279400 - 100);
  AddForm(u"Off Letter", 215900 + 101, 279400);
  std::unique_ptr<GAttributeComposite> settings(Settings());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(device_->MatchDeviceMedia(settings.get(), kFirstPrinterFormMedia), kLetterCode);
  EXPECT_EQ(device_->MatchDeviceMedia(settings.get(), kFirstPrinterFormMedia + 1), kFirstPrinterFormMedia + 1);

  std::unique_ptr<GMedia> near(device_->GetFormMedia(kFirstPrinterFormMedia, 600, 600, 0));
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->GetPaperId(), kLetterCode);
  // A form that matches no paper yields a medium with the custom paper id 0x4000, not the form's
  // own id 0x4077. Its size still comes from the form.
  std::unique_ptr<GMedia> off(device_->GetFormMedia(kFirstPrinterFormMedia + 1, 600, 600, 0));
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->GetPaperId(), 0x4000);
  EXPECT_EQ(off->GetPaperSize().y, 6600);  // 11 inches at 600 dpi

  // The media check asks about the paper the form stands for.
  EXPECT_EQ(device_->CheckMedia(nullptr, kFirstPrinterFormMedia, 0, 600, 600), kMediaSupported);
  EXPECT_EQ(device_->CheckMedia(nullptr, kFirstPrinterFormMedia + 1, 0, 600, 600), kMediaUnsupported);
  EXPECT_EQ(device_->CheckMedia(nullptr, kLetterCode, 0, 600, 600), kMediaSupported);
}

TEST_F(DriverFormsTest, DefaultSettingsComeFromThePrinterWithTheLocaleMediaAndTheForms) {
  AddForm(u"Card", 100000, 150000);
  // Added with the longer side as its width, so that the check of the custom sizes below shows the
  // sides being put in order.
  AddForm(u"Wide", 150000, 100000);
  std::unique_ptr<GAttributeComposite> settings(Settings());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetKey(), keys::settings::kJob);
  MPersistentObject* document = settings->FindByKey(keys::settings::kDocument);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->FindByKey(keys::document::kMedium), nullptr);
  auto* media = DynCast<GValueAttribute>(document->FindByKey(keys::document::kPaperCode));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetValue(), kLetterCode);  // no locale: the Letter class
  EXPECT_NE(settings->FindByKey(keys::settings::kPage), nullptr);
  EXPECT_NE(settings->FindByKey(keys::settings::kPrinterOptions), nullptr);

  // The list has one entry for each printer form, in database order and under the form's media id.
  // Both entries read 100000 x 150000, although Wide was added as 150000 x 100000.
  MPersistentObject* list = settings->FindByKey(keys::settings::kCustomSizes);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2u);
  const int16_t ids[] = {kFirstPrinterFormMedia, kFirstPrinterFormMedia + 1};
  for (uint32_t i = 0; i < 2; ++i) {
    auto* size = DynCast<GCustomMediaSize>(static_cast<GAttributeComposite*>(list)->ChildAt(i));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetId(), ids[i]);
    EXPECT_EQ(size->GetUnit(), kMediaUnitMicrometre);
    EXPECT_EQ(size->GetSize().width, 100000u);  // the shorter side first
    EXPECT_EQ(size->GetSize().height, 150000u);
  }
}

TEST_F(DriverFormsTest, TheBaseQuickSetIsAppliedToTheDefaults) {
  // A quick set the model does not have, marked by a setting no default carries.
  constexpr int32_t kMarkerKey = 4242;
  // A quick set is a composite holding its name and a composite under the job key with the values
  // to apply. The second part has to carry the job key, as the default settings have that key at
  // their root.
  auto* quickSet = new GAttributeComposite(0);
  quickSet->AddChild(new GStringAttribute("Office", keys::printer::kQuickSetName));
  auto* values = new GAttributeComposite(keys::settings::kJob);
  values->AddChild(new GValueAttribute(7, kMarkerKey));
  quickSet->AddChild(values);
  MPersistentObject* quickSets = device_->GetPrinterAttributes()->FindByKey(keys::printer::kQuickSets);
  ASSERT_NE(quickSets, nullptr);
  quickSets->AddChild(quickSet);

  struct Case {
    const char16_t* base;  // null: no "Base" value
    bool applied;
  };
  // The order counts: a stored "Base" value stays for the later rounds, so the case without one
  // must run first. "Home" names no quick set and changes nothing, and "OFFICE" shows that names
  // are compared without regard to case.
  const Case cases[] = {{nullptr, false}, {u"<none>", false}, {u"Home", false}, {u"Office", true}, {u"OFFICE", true}};
  for (const Case& c : cases) {
    if (c.base) SetPrinterString(u"Base", c.base);
    std::unique_ptr<GAttributeComposite> settings(Settings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->FindByKey(kMarkerKey) != nullptr, c.applied) << (c.base ? "with Base" : "without Base");
  }
}

// The user pointer must be a vector of int16_t, to which each visited id is appended. Returning 1
// lets the walk go on.
int CountForms(GResourceMapping*, int32_t, int16_t id, const RWWString&, void* user) {
  static_cast<std::vector<int16_t>*>(user)->push_back(id);
  return 1;
}

// Returning 0 ends the walk. The form it stopped at is still counted, so a walk with this callback
// returns 1.
int StopAtFirst(GResourceMapping*, int32_t, int16_t, const RWWString&, void*) { return 0; }

TEST_F(DriverFormsTest, FormWalksKeepToTheLimitsAndTheTrayAssignments) {
  AddForm(u"Card", 100000, 150000);    // within 3 x 5 to 8.5 x 14 inches
  AddForm(u"Banner", 215900, 600000);  // longer than the printer takes
  std::unique_ptr<GAttributeComposite> settings(Settings());
  ASSERT_NE(settings, nullptr);

  std::vector<int16_t> ids;
  // With the limits on, the count is the eleven mapped papers plus Card, 12 in all; Banner at 600
  // mm is longer than 14 inches (355.6 mm). Mapped papers come first and printer forms after them,
  // which the front and back checks rely on.
  EXPECT_EQ(device_->EnumUsableForms(&CountForms, &ids, 1, settings.get()), kMappedFormsWithinLimits + 1);
  EXPECT_EQ(ids.front(), kLetterCode);
  EXPECT_EQ(ids.back(), kFirstPrinterFormMedia);
  ids.clear();
  // With the limits off, the two oversizes and Banner join in: 13 + 2 = 15. The vector has to be
  // cleared before each walk because the callback only appends.
  EXPECT_EQ(device_->EnumUsableForms(&CountForms, &ids, 0, settings.get()), kMappedForms + 2);
  EXPECT_EQ(ids.back(), kFirstPrinterFormMedia + 1);
  EXPECT_EQ(device_->EnumUsableForms(&StopAtFirst, nullptr, 1, settings.get()), 1);

  // With A4 assigned to a tray only A4 is usable; the walk of all forms does not look at trays.
  auto* trays = DynCast<GFormToTrayDatabase>(settings->FindByKey(keys::settings::kFormToTrayDatabase));
  ASSERT_NE(trays, nullptr);
  // The assignment is made in the settings passed to the walk, not in anything stored by the
  // printer, so it affects just the calls that receive these settings.
  trays->SetAssignment(1, kA4Code, 0);
  ids.clear();
  EXPECT_EQ(device_->EnumUsableForms(&CountForms, &ids, 1, settings.get()), 1);
  EXPECT_EQ(ids, std::vector<int16_t>{kA4Code});
  // A null callback is allowed and the forms are still counted: 13 + 1 = 14, where the walk of
  // usable forms has just found one.
  EXPECT_EQ(device_->EnumAllForms(nullptr, nullptr, 1, settings.get()), kMappedForms + 1);
}

TEST_F(DriverFormsTest, LimitsOfTheFormsFollowTheOrientation) {
  AddForm(u"Card", 100000, 150000);
  EXPECT_EQ(device_->FormFitsDevice(kFirstPrinterForm, 600, 600, 0, 1), 1);
  // Turned by 90 degrees, Card measures 150 x 100 mm. Its 100 mm would fall below the 5 inch (127
  // mm) minimum length if the limits did not turn with the form.
  EXPECT_EQ(device_->FormFitsDevice(kFirstPrinterForm, 600, 600, 90, 1), 1);
  // A3 (297 x 420 mm) is beyond 8.5 x 14 inches unless the limits are off.
  EXPECT_EQ(device_->FormFitsDevice(8, 600, 600, 0, 1), 0);
  EXPECT_EQ(device_->FormFitsDevice(8, 600, 600, 0, 0), 1);
  // Switching the limits off does not make a form number valid: 0 is below the first form and 120
  // is past the last, and both are refused.
  EXPECT_EQ(device_->FormFitsDevice(0, 600, 600, 0, 0), 0);
  EXPECT_EQ(device_->FormFitsDevice(kFirstPrinterForm + 1, 600, 600, 0, 0), 0);
  EXPECT_EQ(device_->IsMediaUsable(0, 600, 1, 9), 1);
}

TEST_F(DriverFormsTest, AFormIsUsableWhenItFitsAndTheTraysOfThePrinterTakeIt) {
  AddForm(u"Card", 100000, 150000);
  std::vector<GFormRecord> forms;
  ASSERT_EQ(device_->GetForms(forms), 1);
  // The vector counts from 0 and form numbers from 1, so forms[118] is form 119. IsFormUsable
  // takes the zero-based index next to the record: A4, form 9, is passed as 8.
  const GFormRecord& card = forms[kFirstPrinterForm - 1];
  const GFormRecord& letterSmall = forms[1];
  const GFormRecord& a4 = forms[8];
  // Nothing stored: no tray assignments, so fitting and mapped forms are usable.
  EXPECT_EQ(device_->IsFormUsable(card, kFirstPrinterForm - 1, 600, 600, 0, 1), 1);
  EXPECT_EQ(device_->IsFormUsable(a4, 8, 600, 600, 0, 1), 1);
  // Letter Small has the size of Letter and so is within the limits; it is refused because the
  // model maps no medium to it.
  EXPECT_EQ(device_->IsFormUsable(letterSmall, 1, 600, 600, 0, 1), 0);
  EXPECT_EQ(device_->IsFormUsable(forms[7], 7, 600, 600, 0, 1), 0);  // A3 beyond the limits

  // The printer's stored options assign A4 to a tray: other forms are no longer usable.
  GAttributeComposite options(keys::settings::kPrinterOptions);
  // IsFormUsable gets no settings argument, so the assignment has to reach it through the options
  // stored under the printer options key.
  auto* trays = new GFormToTrayDatabase(510);
  trays->SetAssignment(1, kA4Code, 0);
  options.AddChild(trays);
  ASSERT_EQ(device_->StoreObjectByKey(&options), 1);
  EXPECT_EQ(device_->IsFormUsable(a4, 8, 600, 600, 0, 1), 1);
  EXPECT_EQ(device_->IsFormUsable(card, kFirstPrinterForm - 1, 600, 600, 0, 1), 0);
  EXPECT_EQ(device_->IsFormUsable(forms[0], 0, 600, 600, 0, 1), 0);
}

TEST_F(DriverFormsTest, TheInstanceOwnsADefaultDevModeThatValidates) {
  EXPECT_EQ(device_->GetDevMode(), nullptr);
  ASSERT_EQ(device_->AttachDevMode(nullptr, 0), 1);
  // The variable shares its name with the devmode namespace. Before "::" the compiler looks up
  // namespaces and types but not variables, so devmode::kTotalSize still names the constant.
  GDriverDevMode* devmode = device_->GetDevMode();
  ASSERT_NE(devmode, nullptr);
  EXPECT_EQ(device_->IsDefaultRequest(), 1);
  // A second request for the defaults keeps the object.
  ASSERT_EQ(device_->AttachDevMode(nullptr, 0), 1);
  EXPECT_EQ(device_->GetDevMode(), devmode);

  std::vector<uint8_t> copy(devmode::kTotalSize);
  ASSERT_EQ(devmode->CopyTo(copy.data(), copy.size()), 1);
  uint32_t fields = devmode::GetLittle32(copy.data(), devmode::kFields);
  EXPECT_TRUE(fields & 0x10000);  // the form name "Letter", which only the forms database knows
  EXPECT_EQ(devmode::GetLittle16(copy.data(), devmode::kPaperSize), 1);
  uint32_t failing = 0;
  // A valid DEVMODE gives the result 1 and leaves no bit set in the mask of failing fields.
  EXPECT_EQ(devmode->Validate(copy.data(), copy.size(), 1, failing), 1);
  EXPECT_EQ(failing, 0u);

  // The same DEVMODE attached again keeps the object; another one is merged into a new one.
  ASSERT_EQ(device_->AttachDevMode(copy.data(), copy.size()), 1);
  EXPECT_EQ(device_->GetDevMode(), devmode);
  devmode::PutLittle16(copy.data(), devmode::kOrientation, 2);
  ASSERT_EQ(device_->AttachDevMode(copy.data(), copy.size()), 1);
  EXPECT_EQ(device_->IsDefaultRequest(), 0);
  // The object has to be fetched again here: the changed orientation made the instance replace its
  // DEVMODE, so the pointer taken earlier must not be used after that attach.
  ASSERT_NE(device_->GetDevMode(), nullptr);
  EXPECT_EQ(devmode::GetLittle16(device_->GetDevMode()->GetBuffer(), devmode::kOrientation), 2);
}

TEST_F(DriverFormsTest, PaperBeyondTheLimitsPassesOnlyWhenThePrinterTakesLargePaper) {
  AddForm(u"Card", 100000, 150000);
  AddForm(u"Banner", 215900, 600000);
  ASSERT_EQ(device_->AttachDevMode(nullptr, 0), 1);
  std::vector<uint8_t> base(devmode::kTotalSize);
  ASSERT_EQ(device_->GetDevMode()->CopyTo(base.data(), base.size()), 1);
  // The printer's large-paper value (printer attribute 915, the model's is 1).
  auto* largePaper =
      DynCast<GValueAttribute>(device_->GetPrinterAttributes()->FindByKey(keys::options::kLargePaperScaling));
  ASSERT_NE(largePaper, nullptr);

  struct Case {
    int16_t paper;
    int16_t largePaper;
    uint32_t failing;
  };
  // Banner depends on the large-paper value, as its 600 mm exceed the maximum length of 355.6 mm.
  // Card and A4 are within the limits and pass with 0. Letter Small fails even with 1, because
  // large paper does not help a form that has no medium. The failing value 0x2 is the paper size
  // bit of the DEVMODE fields.
  const Case cases[] = {
      {kFirstPrinterForm, 1, 0},
      {kFirstPrinterForm, 0, 0},
      {kFirstPrinterForm + 1, 1, 0},
      {kFirstPrinterForm + 1, 0, 0x2},
      {9, 0, 0},
      {2, 1, 0x2},  // Letter Small has no medium
      {8, 0, 0x2},
      {256, 0, 0},
  };
  for (const Case& c : cases) {
    // The value is changed in the live printer attributes and the DEVMODE is not attached again,
    // so validation has to read it on each call. Every case sets it, which keeps the cases
    // independent of their order.
    largePaper->SetValue(c.largePaper);
    std::vector<uint8_t> b = base;
    devmode::PutLittle16(b.data(), devmode::kPaperSize, static_cast<uint16_t>(c.paper));
    // Width and length are in tenths of a millimetre. For the custom size 256 they are the sheet
    // itself, and 200 x 300 mm lies within the limits.
    devmode::PutLittle16(b.data(), devmode::kPaperWidth, 2000);
    devmode::PutLittle16(b.data(), devmode::kPaperLength, 3000);
    uint32_t fields = devmode::GetLittle32(b.data(), devmode::kFields);
    // Marks the paper size as set and clears the form name bit. The copied DEVMODE still names
    // "Letter", and the paper number under test should decide alone.
    devmode::PutLittle32(b.data(), devmode::kFields, (fields | 0x2) & ~0x10000u);
    uint32_t failing = 0;
    EXPECT_EQ(device_->GetDevMode()->Validate(b.data(), b.size(), 1, failing), c.failing == 0 ? 1 : 0) << c.paper;
    EXPECT_EQ(failing, c.failing) << c.paper << " with 915 = " << c.largePaper;
  }
}

TEST_F(DriverFormsTest, JobSettingsKeepTheDocumentsChoicesWhenNothingIsStored) {
  AddForm(u"Card", 100000, 150000);
  ASSERT_EQ(device_->AttachDevMode(nullptr, 0), 1);
  std::vector<uint8_t> b(devmode::kTotalSize);
  ASSERT_EQ(device_->GetDevMode()->CopyTo(b.data(), b.size()), 1);
  // Landscape and form 9 both differ from the defaults, so finding them in the job settings shows
  // that they came from the attached DEVMODE.
  devmode::PutLittle16(b.data(), devmode::kOrientation, 2);
  devmode::PutLittle16(b.data(), devmode::kPaperSize, 9);
  ASSERT_EQ(device_->AttachDevMode(b.data(), b.size()), 1);

  std::unique_ptr<GAttributeComposite> job(device_->CreateJobSettings());
  ASSERT_NE(job, nullptr);
  auto* orientation = DynCast<GValueAttribute>(job->FindByKey(keys::document::kOrientation));
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->GetValue(), 90);  // landscape: the model turns portrait a quarter turn to 90
  auto* media = DynCast<GValueAttribute>(job->FindByKey(keys::document::kPaperCode));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetValue(), kA4Code);
  for (int32_t key : {keys::settings::kPrinterOptions, keys::settings::kStreamOptions, keys::settings::kPrinterItem368})
    EXPECT_NE(job->FindByKey(key), nullptr) << key;
  // Card is the one printer form in the database, so it gives the single custom size.
  ASSERT_NE(job->FindByKey(keys::settings::kCustomSizes), nullptr);
  EXPECT_EQ(job->FindByKey(keys::settings::kCustomSizes)->GetCount(), 1u);
}

TEST_F(DriverFormsTest, TheDevModeReachesFormsTraysAndLimitsThroughTheInstance) {
  AddForm(u"Card", 100000, 150000);
  ASSERT_EQ(device_->AttachDevMode(nullptr, 0), 1);
  GDevModeOwner* owner = device_->GetDevModeOwner();
  // 3 x 5 up to 8.5 x 14 inches in tenths of a millimetre.
  int16_t minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
  owner->GetCustomSizeLimits(minWidth, minLength, maxWidth, maxLength);
  EXPECT_EQ(minWidth, 762);
  EXPECT_EQ(minLength, 1270);
  EXPECT_EQ(maxWidth, 2159);
  EXPECT_EQ(maxLength, 3556);
  // The OS tray map: Windows bin 256 + tray id.
  int16_t source = 0;
  int32_t tray = 0;
  ASSERT_EQ(owner->SourceFromTray(6, source), 1);
  EXPECT_EQ(source, 262);
  ASSERT_EQ(owner->TrayFromSource(257, tray), 1);
  EXPECT_EQ(tray, 1);
  // By the same rule 300 would be tray 44, which the map does not have.
  EXPECT_EQ(owner->TrayFromSource(300, tray), 0);

  RWWString name;
  ASSERT_EQ(owner->FormNameFromMedia(kA4Code, name), 1);
  EXPECT_EQ(name, RWWString(u"A4"));
  ASSERT_EQ(owner->FormNameFromMedia(kFirstPrinterFormMedia, name), 1);
  EXPECT_EQ(name, RWWString(u"Card"));
  // The custom size 0x4000 belongs to no form, so there is no name to give.
  EXPECT_EQ(owner->FormNameFromMedia(0x4000, name), 0);
  int32_t media = 0;
  ASSERT_EQ(owner->MediaFromFormName(RWWString(u"Card"), 0, media), 1);
  EXPECT_EQ(media, kFirstPrinterFormMedia);
  // Both names fail, for different reasons: Letter Small is a known form without a medium, and
  // "Nothing" is not in the database.
  EXPECT_EQ(owner->MediaFromFormName(RWWString(u"Letter Small"), 0, media), 0);
  EXPECT_EQ(owner->MediaFromFormName(RWWString(u"Nothing"), 0, media), 0);

  // With the form source the DEVMODE names the paper by its form, both ways.
  GAttributeComposite* settings = device_->GetDevModeSettings();
  ASSERT_NE(settings, nullptr);
  std::vector<uint8_t> b(devmode::kTotalSize);
  ASSERT_EQ(device_->GetDevMode()->CopyTo(b.data(), b.size()), 1);
  devmode::PutLittle16(b.data(), devmode::kDefaultSource, 15);
  // The paper number says Letter while the form name will say Card, so the result shows which of
  // the two decides under the form source.
  devmode::PutLittle16(b.data(), devmode::kPaperSize, 1);
  const char16_t card[] = u"Card";
  // The whole field of 32 characters is written. The copied DEVMODE holds "Letter" there, and
  // replacing just four characters would leave "Carder".
  for (size_t i = 0; i < 32; ++i) devmode::PutLittle16(b.data(), devmode::kFormName + 2 * i, i < 4 ? card[i] : 0);
  // Sets the bits for the form name (0x10000) and the paper source (0x200), so that both new
  // values count as given.
  devmode::PutLittle32(b.data(), devmode::kFields, devmode::GetLittle32(b.data(), devmode::kFields) | 0x10000 | 0x200);
  ASSERT_EQ(device_->AttachDevMode(b.data(), b.size()), 1);
  // The settings are asked for again, since those fetched before the attach belong to the earlier
  // DEVMODE.
  auto* chosen = DynCast<GValueAttribute>(device_->GetDevModeSettings()->FindByKey(keys::document::kPaperCode));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetValue(), kFirstPrinterFormMedia);
}

TEST_F(DriverFormsTest, TheJobsCustomSizeIsMadeFromItsSettings) {
  auto* job = new GAttributeComposite(keys::settings::kJob);
  job->AddChild(new GValueAttribute(1000, keys::document::kCustomWidth));  // 100 x 150 mm
  job->AddChild(new GValueAttribute(1500, keys::document::kCustomLength));
  device_->SetJobSettings(job);
  std::unique_ptr<GMedia> media(device_->GetFormMedia(0x4000, 600, 600, 0));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetPaperId(), 0x4000);
  // 100 / 25.4 x 600 = 2362.2 and 150 / 25.4 x 600 = 3543.3; both lose their fraction.
  EXPECT_EQ(media->GetPaperSize().x, 2362);  // 100 mm at 600 dpi
  EXPECT_EQ(media->GetPaperSize().y, 3543);
  // These job settings carry no custom width or length, so there is nothing to build the medium
  // from and the call gives null.
  device_->SetJobSettings(new GAttributeComposite(keys::settings::kJob));
  EXPECT_EQ(device_->GetFormMedia(0x4000, 600, 600, 0), nullptr);
}

TEST_F(DriverFormsTest, PrinterWideItemsAreKeptUnderTheirDecimalKeys) {
  GAttributeComposite options(365);
  // The options are stored under the literal key 365 and loaded through the named constant, so a
  // change to the constant makes the load fail.
  options.AddChild(new GValueAttribute(1120, keys::options::kBaseMemory));
  ASSERT_EQ(device_->StoreObjectByKey(&options), 1);
  std::unique_ptr<GAttributeComposite> loaded(device_->LoadObjectByKey(keys::settings::kPrinterOptions));
  ASSERT_NE(loaded, nullptr);
  auto* memory = DynCast<GValueAttribute>(loaded->FindByKey(keys::options::kBaseMemory));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetValue(), 1120);
  EXPECT_EQ(device_->LoadObjectByKey(keys::settings::kStreamOptions), nullptr);
  // An object of another class under the name is not taken.
  GValueAttribute single(5, 368);
  ASSERT_EQ(device_->StoreObjectByKey(&single), 1);
  EXPECT_EQ(device_->LoadObjectByKey(keys::settings::kPrinterItem368), nullptr);
}

TEST_F(DriverFormsTest, ARemotePrinterHasAServerName) {
  EXPECT_EQ(device_->IsRemotePrinter(), 0);
  SpoolPrinterConfig config{u"Remote",  kDriver, u"LPT1:", u"\\\\server", Utf8ToUtf16(TRV_DRIVER_DATA_FILE),
                            dir_.Path()};
  ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(u"Remote", &printer), ERROR_SUCCESS);
  HDEV gdi = EngHostCreateDevice(printer);
  gdi_.push_back(gdi);
  // This device is built directly on the stack, without the server. Neither its name nor its
  // driver tells it apart from a local printer; the difference is the server name in the spooler's
  // configuration.
  FormsDevice remote(GPrinterIdentity(printer, RWWString(u"Remote"), gdi));
  EXPECT_EQ(remote.IsRemotePrinter(), 1);
}

}  // namespace

namespace {

typedef std::vector<char> StreamBytes;

// Writes into a local buffer of 1 MiB and returns a copy of the part in use, whose length is the
// buffer's high-water mark. The copy is needed because the buffer goes away on return. The cast
// holds as long as the wrapper is given a GMemoryOutBuf.
StreamBytes WriteStream(const MPersistentObject* tree, int mode) {
  std::vector<char> memory(1 << 20);
  GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
  GSettingsStreamer streamer;
  EXPECT_EQ(streamer.Write(tree, *wrapper.GetStream(), wrapper, mode), 1);
  size_t end = static_cast<GMemoryOutBuf*>(wrapper.Buffer())->highWater();
  return StreamBytes(memory.begin(), memory.begin() + static_cast<long>(end));
}

// The mode must be the one the bytes were written with. The device supplies the defaults into
// which the stream is merged, and the caller owns the resulting tree.
std::unique_ptr<MPersistentObject> ReadStream(const StreamBytes& bytes, GSettingsSource& device, int mode) {
  GInputStreamWrapper wrapper(bytes.data(), bytes.size(), kStreamBinary);
  GSettingsStreamer streamer;
  return std::unique_ptr<MPersistentObject>(streamer.Read(*wrapper.GetStream(), wrapper, &device, mode));
}

// Every object of a settings tree as "path:class" (values with "=value"), sorted: reading
// merges into the device's defaults, whose order of children may differ from the job's.
void CollectEntries(const MPersistentObject* object, const std::string& path, std::vector<std::string>& out) {
  // The parent's whole entry is the prefix, with its class and value, so a parent that changes
  // alters the entries of its children too. A number 5 under key 292 ends in "=5"; other
  // attributes show their key and class but not their content.
  std::string here = path + "/" + std::to_string(object->GetKey()) + ":" + std::to_string(object->isA());
  if (const GValueAttribute* value = DynCast<GValueAttribute>(object)) here += "=" + std::to_string(value->GetValue());
  out.push_back(here);
  // Two unrelated composite classes can hold children, so both are tried. For a leaf the pointer
  // stays null and the loop does not run.
  const GChildVector* children = nullptr;
  if (const GAttributeComposite* composite = DynCast<GAttributeComposite>(object)) children = &composite->Children();
  if (const MPersistentComposite* composite = DynCast<MPersistentComposite>(object)) children = &composite->Children();
  for (uint32_t i = 0; children && i < children->Count(); ++i) CollectEntries(children->ObjectAt(i), here, out);
}

// A null tree gives an empty list. The sorting allows lists to be compared as a whole and is
// required by the binary search in the stream test.
std::vector<std::string> Entries(const MPersistentObject* tree) {
  std::vector<std::string> out;
  if (tree) CollectEntries(tree, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The tagged settings stream against the real device: the job settings the instance makes go
// out and come back through its own defaults in both forms, with the user's choice kept and an
// entry the printer does not know dropped.
TEST_F(DriverFormsTest, JobSettingsTravelThroughTheSettingsStreamOfTheDevice) {
  constexpr int32_t kJobAttributes = 364;
  constexpr int32_t kCopies = 292;
  constexpr int32_t kForeign = 0x7777;
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<GAttributeComposite> chosen(device_->CreateJobSettings());
    ASSERT_NE(chosen, nullptr);
    auto* job = dynamic_cast<GAttributeComposite*>(chosen->FindByKey(kJobAttributes));
    ASSERT_NE(job, nullptr);
    auto* copies = dynamic_cast<GValueAttribute*>(job->FindByKey(kCopies));
    ASSERT_NE(copies, nullptr);
    copies->SetValue(5);
    // Taken after the copies are changed and before the foreign entry is added, so the list holds
    // what should survive the trip and not what should be dropped.
    const std::vector<std::string> expected = Entries(chosen.get());

    job->AddChild(new GValueAttribute(9, kForeign));
    std::unique_ptr<MPersistentObject> read = ReadStream(WriteStream(chosen.get(), mode), *device_, mode);
    ASSERT_NE(read, nullptr);
    MPersistentObject* readJob = read->FindByKey(kJobAttributes);
    ASSERT_NE(readJob, nullptr);
    auto* readCopies = dynamic_cast<GValueAttribute*>(readJob->FindByKey(kCopies));
    ASSERT_NE(readCopies, nullptr);
    EXPECT_EQ(readCopies->GetValue(), 5);
    EXPECT_EQ(readJob->FindByKey(kForeign), nullptr);
    // Everything the form carries comes back; the wide form carries the whole tree.
    const std::vector<std::string> back = Entries(read.get());
    if (mode == kSettingsWide) {
      EXPECT_EQ(back, expected);
    } else {
      // The compact form may leave entries out, so what comes back is checked as a part of the
      // expected list: nothing may be new or changed, but something may be absent.
      for (const std::string& entry : back)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), entry)) << entry;
    }
    // A second trip changes nothing.
    std::unique_ptr<MPersistentObject> again = ReadStream(WriteStream(read.get(), mode), *device_, mode);
    // The first result has already been merged with the defaults and has lost the foreign entry,
    // so writing and reading it once more must give the same entries in either mode.
    EXPECT_EQ(Entries(again.get()), back);
  }
}
