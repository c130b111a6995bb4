// The library's operator delete frees through FreeIfHeapBlock: a block of the heap is freed and
// counted, anything else (the host's memory, a block freed already, null) is left alone; and the
// heap's count and list stay whole when threads allocate and free at once.
#include "winnt/kernel_heap.h"

#include "os/win32k/eng_memory.h"
#include "tests/winnt/runtime_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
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

// The presence table keeps neighbouring addresses in neighbouring buckets.  Over allocation
// patterns that put many blocks in one kilobyte, the same page offset in many pages (large
// blocks of their own mappings), and the host's memory between the heap's, freed in several
// orders: every live block is found until it is freed, and neither the host's blocks nor
// pointers into the middle of a heap block (a step or two past a block's start, in its
// kilobyte) are ever taken for a block.
TEST_F(HeapFreeTest, EveryPatternFindsEveryLiveBlockAndRefusesTheRest) {
  struct Pattern {
    const char* name;
    size_t (*size)(int i);
    int count;
    bool hostBetween;
  };
  const Pattern patterns[] = {
      {"small, side by side", [](int) { return size_t{12}; }, 3000, false},
      {"mixed sizes", [](int i) { return static_cast<size_t>(1 + (i * 37) % 700); }, 2000, false},
      {"host blocks between", [](int i) { return static_cast<size_t>(8 + i % 5 * 16); }, 2000, true},
      {"large, one page offset", [](int) { return size_t{256 * 1024}; }, 40, true},
  };
  enum Order { kOldestFirst, kNewestFirst, kOddThenEven };
  for (const Pattern& pattern : patterns) {
    for (Order order : {kOldestFirst, kNewestFirst, kOddThenEven}) {
      SCOPED_TRACE(::testing::Message() << pattern.name << ", order " << order);
      const size_t liveBefore = kmrt::LiveBlockCount();
      std::vector<uint8_t*> blocks;
      std::vector<void*> host;
      for (int i = 0; i < pattern.count; ++i) {
        blocks.push_back(static_cast<uint8_t*>(kmrt::malloc(pattern.size(i))));
        ASSERT_NE(blocks.back(), nullptr);
        if (pattern.hostBetween) host.push_back(std::malloc(pattern.size(i)));
      }
      std::vector<size_t> sequence;
      for (size_t i = 0; i < blocks.size(); ++i) sequence.push_back(i);
      if (order == kNewestFirst) std::reverse(sequence.begin(), sequence.end());
      if (order == kOddThenEven) {
        std::stable_partition(sequence.begin(), sequence.end(), [](size_t i) { return i % 2 == 1; });
      }
      std::vector<bool> freed(blocks.size(), false);
      int missed = 0;
      int taken = 0;
      for (size_t step = 0; step < sequence.size(); ++step) {
        // Now and then, every block still live is found and nothing else is.
        if (step % (sequence.size() / 4) == 0) {
          for (size_t i = 0; i < blocks.size(); ++i) {
            if (kmrt::IsHeapBlock(blocks[i]) != !freed[i]) ++missed;
            if (kmrt::IsHeapBlock(blocks[i] + 16) || kmrt::IsHeapBlock(blocks[i] + 32)) ++taken;
          }
          for (void* other : host) taken += kmrt::IsHeapBlock(other) ? 1 : 0;
        }
        const size_t i = sequence[step];
        if (!kmrt::FreeIfHeapBlock(blocks[i])) ++missed;
        freed[i] = true;
      }
      for (void* other : host) {
        if (kmrt::FreeIfHeapBlock(other)) ++taken;
        std::free(other);
      }
      EXPECT_EQ(missed, 0);
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(kmrt::LiveBlockCount(), liveBefore);
    }
  }
}

// A spooler runs each job on a thread of its own that ends with the job.  Threads that follow
// one another take the shard the last one gave back: however many come and go, the heap holds
// the shards of the threads alive at once, the high watermark is one job's (not the sum of a
// shard's peak for every thread that passed), the leak list stays one newest-first list, and
// the pool memory comes back whole.
TEST_F(HeapFreeTest, ThreadsThatEndOneAfterAnotherReuseOneShard) {
  void* own = kmrt::malloc(0);  // this thread's shard, taken before the count below
  const HeapCounters before = HeapStatistics();
  const int takenBefore = kmrt::HeapShardsTaken();
  const size_t poolBefore = EngHostLiveAllocations();
  constexpr int kThreads = 200;
  constexpr int kBlocks = 40;
  constexpr uint32_t kBlockSize = 1000;
  for (int t = 0; t < kThreads; ++t) {
    std::thread([] {
      std::vector<void*> held;
      for (int i = 0; i < kBlocks; ++i) held.push_back(kmrt::malloc(kBlockSize));
      for (void* block : held) kmrt::free(block);
    }).join();
  }
  const HeapCounters after = HeapStatistics();
  EXPECT_LE(kmrt::HeapShardsTaken(), takenBefore + 1);
  EXPECT_LE(after.highWatermark - before.highWatermark, kBlocks * kBlockSize);
  EXPECT_EQ(after.mallocs - before.mallocs, uint32_t{kThreads * kBlocks});
  EXPECT_EQ(after.currentlyAllocated, before.currentlyAllocated);
  EXPECT_EQ(EngHostLiveAllocations(), poolBefore);

  // Two blocks left by two threads that ran one after the other are listed newest first, one
  // list, as one heap's would be.
  void* first = nullptr;
  void* second = nullptr;
  std::thread([&first] { first = kmrt::malloc(11); }).join();
  std::thread([&second] { second = kmrt::malloc(22); }).join();
  const size_t lineBefore = Lines().size();
  kmrt::MallocLeakReport();
  std::vector<std::string> leaks;  // the two threads' blocks in the report's order
  for (size_t i = lineBefore; i < Lines().size(); ++i) {
    const std::string& line = Lines()[i];
    if (line.compare(0, 6, "--Leak") != 0) continue;
    const std::string size = line.substr(line.find("Size"));
    if (size == "Size 11\n" || size == "Size 22\n") leaks.push_back(size);
  }
  EXPECT_EQ(leaks, (std::vector<std::string>{"Size 22\n", "Size 11\n"}));
  kmrt::free(first);
  kmrt::free(second);
  kmrt::free(own);
}

}  // namespace
