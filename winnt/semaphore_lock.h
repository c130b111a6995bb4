// The rendering library's lock: one GDI engine semaphore.
#pragma once

#include "engine/services/lock.h"
#include "os/win32k/wintypes.h"

class GSemaphoreLock : public GLock {
 public:
  GSemaphoreLock();
  ~GSemaphoreLock() override;
  GSemaphoreLock(const GSemaphoreLock&) = delete;
  GSemaphoreLock& operator=(const GSemaphoreLock&) = delete;

  int Release() override;
  // The kernel lock does not pause: it returns at once.
  void Sleep(unsigned milliseconds) override;
  int Acquire() override;
  bool IsHeldByCurrentThread() const override;

  // False when the engine could not make the semaphore.
  bool IsValid() const { return semaphore_ != nullptr; }

 private:
  HSEMAPHORE semaphore_;
};
