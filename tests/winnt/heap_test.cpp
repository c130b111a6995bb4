// The debug heap: block layout, statistics, guard words, reports.
#include "winnt/kernel_heap.h"

#include "tests/winnt/runtime_fixture.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using kmrt::HeapCounters;
using kmrt::HeapStatistics;

// Drives kmrt::malloc and kmrt::free and checks them by the raw bytes around a block, by the
// counters and by the lines the reports print. Counters and the live list belong to the process
// and carry over from test to test, so tests mostly compare with values they took themselves. The
// damage tests overwrite a guard or the size field and then free the block. Word copies its four
// bytes out because a rear guard can sit at an unaligned address, such as p + 10. Checks that need
// a heap of their own, or would spoil it for others, run in a child process.
uint32_t Word(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

class HeapTest : public RuntimeTest {};

TEST_F(HeapTest, BlockLayout) {
  auto* p = static_cast<uint8_t*>(kmrt::malloc(10));
  ASSERT_NE(p, nullptr);
  // The header takes the 32 bytes before the caller's pointer: front guard at p - 32, requested
  // size at p - 28, caller's address at p - 24. The other tests reach into it by these offsets.
  const uint8_t* header = p - 32;
  EXPECT_EQ(Word(header), 0xAAAAAAAAu);
  EXPECT_EQ(Word(header + 4), 10u);
  void* caller;
  std::memcpy(&caller, header + 8, sizeof caller);
  EXPECT_NE(caller, nullptr);
  EXPECT_EQ(Word(p + 10), 0x55555555u);
  std::memset(p, 0xCC, 10);  // the caller's bytes are all usable
  kmrt::free(p);

  auto* empty = static_cast<uint8_t*>(kmrt::malloc(0));
  ASSERT_NE(empty, nullptr);
  // The size is recorded as asked for, 0, and not as the four bytes set aside.
  EXPECT_EQ(Word(empty - 28), 0u);
  EXPECT_EQ(Word(empty + 4), 0x55555555u);  // after the four-byte minimum
  kmrt::free(empty);
  kmrt::free(nullptr);
}

// Checks the count as blocks leave the list from different places; the order itself shows in the
// leak report tests.
TEST_F(HeapTest, LiveBlocksAreLinkedNewestFirst) {
  size_t before = kmrt::LiveBlockCount();
  void* a = kmrt::malloc(1);
  void* b = kmrt::malloc(2);
  void* c = kmrt::malloc(3);
  EXPECT_EQ(kmrt::LiveBlockCount(), before + 3);
  kmrt::free(b);  // from the middle
  EXPECT_EQ(kmrt::LiveBlockCount(), before + 2);
  kmrt::free(c);  // the tail
  kmrt::free(a);
  EXPECT_EQ(kmrt::LiveBlockCount(), before);
}

// Class 0 is everything below 16, and each class from 1 to 16 covers one doubling: class k starts
// at 2 to the power k + 3, so 1024 falls in class 7. Class 17 takes all sizes from 1M up.
TEST_F(HeapTest, SizeClasses) {
  struct Case {
    uint32_t size;
    int sizeClass;
  } cases[] = {{0, 0},         {15, 0},          {16, 1},
               {31, 1},        {32, 2},          {1023, 6},
               {1024, 7},      {(1u << 19), 16}, {(1u << 20) - 1, 16},
               {1u << 20, 17}, {0xFFFFFFFF, 17}};
  for (const Case& c : cases) EXPECT_EQ(kmrt::SizeClassOf(c.size), c.sizeClass) << c.size;
}

TEST_F(HeapTest, StatisticsCountEveryCall) {
  HeapCounters before = HeapStatistics();
  void* small = kmrt::malloc(15);
  void* mid = kmrt::malloc(100);
  void* big = kmrt::malloc(5000);
  HeapCounters during = HeapStatistics();
  EXPECT_EQ(during.mallocs - before.mallocs, 3u);
  EXPECT_EQ(during.currentlyAllocated - before.currentlyAllocated, 5115u);
  EXPECT_GE(during.highWatermark, during.currentlyAllocated);
  // At least, not equal: an earlier test in the process may have asked for more.
  EXPECT_GE(during.maximumRequested, 5000u);
  EXPECT_EQ(during.totalAllocated - before.totalAllocated, 5115u);
  EXPECT_EQ(during.sizeClass[0] - before.sizeClass[0], 1u);
  EXPECT_EQ(during.sizeClass[3] - before.sizeClass[3], 1u);  // 64..127
  EXPECT_EQ(during.sizeClass[9] - before.sizeClass[9], 1u);  // 4K..8K-1
  kmrt::free(small);
  kmrt::free(mid);
  kmrt::free(big);
  HeapCounters after = HeapStatistics();
  EXPECT_EQ(after.frees - before.frees, 3u);
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(after.totalFreed - before.totalFreed, 5115u);
  // A free takes the block out of its size class again, so these counts follow the live blocks,
  // unlike mallocs and totalAllocated.
  EXPECT_EQ(after.sizeClass[3], before.sizeClass[3]);
}

TEST_F(HeapTest, FailedAllocationStillCountsAndReturnsNull) {
  HeapCounters before = HeapStatistics();
  EngHostInjectAllocFailures(0, 1);
  EXPECT_EQ(kmrt::malloc(40), nullptr);
  HeapCounters after = HeapStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, 1u);
  // The 40 bytes stay in the count with no block to free for them, one reason why tests compare
  // differences and not absolute values.
  EXPECT_EQ(after.currentlyAllocated - before.currentlyAllocated, 40u);
  EXPECT_EQ(kmrt::malloc(size_t{0xFFFFFFFF}), nullptr);  // not recordable in 32 bits
}

