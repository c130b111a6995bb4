// Expanding the templates that start and end a PCL page, into the output stream and into a
// caller's buffer.
#include "engine/graphics/pdl_stream.h"
#include "engine/pcl5e/pcl_formatter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

namespace {

class DiscardingCallback : public PdlFlushCallback {
 public:
  // Takes the full buffer and must hand it back empty: with the write position at the start and
  // the free count at full size, the stream goes on writing into the same memory.
  void Flush(PdlStream* stream, void*, const uint8_t* data, int32_t length) override {
    benchmark::DoNotOptimize(data);
    flushed += length;
    stream->writePosition = stream->buffer;
    stream->free = stream->size;
  }
  int64_t flushed = 0;
};

struct Step {
  const char* text;
  // An initializer_list only points at its numbers. They live as long as kPageSteps because that
  // table is a namespace-scope array initialised in place; a Step filled from a temporary list
  // elsewhere could be left dangling.
  std::initializer_list<int32_t> values;
};

// A letter-size portrait page at 600 dpi with tray, duplex, media type and a custom size, as
// the generator sets it up and ends it.
const Step kPageSteps[] = {
    {"#1B&l%fA%A0O", {0}},
    {"#1B&l%fA%A0S", {1}},
    {"#1B&l%fA%A0H", {7}},
    {"#1B&l%fA%A0M", {2}},
    {"#1B&a0P", {}},
    {"#1B&f%fA720*C+1-C/%A0i%fB720*D+1-D/%A0J", {5100, 6600, 600, 600}},
    {"#1B&l101A", {}},
    {"#1B&l0E", {}},
    {"#1B*p%fA%A0x%fB%A0Y", {7, 14}},
    {"#1B*pR", {}},
    {"#1B&a10W%fF%I2%fG%I2%fA%I1#00%fB720*D/%I2%fC720*E/%I2#1B&l0E#1B&a0L", {0, 4800, 6400, 600, 600, 100, 100}},
    {"#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y", {4800, 6400, 600, 600}},
    {"#1B*p%fA%A0x%fB%A0Y", {0, 100}},
    {"#1B*c0T", {}},
    {"#1B&l-%fA%A0Z", {120}},
    {"#1B&l%fA%A0X#0C", {1}},
};

void BM_PageTemplatesToStream(benchmark::State& state) {
  DiscardingCallback callback;
  PdlStream* stream = PdlCreateStream(kPdlStreamSize, &callback, nullptr);
  if (!stream) {
    state.SkipWithError("no stream");
    return;
  }
  GPclFormatter formatter;
  // The formatter writes into this stream, so it is set once before the first RunToStream.
  formatter.SetStream(stream);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const Step& step : kPageSteps) {
      // Each template has its own list, from no values up to seven, so the variables are replaced
      // before every run.
      formatter.SetVariables(step.values);
      if (formatter.RunToStream(step.text) != kPclTemplateOk) {
        state.SkipWithError("template failed");
        break;
      }
      // Added after each run, as the length of the template just expanded.
      bytes += formatter.GetByteCount();
    }
  }
  // Sends what is still buffered, while the callback is alive to take it.
  PdlFlushStream(stream);
  PdlDestroyStream(stream);
  state.SetBytesProcessed(bytes);
  // An item is one pass over the whole table, not one template.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageTemplatesToStream);

void BM_PageTemplatesToBuffer(benchmark::State& state) {
  GPclFormatter formatter;
  uint8_t buffer[256];
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const Step& step : kPageSteps) {
      formatter.SetVariables(step.values);
      formatter.SetTemplate(step.text);
      // Each template overwrites the one before from the buffer's start, so 256 bytes need to hold
      // only the longest expansion.
      if (formatter.RunToBuffer(buffer, sizeof buffer) != kPclTemplateOk) {
        state.SkipWithError("template failed");
        break;
      }
      bytes += formatter.GetByteCount();
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageTemplatesToBuffer);

}  // namespace
