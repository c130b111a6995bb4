// Text on reduced and enlarged pages drawn into bands (render mode 3) against the same pages
// printed plain in the same mode: pages of small glyphs (ordinary text, 50 to 64 pixels in six
// faces) and of large ones (a few words 300 to 420 pixels high), on PCL 5e, PostScript and PCL
// XL, two, four and nine pages a sheet and scaled to 50 and 150 %.  A scaled page's glyphs are
// drawn from their outlines at the sheet's size, a plain page's from the font's own images; the
// scaled page should cost within 1.5 times the plain one.  Pages of one word each show what a
// scaled page costs besides its text: an enlarged page's bitmap is the page at its enlarged
// size, of which the bands draw and erase only what reaches the sheet.  Counters: the CPU of
// each job per page (host and driver together, as trvhost plays it), and the scaled job's over
// the plain one's.
#include "bench/job_play.h"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kFaces[] = {"DejaVu Sans",     "DejaVu Serif",     "DejaVu Sans Mono",
                              "Liberation Sans", "Liberation Serif", "Liberation Mono"};

const char* const kWords[] = {
    "the",    "printer", "driver",    "page",    "of",     "and",     "a",      "job",     "renders", "text",
    "in",     "two",     "fonts",     "while",   "Report", "figures", "shows",  "growth",  "over",    "each",
    "region", "with",    "margins",   "that",    "keep",   "lines",   "clear",  "from",    "edge",    "to",
    "1998",   "42.5%",   "Quarterly", "between", "March",  "costs",   "budget", "(notes)", "table",   "summary",
};

// Words until the line holds about `characters`, the same for every run.
std::string Words(std::mt19937& random, size_t characters) {
  std::string line;
  while (line.size() < characters) {
    if (!line.empty()) line += ' ';
    line += kWords[random() % (sizeof kWords / sizeof kWords[0])];
  }
  return line;
}

// Letter at 600 dpi: the printable area is 4900 x 6400 pixels.  Small glyphs: lines 50 to 64
// pixels high down the page, the face changing every line.  Large: 300 to 420 pixels, a few
// words a line.  `word`: one small word a page.
std::string TextPages(bool large, int pages, bool word = false) {
  std::mt19937 random(large ? 41 : 17);
  std::ostringstream job;
  job << "start-doc name=\"Scaled text\"\n";
  int line = 0;
  for (int page = 0; page < pages; ++page) {
    job << "start-page\n";
    if (word) {
      job << "text \"page\" x=200 y=300 size=50 font=\"" << kFaces[page % 6] << "\"\n";
      job << "send-page\n";
      continue;
    }
    for (int y = 120;; ++line) {
      const int size = large ? 300 + (line % 5) * 30 : 50 + (line % 8) * 2;
      y += size * 115 / 100;
      if (y > 6350) break;
      const size_t characters = large ? 4900 / (size * 55 / 100) : 4900 / (size * 50 / 100);
      job << "text \"" << Words(random, characters) << "\" x=200 y=" << y << " size=" << size << " font=\""
          << kFaces[line % 6] << "\"\n";
    }
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

constexpr int kPages = 4;

// PostScript and PCL XL set a scaled page's glyphs between dots, PCL 5e on them.
const char* Model(int model) {
  if (model == 1) return TRV_DRIVER_DATA_FILE_PS;
  if (model == 2) return TRV_DRIVER_DATA_FILE_PCLXL;
  return TRV_DRIVER_DATA_FILE;
}

// args: model (0 PCL 5e, 1 PostScript, 2 PCL XL), text (0 small glyphs, 1 large, 2 a word a page), layout
// (0 plain, 2, 4 and 9 pages a sheet, 50 and 150 for the scale in percent).
void BM_ScaledText(benchmark::State& state) {
  const char* data = Model(int(state.range(0)));
  const bool large = state.range(1) == 1, word = state.range(1) == 2;
  const int layout = int(state.range(2));
  jobplay::Host host(data);
  const std::vector<trvhost::ScriptCommand> job = jobplay::ReadJob(TextPages(large, kPages, word));
  const std::vector<uint8_t> plain = jobplay::ChosenDevMode(host.Folder(), {"render-mode=3"}, data);
  std::vector<std::string> choices = {"render-mode=3"};
  if (layout == 2 || layout == 4 || layout == 9) choices.push_back("pages-per-sheet=" + std::to_string(layout));
  if (layout == 50 || layout == 150) choices.push_back("scale=" + std::to_string(layout));
  const std::vector<uint8_t> scaled = jobplay::ChosenDevMode(host.Folder(), choices, data);
  if (!host.Ready() || job.empty() || plain.empty() || scaled.empty()) {
    state.SkipWithError("the host, the job script or the settings are not usable");
    return;
  }
  // One run of each first, untimed: what a process does once (reading the font files, the
  // driver's first device) belongs to neither job.
  if (!host.Play(job, plain).played || !host.Play(job, scaled).played) {
    state.SkipWithError("the job failed");
    return;
  }
  double plainSeconds = 0, scaledSeconds = 0;
  for (auto _ : state) {
    // Interleaved, so that a machine busier for a while weighs on both alike.
    const jobplay::RunFigures one = host.Play(job, plain);
    const jobplay::RunFigures other = host.Play(job, scaled);
    if (!one.played || !other.played || one.pages != kPages || other.pages != kPages) {
      state.SkipWithError("a job failed");
      return;
    }
    plainSeconds += one.cpuSeconds;
    scaledSeconds += other.cpuSeconds;
  }
  const double runs = double(state.iterations());
  state.counters["plain_ms_per_page"] = plainSeconds * 1000 / (runs * kPages);
  state.counters["scaled_ms_per_page"] = scaledSeconds * 1000 / (runs * kPages);
  state.counters["cpu_ratio"] = plainSeconds > 0 ? scaledSeconds / plainSeconds : 0;
}

BENCHMARK(BM_ScaledText)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {2, 4, 9, 50, 150}})
    ->ArgNames({"pdl", "text", "layout"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
