// Whole jobs through the rendering library, with figures per page: a mixed page (41 lines of
// text, a grey rectangle, a stroked triangle, a filled circle and a 300 x 300 grey picture), a
// text job of 40 lines a page in two fonts at 10 and at 100 pages (its time per page should not
// grow with the job), a 20-page job of 600-dpi colour pictures, the text job with every page
// drawn into bands, and the text job held in page files (reverse order, booklet).  Each reports the CPU time per page
// (host and driver together, as trvhost plays it), the spooled bytes per page and the peak resident memory of a run.
#include "bench/job_play.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

jobplay::Host& TheHost() {
  static jobplay::Host host;
  return host;
}

// Lines of prose-like words, the same for every run.
class Prose {
 public:
  explicit Prose(unsigned seed) : random_(seed) {}
  std::string Line(size_t characters) {
    static const char* const kWords[] = {
        "the",    "printer", "driver", "page",    "of",      "and",       "a",       "job",    "renders",
        "text",   "in",      "two",    "fonts",   "while",   "Quarterly", "figures", "report", "shows",
        "growth", "over",    "each",   "region",  "with",    "margins",   "that",    "keep",   "lines",
        "clear",  "from",    "edge",   "to",      "numbers", "1998",      "42.5%",   "West",   "East",
        "sales",  "rose",    "fell",   "between", "March",   "June",      "costs",   "budget", "plan",
        "notes",  "are",     "kept",   "beside",  "table",   "summary",   "detail",  "(see",   "below)",
    };
    std::string line;
    while (line.size() < characters) {
      if (!line.empty()) line += ' ';
      line += kWords[random_() % (sizeof kWords / sizeof kWords[0])];
    }
    return line;
  }

 private:
  std::mt19937 random_;
};

std::string TextLine(const std::string& text, int x, int y, int size, const char* font) {
  std::ostringstream line;
  line << "text \"" << text << "\" x=" << x << " y=" << y << " size=" << size << " font=\"" << font << "\"\n";
  return line.str();
}

std::string MixedJob(const std::string& folder) {
  const std::string picture = folder + "/grey300.png";
  if (!std::filesystem::exists(picture)) jobplay::WritePng(picture, 300, 300, jobplay::Photo(300, 300, 3, true));
  Prose prose(7);
  std::string job = "start-doc name=\"Mixed\"\nstart-page\n";
  for (int line = 0; line < 41; ++line) job += TextLine(prose.Line(70), 300, 300 + line * 100, 60, kSans);
  job += "path points=\"300,4500 1500,4500 1500,5300 300,5300\" close fill=0x808080\n";
  job += "path points=\"1800,5300 2400,4500 3000,5300\" close pen=0 width=6\n";
  std::ostringstream circle;
  circle << "path points=\"";
  for (int step = 0; step < 72; ++step) {
    const double angle = step * 2 * M_PI / 72;
    circle << (step ? " " : "") << std::lround(3700 + 400 * std::cos(angle)) << ","
           << std::lround(4900 + 400 * std::sin(angle));
  }
  circle << "\" close fill=0\n";
  job += circle.str();
  job += "bitmap file=\"" + picture + "\" x=300 y=5500\n";
  job += "send-page\nend-doc\n";
  return job;
}

// Forty lines a page, body text in DejaVu Sans with every other group of four lines in DejaVu
// Serif, at 10 points (83 pixels) with a 12-point leading.
std::string TextJob(int pages) {
  Prose prose(11);
  std::string job = "start-doc name=\"Text\"\n";
  for (int page = 0; page < pages; ++page) {
    job += "start-page\n";
    for (int line = 0; line < 40; ++line) {
      job += TextLine(prose.Line(78), 300, 400 + line * 140, 83, (line / 4) % 2 ? kSerif : kSans);
    }
    job += "send-page\n";
  }
  return job + "end-doc\n";
}

// Twenty pages, each a 4 x 5 inch colour picture at 600 dpi drawn at its own size; two pictures
// take turns.
std::string ImageJob(const std::string& folder, int pages) {
  std::string pictures[2] = {folder + "/photo-a.png", folder + "/photo-b.png"};
  for (int i = 0; i < 2; ++i) {
    if (!std::filesystem::exists(pictures[i])) {
      jobplay::WritePng(pictures[i], 2400, 3000, jobplay::Photo(2400, 3000, 20 + i, false));
    }
  }
  std::string job = "start-doc name=\"Pictures\"\n";
  for (int page = 0; page < pages; ++page) {
    job += "start-page\nbitmap file=\"" + pictures[page % 2] + "\" x=600 y=600\nsend-page\n";
  }
  return job + "end-doc\n";
}

