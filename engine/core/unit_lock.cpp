// Unit locks over mutexes created on first use, and the reference counts.
#include "engine/core/unit_lock.h"

#include <mutex>

namespace {

std::mutex& creationLock() {
  static std::mutex m;
  return m;
}

// Every count change comes here, so the module-wide creation lock is taken only until the
// semaphore exists: the created flag is published after the semaphore and read with acquire
// order, so a thread that sees the flag also sees the semaphore.
std::mutex* semaphoreOf(GUnitLock& lock) {
  if (__atomic_load_n(&lock.created, __ATOMIC_ACQUIRE)) return static_cast<std::mutex*>(lock.semaphore);
  std::lock_guard<std::mutex> guard(creationLock());
  if (!lock.created) {
    lock.semaphore = new std::mutex;
    __atomic_store_n(&lock.created, 1, __ATOMIC_RELEASE);
  }
  return static_cast<std::mutex*>(lock.semaphore);
}

}  // namespace

void GUnitLockAcquire(GUnitLock& lock) { semaphoreOf(lock)->lock(); }

void GUnitLockRelease(GUnitLock& lock) {
  if (__atomic_load_n(&lock.created, __ATOMIC_ACQUIRE)) static_cast<std::mutex*>(lock.semaphore)->unlock();
}

void GUnitLockDestroy(GUnitLock& lock) {
  std::lock_guard<std::mutex> guard(creationLock());
  if (!lock.created) return;
  __atomic_store_n(&lock.created, 0, __ATOMIC_RELEASE);
  delete static_cast<std::mutex*>(lock.semaphore);
  lock.semaphore = nullptr;
}

// A counted handle is taken and dropped for every command of every job: one atomic step each,
// so that jobs on threads never queue on a unit's lock for them.  The release orders what the
// holder did to the object before the count falls, and the acquire on the last release lets the
// thread that deletes it see all of that.
int AddReference(int32_t* count, GUnitLock&) {
  __atomic_fetch_add(count, 1, __ATOMIC_RELAXED);
  return 0;
}

int32_t ReleaseReference(int32_t* count, GUnitLock&) { return __atomic_fetch_sub(count, 1, __ATOMIC_ACQ_REL); }
