// Saving and restoring a tree of 10,000 small objects in the binary kind.
#include "engine/core/composite.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <benchmark/benchmark.h>

namespace {

// 100 composites of 99 empty composites each, under one root: 10,001 objects.
MPersistentComposite* makeTree() {
  MPersistentComposite* root = new MPersistentComposite;
  for (int i = 0; i < 100; ++i) {
    MPersistentComposite* branch = new MPersistentComposite(i);
    // A child is handed over as a bare pointer and no copy is kept, so from here on it is reached
    // through its branch.
    for (int k = 0; k < 99; ++k) branch->AddChild(new MPersistentComposite(k));
    root->AddChild(branch);
  }
  return root;
}

void BM_SaveTree(benchmark::State& state) {
  MPersistentComposite* tree = makeTree();
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh buffer each pass keeps one tree's bytes in it, so the last size times the iterations
    // gives the total.
    RWGrowOutBuf out;
    RWbostream s(&out);
    rwSaveObject(s, tree);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["objects"] = tree->GetTreeCount();
  delete tree;
}
BENCHMARK(BM_SaveTree);

void BM_RestoreTree(benchmark::State& state) {
  MPersistentComposite* tree = makeTree();
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, tree);
  // The saved bytes are all the loop reads, so the source tree can go before timing starts.
  delete tree;
  for (auto _ : state) {
    // A new reader each pass starts again at the first byte.
    RWMemInBuf in(out.data(), out.size());
    RWbistream r(&in);
    MPersistentComposite* back = RestoreObjectAs<MPersistentComposite>(r);
    benchmark::DoNotOptimize(back);
    // Freeing the restored tree is timed too; without it each pass would leave 10,001 objects
    // behind.
    delete back;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_RestoreTree);

}  // namespace
