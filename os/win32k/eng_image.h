// Image (shared library) and module (mapped data file) services of the GDI engine.
//
// Images load only from the driver directory that the host names: whatever path the caller
// gives, only its last component is used, and a file whose real path leaves the directory
// (through a symbolic link) is refused.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// A handle of the loaded image, or null when it is missing, outside the driver directory or
// not a loadable library.
HANDLE EngLoadImage(LPWSTR pwszDriver);
PVOID EngFindImageProcAddress(HANDLE hModule, LPSTR lpProcName);
void EngUnloadImage(HANDLE hModule);
// The full path of an image; for a null handle, the path of the rendering library itself in
// the driver directory.  FALSE for an unknown handle or a path longer than MAX_PATH.
BOOL EngGetFilePath(HANDLE hModule, WCHAR (*pDest)[MAX_PATH + 1]);

// Maps a file for reading; null when it cannot be opened.
HANDLE EngLoadModule(LPWSTR pwsz);
// Maps a file for writing, creating it when missing.  A non-zero size sets the file to
// exactly that many bytes (cutting or zero-extending it); 0 keeps its size.
HANDLE EngLoadModuleForWrite(LPWSTR pwsz, ULONG cjSizeOfModule);
// The view of a module and its size; a module of 0 bytes has a valid, empty view.
PVOID EngMapModule(HANDLE h, PULONG pSize);
// Unmaps and closes; changes to a writable module are in the file afterwards.
void EngFreeModule(HANDLE h);

// Host control: the driver directory (no trailing slash needed) and the file name of the
// rendering library in it.
void EngHostSetDriverDirectory(const std::string& directory);
std::string EngHostGetDriverDirectory();
void EngHostSetDriverFileName(const std::string& fileName);
