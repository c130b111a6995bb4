// Paper-handling units of extensions.
#include "engine/core/extension_units.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Tray ids 28 to 47 and bin ids 41 to 70 overlap from 41 to 47, so an id alone does not tell a
// tray from a bin; the unit's kind does.
constexpr int16_t kTrayIdBase = 28;
constexpr int16_t kLastExtensionTrayId = 47;
constexpr int16_t kBinIdBase = 41;
constexpr int16_t kLastExtensionBinId = 70;

GPaperHandlingDevice* newUnit(const char* name, int32_t kind) {
  // The unit has to come out optional, because unitsNamed matches optional units only and removal
  // would otherwise never find it.
  return new GPaperHandlingDevice(RWCString(name), kind, 1, 1, 0, 0);
}

// Input and output units of the list with the name, optional ones only.
std::vector<GPaperHandlingDevice*> unitsNamed(MPersistentObject* list, int32_t kind, const char* name) {
  // The matches are gathered first and removed by the caller afterwards, so the list does not
  // change under its iterator.
  std::vector<GPaperHandlingDevice*> found;
  std::unique_ptr<MPersistentIterator> it(list->CreateIterator());
  while (it && it->Next()) {
    GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(it->Current());
    // A unit of the same name that is not optional, or is of the other kind, stays in the list.
    if (unit && unit->GetKind() == kind && unit->IsOptional() && unit->GetName() == RWCString(name)) {
      found.push_back(unit);
    }
  }
  return found;
}

int removeUnits(MPersistentObject* list, int32_t kind, const GExtensionUnitName* names, uint32_t count) {
  if (!list || !names) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!names[i].name) continue;
    // RemoveDescendant detaches the unit and the delete frees it. Units sharing a name all go at
    // once; a name given twice finds nothing the second time.
    for (GPaperHandlingDevice* unit : unitsNamed(list, kind, names[i].name)) delete list->RemoveDescendant(unit);
  }
  return 0;
}

}  // namespace

int AddExtensionTrays(MPersistentObject* list, const GExtensionTrayRecord* records, uint32_t count) {
  if (!list || !records) return 0;
  for (uint32_t r = 0; r < count; ++r) {
    const GExtensionTrayRecord& record = records[r];
    GPaperHandlingDevice* unit = newUnit(record.name, kInputUnit);
    GAttributeComposite* trays = new GAttributeComposite(0);
    // A record without items still yields a unit, with an empty composite as its configuration 0.
    for (uint16_t i = 0; record.items && i < record.count; ++i) {
      const GExtensionTrayItem& item = record.items[i];
      int16_t id = static_cast<int16_t>(item.number + kTrayIdBase);
      // Number 19 gives id 47 and is kept; 20 gives 48 and is passed over, while later items are
      // still tried.
      if (id > kLastExtensionTrayId) continue;
      trays->AddChild(new GTray(0, RWCString(item.name), id, 0, 0, -1, -1, nullptr, item.name, nullptr,
                                keys::paperunit::kExtensionTray));
    }
    unit->AddConfiguration(0, trays);
    list->AddChild(unit);
  }
  return 0;
}

int AddExtensionBins(MPersistentObject* list, const GExtensionBinRecord* records, uint32_t count) {
  if (!list || !records) return 0;
  for (uint32_t r = 0; r < count; ++r) {
    const GExtensionBinRecord& record = records[r];
    GPaperHandlingDevice* unit = newUnit(record.name, kOutputUnit);
    GAttributeComposite* bins = new GAttributeComposite(0);
    for (uint16_t i = 0; record.items && i < record.count; ++i) {
      const GExtensionBinItem& item = record.items[i];
      int16_t id = static_cast<int16_t>(item.number + kBinIdBase);
      // Number 29 gives id 70 and is kept; 30 gives 71 and is left out without failing the call.
      if (id > kLastExtensionBinId) continue;
      bins->AddChild(new GBin(0, RWCString(item.name), id, 0, 0, -1, -1, 0, 0, item.name, nullptr,
                              keys::paperunit::kExtensionBin));
    }
    unit->AddConfiguration(0, bins);
    list->AddChild(unit);
  }
  return 0;
}

int RemoveExtensionTrays(MPersistentObject* list, const GExtensionUnitName* names, uint32_t count) {
  return removeUnits(list, kInputUnit, names, count);
}

int RemoveExtensionBins(MPersistentObject* list, const GExtensionUnitName* names, uint32_t count) {
  return removeUnits(list, kOutputUnit, names, count);
}
