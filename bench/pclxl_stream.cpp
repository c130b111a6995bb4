// The PCL XL stream library on its heavy paths: raster rows as embedded data, big-endian glyph
// data, path figures as operator functions, and scan lines through a batch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/pclxl/xl_operators.h"
#include "engine/pclxl/xl_stream.h"

namespace {

class DiscardingCallback : public XLFlushCallback {
 public:
  void Flush(PdlStream* stream, void*, const uint8_t* data, int32_t length) override {
    benchmark::DoNotOptimize(data);
    flushed += length;
    stream->writePosition = stream->buffer;
    stream->free = stream->size;
  }
  int64_t flushed = 0;
};

// A letter page of 600-dpi monochrome rows (640 bytes each), one ReadImage block per 64 rows.
void ImageRows(benchmark::State& state) {
  DiscardingCallback callback;
  XLStream* stream = XLCreateStream(kPdlStreamSize, &callback, nullptr);
  std::vector<uint8_t> block(640 * 64, 0x5A);
  for (auto _ : state) {
    for (uint32_t line = 0; line < 6600; line += 64) {
      XLReadImageUInt16(stream, static_cast<uint16_t>(line), 64, 0);
      XLWriteDataBytes(stream, block.data(), static_cast<uint32_t>(block.size()));
    }
  }
  state.SetBytesProcessed(callback.flushed);
  XLDestroyStream(stream);
}
BENCHMARK(ImageRows);

// Glyph outlines go out as big-endian 16-bit values.
void BigEndianData(benchmark::State& state) {
  DiscardingCallback callback;
  XLStream* stream = XLCreateStream(kPdlStreamSize, &callback, nullptr);
  std::vector<uint16_t> values(100000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(i * 31);
  for (auto _ : state) {
    XLWriteDataUInt16BE(stream, values.data(), static_cast<uint32_t>(values.size()));
  }
  state.SetBytesProcessed(callback.flushed);
  XLDestroyStream(stream);
}
BENCHMARK(BigEndianData);

// Many small figures, each a handful of tagged items.
void Figures(benchmark::State& state) {
  DiscardingCallback callback;
  XLStream* stream = XLCreateStream(kPdlStreamSize, &callback, nullptr);
  for (auto _ : state) {
    for (int16_t i = 0; i < 1000; ++i) {
      XLNewPath(stream);
      XLRectanglePathSInt16(stream, i, i, static_cast<int16_t>(i + 100), static_cast<int16_t>(i + 50));
      XLArcPathSInt16(stream, 0, 0, 100, 50, 100, 25, 0, 25, 0);
      XLPaintPath(stream);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  XLDestroyStream(stream);
}
BENCHMARK(Figures);

// A page of scan lines, four runs each, through a batch of 4096 words.
void ScanBatch(benchmark::State& state) {
  DiscardingCallback callback;
  XLStream* stream = XLCreateStream(kPdlStreamSize, &callback, nullptr);
  std::vector<uint16_t> batch(4096);
  const uint16_t pairs[8] = {10, 300, 40, 20, 5, 600, 7, 8};
  for (auto _ : state) {
    XLScanBatchInit(batch.data(), static_cast<uint16_t>(batch.size()));
    for (uint16_t row = 0; row < 6600; ++row) {
      XLScanBatchAdd(stream, 0, row, pairs, 4, batch.data());
    }
    XLScanBatchFlush(stream, batch.data());
  }
  state.SetItemsProcessed(state.iterations() * 6600);
  XLDestroyStream(stream);
}
BENCHMARK(ScanBatch);

}  // namespace
