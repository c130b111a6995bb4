// The spooling lock: recursive holding, safe release by a non-holder, exclusion across threads.
#include "engine/core/spoollck.h"

#include "engine/services/glock.h"
#include "engine/services/osfactry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A recursive lock that knows its holder, as the kernel's semaphores do.
class ThreadLock : public GLock {
 public:
  int Acquire() override {
    mutex_.lock();
    owner_ = std::this_thread::get_id();
    ++depth_;
    return 0;
  }
  int Release() override {
    if (!IsHeldByCurrentThread()) return kLockReleaseFailed;
    if (--depth_ == 0) owner_ = std::thread::id();
    mutex_.unlock();
    return 0;
  }
  bool IsHeldByCurrentThread() const override { return owner_.load() == std::this_thread::get_id(); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
};

// The platform's part of the factory that the spooling lock uses: its locks.
class LockFactory : public GOSFactory {
 public:
  LockFactory() { SetInstance(this); }
  GLock* CreateLock() override { return new ThreadLock; }
};

class SpoolingLockTest : public ::testing::Test {
 protected:
  LockFactory factory_;
};

TEST_F(SpoolingLockTest, RecursiveAcquireAndRelease) {
  EXPECT_FALSE(IsSpoolingLockHeld());
  ASSERT_EQ(AcquireSpoolingLock(), 0);
  ASSERT_EQ(AcquireSpoolingLock(), 0);
  EXPECT_TRUE(IsSpoolingLockHeld());
  ReleaseSpoolingLock();
  EXPECT_TRUE(IsSpoolingLockHeld());
  ReleaseSpoolingLock();
  EXPECT_FALSE(IsSpoolingLockHeld());
  // A release without holding it is harmless.
  ReleaseSpoolingLock();
  EXPECT_FALSE(IsSpoolingLockHeld());
}

TEST_F(SpoolingLockTest, OtherThreadsWaitAndCannotRelease) {
  ASSERT_EQ(AcquireSpoolingLock(), 0);
  std::atomic<bool> entered{false};
  std::thread other([&entered] {
    // Not the holder: neither held nor releasable from here.
    EXPECT_FALSE(IsSpoolingLockHeld());
    ReleaseSpoolingLock();
    if (AcquireSpoolingLock() != 0) return;
    entered = true;
    ReleaseSpoolingLock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  EXPECT_TRUE(IsSpoolingLockHeld());
  ReleaseSpoolingLock();
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_FALSE(IsSpoolingLockHeld());
}

}  // namespace
