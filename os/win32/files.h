// Files of the user-mode layer over POSIX calls.  Paths are host paths ('/' the separator);
// a print server's driver folder, "\\server\print$\w32x86\2\name", is mapped to the local
// folder the host named for that server (os/win32/winspool.h).  Linux keeps no hidden
// attribute, so the layer keeps it: a small store in each folder that has a hidden file
// (".trvattributes", itself never listed by the searches).
#pragma once

#include "os/win32k/wintypes.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_BAD_NETPATH = 53;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[260];
  WCHAR cAlternateFileName[14];
};

// OPEN_EXISTING (a regular file that exists; access 0 asks for nothing but its presence) or
// CREATE_ALWAYS (creates or empties it).  INVALID_HANDLE_VALUE on failure, with the last
// error.  Close the handle with CloseHandle.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, PVOID lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The pattern's last part may hold '*' and '?', matched without regard to letter case.
// Entries come in name order; "." and ".." are not listed.  No match fails with
// ERROR_FILE_NOT_FOUND, the end of the list with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
// Copies the bytes and the hidden attribute; with bFailIfExists an existing target fails
// with ERROR_FILE_EXISTS.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// READONLY from the owner's write permission, HIDDEN from the layer, DIRECTORY, and NORMAL
// when none of these holds.  Setting keeps HIDDEN and changes the owner's write permission
// for READONLY; other bits are ignored.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
