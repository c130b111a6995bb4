// The rendering library's debug heap over the GDI engine's pool memory.
//
// Each block is one EngAllocMem allocation:
//   offset  0  front guard 0xAAAAAAAA (32-bit)
//   offset  4  requested size (32-bit)
//   offset  8  caller's return address (pointer)
//   offset 16  link to the next older live block
//   offset 24  link to the next newer live block
//   offset 32  the caller's bytes (max(size, 4) of them)
//   then       rear guard 0x55555555 (32-bit, unaligned)
// so a block costs max(size, 4) + 36 bytes.  The live blocks form a list for the leak report.
//
// This heap serves the rendering library only: through these functions, and through the
// library's own operator new and operator delete (winnt/library), which stay hidden inside
// libtrvrend.so; the process's malloc and operator new are never replaced.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kmrt {

constexpr uint32_t kFrontGuard = 0xAAAAAAAA;
constexpr uint32_t kRearGuard = 0x55555555;
constexpr size_t kBlockHeaderSize = 32;
constexpr size_t kBlockOverhead = kBlockHeaderSize + 4;
constexpr int kSizeClasses = 18;
// The pool tag of every block, so that the host can tell the heap's blocks apart.
constexpr uint32_t kHeapPoolTag = 0x6D6B7274;  // 'trkm'

// A block of `size` bytes, or null.  Sizes that cannot be recorded in 32 bits fail.
void* malloc(size_t size);
// Frees a block of this heap; null does nothing.
void free(void* pointer);
// True for a live block of this heap.  The library's operator delete asks before freeing:
// memory that the C++ library allocated with the host's operator new may reach it (an inline
// destructor of a string built in the C++ library), and goes back to the host.
bool IsHeapBlock(const void* pointer);
// Frees the block when it is a live block of this heap and answers true; false, freeing
// nothing, for any other pointer.  IsHeapBlock then free, in one hold of the heap lock.
bool FreeIfHeapBlock(void* pointer);
// operator new's behaviour: malloc, and on failure the installed new handler and a retry, a
// bounded number of times (kNewRetries); null when memory stays short or no handler is set.
void* New(size_t size);
// operator delete's behaviour.
void Delete(void* pointer);

constexpr int kNewRetries = 8;

// A new handler answers non-zero when a retry may succeed, 0 to give up.
typedef int (*NewHandlerFunction)();
// Installs a handler and answers the one it replaces.
NewHandlerFunction SetNewHandler(NewHandlerFunction handler);

struct HeapCounters {
  uint32_t mallocs;
  uint32_t frees;
  uint32_t currentlyAllocated;  // saturates at 0xFFFFFFFF
  uint32_t highWatermark;
  uint32_t maximumRequested;
  uint32_t totalAllocated;  // wraps; totalWraps counts the wraps
  uint32_t totalWraps;
  uint32_t totalFreed;  // wraps, uncounted
  uint32_t frontGuardErrors;
  uint32_t rearGuardErrors;
  uint32_t sizeClass[kSizeClasses];
};

HeapCounters HeapStatistics();
// The size class of a request: 0 below 16, k for [2^(k+3), 2^(k+4)), 17 from 1M up.
int SizeClassOf(uint32_t size);
size_t LiveBlockCount();
// How many of the heap's shards threads have taken so far (the most threads alive at once, up to
// the number of shards): threads that end give theirs back to the next.
int HeapShardsTaken();

// The reports, through DebugPrint.
void MallocDebugReport();
void MallocLeakReport();

// Runtime start and exit: the heap semaphore and the NewHandlerLock.
void HeapStart();
void HeapStop();
void NewHandlerLockStart();
void NewHandlerLockStop();

}  // namespace kmrt
