// What a hostile font costs: small TrueType fonts made here (tests/support/hostile_font.h) whose
// composite letters stay within the composite rule's depth and count but expand to parts the
// whole coordinate range apart (their images some ten to forty thousand pixels square at the
// size printed) or to 204,600 points.  Each model prints a line of eight of each letter in
// render modes 1 to 3 at 600 dpi, by trvhost as a user runs it: cpu_seconds_per_line is the
// job's processor time (user and system) over its lines (under a second wanted), seconds_per_line
// its wall time so (a busy machine's), peak_MB the run's resident high-water mark.
// A job that fails is reported as an error: the hostile letters print as the missing glyph or
// as nothing, never as a job the printer rejects (the tests check what prints).
// BM_HostileFontGroups prints a line of many groups of them, each split from the next by a
// character the font lacks, against the same line of plain letters.
// Each runs once (Iterations(1)): the machine may be shared, so read the figures as bounds.
#include "bench/job_play.h"
#include "tests/support/hostile_font.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

const ScratchFolder& Folder() {
  static ScratchFolder folder("benchhostile");
  return folder;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const char* Model(int model) {
  switch (model) {
    case 1:
      return TRV_DRIVER_DATA_FILE_PCLXL;
    case 2:
      return TRV_DRIVER_DATA_FILE_PS;
    case 3:
      return TRV_DRIVER_DATA_FILE_PCLXL_COLOUR;
    case 4:
      return TRV_DRIVER_DATA_FILE_PS_COLOUR;
    default:
      return TRV_DRIVER_DATA_FILE;
  }
}

// Wall and processor seconds and peak resident megabytes of a child; seconds below 0 when it
// failed.
struct Run {
  double seconds = -1;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
};

Run Measure(const std::string& command) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

// args: model (0 PCL 5e, 1 PCL XL, 2 PostScript, 3 PCL XL colour, 4 PostScript colour), render
// mode, the font's units per em (256: the far letter's image is some 37,500 pixels square at the
// size printed; 1000: some 9,600).
void BM_HostileFontLines(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const uint16_t unitsPerEm = static_cast<uint16_t>(state.range(2));
  const std::string font = Folder().Path() + "/hostile" + std::to_string(unitsPerEm) + ".ttf";
  std::ofstream(font, std::ios::binary) << hostile_font::Make(unitsPerEm);
  constexpr int kLines = 2;
  std::ostringstream job;
  job << "start-doc name=\"Hostile\"\nstart-page\n"
      << "text \"HAAAAAAAAH\" x=300 y=600 size=150 font=\"" << font << "\"\n"
      << "text \"HBBBBBBBBH\" x=300 y=1200 size=150 font=\"" << font << "\"\n"
      << "send-page\nend-doc\n";
  const std::string script = Folder().Path() + "/hostile.trv";
  std::ofstream(script, std::ios::binary) << job.str();
  const std::vector<uint8_t> devMode =
      jobplay::ChosenDevMode(Folder().Path(), {"render-mode=" + std::to_string(mode), "resolution=600"}, Model(model));
  const std::string devModePath = Folder().Path() + "/hostile.dm";
  std::ofstream(devModePath, std::ios::binary).write(reinterpret_cast<const char*>(devMode.data()), devMode.size());
  Run run;
  for (auto _ : state) {
    run = Measure(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                  Quoted(Model(model)) + " --devmode " + Quoted(devModePath) + " " + Quoted(script) + " " +
                  Quoted(Folder().Path() + "/hostile.out"));
  }
  if (run.seconds < 0 || devMode.empty()) {
    state.SkipWithError("the job failed");
    return;
  }
  state.counters["cpu_seconds_per_line"] = run.cpuSeconds / kLines;
  state.counters["seconds_per_line"] = run.seconds / kLines;
  state.counters["peak_MB"] = run.peakMegabytes;
}

BENCHMARK(BM_HostileFontLines)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 3}, {256, 1000}})
    ->ArgNames({"model", "mode", "em"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One line of groups of the hostile letters ("AB"), each group set apart by a space the font
// lacks and another face prints: every group is a text call of its own, each of a box the size of
// the page or more.  The same line of plain letters ("HH" for "AB") is played beside it:
// extra_cpu_seconds and extra_MB are what the hostile line costs over the plain one (processor
// time, peak resident memory), wanted within half a second and 64 MB whatever the number of
// groups.  args: model, render mode, the font's units per em, groups.
void BM_HostileFontGroups(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const uint16_t unitsPerEm = static_cast<uint16_t>(state.range(2));
  const int groups = static_cast<int>(state.range(3));
  const std::string font = Folder().Path() + "/groups" + std::to_string(unitsPerEm) + ".ttf";
  std::ofstream(font, std::ios::binary) << hostile_font::Make(unitsPerEm);
  const std::vector<uint8_t> devMode =
      jobplay::ChosenDevMode(Folder().Path(), {"render-mode=" + std::to_string(mode), "resolution=600"}, Model(model));
  const std::string devModePath = Folder().Path() + "/groups.dm";
  std::ofstream(devModePath, std::ios::binary).write(reinterpret_cast<const char*>(devMode.data()), devMode.size());
  const auto play = [&](const std::string& group) {
    std::string line;
    for (int i = 0; i < groups; ++i) line += (i ? " " : "") + group;
    const std::string script = Folder().Path() + "/groups.trv";
    std::ofstream(script, std::ios::binary) << "start-doc name=\"Groups\"\nstart-page\ntext \"" << line
                                            << "\" x=300 y=600 size=150 font=\"" << font << "\"\nsend-page\nend-doc\n";
    return Measure(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                   Quoted(Model(model)) + " --devmode " + Quoted(devModePath) + " " + Quoted(script) + " " +
                   Quoted(Folder().Path() + "/groups.out"));
  };
  Run plain, hostile;
  for (auto _ : state) {
    plain = play("HH");
    hostile = play("AB");
  }
  if (plain.seconds < 0 || hostile.seconds < 0 || devMode.empty()) {
    state.SkipWithError("the job failed");
    return;
  }
  state.counters["cpu_seconds"] = hostile.cpuSeconds;
  state.counters["peak_MB"] = hostile.peakMegabytes;
  state.counters["extra_cpu_seconds"] = hostile.cpuSeconds - plain.cpuSeconds;
  state.counters["extra_MB"] = hostile.peakMegabytes - plain.peakMegabytes;
}

BENCHMARK(BM_HostileFontGroups)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 3}, {256, 1000}, {1, 16, 32}})
    ->ArgNames({"model", "mode", "em", "groups"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
