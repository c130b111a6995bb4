// The module-wide spooling lock: it serialises the naming, creation and writing of the page
// filters' spool files and the reloading of spooled fonts, across all jobs and threads.
#pragma once

#include <cstdint>

// Status when no lock can be made: no OS-services factory yet, or no memory.
constexpr int16_t kSpoolingLockNoMemory = 3;

// Takes the lock (recursively, like every engine semaphore); the factory makes it on first use.
// While an owner holds it across calls (below), the calling thread first waits for the owner to
// give it up, unless it holds the lock already or acts for that owner.  Answers 0, or
// kSpoolingLockNoMemory.
[[nodiscard]] int16_t AcquireSpoolingLock();
// Releases one acquisition of the calling thread; a thread that does not hold the lock
// releases nothing, so a clean-up path may call it without knowing.
void ReleaseSpoolingLock();
// True when the calling thread holds the lock.
bool IsSpoolingLockHeld();

// A hold that outlives the call that took it: the booklet filter keeps the spool files of other
// jobs waiting from a page start until the page end.  GDI calls a device from one thread at a
// time but not always the same one, so this hold belongs to its owner, not to a thread: the
// page end, a reset or a destruction gives it up from whichever thread it runs on.  Takes the
// hold for `owner`, waiting while another owner has it; an owner that has it already keeps it.
void HoldSpoolingLockFor(const void* owner);
// Gives up the owner's hold, from any thread; an owner without the hold gives up nothing.
void ReleaseSpoolingLockFor(const void* owner);
// The owner that holds the lock across calls, or null.
const void* SpoolingLockHolder();

// Marks the calling thread, for a scope, as acting for an owner: its own spooling does not
// wait for the owner's hold.
class SpoolingLockActor {
 public:
  explicit SpoolingLockActor(const void* owner);
  ~SpoolingLockActor();
  SpoolingLockActor(const SpoolingLockActor&) = delete;
  SpoolingLockActor& operator=(const SpoolingLockActor&) = delete;

 private:
  const void* previous_;
};
