// Image data through the PostScript writer in each data mode: 16 KB blocks (the size the
// image code hands over) of a grey ramp, into a sink that only counts.
#include "engine/postscript/pslib_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CountingSink : public PslibOutputSink {
 public:
  GStatus Write(const uint8_t*, int32_t length) override {
    bytes += length;
    return kStatusOk;
  }
  int64_t bytes = 0;
};

void ImageData(benchmark::State& state, bool eightBit, bool ascii85) {
  std::vector<uint8_t> block(16384);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  CountingSink sink;
  PslibWriter writer(&sink);
  writer.eightBitMode = eightBit;
  writer.ascii85Mode = ascii85;
  for (auto _ : state) {
    PslibBeginData(writer, true);
    PslibWriteData(writer, block.data(), static_cast<int32_t>(block.size()));
    PslibEndData(writer, 0, true);
    if (PslibTakeError(writer) != kStatusOk) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}

void Hex(benchmark::State& state) { ImageData(state, false, false); }
void Ascii85(benchmark::State& state) { ImageData(state, false, true); }
void QuotedBinary(benchmark::State& state) { ImageData(state, true, false); }

BENCHMARK(Hex);
BENCHMARK(Ascii85);
BENCHMARK(QuotedBinary);

}  // namespace
