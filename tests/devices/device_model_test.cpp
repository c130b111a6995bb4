// The device-instance base over the real printer model: stored objects from printer data,
// media checks, forms, locale media class and user custom media.
#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/custom_size.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/core/media.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/settings_store.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_link.h"
#include "engine/services/provider.h"
#include "tests/support/font_list_file.h"
#include "tests/support/server_fixture.h"
#include "tools/lib/c9100_parts.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace {

// Binds printers to one driver's data file and checks what the device then answers about media,
// trays, forms, fonts, options and stored settings. The usual order is to add a printer, bind a
// device, store objects in printer data and load them. A released device is handed out again for
// the next printer with the same attribute tree, so what one printer changed has to be undone for
// the next. Other tests construct a BoundDevice directly, to see its answers without the model's
// printer attributes.
constexpr char16_t kDriver[] = u"Corvane 9100 PCL";

class DeviceTest : public ServerTest {
 protected:
  // The stored objects here are marked lists that only the kit's persistence keeps whole; the
  // settings stream's own tests cover that form.
  void SetUp() override {
    ServerTest::SetUp();
    // Comes after the base set-up, so that it overrides any streamer that set-up leaves in place.
    GOSFactory::SetStoredObjectStreamer(nullptr);
  }
  void TearDown() override {
    // The streamer is shared by the whole process, so it is put back for the tests that follow.
    InstallStoredObjectStreamer();
    ServerTest::TearDown();
  }
  // Adds the printer under the given name and asks the server for its device. The id it fills in
  // is what ReleaseDevice needs later. The cast is unchecked, so a device factory set by a test
  // must make a BoundDevice or a class derived from it.
  BoundDevice* Bind(const std::u16string& printer, uint32_t* id) {
    return static_cast<BoundDevice*>(server_->GetDeviceObject(AddPrinter(printer, kDriver, TRV_DRIVER_DATA_FILE), id));
  }
  // The PJL writer is a peripheral in the device's configuration and has a configuration of its
  // own, which is the one returned. The answer is null when the device has no such peripheral.
  MPersistentObject* PjlConfiguration(GDevice& device) {
    auto* pjl = DynCast<GPeripheral>(device.GetConfiguration()->FindByKey(keys::peripherals::kPjlWriter));
    return pjl ? static_cast<MPersistentObject*>(pjl->GetConfiguration()) : nullptr;
  }
};

// Lists with one marker child under a key the model does not use, so that the test can tell
// a stored object from the model's.
constexpr int32_t kMarkerKey = 4242;

// The caller owns the list, and the list owns its marker child.
GAttributeComposite* MarkedComposite(int32_t key) {
  GAttributeComposite* list = new GAttributeComposite(key);
  list->AddChild(new GValueAttribute(1, kMarkerKey));
  return list;
}

// The marker key sits on the association's key object, the first of the two values, where Marked
// looks for it.
MAssociationList* MarkedMap(int32_t key) {
  MAssociationList* map = new MAssociationList(key);
  map->AddChild(new MPersistentAssociation(new GValueAttribute(1, kMarkerKey), new GValueAttribute(2, 0)));
  return map;
}

// An association's copy keeps its objects but not its own key, so maps are marked by the key
// object of their first association.
bool Marked(const MPersistentObject* item) {
  if (!item) return false;
  // Composites are settled here by their marker child. A map goes on to the test of its first
  // association, and an empty map counts as unmarked.
  if (item->FindByKey(kMarkerKey)) return true;
  const auto* map = DynCast<MAssociationList>(item);
  const auto* first = map && map->GetCount() ? DynCast<MPersistentAssociation>(map->ChildAt(0)) : nullptr;
  return first && first->GetKeyObject() && first->GetKeyObject()->GetKey() == kMarkerKey;
}

TEST_F(DeviceTest, StoredTraysAndBinsReplaceTheModelsAndStayWithTheirPrinter) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  MPersistentObject* attributes = device->GetPrinterAttributes();
  ASSERT_NE(attributes, nullptr);
  ASSERT_NE(PjlConfiguration(*device), nullptr);
  uint32_t modelTrays = device->GetOSTrayMap()->GetCount();
  // The stored map will hold one tray, so the model must have more for the two to be told apart by
  // count.
  ASSERT_GT(modelTrays, 1u);
  ASSERT_NE(attributes->FindByKey(keys::printer::kPaperHandlingDevices), nullptr);
  ASSERT_NE(attributes->FindByKey(keys::printer::kPdlTrayMap), nullptr);

  // The four stored objects stay with the test, which frees them through these pointers after the
  // device has written them out.
  std::unique_ptr<GResourceMappingList> trays(new GResourceMappingList(84));
  ASSERT_EQ(trays->AddMapping(new GResourceMapping(7, 7, 3)), 1);
  std::unique_ptr<GAttributeComposite> bins(MarkedComposite(keys::printer::kPaperHandlingDevices));
  std::unique_ptr<MAssociationList> pdlTrays(MarkedMap(85));
  std::unique_ptr<MAssociationList> pjlBins(MarkedMap(93));
  ASSERT_EQ(device->StorePersistentObject(kStoredOSTrayMapName, trays.get()), 1);
  ASSERT_EQ(device->StorePersistentObject(kStoredBinPoolName, bins.get()), 1);
  ASSERT_EQ(device->StorePersistentObject(kStoredPdlTrayMapName, pdlTrays.get()), 1);
  ASSERT_EQ(device->StorePersistentObject(kStoredPjlBinMapName, pjlBins.get()), 1);

  // The answer is the number of objects found in printer data and put in place, here all four.
  EXPECT_EQ(device->LoadStoredObjects(nullptr), 4);
  ASSERT_NE(device->GetOSTrayMap(), nullptr);
  EXPECT_EQ(device->GetOSTrayMap()->GetCount(), 1u);
  // The third argument of the mapping above is its target id, so (7, 7, 3) is found under 3.
  EXPECT_NE(device->GetOSTrayMap()->FindByTargetId(3), nullptr);
  EXPECT_TRUE(Marked(attributes->FindByKey(keys::printer::kPaperHandlingDevices)));
  EXPECT_TRUE(Marked(attributes->FindByKey(keys::printer::kPdlTrayMap)));
  // This map belongs to the PJL writer's configuration, while the bins and the PDL tray map sit in
  // the printer attributes.
  EXPECT_TRUE(Marked(PjlConfiguration(*device)->FindByKey(keys::printer::kPjlBinMap)));

  // The same device, released and bound to a printer with nothing stored, is the model again.
  server_->ReleaseDevice(id);
  // The same object must come back, otherwise the checks below would look at a fresh model and
  // prove nothing. The attributes pointer taken for the first printer is used again for the same
  // reason.
  ASSERT_EQ(Bind(u"Second", &id), device);
  EXPECT_EQ(device->GetOSTrayMap()->GetCount(), modelTrays);
  EXPECT_NE(attributes->FindByKey(keys::printer::kPaperHandlingDevices), nullptr);
  EXPECT_FALSE(Marked(attributes->FindByKey(keys::printer::kPaperHandlingDevices)));
  EXPECT_NE(attributes->FindByKey(keys::printer::kPdlTrayMap), nullptr);
  EXPECT_FALSE(Marked(attributes->FindByKey(keys::printer::kPdlTrayMap)));
  EXPECT_FALSE(Marked(PjlConfiguration(*device)->FindByKey(keys::printer::kPjlBinMap)));
}

