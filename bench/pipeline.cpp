// Commands through a peripheral tree: a composite of three stages inside a document, each
// page command carrying page settings that every stage merges and sends on.
#include "engine/core/attribute_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral_composite.h"

#include <benchmark/benchmark.h>

namespace {

constexpr RWClassID BenchStageId = 31001;

// A stage that accepts every command and answers 0, as a page filter with nothing to do.
class BenchStage : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(BenchStage);
  uint32_t GetPageFlags() override { return 0; }
};
TRV_DEFINE_CLASS(BenchStage, GPeripheral);

void BM_CommandsThroughThreeStages(benchmark::State& state) {
  GPeripheralComposite tree;
  for (int i = 0; i < 3; ++i) tree.AddChild(new BenchStage);
  GCountedHandle(tree.ProcessCommand(new GDocumentStart));
  const uint8_t bytes[] = {0x1b, 'E'};
  for (auto _ : state) {
    GCountedHandle page(tree.ProcessCommand(new GPageStart));
    for (int i = 0; i < 100; ++i) GCountedHandle(tree.ProcessCommand(new GPassThroughCommand(bytes, 2, 788)));
    GCountedHandle end(tree.ProcessCommand(new GPageEnd));
    benchmark::DoNotOptimize(end.Get());
  }
  state.SetItemsProcessed(state.iterations() * 102);
}
BENCHMARK(BM_CommandsThroughThreeStages);

}  // namespace
