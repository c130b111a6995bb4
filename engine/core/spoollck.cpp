// The spooling lock: one lock of the OS-services factory, made on first use and kept while the
// module is loaded.
#include "engine/core/spoollck.h"

#include "engine/services/glock.h"
#include "engine/services/osfactry.h"

#include <mutex>

namespace {

class SpoolingLock {
 public:
  SpoolingLock() = default;
  ~SpoolingLock() { delete lock_; }
  SpoolingLock(const SpoolingLock&) = delete;
  SpoolingLock& operator=(const SpoolingLock&) = delete;

  // The lock, made now when it does not exist yet; null without a factory or when the factory
  // could not make one.
  GLock* Get() {
    std::lock_guard<std::mutex> guard(creation_);
    if (lock_) return lock_;
    if (GOSFactory* factory = GOSFactory::Instance()) lock_ = factory->CreateLock();
    return lock_;
  }

 private:
  std::mutex creation_;
  GLock* lock_ = nullptr;
};

SpoolingLock& Instance() {
  static SpoolingLock lock;
  return lock;
}

}  // namespace

int16_t AcquireSpoolingLock() {
  GLock* lock = Instance().Get();
  if (!lock || lock->Acquire() != 0) return kSpoolingLockNoMemory;
  return 0;
}

void ReleaseSpoolingLock() {
  GLock* lock = Instance().Get();
  // Releasing a lock another thread holds would corrupt it; a global "held" flag cannot tell
  // whose it is, the lock's owner can.
  if (!lock || !lock->IsHeldByCurrentThread()) return;
  // Held by this thread, so the release cannot be refused.
  (void)lock->Release();
}

bool IsSpoolingLockHeld() {
  GLock* lock = Instance().Get();
  return lock && lock->IsHeldByCurrentThread();
}
