// libFuzzer target: any byte string read by the tests' PCL XL reader, with and without a
// header line and with one raw string to look for.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/pclxl_decoder_fuzz.cpp \
//     -o pclxl_decoder_fuzz
#include <cstdint>
#include <cstdlib>

#include "tests/support/pclxl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pclxl_test::Options options;
  pclxl_test::Decoded withHeader = pclxl_test::Decode(data, size, options);
  if (!withHeader.ok() && withHeader.errorOffset > size) std::abort();
  options.header = false;
  options.rawStrings = {"\x01\x02"};
  pclxl_test::Decoded bare = pclxl_test::Decode(data, size, options);
  if (!bare.ok() && bare.errorOffset > size) std::abort();
  return 0;
}
