// What the page-file fuzz target does with one input, shared with the test programs that replay
// the inputs the target once failed on (tests/fixtures/fuzz/page_file): the bytes are written as
// a page file in the folder, opened as a record store, its records iterated and read, one taken,
// and the store closed again.  Answers whether the store reported damage.
#pragma once

#include "engine/graphics/record_iterator.h"
#include "engine/graphics/record_store.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace fuzzinput {

inline bool PlayPageFile(const std::string& folder, const uint8_t* data, size_t size) {
  const std::string path = folder + "/page";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  bool failed = false;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    while (records && records->Next()) (void)records->CurrentHandle();
    (void)store.HandleIfClassId(659);
    (void)store.RemoveHandleByKey(0);
    failed = store.HasFailed() != 0;
  }
  std::remove(path.c_str());
  return failed;
}

}  // namespace fuzzinput
