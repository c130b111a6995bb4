// UI_CONFIGTOSETTINGS: what configuration discovery found out about the printer (the printer
// attributes' item 228) goes into the printer-wide settings (item 365) that the pages show.
#include "ui/pages/module/built_in_module.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/configuration.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"

namespace {

namespace discovery = keys::discovery;
namespace options = keys::options;
namespace pages = keys::pages;
namespace printer = keys::printer;

// Discovery has run to the end.
constexpr int16_t kDiscoveryCompleted = 2;
// The optional input unit stored under another name: the two are one unit to the pages.
constexpr const char* kSecondFeederName = "Z9004";
// A unit found as Z9002 is written to the settings as Z9001.
constexpr const char* kAliasedInputName = "Z9002";
constexpr const char* kAliasedInputStoredAs = "Z9001";
// Bins of an output unit that the pages list by name.
constexpr int16_t kFirstListedBin = 4;
// Both ends of the range count, so bins 4 and 17 are listed and bin 18 is not.
constexpr int16_t kLastListedBin = 17;

// A direct child: a deeper item with the same key belongs to something else.
MPersistentObject* ChildByKey(const MPersistentObject* parent, int32_t key) {
  MPersistentObject* found = nullptr;
  deviceutil::ForEachChild(parent, [&](MPersistentObject* child) {
    if (child->GetKey() == key) found = child;
    // Answers false once a child matches, which ends the walk at the first match.
    return found == nullptr;
  });
  return found;
}

// Null both when no direct child has the key and when the child is of another type, so callers
// need a single check.
template <class T>
T* Child(const MPersistentObject* parent, int32_t key) {
  return DynCast<T>(ChildByKey(parent, key));
}

// Absent on either side: nothing happens.
void SetValue(const MPersistentObject* settings, int32_t key, int16_t value) {
  if (auto* target = Child<GValueAttribute>(settings, key)) target->SetValue(value);
}

// A missing source leaves the setting at its old value instead of resetting it.
void CopyValue(const MPersistentObject* found, int32_t from, const MPersistentObject* settings, int32_t to) {
  if (auto* source = Child<GValueAttribute>(found, from)) SetValue(settings, to, source->GetValue());
}

void SetString(const MPersistentObject* settings, int32_t key, const RWCString& text) {
  if (auto* target = Child<GStringAttribute>(settings, key)) target->SetValue(text);
}

// A missing attribute counts as empty too.
bool StringIsEmpty(const MPersistentObject* settings, int32_t key) {
  auto* text = Child<GStringAttribute>(settings, key);
  return text == nullptr || text->GetValue().std().empty();
}

// Rebuilds the name list from scratch, so bins of a previously selected output unit do not linger.
// Bins outside the listed range are passed over.
void ListOutputBins(const GPaperHandlingDevice& unit, MPersistentObject* names) {
  if (names == nullptr) return;
  names->Clear();
  deviceutil::ForEachChild(&unit, [&](MPersistentObject* child) {
    const GBin* bin = DynCast<GBin>(child);
    if (bin != nullptr && bin->GetId() >= kFirstListedBin && bin->GetId() <= kLastListedBin) {
      names->AddChild(new GStringAttribute(bin->GetName(), 0));
    }
    return true;
  });
}

// Sorts one paper-handling unit into the settings. A standard unit contributes at most its
// configuration id, and an optional one counts only when installed. The output unit and the
// optional source are each first come, first served: a filled string means an earlier unit took
// the place, which is why the caller empties both strings before the walk.
void TakeUnit(const GPaperHandlingDevice& unit, const MPersistentObject* settings) {
  if (!unit.IsOptional()) {
    // With a single configuration there is nothing to tell apart, so the setting stays as it was.
    if (unit.GetConfigurationCount() > 1) {
      SetValue(settings, pages::kStandardInputConfiguration, int16_t(unit.GetConfigurationId()));
    }
    return;
  }
  if (!unit.IsInstalled()) return;
  const RWCString name = unit.GetName();
  if (unit.GetKind() == kOutputUnit) {
    // A later output unit must not replace the name, since the configuration id and bin names
    // stored with it belong to the first one.
    if (!StringIsEmpty(settings, options::kSelectedOutputUnit)) return;
    SetString(settings, options::kSelectedOutputUnit, name);
    SetValue(settings, printer::kSelectedOutputConfiguration, int16_t(unit.GetConfigurationId()));
    ListOutputBins(unit, ChildByKey(settings, pages::kOutputBinNames));
    return;
  }
  // Handled before the optional source and returned from early, so this feeder never takes the
  // place of another optional input unit.
  if (name.std() == kSecondFeederName) {
    SetValue(settings, pages::kSecondFeeder, 1);
    return;
  }
  if (!StringIsEmpty(settings, options::kOptionalSource)) return;
  SetString(settings, options::kOptionalSource,
            name.std() == kAliasedInputName ? RWCString(kAliasedInputStoredAs) : name);
}

}  // namespace

