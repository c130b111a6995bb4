// The shared features: the duplex binding relative to the orientation, the per-tray paper size
// check, copies within their range, and the option-number tables.
#include "ui/pages/framework/feature.h"
#include "engine/core/code_list.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/range_attribute.h"
#include "engine/core/tray.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace contexttest {
namespace {

// Checks the shared features against settings and capabilities that the tests build as attribute
// trees. For duplex, a stored mode is written through the settings cursor, read through the
// feature, and set again through the feature to see that the same stored mode results. For paper
// sizes, restriction lists and units with trays are added to the device's capabilities step by
// step, and the answer for single size codes is asked after each step. The string tables are plain
// functions and need no context, while the tray numbers need one made after the device got its
// map.
class FeatureTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // The first argument is the value and the second the key: booklet starts at 0, ready for the
    // test that switches it on and expects duplex to switch it off.
    settings_->AddChild(new GValueAttribute(0, keys::document::kBooklet));
  }
  // Replaces the orientation instead of adding a second one under the same key. With nullopt the
  // old attribute is removed and nothing put in its place, which gives the case of settings
  // without an orientation.
  void SetOrientation(std::optional<int16_t> angle) {
    delete settings_->RemoveDescendantByKey(keys::document::kOrientation);
    if (angle) settings_->AddChild(new GValueAttribute(*angle, keys::document::kOrientation));
  }
};

TEST_F(FeatureTest, DuplexBindingIsSeenRelativeToTheOrientation) {
  struct Case {
    std::optional<int16_t> angle;
    bool upright;
  };
  // Angles 0 and 180 count as upright, and so does a missing orientation; 90 and 270 do not.
  const Case cases[] = {{0, true}, {90, false}, {180, true}, {270, false}, {std::nullopt, true}};
  GDuplexBindingFeature feature(context_.get());
  for (const Case& c : cases) {
    // The trace shows -1 for the missing orientation.
    SCOPED_TRACE(c.angle ? *c.angle : -1);
    SetOrientation(c.angle);
    // Stored mode -> shown mode.
    const int16_t shown[][2] = {
        {0, 0}, {1, c.upright ? int16_t(2) : int16_t(1)}, {2, c.upright ? int16_t(1) : int16_t(2)}, {3, 3}};
    // Upright, a stored 1 is shown as 2 and a stored 2 as 1; at 90 or 270 degrees both keep their
    // number. 0 and 3 are never swapped. Because the swap is its own inverse, setting the shown
    // value must restore the stored one.
    for (const auto& pair : shown) {
      context_->GetSettingsCursor().SetValue(keys::document::kDuplex, pair[0]);
      EXPECT_EQ(feature.GetValue(), pair[1]) << "stored " << pair[0];
      // The setter answers 1 even though the mode it stores is already there.
      EXPECT_EQ(feature.SetValue(pair[1]), 1);
      EXPECT_EQ(Value(keys::document::kDuplex), pair[0]) << "shown " << pair[1] << " is stored back as it was";
    }
  }
}

TEST_F(FeatureTest, DuplexOffAlsoSwitchesBookletOff) {
  GDuplexBindingFeature feature(context_.get());
  context_->GetSettingsCursor().SetValue(keys::document::kBooklet, 3);
  context_->GetSettingsCursor().SetValue(keys::document::kDuplex, 1);
  // Opened after both writes above, so they do not count as changes in this bracket.
  context_->BeginUpdate(nullptr);
  EXPECT_EQ(feature.IsChanged(), 0);
  feature.SetValue(0);
  EXPECT_EQ(Value(keys::document::kBooklet), 0);
  EXPECT_EQ(Value(keys::document::kDuplex), 0);
  EXPECT_EQ(feature.IsChanged(), 1);

  // This nests a second bracket in the open one, and the two EndUpdate calls close both. The next
  // BeginUpdate is then an outermost one with no recorded changes, so the booklet write alone
  // accounts for IsChanged.
  context_->BeginUpdate(nullptr);
  context_->EndUpdate();
  context_->EndUpdate();
  context_->BeginUpdate(nullptr);
  context_->GetSettingsCursor().SetValue(keys::document::kBooklet, 2);
  EXPECT_EQ(feature.IsChanged(), 1) << "a booklet change counts too";
  context_->EndUpdate();

  EXPECT_EQ(feature.GetState(), 0);
  // The state is the value kept under this UI-state key, passed on as it is: 2 in, 2 out.
  context_->GetUIStateCursor().SetValue(UIStateKey(kUIStateDuplexBinding), 2);
  EXPECT_EQ(feature.GetState(), 2);
}

