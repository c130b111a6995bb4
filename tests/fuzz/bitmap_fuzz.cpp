// libFuzzer target: any byte string restored as a stored bitmap (binary stream kind), whose
// every row is then read in every row kind into a buffer of the size the bitmap asks for.
// By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/bitmap_fuzz.cpp \
//     os/kit/*.cpp engine/core/persistent.cpp engine/core/counted.cpp engine/core/unit_lock.cpp \
//     engine/core/byte_io.cpp engine/core/composite.cpp engine/core/child_vector.cpp \
//     engine/core/child_operations.cpp engine/graphics/bitmap.cpp engine/graphics/bitmap_implementation.cpp \
//     engine/graphics/bitmap_scan.cpp engine/graphics/bitmap_reduce.cpp engine/graphics/rle_decoder.cpp \
//     engine/graphics/palette.cpp engine/graphics/color.cpp engine/graphics/grey_converters.cpp \
//     -o bitmap_fuzz
#include "engine/graphics/bitmap.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RWMemInBuf in(data, size);
  RWbistream stream(&in);
  std::unique_ptr<GBitmap> bitmap(RestoreObjectAs<GBitmap>(stream));
  if (!bitmap || bitmap->IsNull()) return 0;
  const GRect bounds = bitmap->GetBounds();
  // Keep a run short: rows of huge images are read only in part.
  const int32_t lastRow = std::min<int32_t>(bounds.bottom, bounds.top + 64);
  const uint32_t rowBytes = bitmap->GetRowBytes(bounds.left, bounds.right);
  std::vector<uint8_t> row(rowBytes + 1, 0xA5);
  for (int32_t y = bounds.top; y < lastRow; ++y) {
    for (int32_t kind = 0; kind <= 4; ++kind) {
      uint32_t length = bitmap->GetScanLine(row.data(), bounds.left, bounds.right, y, kind);
      if (length > rowBytes || row[rowBytes] != 0xA5) std::abort();
    }
  }
  GBitmap reduced;
  bitmap->ReduceColors(reduced);
  return 0;
}
