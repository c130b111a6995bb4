// The library's operator delete frees through FreeIfHeapBlock: a block of the heap is freed and
// counted, anything else (the host's memory, a block freed already, null) is left alone; and the
// heap's count and list stay whole when threads allocate and free at once.
#include "winnt/kernel_heap.h"

#include "os/win32k/eng_memory.h"
#include "tests/winnt/runtime_fixture.h"

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using kmrt::HeapCounters;
using kmrt::HeapStatistics;

class HeapFreeTest : public RuntimeTest {};

TEST_F(HeapFreeTest, FreesOnlyTheHeapsOwnLiveBlocks) {
  const HeapCounters before = HeapStatistics();
  const size_t liveBefore = kmrt::LiveBlockCount();
  void* block = kmrt::malloc(48);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(kmrt::IsHeapBlock(block));
  EXPECT_TRUE(kmrt::FreeIfHeapBlock(block));
  HeapCounters after = HeapStatistics();
  EXPECT_EQ(after.frees - before.frees, 1u);
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(kmrt::LiveBlockCount(), liveBefore);
  EXPECT_FALSE(kmrt::IsHeapBlock(block));

  // Freed already, the host's own memory, null: nothing is freed or counted.
  void* host = std::malloc(48);
  ASSERT_NE(host, nullptr);
  for (void* other : {block, host, static_cast<void*>(nullptr)}) {
    EXPECT_FALSE(kmrt::FreeIfHeapBlock(other));
  }
  after = HeapStatistics();
  EXPECT_EQ(after.frees - before.frees, 1u);
  EXPECT_EQ(after.frontGuardErrors, before.frontGuardErrors);
  std::free(host);  // still the host's, whole
}

TEST_F(HeapFreeTest, ThreadsAllocatingAndFreeingAtOnceKeepTheCountsWhole) {
  const HeapCounters before = HeapStatistics();
  const size_t liveBefore = kmrt::LiveBlockCount();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      std::vector<void*> held;
      for (int i = 0; i < kRounds; ++i) {
        held.push_back(kmrt::malloc(static_cast<size_t>(16 + (i + t) % 200)));
        // Free every other block at once and the rest later, so that frees meet allocations.
        if (i % 2 == 1) {
          (void)kmrt::FreeIfHeapBlock(held.back());
          held.pop_back();
        }
      }
      for (void* block : held) kmrt::free(block);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const HeapCounters after = HeapStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, uint32_t{kThreads * kRounds});
  EXPECT_EQ(after.frees - before.frees, uint32_t{kThreads * kRounds});
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(after.totalFreed - before.totalFreed, after.totalAllocated - before.totalAllocated);
  EXPECT_EQ(kmrt::LiveBlockCount(), liveBefore);
}

// Blocks made on some threads are freed on others, while the host's own memory passes through
// FreeIfHeapBlock on every thread at once: each heap block is found in the shard that made it
// and counted there, the host's blocks are never taken for the heap's, and the pool's live count
// (kept in parts, one a thread) adds up to what it was.
TEST_F(HeapFreeTest, BlocksFreedOnOtherThreadsAndHostMemoryKeepTheCountsWhole) {
  const HeapCounters before = HeapStatistics();
  const size_t liveBefore = kmrt::LiveBlockCount();
  const size_t poolBefore = EngHostLiveAllocations();
  constexpr int kThreads = 6;
  constexpr int kBlocks = 1500;
  std::vector<std::vector<void*>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kBlocks; ++i) made[t].push_back(kmrt::malloc(static_cast<size_t>(8 + (i * 7 + t) % 300)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  std::vector<int> hostTaken(kThreads, 0);
  std::vector<int> heapMissed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread frees the blocks another thread made, with a host block freed between them.
      for (void* block : made[(t + 1) % kThreads]) {
        void* host = std::malloc(64);
        if (kmrt::FreeIfHeapBlock(host)) ++hostTaken[t];
        std::free(host);
        if (!kmrt::FreeIfHeapBlock(block)) ++heapMissed[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(hostTaken[t], 0) << "thread " << t;
    EXPECT_EQ(heapMissed[t], 0) << "thread " << t;
  }
  const HeapCounters after = HeapStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, uint32_t{kThreads * kBlocks});
  EXPECT_EQ(after.frees - before.frees, uint32_t{kThreads * kBlocks});
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(kmrt::LiveBlockCount(), liveBefore);
  EXPECT_EQ(EngHostLiveAllocations(), poolBefore);
}

}  // namespace