TEST_F(HeapTest, RearGuardDamageIsCountedAndTheBlockFreed) {
  auto* p = static_cast<uint8_t*>(kmrt::malloc(10));
  // Taken with the block already live, so live - 1 below means that the free went through despite
  // the damage.
  size_t live = kmrt::LiveBlockCount();
  uint32_t errors = HeapStatistics().rearGuardErrors;
  const uint32_t damage = 0xDEADBEEF;
  std::memcpy(p + 10, &damage, 4);
  kmrt::free(p);
  EXPECT_EQ(HeapStatistics().rearGuardErrors, errors + 1);
  EXPECT_EQ(kmrt::LiveBlockCount(), live - 1);
  EXPECT_EQ(CountStartingWith("\tRear Watchdog Altered!  DEADBEEF\n"), 1u);
}

TEST_F(HeapTest, FrontGuardDamageIsCountedAndTheBlockKept) {
  auto* p = static_cast<uint8_t*>(kmrt::malloc(10));
  size_t live = kmrt::LiveBlockCount();
  uint32_t errors = HeapStatistics().frontGuardErrors;
  std::memset(p - 32, 0, 4);
  // The block is refused and stays in the list with its memory, which is why its guard can still
  // be written back below.
  kmrt::free(p);
  EXPECT_EQ(HeapStatistics().frontGuardErrors, errors + 1);
  EXPECT_EQ(CountStartingWith("\tFront Watchdog Altered!\n"), 1u);
  EXPECT_EQ(kmrt::LiveBlockCount(), live);
  const uint32_t guard = kmrt::kFrontGuard;  // repaired, the block can go
  std::memcpy(p - 32, &guard, 4);
  kmrt::free(p);
  EXPECT_EQ(kmrt::LiveBlockCount(), live - 1);
}

TEST_F(HeapTest, SuspiciousSizeSkipsTheRearCheckButFrees) {
  auto* p = static_cast<uint8_t*>(kmrt::malloc(8));
  size_t live = kmrt::LiveBlockCount();
  HeapCounters before = HeapStatistics();
  // The rear guard is found through the recorded size, so with this one the check would read far
  // outside the block. The size is not subtracted either, and currentlyAllocated keeps the block's
  // 8 bytes.
  const uint32_t bogus = 0xFFFFFFF0;
  std::memcpy(p - 28, &bogus, 4);
  kmrt::free(p);
  HeapCounters after = HeapStatistics();
  EXPECT_EQ(CountStartingWith("\tSuspicious delete size: 4294967280!\n"), 1u);
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(after.rearGuardErrors, before.rearGuardErrors);
  EXPECT_EQ(kmrt::LiveBlockCount(), live - 1);
}

TEST_F(HeapTest, LeakReportListsWhatWasNotFreed) {
  void* kept = kmrt::malloc(77);
  uint8_t* header = static_cast<uint8_t*>(kept) - 32;
  // The report prints the address of the code that called malloc, taken from the header, and not
  // the address of the block.
  uintptr_t caller;
  std::memcpy(&caller, header + 8, sizeof caller);
  Lines().clear();
  kmrt::MallocLeakReport();
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0], " Displaying memory leak data!\n");
  char expected[80];
  std::snprintf(expected, sizeof expected, "--Leak 0: Address %lX, Size 77\n", static_cast<unsigned long>(caller));
  EXPECT_EQ(Lines()[1], expected);
  kmrt::free(kept);
  Lines().clear();
  kmrt::MallocLeakReport();
  // Blocks left by other tests may still be listed, so the lines are compared with the live count
  // and not with zero.
  EXPECT_EQ(CountStartingWith("--Leak"), kmrt::LiveBlockCount());
}

TEST_F(HeapTest, LeakReportStopsAtTheNewestThousand) {
  std::vector<void*> blocks;
  for (int i = 0; i < 1005; ++i) blocks.push_back(kmrt::malloc(static_cast<size_t>(i)));
  Lines().clear();
  kmrt::MallocLeakReport();
  EXPECT_EQ(CountStartingWith("--Leak"), 1000u);
  EXPECT_NE(Lines()[1].find("Size 1004\n"), std::string::npos);
  EXPECT_EQ(Lines()[1000].compare(0, 11, "--Leak 999:"), 0);
  for (void* block : blocks) kmrt::free(block);
}

