// The debug heap.  Counters and the live lists change under the locks of the heap's shards (the
// counters too: unlocked increments from several threads would lose counts).
#include "winnt/kernel_heap.h"

#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_semaphore.h"
#include "winnt/kernel_debug.h"

#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <cstring>

namespace kmrt {
namespace {

constexpr ULONG kPoolTag = kHeapPoolTag;
constexpr uint32_t kSaturated = 0xFFFFFFFF;
constexpr int kLeakLinesMax = 1000;

struct BlockHeader {
  uint32_t frontGuard;
  uint32_t size;
  void* caller;
  BlockHeader* older;
  BlockHeader* newer;
};
static_assert(sizeof(BlockHeader) == kBlockHeaderSize, "the block layout is fixed");

// The live blocks by address, for IsHeapBlock: open addressing with linear probing, rehashed
// when half full of entries and tombstones, so that a lookup costs a hash and a short probe
// instead of a walk of the live list.  It survives the runtime's start and exit: blocks made
// before start (static constructors) and freed after exit (static destructors) are still found.
// A fixed table inside the object holds up to a quarter of its slots in entries; beyond that the
// table grows into pool memory, which goes back with the last live block.  So the table holds no
// memory of its own once every block is freed, and a library unloaded after its static
// destructors freed their blocks leaves nothing behind, whatever order its statics ran in.
class BlockTable {
 public:
  bool Insert(const void* block) {
    if ((used_ + 1) * 2 > capacity_ && !Rehash()) return false;
    uintptr_t* slots = Slots();
    size_t at = Slot(block);
    while (slots[at] != kEmpty && slots[at] != kTombstone) at = (at + 1) & (capacity_ - 1);
    if (slots[at] == kEmpty) ++used_;
    slots[at] = reinterpret_cast<uintptr_t>(block);
    ++live_;
    return true;
  }
  static constexpr size_t kMissing = ~size_t(0);
  // Where the block is in the table, kMissing when absent: a free looks once and erases there.
  size_t Find(const void* block) const {
    const uintptr_t* slots = Slots();
    uintptr_t wanted = reinterpret_cast<uintptr_t>(block);
    for (size_t at = Slot(block);; at = (at + 1) & (capacity_ - 1)) {
      if (slots[at] == wanted) return at;
      if (slots[at] == kEmpty) return kMissing;
    }
  }
  bool Contains(const void* block) const { return Find(block) != kMissing; }
  // Erases the entry Find answered (not kMissing), with no table change in between.
  void EraseAt(size_t at) {
    Slots()[at] = kTombstone;
    if (--live_ == 0 && grown_) Shrink();
  }

 private:
  static constexpr uintptr_t kEmpty = 0;
  static constexpr uintptr_t kTombstone = 1;
  static constexpr size_t kFixedCapacity = 1024;

  uintptr_t* Slots() { return grown_ ? grown_ : fixed_; }
  const uintptr_t* Slots() const { return grown_ ? grown_ : fixed_; }
  // The top bits of the product, the best mixed.
  size_t Slot(const void* block) const {
    uint64_t hash = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(hash >> shift_);
  }
  void SetCapacity(size_t capacity) {
    capacity_ = capacity;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
  }
  // Places an entry known to be absent into a table without tombstones.
  void Place(uintptr_t* slots, uintptr_t entry) {
    size_t at = Slot(reinterpret_cast<const void*>(entry));
    while (slots[at] != kEmpty) at = (at + 1) & (capacity_ - 1);
    slots[at] = entry;
    ++used_;
  }
  // Rehashes the live entries, less the tombstones, into a table a quarter full at most: the
  // fixed one while they fit, else pool memory.
  bool Rehash() {
    size_t capacity = kFixedCapacity;
    while ((live_ + 1) * 4 > capacity) capacity *= 2;
    if (capacity > 0xFFFFFFFFu / sizeof(uintptr_t)) return false;
    if (capacity == kFixedCapacity) {
      // At most a quarter of the fixed table's slots are entries: they wait on the stack while
      // the fixed table is cleared (it may be the table they come from).
      uintptr_t kept[kFixedCapacity / 4];
      size_t count = 0;
      const uintptr_t* slots = Slots();
      for (size_t i = 0; i < capacity_; ++i) {
        if (slots[i] > kTombstone) kept[count++] = slots[i];
      }
      uintptr_t* grown = grown_;
      std::memset(fixed_, 0, sizeof fixed_);
      grown_ = nullptr;
      SetCapacity(kFixedCapacity);
      used_ = 0;
      for (size_t i = 0; i < count; ++i) Place(fixed_, kept[i]);
      EngFreeMem(grown);
      return true;
    }
    auto* slots = static_cast<uintptr_t*>(
        EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(capacity * sizeof(uintptr_t)), kPoolTag));
    if (!slots) return false;
    const uintptr_t* old = Slots();
    size_t oldCapacity = capacity_;
    SetCapacity(capacity);
    used_ = 0;
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (old[i] > kTombstone) Place(slots, old[i]);
    }
    EngFreeMem(grown_);
    grown_ = slots;
    return true;
  }
  // The last entry went: back to the fixed table, empty.
  void Shrink() {
    EngFreeMem(grown_);
    grown_ = nullptr;
    std::memset(fixed_, 0, sizeof fixed_);
    SetCapacity(kFixedCapacity);
    used_ = 0;
  }

