// A 600-dpi Letter page of 1-bit rows (5100 x 6600) through the raster pipeline: unscaled into
// the raw encoder, dithered, and reduced to half size.  Reports rows per second.
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/row_encoder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int16_t kWidth = 5100;
constexpr int16_t kHeight = 6600;

GBitmap letterPage() {
  // Rows are rounded up to whole 32-bit words: (5100 + 31) / 32 = 160 words, or 640 bytes, where
  // the pixels alone need 637.5. This must match the rowAlignment of 4 below.
  const uint32_t stride = ((kWidth + 31) / 32) * 4;
  GBitmapDescription d;
  d.dataSize = stride * kHeight;
  d.data = new uint8_t[d.dataSize];
  // The first term repeats every 256 bytes; the second shifts the pattern by one every 512 bytes,
  // so rows differ down the page.
  for (uint32_t i = 0; i < d.dataSize; ++i) d.data[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
  d.ownsData = 1;
  d.rowAlignment = 4;
  d.bounds = GRect{0, 0, kWidth, kHeight};
  d.bitsPerPlane = 1;
  d.planes = 1;
  d.palette = new GPaletteTable;
  return GBitmap(d);
}

void runPage(benchmark::State& state, int32_t mode, GRect destination) {
  GBitmap page = letterPage();
  const uint8_t thresholds[16] = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
  GDitherMatrix matrix(4, 4, thresholds, 600);
  int64_t rows = 0;
  for (auto _ : state) {
    // The request takes the rectangle by address, so each pass gets its own copy and starts from
    // the caller's values.
    GRect target = destination;
    GRasterPipelineRequest request;
    request.source = GRect{0, 0, kWidth, kHeight};
    request.destination = &target;
    request.bitmap = page;
    request.scalingMode = mode;
    request.ditherMatrix = &matrix;
    request.encoder = new GRawRowEncoder(1, 0);
    GRasterPipelineBuilder pipeline(request);
    // Only the built pipeline knows how long an encoded row is.
    std::vector<uint8_t> buffer(pipeline.GetRowBytes());
    int32_t covered = 0;
    const int32_t height = target.bottom - target.top;
    // One row read can stand for several destination rows: with repeat 2 and step 1 it covers two.
    // The loop therefore ends on rows covered, or early on an error or an empty row.
    while (covered < height) {
      uint16_t index;
      uint32_t length;
      uint8_t repeat, step;
      if (pipeline.ReadRow(buffer.data(), index, length, repeat, step) != 0 || length == 0) break;
      benchmark::DoNotOptimize(buffer.data());
      covered += repeat * step;
      // Counts rows read, not destination rows covered.
      ++rows;
    }
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void BM_LetterPageUnscaled(benchmark::State& state) { runPage(state, 0, GRect{0, 0, kWidth, kHeight}); }
void BM_LetterPageDithered(benchmark::State& state) { runPage(state, 1, GRect{0, 0, kWidth, kHeight}); }
// The destination is 2550 x 3300 for the same full-size source.
void BM_LetterPageHalved(benchmark::State& state) { runPage(state, 0, GRect{0, 0, kWidth / 2, kHeight / 2}); }

BENCHMARK(BM_LetterPageUnscaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterPageDithered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterPageHalved)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it may stand in only one source file of a program.
BENCHMARK_MAIN();
