// The tagged settings stream: writing and reading back a settings composite of many values,
// merged against defaults of the same shape.  Both directions should grow linearly.
#include "engine/core/attribute_composite.h"
#include "engine/core/settings_source.h"
#include "engine/core/settings_stream.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times the writing of a flat settings tree to memory and the reading back of it, for 100, 1000
// and 4000 values, and has the benchmark library fit the growth. The trees are built here, child i
// holding the base value plus i % 50. The read benchmark first writes one stream outside the timed
// loop, then reads it again and again with a device that supplies the default tree.
GAttributeComposite* Settings(int count, int16_t value) {
  GAttributeComposite* settings = new GAttributeComposite(360);
  for (int i = 0; i < count; ++i) settings->AddChild(new GValueAttribute(static_cast<int16_t>(value + i % 50), i));
  return settings;
}

class FlatDevice : public GSettingsSource {
 public:
  explicit FlatDevice(int count) : count_(count) {}
  // Base 0 against the written tree's base 1: child 120 is 20 here and 21 in the stream, so no
  // written value equals its default. Each call builds a new tree.
  GAttributeComposite* CreateDefaultSettings() override { return Settings(count_, 0); }
  GAttributeComposite* GetPrinterAttributes() const override { return nullptr; }

 private:
  int count_;
};

void SettingsWrite(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::unique_ptr<GAttributeComposite> tree(Settings(count, 1));
  std::vector<char> memory(1 << 20);
  for (auto _ : state) {
    GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
    GSettingsStreamer streamer;
    benchmark::DoNotOptimize(streamer.Write(tree.get(), *wrapper.GetStream(), wrapper, kSettingsWide));
  }
  state.SetComplexityN(count);
}
BENCHMARK(SettingsWrite)->Arg(100)->Arg(1000)->Arg(4000)->Complexity();

void SettingsRead(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::unique_ptr<GAttributeComposite> tree(Settings(count, 1));
  std::vector<char> memory(1 << 20);
  GOutputStreamWrapper output(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
  GSettingsStreamer writer;
  if (!writer.Write(tree.get(), *output.GetStream(), output, kSettingsWide)) {
    state.SkipWithError("write failed");
    return;
  }
  // The buffer is a fixed 1 MiB; the reader is given only the part that the write filled.
  size_t size = static_cast<size_t>(output.Tell());
  FlatDevice device(count);
  GSettingsStreamer streamer;  // the reference tree is built once, by the first read
  for (auto _ : state) {
    GInputStreamWrapper input(memory.data(), size, kStreamBinary);
    // The tree read is destroyed at the end of each pass, so its destruction is part of the
    // measured time.
    std::unique_ptr<MPersistentObject> read(streamer.Read(*input.GetStream(), input, &device, kSettingsWide));
    benchmark::DoNotOptimize(read.get());
  }
  state.SetComplexityN(count);
}
BENCHMARK(SettingsRead)->Arg(100)->Arg(1000)->Arg(4000)->Complexity();

}  // namespace
