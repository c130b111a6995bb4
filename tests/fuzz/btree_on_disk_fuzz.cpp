// libFuzzer target: any byte string opened as a file-manager file with its B-tree, walked,
// searched and changed.  Damage must end in the error flag, never in a read outside the file
// or a walk without end.  By hand (from the repository root):
//   bash scripts/fuzz 60
#include "os/kit/rwbtreeondisk.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A file the file manager and the B-tree wrote themselves: `keys` entries, some removed again,
// so that the fuzzer starts from whole nodes and a free list.
std::vector<uint8_t> TreeFile(int keys, int removed) {
  const std::string path = "/tmp/trv_btree_seed." + std::to_string(getpid());
  std::remove(path.c_str());
  {
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    for (int i = 0; i < keys; ++i) (void)tree.insertKeyAndValue(("k" + std::to_string(i * 7919 % 1000)).c_str(), i);
    for (int i = 0; i < removed; ++i) (void)tree.remove(("k" + std::to_string(i * 7919 % 1000)).c_str());
    RWoffset block = file.allocate(40);
    if (block != RWNIL) (void)file.deallocate(block);
    (void)file.Flush();
  }
  std::vector<uint8_t> bytes = fuzzseeds::FileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzseeds::Plant(*argc, *argv,
                   {{"empty-tree", TreeFile(0, 0)}, {"one-node", TreeFile(5, 1)}, {"split", TreeFile(60, 20)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/trv_btree_fuzz." + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    uint32_t keys = 0;
    bool walked = tree.applyToKeyAndValue([&keys](const std::string&, RWoffset) { ++keys; });
    if (walked && keys != tree.entries()) std::abort();
    RWoffset value;
    (void)tree.findValue("1a", value);
    for (int i = 0; i < 30; ++i) (void)tree.insertKeyAndValue(std::to_string(i * 37).c_str(), i);
    for (int i = 0; i < 30; i += 2) (void)tree.remove(std::to_string(i * 37).c_str());
    (void)file.deallocate(file.start() + 48);
    if (!file.Error() && !tree.applyToKeyAndValue([](const std::string&, RWoffset) {})) std::abort();
    (void)file.Flush();
  }
  std::remove(path.c_str());
  return 0;
}
