// One A4 page at 600 dpi through the band manager: four bands of a 1-bit and of an 8-bit band
// bitmap, each erased white before it is drawn and handed to a sink that only counts, so the
// time is the band manager's own (bitmap reuse and erasing).
#include "winnt/band_manager_nt.h"

#include <benchmark/benchmark.h>

namespace {

class CountingSink : public GBandSink {
 public:
  int SendBand(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, ULONG) override {
    ++bands;
    return 1;
  }
  int64_t bands = 0;
};

void BandPage(benchmark::State& state, ULONG format) {
  CountingSink sink;
  GBandManagerNT manager;
  manager.Init(&sink, reinterpret_cast<HDEV>(0x1000), SIZEL{4960, 7016}, format, 0);
  GRealPoint unscaled(GReal(1.0f), GReal(1.0f));
  for (auto _ : state) {
    manager.BeginPage(unscaled);
    POINTL origin;
    while (manager.NextBand(&origin, unscaled) != kBandLastDone) {
    }
  }
  state.counters["bands"] = benchmark::Counter(double(sink.bands), benchmark::Counter::kIsRate);
}

void BM_BandPageOneBit(benchmark::State& state) { BandPage(state, BMF_1BPP); }
void BM_BandPageEightBit(benchmark::State& state) { BandPage(state, BMF_8BPP); }

BENCHMARK(BM_BandPageOneBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandPageEightBit)->Unit(benchmark::kMillisecond);

}  // namespace
