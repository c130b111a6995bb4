// Which trays the printer's configuration has.
#include "engine/devices/installed_trays.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/error_report.h"

namespace {

// Calls `visit(unit, tray)` for each tray of the printer's input units whose id is `id`, until it
// answers false: one id may stand in several units (a standard tray and an accessory's).
template <typename Visit>
void ForEachTrayOfId(const MPersistentObject* printerAttributes, int16_t id, Visit visit) {
  // Shared by both walks: a visitor's false ends the inner walk over the trays and, returned again
  // below, the outer one over the units.
  bool going = true;
  deviceutil::ForEachChild(
      printerAttributes ? printerAttributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
      [&](MPersistentObject* child) {
        const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
        // True only skips this child; the walk goes on to the next unit.
        if (!unit || unit->GetKind() != kInputUnit) return true;
        deviceutil::ForEachChild(unit, [&](MPersistentObject* entry) {
          const GTray* tray = DynCast<GTray>(entry);
          if (tray && tray->GetId() == id) going = visit(*unit, *tray);
          return going;
        });
        return going;
      });
}

}  // namespace

bool IsUninstalledTray(const MPersistentObject* printerAttributes, int16_t id) {
  bool installed = false;
  bool missing = false;
  ForEachTrayOfId(printerAttributes, id, [&](const GPaperHandlingDevice& unit, const GTray&) {
    (unit.IsInstalled() ? installed : missing) = true;
    // Every holder of the id is looked at, since an installed unit may come after a missing one.
    return true;
  });
  // An id held by one missing and one installed unit gives false, and so does an id no unit holds,
  // as both flags stay false.
  return missing && !installed;
}

// Installed or not makes no difference here, since the warning has to name trays of missing units.
// An id 7 that no unit holds gives "tray number 7".
std::string TrayName(const MPersistentObject* printerAttributes, int16_t id) {
  std::string name;
  ForEachTrayOfId(printerAttributes, id, [&](const GPaperHandlingDevice&, const GTray& tray) {
    name = tray.GetDisplayString().GetText().std();
    if (name.empty()) name = tray.GetName().std();
    // A tray with neither text lets the search go on to the next unit with the same id.
    return name.empty();
  });
  return name.empty() ? "tray number " + std::to_string(id) : name;
}

bool MoveFromUninstalledTray(const MPersistentObject* printerAttributes, GValueAttribute* tray, const std::string& what,
                             const char* unit) {
  if (!tray || !IsUninstalledTray(printerAttributes, tray->GetValue())) return false;
  // The text must be built before the tray is changed, because the name is looked up by the old
  // id.
  const std::string text = "the job's " + what + ", " + TrayName(printerAttributes, tray->GetValue()) +
                           ", is not installed in the printer; the printer chooses the tray by paper type";
  ReportError(kSeverityWarning, kErrorSourceNotInstalled, unit, __LINE__, text.c_str());
  tray->SetValue(kTrayByPaperType);
  return true;
}
