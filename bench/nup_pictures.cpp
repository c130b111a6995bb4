// Photographs four pages a sheet against one a page, on PCL 5e, PCL XL colour and PostScript
// colour: four pages, each a 4 x 5 inch colour photograph at 600 dpi drawn at its own size,
// played one a page and four a sheet.  A 4-up cell is at most half the page each way, so the
// pictures need no more than half their pixels each way there: the same four photographs
// averaged down to half size and played one a page make the yardstick of the 4-up job's size.
// Counters: the CPU of each job (host and driver together, as trvhost plays it), the 4-up
// job's CPU over the one-a-page job's (at most 1.5), and its bytes over the yardstick's (at
// most 1).
#include "bench/job_play.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2400, kHeight = 3000, kPages = 4;

// Each two by two block of pixels as their mean.
std::vector<uint8_t> Halved(const std::vector<uint8_t>& rgb, int width, int height) {
  std::vector<uint8_t> half(size_t(width / 2) * size_t(height / 2) * 3);
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            sum += rgb[(size_t(2 * y + dy) * size_t(width) + size_t(2 * x + dx)) * 3 + size_t(c)];
          }
        }
        half[(size_t(y) * size_t(width / 2) + size_t(x)) * 3 + size_t(c)] = uint8_t((sum + 2) / 4);
      }
    }
  }
  return half;
}

// The pictures, full size and halved, written once into the folder; the script of the four
// pages with one or the other.
std::string PicturesJob(const std::string& folder, bool halved) {
  std::string job = "start-doc name=\"Photographs\"\n";
  for (int page = 0; page < kPages; ++page) {
    const std::string full = folder + "/photo-" + std::to_string(page) + ".png";
    const std::string half = folder + "/photo-" + std::to_string(page) + "-half.png";
    if (!std::filesystem::exists(full) || !std::filesystem::exists(half)) {
      const std::vector<uint8_t> rgb = jobplay::Photo(kWidth, kHeight, unsigned(page), false);
      jobplay::WritePng(full, kWidth, kHeight, rgb);
      jobplay::WritePng(half, kWidth / 2, kHeight / 2, Halved(rgb, kWidth, kHeight));
    }
    job += "start-page\nbitmap file=\"" + (halved ? half : full) + "\" x=600 y=600\nsend-page\n";
  }
  return job + "end-doc\n";
}

void NupPictures(benchmark::State& state, const char* data) {
  jobplay::Host host(data);
  const std::vector<trvhost::ScriptCommand> full = jobplay::ReadJob(PicturesJob(host.Folder(), false));
  const std::vector<trvhost::ScriptCommand> halved = jobplay::ReadJob(PicturesJob(host.Folder(), true));
  const std::vector<uint8_t> fourUp = jobplay::ChosenDevMode(host.Folder(), {"pages-per-sheet=4"}, data);
  if (!host.Ready() || full.empty() || halved.empty() || fourUp.empty()) {
    state.SkipWithError("the host, the job script or the settings are not usable");
    return;
  }
  // One run of each timed job first, untimed: what a process does once belongs to no job.  The
  // first four a sheet grows the heap for the host's picture surfaces (a fresh mapping, a page
  // fault for every page of a photograph), a cost the one-a-page run had paid before it.
  if (!host.Play(full).played || !host.Play(full, fourUp).played) {
    state.SkipWithError("the job failed");
    return;
  }
  double onePage = 0, fourSheet = 0;
  uint64_t fourBytes = 0, halfBytes = 0;
  for (auto _ : state) {
    const jobplay::RunFigures one = host.Play(full);
    const jobplay::RunFigures four = host.Play(full, fourUp);
    const jobplay::RunFigures yardstick = host.Play(halved);
    if (!one.played || !four.played || !yardstick.played || one.pages != kPages || four.pages != kPages) {
      state.SkipWithError("a job failed");
      return;
    }
    onePage += one.cpuSeconds;
    fourSheet += four.cpuSeconds;
    fourBytes = four.spooledBytes;
    halfBytes = yardstick.spooledBytes;
  }
  const double runs = double(state.iterations());
  state.counters["one_a_page_ms"] = onePage * 1000 / runs;
  state.counters["four_a_sheet_ms"] = fourSheet * 1000 / runs;
  state.counters["cpu_ratio"] = onePage > 0 ? fourSheet / onePage : 0;
  state.counters["four_a_sheet_bytes"] = double(fourBytes);
  state.counters["bytes_over_half_size"] = halfBytes > 0 ? double(fourBytes) / double(halfBytes) : 0;
}

void BM_NupPicturesPcl(benchmark::State& state) { NupPictures(state, TRV_DRIVER_DATA_FILE); }
void BM_NupPicturesPclXlColour(benchmark::State& state) { NupPictures(state, TRV_DRIVER_DATA_FILE_PCLXL_COLOUR); }
void BM_NupPicturesPostScriptColour(benchmark::State& state) { NupPictures(state, TRV_DRIVER_DATA_FILE_PS_COLOUR); }

BENCHMARK(BM_NupPicturesPcl)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NupPicturesPclXlColour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NupPicturesPostScriptColour)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
