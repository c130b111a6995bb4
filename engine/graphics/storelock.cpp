// The store semaphore, made when the module loads and deleted when it unloads.
#include "engine/graphics/storelock.h"

#include "os/win32k/engsem.h"

#include <mutex>

namespace {

// Keeps one engine semaphore for the module and holds it for the lifetime of a GStoreLock. The
// constructor asks Get for the handle and acquires it; the destructor releases that same handle,
// or does nothing when there was none.
class StoreSemaphore {
 public:
  StoreSemaphore() : semaphore_(EngCreateSemaphore()) {}
  ~StoreSemaphore() {
    if (semaphore_) EngDeleteSemaphore(semaphore_);
  }
  StoreSemaphore(const StoreSemaphore&) = delete;
  StoreSemaphore& operator=(const StoreSemaphore&) = delete;

  HSEMAPHORE Get() {
    std::lock_guard<std::mutex> guard(creation_);
    // Tries again after a failed creation; the mutex keeps two threads from both making one.
    if (!semaphore_) semaphore_ = EngCreateSemaphore();
    return semaphore_;
  }

 private:
  std::mutex creation_;
  HSEMAPHORE semaphore_;
};

StoreSemaphore& Instance() {
  static StoreSemaphore semaphore;
  return semaphore;
}

const bool kMadeAtLoad = (Instance(), true);

}  // namespace

GStoreLock::GStoreLock() : semaphore_(Instance().Get()) {
  if (semaphore_) EngAcquireSemaphore(static_cast<HSEMAPHORE>(semaphore_));
}

GStoreLock::~GStoreLock() {
  if (semaphore_) EngReleaseSemaphore(static_cast<HSEMAPHORE>(semaphore_));
}