void PlayJob(benchmark::State& state, const std::string& script, int pages, const std::vector<uint8_t>& devMode = {}) {
  jobplay::Host& host = TheHost();
  std::vector<trvhost::ScriptCommand> commands = jobplay::ReadJob(script);
  if (!host.Ready() || commands.empty()) {
    state.SkipWithError("the host or the job script is not usable");
    return;
  }
  // One run first, untimed: what a process does once (reading the font files, the driver's
  // first device) belongs to no job's pages.
  if (!host.Play(commands, devMode).played) {
    state.SkipWithError("the job failed");
    return;
  }
  double cpuSeconds = 0;
  double laterPagesSeconds = 0;
  uint64_t bytes = 0;
  uint64_t peak = 0;
  for (auto _ : state) {
    jobplay::RunFigures figures = host.Play(commands, devMode);
    if (!figures.played || figures.pages != static_cast<unsigned long>(pages)) {
      state.SkipWithError("the job failed");
      return;
    }
    cpuSeconds += figures.cpuSeconds;
    laterPagesSeconds += figures.pagesAfterFirstCpuSeconds;
    bytes = figures.spooledBytes;
    peak = std::max(peak, figures.peakKilobytes);
  }
  const double runs = static_cast<double>(state.iterations());
  // The whole job (host and driver, start to end) over its pages, and the pages after the
  // first alone: their cost must not grow with the job.
  state.counters["cpu_ms_per_page"] = cpuSeconds * 1000 / (runs * pages);
  if (pages > 1) state.counters["later_pages_ms"] = laterPagesSeconds * 1000 / (runs * (pages - 1));
  state.counters["bytes_per_page"] = static_cast<double>(bytes) / pages;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
}

void BM_MixedPage(benchmark::State& state) { PlayJob(state, MixedJob(TheHost().Folder()), 1); }
void BM_TextJob(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  PlayJob(state, TextJob(pages), pages);
}
#if defined(TRV_SETTINGS_PROGRAM)
// The text job with every page drawn into bands (render mode 3) and sent as raster graphics:
// the host plays a page's drawing once for every band, as GDI does.
void BM_BandedTextJob(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::vector<uint8_t> devMode = jobplay::ChosenDevMode(TheHost().Folder(), {"render-mode=3"});
  if (devMode.empty()) {
    state.SkipWithError("trvsettings wrote no DEVMODE");
    return;
  }
  PlayJob(state, TextJob(pages), pages, devMode);
}

// The text job held in page files before it prints: last page first, and as a booklet (two
// pages a side, the sheets in folding order).  Beside BM_TextJob they show what holding the
// pages costs in time and bytes; the fonts and characters sent are the plain job's.
void SpooledTextJob(benchmark::State& state, const std::vector<std::string>& choices) {
  const int pages = static_cast<int>(state.range(0));
  const std::vector<uint8_t> devMode = jobplay::ChosenDevMode(TheHost().Folder(), choices);
  if (devMode.empty()) {
    state.SkipWithError("trvsettings wrote no DEVMODE");
    return;
  }
  PlayJob(state, TextJob(pages), pages, devMode);
}
void BM_ReversedTextJob(benchmark::State& state) { SpooledTextJob(state, {"reverse-order=1"}); }
void BM_BookletTextJob(benchmark::State& state) { SpooledTextJob(state, {"booklet=1", "booklet-paper=Letter"}); }
#endif
void BM_ImageJob(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  PlayJob(state, ImageJob(TheHost().Folder(), pages), pages);
}

BENCHMARK(BM_MixedPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TextJob)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TextJob)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
// A thousand pages: the time per page stays that of the shorter jobs and the memory stays small.
BENCHMARK(BM_TextJob)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImageJob)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
#if defined(TRV_SETTINGS_PROGRAM)
BENCHMARK(BM_BandedTextJob)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BandedTextJob)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReversedTextJob)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReversedTextJob)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BookletTextJob)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookletTextJob)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

}  // namespace
