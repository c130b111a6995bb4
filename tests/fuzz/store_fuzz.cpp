// libFuzzer target: a printer's store as it would be on disk.  The input is the store without
// its trailing checksum; the target appends the CRC-32 of the input, so that mutations reach
// the parser of the values, forms and DEVMODE instead of dying at the checksum.  Whatever
// decodes encodes to bytes that decode again and encode the same; a store of the version the
// codec writes encodes back to its own bytes (an older one is written in the current form).
// By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/store_fuzz.cpp \
//     os/spooler/spool_codec.cpp -lz -o store_fuzz
#include "os/spooler/spool_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kVersionOffset = 8;  // after the 8-byte signature
constexpr size_t kVersionSize = 4;

bool SameVersion(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() < kVersionOffset + kVersionSize || b.size() < kVersionOffset + kVersionSize) return false;
  return std::equal(a.begin() + kVersionOffset, a.begin() + kVersionOffset + kVersionSize, b.begin() + kVersionOffset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> store(data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  for (int i = 0; i < 4; ++i) store.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  StoreContents contents;
  if (DecodeStore(store.data(), store.size(), contents) != ERROR_SUCCESS) return 0;
  std::vector<uint8_t> again = EncodeStore(contents);
  StoreContents reread;
  if (DecodeStore(again.data(), again.size(), reread) != ERROR_SUCCESS) std::abort();
  if (EncodeStore(reread) != again) std::abort();
  if (SameVersion(store, again) && again != store) std::abort();
  return 0;
}
