// The environment of the user-mode layer.  It starts as a copy of the process environment at
// its first use; the host may then set, remove or clear variables (TMP, TEMP) so that tests
// see exactly the environment they describe.  Names ignore letter case.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

// Copies the value and its NUL when nSize characters hold them and answers its length;
// otherwise answers the characters needed with the NUL.  A missing variable answers 0 with
// last error ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// Host control.
void Win32HostSetEnvironmentVariable(const std::u16string& name, const std::u16string& value);
void Win32HostRemoveEnvironmentVariable(const std::u16string& name);
void Win32HostClearEnvironment();
