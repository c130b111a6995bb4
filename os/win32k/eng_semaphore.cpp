// Semaphores over recursive mutexes; the owner and depth are kept for the ownership query.
#include "os/win32k/eng_semaphore.h"

#include <mutex>
#include <new>
#include <thread>

// Each on a cache line of its own: semaphores made one after the other (the heap's shards, one a
// thread) would otherwise share lines, and threads holding different ones would still slow each
// other down.
struct alignas(64) HSEMAPHORE__ {
  std::recursive_mutex mutex;
  std::thread::id owner;  // written only by the holder
  unsigned depth = 0;
};

HSEMAPHORE EngCreateSemaphore() { return new (std::nothrow) HSEMAPHORE__; }

void EngAcquireSemaphore(HSEMAPHORE hsem) {
  if (!hsem) return;
  hsem->mutex.lock();
  hsem->owner = std::this_thread::get_id();
  ++hsem->depth;
}

void EngReleaseSemaphore(HSEMAPHORE hsem) {
  if (!hsem) return;
  if (--hsem->depth == 0) hsem->owner = std::thread::id();
  hsem->mutex.unlock();
}

void EngDeleteSemaphore(HSEMAPHORE hsem) { delete hsem; }

BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE hsem) {
  if (!hsem || !hsem->mutex.try_lock()) return FALSE;
  // We hold it now; it was ours before only when the depth was already non-zero.
  BOOL owned = hsem->depth > 0 ? TRUE : FALSE;
  hsem->mutex.unlock();
  return owned;
}
