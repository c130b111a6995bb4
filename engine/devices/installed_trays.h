// Which trays the printer's configuration has: an application's DEVMODE or a stored setting may
// name a tray of an accessory the printer lacks.
#pragma once

#include <cstdint>

class MPersistentObject;

// The warning of a job or DEVMODE whose source names a tray the printer lacks.
constexpr int kErrorSourceNotInstalled = 641;

// Whether the tray id belongs to an input unit of the printer attributes that is not installed,
// and to none that is.  Ids no unit holds (selection by paper type, the form source) are the
// printer's own and answer false.
bool IsUninstalledTray(const MPersistentObject* printerAttributes, int16_t id);
