// The handle-style file layer of the rendering library, over the host's POSIX file calls.
// The calls are reached through a service table that the runtime's start fills and its exit
// clears; while the table is empty every operation fails, as it does when the services
// cannot be resolved.
#pragma once

#include "os/win32k/wintypes.h"

namespace kmrt {

// Opens a file with the open flags (kernel_open.h); sharing 16, 32, 48 or 64 (0 means 64), where
// 16 (deny everything) takes the file exclusively and the others share it; permission bit
// 0x80 makes a created file writable.  Answers a handle, or null.
HANDLE KMFileOpen(const char* name, int flags, int sharing = 0, int permission = 0);
HANDLE KMFileOpenW(const char16_t* name, int flags, int sharing = 0, int permission = 0);
// 0, or -1 for a handle that is not open.
int KMFileClose(HANDLE file);
// Bytes transferred, or -1.
int KMFileRead(HANDLE file, void* buffer, unsigned count);
int KMFileWrite(HANDLE file, const void* buffer, unsigned count);
// The new position (whence 0, 1, 2), the end of file, the position; -1 when a call fails or
// the value is 0x7FFFFFFF or more.
long KMFileSeek(HANDLE file, long offset, int whence);
long KMFileSize(HANDLE file);
long KMFileTell(HANDLE file);
// Deletes a file (not a folder); 0 or -1.
int KMFileDelete(const char* name);
int KMFileDeleteW(const char16_t* name);

// The service table: filled at runtime start, cleared at exit.
void KMFileServicesResolve();
void KMFileServicesRelease();
bool KMFileServicesAvailable();

}  // namespace kmrt
