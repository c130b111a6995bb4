// Which trays the printer's configuration has: an application's DEVMODE or a stored setting may
// name a tray of an accessory the printer lacks.
#pragma once

#include <cstdint>
#include <string>

class GValueAttribute;
class MPersistentObject;

// The warning of a job or DEVMODE whose source names a tray the printer lacks.
constexpr int kErrorSourceNotInstalled = 641;
// The tray the printer picks by paper type, which feeds what a tray it lacks was asked for.
constexpr int16_t kTrayByPaperType = 19;

// Whether the tray id belongs to an input unit of the printer attributes that is not installed,
// and to none that is.  Ids no unit holds (selection by paper type, the form source) are the
// printer's own and answer false.
bool IsUninstalledTray(const MPersistentObject* printerAttributes, int16_t id);

// The tray as the sheets name it ("Tray 3"): the text its display string carries, else its own
// name, from whichever input unit holds it; an id no unit holds is named by its number.  The
// ids are the driver's own, never shown: the optional 500-sheet tray is id 4 and "Tray 3".
std::string TrayName(const MPersistentObject* printerAttributes, int16_t id);

// The one rule for a tray the printer lacks, whatever names it (a page source, the back cover):
// the tray becomes the one the printer picks by paper type, and the user is told, by a warning
// naming `what` ("paper source") reported for `unit`.  True when the tray was moved.
bool MoveFromUninstalledTray(const MPersistentObject* printerAttributes, GValueAttribute* tray, const std::string& what,
                             const char* unit);
