// Jobs played side by side, as a spooler prints several documents at once on one driver: 1, 2, 4
// and 8 jobs at a time, each on a thread of its own with its own spooler handle, PDEV and surface.
// The job is a page of lines, fills, a picture and text in three TrueType fonts (each sent as a
// soft font), two pages long.  items_per_second is jobs per second of wall time: it should grow
// with the threads up to the cores the machine has; a lock that serialises the jobs keeps it flat.
#include "bench/job_play.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"};

jobplay::Host& TheHost() {
  static jobplay::Host host;
  return host;
}

const std::vector<trvhost::ScriptCommand>& Job() {
  static const std::vector<trvhost::ScriptCommand> commands = [] {
    const std::string picture = TheHost().Folder() + "/grey.png";
    std::vector<uint8_t> rgb(300 * 300 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i / 3 % 300 + i / 900) & 0xFF);
    if (!jobplay::WritePng(picture, 300, 300, rgb)) return std::vector<trvhost::ScriptCommand>();
    std::ostringstream script;
    script << "start-doc name=\"side by side\"\n";
    for (int page = 0; page < 2; ++page) {
      script << "start-page\n"
             << "path points=\"300,300 4500,300\" pen=0 width=4\n"
             << "path points=\"300,600 2000,600 2000,1600 300,1600\" close fill=0x808080 pen=0 width=6\n"
             << "bitmap file=\"" << picture << "\" x=2600 y=600\n";
      for (int line = 0; line < 30; ++line) {
        script << "text \"Line " << line << " of page " << page
               << ": the quick brown fox jumps over the lazy dog\" x=300 y=" << 2000 + line * 140 << " size=100 font=\""
               << kFonts[line % 3] << "\"\n";
      }
      script << "send-page\n";
    }
    script << "end-doc\n";
    return jobplay::ReadJob(script.str());
  }();
  return commands;
}

void BM_JobsSideBySide(benchmark::State& state) {
  jobplay::Host& host = TheHost();
  const std::vector<trvhost::ScriptCommand>& commands = Job();
  if (!host.Ready() || commands.empty()) {
    state.SkipWithError("the driver or the job could not be set up");
    return;
  }
  const size_t count = static_cast<size_t>(state.range(0));
  bool failed = false;
  for (auto _ : state) {
    // Each job's output and spooler handle are made before the jobs start, as trvhost --threads
    // makes them; the spooled bytes are thrown away.
    const runfiles::RunFolder run("benchjob");
    std::vector<std::unique_ptr<runfiles::PendingFile>> outputs;
    std::vector<trvhost::PlayerSetup> setups(count);
    for (size_t k = 0; k < count; ++k) {
      outputs.push_back(
          std::make_unique<runfiles::PendingFile>(run.Path() + "/out." + std::to_string(k + 1), "benchjob", run));
      trvhost::PlayerSetup& setup = setups[k];
      setup.scriptName = "bench";
      setup.label = "thread " + std::to_string(k + 1);
      setup.output = outputs.back().get();
      setup.printerName = host.PrinterName();
      setup.portName = kHostPortName;
      // GDI realises a font once for the calls that use it; so does the benchmark's host.
      setup.keepFonts = true;
      if (Spooler::OpenPrinter(host.PrinterName(), &setup.printer) != ERROR_SUCCESS) failed = true;
    }
    std::vector<int> results(count, -1);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < count; ++k) {
      threads.emplace_back([&, k] { results[k] = trvhost::JobPlayer(host.Entries(), setups[k]).Run(commands); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t k = 0; k < count; ++k) {
      if (results[k] != 0 || !outputs[k]->Finish()) failed = true;
      if (setups[k].printer) (void)Spooler::ClosePrinter(setups[k].printer);
    }
    if (failed) break;
  }
  if (failed) {
    state.SkipWithError("a job failed");
    return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_JobsSideBySide)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
