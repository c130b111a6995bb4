// The device base over a small hand-made printer: resolutions, colour capability, quick sets,
// the file-name attribute, collected resource mappings and the held data-file items.
#include "engine/devices/device.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/extension_table.h"
#include "engine/core/media_pool.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/printer.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/identity.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A minimal concrete device: the overrides do nothing or answer null, except the two that build
// settings, so what the tests see comes from the base class working on the configuration and job
// settings handed to it.
class SmallDevice : public GDevice {
 public:
  void ClearAppFlags() override {}
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  // Builds a new tree on each call and keeps no pointer to it. The mappings sit one level down, in
  // their own composite inside the job composite.
  GAttributeComposite* CreateJobSettings() override {
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    GAttributeComposite* mappings = new GAttributeComposite(keys::settings::kResourceMappings);
    // Every child has the key 0 and differs only in its value (0, 1, 2 for the default count), so
    // a reader has to walk the children; a search by key could not tell them apart.
    for (int i = 0; i < jobMappings; ++i) mappings->AddChild(new GValueAttribute(static_cast<int16_t>(i), 0));
    settings->AddChild(mappings);
    return settings;
  }
  GAttributeComposite* CreateDefaultSettings() override { return CreateJobSettings(); }
  void ResetJobState() override {}
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return nullptr; }
  // Read while a settings tree is being built, so a change affects only trees made afterwards. The
  // mapping test's count of 3 and its last source id 16692 both depend on this default.
  int jobMappings = 3;
};

// Builds one list entry with each axis under its own key, which is what lets 600 x 1200 be told
// from 1200 x 600.
GAttributeComposite* Resolution(int16_t x, int16_t y) {
  GAttributeComposite* entry = new GAttributeComposite(0);
  entry->AddChild(new GValueAttribute(x, keys::resolution::kX));
  entry->AddChild(new GValueAttribute(y, keys::resolution::kY));
  return entry;
}

// The name stands beside the job composite, not inside it, so the composite holds nothing but
// settings to apply. The value under key 500 differs from set to set and shows which one was
// applied.
GAttributeComposite* QuickSet(const char* name, int16_t value) {
  GAttributeComposite* entry = new GAttributeComposite(0);
  entry->AddChild(new GStringAttribute(name, keys::printer::kQuickSetName));
  GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
  settings->AddChild(new GValueAttribute(value, 500));
  entry->AddChild(settings);
  return entry;
}

// The peripheral tree: a composite holding the printer with its attributes.
MPersistentObject* SmallPrinterTree() {
  GConfiguration* attributes = new GConfiguration(keys::peripheral::kConfiguration);
  GAttributeComposite* resolutions = new GAttributeComposite(keys::printer::kResolutions);
  resolutions->AddChild(Resolution(300, 300));
  resolutions->AddChild(Resolution(600, 1200));
  attributes->AddChild(resolutions);
  attributes->AddChild(new GValueAttribute(2, keys::printer::kColorCapability));
  GAttributeComposite* quickSets = new GAttributeComposite(keys::printer::kQuickSets);
  quickSets->AddChild(QuickSet("Draft", 11));
  quickSets->AddChild(QuickSet("Booklet", 22));
  // A set that changes one setting of the document item and one of the job attributes.
  GAttributeComposite* staple = QuickSet("Staple", 33);
  // Reaches into the set just built to extend it. The result is used unchecked, which holds only
  // as long as QuickSet puts a composite under the job key into each entry.
  GAttributeComposite* stapleSettings = DynCast<GAttributeComposite>(staple->FindByKey(keys::settings::kJob));
  GAttributeComposite* document = new GAttributeComposite(keys::settings::kDocument);
  document->AddChild(new GValueAttribute(1, keys::document::kStapling));
  stapleSettings->AddChild(document);
  GAttributeComposite* job = new GAttributeComposite(keys::settings::kJobAttributes);
  // The set carries its own name as a job attribute too, so applying it also records which set was
  // chosen; the merge test sees an empty name become "Staple".
  job->AddChild(new GStringAttribute("Staple", keys::pages::kQuickSetName));
  stapleSettings->AddChild(job);
  quickSets->AddChild(staple);
  attributes->AddChild(quickSets);
  attributes->AddChild(new GStringAttribute("trv9100.hlp", keys::printer::kFileName));
  GPrinter* printer = new GPrinter(RWCString("Small"), nullptr, attributes, keys::peripherals::kPrinter);
  GPeripheralComposite* tree =
      new GPeripheralComposite(RWCString("Tree"), nullptr, nullptr, keys::datafile::kPeripheralTree);
  // The printer is a child of the tree and not its root, so the device has to find it inside the
  // configuration before it can read any attribute.
  tree->AddChild(printer);
  return tree;
}