  uintptr_t fixed_[kFixedCapacity] = {};
  uintptr_t* grown_ = nullptr;
  size_t capacity_ = kFixedCapacity;
  unsigned shift_ = 64 - 10;  // 64 - log2(capacity_)
  static_assert(kFixedCapacity == size_t(1) << 10, "shift_ starts at the fixed table's");
  size_t used_ = 0;  // entries and tombstones
  size_t live_ = 0;  // entries
};

// The heap is cut into shards, each with its own lock, live list, block table and counters,
// and each thread allocates from a shard of its own: jobs printing side by side then take
// different locks for every allocation instead of queueing on one.  A block stays in the shard
// that made it; a free on another thread finds it there.  A thread that ends gives its shard
// back and the next thread takes the least used shard, the lowest first: threads that follow
// one another (a spooler's short-lived job threads) all use one shard, so its counts, its high
// watermark and its leak list read exactly as one heap's, and threads alive together share a
// shard only when there are more of them than shards.
constexpr int kShards = 16;

// What a thread is to the heap: the shard it allocates from, and, by its address, who holds a
// shard's lock.  One look-up of thread storage serves both.
struct ThreadSlot {
  int shard = -1;
};
// In a shared library each look-up of thread storage is a __tls_get_addr call, so every path
// looks it up once and hands the slot on.  (The initial-exec model would make it a plain load,
// but it would put the whole library's thread storage, about 1 KB, into glibc's small reserve
// of static thread storage for dlopen'ed libraries, and a host that had spent the reserve could
// then not load the driver at all.)
thread_local ThreadSlot threadSlot;

// The calling thread's slot, looked up once: the empty asm hides where the pointer came from,
// so that the compiler keeps it in a register rather than calling __tls_get_addr again at each
// later use (it takes a thread-local address for cheap to recompute).
inline ThreadSlot* Self() {
  ThreadSlot* self = &threadSlot;
  asm("" : "+r"(self));
  return self;
}

// A shard's lock.  Every allocation and free takes one, almost always the thread's own and
// free, so the common case is one exchange to take it and one store to give it back, where an
// engine semaphore cost a call, a mutex and the owner's id each way.  It is held again by its
// holder (the debug sink may allocate while a report holds it) and waits by yielding, so that a
// thread freeing into another's shard never spins for long.
class ShardLock {
 public:
  void Lock(const ThreadSlot* self) {
    const uintptr_t me = reinterpret_cast<uintptr_t>(self);
    // Only this thread ever stores its own address here, so reading it means holding the lock.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    uintptr_t expected = 0;
    for (int tries = 0;
         !owner_.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed);
         expected = 0) {
      if (++tries >= 16) sched_yield();
    }
    depth_ = 1;
  }
  void Unlock() {
    if (--depth_ == 0) owner_.store(0, std::memory_order_release);
  }

 private:
  std::atomic<uintptr_t> owner_{0};
  unsigned depth_ = 0;  // changed by the holder only
};

