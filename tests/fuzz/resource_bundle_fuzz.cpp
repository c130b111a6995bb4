// libFuzzer target: resource bundles must be refused or read without any read outside them.
// Built by scripts/fuzz, or by hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/resource_bundle_fuzz.cpp \
//     os/win32/resource_bundle.cpp os/win32/version.cpp os/win32/modules.cpp os/win32k/eng_image.cpp \
//     os/win32k/eng_debug.cpp os/win32k/utf.cpp -lz -ldl -o resbundle_fuzz
#include "os/win32/resource_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourceBundle bundle;
  // Only the absence of faults matters here; the answer itself is checked by the unit tests.
  (void)DecodeBundle(data, size, bundle);
  return 0;
}
