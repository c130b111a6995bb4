// A 600-dpi Letter page image sent by the PostScript generator in a grey job (halftoned to one
// bit, run-length rows in blocks of inline data) in each of its data modes: hex, ASCII85 and
// quoted 8-bit.  Reports output bytes per second.
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/postscript/postscript.h"
#include "engine/services/memory_channel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int16_t kWidth = 5100;
constexpr int16_t kHeight = 6600;

// Smooth grey levels with a little texture, one byte a pixel.
GBitmap page() {
  GBitmapDescription d;
  // One byte a pixel: 5100 x 6600 = 33,660,000 bytes.
  d.dataSize = uint32_t(kWidth) * kHeight;
  d.data = new uint8_t[d.dataSize];
  for (uint32_t y = 0; y < uint32_t(kHeight); ++y) {
    uint8_t* row = d.data + y * uint32_t(kWidth);
    // The cast keeps the low eight bits. At the last pixel, x = 5099 and y = 6599, the ramp gives
    // 254 and the texture 2053; their sum 2307 is stored as 3. The texture therefore adds jumps
    // from white to black on top of the smooth ramp.
    for (uint32_t x = 0; x < uint32_t(kWidth); ++x) row[x] = uint8_t(x / 20 + (y * x >> 14));
  }
  d.ownsData = 1;
  d.rowAlignment = 1;
  d.bounds = GRect{0, 0, kWidth, kHeight};
  d.bitsPerPlane = 8;
  d.planes = 1;
  return GBitmap(d);
}

// Job values that choose the data mode: 574 = 0 quoted 8-bit, 580 = 1 ASCII85, neither hex.
void runPage(benchmark::State& state, int32_t modeKey, int16_t modeValue) {
  GMemoryChannel channel;
  if (channel.Open(RWWString(u"bench")) != kStatusOk) {
    state.SkipWithError("no channel");
    return;
  }
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  const uint8_t thresholds[16] = {1, 129, 33, 161, 193, 65, 225, 97, 49, 177, 17, 145, 241, 113, 209, 81};
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(new GDitherMatrix(4, 4, thresholds, 600));
  configuration->AddChild(matrices);
  GPostScript* generator =
      new GPostScript(RWCString("POSTSCRIPT"), nullptr, configuration, keys::peripherals::kGenerator);
  // The handle holds the generator to the end of the function, so the early return in the loop
  // needs no clean-up of its own.
  GCountedHandle holder(generator);
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(1, keys::document::kColorMode));
  // A key of 0 means that the job carries no mode value at all, which is how the hex run is
  // chosen.
  if (modeKey != 0) document->AddChild(new GValueAttribute(modeValue, modeKey));
  GAttributeComposite* resolution = new GAttributeComposite(249);
  resolution->AddChild(new GValueAttribute(600, keys::resolution::kX));
  resolution->AddChild(new GValueAttribute(600, keys::resolution::kY));
  document->AddChild(resolution);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  // Must precede ProcessCommand below, since the start command is what carries the channel to the
  // generator.
  start->SetChannel(&channel);
  GCountedHandle started(start);
  GCountedHandle answer(generator->ProcessCommand(start));
  GState* pageSettings = new GState(keys::peripheral::kPageState);
  pageSettings->AddChild(new GMedia(RWCString("Letter"), GPoint16{kWidth, kHeight}, GPoint16{4900, 6400},
                                    GPoint16{100, 100}, 0, 1, 600, 600, 259));
  GCountedHandle pageStart(new GPageStart(pageSettings, 0));
  GCountedHandle pageAnswer(generator->ProcessCommand(static_cast<GCommand*>(pageStart.Get())));

  PsImageRequest request;
  // The image is filled once, outside the timed loop.
  request.bitmap = page();
  request.source = GRect{0, 0, kWidth, kHeight};
  // Equal rectangles mean no scaling: one image pixel to one device pixel.
  request.destination = request.source;
  int64_t bytes = 0;
  for (auto _ : state) {
    channel.ClearBytes();
    // The result is kept, not tested at once, because the writer is flushed first. A write error
    // may show up only when the last buffered bytes go out, so the writer's own status is taken
    // after the flush and checked together with this one.
    const GStatus drawn = generator->DrawImage(request);
    PslibFlush(generator->Writer());
    if (drawn != kStatusOk || generator->TakeOutputStatus() != kStatusOk) {
      state.SkipWithError("image failed");
      return;
    }
    // Summed over all passes, so dividing by the iterations below gives the mean size of a page.
    bytes += int64_t(channel.Bytes().size());
  }
  state.SetBytesProcessed(bytes);
  state.counters["bytes/page"] = double(bytes) / double(state.iterations());
}

// Key 0 adds nothing to the job, so the value beside it is not used.
void BM_GreyPageHex(benchmark::State& state) { runPage(state, 0, 0); }
void BM_GreyPageAscii85(benchmark::State& state) { runPage(state, 580, 1); }
void BM_GreyPageEightBit(benchmark::State& state) { runPage(state, 574, 0); }

BENCHMARK(BM_GreyPageHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyPageAscii85)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyPageEightBit)->Unit(benchmark::kMillisecond);

}  // namespace