// Which addresses may hold a live block of a shard, read without any lock: a count for each
// bucket of addresses, raised while the shard takes a block in and lowered once it let it go.  A
// bucket at 0 holds no live block of the shard.  The library's operator delete meets the host's
// memory too (strings the C++ library built), and without this every such free would take the
// lock of every shard, one after the other, that is of every thread printing; with it, only the
// locks of shards that have a block in the bucket.  Each shard has its own counts and changes
// them only under its lock, so a change is a plain load and store, never a read-modify-write
// that other shards' threads would contend for; readers only load.  The counts are 16 bits, so
// that a shard's table (128 KB) stays in a core's cache; a count that reaches its limit stays
// there for good (a bucket that may always hold a block), which is never wrong, only slower.
// A bucket of the presence table for each 16-byte step of a kilobyte of addresses, the
// kilobyte's 64 buckets side by side from a place that a multiplicative hash of its number
// picks: blocks that lie side by side (made one after another, freed together) share the
// table's cache lines, where a hash of the whole address put each on a line of its own, a cache
// miss at every allocation and free.  Nothing probes here, so clustering costs nothing; a
// foreign pointer (the host's memory, which may lie in the same kilobyte) never shares a bucket
// with a live block of its own kilobyte, since no two blocks start in one 16-byte step.  (The
// block table keeps a hash of the whole address: with linear probing, the slots of a kilobyte
// in a row would fill with the tombstones of its freed blocks and lengthen every probe there.)
constexpr int kPresenceBits = 16;
constexpr size_t kPresenceBuckets = size_t(1) << kPresenceBits;
constexpr uint16_t kPresenceFull = 0xFFFF;

size_t PresenceBucket(const void* block) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  const uint64_t place = (static_cast<uint64_t>(address) >> 10) * 0x9E3779B97F4A7C15ull;
  return (static_cast<size_t>(place >> (64 - kPresenceBits)) + ((address >> 4) & 63)) & (kPresenceBuckets - 1);
}

struct alignas(64) Shard {
  ShardLock lock;
  BlockHeader* tail = nullptr;
  BlockTable blocks;
  HeapCounters counters = {};
  int threads = 0;  // threads allocating from it; changed under the first shard's lock
};

// Apart from the shards, so that they stay zero-initialised (bss) rather than 2 MB of the
// library's data.
struct Presence {
  std::atomic<uint16_t> count[kPresenceBuckets];
};
Presence presence[kShards];

Shard shards[kShards];
// How many shards have been handed out (at most kShards): those past it hold no block.
std::atomic<int> shardsInUse{0};

// Raises (step 1) or lowers (step -1) a count, under the lock of the count's shard, the only
// writer of its counts: a load and a store suffice.  The store releases, so that a thread that
// was handed the block and reads the count (acquire) sees it raised.
void StepPresence(std::atomic<uint16_t>& count, int step) {
  const uint16_t seen = count.load(std::memory_order_relaxed);
  if (seen != kPresenceFull) count.store(static_cast<uint16_t>(seen + step), std::memory_order_release);
}

HSEMAPHORE newHandlerLock = nullptr;
NewHandlerFunction installedHandler = nullptr;

// Holds a shard's lock for a scope.
class ShardHold {
 public:
  ShardHold(Shard& shard, const ThreadSlot* self) : lock_(shard.lock) { lock_.Lock(self); }
  ~ShardHold() { lock_.Unlock(); }
  ShardHold(const ShardHold&) = delete;
  ShardHold& operator=(const ShardHold&) = delete;

 private:
  ShardLock& lock_;
};

