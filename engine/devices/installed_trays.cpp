// Which trays the printer's configuration has.
#include "engine/devices/installed_trays.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/devices/device_help.h"

bool IsUninstalledTray(const MPersistentObject* printerAttributes, int16_t id) {
  bool installed = false;
  bool missing = false;
  deviceutil::ForEachChild(
      printerAttributes ? printerAttributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
      [&](MPersistentObject* child) {
        const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
        if (!unit || unit->GetKind() != kInputUnit) return true;
        deviceutil::ForEachChild(unit, [&](MPersistentObject* entry) {
          const GTray* tray = DynCast<GTray>(entry);
          if (tray && tray->GetId() == id) (unit->IsInstalled() ? installed : missing) = true;
          return true;
        });
        return true;
      });
  return missing && !installed;
}
