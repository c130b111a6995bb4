// A 600-dpi Letter page image sent by the PCL XL generator: in a grey job (halftoned, delta
// rows in blocks) and in a colour job (one JPEG stream).  Reports output bytes per second.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/pclxl/tamsel.h"
#include "engine/services/memory_channel.h"

#include <benchmark/benchmark.h>

namespace {

// Letter at 600 dpi: 8.5 x 600 = 5100 and 11 x 600 = 6600. Both fit int16_t, which the braced
// rectangles and points below rely on.
constexpr int16_t kWidth = 5100;
constexpr int16_t kHeight = 6600;

// A smooth picture with a little texture, 24 bits, stored blue first.
GBitmap page() {
  GBitmapDescription d;
  // 5100 x 3 x 6600 = 100,980,000 bytes, well inside 32 bits.
  d.dataSize = uint32_t(kWidth) * 3 * kHeight;
  d.data = new uint8_t[d.dataSize];
  for (uint32_t y = 0; y < uint32_t(kHeight); ++y) {
    uint8_t* row = d.data + y * uint32_t(kWidth) * 3;
    for (uint32_t x = 0; x < uint32_t(kWidth); ++x) {
      // The shift applies to the product y * x, at most 33,648,301, before the sum. The ramp alone
      // ends at 5099 / 20 = 254; the texture term reaches 2053, so the cast wraps the sum modulo
      // 256. The other two channels stop at 253 and 254 and do not wrap.
      row[3 * x] = uint8_t(x / 20 + (y * x >> 14));
      row[3 * x + 1] = uint8_t(y / 26);
      row[3 * x + 2] = uint8_t((x + y) / 46);
    }
  }
  d.ownsData = 1;
  // Rows follow one another without padding, 15,300 bytes each, which is the step the fill loop
  // uses.
  d.rowAlignment = 1;
  d.bounds = GRect{0, 0, kWidth, kHeight};
  d.bitsPerPlane = 24;
  d.planes = 1;
  return GBitmap(d);
}

// Brings the generator to the state where it can draw, in a fixed order: configuration, document
// start with its channel, page start with its medium. Only then does the timed loop send the same
// image again and again within that one page.
void runPage(benchmark::State& state, bool colour, int16_t compressionMode) {
  GMemoryChannel channel;
  if (channel.Open(RWWString(u"bench")) != kStatusOk) {
    state.SkipWithError("no channel");
    return;
  }
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  // The sixteen thresholds are 1, 17, 33 and so on up to 241, each once, so a 4 x 4 cell darkens
  // in even steps.
  const uint8_t thresholds[16] = {1, 129, 33, 161, 193, 65, 225, 97, 49, 177, 17, 145, 241, 113, 209, 81};
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(new GDitherMatrix(4, 4, thresholds, 600));
  configuration->AddChild(matrices);
  configuration->AddChild(new GValueAttribute(2, keys::generator::kXLProtocolClass));
  configuration->AddChild(new GValueAttribute(1, keys::generator::kXLProtocolRevision));
  GTamsel* generator = new GTamsel(RWCString("PCLXL"), nullptr, configuration, keys::peripherals::kGenerator);
  GCountedHandle holder(generator);
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(colour ? 0 : 1, keys::document::kColorMode));
  document->AddChild(new GValueAttribute(compressionMode, keys::document::kCompressionMode));
  GAttributeComposite* resolution = new GAttributeComposite(249);
  resolution->AddChild(new GValueAttribute(600, keys::resolution::kX));
  resolution->AddChild(new GValueAttribute(600, keys::resolution::kY));
  document->AddChild(resolution);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  // The channel reaches the generator only through this command, so it is set before the command
  // is processed.
  start->SetChannel(&channel);
  GCountedHandle started(start);
  GCountedHandle answer(generator->ProcessCommand(start));
  GState* pageSettings = new GState(keys::peripheral::kPageState);
  // The sizes agree with each other: 100 + 4900 + 100 = 5100 across and 100 + 6400 + 100 = 6600
  // down.
  pageSettings->AddChild(new GMedia(RWCString("Letter"), GPoint16{kWidth, kHeight}, GPoint16{4900, 6400},
                                    GPoint16{100, 100}, 0, 1, 600, 600, 259));
  GCountedHandle pageStart(new GPageStart(pageSettings, 0));
  GCountedHandle pageAnswer(generator->ProcessCommand(static_cast<GCommand*>(pageStart.Get())));

  const GBitmap image = page();
  // Serves as both source and destination, so the image is sent at its own size.
  const GRect whole{0, 0, kWidth, kHeight};
  int64_t bytes = 0;
  for (auto _ : state) {
    // Empties the channel so that the size read below belongs to this pass alone.
    channel.ClearBytes();
    if (generator->DrawRaster(image, whole, whole, 0, 0) != kStatusOk) {
      state.SkipWithError("image failed");
      return;
    }
    // Output still held by the generator must reach the channel before its size is read.
    generator->Flush();
    bytes += int64_t(channel.Bytes().size());
  }
  state.SetBytesProcessed(bytes);
  state.counters["bytes/page"] = double(bytes) / double(state.iterations());
}

void BM_GreyPageDeltaRows(benchmark::State& state) { runPage(state, false, 1); }
void BM_ColourPageJpeg(benchmark::State& state) { runPage(state, true, 2); }

BENCHMARK(BM_GreyPageDeltaRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPageJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