// Holds a semaphore for a scope; a missing semaphore (before start, after exit) means the
// runtime is single-threaded and nothing needs holding.
class Hold {
 public:
  explicit Hold(HSEMAPHORE sem) : sem_(sem) { EngAcquireSemaphore(sem_); }
  ~Hold() { EngReleaseSemaphore(sem_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  HSEMAPHORE sem_;
};

// Gives a thread's shard back when the thread ends.  A pthread key rather than a C++
// thread_local destructor: the key's destructor runs after the thread's C++ thread_local
// destructors (which may still free blocks), and runs again should one of those allocate anew.
// The key goes with the library, so that no thread ending later calls into unloaded code.
class ShardReturn {
 public:
  ShardReturn() { made_ = pthread_key_create(&key_, &GiveBack) == 0; }
  ~ShardReturn() {
    if (made_) pthread_key_delete(key_);
    made_ = false;
  }
  ShardReturn(const ShardReturn&) = delete;
  ShardReturn& operator=(const ShardReturn&) = delete;
  // Arms the key for this thread; the value only has to be non-null.
  void Arm(Shard& shard) {
    if (made_) (void)pthread_setspecific(key_, &shard);
  }

 private:
  static void GiveBack(void*);
  pthread_key_t key_{};
  bool made_ = false;
};

ShardReturn shardReturn;

void ShardReturn::GiveBack(void*) {
  ThreadSlot* self = Self();
  if (self->shard < 0) return;
  ShardHold hold(shards[0], self);
  --shards[self->shard].threads;
  self->shard = -1;
}

// Gives the calling thread its first shard.
__attribute__((noinline, cold)) void TakeShard(ThreadSlot* self) {
  {
    ShardHold hold(shards[0], self);
    int least = 0;
    for (int k = 1; k < kShards; ++k) {
      if (shards[k].threads < shards[least].threads) least = k;
    }
    ++shards[least].threads;
    self->shard = least;
    int inUse = shardsInUse.load(std::memory_order_relaxed);
    if (least >= inUse) shardsInUse.store(least + 1, std::memory_order_release);
  }
  shardReturn.Arm(shards[self->shard]);
}

// The shard of the calling thread, given a first one when it has none.
inline Shard& ShardOf(ThreadSlot* self) {
  if (__builtin_expect(self->shard < 0, 0)) TakeShard(self);
  return shards[self->shard];
}

BlockHeader* HeaderOf(void* pointer) {
  return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(pointer) - kBlockHeaderSize);
}

uint8_t* RearGuardOf(BlockHeader* block) {
  uint32_t room = block->size < 4 ? 4 : block->size;
  return reinterpret_cast<uint8_t*>(block) + kBlockHeaderSize + room;
}

uint32_t ReadRearGuard(BlockHeader* block) {
  uint32_t value;
  std::memcpy(&value, RearGuardOf(block), sizeof value);
  return value;
}

// SizeClassOf, inline on the heap's own paths.
inline int ClassOf(uint32_t size) {
  if (size < 16) return 0;
  if (size >= (1u << 20)) return kSizeClasses - 1;
  return (31 - __builtin_clz(size)) - 3;
}

// Called under the shard's lock.
void CountMalloc(Shard& shard, uint32_t size) {
  HeapCounters& counters = shard.counters;
  ++counters.mallocs;
  if (size > counters.maximumRequested) counters.maximumRequested = size;
  uint32_t current = counters.currentlyAllocated + size;
  counters.currentlyAllocated = current < size ? kSaturated : current;
  if (counters.currentlyAllocated > counters.highWatermark) counters.highWatermark = counters.currentlyAllocated;
  uint32_t total = counters.totalAllocated + size;
  if (total < counters.totalAllocated) ++counters.totalWraps;
  counters.totalAllocated = total;
  ++counters.sizeClass[ClassOf(size)];
}

NewHandlerFunction CurrentHandler() {
  Hold hold(newHandlerLock);
  return installedHandler;
}

void* AllocateFor(size_t size, void* caller) {
  if (size > 0xFFFFFFFFu - kBlockOverhead) return nullptr;
  uint32_t requested = static_cast<uint32_t>(size);
  uint32_t room = requested < 4 ? 4 : requested;
  ULONG blockSize = room + static_cast<ULONG>(kBlockOverhead);
  ThreadSlot* self = Self();
  Shard& shard = ShardOf(self);
  auto* block = static_cast<BlockHeader*>(EngAllocMem(0, blockSize, kPoolTag));
  if (!block) {
    {
      ShardHold hold(shard, self);
      CountMalloc(shard, requested);
    }
    if (CurrentHandler())
      DebugPrint("Memory allocation failed in malloc; size = %lu.", static_cast<unsigned long>(blockSize));
    return nullptr;
  }
  block->frontGuard = kFrontGuard;
  block->size = requested;
  std::memcpy(RearGuardOf(block), &kRearGuard, sizeof kRearGuard);
  {
    // One hold for the count and the list, of this thread's shard only.
    ShardHold hold(shard, self);
    CountMalloc(shard, requested);
    if (!shard.blocks.Insert(block)) {
      // A block that could not be told apart from a foreign one is not handed out.
      EngFreeMem(block);
      return nullptr;
    }
    StepPresence(presence[self->shard].count[PresenceBucket(block)], 1);
    block->newer = nullptr;
    block->older = shard.tail;
    if (shard.tail) shard.tail->newer = block;
    shard.tail = block;
  }
  block->caller = caller;
  return reinterpret_cast<uint8_t*>(block) + kBlockHeaderSize;
}

// Frees a block of the shard, counting it there; `at` is its place in the shard's block table and
// `presenceCount` its bucket's count in the shard's presence table, kMissing and null for a block
// the heap never gave out.  Called under the shard's lock.
void FreeIn(Shard& shard, BlockHeader* block, size_t at, std::atomic<uint16_t>* presenceCount) {
  HeapCounters& counters = shard.counters;
  ++counters.frees;
  if (block->frontGuard != kFrontGuard) {
    // The header is damaged, so its links cannot be trusted: unlinking through them would
    // write into unrelated memory.  The block is left allocated instead.
    ++counters.frontGuardErrors;
    DebugPrint("\tFront Watchdog Altered!\n");
    return;
  }
  uint32_t size = block->size;
  --counters.sizeClass[ClassOf(size)];
  counters.totalFreed += size;
  if (size > counters.currentlyAllocated) {
    DebugPrint("\tSuspicious delete size: %lu!\n", static_cast<unsigned long>(size));
  } else {
    if (counters.currentlyAllocated != kSaturated) counters.currentlyAllocated -= size;
    uint32_t rear = ReadRearGuard(block);
    if (rear != kRearGuard) {
      ++counters.rearGuardErrors;
      DebugPrint("\tRear Watchdog Altered!  %lX\n", static_cast<unsigned long>(rear));
    }
  }
  if (block->newer) block->newer->older = block->older;
  if (block->older) block->older->newer = block->newer;
  if (shard.tail == block) shard.tail = block->older;
  if (at != BlockTable::kMissing) {
    shard.blocks.EraseAt(at);
    StepPresence(*presenceCount, -1);
  }
  EngFreeMem(block);
}

// Runs `found` with the shard that holds the block, the block's place in its table and its
// presence count there, under that shard's lock, the thread's own shard looked in first, and
// answers true; false when no shard holds it.  Only the shards whose presence count says they may
// hold it are locked.
template <typename Found>
bool WithOwner(const void* block, Found found) {
  const size_t bucket = PresenceBucket(block);
  const int inUse = shardsInUse.load(std::memory_order_acquire);
  ThreadSlot* self = Self();
  const int own = self->shard;
  // The own shard first: a block is most often freed by the thread that made it.
  for (int k = 0; k < inUse; ++k) {
    int at = own < 0 ? k : own + k;
    if (at >= inUse) at -= inUse;
    Shard& shard = shards[at];
    std::atomic<uint16_t>& count = presence[at].count[bucket];
    if (!count.load(std::memory_order_acquire)) continue;
    // A thread that frees a block of the heap takes a shard as one that allocates does.
    if (__builtin_expect(own < 0, 0)) (void)ShardOf(self);
    ShardHold hold(shard, self);
    const size_t place = shard.blocks.Find(block);
    if (place != BlockTable::kMissing) {
      found(shard, place, count);
      return true;
    }
  }
  return false;
}

}  // namespace

