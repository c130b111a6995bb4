// What a job costs as it grows, measured on trvhost itself as a user runs it:
// - eight jobs on `--threads 8` against the same eight jobs as eight processes at once, for the
//   three languages, a text-heavy and a picture-heavy job: threads_vs_processes is the processes'
//   wall time over the threads' (1 is as fast, above 0.9 wanted), threads_vs_one_thread the wall
//   time of the eight jobs one after another on one thread over that of --threads 8 (never below 1);
// - the pages a filter holds (reverse order, booklet): the peak bytes a page of the driver's files
//   in the temporary folder against the printed bytes a page (held_vs_printed, a small multiple),
//   and of those the bytes a page of the fonts held for the pages' text (held_font_bytes_per_page);
// - held jobs (reverse order, booklet) beside the same job in order, in render modes 1 to 3, for
//   text, pictures and the mixed page (PCL XL and PostScript too in modes 2 and 3, for text and
//   the mixed page): the CPU of each (held_vs_in_order, about 1.5 at most) and
//   the bytes held a page against the printed ones (held_vs_printed, 4 at most);
// - page as raster (render mode 3) on a stroked path of 10^6 short segments: the run's peak
//   resident memory, beside the same path as vectors;
// - a long job script (forms of 25 commands a page, 100 and 10,000 pages): trvhost's peak
//   resident memory, which the script's length leaves as it is.
// Each runs once (Iterations(1)): the machine may be shared, so compare the ratios, not the times.
#include "bench/job_play.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

