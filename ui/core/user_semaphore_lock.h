// The UI library's lock: one unnamed Win32 semaphore of initial and maximum count 1.
#pragma once

#include "engine/services/lock.h"
#include "os/win32k/wintypes.h"

class GUserSemaphoreLock : public GLock {
 public:
  GUserSemaphoreLock();
  ~GUserSemaphoreLock() override;
  GUserSemaphoreLock(const GUserSemaphoreLock&) = delete;
  GUserSemaphoreLock& operator=(const GUserSemaphoreLock&) = delete;

  // 0, or kLockReleaseFailed when the count cannot be given back (the lock was not held).
  int Release() override;
  void Sleep(unsigned milliseconds) override;
  // Waits without time-out: 0, or -1 when the wait fails.  An abandoned wait counts as taken.
  int Acquire() override;

  // False when the semaphore could not be made.
  bool IsValid() const { return semaphore_ != nullptr; }

 private:
  HANDLE semaphore_;
};
