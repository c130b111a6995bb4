// Pool memory over the C library's heap, with a counted failure injection for tests.
#include "os/win32k/eng_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Every allocation of the rendering library passes here, from every thread that prints: the
// lock is taken only while failures are armed, and the live count is kept in parts, each thread
// counting in a part of its own on a cache line of its own, so that threads allocating at once
// never write to the same line.  A block freed on another thread than the one that made it is
// counted down in that thread's part; the parts' sum is the count all the same (sizes wrap alike).
// The process's first kLiveParts threads each own a part outright: no other thread ever writes
// it, so the owner counts with a plain load and store, without the locked read-modify-write (and
// its wait for the thread's earlier stores) that every allocation and free paid.  Later threads
// share the other parts, in turn, and count in them with an atomic add.
constexpr size_t kLiveParts = 64;

struct alignas(64) LivePart {
  std::atomic<size_t> count{0};
};

struct AllocState {
  std::mutex lock;
  alignas(64) std::atomic<bool> armed{false};  // failures != 0, read without the lock
  ULONG tag = 0;                               // 0: every tag
  ULONG skip = 0;
  ULONG failures = 0;
  LivePart live[kLiveParts];    // one writer each
  LivePart shared[kLiveParts];  // written by atomic adds
  std::atomic<size_t> nextPart{0};
};

// Constant-initialised (every member's constructor is constexpr and the mutex's destructor is
// trivial), so it is ready before any static constructor of any library allocates, with no
// guard to test at each call as a function's static would need.
AllocState state;

AllocState& State() { return state; }

// This thread's part of the live count: 0 until the thread first counts, then 1 + the index of
// the part it owns (up to kLiveParts), or 1 + kLiveParts + the index of the shared part it
// counts in.  A plain integer, and initial-exec: read at a fixed offset from the thread pointer,
// where a dynamically initialised thread_local in a shared library cost a __tls_get_addr call
// and a guard test at every allocation and free.  Safe whether the library comes with the
// program (hosts link it) or by dlopen: its thread storage, 12 bytes in all, fits glibc's
// reserve of static thread storage for dlopen'ed libraries many times over.
thread_local size_t ownPart __attribute__((tls_model("initial-exec"))) = 0;

void CountLive(int delta) {
  AllocState& state = State();
  size_t part = ownPart;
  if (__builtin_expect(part == 0, 0)) {
    const size_t taken = state.nextPart.fetch_add(1, std::memory_order_relaxed);
    part = 1 + (taken < kLiveParts ? taken : kLiveParts + taken % kLiveParts);
    ownPart = part;
  }
  const size_t change = static_cast<size_t>(static_cast<ptrdiff_t>(delta));
  if (__builtin_expect(part <= kLiveParts, 1)) {
    // Only this thread writes its own part; readers load it whole (atomic), never mid-change.
    std::atomic<size_t>& count = state.live[part - 1].count;
    count.store(count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
  } else {
    state.shared[part - 1 - kLiveParts].count.fetch_add(change, std::memory_order_relaxed);
  }
}

// Decides whether this allocation is one the host asked to fail and, when it is not, counts
// it as live.
bool AdmitAllocation(ULONG tag) {
  AllocState& state = State();
  if (state.armed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(state.lock);
    const bool targeted = state.tag == 0 || state.tag == tag;
    if (targeted && state.failures != 0 && state.skip == 0) {
      if (state.failures != ~0u) --state.failures;
      state.armed.store(state.failures != 0, std::memory_order_release);
      return false;
    }
    if (targeted && state.skip > 0) --state.skip;
  }
  CountLive(1);
  return true;
}

}  // namespace

PVOID EngAllocMem(ULONG flags, ULONG cj, ULONG tag) {
  if (cj == 0 || !AdmitAllocation(tag)) return nullptr;
  void* block = (flags & FL_ZERO_MEMORY) ? std::calloc(1, cj) : std::malloc(cj);
  if (!block) CountLive(-1);
  return block;
}

void EngFreeMem(PVOID pv) {
  if (!pv) return;
  CountLive(-1);
  std::free(pv);
}

PVOID EngAllocUserMem(size_t cj, ULONG tag) {
  if (cj > 0xFFFFFFFFu) return nullptr;
  return EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(cj), tag);
}

void EngFreeUserMem(PVOID pv) { EngFreeMem(pv); }

void EngHostInjectAllocFailures(ULONG skip, ULONG count) { EngHostInjectTaggedAllocFailures(0, skip, count); }

void EngHostInjectTaggedAllocFailures(ULONG tag, ULONG skip, ULONG count) {
  AllocState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.tag = tag;
  state.skip = skip;
  state.failures = count;
  state.armed.store(count != 0, std::memory_order_release);
}

void EngHostClearAllocFailures() { EngHostInjectAllocFailures(0, 0); }

size_t EngHostLiveAllocations() {
  size_t live = 0;
  for (const LivePart& part : State().live) live += part.count.load(std::memory_order_relaxed);
  for (const LivePart& part : State().shared) live += part.count.load(std::memory_order_relaxed);
  return live;
}
