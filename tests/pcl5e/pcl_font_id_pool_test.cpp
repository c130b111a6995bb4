// The library's pool of PCL font IDs: the first ID, the wrap past 32767 that skips IDs still
// held, exhaustion, and concurrent takers.
#include "engine/pcl5e/pcl_font_id_pool.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(PclFontIdPool, StartsAt1001AndRises) {
  auto pool = std::make_unique<GPclFontIdPool>();
  EXPECT_EQ(pool->Take(), 1001);
  EXPECT_EQ(pool->Take(), 1002);
  // An ID given back is not taken again before the pool wraps.
  pool->Give(1001);
  EXPECT_FALSE(pool->IsHeld(1001));
  EXPECT_EQ(pool->Take(), 1003);
}

TEST(PclFontIdPool, PastTheLastIdItWrapsAndSkipsIdsStillHeld) {
  auto pool = std::make_unique<GPclFontIdPool>();
  for (int32_t id = 1001; id <= 32767; ++id) ASSERT_EQ(pool->Take(), id);
  // Every ID is held.
  EXPECT_EQ(pool->Take(), 0);
  pool->Give(1005);
  pool->Give(1002);
  pool->Give(32767);
  EXPECT_EQ(pool->Take(), 1002);
  EXPECT_EQ(pool->Take(), 1005);
  EXPECT_EQ(pool->Take(), 32767);
  EXPECT_EQ(pool->Take(), 0);
  pool->Give(1001);
  EXPECT_EQ(pool->Take(), 1001);
}

TEST(PclFontIdPool, IdsOutsideTheRangeAreNeverHeld) {
  auto pool = std::make_unique<GPclFontIdPool>();
  for (int32_t id : {0, -1, 1000, 32768, 70000}) {
    pool->Give(id);
    EXPECT_FALSE(pool->IsHeld(id)) << id;
  }
  EXPECT_EQ(pool->Take(), 1001);
  EXPECT_TRUE(pool->IsHeld(1001));
}

TEST(PclFontIdPool, ConcurrentTakersNeverShareAnId) {
  auto pool = std::make_unique<GPclFontIdPool>();
  constexpr int kThreads = 4;
  constexpr int kHeldEach = 5000;
  constexpr int kTurns = 10000;  // enough for the pool to wrap past 32767 meanwhile
  std::vector<std::deque<int32_t>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &held, t] {
      for (int i = 0; i < kHeldEach; ++i) held[t].push_back(pool->Take());
      // Fonts deleted whole and new ones downloaded, while the other threads do the same.
      for (int i = 0; i < kTurns; ++i) {
        pool->Give(held[t].front());
        held[t].pop_front();
        held[t].push_back(pool->Take());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<int32_t> all;
  for (const auto& ids : held) {
    for (int32_t id : ids) {
      ASSERT_GE(id, 1001);
      ASSERT_LE(id, 32767);
      ASSERT_TRUE(all.insert(id).second) << "ID " << id << " held twice";
      EXPECT_TRUE(pool->IsHeld(id));
    }
  }
  int32_t heldInPool = 0;
  for (int32_t id = 1001; id <= 32767; ++id) heldInPool += pool->IsHeld(id);
  EXPECT_EQ(heldInPool, kThreads * kHeldEach);
}

}  // namespace
