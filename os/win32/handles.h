// Inside the user-mode layer: the table of kernel-object handles (threads, semaphores, files)
// that CloseHandle, DuplicateHandle and the waits share.  Handles are numbers from the table,
// never reused, so a stale or forged handle is refused instead of reaching freed memory.
#pragma once

#include "os/win32k/wintypes.h"

#include <memory>

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Both with the sync lock held (os/win32/sync_wait.h).  Signalled tells whether a wait
  // succeeds now; Acquired records that one did (a semaphore gives up a count).
  virtual bool Signalled() const { return false; }
  virtual void Acquired() {}
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// Null for an unknown handle.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

// The handle of a failed file or search call.
inline HANDLE InvalidHandleValue() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