int SizeClassOf(uint32_t size) { return ClassOf(size); }

__attribute__((noinline)) void* malloc(size_t size) { return AllocateFor(size, __builtin_return_address(0)); }

void free(void* pointer) {
  if (!pointer || FreeIfHeapBlock(pointer)) return;
  // No shard knows it: a pointer this heap never gave out, freed as one of its blocks would be.
  BlockHeader* block = HeaderOf(pointer);
  ThreadSlot* self = Self();
  Shard& shard = ShardOf(self);
  ShardHold hold(shard, self);
  FreeIn(shard, block, BlockTable::kMissing, nullptr);
}

bool IsHeapBlock(const void* pointer) {
  if (!pointer) return false;
  const void* block = static_cast<const uint8_t*>(pointer) - kBlockHeaderSize;
  return WithOwner(block, [](Shard&, size_t, std::atomic<uint16_t>&) {});
}

bool FreeIfHeapBlock(void* pointer) {
  if (!pointer) return false;
  // The look-up and the free in one hold of the owning shard's lock.
  BlockHeader* block = HeaderOf(pointer);
  return WithOwner(
      block, [block](Shard& shard, size_t at, std::atomic<uint16_t>& count) { FreeIn(shard, block, at, &count); });
}

__attribute__((noinline)) void* New(size_t size) {
  void* caller = __builtin_return_address(0);
  for (int attempt = 0;; ++attempt) {
    void* pointer = AllocateFor(size, caller);
    if (pointer) return pointer;
    NewHandlerFunction handler = CurrentHandler();
    if (!handler || attempt >= kNewRetries || !handler()) return nullptr;
  }
}

