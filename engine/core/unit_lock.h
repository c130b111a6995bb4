// Per-unit locks, and the two reference-count primitives.
#pragma once

#include <cstdint>

// One per source unit: the semaphore guarding the counts that the unit's code changes,
// created on first use.  Creation is serialised by one module-wide lock, so two first uses
// at the same moment cannot create it twice.
struct GUnitLock {
  void* semaphore = nullptr;
  int32_t created = 0;
};

void GUnitLockAcquire(GUnitLock& lock);
void GUnitLockRelease(GUnitLock& lock);
// Deletes the semaphore when it was created (the unit's exit callback); clears the flag first.
void GUnitLockDestroy(GUnitLock& lock);

// Adds one reference; answers 0.  The count changes atomically, without taking the unit's lock,
// which the callers name as the unit whose handles count.
int AddReference(int32_t* count, GUnitLock& lock);
// Removes one reference atomically and answers the count before the change: the caller
// destroys the object when that is 0, and never otherwise.
int32_t ReleaseReference(int32_t* count, GUnitLock& lock);

// Owns a unit's lock for the life of the module: the destructor is the exit callback.
class GUnitLockOwner {
 public:
  GUnitLockOwner() = default;
  ~GUnitLockOwner() { GUnitLockDestroy(lock); }
  GUnitLockOwner(const GUnitLockOwner&) = delete;
  GUnitLockOwner& operator=(const GUnitLockOwner&) = delete;
  GUnitLock lock;
};
