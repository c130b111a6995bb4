// The store semaphore: one lock of the OS-services factory, made on first use and kept while
// the module is loaded.
#include "engine/graphics/store_lock.h"

#include "engine/services/lock.h"
#include "engine/services/osfactry.h"

#include <mutex>

namespace {

class StoreSemaphore {
 public:
  StoreSemaphore() = default;
  ~StoreSemaphore() { delete lock_; }
  StoreSemaphore(const StoreSemaphore&) = delete;
  StoreSemaphore& operator=(const StoreSemaphore&) = delete;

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

StoreSemaphore& Instance() {
  static StoreSemaphore semaphore;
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
