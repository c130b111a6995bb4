// A 600-dpi Letter page sent by the PCL 5e generator as raster graphics: a 1-bit page on a
// monochrome job (dithered, PackBits rows) and an 8-bit page on a colour job (adaptive blocks).
// Reports rows per second and output bytes per page.
#include "engine/pcl5e/pcl_raster.h"
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/palette.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/services/memory_channel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int16_t kWidth = 5100;
constexpr int16_t kHeight = 6600;

GBitmap page(uint8_t bits) {
  const uint32_t stride = ((uint32_t(kWidth) * bits + 31) / 32) * 4;
  GBitmapDescription d;
  d.dataSize = stride * kHeight;
  d.data = new uint8_t[d.dataSize];
  // Text-like content: runs of blank bytes between busy stretches.
  for (uint32_t i = 0; i < d.dataSize; ++i) d.data[i] = (i / 97) % 3 ? 0xFF : uint8_t(i * 37 + (i >> 9));
  d.ownsData = 1;
  d.rowAlignment = 4;
  d.bounds = GRect{0, 0, kWidth, kHeight};
  d.bitsPerPlane = bits;
  d.planes = 1;
  if (bits == 1) d.palette = new GPaletteTable;
  return GBitmap(d);
}

GConfiguration* configuration() {
  GConfiguration* result = new GConfiguration(keys::peripheral::kConfiguration);
  const uint8_t thresholds[16] = {1, 129, 33, 161, 193, 65, 225, 97, 49, 177, 17, 145, 241, 113, 209, 81};
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(new GDitherMatrix(4, 4, thresholds, 600));
  result->AddChild(matrices);
  // Pages set their medium (and with it the colour mode) up only on a printer with a size map.
  MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
  sizes->AddChild(new MPersistentAssociation(new GValueAttribute(1, 0), new GSelectionString("#1B&l2A", 2, 0)));
  result->AddChild(sizes);
  return result;
}

void runPage(benchmark::State& state, uint8_t bits, int16_t colourSetting) {
  GMemoryChannel channel;
  if (channel.Open(RWWString(u"bench")) != kStatusOk) {
    state.SkipWithError("no channel");
    return;
  }
  GPcl5e* generator = new GPcl5e(RWCString("PCL"), nullptr, configuration(), keys::peripherals::kGenerator);
  GCountedHandle holder(generator);
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(colourSetting, keys::document::kColorMode));
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  start->SetChannel(&channel);
  GCountedHandle started(start);
  GCountedHandle answer(generator->ProcessCommand(start));
  // The colour mode is set up with the page's medium.
  GState* pageSettings = new GState(keys::peripheral::kPageState);
  pageSettings->AddChild(new GMedia(RWCString("Letter"), GPoint16{kWidth, kHeight}, GPoint16{4900, 6400},
                                    GPoint16{100, 100}, 0, 1, 600, 600, keys::document::kMedium));
  GCountedHandle pageStart(new GPageStart(pageSettings, 0));
  GCountedHandle pageAnswer(generator->ProcessCommand(static_cast<GCommand*>(pageStart.Get())));

  GPcl5eRasterRequest request;
  request.bitmap = page(bits);
  request.source = GRect{0, 0, kWidth, kHeight};
  request.destination = request.source;
  int64_t rows = 0;
  size_t bytes = 0;
  if (generator->GetColourMode() != (colourSetting == 0 ? 1 : 2)) {
    state.SkipWithError("colour mode not set up");
    return;
  }
  for (auto _ : state) {
    channel.ClearBytes();
    if (generator->DrawRaster(request) != kStatusOk) {
      state.SkipWithError("transfer failed");
      return;
    }
    generator->Flush();
    bytes = channel.Bytes().size();
    rows += kHeight;
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(bytes);
}

void BM_MonochromePage(benchmark::State& state) { runPage(state, 1, 3); }
void BM_ColourPageAdaptive(benchmark::State& state) { runPage(state, 8, 0); }

BENCHMARK(BM_MonochromePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPageAdaptive)->Unit(benchmark::kMillisecond);

}  // namespace
