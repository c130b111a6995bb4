// The semaphore lock.  A lock without a semaphore (the engine had none left) reports a
// failure instead of acquiring nothing and answering success.
#include "winnt/semaphore_lock.h"

#include "os/win32k/eng_semaphore.h"

GSemaphoreLock::GSemaphoreLock() : semaphore_(EngCreateSemaphore()) {}

GSemaphoreLock::~GSemaphoreLock() { EngDeleteSemaphore(semaphore_); }

int GSemaphoreLock::Release() {
  if (!semaphore_ || !EngIsSemaphoreOwnedByCurrentThread(semaphore_)) return kLockReleaseFailed;
  EngReleaseSemaphore(semaphore_);
  return 0;
}

void GSemaphoreLock::Sleep(unsigned) {}

int GSemaphoreLock::Acquire() {
  if (!semaphore_) return -1;
  EngAcquireSemaphore(semaphore_);
  return 0;
}

bool GSemaphoreLock::IsHeldByCurrentThread() const {
  return semaphore_ && EngIsSemaphoreOwnedByCurrentThread(semaphore_);
}
