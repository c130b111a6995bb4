// The one map from engine status codes to the Win32 errors that GDI and the spooler see at
// the DDI boundary.
#pragma once

#include "engine/core/status.h"
#include "os/win32k/wintypes.h"

// Statuses the DDI layer itself produces or names.
constexpr GStatus kStatusCallOutOfOrder = 401;
// A drawing the device did not turn into commands (a brush it cannot realise, a source it
// cannot read, a clip it cannot take): GDI is to draw it another way.
constexpr GStatus kStatusDrawingRefused = 450;
constexpr GStatus kStatusJobFailed = 403;
constexpr GStatus kStatusInvalidParameter = 7;
// Memory ran out (Win32 ERROR_NOT_ENOUGH_MEMORY); the error device's answer to every command.
constexpr GStatus kStatusNoMemory = 3;

// The Win32 error for a status (taken as 16 bits); ERROR_SUCCESS for 0.
DWORD Win32ErrorFromStatus(uint32_t status);
// EngSetLastError with the mapped error, unless the status is 0.
void SetLastErrorFromStatusCode(uint32_t status);