// Locates the discovered items under the printer peripheral's configuration and the printer-wide
// options in the settings, then copies from the first to the second. Every path returns 0, so the
// result does not tell the caller whether anything was copied.
extern "C" uint16_t UI_CONFIGTOSETTINGS(GUIData* data) {
  if (data == nullptr || data->settings == nullptr) return 0;
  auto* tree = DynCast<GPeripheral>(data->configuration);
  auto* printerPeripheral =
      tree != nullptr ? DynCast<GPeripheral>(tree->FindByKey(keys::peripherals::kPrinter)) : nullptr;
  MPersistentObject* attributes =
      printerPeripheral != nullptr ? static_cast<MPersistentObject*>(printerPeripheral->GetConfiguration()) : nullptr;
  MPersistentObject* found = attributes != nullptr ? attributes->FindByKey(printer::kDeviceSettings) : nullptr;
  MPersistentObject* settings = data->settings->FindByKey(keys::settings::kPrinterOptions);
  if (found == nullptr || settings == nullptr) return 0;

  // Copied before the completion check, so the pages also see the status of a discovery that has
  // not finished.
  CopyValue(found, discovery::kStatus, settings, pages::kAutoConfiguration);
  auto* status = Child<GValueAttribute>(found, discovery::kStatus);
  // Without a completed discovery the remaining settings keep their earlier values, rather than
  // being overwritten from partial findings.
  if (status == nullptr || status->GetValue() != kDiscoveryCompleted) return 0;

  if (auto* memory = Child<GRangeAttribute>(found, printer::kMemoryRange)) {
    SetValue(settings, options::kBaseMemory, memory->GetValue());
  }
  CopyValue(found, options::kPrinterDuplexes, settings, options::kDuplexUnit);
  CopyValue(found, printer::kCollationSupported, settings, options::kCollation);
  if (MPersistentObject* mediaNames = ChildByKey(found, discovery::kMediaNames)) {
    static_cast<void>(settings->ReplaceDescendantByKey(discovery::kMediaNames, mediaNames));  // absent: skipped
  }
  if (auto* disks = Child<GValueAttribute>(found, discovery::kDisks)) {
    // Reduces the number of disks to a yes or no: 0 disks store 0, and 1 or 3 disks both store 1.
    SetValue(settings, pages::kJobStorage, disks->GetValue() > 0 ? 1 : 0);
  }

  // Emptied first because TakeUnit fills these strings only when they are empty; without this,
  // units from an earlier run would block the new ones. The second feeder is zeroed for a similar
  // reason: TakeUnit only ever sets it to 1, so a removed feeder would otherwise stay recorded.
  SetString(settings, options::kOptionalSource, RWCString());
  SetString(settings, options::kSelectedOutputUnit, RWCString());
  SetValue(settings, pages::kSecondFeeder, 0);
  deviceutil::ForEachChild(ChildByKey(found, printer::kPaperHandlingDevices), [&](MPersistentObject* child) {
    if (const auto* unit = DynCast<GPaperHandlingDevice>(child)) TakeUnit(*unit, settings);
    // Always goes on, since several units can each supply a different setting.
    return true;
  });

  CopyValue(found, discovery::kHeldJobs, settings, pages::kJobStorageOption);
  return 0;
}