TEST_F(FeatureTest, CopiesReadTheirRangeFromTheCapabilities) {
  GRangeSettingFeature copies(context_.get(), keys::job::kCopies, keys::printer::kMaxCopies);
  EXPECT_EQ(copies.GetRangeMax(), 0) << "a missing range reads 0 for its maximum too";
  EXPECT_EQ(copies.GetRangeMin(), 0);
  // The first three numbers are minimum 1, maximum 999 and step 1, as the getters below read them.
  device_.Capabilities()->AddChild(new GRangeAttribute(1, 999, 1, 1, keys::printer::kMaxCopies));
  EXPECT_EQ(copies.GetRangeMax(), 999);
  EXPECT_EQ(copies.GetRangeMin(), 1);
  EXPECT_EQ(copies.GetRangeStep(), 1);
  EXPECT_EQ(copies.GetValue(), 0) << "no copies setting";
  // Without a copies attribute there is nothing to write to, so the setter answers 0.
  EXPECT_EQ(copies.SetValue(3), 0);
}

TEST_F(FeatureTest, AccessIsTheBlocksLowTwoBits) {
  GSettingFeature feature(context_.get(), 260);
  // Only the two low bits are kept: 0xFF & 3 is 3.
  data_.access = 0xFF;
  EXPECT_EQ(feature.GetAccess(), 3u);
  data_.access = kUIAccessReadOnly;
  EXPECT_EQ(feature.GetAccess(), 1u);
}

// Builds the two trees the size check brings together: units that hold trays, and restriction
// lists. They meet in the number 6, which is the id of Tray 1 and also the id given to the list.
// AddUnits must run before AddUnit, because units_ is null until then.
class TraySizeTest : public ContextTest {
 protected:
  // An input unit holding Tray 1 (id 6); optional and not installed when asked.
  void AddUnit(bool installed, int32_t kind = kInputUnit) {
    auto* unit = new GPaperHandlingDevice(RWCString("Unit"), kind, 1, installed ? 1 : 0, 0, 0);
    auto* trays = new GAttributeComposite(0);
    trays->AddChild(new GTray(RWCString("Tray 1"), 6));
    unit->AddConfiguration(1, trays);
    units_->AddChild(unit);
  }
  // An empty set of codes still adds a list for tray 6, which is a different case from having no
  // lists at all.
  void AddLists(std::initializer_list<int16_t> codes) {
    auto* lists = new GAttributeComposite(978);
    auto* list = new GOptMediaComposite(6, 0);
    for (int16_t code : codes) list->AddEntry(code);
    lists->AddChild(list);
    device_.Capabilities()->AddChild(lists);
  }
  void AddUnits() {
    units_ = new GAttributeComposite(90);
    device_.Capabilities()->AddChild(units_);
  }
  // A new feature is made for each question, so it works on the capabilities as they are at that
  // moment.
  int Allowed(int16_t code) { return GTraySizeSupport(context_.get()).IsPaperSizeAllowed(code); }

  GAttributeComposite* units_ = nullptr;
};

TEST_F(TraySizeTest, NoRestrictionListsAllowEverySize) {
  EXPECT_EQ(Allowed(23), 1);
  EXPECT_EQ(Allowed(0x4001), 1);
}

TEST_F(TraySizeTest, ListsWithoutUnitsAllowNothing) {
  AddLists({1, 23});
  EXPECT_EQ(Allowed(1), 0);
}

