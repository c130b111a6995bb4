// The sent-glyph set of a large font on the text path: 100,000 Add and Contains calls over the
// glyph codes (0x10000 | index) of a 6,000-glyph font, in a scattered order as text uses them.
#include "engine/fonts/char_code_set.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kGlyphs = 6000;
constexpr int kCalls = 100000;

std::vector<uint32_t> ScatteredGlyphCodes() {
  std::vector<uint32_t> codes;
  codes.reserve(kCalls);
  uint32_t state = 12345;
  for (int i = 0; i < kCalls; ++i) {
    state = state * 1103515245u + 12345u;
    codes.push_back(0x10000u | ((state >> 8) % kGlyphs));
  }
  return codes;
}

void BM_CharCodeSetAddContains(benchmark::State& state) {
  const std::vector<uint32_t> codes = ScatteredGlyphCodes();
  for (auto _ : state) {
    GCharCodeSet set;
    int found = 0;
    for (uint32_t code : codes) {
      if (!set.Contains(code)) set.Add(code);
      found += set.Contains(code ^ 1);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_CharCodeSetAddContains)->Unit(benchmark::kMillisecond);

}  // namespace
