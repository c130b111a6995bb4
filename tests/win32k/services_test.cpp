// Memory, semaphores, debug output, last error, EngMulDiv and the clock.
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_math.h"
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_semaphore.h"
#include "os/win32k/eng_time.h"

#include <gtest/gtest.h>
#include <cstdarg>
#include <string>
#include <thread>

namespace {

// Exercises the small engine services: allocation, semaphores, debug printing, last error, scaled
// division and local time. Several of them keep state beyond a single call, namely injected
// failures, the debug sink, the clock and the time zone bias, so a test that changes one puts it
// back before it ends. Debug text travels from Print through EngDebugPrint to Capture, which
// collects it in a string the test reads.
constexpr ULONG kTag = 0x74657374;  // 'test'

TEST(EngMemory, ZeroedBlocksAndFreeOfNull) {
  // Counts are compared with this starting value, as other code may hold live blocks.
  size_t before = EngHostLiveAllocations();
  auto* block = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, 64, kTag));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(EngHostLiveAllocations(), before + 1);
  EngFreeMem(block);
  EngFreeMem(nullptr);
  EXPECT_EQ(EngHostLiveAllocations(), before);
  EXPECT_EQ(EngAllocMem(0, 0, kTag), nullptr);
}

TEST(EngMemory, InjectedFailuresSkipThenFailThenStop) {
  // Skip one allocation, then fail two: call 1 succeeds, calls 2 and 3 return null, call 4
  // succeeds again.
  EngHostInjectAllocFailures(1, 2);
  void* first = EngAllocMem(0, 8, kTag);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(EngAllocMem(0, 8, kTag), nullptr);
  EXPECT_EQ(EngAllocMem(0, 8, kTag), nullptr);
  void* after = EngAllocMem(0, 8, kTag);
  EXPECT_NE(after, nullptr);
  EngFreeMem(first);
  EngFreeMem(after);
  // No skip and the largest count, so allocations keep failing until the explicit clear.
  EngHostInjectAllocFailures(0, ~0u);
  EXPECT_EQ(EngAllocMem(0, 8, kTag), nullptr);
  EXPECT_EQ(EngAllocMem(0, 8, kTag), nullptr);
  EngHostClearAllocFailures();
  void* again = EngAllocMem(0, 8, kTag);
  EXPECT_NE(again, nullptr);
  EngFreeMem(again);
}

TEST(EngSemaphore, RecursiveAndExclusive) {
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_NE(sem, nullptr);
  EXPECT_FALSE(EngIsSemaphoreOwnedByCurrentThread(sem));
  EngAcquireSemaphore(sem);
  // Acquired twice by one thread, so ownership must last through the first release and end with
  // the second.
  EngAcquireSemaphore(sem);
  EXPECT_TRUE(EngIsSemaphoreOwnedByCurrentThread(sem));
  bool otherOwned = true;
  // Joined in the same statement, so the result is written before it is read; it starts true to
  // show that the thread changed it.
  std::thread([&] { otherOwned = EngIsSemaphoreOwnedByCurrentThread(sem); }).join();
  EXPECT_FALSE(otherOwned);
  EngReleaseSemaphore(sem);
  EXPECT_TRUE(EngIsSemaphoreOwnedByCurrentThread(sem));
  EngReleaseSemaphore(sem);
  EXPECT_FALSE(EngIsSemaphoreOwnedByCurrentThread(sem));

  // A plain int on purpose: without mutual exclusion, increments could be lost and the total fall
  // short of 4 x 1000.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        EngAcquireSemaphore(sem);
        ++counter;
        EngReleaseSemaphore(sem);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 4000);
  EngDeleteSemaphore(sem);
  EngDeleteSemaphore(nullptr);
}

std::string captured;
// Appends, so the result is the same whether the text arrives in one call or in pieces.
void Capture(const char* text) { captured += text; }

