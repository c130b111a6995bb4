// What the PostScript escapes' clips cost on the PostScript model, in render modes 1 to 3, as
// the clip grows: a path of 100 to 100,000 points (a zigzag, a star, Bezier curves, a zigzag
// reaching past the page's edges), GDI clips of 1 to 10,000 rectangles under a 1,000-point path,
// 1 to 10,000 nested saves each with a clip, and 1 to 10,000 clips each set within the last
// with a fill under each, on a plain page and on one held for reverse order.  Every page fills a box and writes a line
// of text under the clip. Counters: the CPU seconds of the page (page_s), the same page without the escapes' clip
// (plain_s) and their ratio (vs_plain), the spooled bytes and the peak resident memory (peak_MB).
// Each runs once (Iterations(1)): the machine may be shared, so compare the ratios and the
// growth along each row, not the times.
#include "bench/job_play.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Letter at 300 dpi: the printable area's pixels.
constexpr int kWidth = 2450, kHeight = 3200;
constexpr double kPi = 3.14159265358979323846;

// kChainedHeld is kChainedClips on pages held before they print (reverse order).
enum Kind { kZigzag, kStar, kCurves, kPastTheEdges, kGdiRectangles, kNestedSaves, kChainedClips, kChainedHeld };

const char kSave[] = "escape code=4097 data=\"\\x00\\x00\"\n";
const char kRestore[] = "escape code=4097 data=\"\\x01\\x00\"\n";
const char kClip[] = "escape code=4097\n";

void Point(std::ostringstream& s, long x, long y, bool first) { s << (first ? "" : " ") << x << "," << y; }

// A closed figure of `points` points of the kind, as the points of a path command.
std::string Figure(Kind kind, int points) {
  std::ostringstream s;
  s << "points=\"";
  switch (kind) {
    case kStar:
      for (int i = 0; i < points; ++i) {
        const double angle = 2 * kPi * i / points, radius = i % 2 ? 300 : 1100;
        Point(s, std::lround(kWidth / 2 + radius * std::cos(angle)),
              std::lround(kHeight / 2 + radius * std::sin(angle)), i == 0);
      }
      break;
    case kCurves: {
      // A start and then three points a curve, round a wavy ring.
      const int curves = std::max(1, (points - 1) / 3);
      for (int i = 0; i <= curves * 3; ++i) {
        const double angle = 2 * kPi * i / (curves * 3), radius = 1000 + (i % 3 == 1 ? 150 : 0);
        Point(s, std::lround(kWidth / 2 + radius * std::cos(angle)),
              std::lround(kHeight / 2 + radius * std::sin(angle)), i == 0);
      }
      break;
    }
    default: {
      // Teeth between two columns, top to bottom, reaching past every edge when asked.
      const bool past = kind == kPastTheEdges;
      const long left = past ? -600 : 200, right = past ? kWidth + 600 : kWidth - 200;
      const long top = past ? -600 : 200, bottom = past ? kHeight + 600 : kHeight - 200;
      for (int i = 0; i < points; ++i) {
        Point(s, i % 2 ? right : left, top + (bottom - top) * i / std::max(1, points - 1), i == 0);
      }
      break;
    }
  }
  s << "\"";
  return s.str();
}

std::string Box(long left, long top, long right, long bottom) {
  std::ostringstream s;
  s << "points=\"" << left << "," << top << " " << right << "," << top << " " << right << "," << bottom << " " << left
    << "," << bottom << "\"";
  return s.str();
}

std::string ClipPath(const std::string& figure, bool curve) {
  return "escape code=4096\npath " + figure + " close" + (curve ? " curve" : "") + " fill=0\n" + kClip +
         "escape code=4098\n";
}

// GDI's clip of n rectangles: a grid of squares with gaps over the page.
std::string GdiRectangles(int n) {
  const int columns = std::max(1, int(std::ceil(std::sqrt(double(n)))));
  const int rows = (n + columns - 1) / columns;
  const int w = (kWidth - 200) / columns, h = (kHeight - 200) / rows;
  std::ostringstream s;
  s << " clip=\"";
  for (int i = 0; i < n; ++i) {
    const int x = 100 + (i % columns) * w, y = 100 + (i / columns) * h;
    s << (i ? " " : "") << x << "," << y << "," << x + std::max(1, w - 2) << "," << y + std::max(1, h - 2);
  }
  s << "\"";
  return s.str();
}

