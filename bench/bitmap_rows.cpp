// Reading a Letter-wide band (600 dpi, 5100 pixels) row by row from bitmaps of the depths the
// GDI translation layer hands over, as the raster pipeline does: colour rows read as grey,
// one-bit rows from an odd column, and an 8-bit run-length image decoded at construction.
#include "engine/graphics/bitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kWidth = 5100;
constexpr int16_t kRows = 64;

GBitmap MakeBitmap(uint8_t bits) {
  GBitmapDescription d;
  d.bounds = GRect{0, 0, kWidth, kRows};
  d.bitsPerPlane = bits;
  d.rowAlignment = 4;
  const uint32_t stride = ((static_cast<uint32_t>(bits) * kWidth + 7) / 8 + 3) / 4 * 4;
  d.dataSize = stride * kRows;
  d.data = new uint8_t[d.dataSize];
  for (uint32_t i = 0; i < d.dataSize; ++i) d.data[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
  d.ownsData = 1;
  return GBitmap(d);
}

void ReadRows(benchmark::State& state, uint8_t bits, int32_t left, int32_t kind) {
  GBitmap bitmap = MakeBitmap(bits);
  std::vector<uint8_t> row(bitmap.GetRowBytes(left, kWidth));
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (int32_t y = 0; y < kRows; ++y) bytes += bitmap.GetScanLine(row.data(), left, kWidth, y, kind);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_OneBitFromOddColumn(benchmark::State& state) { ReadRows(state, 1, 3, kRowKindGrey); }
BENCHMARK(BM_OneBitFromOddColumn);

void BM_EightBit(benchmark::State& state) { ReadRows(state, 8, 0, kRowKindGrey); }
BENCHMARK(BM_EightBit);

void BM_TwentyFourBitAsGrey(benchmark::State& state) { ReadRows(state, 24, 0, kRowKindGrey); }
BENCHMARK(BM_TwentyFourBitAsGrey);

void BM_ThirtyTwoBitAsColour(benchmark::State& state) { ReadRows(state, 32, 0, kRowKindColorSwapped); }
BENCHMARK(BM_ThirtyTwoBitAsColour);

void BM_DecodeRle8(benchmark::State& state) {
  // Alternating runs and absolute runs over every row.
  std::vector<uint8_t> encoded;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth;) {
      encoded.insert(encoded.end(), {200, static_cast<uint8_t>(y)});
      x += 200;
      encoded.insert(encoded.end(), {0, 50});
      for (int i = 0; i < 50; ++i) encoded.push_back(static_cast<uint8_t>(i));
      x += 50;
    }
    encoded.insert(encoded.end(), {0, 0});
  }
  encoded.insert(encoded.end(), {0, 1});
  for (auto _ : state) {
    GBitmapDescription d;
    d.bounds = GRect{0, 0, kWidth, kRows};
    d.bitsPerPlane = 8;
    d.rowAlignment = 4;
    d.compression = kBitmapRle8;
    d.data = encoded.data();
    d.dataSize = static_cast<uint32_t>(encoded.size());
    GBitmap bitmap(d);
    benchmark::DoNotOptimize(bitmap.GetData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kRows);
}
BENCHMARK(BM_DecodeRle8);

}  // namespace

BENCHMARK_MAIN();
