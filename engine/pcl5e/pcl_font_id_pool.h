// The PCL font IDs of the soft fonts: one pool for each PCL 5e generator, which its downloaded-
// font records share (a record may outlive its generator, so they hold the pool together).  A
// printer's IDs are its own: jobs printed at once on other devices take nothing from this pool,
// so a job's bytes do not depend on what else the library prints meanwhile.  IDs rise within a
// document; every document numbers again from the first (Restart), since each document ends
// with its soft fonts deleted and the printer reset.  The pool stays lock-free and atomic.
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

  // The next ID not held, now held; 0 when none is left.
  int32_t Take();
  // Makes an ID free again; IDs outside 1001-32767 are ignored.
  void Give(int32_t id);
  bool IsHeld(int32_t id) const;
  // The next search starts at the first ID again; IDs still held stay held and are skipped.
  void Restart();

 private:
  static constexpr uint32_t kWordCount = (uint32_t(kLastId) + 32) / 32;
  // Answers whether the ID was free and is now held.
  bool Claim(int32_t id);

  // The ID handed out last; the next search starts after it.
  std::atomic<int32_t> last_{kFirstId - 1};
  std::atomic<uint32_t> held_[kWordCount] = {};
};
