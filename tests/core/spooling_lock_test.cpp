// The spooling lock: recursive holding, safe release by a non-holder, exclusion across threads,
// and the hold an owner keeps across calls, given up from any thread.
#include "engine/core/spooling_lock.h"

#include "engine/services/lock.h"
#include "engine/services/osfactry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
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

// Runs `work` on a thread of its own; the future is ready when it is done.  A thread that never
// finishes is left behind, so that a test fails instead of hanging.
std::shared_future<bool> Detached(std::function<bool()> work) {
  auto promise = std::make_shared<std::promise<bool>>();
  std::shared_future<bool> done = promise->get_future().share();
  std::thread([promise, work] { promise->set_value(work()); }).detach();
  return done;
}

bool TakeAndGiveBack() {
  if (AcquireSpoolingLock() != 0) return false;
  ReleaseSpoolingLock();
  return true;
}

// Takes and gives back the lock on another thread; false when that still waits after a while.
bool AnotherThreadSpools() {
  std::shared_future<bool> done = Detached(TakeAndGiveBack);
  return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready && done.get();
}

TEST_F(SpoolingLockTest, AnOwnersHoldKeepsOthersWaitingAndIsGivenUpFromAnyThread) {
  int owner = 0;
  int stranger = 0;
  HoldSpoolingLockFor(&owner);
  EXPECT_EQ(SpoolingLockHolder(), &owner);
  // The hold is no thread's lock.
  EXPECT_FALSE(IsSpoolingLockHeld());
  // Holding it again keeps it; a stranger's release gives up nothing.
  HoldSpoolingLockFor(&owner);
  ReleaseSpoolingLockFor(&stranger);
  EXPECT_EQ(SpoolingLockHolder(), &owner);

  // Another thread waits until the owner gives the hold up, which a third thread does.
  std::shared_future<bool> waiting = Detached(TakeAndGiveBack);
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  {
    // A thread acting for the owner goes on.
    SpoolingLockActor acting(&owner);
    ASSERT_EQ(AcquireSpoolingLock(), 0);
    ReleaseSpoolingLock();
  }
  std::thread([&owner] { ReleaseSpoolingLockFor(&owner); }).join();
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(SpoolingLockHolder(), nullptr);
  EXPECT_TRUE(AnotherThreadSpools());
}

TEST_F(SpoolingLockTest, AThreadHoldingTheLockIsNotKeptWaitingByAnOwner) {
  // A job mid-way through its spooling when the owner takes the hold finishes what it does.
  int owner = 0;
  ASSERT_EQ(AcquireSpoolingLock(), 0);
  std::thread([&owner] { HoldSpoolingLockFor(&owner); }).join();
  ASSERT_EQ(AcquireSpoolingLock(), 0);
  ReleaseSpoolingLock();
  ReleaseSpoolingLock();
  ReleaseSpoolingLockFor(&owner);
  EXPECT_TRUE(AnotherThreadSpools());
}

}  // namespace
