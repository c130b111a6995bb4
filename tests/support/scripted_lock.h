// A lock whose Acquire and Release answer what the test chose and count their calls.  Made with
// kReallyLocks it also holds a mutex from Acquire to Release, so that threads sharing it wait
// for each other as they would on the real lock.
#pragma once

#include "engine/services/lock.h"

#include <mutex>

class ScriptedLock : public GLock {
 public:
  static constexpr bool kReallyLocks = true;

  ScriptedLock(int acquireResult, int releaseResult, bool reallyLocks = false)
      : acquire_(acquireResult), release_(releaseResult), reallyLocks_(reallyLocks) {}
  int Acquire() override {
    if (reallyLocks_) mutex_.lock();
    ++acquires;
    return acquire_;
  }
  int Release() override {
    ++releases;
    if (reallyLocks_) mutex_.unlock();
    return release_;
  }
  int acquires = 0;
  int releases = 0;

 private:
  std::mutex mutex_;
  int acquire_;
  int release_;
  bool reallyLocks_;
};