// GoogleTest constructs a new fixture for each test, so attributes added or changed in one test
// cannot reach the next.
class DeviceBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { device_.SetConfiguration(SmallPrinterTree()); }
  SmallDevice device_;
};

// The refused cases cover swapped axes (1200 x 600) and a pair of which only one axis fits the 600
// x 1200 entry (600 x 600).
TEST_F(DeviceBaseTest, ResolutionsAreMatchedOnBothAxes) {
  struct Case {
    int16_t x, y;
    int expected;
  } cases[] = {{300, 300, 1}, {600, 1200, 1}, {1200, 600, 0}, {600, 600, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(device_.SupportsResolution(c.x, c.y), c.expected) << c.x << "x" << c.y;
  // A device that was never given a configuration has no list to search and answers 0.
  SmallDevice empty;
  EXPECT_EQ(empty.SupportsResolution(300, 300), 0);
}

TEST_F(DeviceBaseTest, ColourCapabilityIsReadAgainAfterInvalidate) {
  EXPECT_EQ(device_.GetColorCapability(), 2);
  auto* value = DynCast<GValueAttribute>(device_.GetPrinterAttributes()->FindByKey(keys::printer::kColorCapability));
  ASSERT_NE(value, nullptr);
  // Changes the attribute in the tree directly, without telling the device, so the next read shows
  // whether the answer comes from the tree or from the cached value.
  value->SetValue(1);
  EXPECT_EQ(device_.GetColorCapability(), 2) << "cached until the device is invalidated";
  // Drops the cached capability and takes over the new identity in one call. The printer's
  // attributes survive it: the 1 read next is the value set above.
  device_.Invalidate(GPrinterIdentity(nullptr, u"Next", nullptr, u"Driver", u"LPT2:"));
  EXPECT_EQ(device_.GetColorCapability(), 1);
  EXPECT_EQ(device_.GetPrinterName(), RWWString(u"Next"));
  EXPECT_EQ(device_.GetPortName(), RWWString(u"LPT2:"));
}

// The whole name has to match apart from case: "Drafts" is not taken for "Draft", and an empty
// name selects no set.
TEST_F(DeviceBaseTest, QuickSetsMatchTheirNameWithoutCase) {
  struct Case {
    const char16_t* name;
    int expected;
    int16_t value;
  } cases[] = {{u"Draft", 1, 11}, {u"bOOKLET", 1, 22}, {u"Drafts", 0, 0}, {u"", 0, 0}};
  for (const Case& c : cases) {
    // New settings for each case, so a value applied by an earlier case cannot be mistaken for
    // this one's.
    GAttributeComposite settings(keys::settings::kJob);
    EXPECT_EQ(device_.ApplyQuickSet(RWWString(c.name), &settings), c.expected);
    auto* value = DynCast<GValueAttribute>(settings.FindByKey(500));
    // A missing setting counts as 0, a value no set uses, so the refused names also prove that
    // nothing was added to the settings.
    EXPECT_EQ(value ? value->GetValue() : 0, c.value);
  }
}

// A quick set's items are merged into the job's items of the same key: its settings replace
// the job's in place, the job's other settings stay, and no second item of a key appears (the
// first one is the one every reader finds).
TEST_F(DeviceBaseTest, AQuickSetReplacesTheSettingsItNamesInTheirItems) {
  GAttributeComposite settings(keys::settings::kJob);
  auto* document = new GAttributeComposite(keys::settings::kDocument);
  document->AddChild(new GValueAttribute(0, keys::document::kStapling));
  document->AddChild(new GValueAttribute(2, keys::document::kDuplex));
  settings.AddChild(document);
  auto* job = new GAttributeComposite(keys::settings::kJobAttributes);
  job->AddChild(new GStringAttribute("", keys::pages::kQuickSetName));
  settings.AddChild(job);
  settings.AddChild(new GValueAttribute(7, 500));

  ASSERT_EQ(device_.ApplyQuickSet(RWWString(u"staple"), &settings), 1);
  // Both sides hold a document item, a job item and the value 500. Appending instead of merging
  // would leave 6 children, not 3.
  ASSERT_EQ(settings.Children().Count(), 3u) << "the set's items merge into the job's";
  // The same object must still be there, not a replacement; the checks below go on using the
  // document and job pointers taken before the merge.
  EXPECT_EQ(settings.Children().ObjectAt(0), document);
  ASSERT_EQ(document->Children().Count(), 2u);
  auto* stapling = DynCast<GValueAttribute>(document->FindByKey(keys::document::kStapling));
  auto* duplex = DynCast<GValueAttribute>(document->FindByKey(keys::document::kDuplex));
  ASSERT_NE(stapling, nullptr);
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(stapling->GetValue(), 1);
  EXPECT_EQ(duplex->GetValue(), 2);
  auto* name = DynCast<GStringAttribute>(job->FindByKey(keys::pages::kQuickSetName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue(), RWCString("Staple"));
  auto* value = DynCast<GValueAttribute>(settings.FindByKey(500));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetValue(), 33) << "a setting outside the items is replaced where it stands";
}

// The attribute is stored as a narrow string and returned as a wide one. Without a configuration
// the result is a null string.
TEST_F(DeviceBaseTest, FileNameAttributeIsWidened) {
  EXPECT_EQ(device_.GetFileNameAttribute(), RWWString(u"trv9100.hlp"));
  SmallDevice empty;
  EXPECT_TRUE(empty.GetFileNameAttribute().isNull());
}

TEST_F(DeviceBaseTest, CollectedMappingsAllEnterTheList) {
  GResourceMappingList list(194);
  // The return value is the number of mappings collected, one for each child that
  // CreateJobSettings made.
  EXPECT_EQ(device_.CollectResourceMappings(list), 3);
  ASSERT_EQ(list.GetCount(), 3u);
  for (int16_t i = 0; i < 3; ++i) {
    // Source ids run up from 16690 and targets from 50 in step, so the last pair is 16692 to 52.
    // The checks on the device below take that last id and the one just past it.
    GResourceMapping* mapping = list.FindBySourceId(static_cast<int16_t>(16690 + i));
    ASSERT_NE(mapping, nullptr) << i;
    EXPECT_EQ(mapping->GetTargetId(), 50 + i);
  }
  EXPECT_EQ(device_.HasResourceMapping(16692), 1);
  EXPECT_EQ(device_.HasResourceMapping(16693), 0);
}

TEST_F(DeviceBaseTest, HeldItemsOfTheWrongKindAreRefused) {
  // The key is the right one but the object is a plain composite: the type decides whether the
  // item is accepted, and the getter then answers null.
  device_.SetOSTrayMap(new GAttributeComposite(keys::datafile::kOSTrayMap));
  EXPECT_EQ(device_.GetOSTrayMap(), nullptr);
  // An empty list of the right type is held. Lookups in either direction then find nothing and
  // answer 0.
  device_.SetFormMediaMap(new GResourceMappingList(191));
  ASSERT_NE(device_.GetFormMediaMap(), nullptr);
  EXPECT_EQ(device_.MediaIdFromForm(1), 0);
  EXPECT_EQ(device_.FormFromMediaId(1), 0);
}

}  // namespace

namespace {

TEST_F(DeviceBaseTest, ExtensionsFollowPrinterAttribute984) {
  EXPECT_EQ(device_.CheckExtension(RWWString(), 0), 0) << "missing means off";
  EXPECT_EQ(device_.CheckExtension(u"Stapler", 0), kExtensionsOff);
  // Takes effect on the next call without Invalidate, unlike the colour capability. From here on
  // even a name the fixture never registered answers 1.
  device_.GetPrinterAttributes()->AddChild(new GValueAttribute(1, keys::printer::kExtensionsOn));
  EXPECT_EQ(device_.CheckExtension(RWWString(), 0), 1);
  EXPECT_EQ(device_.CheckExtension(u"Stapler", 0), 1);
  EXPECT_EQ(device_.CheckExtension(u"Stapler", 1), 1);
}

}  // namespace

namespace {

TEST_F(DeviceBaseTest, ExtensionTableIsBoundToTheDeviceAndSeesItsJobSettings) {
  GExtensionTable* table = device_.GetExtensionTable();
  ASSERT_NE(table, nullptr);
  // The cast matters: where a class has several bases, the address of the host part can differ
  // from that of the device itself.
  EXPECT_EQ(table->GetContext()->device, static_cast<GExtensionHost*>(&device_));
  EXPECT_EQ(device_.GetExtensionHostSettings(), nullptr);
  EXPECT_EQ(table->FindExtensionSettings(), 0) << "no job settings yet";

  GAttributeComposite* settings = device_.CreateJobSettings();
  // The table looks for this child in the job settings; without it FindExtensionSettings would
  // have nothing to find.
  settings->AddChild(new GAttributeComposite(kExtensionSettingsKey));
  device_.SetJobSettings(settings);
  EXPECT_EQ(device_.GetExtensionHostSettings(), settings);
  // The table was fetched before the settings were set and still finds them, so it must reach them
  // through the device at the time of the call.
  EXPECT_EQ(table->FindExtensionSettings(), 1);
  // The small printer has no page-description generator.
  EXPECT_EQ(device_.FindExtensionHostGenerator(), nullptr);
}

}  // namespace

namespace {

// The caller's key decides whether the pool serves as the printer's normal or alternative one. All
// four margins differ, so a mixed-up side or axis shows in the result.
GMediaPool* AsymmetricPool(int32_t key) {
  GMediaPool* pool = new GMediaPool(key);
  // Paper 1000 x 2000 dots; left 10, right 1000 - 900 - 10 = 90, top 40, bottom 2000 - 1900 - 40 = 60.
  pool->AddChild(
      new GMedia(RWCString("Odd"), GPoint16{1000, 2000}, GPoint16{900, 1900}, GPoint16{10, 40}, 0, 1, 300, 300));
  return pool;
}

TEST_F(DeviceBaseTest, MediaPoolFollowsTheJobsChoice) {
  MPersistentObject* attributes = device_.GetPrinterAttributes();
  EXPECT_EQ(device_.GetMediaPool(), nullptr);
  attributes->AddChild(AsymmetricPool(keys::printer::kMediaPool));
  GMediaPool* printerPool = DynCast<GMediaPool>(attributes->FindByKey(keys::printer::kMediaPool));
  EXPECT_EQ(device_.GetMediaPool(), printerPool) << "no job settings: the printer's pool";

  GAttributeComposite* settings = device_.CreateJobSettings();
  // Asks for equal margins on opposite sides, which the device meets with an altered copy of the
  // printer's pool.
  settings->AddChild(new GValueAttribute(1, keys::document::kSymmetricMargins));
  device_.SetJobSettings(settings);
  GMediaPool* symmetric = device_.GetMediaPool();
  ASSERT_NE(symmetric, nullptr);
  ASSERT_NE(symmetric, printerPool);
  EXPECT_EQ(device_.GetMediaPool(), symmetric) << "the copy is kept";
  ASSERT_EQ(symmetric->GetCount(), 1u);
  const GMedia* media = DynCast<GMedia>(symmetric->ChildAt(0));
  ASSERT_NE(media, nullptr);
  // Each axis takes the larger of its two margins on both sides: max(10, 90) = 90 across and
  // max(40, 60) = 60 down. The printable size shrinks to 820 x 1880 while the paper size stays.
  EXPECT_EQ(media->GetPrintableOrigin().x, 90);
  EXPECT_EQ(media->GetPrintableOrigin().y, 60);
  EXPECT_EQ(media->GetPrintableSize().x, 1000 - 180);
  EXPECT_EQ(media->GetPrintableSize().y, 2000 - 120);
  EXPECT_EQ(media->GetPaperSize().x, 1000);
  EXPECT_EQ(media->GetPaperId(), 1);
  const GMedia* original = DynCast<GMedia>(printerPool->ChildAt(0));
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->GetPrintableOrigin().x, 10) << "the printer's pool stays as it was";

  // Value 711 chooses the alternative pool, null while the printer has none.
  settings->AddChild(new GValueAttribute(1, keys::document::kEmulateMargins));
  // Both margin settings are now present and this one wins: neither the printer's pool nor the
  // symmetric copy kept from before is used as a fallback.
  EXPECT_EQ(device_.GetMediaPool(), nullptr);
  attributes->AddChild(AsymmetricPool(keys::printer::kAlternativeMediaPool));
  EXPECT_EQ(device_.GetMediaPool(), attributes->FindByKey(keys::printer::kAlternativeMediaPool));
  // The pool's one medium is defined at 300 dpi, so the walk matches at that resolution and finds
  // nothing at 600.
  EXPECT_EQ(device_.EnumMedia(nullptr, nullptr, 0, 300, 0, 0, nullptr), kEnumMatched);
  EXPECT_EQ(device_.EnumMedia(nullptr, nullptr, 0, 600, 0, 0, nullptr), kEnumNoMatch);
}

TEST_F(DeviceBaseTest, CustomSizeLimitsOfThePoolBoundTheWalk) {
  GMediaPool* pool = new GMediaPool(keys::printer::kMediaPool);
  struct Row {
    // The rows with ids 17385 and 17384 carry the smallest and largest custom size, 300 x 500 and
    // 800 x 1400, and are media of the pool themselves.
    int16_t id;
    int16_t width, height;
  } rows[] = {{17385, 300, 500}, {17384, 800, 1400}, {1, 850, 1100}, {2, 400, 600}, {3, 200, 700}, {4, 800, 1400}};
  for (const Row& r : rows) {
    pool->AddChild(new GMedia(RWCString("M"), GPoint16{r.width, r.height}, GPoint16{r.width, r.height}, GPoint16{0, 0},
                              0, r.id, 100, 100));
  }
  device_.GetPrinterAttributes()->AddChild(pool);
  int32_t counter = 0;
  EXPECT_EQ(device_.EnumMedia(nullptr, nullptr, 0, 100, 0, 1, &counter), kEnumMatched);
  // Counted are both limit rows, id 2 (400 x 600) and id 4 (800 x 1400, exactly on the upper
  // bound). Id 1 is too wide at 850 and id 3 too narrow at 200, though their heights fit.
  EXPECT_EQ(counter, 4) << "the two limits, 400 x 600 and 800 x 1400, bounds included";
  counter = 0;
  device_.EnumMedia(nullptr, nullptr, 0, 100, 0, 0, &counter);
  // With the last flag 0 the limits are not applied and all six rows count.
  EXPECT_EQ(counter, 6);
  // Cleared before each walk, so that the 6 left by the previous one cannot hide what this one
  // counted.
  counter = 0;
  EXPECT_EQ(device_.EnumMedia(nullptr, nullptr, 0, 100, 1, 0, &counter), kEnumNoMatch) << "no form map";
  EXPECT_EQ(counter, 0);
}

}  // namespace
