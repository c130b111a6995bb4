// The spooling lock, made when the module loads and deleted when it unloads.
#include "engine/core/spoollck.h"

#include "os/win32k/engsem.h"

#include <mutex>

namespace {

class SpoolingLock {
 public:
  SpoolingLock() : semaphore_(EngCreateSemaphore()) {}
  ~SpoolingLock() {
    if (semaphore_) EngDeleteSemaphore(semaphore_);
  }
  SpoolingLock(const SpoolingLock&) = delete;
  SpoolingLock& operator=(const SpoolingLock&) = delete;

  // The semaphore, made now when the load could not make it; null when there is no memory.
  HSEMAPHORE Get() {
    std::lock_guard<std::mutex> guard(creation_);
    if (!semaphore_) semaphore_ = EngCreateSemaphore();
    return semaphore_;
  }

 private:
  std::mutex creation_;
  HSEMAPHORE semaphore_;
};

SpoolingLock& Instance() {
  static SpoolingLock lock;
  return lock;
}

// Makes the lock when the module loads, as the filters expect it to exist before any job.
const bool kMadeAtLoad = (Instance(), true);

}  // namespace

int16_t AcquireSpoolingLock() {
  HSEMAPHORE semaphore = Instance().Get();
  if (!semaphore) return kSpoolingLockNoMemory;
  EngAcquireSemaphore(semaphore);
  return 0;
}

void ReleaseSpoolingLock() {
  HSEMAPHORE semaphore = Instance().Get();
  // Releasing a semaphore another thread holds would corrupt it; a global "held" flag cannot
  // tell whose it is, the semaphore's owner can.
  if (!semaphore || !EngIsSemaphoreOwnedByCurrentThread(semaphore)) return;
  EngReleaseSemaphore(semaphore);
}

bool IsSpoolingLockHeld() {
  HSEMAPHORE semaphore = Instance().Get();
  return semaphore && EngIsSemaphoreOwnedByCurrentThread(semaphore);
}