TEST_F(HeapTest, DebugReportLines) {
  // Makes sure at least one malloc is counted, since the average below divides by that number.
  void* one = kmrt::malloc(20);
  kmrt::free(one);
  Lines().clear();
  kmrt::MallocDebugReport();
  HeapCounters c = HeapStatistics();
  ASSERT_EQ(Lines().size(), 33u);
  EXPECT_EQ(Lines()[0], "   MallocDebugReport:  counts for malloc/free\n");
  char line[100];
  std::snprintf(line, sizeof line, "\tNumber of mallocs made:              %9lu\n",
                static_cast<unsigned long>(c.mallocs));
  EXPECT_EQ(Lines()[1], line);
  EXPECT_EQ(Lines()[6].compare(0, 26, "\tTotal of all allocations:"), 0);
  EXPECT_EQ(Lines()[8], "\n");
  // Indexed by size class: entry k is the label for the sizes that SizeClassOf puts in class k.
  const char* bounds[] = {"<    16", ">=   16", ">=   32", ">=   64", ">=  128", ">=  256",
                          ">=  512", ">=   1K", ">=   2K", ">=   4K", ">=   8K", ">=  16K",
                          ">=  32K", ">=  64K", ">= 128K", ">= 256K", ">= 512K", ">= 1M  "};
  for (int k = 0; k < 18; ++k) {
    std::snprintf(line, sizeof line, "\t# mallocs of size %s: %9lu\n", bounds[k],
                  static_cast<unsigned long>(c.sizeClass[k]));
    EXPECT_EQ(Lines()[9 + k], line) << k;
  }
  EXPECT_EQ(Lines()[27], "\n");
  EXPECT_EQ(Lines()[28].compare(0, 26, "\tWatchdog errors - front: "), 0);
  EXPECT_EQ(Lines()[29].compare(0, 26, "\tWatchdog errors - rear:  "), 0);
  EXPECT_EQ(Lines()[30], "\n");
  std::snprintf(line, sizeof line, "\tAverage allocation size: %6lu\n",
                static_cast<unsigned long>(c.totalAllocated / c.mallocs));
  EXPECT_EQ(Lines()[31], line);
  EXPECT_EQ(Lines()[32], "\tNOT Resetting counts!\n");
}

// Saturation is permanent for the process, so it is shown in a child process.
TEST_F(HeapTest, SaturatedTotalIsNeverLowered) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    void* kept = kmrt::malloc(100);
    // Failed requests are still counted, so huge sizes can raise the total without any memory
    // behind them. 100 + 0xF0000000 still fits in 32 bits; the second request goes past 0xFFFFFFFF
    // and the total stays there.
    EngHostInjectAllocFailures(0, ~0u);
    for (int i = 0; i < 3; ++i) (void)kmrt::malloc(0xF0000000u);
    EngHostClearAllocFailures();
    bool saturated = HeapStatistics().currentlyAllocated == 0xFFFFFFFFu;
    uint32_t wraps = HeapStatistics().totalWraps;
    kmrt::free(kept);
    bool unchanged = HeapStatistics().currentlyAllocated == 0xFFFFFFFFu;
    // The child reports by its exit status, as its memory is not seen by the parent; _exit also
    // skips the exit handlers and buffered output inherited from the parent.
    _exit(saturated && unchanged && wraps >= 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Blocks enough to outgrow the block table's fixed slots, freed odd ones first: every live block
// is found and no freed one, and with the last block the table's pool memory goes too.  Answers
// 0, or the number of the check that failed.
int BlockTableRoundTrip() {
  size_t poolBefore = EngHostLiveAllocations();
  std::vector<void*> blocks;
  for (int i = 0; i < 3000; ++i) blocks.push_back(kmrt::malloc(8));
  for (void* block : blocks) {
    if (!block || !kmrt::IsHeapBlock(block)) return 1;
  }
  uint8_t foreign[64] = {};
  // Points 32 bytes in, so that even a look at a header before it would stay inside the array.
  if (kmrt::IsHeapBlock(foreign + 32)) return 2;
  for (size_t i = 1; i < blocks.size(); i += 2) kmrt::free(blocks[i]);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (kmrt::IsHeapBlock(blocks[i]) != (i % 2 == 0)) return 3;
  }
  for (size_t i = 0; i < blocks.size(); i += 2) kmrt::free(blocks[i]);
  if (EngHostLiveAllocations() != poolBefore) return 4;
  // The fixed table serves again, through enough pairs to fill it with tombstones.
  for (int i = 0; i < 2000; ++i) {
    void* block = kmrt::malloc(8);
    if (!kmrt::IsHeapBlock(block)) return 5;
    kmrt::free(block);
    // Only the address is looked up; the block itself is gone.
    if (kmrt::IsHeapBlock(block)) return 6;
  }
  if (EngHostLiveAllocations() != poolBefore) return 7;
  return 0;
}

// In a process of its own, where no other test's block is live (a damaged block stays so).
TEST_F(HeapTest, BlockTableFindsTheLiveBlocksAndGoesWithTheLast) {
  // In this style the child starts the test program afresh and runs just this test, where a plain
  // fork would inherit the blocks of earlier ones.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The number of the failed check becomes the exit code, so a failure shows which one it was.
  EXPECT_EXIT(std::_Exit(BlockTableRoundTrip()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
