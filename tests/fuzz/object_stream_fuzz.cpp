// libFuzzer target: any byte string restored as one object of the binary object stream, of
// whatever registered class it names.  What restores must save, restore again and save to the
// same bytes.  By hand (the whole engine, since every class registers with the factory):
//   clang++ -std=c++17 -I. -O1 -fsanitize=fuzzer,address,undefined tests/fuzz/object_stream_fuzz.cpp \
//     os/*/*.cpp engine/*/*.cpp winnt/*.cpp -lz -ljpeg -ldl -lpthread -o objstream_fuzz
#include "engine/core/persistent.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<MPersistentObject> restore(const uint8_t* data, size_t size) {
  RWMemInBuf in(data, size);
  RWbistream stream(&in);
  MPersistentObject* object = RestoreObjectAs<MPersistentObject>(stream);
  if (stream.fail()) {
    if (object) std::abort();  // a failed restore hands nothing out
    return nullptr;
  }
  return std::unique_ptr<MPersistentObject>(object);
}

std::vector<unsigned char> save(const MPersistentObject* object) {
  RWGrowOutBuf out;
  RWbostream stream(&out);
  rwSaveObject(stream, object);
  if (stream.fail()) std::abort();
  return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<MPersistentObject> object = restore(data, size);
  if (!object) return 0;
  std::vector<unsigned char> first = save(object.get());
  std::unique_ptr<MPersistentObject> again = restore(first.data(), first.size());
  if (!again) std::abort();
  if (save(again.get()) != first) std::abort();
  return 0;
}
