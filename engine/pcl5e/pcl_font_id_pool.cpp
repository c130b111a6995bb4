// A generator's pool of PCL font IDs.
#include "engine/pcl5e/pcl_font_id_pool.h"

int32_t GPclFontIdPool::Take() {
  constexpr int32_t kIdCount = kLastId - kFirstId + 1;
  // One turn through every ID: each step moves the shared position on by one, whichever
  // thread wins it, so a full turn without a free ID means none is left.
  for (int32_t step = 0; step < kIdCount;) {
    int32_t previous = last_.load(std::memory_order_relaxed);
    const int32_t id = previous >= kLastId || previous < kFirstId - 1 ? kFirstId : previous + 1;
    if (!last_.compare_exchange_weak(previous, id, std::memory_order_relaxed)) continue;
    ++step;
    if (Claim(id)) return id;
  }
  return 0;
}

bool GPclFontIdPool::Claim(int32_t id) {
  const uint32_t bit = 1u << (uint32_t(id) % 32);
  const uint32_t before = held_[uint32_t(id) / 32].fetch_or(bit, std::memory_order_acq_rel);
  return (before & bit) == 0;
}

void GPclFontIdPool::Give(int32_t id) {
  if (id < kFirstId || id > kLastId) return;
  const uint32_t bit = 1u << (uint32_t(id) % 32);
  held_[uint32_t(id) / 32].fetch_and(~bit, std::memory_order_acq_rel);
}

void GPclFontIdPool::Restart() { last_.store(kFirstId - 1, std::memory_order_relaxed); }

bool GPclFontIdPool::IsHeld(int32_t id) const {
  if (id < kFirstId || id > kLastId) return false;
  const uint32_t bit = 1u << (uint32_t(id) % 32);
  return (held_[uint32_t(id) / 32].load(std::memory_order_acquire) & bit) != 0;
}