TEST_F(DeviceTest, ExtensionHostAnswersTheModelsGenerator) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  MPersistentObject* generator = device->FindExtensionHostGenerator();
  ASSERT_NE(generator, nullptr);
  // The cast brings both pointers to the same base type, so that the comparison is one of object
  // identity.
  EXPECT_EQ(generator, static_cast<MPersistentObject*>(device->FindPdlGenerator()));
  EXPECT_TRUE(generator->IsKindOf(GPdlGeneratorId));
}

// Stops at the medium with the paper code given as user data.
int StopAtPaper(MPersistentObject* item, GResourceMapping* mapping, void* user) {
  // The cast gives null for an item that is not a medium. A medium handed over without a form
  // mapping never matches either, whatever its paper code.
  const GMedia* media = DynCast<GMedia>(item);
  return media && mapping && media->GetPaperId() == *static_cast<int16_t*>(user);
}

TEST_F(DeviceTest, MediaOfThePoolAreWalkedByViewMapAndLimits) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  size_t count = 0;
  const corvane9100::PaperRow* papers = corvane9100::PaperTable(count);
  int32_t papersWithForms = 0;
  // A row whose form is 0 has no form. Such a paper counts in the pool but not in the walks over
  // mapped media.
  for (size_t i = 0; i < count; ++i) papersWithForms += papers[i].windowsForm != 0;
  // Besides its papers the pool holds the four custom-size limits, which no form names, and at
  // 600 dpi 11x17 and A3, beyond the limits; every paper of the model lies within the limits
  // (Legal is the largest).
  const int32_t withinLimits = static_cast<int32_t>(count) + 4;
  // With a table of 10 papers, 8 of them with forms, there would be 14 media within the limits, 16
  // in all and 10 mapped.
  const int32_t all = withinLimits + 2;
  // 11x17 and A3 have forms too, so that the Paper tab can list them, at every resolution.
  const int32_t mapped = papersWithForms + 2;

  // The two flags filter independently. Both together drop the four limit entries, which have no
  // form, and the two large sizes, which exceed the limits, leaving just the papers with forms. An
  // orientation of 45 or a resolution of 450 has no view in the pool and gives 0.
  struct Case {
    int32_t orientation;
    uint16_t resolution;
    int onlyMapped, checkLimits;
    int32_t expected;
  } cases[] = {{0, 600, 0, 0, all},
               {0, 600, 1, 0, mapped},
               {90, 300, 0, 1, withinLimits},
               {90, 1200, 1, 1, papersWithForms},
               {180, 600, 0, 0, all},
               {270, 300, 1, 0, mapped},
               {45, 600, 0, 0, 0},
               {0, 450, 0, 0, 0}};
  for (const Case& c : cases) {
    int32_t counter = 0;
    int answer =
        device->EnumMedia(nullptr, nullptr, c.orientation, c.resolution, c.onlyMapped, c.checkLimits, &counter);
    EXPECT_EQ(counter, c.expected) << c.orientation << " " << c.resolution << " " << c.onlyMapped << c.checkLimits;
    // With no callback, a walk answers as matched once at least one medium has passed the filters.
    EXPECT_EQ(answer, c.expected ? kEnumMatched : kEnumNoMatch) << c.orientation << " " << c.resolution;
  }

  // A callback's match ends the walk at that medium: the pool holds the papers in table order.
  size_t a4 = 0;
  while (a4 < count && papers[a4].code != corvane9100::kA4) ++a4;
  ASSERT_LT(a4, count);
  int16_t sought = corvane9100::kA4;
  int32_t counter = 0;
  EXPECT_EQ(device->EnumMedia(&StopAtPaper, &sought, 0, 600, 1, 1, &counter), kEnumMatched);
  // The counter includes the medium that matched: A4 at index 3 would give 4. This holds as long
  // as each paper before A4 in the table has a form, since the walk skips unmapped ones.
  EXPECT_EQ(counter, static_cast<int32_t>(a4) + 1);
  // No medium in the walk has this code, so the callback never stops it. The answer is then no
  // match, although the counter still shows each medium that passed the filters.
  sought = 0x3FF0;
  counter = 0;
  EXPECT_EQ(device->EnumMedia(&StopAtPaper, &sought, 0, 600, 1, 1, &counter), kEnumNoMatch);
  EXPECT_EQ(counter, papersWithForms);
}

