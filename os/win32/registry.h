// The registry of the user-mode layer: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, each kept in
// one store file of the spooler's kind (os/spooler/spool_store: locked read-modify-write, atomic
// replace, checksum) in a folder the host names, so a value set in one process reads back in
// the next.
//
// In a root's store a key is an entry named by its path ("SOFTWARE\Vendor") and a value an
// entry named by its key's path, two backslashes and the value name ("SOFTWARE\Vendor\\Flag").
// Key names cannot hold a backslash and paths have no empty parts, so the first double
// backslash always ends the key path, whatever the value name holds.  A key exists when it or
// a key below it was created.
//
// As on Windows, HKEY_LOCAL_MACHINE "System\CurrentControlSet\Control\Print\Printers\<name>"
// exists for every printer the spooler knows, and the values of its "PrinterDriverData"
// subkey are the printer's data, read-only here (printer data is changed through the spooler
// client).
#pragma once

#include "os/win32k/wintypes.h"

#include <string>
#include <vector>

typedef DWORD REGSAM;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;

// Each answers a Win32 error code.  Opening a missing key answers ERROR_FILE_NOT_FOUND; the
// handle allows only the access asked for (ERROR_ACCESS_DENIED otherwise).
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
// A null lpData with lpcbData asks for the size; a short buffer answers ERROR_MORE_DATA with
// the type and the size needed.  A null or empty name is the key's default value.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegCloseKey(HKEY hKey);

// Host control.  The folder of the two store files; until one is named the registry is empty
// and nothing can be written.
void Win32HostSetRegistryFolder(const std::string& folder);
// Creates a key (and the keys above it), or stores a value, creating its key.  Answer a Win32
// error code.
[[nodiscard]] DWORD Win32HostCreateRegistryKey(HKEY root, const std::u16string& path);
[[nodiscard]] DWORD Win32HostSetRegistryValue(HKEY root, const std::u16string& path, const std::u16string& valueName,
                                              DWORD type, const std::vector<uint8_t>& data);