void Delete(void* pointer) {
  if (pointer) free(pointer);
}

NewHandlerFunction SetNewHandler(NewHandlerFunction handler) {
  Hold hold(newHandlerLock);
  NewHandlerFunction previous = installedHandler;
  installedHandler = handler;
  return previous;
}

// The shards' counters together.  Counts and wrapping totals add up modulo 2^32 as one heap's
// would; the memory currently allocated is saturated when any shard's is or the sum passes 32
// bits.  The high watermark is the sum of the shards' own: exact for one thread, and never below
// the true peak when threads allocate at once.
HeapCounters HeapStatistics() {
  HeapCounters sum = {};
  uint64_t current = 0;
  uint64_t watermark = 0;
  uint64_t allocated = 0;
  bool saturated = false;
  for (Shard& shard : shards) {
    HeapCounters c;
    {
      ShardHold hold(shard, &threadSlot);
      c = shard.counters;
    }
    sum.mallocs += c.mallocs;
    sum.frees += c.frees;
    saturated = saturated || c.currentlyAllocated == kSaturated;
    current += c.currentlyAllocated;
    watermark += c.highWatermark;
    if (c.maximumRequested > sum.maximumRequested) sum.maximumRequested = c.maximumRequested;
    allocated += (uint64_t(c.totalWraps) << 32) + c.totalAllocated;
    sum.totalFreed += c.totalFreed;
    sum.frontGuardErrors += c.frontGuardErrors;
    sum.rearGuardErrors += c.rearGuardErrors;
    for (int k = 0; k < kSizeClasses; ++k) sum.sizeClass[k] += c.sizeClass[k];
  }
  sum.currentlyAllocated = saturated || current >= kSaturated ? kSaturated : static_cast<uint32_t>(current);
  sum.highWatermark = watermark >= kSaturated ? kSaturated : static_cast<uint32_t>(watermark);
  sum.totalAllocated = static_cast<uint32_t>(allocated);
  sum.totalWraps = static_cast<uint32_t>(allocated >> 32);
  return sum;
}

int HeapShardsTaken() { return shardsInUse.load(std::memory_order_acquire); }

size_t LiveBlockCount() {
  size_t count = 0;
  for (Shard& shard : shards) {
    ShardHold hold(shard, &threadSlot);
    for (BlockHeader* block = shard.tail; block; block = block->older) ++count;
  }
  return count;
}