TEST_F(DeviceTest, UsableMediaAreThePoolsFormsOrCustomSizesWithinTheLimits) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  // Without job settings every form is taken.
  EXPECT_EQ(device->IsMediaUsable(0, 600, 1, 300), 1);

  // Two custom sizes of the job stand for forms 300 and 301: 4 x 6 inches lies within the
  // model's limits (3 x 5 inches up to Legal), 2 x 3 inches below them.
  GAttributeComposite* settings = device->CreateJobSettings();
  GAttributeComposite* customs = new GAttributeComposite(keys::settings::kCustomSizes);
  customs->AddChild(new GCustomMediaSize(16385, "Card", kMediaUnitHundredthInch, 400, 600));
  customs->AddChild(new GCustomMediaSize(16386, "Label", kMediaUnitHundredthInch, 200, 300));
  settings->AddChild(customs);
  // The device takes over the settings together with the custom sizes inside them, so the test
  // does not delete them.
  device->SetJobSettings(settings);
  // The second argument is the form and the third the custom paper code. Form 300 therefore leads
  // to 16385, which is looked up among the job's custom sizes and found as Card.
  ASSERT_EQ(device->GetFormMediaMap()->AddMapping(new GResourceMapping(9300, 300, 16385)), 1);
  ASSERT_EQ(device->GetFormMediaMap()->AddMapping(new GResourceMapping(9301, 301, 16386)), 1);

  size_t count = 0;
  const corvane9100::PaperRow* papers = corvane9100::PaperTable(count);
  // Form 301 shows what the limit flag does: Label, at 2 x 3 inches, fails when the limits are
  // checked and passes when they are not. Form 302 has no mapping and form 0 is no form, so both
  // fail even without the limits.
  struct Case {
    int16_t form;
    int checkLimits;
    int expected;
  } cases[] = {{papers[0].windowsForm, 1, 1},
               {papers[count - 1].windowsForm, 0, 1},
               {300, 1, 1},
               {300, 0, 1},
               {301, 1, 0},
               {301, 0, 1},
               {302, 0, 0},
               {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(device->IsMediaUsable(0, 600, c.checkLimits, c.form), c.expected) << c.form << " " << c.checkLimits;
  }
  // A form at a resolution the pool lacks is no pool medium.
  EXPECT_EQ(device->IsMediaUsable(0, 450, 1, papers[0].windowsForm), 0);
}

TEST_F(DeviceTest, SourcesAreTheMappedTraysOfInstalledInputUnits) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  // Both variants of tray 3 belong to optional units that are not installed yet, so the model
  // starts with two usable trays.
  struct Case {
    int16_t tray;
    int expected;
  } before[] = {{corvane9100::kTray1, 1},
                {corvane9100::kTray2, 1},
                {corvane9100::kTray3Of500Sheets, 0},
                {corvane9100::kTray3Of250Sheets, 0},
                {corvane9100::kFormSource, 0},
                {0, 0}};
  for (const Case& c : before) EXPECT_EQ(device->HasMedia(c.tray), c.expected) << c.tray;
  int32_t counter = 0;
  EXPECT_EQ(device->EnumSourceMedia(nullptr, nullptr, 1, &counter), kEnumMatched);
  // Tray 1 and tray 2, the two sources that are both installed and in the OS map.
  EXPECT_EQ(counter, 2);

  // Installing the 500-sheet unit brings its tray; a tray the OS map lacks is taken only unmapped.
  MPersistentObject* units = device->GetPrinterAttributes()->FindByKey(keys::printer::kPaperHandlingDevices);
  ASSERT_NE(units, nullptr);
  GPaperHandlingDevice* optional = nullptr;
  std::unique_ptr<MPersistentIterator> it(units->CreateIterator());
  // The iterator starts before the first unit, so Next comes before Current. A null iterator ends
  // the loop at once.
  while (it && it->Next()) {
    auto* unit = DynCast<GPaperHandlingDevice>(it->Current());
    if (unit && unit->GetName() == "XXXX1") optional = unit;
  }
  ASSERT_NE(optional, nullptr);
  ASSERT_EQ(optional->SetInstalled(1), 1);
  // Installing the unit is enough, because the model's OS map already lists this tray.
  EXPECT_EQ(device->HasMedia(corvane9100::kTray3Of500Sheets), 1);
  GResourceMappingList* trays = new GResourceMappingList(84);
  ASSERT_EQ(trays->AddMapping(new GResourceMapping(1, 258, corvane9100::kTray2)), 1);
  // The device takes over the new map, which lists tray 2 alone.
  device->SetOSTrayMap(trays);
  // The unit of tray 1 is still installed, so it is the missing mapping that rules the tray out.
  EXPECT_EQ(device->HasMedia(corvane9100::kTray1), 0);
  EXPECT_EQ(device->HasMedia(corvane9100::kTray2), 1);
  counter = 0;
  EXPECT_EQ(device->EnumSourceMedia(nullptr, nullptr, 0, &counter), kEnumMatched);
  // With the mapped-only flag at 0 the map is ignored, and the three trays of the installed units
  // count: tray 1, tray 2 and the 500-sheet tray.
  EXPECT_EQ(counter, 3);
}

// Returns the first unit of that name, or null if there is none or if units itself is null. The
// unit still belongs to the list.
GPaperHandlingDevice* UnitNamed(MPersistentObject* units, const char* name) {
  std::unique_ptr<MPersistentIterator> it(units ? units->CreateIterator() : nullptr);
  while (it && it->Next()) {
    auto* unit = DynCast<GPaperHandlingDevice>(it->Current());
    if (unit && unit->GetName() == name) return unit;
  }
  return nullptr;
}

