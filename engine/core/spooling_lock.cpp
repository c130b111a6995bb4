// The spooling lock: one lock of the OS-services factory, made on first use and kept while the
// module is loaded.
#include "engine/core/spooling_lock.h"

#include "engine/services/lock.h"

#include <condition_variable>
#include <mutex>

namespace {

GModuleLock& Instance() {
  static GModuleLock lock;
  return lock;
}

// The hold an owner keeps across calls: who has it, and a signal when it is given up.
class OwnerHold {
 public:
  // Waits until nobody but `acting` has the hold.
  void WaitForTurn(const void* acting) {
    std::unique_lock<std::mutex> guard(mutex_);
    freed_.wait(guard, [this, acting] { return owner_ == nullptr || owner_ == acting; });
  }
  void Take(const void* owner) {
    std::unique_lock<std::mutex> guard(mutex_);
    freed_.wait(guard, [this, owner] { return owner_ == nullptr || owner_ == owner; });
    owner_ = owner;
  }
  void Give(const void* owner) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (owner_ != owner || !owner) return;
    owner_ = nullptr;
    freed_.notify_all();
  }
  const void* Owner() {
    std::lock_guard<std::mutex> guard(mutex_);
    return owner_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  const void* owner_ = nullptr;
};

OwnerHold& Hold() {
  static OwnerHold hold;
  return hold;
}

// The owner the calling thread acts for, or null.
thread_local const void* actingFor = nullptr;

}  // namespace

int16_t AcquireSpoolingLock() {
  GLock* lock = Instance().Get();
  if (!lock) return kSpoolingLockNoMemory;
  // A thread that holds the lock already goes on: the owner's own page end may be waiting
  // for the lock this thread has.
  if (!lock->IsHeldByCurrentThread()) Hold().WaitForTurn(actingFor);
  if (lock->Acquire() != 0) return kSpoolingLockNoMemory;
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

void HoldSpoolingLockFor(const void* owner) {
  if (owner) Hold().Take(owner);
}

void ReleaseSpoolingLockFor(const void* owner) { Hold().Give(owner); }

const void* SpoolingLockHolder() { return Hold().Owner(); }

SpoolingLockActor::SpoolingLockActor(const void* owner) : previous_(actingFor) { actingFor = owner; }

SpoolingLockActor::~SpoolingLockActor() { actingFor = previous_; }
