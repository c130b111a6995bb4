// The store semaphore: one lock of the OS-services factory, made on first use and kept while
// the module is loaded.
#include "engine/graphics/store_lock.h"

#include "engine/services/lock.h"

namespace {

GModuleLock& Instance() {
  static GModuleLock semaphore;
  return semaphore;
}

}  // namespace

GStoreLock::GStoreLock() {
  GLock* lock = Instance().Get();
  // A lock that cannot be taken leaves the scope unlocked, as the reporting locks do.
  if (lock && lock->Acquire() == 0) lock_ = lock;
}

GStoreLock::~GStoreLock() {
  // Taken by this scope, so the release cannot be refused.
  if (lock_) (void)lock_->Release();
}
