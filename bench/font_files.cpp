// What a long-lived process keeps of the fonts it printed: jobs played one after another in this
// process (as a print server prints them), each of ten lines in ten font files no job before it
// used, 1,000 files in all.  Each file is a small TrueType font made here (tests/support/
// hostile_font.h) with a family name of its own and padding to 128 KB, as a real face's bytes.
// resident_MB is the process's resident memory after the last job, grown_MB its growth over the
// first jobs' (100 files): a process that held every file it read would grow by some 112 MB from
// 100 files to 1,000.  cpu_seconds_per_file is the processor time a file took.
#include "bench/job_play.h"
#include "tests/support/hostile_font.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kFilesPerJob = 10;
constexpr size_t kFileBytes = 128 << 10;

uint64_t ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// args: the number of distinct font files printed.
void BM_DistinctFontFiles(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  jobplay::Host host;
  if (!host.Ready()) {
    state.SkipWithError("the driver did not start");
    return;
  }
  double cpuSeconds = 0;
  uint64_t afterFirst = 0;
  bool played = true;
  for (auto _ : state) {
    for (int job = 0; job < files / kFilesPerJob && played; ++job) {
      std::ostringstream script;
      script << "start-doc name=\"Faces\"\nstart-page\n";
      for (int line = 0; line < kFilesPerJob; ++line) {
        const int number = job * kFilesPerJob + line;
        const std::string path = host.Folder() + "/face" + std::to_string(line) + ".ttf";
        std::string font = hostile_font::Make(1000, "Face" + std::to_string(number));
        font.resize(std::max(font.size(), kFileBytes), '\0');
        std::ofstream(path, std::ios::binary | std::ios::trunc) << font;
        script << "text \"HHH\" x=300 y=" << 300 + 150 * line << " size=100 font=\"" << path << "\"\n";
      }
      script << "send-page\nend-doc\n";
      const jobplay::RunFigures run = host.Play(jobplay::ReadJob(script.str()));
      played = run.played;
      cpuSeconds += run.cpuSeconds;
      if (job == 100 / kFilesPerJob - 1) afterFirst = ResidentKilobytes();
    }
  }
  if (!played) {
    state.SkipWithError("a job failed");
    return;
  }
  const uint64_t resident = ResidentKilobytes();
  state.counters["resident_MB"] = static_cast<double>(resident) / 1024;
  state.counters["grown_MB"] = (static_cast<double>(resident) - static_cast<double>(afterFirst)) / 1024;
  state.counters["cpu_seconds_per_file"] = cpuSeconds / files;
}

BENCHMARK(BM_DistinctFontFiles)->Arg(1000)->ArgName("files")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
