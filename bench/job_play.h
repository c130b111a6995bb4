// Whole jobs played through the rendering library in this process, as trvhost plays them: a
// job script read by trvhost's reader and played by its player on the DDI entries of the
// library's own table, on one Corvane 9100 configured in a scratch folder.  A run answers the
// CPU time, the spooled bytes and the peak resident memory it took, for the figures per page of
// the job benchmarks.
#pragma once

#include "os/spooler/spooler.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/utf.h"
#include "tests/support/rgb_png.h"
#include "tools/lib/host_printer.h"
#include "tools/lib/scratch_dir.h"
#include "tools/trvhost/player.h"
#include "tools/trvhost/script.h"
#include "winnt/ddi_entry.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace jobplay {

struct RunFigures {
  bool played = false;
  double cpuSeconds = 0;
  // From the end of the first page to the end of the last: the pages without the job's start
  // (the PDEV, the job header, the first page's font downloads).
  double pagesAfterFirstCpuSeconds = 0;
  unsigned long pages = 0;
  uint64_t spooledBytes = 0;
  uint64_t peakKilobytes = 0;  // the process's resident high-water mark, reset when the run began
};

// A smooth colour field with noise, as a photograph gives the dither something to do.
inline std::vector<uint8_t> Photo(int width, int height, unsigned seed, bool grey) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-20, 20);
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int base = (x * 255 / width + y * 255 / height) / 2;
      const int red = std::clamp(base + noise(random), 0, 255);
      rgb[i++] = static_cast<uint8_t>(red);
      rgb[i++] = static_cast<uint8_t>(grey ? red : std::clamp(255 - base + noise(random), 0, 255));
      rgb[i++] = static_cast<uint8_t>(grey ? red : std::clamp((x * 7 + y * 3) % 256, 0, 255));
    }
  }
  return rgb;
}

inline double ProcessCpuSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Linux resets the resident high-water mark (VmHWM) when "5" is written to clear_refs, so each
// run reports its own peak and not that of whatever the process did before it.  The heap the
// runs before freed goes back to the system first: kept, it would count in every later peak.
inline void ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
}

inline uint64_t PeakMemoryKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// The driver enabled and one printer configured for the life of a benchmark program.
class Host {
 public:
  // `model` the driver data file, the printer model.
  explicit Host(const char* model = TRV_DRIVER_DATA_FILE) {
    EngHostSetClock(1767323045000);
    SpoolPrinterConfig config{printerName_, kHostDriverName, kHostPortName, u"", Utf8ToUtf16(model), store_.Path()};
    if (store_.Path().empty() || Spooler::AddPrinter(config) != ERROR_SUCCESS ||
        Spooler::OpenPrinter(printerName_, &printer_) != ERROR_SUCCESS) {
      return;
    }
    DRVENABLEDATA data = {};
    enabled_ = DrvEnableDriver(0x20000, sizeof data, &data) != FALSE;
    std::string missing;
    ready_ = enabled_ && trvhost::TakeDdiEntries(data, &entries_, &missing);
  }
  ~Host() {
    if (enabled_) DrvDisableDriver();
    if (printer_) (void)Spooler::ClosePrinter(printer_);
    Spooler::Reset();
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ready() const { return ready_; }
  // The driver's DDI entries and the printer's name, for jobs played side by side, each on a
  // spooler handle of its own (OpenPrinter).
  const trvhost::DdiEntries& Entries() const { return entries_; }
  const std::u16string& PrinterName() const { return printerName_; }
  // A folder for the job's pictures and output, removed with the host.
  const std::string& Folder() const { return store_.Path(); }

  // Plays a read script once, with the DEVMODE given (none: the driver's defaults); the
  // spooled output is measured and thrown away.
  RunFigures Play(const std::vector<trvhost::ScriptCommand>& commands, const std::vector<uint8_t>& devMode = {}) {
    RunFigures figures;
    trvhost::PlayerSetup setup;
    setup.devMode = devMode;
    setup.scriptName = "bench";
    const runfiles::RunFolder run("benchjob");
    runfiles::PendingFile output(store_.Path() + "/out.prn", "benchjob", run);
    setup.output = &output;
    setup.printer = printer_;
    setup.printerName = printerName_;
    setup.portName = kHostPortName;
    // GDI realises a font once for the calls that use it; so does the benchmark's host.
    setup.keepFonts = true;
    double firstPageEnd = 0;
    double lastPageEnd = 0;
    setup.pageEnded = [&](unsigned long count) {
      lastPageEnd = ProcessCpuSeconds();
      if (count == 1) firstPageEnd = lastPageEnd;
      figures.pages = count;
    };
    ResetPeakMemory();
    const double start = ProcessCpuSeconds();
    figures.played = ready_ && trvhost::JobPlayer(entries_, setup).Run(commands) == 0;
    figures.cpuSeconds = ProcessCpuSeconds() - start;
    figures.pagesAfterFirstCpuSeconds = lastPageEnd - firstPageEnd;
    figures.peakKilobytes = PeakMemoryKilobytes();
    std::error_code error;
    figures.played = output.Finish() && figures.played;
    figures.spooledBytes = std::filesystem::file_size(output.Path(), error);
    if (error) figures.spooledBytes = 0;
    return figures;
  }

 private:
  ScratchFolder store_{"benchjob"};
  std::u16string printerName_ = u"Corvane 9100";
  HANDLE printer_ = nullptr;
  bool enabled_ = false;
  bool ready_ = false;
  trvhost::DdiEntries entries_;
};

#if defined(TRV_SETTINGS_PROGRAM)
// The DEVMODE that trvsettings writes for the choices ("render-mode=3" and the like), made in
// folder; empty when trvsettings refuses them.
inline std::vector<uint8_t> ChosenDevMode(const std::string& folder, const std::vector<std::string>& choices,
                                          const char* data = TRV_DRIVER_DATA_FILE) {
  const std::string path = folder + "/chosen.dm";
  std::string command = std::string("'") + TRV_SETTINGS_PROGRAM + "' --data '" + data + "' '" + path + "'";
  for (const std::string& choice : choices) command += " '" + choice + "'";
  std::remove(path.c_str());
  if (std::system((command + " >/dev/null").c_str()) != 0) return {};
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
#endif

// Reads a script made by the generators below; an empty list when it does not read.
inline std::vector<trvhost::ScriptCommand> ReadJob(const std::string& text) {
  std::vector<trvhost::ScriptCommand> commands;
  trvhost::ScriptError error;
  if (!trvhost::ReadScript(text, &commands, &error)) commands.clear();
  return commands;
}

// Writes an RGB picture (top-down rows of red, green, blue) as a PNG file for the player to read.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return rgbpng::WriteRgbPng(path, width, height, rgb);
}

}  // namespace jobplay