const ScratchFolder& Folder() {
  static ScratchFolder folder("benchcost");
  return folder;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const char* Model(int language) {
  switch (language) {
    case 1:
      return TRV_DRIVER_DATA_FILE_PCLXL;
    case 2:
      return TRV_DRIVER_DATA_FILE_PS;
    default:
      return TRV_DRIVER_DATA_FILE;
  }
}

// Forty lines of text a page in two fonts.
std::string TextJob(int pages) {
  std::ostringstream job;
  job << "start-doc name=\"Text\"\n";
  for (int page = 0; page < pages; ++page) {
    job << "start-page\n";
    for (int line = 0; line < 40; ++line) {
      job << "text \"Page " << page << " line " << line
          << ": the quarterly figures show growth over each region, 42.5% West\" x=300 y=" << 400 + line * 140
          << " size=83 font=\"" << ((line / 4) % 2 ? kSerif : kSans) << "\"\n";
    }
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

// A 600 x 600 picture of colour gradients and rings a page (the PNG the job sends is about 12 KB),
// at twice its size, and a caption.
std::string PicturePath() { return Folder().Path() + "/picture600.png"; }

std::string PictureJob(int pages) {
  const std::string picture = PicturePath();
  if (!std::filesystem::exists(picture)) {
    std::vector<uint8_t> rgb(600 * 600 * 3);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 600; ++x) {
        const int ring = ((x - 300) * (x - 300) + (y - 300) * (y - 300)) / 900 % 2;
        uint8_t* pixel = &rgb[(static_cast<size_t>(y) * 600 + x) * 3];
        pixel[0] = static_cast<uint8_t>(x * 255 / 600);
        pixel[1] = static_cast<uint8_t>(ring ? 255 - y * 255 / 600 : 40);
        pixel[2] = static_cast<uint8_t>((x + y) * 255 / 1200);
      }
    }
    jobplay::WritePng(picture, 600, 600, rgb);
  }
  std::ostringstream job;
  job << "start-doc name=\"Pictures\"\n";
  for (int page = 0; page < pages; ++page) {
    job << "start-page\nbitmap file=\"" << picture << "\" x=300 y=300 w=1200 h=1200\n"
        << "text \"Picture " << page << "\" x=300 y=1700 size=60 font=\"" << kSans << "\"\nsend-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = Folder().Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string HostCommand(const char* model, const std::string& options, const std::string& script,
                        const std::string& out) {
  return Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(model) +
         " --clock 1767323045000" + options + " " + Quoted(script) + " " + Quoted(out);
}

double WallSeconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

// args: language (0 PCL 5e, 1 PCL XL, 2 PostScript), job (0 text, 1 pictures).
void BM_ThreadsAgainstProcesses(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  const bool pictures = state.range(1) != 0;
  const int pages = pictures ? 20 : 40;
  const std::string script = WriteScript("job.trv", pictures ? PictureJob(pages) : TextJob(pages));
  const std::string out = Folder().Path() + "/job.out";
  const char* model = Model(language);
  double threads = 0, processes = 0, oneThread = 0;
  for (auto _ : state) {
    threads = WallSeconds(HostCommand(model, " --threads 8", script, out));
    std::string together = "(";
    for (int k = 1; k <= 8; ++k) {
      together += HostCommand(model, "", script, out + ".p" + std::to_string(k)) + " >/dev/null 2>&1 & ";
    }
    processes = WallSeconds(together + "wait)");
    std::string serial;
    for (int k = 1; k <= 8; ++k) serial += (k > 1 ? " && " : "") + HostCommand(model, "", script, out + ".s");
    oneThread = WallSeconds("(" + serial + ")");
  }
  if (threads <= 0 || processes <= 0 || oneThread <= 0) {
    state.SkipWithError("a run of trvhost failed");
    return;
  }
  state.counters["threads_s"] = threads;
  state.counters["processes_s"] = processes;
  state.counters["threads_vs_processes"] = processes / threads;
  state.counters["threads_vs_one_thread"] = oneThread / threads;
}

// The bytes of the driver's own folders in the temporary folder (its page and font files), not
// trvhost's spool file beside them: all of them, and those of the fonts (the font files, ".rft"
// beside reverse order's pages and ".fnt" beside a booklet's, and the font store beside
// one of them, its name and ".held").
struct HeldBytes {
  uint64_t all = 0;
  uint64_t fonts = 0;
};

HeldBytes DriverFolderBytes(const std::string& folder) {
  HeldBytes bytes;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    std::error_code ignored;
    const std::string top = entry->path().lexically_relative(folder).begin()->string();
    if (top.rfind("trvspool", 0) != 0 || !entry->is_regular_file(ignored)) continue;
    // A file the driver removes between the listing and this look answers -1: it holds nothing.
    const uint64_t size = entry->file_size(ignored);
    if (ignored) continue;
    std::string extension = entry->path().extension().string();
    if (extension == ".held") extension = entry->path().stem().extension().string();
    bytes.all += size;
    if (extension == ".rft" || extension == ".fnt") bytes.fonts += size;
  }
  return bytes;
}

// args: filter (0 reverse order, 1 booklet), job (0 text, 1 pictures).
void BM_HeldPages(benchmark::State& state) {
  const bool booklet = state.range(0) != 0;
  const bool pictures = state.range(1) != 0;
  constexpr int kPages = 16;
  const std::string script = WriteScript("held.trv", pictures ? PictureJob(kPages) : TextJob(kPages));
  const std::vector<std::string> choices =
      booklet ? std::vector<std::string>{"duplex=long", "booklet=1", "booklet-paper=Letter"}
              : std::vector<std::string>{"reverse-order=1"};
  const std::vector<uint8_t> devMode = jobplay::ChosenDevMode(Folder().Path(), choices);
  const std::string devModePath = Folder().Path() + "/held.dm";
  std::ofstream(devModePath, std::ios::binary).write(reinterpret_cast<const char*>(devMode.data()), devMode.size());
  const std::string temp = Folder().Path() + "/temp";
  const std::string out = Folder().Path() + "/held.out";
  uint64_t peak = 0, peakFonts = 0;
  bool played = false;
  for (auto _ : state) {
    std::filesystem::remove_all(temp);
    std::filesystem::create_directory(temp);
    std::atomic<bool> done{false};
    std::thread watch([&] {
      while (!done.load()) {
        const HeldBytes held = DriverFolderBytes(temp);
        peak = std::max(peak, held.all);
        peakFonts = std::max(peakFonts, held.fonts);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    played = std::system(("TMPDIR=" + Quoted(temp) + " " +
                          HostCommand(TRV_DRIVER_DATA_FILE, " --devmode " + Quoted(devModePath), script, out) +
                          " >/dev/null 2>&1")
                             .c_str()) == 0;
    done = true;
    watch.join();
  }
  std::error_code error;
  const uint64_t printed = std::filesystem::file_size(out, error);
  if (!played || error || printed == 0 || devMode.empty()) {
    state.SkipWithError("the held job failed");
    return;
  }
  state.counters["held_bytes_per_page"] = static_cast<double>(peak) / kPages;
  // Of which the fonts the pages' text needs, held beside the pages.
  state.counters["held_font_bytes_per_page"] = static_cast<double>(peakFonts) / kPages;
  state.counters["printed_bytes_per_page"] = static_cast<double>(printed) / kPages;
  state.counters["held_vs_printed"] = static_cast<double>(peak) / static_cast<double>(printed);
  if (pictures) {
    // What the job itself sends of its picture, a page.
    state.counters["sent_picture_bytes"] = static_cast<double>(std::filesystem::file_size(PicturePath(), error));
  }
}

// A 256 x 256 24-bit gradient (about 7% smaller deflated), drawn twice a page with nine lines of
// text: the mixed page.
std::string GradientPath() { return Folder().Path() + "/gradient256.png"; }

std::string MixedJob(int pages) {
  const std::string picture = GradientPath();
  if (!std::filesystem::exists(picture)) {
    std::vector<uint8_t> rgb(256 * 256 * 3);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        uint8_t* pixel = &rgb[(static_cast<size_t>(y) * 256 + x) * 3];
        pixel[0] = static_cast<uint8_t>(x);
        pixel[1] = static_cast<uint8_t>(y);
        pixel[2] = static_cast<uint8_t>((x + y) / 2);
      }
    }
    jobplay::WritePng(picture, 256, 256, rgb);
  }
  std::ostringstream job;
  job << "start-doc name=\"Mixed\"\n";
  for (int page = 0; page < pages; ++page) {
    job << "start-page\nbitmap file=\"" << picture << "\" x=100 y=100 w=1500 h=1500\nbitmap file=\"" << picture
        << "\" x=2000 y=100 w=1000 h=1000\n";
    for (int line = 0; line < 9; ++line) {
      job << "text \"Page " << page << " line " << line << " of the quarterly report\" x=100 y=" << 2000 + line * 120
          << " size=80 font=\"" << kSans << "\"\n";
    }
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

// The CPU seconds (user and system) of a child running the command; -1 when it failed.
double ChildCpuSeconds(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A held job against the same job printed in order, side by side in one run: the CPU of each
// and their ratio (held_vs_in_order, at most about 1.5 wanted), and the peak bytes a page the
// driver holds in the temporary folder against the printed bytes a page (held_vs_printed, at
// most 4 wanted).  args: render mode (1 direct, 2 graphics as raster, 3 page as raster), job
// (0 text, 1 pictures, 2 mixed), filter (0 reverse order, 1 booklet), language (0 PCL 5e, 1 PCL XL,
// 2 PostScript).
void BM_HeldAgainstInOrder(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const bool booklet = state.range(2) != 0;
  const char* model = Model(static_cast<int>(state.range(3)));
  constexpr int kPages = 16;
  const std::string script = WriteScript("side.trv", kind == 0   ? TextJob(kPages)
                                                     : kind == 1 ? PictureJob(kPages)
                                                                 : MixedJob(kPages));
  const std::string modeChoice = "render-mode=" + std::to_string(mode);
  std::vector<std::string> held = {modeChoice, "reverse-order=1"};
  if (booklet) held = {modeChoice, "duplex=long", "booklet=1", "booklet-paper=Letter"};
  auto writeDevMode = [model](const std::vector<std::string>& choices, const std::string& name) {
    const std::vector<uint8_t> devMode = jobplay::ChosenDevMode(Folder().Path(), choices, model);
    const std::string path = Folder().Path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(devMode.data()), devMode.size());
    return devMode.empty() ? std::string() : path;
  };
  const std::string inOrderDevMode = writeDevMode({modeChoice}, "inorder.dm");
  const std::string heldDevMode = writeDevMode(held, "heldside.dm");
  const std::string temp = Folder().Path() + "/sidetemp";
  const std::string out = Folder().Path() + "/side.out";
  double inOrder = -1, heldCpu = -1;
  uint64_t peak = 0, printed = 0;
  for (auto _ : state) {
    // A job of a tenth of a second is mostly start-up and scheduling noise on a shared machine:
    // jobs run in turns, in order then held, seven times each under half a second and five times
    // under three seconds (one mode-3 page of text took 0.59 to 0.84 s in three runs of the same
    // job), and each side's median counts.
    std::vector<double> inOrderRuns, heldRuns;
    int turns = 7;
    for (int turn = 0; turn < turns; ++turn) {
      const double inOrderRun =
          ChildCpuSeconds(HostCommand(model, " --devmode " + Quoted(inOrderDevMode), script, out));
      std::error_code error;
      printed = std::filesystem::file_size(out, error);
      if (error) printed = 0;
      std::filesystem::remove_all(temp);
      std::filesystem::create_directory(temp);
      std::atomic<bool> done{false};
      std::thread watch([&] {
        while (!done.load()) {
          peak = std::max(peak, DriverFolderBytes(temp).all);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
      const double heldRun = ChildCpuSeconds("TMPDIR=" + Quoted(temp) + " " +
                                             HostCommand(model, " --devmode " + Quoted(heldDevMode), script, out));
      done = true;
      watch.join();
      if (inOrderRun <= 0 || heldRun <= 0) {
        inOrderRuns.clear();
        break;
      }
      inOrderRuns.push_back(inOrderRun);
      heldRuns.push_back(heldRun);
      if (turn == 0) turns = inOrderRun < 0.5 ? 7 : inOrderRun < 3 ? 5 : 1;
    }
    if (!inOrderRuns.empty()) {
      inOrder = Median(inOrderRuns);
      heldCpu = Median(heldRuns);
    }
  }
  if (inOrder <= 0 || heldCpu <= 0 || printed == 0 || inOrderDevMode.empty() || heldDevMode.empty()) {
    state.SkipWithError("a run of trvhost failed");
    return;
  }
  state.counters["in_order_cpu_s"] = inOrder;
  state.counters["held_cpu_s"] = heldCpu;
  state.counters["held_vs_in_order"] = heldCpu / inOrder;
  state.counters["held_bytes_per_page"] = static_cast<double>(peak) / kPages;
  state.counters["printed_bytes_per_page"] = static_cast<double>(printed) / kPages;
  state.counters["held_vs_printed"] = static_cast<double>(peak) / static_cast<double>(printed);
}

// A child's peak resident memory in megabytes, or -1 when it failed.
double PeakMegabytes(const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// arg: render mode (0 vectors, 3 page as raster).
void BM_MillionPointPath(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  std::ostringstream path;
  path << "start-doc name=\"Path\"\nstart-page\npath points=\"";
  for (int i = 0; i < 1000000; ++i) {
    // Short segments zigzagging down the page, as a plotted signal draws.
    path << (i ? " " : "") << 300 + (i % 4000) << "," << 300 + (i / 4000) * 20 + (i % 2) * 6;
  }
  path << "\" pen=0 width=2\nsend-page\nend-doc\n";
  const std::string script = WriteScript("path.trv", path.str());
  const std::vector<uint8_t> devMode =
      jobplay::ChosenDevMode(Folder().Path(), {"render-mode=" + std::to_string(mode), "resolution=600"});
  const std::string devModePath = Folder().Path() + "/path.dm";
  std::ofstream(devModePath, std::ios::binary).write(reinterpret_cast<const char*>(devMode.data()), devMode.size());
  double peak = -1;
  for (auto _ : state) {
    peak = PeakMegabytes(
        HostCommand(TRV_DRIVER_DATA_FILE, " --devmode " + Quoted(devModePath), script, Folder().Path() + "/path.out"));
  }
  if (peak < 0 || devMode.empty()) {
    state.SkipWithError("the path job failed");
    return;
  }
  state.counters["peak_MB"] = peak;
}

// Pages of a form: twenty ruled boxes and four lines of text, 25 commands a page.
std::string FormJob(int pages) {
  std::ostringstream job;
  job << "start-doc name=\"Forms\"\n";
  for (int page = 0; page < pages; ++page) {
    job << "start-page\n";
    for (int box = 0; box < 20; ++box) {
      const int top = 400 + box * 200;
      job << "path points=\"300," << top << " 4500," << top << " 4500," << top + 180 << " 300," << top + 180
          << "\" close pen=0 width=2\n";
    }
    for (int line = 0; line < 4; ++line) {
      job << "text \"Form " << page << " field " << line << "\" x=360 y=" << 540 + line * 200 << " size=83 font=\""
          << kSans << "\"\n";
    }
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

// arg: pages.  trvhost reads its script as it plays it: its peak memory stays that of the job's
// pages, whatever the script's length (peak_MB alike at 100 and 10,000 pages).
void BM_LongScript(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string script = WriteScript("forms.trv", FormJob(pages));
  double peak = -1;
  for (auto _ : state) {
    peak = PeakMegabytes(HostCommand(TRV_DRIVER_DATA_FILE, "", script, Folder().Path() + "/forms.out"));
  }
  if (peak < 0) {
    state.SkipWithError("the forms job failed");
    return;
  }
  std::error_code error;
  state.counters["script_MB"] = static_cast<double>(std::filesystem::file_size(script, error)) / (1024 * 1024);
  state.counters["peak_MB"] = peak;
}

BENCHMARK(BM_ThreadsAgainstProcesses)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"language", "pictures"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HeldPages)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"booklet", "pictures"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HeldAgainstInOrder)
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"mode", "job", "booklet", "language"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MillionPointPath)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongScript)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
