// The record store: a page of 10,000 commands stored into a page file, closed, and replayed
// one command at a time.
#include "engine/graphics/record_store.h"
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/rectangle_graphic.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCommands = 10000;

// An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the X's in place and creates the
// file; only the name is needed, so the descriptor is closed.
std::string scratchFile() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trvbench.XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd >= 0) close(fd);
  return pattern;
}

void BM_StoreAndReplay(benchmark::State& state) {
  // The commands are built once, untimed, and the handles keep them for every pass.
  std::vector<GCountedHandle> page;
  for (int i = 0; i < kCommands; ++i) {
    int16_t x = static_cast<int16_t>(i % 1000);
    GRectangleGraphic* shape = new GRectangleGraphic(GRect{x, x, static_cast<int16_t>(x + 9), 9}, nullptr, i);
    shape->AssignSerial();
    page.emplace_back(shape);
  }
  std::string path = scratchFile();
  size_t replayed = 0;
  for (auto _ : state) {
    // Each pass must start without the file left by mkstemp or by the pass before.
    std::remove(path.c_str());
    {
      // The inner block ends the writing store before the same path is opened again.
      MPersistentCompositeOnDisk store(path, 0, 0);
      for (const GCountedHandle& command : page) store.AppendHandle(command);
    }
    MPersistentCompositeOnDisk store(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    // The cast is unchecked and relies on this store's iterator being a GRecordIterator.
    GRecordIterator* records = static_cast<GRecordIterator*>(it.get());
    // Reset each pass, as it is compared with one page of 10,000 commands.
    replayed = 0;
    while (records->Next()) replayed += records->CurrentHandle().IsNull() ? 0 : 1;
    if (replayed != page.size()) state.SkipWithError("replay lost commands");
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_StoreAndReplay)->Unit(benchmark::kMillisecond);

}  // namespace
