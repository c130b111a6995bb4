// The switch that lets the application flags shorten DEVMODEs to their public part, and the
// per-user DEVMODE copies that a shortened size must not contradict.
#pragma once

#include "os/kit/rwwstring.h"
#include "os/win32/registry.h"

#include <cstdint>

// The application-flag bits that ask for DEVMODEs without their private part.
constexpr uint32_t kDevModeShorteningFlags = 0x00040100;
constexpr const char16_t* kDevModeSwitchKey = u"SOFTWARE\\Tallowmere\\QX FA Drivers";
constexpr const char16_t* kDevModeSwitchValue = u"EnableDevmodeAppflag";
// Under HKEY_CURRENT_USER: one REG_BINARY DEVMODE per printer, named by the printer.
constexpr const char16_t* kPerUserDevModesKey = u"Printers\\DevModes2";

// Reads a REG_DWORD of the key: 0, or the Win32 error of the open or the read; a value of
// another type is ERROR_INVALID_DATA.
[[nodiscard]] LONG ReadRegistryDword(HKEY root, const char16_t* keyPath, const char16_t* valueName, DWORD& value);
// 1 unless the switch, under HKEY_CURRENT_USER first and then HKEY_LOCAL_MACHINE, is 0: the
// first root whose value reads decides.
int IsDevModeAppFlagEnabled();
// Cuts the user's stored DEVMODE of the printer to its public part when it is longer: dmSize
// 220, dmDriverExtra 0.  1 when it was rewritten.
int TrimPerUserDevMode(const RWWString& printerName);