TEST_F(TraySizeTest, InstalledInputTraysDecide) {
  // Units add up over this test: first one not installed, then an installed output unit, then an
  // installed input unit. Only the third makes a listed size allowed.
  AddLists({1, 23});
  AddUnits();
  AddUnit(false);
  EXPECT_EQ(Allowed(1), 0) << "the tray is not installed";
  EXPECT_EQ(Allowed(0x4001), 0) << "custom code, tray not installed";
  AddUnit(true, kOutputUnit);
  EXPECT_EQ(Allowed(1), 0) << "not an input unit";
  AddUnit(true);
  EXPECT_EQ(Allowed(1), 1);
  EXPECT_EQ(Allowed(23), 1);
  EXPECT_EQ(Allowed(2), 0) << "not in the list";
  EXPECT_EQ(Allowed(0x4001), 1) << "custom codes pass a non-empty list";
}

TEST_F(TraySizeTest, AnEmptyListAllowsNothingNotEvenCustomSizes) {
  AddLists({});
  AddUnits();
  AddUnit(true);
  EXPECT_EQ(Allowed(1), 0);
  EXPECT_EQ(Allowed(0x4001), 0);
}

TEST(StringIdTables, NumbersMapToTheirStringsAndOthersToNone) {
  struct Case {
    uint16_t (*table)(uint16_t);
    uint16_t number;
    uint16_t id;
  };
  // 0xFFFF means no string. The ids do not always follow the numbers: accessory 3 gives 11159 but
  // 5 gives 11157, and binding 8 gives 11040 but 9 gives 13524. An offset from the first id would
  // therefore not do.
  const Case cases[] = {
      {PrinterModelStringId, 7, 13000},     {PrinterModelStringId, 8, 13001},    {PrinterModelStringId, 12, 13005},
      {PrinterModelStringId, 6, 0xFFFF},    {PrinterModelStringId, 13, 0xFFFF},  {OutputAccessoryStringId, 0, 11150},
      {OutputAccessoryStringId, 1, 0xFFFF}, {OutputAccessoryStringId, 2, 11155}, {OutputAccessoryStringId, 3, 11159},
      {OutputAccessoryStringId, 4, 11158},  {OutputAccessoryStringId, 5, 11157}, {OutputAccessoryStringId, 6, 0xFFFF},
      {ResolutionStringId, 0, 12120},       {ResolutionStringId, 3, 12123},      {ResolutionStringId, 4, 12130},
      {ResolutionStringId, 6, 12132},       {ResolutionStringId, 7, 0xFFFF},     {BookletBindingStringId, 0, 11032},
      {BookletBindingStringId, 8, 11040},   {BookletBindingStringId, 9, 13524},  {BookletBindingStringId, 11, 13625},
      {BookletBindingStringId, 13, 13623},  {BookletBindingStringId, 14, 13624}, {BookletBindingStringId, 15, 0xFFFF},
      {PageOrderStringId, 0, 11047},        {PageOrderStringId, 3, 11050},       {PageOrderStringId, 4, 0xFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table(c.number), c.id) << c.number;
}

TEST_F(ContextTest, OSTrayNumbersComeFromTheTrayMap) {
  auto* map = new GResourceMappingList(84);
  // The first number is the answer expected for the tray given as the last: 6 leads to 258. Tray 8
  // has no entry and gets kNoOSTrayNumber.
  map->AddMapping(new GResourceMapping(258, 0, 6));
  map->AddMapping(new GResourceMapping(259, 0, 7));
  device_.SetOSTrayMap(map);
  // The context must be made after SetOSTrayMap; the fixture's own context was made earlier and
  // finds no numbers.
  GUIContext context(&data_);
  EXPECT_EQ(OSTrayNumber(&context, 6), 258);
  EXPECT_EQ(OSTrayNumber(&context, 7), 259);
  EXPECT_EQ(OSTrayNumber(&context, 8), kNoOSTrayNumber);
  EXPECT_EQ(OSTrayNumber(context_.get(), 6), kNoOSTrayNumber) << "made before the device had a map";
}

}  // namespace
}  // namespace contexttest
