// Decoding of the run-length pixel encodings of device-independent bitmaps (4-bit and 8-bit),
// as applications hand them to the driver.
#pragma once

#include <cstddef>
#include <cstdint>

// Compression kinds a bitmap description names.
constexpr int32_t kBitmapUncompressed = 0;
constexpr int32_t kBitmapRle4 = 1;
constexpr int32_t kBitmapRle8 = 2;
constexpr int32_t kBitmapLzw = 3;

// The rows the decoder fills: width pixels per row, height rows, each row stride bytes after
// the one before it.
struct GRleTarget {
  uint8_t* pixels = nullptr;
  size_t size = 0;  // bytes at pixels; nothing is written at or beyond this
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
};

// Decodes kind 1 (RLE4) or kind 2 (RLE8) data into the target, which the caller has zeroed.
// Runs that pass the row's end go on at the start of the next row; decoding ends at the
// end-of-bitmap escape, when the rows are full or when the data runs out.  Runs and deltas
// that reach past the last row, truncated runs and escapes are cut off there, so no pixel
// is ever written outside the target's rows.  Other kinds write nothing.
void DecodeRunLength(int32_t kind, const uint8_t* data, size_t size, const GRleTarget& target);
