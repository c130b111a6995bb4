// Which Windows the UI library runs on, as the engine's platform record: the kind (4 Win32s,
// 5 the Windows 95 family, 6 NT workstation without product suite, 7 NT server, 10 NT
// workstation with product suite), the version (major in the high 16 bits, minor in the low)
// and the low 16 bits of the build (0 when only the old version call answered).
#pragma once

#include "engine/services/os_version.h"

#include <cstdint>

constexpr uint32_t kPlatformWin32s = 4;
constexpr uint32_t kPlatformWindows95 = 5;
constexpr uint32_t kPlatformNtWorkstation = 6;
constexpr uint32_t kPlatformNtServer = 7;
constexpr uint32_t kPlatformNtWorkstationSuite = 10;

// The registry key whose "ProductType" tells a workstation ("Winnt") from a server.
constexpr const char16_t* kProductOptionsKey = u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

// Fills the record (kind, version, build in the fields kind, major, minor); 1, or 0 with the
// record untouched when the platform or the product options cannot be told.
int QueryPlatformVersion(GOSVersionInfo* record);
