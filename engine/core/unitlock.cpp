// Unit locks over mutexes created on first use.
#include "engine/core/unitlock.h"

#include <mutex>

namespace {

// Guards reference counts with mutexes made on first use: semaphoreOf creates a unit's mutex under
// one creation lock shared by every GUnitLock, and both count functions hold that mutex around
// their change.
std::mutex& creationLock() {
  static std::mutex m;
  return m;
}

std::mutex* semaphoreOf(GUnitLock& lock) {
  std::lock_guard<std::mutex> guard(creationLock());
  if (!lock.created) {
    lock.semaphore = new std::mutex;
    lock.created = 1;
  }
  return static_cast<std::mutex*>(lock.semaphore);
}

}  // namespace

void GUnitLockAcquire(GUnitLock& lock) { semaphoreOf(lock)->lock(); }

void GUnitLockRelease(GUnitLock& lock) {
  if (lock.created) static_cast<std::mutex*>(lock.semaphore)->unlock();
}

void GUnitLockDestroy(GUnitLock& lock) {
  std::lock_guard<std::mutex> guard(creationLock());
  if (!lock.created) return;
  lock.created = 0;
  delete static_cast<std::mutex*>(lock.semaphore);
  lock.semaphore = nullptr;
}

int AddReference(int32_t* count, GUnitLock& lock) {
  GUnitLockAcquire(lock);
  ++*count;
  GUnitLockRelease(lock);
  return 0;
}

// Counts are zero-based: from 1 this answers 1 and leaves 0, from 0 it answers 0 and leaves -1,
// the last holder gone.
int32_t ReleaseReference(int32_t* count, GUnitLock& lock) {
  GUnitLockAcquire(lock);
  int32_t before = *count;
  --*count;
  GUnitLockRelease(lock);
  return before;
}