std::string Drawing(const std::string& clip) {
  return "path " + Box(100, 100, kWidth - 100, kHeight - 100) + " close fill=0x606060" + clip +
         "\ntext \"WMWMW escape clips\" x=300 y=1700 size=120 font=\"" + kSans + "\"" + clip + "\n";
}

// The page of the kind and size; `plain` leaves out the escapes (the same drawing under GDI's
// clip alone).
std::string Job(Kind kind, int n, bool plain) {
  std::ostringstream s;
  s << "start-doc name=\"Escape clips\"\nstart-page\n";
  switch (kind) {
    case kGdiRectangles:
      if (!plain) s << kSave << ClipPath(Figure(kZigzag, 1000), false);
      s << Drawing(GdiRectangles(n));
      if (!plain) s << kRestore;
      break;
    case kNestedSaves:
      for (int i = 0; i < n && !plain; ++i) {
        const long inset = 100 + (i % 200);
        s << kSave << ClipPath(Box(inset, inset, kWidth - inset, kHeight - inset), false);
      }
      s << Drawing("");
      for (int i = 0; i < n && !plain; ++i) s << kRestore;
      break;
    case kChainedClips:
    case kChainedHeld:
      if (!plain) s << kSave;
      for (int i = 0; i < n; ++i) {
        const long inset = 100 + (i % 200);
        if (!plain) s << ClipPath(Box(inset, inset + (i % 7), kWidth - inset, kHeight - inset), false);
        s << "path " << Box(200, 200 + i % 2000, 1200, 1200 + i % 2000) << " close fill=0x404040\n";
      }
      if (!plain) s << kRestore;
      break;
    default:
      if (!plain) s << kSave << ClipPath(Figure(kind, n), kind == kCurves);
      s << Drawing("");
      if (!plain) s << kRestore;
      break;
  }
  s << "send-page\nend-doc\n";
  return s.str();
}

jobplay::Host& PsHost() {
  static jobplay::Host host(TRV_DRIVER_DATA_FILE_PS);
  return host;
}

std::vector<std::string> Settings(int mode, Kind kind) {
  std::vector<std::string> settings = {"render-mode=" + std::to_string(mode), "resolution=300", "paper=Letter"};
  if (kind == kChainedHeld) settings.push_back("reverse-order=1");
  return settings;
}

// args: render mode, kind, size.
void BM_EscapeClip(benchmark::State& state) {
  const int mode = int(state.range(0));
  const Kind kind = Kind(state.range(1));
  const int n = int(state.range(2));
  jobplay::Host& host = PsHost();
  const std::vector<uint8_t> devMode =
      jobplay::ChosenDevMode(host.Folder(), Settings(mode, kind), TRV_DRIVER_DATA_FILE_PS);
  const std::vector<trvhost::ScriptCommand> job = jobplay::ReadJob(Job(kind, n, false));
  const std::vector<trvhost::ScriptCommand> plainJob = jobplay::ReadJob(Job(kind, n, true));
  if (!host.Ready() || devMode.empty() || job.empty() || plainJob.empty()) {
    state.SkipWithError("the host, the DEVMODE or the job is not ready");
    return;
  }
  jobplay::RunFigures figures, plain;
  for (auto _ : state) {
    plain = host.Play(plainJob, devMode);
    figures = host.Play(job, devMode);
  }
  if (!figures.played || !plain.played) {
    state.SkipWithError("the job did not play");
    return;
  }
  state.counters["page_s"] = figures.cpuSeconds;
  state.counters["plain_s"] = plain.cpuSeconds;
  state.counters["vs_plain"] = figures.cpuSeconds / std::max(plain.cpuSeconds, 1e-6);
  state.counters["bytes"] = double(figures.spooledBytes);
  state.counters["peak_MB"] = double(figures.peakKilobytes) / 1024.0;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int mode : {1, 2, 3}) {
    for (int kind : {kZigzag, kStar, kCurves, kPastTheEdges}) {
      for (int n : {100, 1000, 10000, 100000}) b->Args({mode, kind, n});
    }
    for (int kind : {kGdiRectangles, kNestedSaves, kChainedClips, kChainedHeld}) {
      for (int n : {1, 100, 1000, 10000}) b->Args({mode, kind, n});
    }
  }
}

BENCHMARK(BM_EscapeClip)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