// EngDebugPrint takes a va_list, so this wrapper turns ordinary arguments into one.
void Print(const char* prefix, const char* format, ...) {
  va_list args;
  va_start(args, format);
  EngDebugPrint(prefix, format, args);
  va_end(args);
}

TEST(EngDebug, SinkIsEmptyUntilTheHostInstallsOne) {
  captured.clear();
  Print("", "lost %d", 1);
  EXPECT_EQ(captured, "");
  EngDebugSink previous = EngHostSetDebugSink(&Capture);
  Print("TRV: ", "size = %lu.", 42ul);
  EngHostSetDebugSink(previous);
  EXPECT_EQ(captured, "TRV: size = 42.");
}

TEST(EngLastError, IsPerThread) {
  EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
  // Starts at 1, so the 0 must come from the new thread's own, still unset error.
  ULONG other = 1;
  std::thread([&] { other = EngGetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// The product needs more than 32 bits: 0x7FFFFFFF * 2 / 2 must come back whole. The quotient goes
// to the nearest integer, so 5 / 3 = 1.67 gives 2. Overflow and a zero divisor both give -1, which
// a caller can't tell from a true result of -1; INT32_MIN * -1 is 2^31, one more than fits.
TEST(EngMulDiv, RoundsAndReportsOverflow) {
  struct Case {
    INT a, b, c, expected;
  } cases[] = {
      {4961, 25400, 600, 210016},  // 210015.67: pixels at 600 dpi to micrometres
      {10, 1, 4, 3},               // 2.5 rounds away from zero
      {-10, 1, 4, -3},
      {10, -1, 4, -3},
      {7, 1, 2, 4},
      {5, 1, 3, 2},
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x40000000, 4, 1, -1},  // does not fit in 32 bits
      {INT32_MIN, 1, 1, INT32_MIN},
      {INT32_MIN, -1, 1, -1},
      {1, 1, 0, -1},  // division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngMulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

// Local time is UTC minus the bias in minutes: -120 turns 22:30:41 into 00:30:41 the next day.
// With bias 60 the epoch becomes a negative time, which must round down to 23:00 on the day
// before. Weekdays count from Sunday as 0, so Thursday 1 January 1970 is 4.
TEST(EngTime, HostClockAndTimeZone) {
  struct Case {
    int64_t ms;
    LONG bias;
    ENG_TIME_FIELDS expected;
  } cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0, 4}},
      {951782400123, 0, {2000, 2, 29, 0, 0, 0, 123, 2}},     // leap day, a Tuesday
      {993853841000, 0, {2001, 6, 29, 22, 30, 41, 0, 5}},    // a Friday
      {993853841000, -120, {2001, 6, 30, 0, 30, 41, 0, 6}},  // UTC+2 crosses midnight
      {0, 60, {1969, 12, 31, 23, 0, 0, 0, 3}},               // UTC-1 before the epoch
  };
  for (const Case& c : cases) {
    EngHostSetClock(c.ms);
    EngHostSetTimeZoneBias(c.bias);
    ENG_TIME_FIELDS t{};
    EngQueryLocalTime(&t);
    EXPECT_EQ(t.usYear, c.expected.usYear) << c.ms;
    EXPECT_EQ(t.usMonth, c.expected.usMonth) << c.ms;
    EXPECT_EQ(t.usDay, c.expected.usDay) << c.ms;
    EXPECT_EQ(t.usHour, c.expected.usHour) << c.ms;
    EXPECT_EQ(t.usMinute, c.expected.usMinute) << c.ms;
    EXPECT_EQ(t.usSecond, c.expected.usSecond) << c.ms;
    EXPECT_EQ(t.usMilliseconds, c.expected.usMilliseconds) << c.ms;
    EXPECT_EQ(t.usWeekday, c.expected.usWeekday) << c.ms;
  }
  // Both settings outlive the test, so the bias and the real clock are restored before the last
  // query.
  EngHostSetTimeZoneBias(0);
  EngHostUseSystemClock();
  ENG_TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  EXPECT_GE(now.usYear, 2024);
}

}  // namespace