TEST_F(DeviceTest, StoredOptionsFeedTheDeviceSettingsAndSelectTheOptionalUnits) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  MPersistentObject* attributes = device->GetPrinterAttributes();
  MPersistentObject* units = attributes->FindByKey(keys::printer::kPaperHandlingDevices);
  MPersistentObject* deviceSettings = attributes->FindByKey(keys::printer::kDeviceSettings);
  ASSERT_NE(deviceSettings, nullptr);
  // Device settings without the memory range get one when the stored memory comes.
  delete deviceSettings->RemoveDescendantByKey(keys::printer::kMemoryRange);
  // Makes sure the range is really gone, so that the one found later must have been created by the
  // load.
  ASSERT_EQ(deviceSettings->FindByKey(keys::printer::kMemoryRange), nullptr);
  // An optional output unit with two configurations, as a finisher would bring.
  auto* finisher = new GPaperHandlingDevice(RWCString("FINISHER"), kOutputUnit, 1, 0, kMatchNameEquals, 0);
  // The first argument is the configuration id that the stored options select by; id 2 is chosen
  // below.
  finisher->AddConfiguration(1, new GAttributeComposite(1));
  finisher->AddConfiguration(2, new GAttributeComposite(1));
  // The list now owns the finisher. The plain pointer stays valid for the checks as long as the
  // list does.
  units->AddChild(finisher);

  GAttributeComposite settings(keys::settings::kJob);
  GAttributeComposite* options = new GAttributeComposite(keys::settings::kPrinterOptions);
  options->AddChild(new GValueAttribute(8192, keys::options::kMemoryKB));
  options->AddChild(new GValueAttribute(600, keys::options::kBaseMemory));
  options->AddChild(new GValueAttribute(0, keys::options::kDuplexUnit));
  options->AddChild(new GStringAttribute("XXXX2", keys::options::kOptionalSource));
  options->AddChild(new GStringAttribute("FINISHER", keys::options::kSelectedOutputUnit));
  options->AddChild(new GValueAttribute(2, keys::printer::kSelectedOutputConfiguration));
  settings.AddChild(options);
  // The return value counts objects read from printer data, so it is 0 although the options passed
  // in do take effect.
  EXPECT_EQ(device->LoadStoredObjects(&settings), 0) << "nothing stored in printer data";

  // Memory, duplex and base memory arrive under other keys than they were given: 8192 from
  // kMemoryKB, 0 from kDuplexUnit and 600 from kBaseMemory. The options above hold no entry for
  // large-paper scaling.
  struct Case {
    int32_t key;
    int16_t expected;
  } cases[] = {{keys::options::kMemory, 8192},
               {keys::options::kPrinterDuplexes, 0},
               {keys::printer::kMemoryRange, 600},
               {keys::options::kLargePaperScaling, 1}};
  for (const Case& c : cases) {
    MPersistentObject* target = deviceSettings->FindByKey(c.key);
    // Starts at -1, which none of the cases expects, so that a missing attribute or one of another
    // type fails the check.
    int16_t value = -1;
    if (auto* v = DynCast<GValueAttribute>(target)) value = v->GetValue();
    if (auto* r = DynCast<GRangeAttribute>(target)) value = r->GetValue();
    EXPECT_EQ(value, c.expected) << c.key;
  }
  EXPECT_TRUE(IsA<GRangeAttribute>(deviceSettings->FindByKey(keys::printer::kMemoryRange)));

  ASSERT_NE(UnitNamed(units, "XXXX1"), nullptr);
  ASSERT_NE(UnitNamed(units, "XXXX2"), nullptr);
  // Selecting one optional source clears the other, so naming XXXX2 leaves XXXX1 uninstalled.
  EXPECT_EQ(UnitNamed(units, "XXXX1")->IsInstalled(), 0);
  EXPECT_EQ(UnitNamed(units, "XXXX2")->IsInstalled(), 1);
  EXPECT_EQ(UnitNamed(units, "STANDARD INPUT")->IsInstalled(), 1) << "a standard unit stays";
  EXPECT_EQ(finisher->IsInstalled(), 1);
  EXPECT_EQ(finisher->GetConfigurationId(), 2);
  // Tray availability follows the selection: XXXX2 brings the 250-sheet tray, and the 500-sheet
  // tray goes with XXXX1.
  EXPECT_EQ(device->HasMedia(corvane9100::kTray3Of250Sheets), 1);
  EXPECT_EQ(device->HasMedia(corvane9100::kTray3Of500Sheets), 0);

  // Item 365 given itself; another input unit selected, the output selection left out.
  GAttributeComposite direct(keys::settings::kPrinterOptions);
  direct.AddChild(new GStringAttribute("XXXX1", keys::options::kOptionalSource));
  direct.AddChild(new GValueAttribute(400, keys::options::kBaseMemory));
  // These options are passed without a job composite around them, and the device accepts that form
  // as well.
  device->LoadStoredObjects(&direct);
  EXPECT_EQ(UnitNamed(units, "XXXX1")->IsInstalled(), 1);
  EXPECT_EQ(UnitNamed(units, "XXXX2")->IsInstalled(), 0);
  EXPECT_EQ(finisher->IsInstalled(), 1) << "no output selection stored: left as it is";
  // The range created by the first load is kept and just takes the new value.
  EXPECT_EQ(DynCast<GRangeAttribute>(deviceSettings->FindByKey(keys::printer::kMemoryRange))->GetValue(), 400);
}

// A font-list file of the given fonts, named in printer data for the mass-storage slot.
void InstallFontList(GDevice& device, const std::string& path, int slot, uint32_t stamp, size_t fonts) {
  // The names and selection strings count up from Font0 and sel0, so lists of different lengths
  // share their first entries.
  std::vector<FontListEntrySpec> entries;
  for (size_t i = 0; i < fonts; ++i) {
    FontListEntrySpec e;
    e.name = "Font" + std::to_string(i);
    e.select = "sel" + std::to_string(i);
    e.codes = {5};
    entries.push_back(e);
  }
  FontListFileBuilder::Bytes bytes = FontListFileBuilder::Build(stamp, entries);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // A failing ASSERT in a helper returns from the helper only; the calling test carries on.
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  // The name is recorded once the file is closed, so a later refresh finds it complete. Installing
  // to the same path again overwrites the old file.
  ASSERT_EQ(SetMassStorageFontListName(&device, slot, Utf8ToUtf16(path)), 1);
}

