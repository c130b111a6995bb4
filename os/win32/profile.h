// win.ini of the user-mode layer: the sections the host sets ("Intl", "QXFonts" and any
// other), read with the profile calls.  Section and key names ignore letter case.  Narrow
// answers are in the machine's ANSI code page.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

// The value's leading number (decimal, or hexadecimal after "0x"); a value without digits
// gives 0 and a negative one 0; a missing key gives the default.
UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault);
// Copies the value (or the default, or "" for a null default) into the buffer, cut to
// nSize - 1 characters and terminated; answers the characters copied.
DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);

// Host control.
void Win32HostSetProfileString(const std::u16string& section, const std::u16string& key, const std::u16string& value);
void Win32HostClearProfile();
