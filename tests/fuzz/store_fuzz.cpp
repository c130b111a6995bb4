// libFuzzer target: any byte string decoded as a printer's store; whatever decodes must
// encode back to the same bytes.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/store_fuzz.cpp \
//     os/spooler/spcodec.cpp -lz -o store_fuzz
#include "os/spooler/spcodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StoreContents contents;
  if (DecodeStore(data, size, contents) != ERROR_SUCCESS) return 0;
  std::vector<uint8_t> again = EncodeStore(contents);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
