// The on-disk B-tree: 100,000 keys inserted and then found, in a file of its own.
#include "os/kit/rwbtreeondisk.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 100000;

std::string scratchFile() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trvbench.XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd >= 0) close(fd);
  return pattern;
}

// Keys as the record store makes them: serials in lower-case hexadecimal, in a scattered order.
std::vector<std::string> makeKeys() {
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  char text[16];
  for (int i = 0; i < kKeys; ++i) {
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(i) * 2654435761u);
    keys.push_back(text);
  }
  return keys;
}

void BM_InsertAndFind(benchmark::State& state) {
  std::vector<std::string> keys = makeKeys();
  std::string path = scratchFile();
  for (auto _ : state) {
    std::remove(path.c_str());
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    for (int i = 0; i < kKeys; ++i) {
      if (!tree.insertKeyAndValue(keys[i].c_str(), i)) state.SkipWithError("insert failed");
    }
    RWoffset value = 0;
    for (int i = kKeys; i-- > 0;) {
      if (!tree.findValue(keys[i].c_str(), value)) state.SkipWithError("find failed");
    }
    benchmark::DoNotOptimize(value);
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kKeys * 2);
}
BENCHMARK(BM_InsertAndFind)->Unit(benchmark::kMillisecond);

}  // namespace
