// libFuzzer target: any byte string decoded as 4-bit or 8-bit run-length bitmap data.  The
// first four bytes choose the kind, the width, the height and the row padding; the target
// rows are followed by a guard row that must stay zero.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/rle_fuzz.cpp \
//     engine/graphics/rle_decoder.cpp -o rle_fuzz
#include "engine/graphics/rle_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t kind = (data[0] & 1) ? kBitmapRle4 : kBitmapRle8;
  const uint32_t width = data[1] + 1u;
  const uint32_t height = (data[2] & 0x3F) + 1u;
  const uint32_t rowBytes = kind == kBitmapRle4 ? (width + 1) / 2 : width;
  const uint32_t stride = rowBytes + (data[3] & 7);
  data += 4;
  size -= 4;
  const size_t rows = static_cast<size_t>(stride) * height;
  std::vector<uint8_t> pixels(rows + stride, 0);
  GRleTarget target{pixels.data(), rows, width, height, stride};
  DecodeRunLength(kind, data, size, target);
  for (size_t i = rows; i < pixels.size(); ++i) {
    if (pixels[i] != 0) std::abort();
  }
  return 0;
}