TEST_F(DeviceTest, AddedFontsFollowTheMassStorageFontLists) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  // The null answer here differs from the empty list that the last refresh returns.
  EXPECT_EQ(device->RefreshAddedFonts(), nullptr) << "nothing stored, no device";

  constexpr int kDisk = 2;
  constexpr int kDimm = 6;
  // Both files carry stamp 5; the later steps are judged against that.
  InstallFontList(*device, dir_.File("disk.fnt"), kDisk, 5, 2);
  InstallFontList(*device, dir_.File("dimm.fnt"), kDimm, 5, 1);
  // Each refresh returns a new object that the caller has to delete, which is why the results go
  // into a unique_ptr.
  std::unique_ptr<GDeviceFontListComposite> fonts(device->RefreshAddedFonts());
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->GetCount(), 1u) << "a DIMM is read only once its list is in use";
  ASSERT_NE(fonts->FindByKey(MassStorageListKey(kDisk)), nullptr);
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk))->GetCount(), 2u);
  // The refresh itself marks the disk as in use, while the DIMM stays at 0 until the test sets its
  // state.
  EXPECT_EQ(GetMassStorageDeviceState(device, kDisk), kMassStorageListInUse);
  EXPECT_EQ(GetMassStorageDeviceState(device, kDimm), 0);
  EXPECT_EQ(IsMassStorageFontsEnabled(device), 1);
  // A refresh also writes its result to printer data, where the next one finds the lists it
  // already holds.
  std::unique_ptr<MPersistentObject> stored(device->LoadPersistentObject(kStoredAddedFontsName));
  ASSERT_TRUE(IsA<GDeviceFontListComposite>(stored.get()));
  EXPECT_EQ(DynCast<GDeviceFontListComposite>(stored.get())->GetCount(), 1u);

  // A newer file replaces the list; the DIMM, now in use, joins.
  InstallFontList(*device, dir_.File("disk.fnt"), kDisk, 9, 3);
  // The state has to be set before the refresh, which decides by it whether to read the DIMM's
  // file.
  ASSERT_EQ(SetMassStorageDeviceState(device, kDimm, kMassStorageListInUse), 1);
  fonts.reset(device->RefreshAddedFonts());
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->FindByKey(MassStorageListKey(kDisk)), nullptr);
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk))->GetCount(), 3u);
  // Stamp 9 is newer than the held 5, so the list of two fonts gives way to the file's three.
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk))->GetTimeStamp(), 9u);
  EXPECT_NE(fonts->FindByKey(MassStorageListKey(kDimm)), nullptr);

  // An older file leaves the held list; a device the user disabled loses its list.
  InstallFontList(*device, dir_.File("disk.fnt"), kDisk, 7, 1);
  // The DIMM's file and its name in printer data are both still there; the state alone takes the
  // list away.
  ASSERT_EQ(SetMassStorageDeviceState(device, kDimm, kMassStorageUserDisabled), 1);
  fonts.reset(device->RefreshAddedFonts());
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->FindByKey(MassStorageListKey(kDisk)), nullptr);
  // Stamp 7 is older than the held 9, so the file's single font is ignored and the three fonts
  // stay.
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk))->GetCount(), 3u);
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDimm)), nullptr);

  // A file damaged since its list was stored (cut short of its header) reads as no list: the
  // stored copy goes too, as a fresh store would not have it.
  std::filesystem::resize_file(dir_.File("disk.fnt"), 20);
  fonts.reset(device->RefreshAddedFonts());
  // The composite is still returned, now empty, since the disk was the last device with a list.
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk)), nullptr);
  stored.reset(device->LoadPersistentObject(kStoredAddedFontsName));
  ASSERT_TRUE(IsA<GDeviceFontListComposite>(stored.get()));
  EXPECT_EQ(DynCast<GDeviceFontListComposite>(stored.get())->GetCount(), 0u);
  // Written anew, it is read again.
  InstallFontList(*device, dir_.File("disk.fnt"), kDisk, 11, 3);
  fonts.reset(device->RefreshAddedFonts());
  // The damaged file left no held list behind, so the file is read as if for the first time.
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->FindByKey(MassStorageListKey(kDisk)), nullptr);
  EXPECT_EQ(fonts->FindByKey(MassStorageListKey(kDisk))->GetCount(), 3u);

  // Files gone: the lists go, and so does the flag.
  ASSERT_EQ(SetMassStorageFontListName(device, kDisk, u""), 1);
  ASSERT_EQ(SetMassStorageFontListName(device, kDimm, u""), 1);
  fonts.reset(device->RefreshAddedFonts());
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->GetCount(), 0u);
  EXPECT_EQ(IsMassStorageFontsEnabled(device), 0);
  EXPECT_EQ(GetMassStorageDeviceState(device, kDisk), 0);
}

TEST_F(DeviceTest, MissingStoredObjectsAreSkipped) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  GResourceMappingList* trays = device->GetOSTrayMap();
  EXPECT_EQ(device->LoadStoredObjects(nullptr), 0);
  // The pointer is the same, so a load that finds nothing leaves the model's own map in place
  // instead of rebuilding it.
  EXPECT_EQ(device->GetOSTrayMap(), trays);
}

TEST_F(DeviceTest, CheckMediaAgainstThePrintersPaperCodes) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  size_t count = 0;
  const corvane9100::PaperRow* papers = corvane9100::PaperTable(count);
  ASSERT_GT(count, 0u);
  // Collects the model's codes so that the loop below can pick the smallest positive code that
  // none of the papers uses.
  std::set<int16_t> codes;
  for (size_t i = 0; i < count; ++i) codes.insert(papers[i].code);
  int16_t unknown = 1;
  while (codes.count(unknown)) ++unknown;

  // The first and last rows cover both ends of the table. 0x4000 and 0x7FFF lie above the paper
  // codes.
  struct Case {
    int16_t id;
    int expected;
  } cases[] = {{papers[0].code, kMediaSupported},
               {papers[count - 1].code, kMediaSupported},
               {unknown, kMediaUnsupported},
               {0x4000, kMediaUnsupported},
               {0x7FFF, kMediaUnsupported}};
  for (const Case& c : cases) EXPECT_EQ(device->CheckMedia(nullptr, c.id, 0, 300, 300), c.expected) << c.id;

  // Without the printer's list of codes every paper code passes, and ids above it still fail.
  BoundDevice bare(GPrinterIdentity(nullptr, u"Bare", nullptr, kDriver, u"LPT1:"));
  // The code that the bound device refused passes here, so that refusal came from the printer's
  // list.
  EXPECT_EQ(bare.CheckMedia(nullptr, unknown, 0, 300, 300), kMediaSupported);
  EXPECT_EQ(bare.CheckMedia(nullptr, 0x4000, 0, 300, 300), kMediaUnsupported);
}

TEST_F(DeviceTest, FormsMapToTheModelsPaperCodes) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  size_t count = 0;
  const corvane9100::PaperRow* papers = corvane9100::PaperTable(count);
  for (size_t i = 0; i < count; ++i) {
    // A paper without a form has nothing to map to or from.
    if (papers[i].windowsForm == 0) continue;
    // Checking both directions for each row also requires that no two papers share a form or a
    // code, since one of the pair would come back wrong.
    EXPECT_EQ(device->MediaIdFromForm(papers[i].windowsForm), papers[i].code) << papers[i].windowsForm;
    EXPECT_EQ(device->FormFromMediaId(papers[i].code), papers[i].windowsForm) << papers[i].code;
  }
  // An unknown form gives 0 instead of a paper code.
  EXPECT_EQ(device->MediaIdFromForm(0x3FFF), 0);
}

