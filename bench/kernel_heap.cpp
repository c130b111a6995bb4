// The runtime heap's cost per allocation and free, against the C library's.
#include "winnt/kernel_heap.h"
#include "winnt/kernel_start.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

void RuntimeHeapPairs(benchmark::State& state) {
  // Start and exit stand outside the timed loop, so the figure holds only the malloc and free
  // pairs.
  kmrt::RuntimeStart();
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = kmrt::malloc(size);
    benchmark::DoNotOptimize(p);
    kmrt::free(p);
  }
  kmrt::RuntimeExit();
}
BENCHMARK(RuntimeHeapPairs)->Arg(16)->Arg(256)->Arg(4096);

// Many live blocks, freed oldest first: unlinking stays constant time.
void RuntimeHeapManyLive(benchmark::State& state) {
  kmrt::RuntimeStart();
  std::vector<void*> blocks(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // By reference, so each pointer is stored for the second loop, which frees in the order of
    // allocation only once all the blocks are live.
    for (void*& block : blocks) block = kmrt::malloc(48);
    for (void* block : blocks) kmrt::free(block);
  }
  // An item is one malloc with its free: 10,000 an iteration at Arg(10000).
  state.SetItemsProcessed(state.iterations() * state.range(0));
  kmrt::RuntimeExit();
}
BENCHMARK(RuntimeHeapManyLive)->Arg(10000);

void LibraryHeapPairs(benchmark::State& state) {
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    // Keeps the pointer observable, or the compiler could drop the unused malloc and free pair and
    // time an empty loop.
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(LibraryHeapPairs)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
