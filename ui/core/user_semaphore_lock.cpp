// Locks of the UI library over the user-mode layer's semaphores.
#include "ui/core/user_semaphore_lock.h"

#include "os/win32/clock.h"
#include "os/win32/threads.h"

namespace {

// A wait on a mutex whose owner ended; a semaphore never answers it, but it would still mean
// the lock is ours.
constexpr DWORD kWaitAbandoned = 0x80;
constexpr int kAcquireFailed = -1;

}  // namespace

GUserSemaphoreLock::GUserSemaphoreLock() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

GUserSemaphoreLock::~GUserSemaphoreLock() {
  if (semaphore_) CloseHandle(semaphore_);
}

int GUserSemaphoreLock::Release() {
  if (!semaphore_ || !ReleaseSemaphore(semaphore_, 1, nullptr)) return kLockReleaseFailed;
  return 0;
}

void GUserSemaphoreLock::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

int GUserSemaphoreLock::Acquire() {
  if (!semaphore_) return kAcquireFailed;
  DWORD result = WaitForSingleObject(semaphore_, INFINITE);
  return result == WAIT_OBJECT_0 || result == kWaitAbandoned ? 0 : kAcquireFailed;
}
