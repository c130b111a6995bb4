// Jobs played side by side, as a spooler prints several documents at once on one driver: N jobs
// on N threads of one trvhost (--threads N) against the same N jobs as N trvhost processes started
// together, for N = 2, 4 and 8, the three languages and three jobs (text in three TrueType faces,
// pictures, and the mixed page of bench/mixed_page on 80 pages).  Each case alternates the two ways
// a few times and keeps the medians of their wall time and CPU time (user + system of the whole
// run, from the kernel's accounting of the processes), with the machine's load average as the
// case began:
//   wall_ratio   the threads' wall time over the processes' (at most 1.25 wanted)
//   cpu_ratio    the threads' CPU time over the processes' (at most 1.2 wanted)
// The machine may be shared: the wall time then follows its load, and the CPU time, which varies
// far less, is the steadier figure.  A benchmark, not a test: it prints figures and fails only
// when a run of trvhost fails.
//   bench_concurrent_jobs [--benchmark_filter=...]   TRV_SIDE_BY_SIDE_ROUNDS=5 for more rounds
#include "bench/job_play.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};

const ScratchFolder& Folder() {
  static ScratchFolder folder("benchsidebyside");
  return folder;
}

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

std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = Folder().Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Thirty lines a page, the three faces in turn, as a report printed from a word processor.
std::string TextJob() {
  std::ostringstream job;
  job << "start-doc name=\"Text\"\n";
  for (int page = 0; page < 150; ++page) {
    job << "start-page\n";
    for (int line = 0; line < 30; ++line) {
      job << "text \"Page " << page << " line " << line
          << ": sphinx of black quartz, judge my vow\" x=300 y=" << 400 + 190 * line << " size=80 font=\""
          << kFonts[line % 3] << "\"\n";
    }
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

// A 600 x 600 picture of gradients and rings a page at twice its size, with a caption.
std::string PictureJob() {
  const std::string picture = Folder().Path() + "/picture600.png";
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
  if (!jobplay::WritePng(picture, 600, 600, rgb)) return std::string();
  std::ostringstream job;
  job << "start-doc name=\"Pictures\"\n";
  for (int page = 0; page < 60; ++page) {
    job << "start-page\nbitmap file=\"" << picture << "\" x=300 y=300 w=1200 h=1200\n"
        << "text \"Picture " << page << "\" x=300 y=1700 size=60 font=\"" << kFonts[0] << "\"\nsend-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

// The mixed page (lines, fills, a clip, a photograph twice, text in two faces) on 80 pages; its
// picture is named by its path, as the script is written elsewhere.
std::string MixedJob() {
  const std::string folder = std::string(TRV_SOURCE_DIR) + "/bench/mixed_page";
  std::ifstream page(folder + "/mixed_page.trv");
  std::vector<std::string> drawing;
  bool inPage = false;
  for (std::string line; std::getline(page, line);) {
    if (line == "start-page") {
      inPage = true;
    } else if (line == "send-page") {
      inPage = false;
    } else if (inPage) {
      const std::string relative = "file=\"photo.png\"";
      if (const size_t at = line.find(relative); at != std::string::npos) {
        line.replace(at, relative.size(), "file=\"" + folder + "/photo.png\"");
      }
      drawing.push_back(line);
    }
  }
  if (drawing.empty()) return std::string();
  std::ostringstream job;
  job << "start-doc name=\"Mixed\"\n";
  for (int k = 0; k < 80; ++k) {
    job << "start-page\n";
    for (const std::string& line : drawing) job << line << "\n";
    job << "send-page\n";
  }
  job << "end-doc\n";
  return job.str();
}

struct Figures {
  double wall = -1;
  double cpu = -1;
};

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; }

// Starts every command at once and waits for them all: the wall time from the first start to the
// last exit and the CPU time the kernel counted for them; a negative wall time when one failed.
Figures RunTogether(const std::vector<std::vector<std::string>>& commands) {
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (const std::vector<std::string>& command : commands) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        (void)dup2(quiet, 1);
        (void)dup2(quiet, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (child < 0) break;
    children.push_back(child);
  }
  bool failed = children.size() != commands.size();
  double cpu = 0;
  for (pid_t child : children) {
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }
  if (failed) return figures;
  figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.cpu = cpu;
  return figures;
}

std::vector<std::string> Host(int language, const std::string& script, const std::string& out, int threads) {
  std::vector<std::string> command = {TRV_HOST_PROGRAM, "--driver", TRV_REND_LIBRARY, "--data",
                                      Model(language),  "--clock",  "1767323045000"};
  if (threads > 0) {
    command.push_back("--threads");
    command.push_back(std::to_string(threads));
  }
  command.push_back(script);
  command.push_back(out);
  return command;
}

double LoadAverage() {
  std::ifstream file("/proc/loadavg");
  double load = -1;
  file >> load;
  return load;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const std::string& Script(int job) {
  static const std::string scripts[3] = {WriteScript("text.trv", TextJob()), WriteScript("pictures.trv", PictureJob()),
                                         WriteScript("mixed.trv", MixedJob())};
  return scripts[job];
}

// args: jobs at once (N), language (0 PCL 5e, 1 PCL XL, 2 PostScript), job (0 text, 1 pictures,
// 2 the mixed page).
void BM_ThreadsBesideProcesses(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int language = static_cast<int>(state.range(1));
  const std::string& script = Script(static_cast<int>(state.range(2)));
  const char* rounds = std::getenv("TRV_SIDE_BY_SIDE_ROUNDS");
  const int roundCount = rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 3;
  const std::string out = Folder().Path() + "/job.out";
  std::vector<std::vector<std::string>> processes;
  for (int k = 1; k <= count; ++k) processes.push_back(Host(language, script, out + ".p" + std::to_string(k), 0));
  const std::vector<std::vector<std::string>> threads = {Host(language, script, out, count)};
  const double load = LoadAverage();
  std::vector<double> threadWall, threadCpu, processWall, processCpu;
  for (auto _ : state) {
    // In turn, so that a change in the machine's load falls on both ways alike.
    for (int round = 0; round < roundCount; ++round) {
      const Figures onThreads = RunTogether(threads);
      const Figures inProcesses = RunTogether(processes);
      if (onThreads.wall < 0 || inProcesses.wall < 0) {
        state.SkipWithError("a run of trvhost failed");
        return;
      }
      threadWall.push_back(onThreads.wall);
      threadCpu.push_back(onThreads.cpu);
      processWall.push_back(inProcesses.wall);
      processCpu.push_back(inProcesses.cpu);
    }
  }
  state.counters["load"] = load;
  state.counters["threads_wall_s"] = Median(threadWall);
  state.counters["procs_wall_s"] = Median(processWall);
  state.counters["threads_cpu_s"] = Median(threadCpu);
  state.counters["procs_cpu_s"] = Median(processCpu);
  state.counters["wall_ratio"] = Median(threadWall) / Median(processWall);
  state.counters["cpu_ratio"] = Median(threadCpu) / Median(processCpu);
}

void Cases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"n", "lang", "job"});
  for (int job = 0; job < 3; ++job) {
    for (int language = 0; language < 3; ++language) {
      for (int count : {2, 4, 8}) benchmark->Args({count, language, job});
    }
  }
}
BENCHMARK(BM_ThreadsBesideProcesses)->Apply(Cases)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
