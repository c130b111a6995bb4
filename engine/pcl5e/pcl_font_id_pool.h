// The PCL font IDs of the soft fonts: one pool for the whole library, shared by every PCL 5e
// generator, so that IDs keep rising across documents and generators.  Several jobs may render
// at once, so the pool is lock-free and atomic.
//
// PCL font IDs stop at 32767.  The pool hands out 1001, 1002, ... up to 32767, then starts
// again at 1001 and skips every ID still held; an ID is held from the moment it is handed out
// until its font gives it back (deleted whole, or its record destroyed).  When every ID from
// 1001 to 32767 is held the pool answers 0, which no font uses.
#pragma once

#include <atomic>
#include <cstdint>

class GPclFontIdPool {
 public:
  static constexpr int32_t kFirstId = 1001;
  static constexpr int32_t kLastId = 32767;

  GPclFontIdPool() = default;
  GPclFontIdPool(const GPclFontIdPool&) = delete;
  GPclFontIdPool& operator=(const GPclFontIdPool&) = delete;

  // The pool every PCL downloaded-font record takes its IDs from.
  static GPclFontIdPool& Shared();

  // The next ID not held, now held; 0 when none is left.
  int32_t Take();
  // Makes an ID free again; IDs outside 1001-32767 are ignored.
  void Give(int32_t id);
  bool IsHeld(int32_t id) const;

 private:
  static constexpr uint32_t kWordCount = (uint32_t(kLastId) + 32) / 32;
  // Answers whether the ID was free and is now held.
  bool Claim(int32_t id);

  // The ID handed out last; the next search starts after it.
  std::atomic<int32_t> last_{kFirstId - 1};
  std::atomic<uint32_t> held_[kWordCount] = {};
};
