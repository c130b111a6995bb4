// What the print query tells the spooler when a job's DEVMODE cannot print on the printer.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>

// The string id of the message for the DEVMODE check's failing fields (the DEVMODE field bits
// the check reports): paper, tray, resolution, duplex, collation, or an invalid DEVMODE.
UINT QueryPrintMessageId(uint32_t failing);
