// Paper-handling units that extensions add to and remove from the printer's list of units.
#include "engine/core/extension_units.h"
#include "engine/core/bin.h"
#include "engine/core/composite.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The returned pointers are borrowed from the composite and dangle once it, or the unit concerned,
// is gone. The caller owns the iterator, and Next has to succeed before Current is read, including
// for the first element.
std::vector<MPersistentObject*> members(const MPersistentObject* composite) {
  std::vector<MPersistentObject*> all;
  std::unique_ptr<MPersistentIterator> it(composite->CreateIterator());
  while (it->Next()) all.push_back(it->Current());
  return all;
}

TEST(ExtensionUnits, TraysWithIdsUpTo47) {
  MPersistentComposite list(90);
  // A tray's id is its item number plus 28: 1 gives 29 and 19 gives 47. Item 20 would give 48, so
  // that tray is left out while its unit and the other two trays are still added, and the call
  // answers 0 as usual.
  const GExtensionTrayItem trays[] = {{"Top", 1}, {"Last", 19}, {"Too far", 20}};
  const GExtensionTrayItem more[] = {{"Only", 0}};
  // Each record gives its item count next to a bare pointer, so the count must not exceed the
  // length of the array.
  const GExtensionTrayRecord records[] = {{"Feeder", 3, trays}, {"Second", 1, more}};
  EXPECT_EQ(AddExtensionTrays(&list, records, 2), 0);
  std::vector<MPersistentObject*> units = members(&list);
  ASSERT_EQ(units.size(), 2u);
  GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(units[0]);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetName(), RWCString("Feeder"));
  EXPECT_EQ(unit->GetKind(), kInputUnit);
  EXPECT_EQ(unit->IsOptional(), 1);
  EXPECT_EQ(unit->IsInstalled(), 1);
  GAttributeComposite* configuration = unit->FindConfiguration(0);
  ASSERT_NE(configuration, nullptr);
  std::vector<MPersistentObject*> items = members(configuration);
  ASSERT_EQ(items.size(), 2u);
  const std::vector<std::pair<const char*, int16_t>> expected = {{"Top", 29}, {"Last", 47}};
  for (size_t i = 0; i < items.size(); ++i) {
    GTray* tray = DynCast<GTray>(items[i]);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetName(), RWCString(expected[i].first));
    EXPECT_EQ(tray->GetDisplayString().GetText(), RWCString(expected[i].first));
    EXPECT_EQ(tray->GetId(), expected[i].second);
    EXPECT_EQ(tray->GetCapacity(), -1);
    EXPECT_EQ(tray->GetLevel(), -1);
    EXPECT_EQ(tray->GetKey(), 82);
  }
  EXPECT_EQ(AddExtensionTrays(&list, records, 0), 0);
  EXPECT_EQ(members(&list).size(), 2u);
}

TEST(ExtensionUnits, BinsWithIdsUpTo70) {
  MPersistentComposite list(90);
  // Bins are numbered from 41: item 0 gives 41 and 29 gives 70. Item 30 would give 71 and is
  // dropped without failing the call.
  const GExtensionBinItem bins[] = {{"Face down", 0, 0}, {"Last", 29, 0}, {"Too far", 30, 0}};
  const GExtensionBinRecord record = {"Mailbox", 3, bins};
  EXPECT_EQ(AddExtensionBins(&list, &record, 1), 0);
  std::vector<MPersistentObject*> units = members(&list);
  ASSERT_EQ(units.size(), 1u);
  GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(units[0]);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetKind(), kOutputUnit);
  std::vector<MPersistentObject*> items = members(unit->FindConfiguration(0));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(DynCast<GBin>(items[0])->GetId(), 41);
  EXPECT_EQ(DynCast<GBin>(items[1])->GetId(), 70);
  EXPECT_EQ(items[1]->GetKey(), 91);
}

TEST(ExtensionUnits, RemovalTakesOptionalUnitsOfTheKindByName) {
  MPersistentComposite list(90);
  // Shares its name and kind with the units removed below but is not optional, so only that
  // property protects it.
  list.AddChild(new GPaperHandlingDevice(RWCString("Feeder"), kInputUnit, 0, 1, 0, 0));  // standard: stays
  const GExtensionTrayItem trays[] = {{"Top", 1}};
  // Units with equal names are not merged: the standard unit, three tray units and one bin unit
  // make five.
  const GExtensionTrayRecord trayRecords[] = {{"Feeder", 1, trays}, {"Feeder", 1, trays}, {"Other", 1, trays}};
  ASSERT_EQ(AddExtensionTrays(&list, trayRecords, 3), 0);
  const GExtensionBinItem bins[] = {{"Up", 1, 0}};
  const GExtensionBinRecord binRecord = {"Feeder", 1, bins};
  ASSERT_EQ(AddExtensionBins(&list, &binRecord, 1), 0);
  ASSERT_EQ(members(&list).size(), 5u);

  const GExtensionUnitName names[] = {{"Feeder", 0}, {"Missing", 0}};
  // Both optional input units named Feeder go, so five become three. The output unit with that
  // name stays because its kind differs, and the name that matches nothing does not make the call
  // fail. The remaining units keep their order.
  EXPECT_EQ(RemoveExtensionTrays(&list, names, 2), 0);
  std::vector<MPersistentObject*> left = members(&list);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(DynCast<GPaperHandlingDevice>(left[0])->IsOptional(), 0);
  EXPECT_EQ(DynCast<GPaperHandlingDevice>(left[1])->GetName(), RWCString("Other"));
  EXPECT_EQ(DynCast<GPaperHandlingDevice>(left[2])->GetKind(), kOutputUnit);
  // Only the first name is passed, and it now takes the output unit. The standard Feeder and Other
  // remain.
  EXPECT_EQ(RemoveExtensionBins(&list, names, 1), 0);
  EXPECT_EQ(members(&list).size(), 2u);
}

}  // namespace
