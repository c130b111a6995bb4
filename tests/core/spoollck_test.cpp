// The spooling lock: recursive holding, safe release by a non-holder, exclusion across threads.
#include "engine/core/spoollck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(SpoolingLockTest, RecursiveAcquireAndRelease) {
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

TEST(SpoolingLockTest, OtherThreadsWaitAndCannotRelease) {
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