TEST_F(DeviceTest, LocaleMediaClassFollowsTheCountryCode) {
  // The cases sit on both sides of each change of class: 2 and 3, 49 and 50, 59 and 60, 499 and
  // 500, 599 and 600. A code of -1 or 0 falls into class 1.
  struct Case {
    int country;
    int32_t expected;
  } cases[] = {{-1, 1}, {0, 1},  {1, 1},   {2, 1},    {3, 23},  {49, 23}, {50, 1},
               {52, 1}, {59, 1}, {60, 23}, {499, 23}, {500, 1}, {599, 1}, {600, 23}};
  for (const Case& c : cases) {
    // Set before the device is built. Each case needs a new device, because the class is kept once
    // it is known.
    factory_->countryCode = c.country;
    BoundDevice device(GPrinterIdentity(nullptr, u"P", nullptr, kDriver, u"LPT1:"));
    EXPECT_EQ(device.GetLocaleMediaClass(), c.expected) << c.country;
    // Code 49 belongs to class 23, so a device that worked its class out again would now fail in
    // the cases that expect 1.
    factory_->countryCode = 49;
    EXPECT_EQ(device.GetLocaleMediaClass(), c.expected) << "computed once";
  }
}

TEST_F(DeviceTest, CustomMediaTakeTheFirstFreeUserCode) {
  BoundDevice device(GPrinterIdentity(nullptr, u"P", nullptr, kDriver, u"LPT1:"));
  GAttributeComposite list(keys::settings::kCustomSizes);
  list.AddChild(new GCustomMediaSize(16385, "A", 0, 100, 100));
  list.AddChild(new GCustomMediaSize(16386, "B", 0, 100, 100));
  auto* fresh = new GCustomMediaSize(0, "C", 0, 200, 200);
  // The list owns the medium from here on. Its id of 0 is replaced by the first free code, 16387,
  // as 16385 and 16386 are taken.
  ASSERT_EQ(device.AddCustomMedia(fresh, &list), 1);
  EXPECT_EQ(fresh->GetId(), 16387);
  EXPECT_EQ(list.GetCount(), 3u);

  // A medium of the same name is replaced; the freed code is not reused by the newcomer.
  auto* renamed = new GCustomMediaSize(0, "A", 0, 300, 300);
  ASSERT_EQ(device.AddCustomMedia(renamed, &list), 1);
  // The code is picked while the old A still holds 16385, so the search passes 16385 to 16387 and
  // ends at 16388. The count stays at 3 because one medium went and one came.
  EXPECT_EQ(renamed->GetId(), 16388);
  EXPECT_EQ(list.GetCount(), 3u);

  EXPECT_EQ(device.RemoveCustomMedia(renamed, &list), 1);
  EXPECT_EQ(list.GetCount(), 2u);
  GCustomMediaSize stranger(16390, "X", 0, 1, 1);
  // A medium that is not in the list answers 0 and leaves the list as it was.
  EXPECT_EQ(device.RemoveCustomMedia(&stranger, &list), 0);

  GAttributeComposite full(keys::settings::kCustomSizes);
  // Fills each user code once, under a different name, so that neither a free code nor a
  // replacement by name can make room.
  for (int code = kFirstUserCustomPaperCode; code <= kLastUserCustomPaperCode; ++code) {
    full.AddChild(new GCustomMediaSize(static_cast<int16_t>(code), RWCString(std::to_string(code).c_str()), 0, 1, 1));
  }
  // May live on the stack because a refused medium is not taken over. A list that adopted it would
  // later delete it.
  GCustomMediaSize extra(0, "extra", 0, 1, 1);
  EXPECT_EQ(device.AddCustomMedia(&extra, &full), 0);
  EXPECT_EQ(full.GetCount(), static_cast<uint32_t>(kLastUserCustomPaperCode - kFirstUserCustomPaperCode + 1));
}

// Reads a plain value or the current value of a range. The answer is -1 for a null holder, a
// missing key or another type, so a stored -1 would look like a missing one.
int16_t NumberIn(const MPersistentObject* holder, int32_t key) {
  const MPersistentObject* found = holder ? holder->FindByKey(key) : nullptr;
  if (const auto* value = DynCast<GValueAttribute>(found)) return value->GetValue();
  if (const auto* range = DynCast<GRangeAttribute>(found)) return range->GetValue();
  return -1;
}

// The list takes over the values passed in, and the caller takes over the list.
GAttributeComposite* StoredOptions(std::initializer_list<MPersistentObject*> values) {
  GAttributeComposite* options = new GAttributeComposite(keys::settings::kPrinterOptions);
  for (MPersistentObject* value : values) options->AddChild(value);
  return options;
}

