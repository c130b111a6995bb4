// libFuzzer target: any byte string opened as a page file of the record store, its records
// iterated and read, one taken, and the store closed again.  Damage must end in the store's
// failure flag, never in a crash or a read outside an item.  Built and run by scripts/fuzz.
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/record_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nested stores named by the index may only be opened beside the page file: in this folder.
  static const std::string folder = [] {
    std::string name = "/tmp/trv_pagefile_fuzz." + std::to_string(getpid());
    mkdir(name.c_str(), 0700);
    return name;
  }();
  const std::string path = folder + "/page";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    while (records && records->Next()) (void)records->CurrentHandle();
    (void)store.HandleIfClassId(659);
    (void)store.RemoveHandleByKey(0);
    (void)store.HasFailed();
  }
  std::remove(path.c_str());
  return 0;
}
