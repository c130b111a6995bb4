// Processes of other programs, as far as the UI library asks about them: a handle to a process
// named by its id (the owner of a window, GetWindowThreadProcessId) and the full path of the
// program it runs, so a caller can tell which program it is talking to.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// A handle for querying the process (closed with CloseHandle), or null with
// ERROR_INVALID_PARAMETER for a process id that names no running process the host knows.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// The program's full path, NUL-terminated; *lpdwSize holds the buffer's size in characters
// and receives the path's length.  A short buffer fails with ERROR_INSUFFICIENT_BUFFER and
// changes nothing; dwFlags must be 0.
BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, LPDWORD lpdwSize);

// Host control: the program path of a process id the host stands in for (the owner of a window
// made by UserHostCreateProgramWindow); an empty path forgets it.  Other process ids are looked
// up among the system's running processes.
void Win32HostSetProcessImage(DWORD processId, const std::u16string& path);