TEST_F(DeviceTest, ARebindingToAnotherPrinterTakesThatPrintersOptionsAndUnits) {
  GPrinterIdentity* second = AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE);
  GPrinterIdentity* third = AddPrinter(u"Third", kDriver, TRV_DRIVER_DATA_FILE);
  {
    // The third printer keeps options of its own in printer data.
    BoundDevice thirdsData(*third);
    std::unique_ptr<GAttributeComposite> options(
        StoredOptions({new GValueAttribute(2048, keys::options::kMemoryKB),
                       new GStringAttribute("XXXX1", keys::options::kOptionalSource)}));
    // A temporary device writes the options, and the block ends it before the server binds the
    // printer. The name is the item number as text, under which the later binding finds them.
    ASSERT_EQ(thirdsData.StorePersistentObject(u"365", options.get()), 1);
  }
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  MPersistentObject* attributes = device->GetPrinterAttributes();
  MPersistentObject* deviceSettings = attributes->FindByKey(keys::printer::kDeviceSettings);
  ASSERT_NE(deviceSettings, nullptr);
  struct Unit {
    const char* name;
    int32_t installed;
  } units[] = {{"XXXX1", 0}, {"XXXX2", 0}};
  for (Unit& unit : units) {
    ASSERT_NE(UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), unit.name), nullptr) << unit.name;
    // Records what the model says before any options are applied. The later checks compare with
    // these values instead of assuming them.
    unit.installed = UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), unit.name)->IsInstalled();
  }
  const int16_t memory = NumberIn(deviceSettings, keys::options::kMemory);
  const int16_t duplex = NumberIn(deviceSettings, keys::options::kPrinterDuplexes);
  const int16_t memoryRange = NumberIn(deviceSettings, keys::printer::kMemoryRange);
  // The values used below must differ from the model's own, or neither the change nor its undoing
  // could be seen.
  ASSERT_NE(memory, 8192);
  ASSERT_NE(memory, 2048);
  ASSERT_NE(memoryRange, 600);

  // The first printer's job settings carry its options: they change the shared model.
  GAttributeComposite* settings = device->CreateJobSettings();
  // The duplex value is turned round, 1 to 0 and anything else to 1, so that it is a change
  // whatever the model says.
  settings->AddChild(StoredOptions({new GValueAttribute(8192, keys::options::kMemoryKB),
                                    new GValueAttribute(600, keys::options::kBaseMemory),
                                    new GValueAttribute(duplex == 1 ? 0 : 1, keys::options::kDuplexUnit),
                                    new GStringAttribute("XXXX2", keys::options::kOptionalSource)}));
  device->SetJobSettings(settings);
  // Called with null, so the options come from the job settings. SetJobSettings therefore has to
  // come first.
  device->LoadStoredObjects(nullptr);
  // The attribute pointers were taken before the load, so these checks also show that the tree is
  // changed in place.
  ASSERT_EQ(NumberIn(deviceSettings, keys::options::kMemory), 8192);
  ASSERT_NE(NumberIn(deviceSettings, keys::options::kPrinterDuplexes), duplex);
  ASSERT_EQ(NumberIn(deviceSettings, keys::printer::kMemoryRange), 600);
  ASSERT_EQ(UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), "XXXX2")->IsInstalled(), 1);

  // The second printer has no stored options: the device is the data file's again.
  server_->ReleaseDevice(id);
  // The server must return the same device. With a new one, the values would match the model
  // without anything having been restored.
  ASSERT_EQ(server_->GetDeviceObject(second, &id), device);
  EXPECT_EQ(device->GetJobSettings()->FindByKey(keys::settings::kPrinterOptions), nullptr)
      << "the first printer's options are gone";
  EXPECT_EQ(NumberIn(deviceSettings, keys::options::kMemory), memory);
  EXPECT_EQ(NumberIn(deviceSettings, keys::options::kPrinterDuplexes), duplex);
  EXPECT_EQ(NumberIn(deviceSettings, keys::printer::kMemoryRange), memoryRange);
  for (const Unit& unit : units) {
    EXPECT_EQ(UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), unit.name)->IsInstalled(),
              unit.installed)
        << unit.name;
  }

  // The third printer's own options come from its printer data.
  server_->ReleaseDevice(id);
  ASSERT_EQ(server_->GetDeviceObject(third, &id), device);
  ASSERT_NE(device->GetJobSettings()->FindByKey(keys::settings::kPrinterOptions), nullptr);
  EXPECT_EQ(NumberIn(deviceSettings, keys::options::kMemory), 2048);
  // The third printer's options say nothing about duplex, so the model's value has to show, not
  // the one the first printer set.
  EXPECT_EQ(NumberIn(deviceSettings, keys::options::kPrinterDuplexes), duplex);
  EXPECT_EQ(UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), "XXXX1")->IsInstalled(), 1);
  EXPECT_EQ(UnitNamed(attributes->FindByKey(keys::printer::kPaperHandlingDevices), "XXXX2")->IsInstalled(), 0);
}

// A device whose defaults hold the copy count (291) and the copy request (292).
class DefaultsDevice : public BoundDevice {
 public:
  using BoundDevice::BoundDevice;
  // Has the plain function form that the factory's makeDevice expects; the caller owns the result.
  static GDevice* Make(const GPrinterIdentity& identity) { return new DefaultsDevice(identity); }
  // Returns a new composite on each call, which the caller owns. Its two keys are the ones that
  // cleaning keeps at the top level of the job settings.
  GAttributeComposite* CreateDefaultSettings() override {
    GAttributeComposite* defaults = new GAttributeComposite(keys::settings::kJob);
    defaults->AddChild(new GValueAttribute(1, keys::job::kCopies));
    defaults->AddChild(new GValueAttribute(1, keys::job::kCollate));
    return defaults;
  }
};

TEST_F(DeviceTest, StoredSettingsAreCleanedAgainstTheDefaultsByNumberAndByName) {
  // Set before Bind, because the device is made while binding.
  factory_->makeDevice = &DefaultsDevice::Make;
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->LoadObjectByNumber(keys::settings::kJob), 0) << "nothing stored";

  // By number: a foreign value is dropped, a missing default supplied, a stored value kept.
  GAttributeComposite settings(keys::settings::kJob);
  settings.AddChild(new GValueAttribute(3, keys::job::kCopies));
  settings.AddChild(new GValueAttribute(7, 9999));
  // Loading by number finds this object, so the stored name is the item's number written as text.
  ASSERT_EQ(device->StorePersistentObject(u"360", &settings), 1);
  EXPECT_EQ(device->LoadObjectByNumber(keys::settings::kJob), 1);
  // Read back from printer data, so the checks show that the cleaned object was also written there
  // in place of the stored one.
  std::unique_ptr<MPersistentObject> cleaned(device->LoadPersistentObject(u"360"));
  ASSERT_NE(cleaned, nullptr);
  EXPECT_EQ(cleaned->GetKey(), keys::settings::kJob);
  // The stored copy count of 3 wins over the default of 1, while 292 was not stored and comes from
  // the defaults.
  EXPECT_EQ(NumberIn(cleaned.get(), 291), 3);
  EXPECT_EQ(NumberIn(cleaned.get(), 292), 1);
  EXPECT_EQ(cleaned->FindByKey(9999), nullptr);

  // By name: the Quick Set pool comes back as a plain attribute composite; its entries keep
  // only what the model's Quick Set template (an empty item 375) names.
  GEnumAttribute pool(0x4000005C);
  GAttributeComposite* entry = new GAttributeComposite(0);
  entry->AddChild(new GValueAttribute(1, 9999));
  pool.AddChild(entry);
  ASSERT_EQ(device->StorePersistentObject(u"QuicksetPool", &pool), 1);
  EXPECT_EQ(device->LoadObjectByName(u"QuicksetPool"), 1);
  cleaned.reset(device->LoadPersistentObject(u"QuicksetPool"));
  ASSERT_NE(cleaned, nullptr);
  // isA gives the exact class, so an enum attribute that had stayed one would fail here.
  EXPECT_EQ(cleaned->isA(), GAttributeCompositeId);
  EXPECT_EQ(cleaned->GetKey(), 0x4000005C);
  const MPersistentObject* kept = cleaned->FindByKey(0);
  // The entry itself survives, although its only child is dropped.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->FindByKey(9999), nullptr);

  // An object the settings stream cannot hold is left as it was stored.
  GMedia media;
  ASSERT_EQ(device->StorePersistentObject(u"Odd", &media), 1);
  // The answer 0 means that the object was not cleaned, not that it is missing; the next lines
  // read it back.
  EXPECT_EQ(device->LoadObjectByName(u"Odd"), 0);
  cleaned.reset(device->LoadPersistentObject(u"Odd"));
  EXPECT_TRUE(IsA<GMedia>(cleaned.get()));
}

