// The NT device's font look-up on the text path: 100,000 FindFont calls over 600 cached
// realisations (200 font objects in three slots each), each answer a new handle let go at once,
// through the cache's lock (the registry's answers kept in the cache); and the same on 2, 4 and 8
// threads at once, each with a device of its own, as jobs printing side by side look their fonts
// up (a lock every device shared made them queue: the time per call would grow with the threads).
#include "engine/fonts/font.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"
#include "winnt/os_factory_nt.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kFontObjects = 200;
constexpr uint32_t kSlots[] = {0, 7, 16};
constexpr int kCalls = 100000;

class PlainFontImp : public GFontImp {
 public:
  PlainFontImp() : GFontImp(nullptr, GFontInfo(), GFontInstanceSpec()) {}
  int16_t GetFontKind() const override { return 3; }
  int32_t IsValid() const override { return 1; }
  int32_t PrepareGlyph(uint16_t, int32_t) override { return 1; }
  int32_t PrepareCodes(int32_t, int32_t) override { return 1; }
  int32_t PrepareText(const GTextString&, int32_t) override { return 1; }
};

class PlainFont : public GFont {
 public:
  explicit PlainFont(GFontImp* implementation) : GFont(implementation, nullptr) {}
  PlainFont(const PlainFont& other) = default;
  RWCollectable* copy() const override { return new PlainFont(*this); }
  int16_t GetFontKind() const override { return 3; }
  int32_t IsValid() const override { return 1; }
};

// One device's fonts and its look-ups, timed on the calling thread.
void LookUpOnADevice(benchmark::State& state) {
  GDeviceNT device(nullptr, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr);
  GFontInstanceCacheNT* cache = device.GetFontInstanceCacheNT();
  for (uint32_t id = 1; id <= kFontObjects; ++id) {
    uint32_t key = FontObjectKey(0x10000 + id);
    for (uint32_t slot : kSlots) cache->AddFont(key, new PlainFont(new PlainFontImp), slot);
  }
  std::vector<std::pair<uint32_t, uint32_t>> requests;
  uint32_t seed = 12345;
  for (int i = 0; i < kCalls; ++i) {
    seed = seed * 1103515245u + 12345u;
    requests.emplace_back(FontObjectKey(0x10001 + (seed >> 8) % kFontObjects), kSlots[(seed >> 20) % 3]);
  }
  for (auto _ : state) {
    int found = 0;
    for (auto& [key, slot] : requests) {
      std::unique_ptr<GFont> font(cache->FindFont(key, slot));
      found += font != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_FontInstanceCacheNTFindFont(benchmark::State& state) {
  GOSFactoryNT::Create();
  LookUpOnADevice(state);
  GFontRegistryNT::DestroyInstance();
  GOSFactory::DestroyRecorded();
}

BENCHMARK(BM_FontInstanceCacheNTFindFont)->Unit(benchmark::kMillisecond);

// The factory and the registry the devices of every thread share, made once for the run.
void SharedFactory() {
  static const bool made = [] {
    GOSFactoryNT::Create();
    return true;
  }();
  (void)made;
}

void BM_FontInstanceCacheNTFindFontOnThreads(benchmark::State& state) {
  SharedFactory();
  LookUpOnADevice(state);
}

BENCHMARK(BM_FontInstanceCacheNTFindFontOnThreads)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