void MallocDebugReport() {
  HeapCounters c = HeapStatistics();
  DebugPrint("   MallocDebugReport:  counts for malloc/free\n");
  if (c.mallocs == 0) return;
  DebugPrint("\tNumber of mallocs made:              %9lu\n", static_cast<unsigned long>(c.mallocs));
  DebugPrint("\tNumber of frees made:                %9lu\n", static_cast<unsigned long>(c.frees));
  DebugPrint("\tMemory currently allocated:          %9lu\n", static_cast<unsigned long>(c.currentlyAllocated));
  DebugPrint("\tAllocated memory high watermark:     %9lu\n", static_cast<unsigned long>(c.highWatermark));
  DebugPrint("\tMaximum size requested:              %9lu\n", static_cast<unsigned long>(c.maximumRequested));
  if (c.totalWraps) {
    DebugPrint("\tTimes the total wrapped (too large): %9lu\n", static_cast<unsigned long>(c.totalWraps));
    DebugPrint("\tTotal of all allocations (wrapped):  %9lu\n", static_cast<unsigned long>(c.totalAllocated));
    DebugPrint("\tTotal of all frees (wrapped):        %9lu\n", static_cast<unsigned long>(c.totalFreed));
  } else {
    DebugPrint("\tTotal of all allocations:            %9lu\n", static_cast<unsigned long>(c.totalAllocated));
    DebugPrint("\tTotal of all frees:                  %9lu\n", static_cast<unsigned long>(c.totalFreed));
  }
  DebugPrint("\n");
  static const char* const kBounds[kSizeClasses] = {"<    16", ">=   16", ">=   32", ">=   64", ">=  128", ">=  256",
                                                    ">=  512", ">=   1K", ">=   2K", ">=   4K", ">=   8K", ">=  16K",
                                                    ">=  32K", ">=  64K", ">= 128K", ">= 256K", ">= 512K", ">= 1M  "};
  for (int k = 0; k < kSizeClasses; ++k) {
    DebugPrint("\t# mallocs of size %s: %9lu\n", kBounds[k], static_cast<unsigned long>(c.sizeClass[k]));
  }
  DebugPrint("\n");
  DebugPrint("\tWatchdog errors - front: %6lu\n", static_cast<unsigned long>(c.frontGuardErrors));
  DebugPrint("\tWatchdog errors - rear:  %6lu\n", static_cast<unsigned long>(c.rearGuardErrors));
  DebugPrint("\n");
  uint32_t average = (0xFFFFFFFFu / c.mallocs) * c.totalWraps + c.totalAllocated / c.mallocs;
  DebugPrint("\tAverage allocation size: %6lu\n", static_cast<unsigned long>(average));
  DebugPrint("\tNOT Resetting counts!\n");
}

void MallocLeakReport() {
  DebugPrint(" Displaying memory leak data!\n");
  // Shard by shard, each from its newest block; one thread's blocks are all in one shard.
  int line = 0;
  bool any = false;
  for (Shard& shard : shards) {
    ShardHold hold(shard, &threadSlot);
    if (shard.tail && !any) any = true;
    for (BlockHeader* block = shard.tail; block && line < kLeakLinesMax; block = block->older, ++line) {
      DebugPrint("--Leak %d: Address %lX, Size %d\n", line,
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block->caller)), static_cast<int>(block->size));
    }
  }
  if (!any) DebugPrint("Tail of linked memory list is NULL!\n");
}

namespace {

// Forgets a shard's live list; the blocks' links are cut so that a late free of one of them
// cannot reach a neighbour that was freed meanwhile.  Called under the shard's lock.
void ForgetLiveList(Shard& shard) {
  BlockHeader* block = shard.tail;
  while (block) {
    BlockHeader* older = block->older;
    block->older = nullptr;
    block->newer = nullptr;
    block = older;
  }
  shard.tail = nullptr;
}

}  // namespace

void HeapStart() {
  for (Shard& shard : shards) {
    ShardHold hold(shard, &threadSlot);
    // Blocks that static constructors made before the start stay valid, outside the list.
    ForgetLiveList(shard);
  }
}

void HeapStop() {
  for (Shard& shard : shards) {
    ShardHold hold(shard, &threadSlot);
    ForgetLiveList(shard);
  }
}

void NewHandlerLockStart() {
  if (!newHandlerLock) newHandlerLock = EngCreateSemaphore();
}

void NewHandlerLockStop() {
  {
    Hold hold(newHandlerLock);
    installedHandler = nullptr;
  }
  EngDeleteSemaphore(newHandlerLock);
  newHandlerLock = nullptr;
}

}  // namespace kmrt
