// The one map from engine status codes to the Win32 errors that GDI and the spooler see at
// the DDI boundary.
#pragma once

#include "engine/core/status.h"
#include "os/win32k/wintypes.h"

// The Win32 error for a status (taken as 16 bits); ERROR_SUCCESS for 0.
DWORD Win32ErrorFromStatus(uint32_t status);
// EngSetLastError with the mapped error, unless the status is 0.
void SetLastErrorFromStatusCode(uint32_t status);
