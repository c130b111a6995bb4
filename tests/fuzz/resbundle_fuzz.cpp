// libFuzzer target: resource bundles must be refused or read without any read outside them.
// Built by scripts/fuzz, or by hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/resbundle_fuzz.cpp \
//     os/win32/resbundle.cpp os/win32/version.cpp os/win32/modules.cpp os/win32k/engimage.cpp \
//     os/win32k/engdebug.cpp os/win32k/utf.cpp -lz -ldl -o resbundle_fuzz
#include "os/win32/resbundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourceBundle bundle;
  // Only the absence of faults matters here; the answer itself is checked by the unit tests.
  (void)DecodeBundle(data, size, bundle);
  return 0;
}