TEST_F(DeviceTest, LayoutValuesOfTheDocumentGoToTheDeviceSettings) {
  BoundDevice device(GPrinterIdentity(nullptr, u"P", nullptr, kDriver, u"LPT1:"));
  GAttributeComposite from(keys::settings::kJob);
  GAttributeComposite* document = new GAttributeComposite(362);
  document->AddChild(new GValueAttribute(4, keys::document::kPagesPerSheet));
  document->AddChild(new GValueAttribute(2, keys::document::kPageBorders));
  // The source range holds 5, so a copy that accepted ranges would show up as 5 in the layout.
  document->AddChild(new GRangeAttribute(0, 9, 1, 5, keys::document::kPageOrder));  // not a plain value: not copied
  from.AddChild(document);
  GAttributeComposite to(keys::settings::kJob);
  GAttributeComposite* layout = new GAttributeComposite(329);
  layout->AddChild(new GValueAttribute(1, keys::document::kPagesPerSheet));
  layout->AddChild(new GValueAttribute(1, keys::document::kPageOrder));
  to.AddChild(layout);

  // The target finds its layout group under another key than the source's document group; the
  // answer is the target itself.
  EXPECT_EQ(device.CopyDeviceSettings(&from, &to), &to);
  // 266 takes the document's 4 over its own 1. 267 is in the document, but the layout has no such
  // attribute and none is added, hence -1. 268 keeps its 1 because the source is a range.
  struct Case {
    int32_t key;
    int16_t expected;
  } cases[] = {{266, 4}, {267, -1}, {268, 1}};
  for (const Case& c : cases) EXPECT_EQ(NumberIn(layout, c.key), c.expected) << c.key;
  // A null source is allowed and still answers the target.
  EXPECT_EQ(device.CopyDeviceSettings(nullptr, &to), &to);
}

// A link that fills in the memory size it found and the apply flag it was given.
class MemoryLink : public GAttributeComposite, public GProviderLink {
 public:
  // Counts the links alive, so that the test can see whether the device deletes what the provider
  // made.
  MemoryLink(GProvider* provider, GPlatformDevice* device, const RWWString& port)
      : GAttributeComposite(0), GProviderLink(provider, device, port) {
    ++live;
  }
  ~MemoryLink() override { --live; }
  int HasModel() const override { return 0; }
  // Writes 4096 into the memory attribute and answers 0, or answers 7 when the attributes have no
  // device settings or no memory value. The flag is noted first, so it is recorded in either case.
  GStatus Update(MPersistentObject* attributes, int apply) override {
    lastApply = apply;
    MPersistentObject* settings = attributes->FindByKey(keys::printer::kDeviceSettings);
    auto* memory = settings ? DynCast<GValueAttribute>(settings->FindByKey(keys::options::kMemory)) : nullptr;
    if (!memory) return 7;
    memory->SetValue(4096);
    return 0;
  }
  // Both statics outlive a single link, so the test can still read them after the link is gone.
  static inline int live = 0;
  static inline int lastApply = -1;
};

class MemoryProvider : public GProvider {
 public:
  RWCollectable* newSpecies() const override { return nullptr; }
  // Notes the port it was asked about and returns a new link, which the caller has to delete.
  MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString&, uint32_t,
                                     const RWWString& port) override {
    lastPort = port;
    return new MemoryLink(this, device, port);
  }
  uint32_t GetCapabilityMask() const override { return 0x10000; }
  RWWString lastPort;
};

TEST_F(DeviceTest, AConfigurationProviderUpdatesThePrinterAttributes) {
  uint32_t id = 0;
  BoundDevice* device = Bind(u"First", &id);
  ASSERT_NE(device, nullptr);
  // With nothing registered, the update reports that there is no provider and changes nothing.
  EXPECT_EQ(device->UpdateFromProviders(0), kStatusNoProvider);

  MemoryProvider provider;
  ASSERT_EQ(GProviderRegistry::Instance().Register(&provider, u"Test agent"), 0);
  EXPECT_EQ(device->UpdateFromProviders(0), 0);
  // The link sees an apply flag of 1 although UpdateFromProviders was called with 0, so the
  // argument is not simply passed through.
  EXPECT_EQ(MemoryLink::lastApply, 1);
  EXPECT_EQ(provider.lastPort, device->GetPortName());
  EXPECT_EQ(NumberIn(device->GetPrinterAttributes()->FindByKey(keys::printer::kDeviceSettings), keys::options::kMemory),
            4096);
  EXPECT_EQ(MemoryLink::live, 0) << "the link is deleted after the update";

  // Without printer attributes there is nothing to update.
  BoundDevice bare(GPrinterIdentity(nullptr, u"Bare", nullptr, kDriver, u"LPT1:"));
  // The provider is still registered here, so the status comes from the device having no
  // attributes.
  EXPECT_EQ(bare.UpdateFromProviders(0), kStatusNoProvider);
  EXPECT_EQ(MemoryLink::live, 0);
  // The registry was given the address of a local object, so the entry must go before the provider
  // leaves scope.
  GProviderRegistry::Instance().Unregister(u"Test agent");
}

}  // namespace
