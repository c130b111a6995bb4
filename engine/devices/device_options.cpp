// The device base's stored set-up: the printer options kept with the job settings, the tray
// and bin objects kept in printer data, the optional units they select, and the data file's
// own values that a device moving to another printer goes back to.
#include "engine/devices/device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"

#include <memory>

using deviceutil::DeleteUnheld;
using deviceutil::ForEachChild;

namespace {

// Stored selections of the optional paper-handling units: the input unit's name, the output
// unit's name and the configuration of the output unit.
// The configuration sets of the generator and the PJL writer.

// A list of copies of the mappings (a deep copy of the list would be refused its children).
GResourceMappingList* CopyMappings(const GResourceMappingList& list) {
  // The copy keeps the list's key. Children that are not mappings are left out.
  GResourceMappingList* copy = new GResourceMappingList(list.GetKey());
  ForEachChild(&list, [&](MPersistentObject* child) {
    if (const GResourceMapping* mapping = DynCast<GResourceMapping>(child)) {
      GResourceMapping* own = new GResourceMapping(*mapping);
      // The list owns what it takes; a mapping it refuses still belongs to this function and is
      // deleted here.
      if (!copy->AddMapping(own)) delete own;
    }
    return true;
  });
  return copy;
}

// Stored option -> device setting.
struct OptionCopy {
  // The source key is looked up in the stored options, the target key in each of the sets that
  // OptionSets gives. The two are equal where an option goes by the same key in both places.
  int32_t source;
  int32_t target;
};
// TakeSnapshot walks the same table, so a row added here is also recorded and put back. The memory
// range row is the one CopyStoredOptions creates in the device settings when it is missing there.
constexpr OptionCopy kOptionCopies[] = {{keys::options::kBaseMemory, keys::printer::kMemoryRange},
                                        {keys::options::kMemoryKB, keys::options::kMemory},
                                        {keys::options::kOption1001, keys::options::kSetting1002},
                                        {keys::options::kDuplexUnit, keys::options::kPrinterDuplexes},
                                        {keys::options::kManualDuplex, keys::options::kManualDuplex},
                                        {keys::options::kCollation, keys::printer::kCollationSupported},
                                        {keys::options::kStapler, keys::options::kStapler},
                                        {keys::pages::kJobStorage, keys::discovery::kDisks},
                                        {keys::options::kFontDimm, keys::options::kFontDimm},
                                        {keys::discovery::kHeldJobs, keys::discovery::kHeldJobs},
                                        {keys::options::kLargePaperScaling, keys::options::kLargePaperScaling}};

// Reads a number from any of the three numeric kinds, widened to 32 bits. On false the number is
// left as it was.
bool NumberOf(const MPersistentObject* object, int32_t& number) {
  if (const GValueAttribute* value = DynCast<GValueAttribute>(object)) {
    number = value->GetValue();
  } else if (const GRangeAttribute* range = DynCast<GRangeAttribute>(object)) {
    number = range->GetValue();
  } else if (const GValue32Attribute* wide = DynCast<GValue32Attribute>(object)) {
    number = wide->GetValue();
  } else {
    return false;
  }
  return true;
}

// Copies the value across attribute kinds (a stored value may feed a range); the target keeps
// its own key and bounds.  False when the two hold no common kind of value.
bool CopyValue(const MPersistentObject* source, MPersistentObject* target) {
  // Text goes only to text: a text target refuses a numeric source here, and a numeric target
  // refuses a text source because NumberOf finds no number in it.
  const GStringAttribute* text = DynCast<GStringAttribute>(source);
  if (GStringAttribute* targetText = DynCast<GStringAttribute>(target)) {
    if (!text) return false;
    targetText->SetValue(text->GetValue());
    return true;
  }
  int32_t number = 0;
  if (!NumberOf(source, number)) return false;
  if (GValueAttribute* value = DynCast<GValueAttribute>(target)) {
    // The plain value and the range take 16 bits, so only numbers in -32768..32767 arrive
    // unchanged; the 32-bit kind below takes the number whole.
    value->SetValue(static_cast<int16_t>(number));
  } else if (GRangeAttribute* range = DynCast<GRangeAttribute>(target)) {
    range->SetValue(static_cast<int16_t>(number));
  } else if (GValue32Attribute* wide = DynCast<GValue32Attribute>(target)) {
    wide->SetValue(number);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Replaces the options held in the job settings by those in the current printer's data. The old
// ones go first, so a printer with nothing stored ends up with no options instead of the previous
// printer's.
void GDevice::ReloadStoredOptions() {
  if (!jobSettings_) return;
  DeleteUnheld(jobSettings_->RemoveDescendantByKey(keys::settings::kPrinterOptions));
  MPersistentObject* stored = LoadPersistentObject(RWWString(u"365"));
  if (!stored) return;
  // StoredOptions finds the options by this key, whatever key the object was stored with.
  stored->SetKey(keys::settings::kPrinterOptions);
  jobSettings_->AddChild(stored);
}

// Records the data file's version of an item before a stored object takes its place. A pair of key
// and container is recorded once: on a second load the container already holds the stored object,
// which must not pass for the original.
void GDevice::KeepOriginal(int32_t itemKey, MPersistentObject* container) {
  for (int i = 0; i < originalCount_; ++i) {
    if (originals_[i].key == itemKey && originals_[i].container == container) return;
  }
  // There are three slots, one for each InstallStored call of LoadStoredObjects; with all of them
  // taken, a further pair is not recorded.
  if (originalCount_ >= static_cast<int>(sizeof(originals_) / sizeof(originals_[0]))) return;
  MPersistentObject* item = container->FindByKey(itemKey);
  // The container is kept as a plain pointer, so the records must be dropped before a container
  // they name is deleted.
  originals_[originalCount_++] = Original{itemKey, container, item ? item->DeepCopy() : nullptr};
}

// Puts items back before option values and unit states: RestoreSnapshot looks for the units in the
// tree, so the data file's bin pool has to be there again by then. The records stay until
// DropOriginals.
void GDevice::RestoreOriginals() {
  for (int i = 0; i < originalCount_; ++i) {
    Original& original = originals_[i];
    if (original.copy) original.container->ReplaceDescendantByKey(original.key, original.copy);
  }
  // SetOSTrayMap takes ownership of what it gets, so it is given a fresh copy and the kept
  // original can serve again.
  if (originalOSTrayMap_) SetOSTrayMap(CopyMappings(*originalOSTrayMap_));
  RestoreSnapshot();
}

// Forgets everything recorded. Clearing the flag lets the next TakeSnapshot record anew, and
// clearing the option records lets go of the sets they hold.
void GDevice::DropOriginals() {
  for (int i = 0; i < originalCount_; ++i) DeleteUnheld(originals_[i].copy);
  originalCount_ = 0;
  for (OptionOriginal& original : optionOriginals_) DeleteUnheld(original.copy);
  optionOriginals_.clear();
  unitOriginals_.clear();
  snapshotTaken_ = false;
  DeleteUnheld(originalOSTrayMap_);
  originalOSTrayMap_ = nullptr;
}

// Answers 1 when the stored object was installed, 0 when there is no container or nothing is
// stored under the name.
int GDevice::InstallStored(const char16_t* name, int32_t itemKey, MPersistentObject* container) {
  if (!container) return 0;
  std::unique_ptr<MPersistentObject> stored(LoadPersistentObject(RWWString(name)));
  if (!stored) return 0;
  // Must come before the replacement, which would otherwise destroy the only copy of the data
  // file's item.
  KeepOriginal(itemKey, container);
  // On this path the stored object stays with the unique_ptr and is deleted on return; only the
  // AddChild path below hands it over.
  if (container->ReplaceDescendantByKey(itemKey, stored.get())) return 1;
  // An item the data file lacks is taken as it was stored.
  stored->SetKey(itemKey);
  container->AddChild(stored.release());
  return 1;
}

// Finds the set that already carries a PJL bin map, the PJL writer's before the generator's, so
// that a stored map replaces the one in use. Otherwise the printer attributes are the holder; if
// they are null too, InstallStored answers 0.
MPersistentObject* GDevice::PjlBinMapHolder() const {
  for (int32_t key : {keys::peripherals::kPjlWriter, keys::peripherals::kGenerator}) {
    GPeripheral* peripheral = configuration_ ? DynCast<GPeripheral>(configuration_->FindByKey(key)) : nullptr;
    MPersistentObject* set = peripheral ? static_cast<MPersistentObject*>(peripheral->GetConfiguration()) : nullptr;
    if (set && set->FindByKey(keys::printer::kPjlBinMap)) return set;
  }
  return GetPrinterAttributes();
}

// Accepts either the options object itself or settings that contain it; null stands for the job
// settings. Null is answered when there are no settings or no options in them.
MPersistentObject* GDevice::StoredOptions(GAttributeComposite* settings) const {
  MPersistentObject* from = settings ? settings : jobSettings_;
  if (!from) return nullptr;
  return from->GetKey() == keys::settings::kPrinterOptions ? from : from->FindByKey(keys::settings::kPrinterOptions);
}

// Fills all three entries and answers 3 even when some are null, so callers test each one. The
// order counts: CopyStoredOptions relies on the device settings being entry 0.
int GDevice::OptionSets(MPersistentObject* (&sets)[3]) const {
  MPersistentObject* attributes = GetPrinterAttributes();
  sets[0] = attributes ? attributes->FindByKey(keys::printer::kDeviceSettings) : nullptr;
  int count = 1;
  for (int32_t key : {keys::peripherals::kGenerator, keys::peripherals::kPjlWriter}) {
    GPeripheral* peripheral = configuration_ ? DynCast<GPeripheral>(configuration_->FindByKey(key)) : nullptr;
    sets[count++] = peripheral ? static_cast<MPersistentObject*>(peripheral->GetConfiguration()) : nullptr;
  }
  return count;
}

// Works once until DropOriginals, since after the first load the sets hold stored values and no
// longer the data file's.
void GDevice::TakeSnapshot() {
  if (snapshotTaken_) return;
  snapshotTaken_ = true;
  MPersistentObject* sets[3] = {};
  const int count = OptionSets(sets);
  for (int i = 0; i < count; ++i) {
    if (!sets[i]) continue;
    for (const OptionCopy& copy : kOptionCopies) {
      MPersistentObject* target = sets[i]->FindByKey(copy.target);
      // A record is made for absent values too, with a null copy, so that RestoreSnapshot knows to
      // remove them. With all three sets present the eleven rows give 33 records.
      optionOriginals_.push_back(
          OptionOriginal{GCountedHandle(sets[i]), copy.target, target ? target->DeepCopy() : nullptr});
    }
  }
  MPersistentObject* attributes = GetPrinterAttributes();
  ForEachChild(attributes ? attributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
               [&](MPersistentObject* child) {
                 const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
                 if (unit && unit->IsOptional()) {
                   // Optional units are the ones InstallSelectedUnits changes, so the others need
                   // no record.
                   unitOriginals_.push_back(
                       UnitOriginal{unit->GetName(), unit->GetKind(), unit->IsInstalled(), unit->GetConfigurationId()});
                 }
                 return true;
               });
}

// Brings each recorded value back by one of three ways: remove it if the set had none, replace it
// if it is still there, or add it again if it has gone.
void GDevice::RestoreSnapshot() {
  for (const OptionOriginal& original : optionOriginals_) {
    MPersistentObject* set = original.set.Get();
    if (!original.copy) {
      DeleteUnheld(set->RemoveDescendantByKey(original.key));
    } else if (!set->ReplaceDescendantByKey(original.key, original.copy)) {
      // The set takes ownership of an added child, so it gets a copy and the record keeps its own.
      if (MPersistentObject* copy = original.copy->DeepCopy()) set->AddChild(copy);
    }
  }
  // Units are found by name: a stored bin pool may have replaced the objects seen before.
  MPersistentObject* attributes = GetPrinterAttributes();
  ForEachChild(attributes ? attributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
               [&](MPersistentObject* child) {
                 GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
                 if (!unit || !unit->IsOptional()) return true;
                 for (const UnitOriginal& original : unitOriginals_) {
                   // Name and kind must both agree, so an input and an output unit of the same
                   // name are not confused.
                   if (!(original.name == unit->GetName()) || original.kind != unit->GetKind()) continue;
                   unit->SetInstalled(original.installed);
                   // The unit now in the tree may come from another pool and lack the recorded
                   // configuration; its selection is then left alone.
                   if (unit->HasConfiguration(original.configuration))
                     unit->SelectConfiguration(original.configuration);
                   break;
                 }
                 return true;
               });
}

// Writes each stored option into every set that already has the target value. An option that is
// not stored leaves its targets untouched.
void GDevice::CopyStoredOptions(const MPersistentObject* options) {
  MPersistentObject* attributes = GetPrinterAttributes();
  MPersistentObject* sets[3] = {};
  const int count = OptionSets(sets);
  for (const OptionCopy& copy : kOptionCopies) {
    MPersistentObject* source = options->FindByKey(copy.source);
    if (!source) continue;
    for (int i = 0; i < count; ++i) {
      if (!sets[i]) continue;
      MPersistentObject* target = sets[i]->FindByKey(copy.target);
      if (target) {
        // The answer is not needed: a target of an unlike kind simply keeps its value.
        CopyValue(source, target);
      } else if (copy.target == keys::printer::kMemoryRange && i == 0) {
        // The device settings always carry the memory range that the stored memory sets; it
        // takes the bounds of the printer's own range (or of any source range).
        const GRangeAttribute* bounds = DynCast<GRangeAttribute>(attributes->FindByKey(keys::printer::kMemoryRange));
        // The attributes cannot be null here, because entry 0 was found through them. With no
        // range to take bounds from, the new one runs from 0 to 0x7FFF in steps of 1.
        if (!bounds) bounds = DynCast<GRangeAttribute>(source);
        GRangeAttribute* range = bounds ? new GRangeAttribute(bounds->GetMin(), bounds->GetMax(), bounds->GetStep(),
                                                              bounds->GetValue(), keys::printer::kMemoryRange)
                                        : new GRangeAttribute(0, 0x7FFF, 1, 0, keys::printer::kMemoryRange);
        // A source without a number, such as a text, gives no memory range, and the new object is
        // deleted.
        if (CopyValue(source, range)) {
          sets[i]->AddChild(range);
        } else {
          delete range;
        }
      }
    }
  }
}

// Installs the optional unit whose name was stored and takes out the others of its kind. With
// output units A and B and a stored selection of B, A becomes 0 and B becomes 1; a name that
// matches neither takes out both.
void GDevice::InstallSelectedUnits(const MPersistentObject* options) {
  MPersistentObject* attributes = GetPrinterAttributes();
  const GValueAttribute* configuration =
      DynCast<GValueAttribute>(options->FindByKey(keys::printer::kSelectedOutputConfiguration));
  ForEachChild(attributes ? attributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
               [&](MPersistentObject* child) {
                 GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
                 if (!unit || !unit->IsOptional()) return true;
                 // Every kind other than the output unit follows the input unit's selection.
                 bool output = unit->GetKind() == kOutputUnit;
                 const GStringAttribute* selection = DynCast<GStringAttribute>(
                     options->FindByKey(output ? keys::options::kSelectedOutputUnit : keys::options::kOptionalSource));
                 // Without a stored selection of its kind the unit keeps the data file's state.
                 if (!selection) return true;
                 bool chosen = selection->GetValue() == unit->GetName();
                 unit->SetInstalled(chosen ? 1 : 0);
                 // The stored configuration belongs to the output unit, so a chosen input unit
                 // keeps its own.
                 if (chosen && output && configuration)
                   unit->SelectConfiguration(static_cast<uint16_t>(configuration->GetValue()));
                 return true;
               });
}

// The order matters: the snapshot precedes every change, and the units are selected last. The
// answer counts the pool and the maps, not the options: with just a bin pool and an OS tray map
// stored it is 2, and at most it is 4.
int GDevice::LoadStoredObjects(GAttributeComposite* settings) {
  MPersistentObject* attributes = GetPrinterAttributes();
  TakeSnapshot();
  const MPersistentObject* options = StoredOptions(settings);
  if (options) CopyStoredOptions(options);
  int installed = InstallStored(kStoredBinPoolName, keys::printer::kPaperHandlingDevices, attributes);
  installed += InstallStored(kStoredPdlTrayMapName, keys::printer::kPdlTrayMap, attributes);
  installed += InstallStored(kStoredPjlBinMapName, keys::printer::kPjlBinMap, PjlBinMapHolder());

  std::unique_ptr<MPersistentObject> trayMap(LoadPersistentObject(RWWString(kStoredOSTrayMapName)));
  // An object of another kind is not installed or counted; the unique_ptr deletes it.
  if (trayMap && IsA<GResourceMappingList>(trayMap.get())) {
    // Kept on the first replacement only, so a later load cannot take an installed stored map for
    // the data file's.
    if (!originalOSTrayMap_ && osTrayMap_) originalOSTrayMap_ = CopyMappings(*osTrayMap_);
    SetOSTrayMap(trayMap.release());
    ++installed;
  }
  // Runs after the bin pool is installed, because a stored pool brings its own units and a
  // selection made earlier would be lost with the replaced ones.
  if (options) InstallSelectedUnits(options);
  return installed;
}
