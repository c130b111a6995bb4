// Threads, waits and semaphores on the fake clock, which moves only when slept on or advanced,
// and the runtime's time and time zone from the host's settings.
#include "os/win32/threads.h"

#include "os/win32/basics.h"
#include "os/win32/clock.h"

#include <gtest/gtest.h>
#include <atomic>

namespace {

// Checks thread, wait, semaphore and time calls against a clock that the tests move by hand, so
// that a timeout is reached at an exact millisecond and not by real delay. The fixture starts the
// clock at a fixed moment and puts the host's clock, time zone and daylight setting back
// afterwards. Small thread procedures block on a handle they are given and hand back the outcome
// through an exit code or a shared probe. A test that moves the clock first makes sure that the
// other thread has begun its timed wait.
class FakeClockTest : public ::testing::Test {
 protected:
  // 2001-03-04 05:06:07 UTC.
  static constexpr int64_t kStart = 983682367000;
  void SetUp() override { Win32HostUseFakeClock(kStart); }
  void TearDown() override {
    Win32HostUseSystemClock();
    EngHostSetTimeZoneBias(0);
    Win32HostSetDaylightSaving(false);
  }
};

std::atomic<int> ran{0};

DWORD Count(PVOID) {
  ++ran;
  return 5;
}

// Waits for the semaphore given, then ends.
DWORD WaitForGo(PVOID go) { return WaitForSingleObject(static_cast<HANDLE>(go), INFINITE) == WAIT_OBJECT_0 ? 0 : 1; }

// Carries a wait's input to the thread and its result back. It lives on the test's stack, so the
// waiting thread must have ended before the test returns. 0xDEAD is neither WAIT_OBJECT_0 nor
// WAIT_TIMEOUT, so a wait that stored nothing shows.
struct WaitProbe {
  HANDLE target;
  DWORD timeout;
  std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitOnTarget(PVOID probe) {
  auto* p = static_cast<WaitProbe*>(probe);
  p->result = WaitForSingleObject(p->target, p->timeout);
  return 0;
}

TEST_F(FakeClockTest, SmallStackThreadRuns) {
  DWORD id = 0;
  // The counter is shared by the process, so the test compares with its value before the start.
  int before = ran.load();
  HANDLE thread = CreateThread(nullptr, 4096, Count, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), before + 1);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 5u);
  // A thread that ended stays signalled while its handle is open.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A creation flag of 0x4 gets no thread at all, not one that runs at once.
  EXPECT_EQ(CreateThread(nullptr, 0, Count, nullptr, 0x4, nullptr), nullptr);
}

TEST_F(FakeClockTest, WaitTimesOutOnlyWhenTheClockPassesIt) {
  // The count starts at 0, so the worker blocks until the release further down.
  HANDLE go = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  HANDLE worker = CreateThread(nullptr, 0, WaitForGo, go, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // Another thread waits 500 ms on the worker; the wait ends when the clock passes 500 ms.
  WaitProbe probe{worker, 500};
  HANDLE waiter = CreateThread(nullptr, 0, WaitOnTarget, &probe, 0, nullptr);
  // The waiter must be waiting before the clock moves. Had it started after the advance, its 500
  // ms would run from 499 and the Sleep(1) below would not end it.
  Win32HostAwaitTimedWaits(1);
  Win32HostAdvanceClock(499);
  EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);
  Sleep(1);
  ASSERT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(probe.result.load(), WAIT_TIMEOUT);

  // The next wait succeeds when the worker ends, with no time passing.
  DWORD before = GetTickCount();
  WaitProbe second{worker, 500};
  HANDLE waiter2 = CreateThread(nullptr, 0, WaitOnTarget, &second, 0, nullptr);
  // No need to await the waiter here: an ended thread stays signalled, so its wait succeeds
  // whether it begins before or after the worker's end.
  ASSERT_TRUE(ReleaseSemaphore(go, 1, nullptr));
  ASSERT_EQ(WaitForSingleObject(waiter2, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(second.result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), before);
  for (HANDLE h : {go, worker, waiter, waiter2}) EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FakeClockTest, SemaphoreOfOneRefusesASecondRelease) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  LONG previous = -1;
  // The count is already at its maximum of 1. The refused release leaves the previous count
  // unwritten, so -1 survives.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(previous, -1);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_TRUE(CloseHandle(semaphore));
  // An initial count above the maximum is refused, and so is a name.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 2, 1, nullptr), nullptr);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, u"Named"), nullptr);
}

TEST_F(FakeClockTest, SleepMovesTicksAndLocalTimeWithoutWaiting) {
  DWORD ticks = GetTickCount();
  ENG_TIME_FIELDS before, after;
  EngQueryLocalTime(&before);
  // Sleeping moves the fake clock itself: second 7 becomes 10 and the ticks grow by 3000.
  Sleep(3000);
  EngQueryLocalTime(&after);
  EXPECT_EQ(GetTickCount() - ticks, 3000u);
  EXPECT_EQ(before.usSecond, 7);
  EXPECT_EQ(after.usSecond, 10);
  EXPECT_EQ(after.usMinute, before.usMinute);
}

TEST_F(FakeClockTest, RuntimeTimeZoneComesFromTheHost) {
  // UTC-4 in force, that is UTC-5 standard time with daylight saving.
  EngHostSetTimeZoneBias(240);
  Win32HostSetDaylightSaving(true);
  RUNTIME_TIMEB now;
  RuntimeFtime(&now);
  EXPECT_EQ(now.time, kStart / 1000);
  // The bias in force is 240 minutes; the time zone field holds standard time, 240 + 60 = 300,
  // with the flag set beside it. Local time is 05:06 less four hours, 01:06.
  EXPECT_EQ(now.timezone, 300);
  EXPECT_EQ(now.dstflag, 1);
  ENG_TIME_FIELDS local = RuntimeLocalTime(now.time);
  EXPECT_EQ(local.usDay, 4);
  EXPECT_EQ(local.usHour, 1);
  EXPECT_EQ(local.usMinute, 6);
}

DWORD WaitOnStarter(PVOID starter) { return WaitForSingleObject(static_cast<HANDLE>(starter), 250); }

TEST_F(FakeClockTest, DuplicatedThreadHandleNamesTheCaller) {
  HANDLE self = nullptr;
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Passed on as it
  // is, it would make the watcher wait on itself; the duplicate names this thread.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  // The watcher waits on this thread, which goes on running: each wait times out.
  HANDLE watcher = CreateThread(nullptr, 0, WaitOnStarter, self, 0, nullptr);
  Win32HostAwaitTimedWaits(1);
  Sleep(250);
  ASSERT_EQ(WaitForSingleObject(watcher, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(watcher));
  EXPECT_TRUE(CloseHandle(self));
}

TEST(CriticalSection, IsRecursive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  // Two entries need two leaves before the section is free to be deleted.
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
  EXPECT_EQ(section.lock, nullptr);
}

}  // namespace
