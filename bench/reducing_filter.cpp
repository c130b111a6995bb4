// The rectangle-reducing filter: one page of 1000 overlapping opaque rectangles (a table of
// cell backgrounds drawn over a page background, each cell overlapping its neighbours), held,
// cut against each other and flushed at the page end.
#include "engine/filters/reducing_filter.h"
#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Times a filter that holds rectangles while a page is open. A fixed random seed gives the same
// boxes in each run. Each timed pass builds a new command tree with the filter as its child,
// starts a document, sends the rectangles one by one as commands and ends the page. The number
// held just before the page end is averaged over the passes into a counter, to be read beside the
// time.
constexpr int kRectangles = 1000;

GRectangleGraphic* Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t shade) {
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetPen(new GNoPen);
  bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(shade, shade, shade, 255)), 0));
  bundle->SetRasterOperation(new GRasterOperation(0xF0F0, 1, 0));
  return new GRectangleGraphic(GRect{left, top, right, bottom}, bundle);
}

void BM_ThousandOverlappingRectangles(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<GRect> boxes;
  for (int i = 0; i < kRectangles; ++i) {
    const int16_t x = int16_t(random() % 4800), y = int16_t(random() % 6300);
    // Widths run from 100 to 499 and heights from 50 to 349, so the largest right edge is 4799 +
    // 499 = 5298 and the largest bottom 6299 + 349 = 6648, both within int16_t.
    boxes.push_back(GRect{x, y, int16_t(x + 100 + random() % 400), int16_t(y + 50 + random() % 300)});
  }
  size_t held = 0;
  for (auto _ : state) {
    GPeripheralComposite tree(RWCString("tree"), nullptr, nullptr, 353);
    GReducingFilter* filter = new GReducingFilter;
    tree.AddChild(filter);
    GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
    GCountedHandle(tree.ProcessCommand(static_cast<GCommand*>(start.Get())));
    for (size_t i = 0; i < boxes.size(); ++i) {
      const GRect& b = boxes[i];
      // The cast wraps the shade every 256 boxes (box 300 gets 44), so boxes drawn one after the
      // other differ in shade.
      GCountedHandle rectangle(Rectangle(b.left, b.top, b.right, b.bottom, uint8_t(i)));
      GCountedHandle(tree.ProcessCommand(static_cast<GCommand*>(rectangle.Get())));
    }
    // Read before the page end is sent, since that flushes what the filter holds.
    held += size_t(filter->GetPendingCount());
    GCountedHandle end(new GPageEnd);
    GCountedHandle answer(tree.ProcessCommand(static_cast<GCommand*>(end.Get())));
    benchmark::DoNotOptimize(answer.Get());
  }
  state.counters["held at the page end"] = benchmark::Counter(double(held) / double(state.iterations()));
}
BENCHMARK(BM_ThousandOverlappingRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
