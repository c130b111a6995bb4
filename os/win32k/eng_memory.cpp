// Pool memory over the C library's heap, with a counted failure injection for tests.
#include "os/win32k/eng_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct AllocState {
  std::mutex lock;
  ULONG tag = 0;  // 0: every tag
  ULONG skip = 0;
  ULONG failures = 0;
  size_t live = 0;
};

AllocState& State() {
  static AllocState state;
  return state;
}

// Decides whether this allocation is one the host asked to fail and, when it is not, counts
// it as live: one lock section per allocation.
bool AdmitAllocation(ULONG tag) {
  AllocState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  const bool targeted = state.tag == 0 || state.tag == tag;
  if (targeted && state.failures != 0 && state.skip == 0) {
    if (state.failures != ~0u) --state.failures;
    return false;
  }
  if (targeted && state.skip > 0) --state.skip;
  ++state.live;
  return true;
}

void CountLive(int delta) {
  AllocState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.live += delta;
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
}

void EngHostClearAllocFailures() { EngHostInjectAllocFailures(0, 0); }

size_t EngHostLiveAllocations() {
  AllocState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.live;
}
