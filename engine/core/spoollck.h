// The module-wide spooling lock: it serialises the naming, creation and writing of the page
// filters' spool files and the reloading of spooled fonts, across all jobs and threads.
#pragma once

#include <cstdint>

// Status when no lock can be made: no OS-services factory yet, or no memory.
constexpr int16_t kSpoolingLockNoMemory = 3;

// Takes the lock (recursively, like every engine semaphore); the factory makes it on first use.
// Answers 0, or kSpoolingLockNoMemory.
[[nodiscard]] int16_t AcquireSpoolingLock();
// Releases one acquisition of the calling thread; a thread that does not hold the lock
// releases nothing, so a clean-up path may call it without knowing.
void ReleaseSpoolingLock();
// True when the calling thread holds the lock.
bool IsSpoolingLockHeld();
