// trvhost [options] SCRIPT OUT: plays a job script through the rendering library as GDI and
// the spooler would, and writes what the driver spooled to OUT.
//
//   --driver LIB     the rendering library (default: libtrvrend.so beside trvhost)
//   --data FILE      the driver data file (default: data/corvane9100.ddf beside trvhost)
//   --devmode FILE   the DEVMODE the PDEV is made from (default: the driver's default)
//   --printer NAME   the printer's name (default: "Corvane 9100")
//   --store DIR      the folder of the printer's store (its printer data and forms), made when
//                    missing and kept after the run (default: a scratch folder removed at the end)
//   --clock MS       a fixed clock, milliseconds since 1970-01-01 UTC (default: the real one)
//   --tz-bias MIN    the time zone's bias in minutes (default: 0)
//   --ui LIB         the UI library whose document events GDI calls around the job (its
//                    watermark, the names sent at document start, the end of a manual-duplex
//                    job's first half); without it the job plays as on a DC without them
//   --user NAME, --computer NAME, --domain NAME
//                    the names the UI library finds (default: sample, TRVHOST, WORKGROUP)
//   --code-pages ANSI,OEM
//                    the machine's code pages, in which the DEVMODE's texts are read (default:
//                    1252,437)
//   --threads N      plays the script N times at once, each on a thread of its own with its own
//                    PDEV and surface on the one driver and printer, as a spooler prints several
//                    documents; writes OUT.1 ... OUT.N beside OUT, which is refused when it is a
//                    descriptor, a FIFO or a device (nothing is made in /dev or /proc)
//
// Exit status: 0 the job played and OUT is written, 1 a DDI call failed, 2 bad usage, a mistake
// of the script (one the reader finds, or a font, picture or argument a command cannot use) or
// OUT could not be written, 3 the driver could not be loaded or enabled, or the printer not
// configured.  OUT is replaced only when the whole run succeeded and every write to it was
// checked; any failure leaves it as it was, with one line naming the cause.  SIGTERM or SIGINT
// stop the job, remove what the run made and end trvhost by that signal.  With --threads each
// OUT.k follows these rules on its own: a job that fails names its thread, leaves its OUT.k as
// it was and stops none of the others; the exit status is that of the first thread that failed.
// The script is checked in one pass and played in a second, which reads the same lines or fails
// (exit status 2).  When OUT is standard output, the lines trvhost prints there otherwise (the
// --verbose page, escape answers) go to stderr: standard output holds the job alone.
#include "os/spooler/spooler.h"
#include "os/win32/modules.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/utf.h"
#include "tools/lib/host_code_pages.h"
#include "tools/lib/host_files.h"
#include "tools/lib/host_printer.h"
#include "tools/lib/host_store.h"
#include "tools/lib/report_stream.h"
#include "tools/lib/run_files.h"
#include "tools/lib/scratch_dir.h"
#include "tools/trvhost/player.h"
#include "tools/trvhost/scratch.h"
#include "tools/trvhost/script.h"
#include "tools/trvhost/ui_events.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using hostfiles::CheckDevModeBuffer;
using hostfiles::ProgramDirectory;
using hostfiles::ReadFile;

constexpr const char* kUsage =
    "usage: trvhost [--driver LIB] [--data FILE] [--devmode FILE] [--printer NAME] [--store DIR] [--clock MS] "
    "[--tz-bias MIN] [--ui LIB [--user NAME] [--computer NAME] [--domain NAME]] [--code-pages ANSI,OEM] "
    "[--threads N] [--verbose] SCRIPT OUT\n";
constexpr const char* kOptionsHelp =
    "Plays the job script SCRIPT through the rendering library as GDI and the spooler would and writes\n"
    "what the driver spooled (a PJL-framed PCL 5e, PCL XL or PostScript job) to OUT, which a printer takes\n"
    "as it is (lp -o raw OUT).  OUT is replaced only when the whole job succeeded.\n"
    "\nOptions:\n"
    "  --driver LIB     the rendering library (default: libtrvrend.so beside trvhost)\n"
    "  --data FILE      the driver data file, the printer model (default: data/corvane9100.ddf beside\n"
    "                   trvhost; data/corvane9100-pclxl.ddf and data/corvane9100-ps.ddf print PCL XL and\n"
    "                   PostScript)\n"
    "  --devmode FILE   the job's settings, a DEVMODE written by trvsettings or trvuihost (default: the\n"
    "                   printer's)\n"
    "  --printer NAME   the printer's name (default: \"Corvane 9100\")\n"
    "  --store DIR      the folder of the printer's store (printer data, forms), made when missing and\n"
    "                   kept (default: a scratch folder removed at the end)\n"
    "  --clock MS       a fixed clock in milliseconds since 1970-01-01 UTC, for the same bytes every run\n"
    "  --tz-bias MIN    the time zone's bias in minutes (default: 0)\n"
    "  --ui LIB         the UI library (libtrvuie.so, its path from the current folder) whose document\n"
    "                   events GDI calls around the job:\n"
    "                   the job header names the user, computer and domain; a watermark chosen in the\n"
    "                   settings is drawn\n"
    "  --user NAME, --computer NAME, --domain NAME\n"
    "                   the names the UI library's events send (default: sample, TRVHOST, WORKGROUP)\n"
    "  --code-pages ANSI,OEM  the machine's code pages (default: 1252,437), as trvuihost takes them: a\n"
    "                   DEVMODE written on a machine of other pages is read in them\n"
    "  --threads N      plays SCRIPT N times at once (1 to 64), each job on a thread of its own with its own\n"
    "                   PDEV and surface on the one driver and printer, as a spooler prints several\n"
    "                   documents side by side; writes OUT.1 ... OUT.N beside OUT (a file's name, not a stream\n"
    "                   or device), each replaced only when its own job succeeded (a failed job names its\n"
    "                   thread and stops none of the others)\n"
    "  --verbose        prints the page the settings make (paper, resolution, printable area) and the\n"
    "                   escapes the UI library of --ui sends, with their answers (on stderr when OUT is\n"
    "                   standard output, which then holds the job alone)\n"
    "  --version        prints the driver's version\n"
    "  -h, --help       prints this help\n"
    "\nExit status: 0 printed, 1 a call of the job failed, 2 bad usage, a mistake of the script (a command,\n"
    "font, picture or argument it cannot use) or an OUT that cannot be written, 3 the driver or the printer\n"
    "could not be set up.\n"
    "\nFiles: the font families a script names and fontconfig finds are kept in\n"
    "$XDG_CACHE_HOME/trvhost/font-families (else ~/.cache/trvhost), and answered from there while\n"
    "fontconfig's configuration and font folders are unchanged.\n\n";
constexpr ULONG kEngineVersion = 0x00020000;

struct Options {
  std::string driver;
  std::string dataFile;
  std::string devModeFile;
  std::string printer = "Corvane 9100";
  std::string store;  // empty: a scratch folder
  std::string script;
  std::string output;
  bool fixedClock = false;
  int64_t clock = 0;
  long timeZoneBias = 0;
  bool verbose = false;
  std::string uiLibrary;  // empty: no document events
  trvhost::UiIdentity identity;
  int threads = 0;  // 0: one job on the main thread, writing OUT; else jobs writing OUT.1 ... OUT.N
  bool setCodePages = false;
  UINT ansiCodePage = 0;
  UINT oemCodePage = 0;
};

constexpr int64_t kMostThreads = 64;

// The outputs of the run: OUT alone, or OUT.1 ... OUT.N with --threads.
std::vector<std::string> OutputNames(const Options& options) {
  if (options.threads == 0) return {options.output};
  std::vector<std::string> names;
  for (int k = 1; k <= options.threads; ++k) names.push_back(options.output + "." + std::to_string(k));
  return names;
}

// The name of the job the calling thread plays, for the driver's debug lines; empty on the
// main thread of a lone job.
thread_local std::string threadLabel;
// --ui as given ("" without it), for what the driver's debug lines mean; set before any job.
std::string uiLibraryGiven;

// What to do about a --driver that did not load, beside the loader's reason: a bare name is
// looked for where the loader looks, never in the current folder.
std::string DriverLoadHint(const std::string& driver) {
  if (driver.find('/') != std::string::npos) return std::string();
  std::error_code ignored;
  const bool here = std::filesystem::is_regular_file(driver, ignored);
  return std::string(
             "; a --driver name without a slash is looked for on the library path (LD_LIBRARY_PATH, then "
             "the system's library folders), not in the current folder") +
         (here ? ", where " + driver + " lies" : std::string()) + ": name a file in the current folder as ./" + driver;
}

bool ParseNumber(const char* text, int64_t* value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = parsed;
  return true;
}

enum class Parsed { kRun, kHelp, kVersion, kBad };

Parsed ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;
    if (arg == "--verbose") {
      options->verbose = true;
      continue;
    }
    bool takesValue = arg == "--driver" || arg == "--data" || arg == "--devmode" || arg == "--printer" ||
                      arg == "--store" || arg == "--clock" || arg == "--tz-bias" || arg == "--ui" || arg == "--user" ||
                      arg == "--computer" || arg == "--domain" || arg == "--threads" || arg == "--code-pages";
    if (!takesValue) {
      if (arg.size() > 1 && arg[0] == '-') {
        std::cerr << "trvhost: unknown option " << arg << "\n";
        return Parsed::kBad;
      }
      positional.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "trvhost: " << arg << " needs a value\n";
      return Parsed::kBad;
    }
    std::string value = argv[++i];
    int64_t number = 0;
    if (arg == "--driver") options->driver = value;
    if (arg == "--data") options->dataFile = value;
    if (arg == "--devmode") options->devModeFile = value;
    if (arg == "--printer") options->printer = value;
    if (arg == "--printer" && value.empty()) {
      std::cerr << "trvhost: --printer takes a name that is not empty\n";
      return Parsed::kBad;
    }
    if (arg == "--ui" || arg == "--user" || arg == "--computer" || arg == "--domain") {
      if (value.empty()) {
        std::cerr << "trvhost: " << arg << " takes a name that is not empty\n";
        return Parsed::kBad;
      }
      if (arg == "--ui") options->uiLibrary = value;
      if (arg == "--user") options->identity.user = value;
      if (arg == "--computer") options->identity.computer = value;
      if (arg == "--domain") options->identity.domain = value;
    }
    if (arg == "--store") {
      if (value.empty()) {
        std::cerr << "trvhost: --store takes a folder that is not empty\n";
        return Parsed::kBad;
      }
      options->store = value;
    }
    if (arg == "--clock") {
      if (!ParseNumber(value.c_str(), &number)) {
        std::cerr << "trvhost: --clock takes whole milliseconds since 1970-01-01 UTC, not '" << value << "'\n";
        return Parsed::kBad;
      }
      options->fixedClock = true;
      options->clock = number;
    }
    if (arg == "--threads") {
      if (!ParseNumber(value.c_str(), &number) || number < 1 || number > kMostThreads) {
        std::cerr << "trvhost: --threads takes a count from 1 to " << kMostThreads << "\n";
        return Parsed::kBad;
      }
      options->threads = static_cast<int>(number);
    }
    if (arg == "--code-pages") {
      if (!hostcodepages::Parse(value, &options->ansiCodePage, &options->oemCodePage)) {
        std::cerr << "trvhost: --code-pages takes two code pages ANSI,OEM, as 1251,866\n";
        return Parsed::kBad;
      }
      options->setCodePages = true;
    }
    if (arg == "--tz-bias") {
      if (!ParseNumber(value.c_str(), &number) || number < -1440 || number > 1440) {
        std::cerr << "trvhost: --tz-bias takes whole minutes from -1440 to 1440, not '" << value << "'\n";
        return Parsed::kBad;
      }
      options->timeZoneBias = static_cast<long>(number);
    }
  }
  if (positional.size() != 2) {
    std::string given;
    for (const std::string& word : positional) given += " '" + word + "'";
    std::cerr << "trvhost: a SCRIPT and an OUT are wanted; " << positional.size()
              << (positional.size() == 1 ? " was" : " were") << " given" << (given.empty() ? "" : ":") << given << "\n";
    return Parsed::kBad;
  }
  options->script = positional[0];
  options->output = positional[1];
  std::string here = ProgramDirectory();
  if (options->driver.empty()) options->driver = here + "/libtrvrend.so";
  if (options->dataFile.empty()) options->dataFile = here + "/data/corvane9100.ddf";
  return Parsed::kRun;
}

// The loaded rendering library, enabled for the run.
class Driver {
 public:
  // The library stays mapped until the process ends: its static tables (the class registry,
  // the collection kit's statics) live as long as the image, and unmapping it early would only
  // turn them into unreachable blocks for the leak checker.
  ~Driver() {
    if (enabled_ && disable_) disable_();
  }
  bool Load(const std::string& path, std::string* error) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
      *error = dlerror();
      return false;
    }
    enable_ = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(library_, "DrvEnableDriver"));
    disable_ = reinterpret_cast<PFN_DrvDisableDriver>(dlsym(library_, "DrvDisableDriver"));
    if (!enable_ || !disable_) {
      *error = path + " does not export DrvEnableDriver and DrvDisableDriver";
      return false;
    }
    return true;
  }
  bool Enable(DRVENABLEDATA* data) {
    EngSetLastError(0);
    enabled_ = enable_(kEngineVersion, sizeof *data, data) != FALSE;
    return enabled_;
  }

 private:
  void* library_ = nullptr;
  PFN_DrvEnableDriver enable_ = nullptr;
  PFN_DrvDisableDriver disable_ = nullptr;
  bool enabled_ = false;
};

using Outputs = std::vector<std::unique_ptr<runfiles::PendingFile>>;

// Where the jobs read the checked script from, and the folder its file names are taken from.
struct ScriptSource {
  std::string path;
  std::string folder;
  // What the check read: every job reads the same lines again, or fails.
  trvhost::ScriptFingerprint checked;
};

// A script that is no file of its own (a pipe, <(...)) can be read only once: the checking pass
// keeps its lines in a temporary file without a name (unlinked as it is made, so that nothing is
// left behind however the run ends), which the jobs read again through /proc/self/fd.
class ScriptCopy {
 public:
  ScriptCopy() = default;
  ScriptCopy(const ScriptCopy&) = delete;
  ScriptCopy& operator=(const ScriptCopy&) = delete;
  ~ScriptCopy() {
    if (file_) (void)std::fclose(file_);
  }
  bool Open() {
    std::string pattern = runfiles::TemporaryFolder() + "/trvhost-script.XXXXXX";
    // Not handed on to a program the run may start.
    const int descriptor = mkostemp(&pattern[0], O_CLOEXEC);
    if (descriptor < 0) return Fail(errno);
    (void)unlink(pattern.c_str());
    file_ = fdopen(descriptor, "w+");
    if (!file_) {
      const int error = errno;
      (void)::close(descriptor);
      return Fail(error);
    }
    path_ = "/proc/self/fd/" + std::to_string(descriptor);
    return true;
  }
  // Keeps a line; the first failure is kept and said by Finish.
  void Keep(const std::string& line) {
    if (!file_ || !error_.empty()) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
      Fail(errno);
    }
  }
  bool Finish() {
    if (file_ && error_.empty() && std::fflush(file_) != 0) Fail(errno);
    return error_.empty();
  }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(int error) {
    if (error_.empty()) error_ = runfiles::ErrorText(error);
    return false;
  }
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
};

// Opens the script as ReadFile would read it, with its reasons for refusing.
bool OpenScript(const std::string& path, std::ifstream* file, std::string* reason) {
  if (!hostfiles::IsReadableFile(path, reason)) return false;
  file->open(path, std::ios::binary);
  if (!*file) {
    *reason = "it cannot be opened";
    return false;
  }
  return true;
}

// The first output the command draws with (a picture or font file it names), with the message
// that says so; "" when it draws with none.
std::string DrawsWithOutput(const Options& options, const std::vector<std::string>& outputNames,
                            const trvhost::ScriptCommand& command) {
  const char* file = command.word == "bitmap" ? "file" : command.word == "text" ? "font" : nullptr;
  if (!file || !command.Value(file).present) return std::string();
  // A font without a slash is a family, not a file.
  if (command.word == "text" && command.Value(file).text.find('/') == std::string::npos) return std::string();
  for (const std::string& name : outputNames) {
    if (runfiles::SameFile(command.Value(file).text, name)) {
      return "OUT " + name + " is the same file as " + command.Value(file).text + ", which " + options.script + ":" +
             std::to_string(command.line) + " draws with; nothing written";
    }
  }
  return std::string();
}

// Reads the script once through without holding it and finds what stops it from playing, in the
// order a user meets it: a line that is not UTF-8, then the first line that does not read, a
// script without commands, a picture or font that is OUT itself.  0 when it may play, with
// *script saying where the jobs read it from; else the run's status, said on stderr.
int CheckScript(const Options& options, const std::vector<std::string>& outputNames, ScriptCopy* copy,
                ScriptSource* script) {
  std::ifstream file;
  std::string reason;
  if (!OpenScript(options.script, &file, &reason)) {
    std::cerr << "trvhost: cannot read the script " << options.script << ": " << reason << "\n";
    return 2;
  }
  script->path = options.script;
  script->folder = std::filesystem::path(options.script).parent_path().string();
  std::error_code ignored;
  const bool keep = !std::filesystem::is_regular_file(options.script, ignored);
  if (keep && copy->Open()) script->path = copy->Path();
  trvhost::ScriptStream stream(file, std::string());
  std::string line;
  trvhost::ScriptError mistake;
  std::string drawsWithOutput;
  bool anyCommand = false;
  // Each file is compared with OUT once, however many lines draw with it.
  std::set<std::string> compared;
  trvhost::ScriptCommand command;
  while (stream.NextLine(&line)) {
    if (keep) copy->Keep(line);
    if (std::string what; hostfiles::FirstNotUtf8Line(line, &what) != 0) {
      std::cerr << "trvhost: " << options.script << ":" << stream.LineNumber() << ": the line is not UTF-8 text ("
                << what << "); save the script as UTF-8\n";
      return 2;
    }
    // After a mistake only the lines' encoding is looked at, as it is the first thing said.
    if (!mistake.message.empty()) continue;
    if (trvhost::ReadScriptLine(line, stream.LineNumber(), &command, &mistake) != trvhost::LineRead::kCommand) {
      continue;
    }
    anyCommand = true;
    if (!drawsWithOutput.empty()) continue;
    trvhost::ResolveScriptFile(script->folder, &command);
    const char* file = command.word == "bitmap" ? "file" : command.word == "text" ? "font" : nullptr;
    if (file && !compared.insert(command.Value(file).text).second) continue;
    drawsWithOutput = DrawsWithOutput(options, outputNames, command);
  }
  if (stream.Unreadable()) {
    std::cerr << "trvhost: cannot read the script " << options.script << ": it cannot be read\n";
    return 2;
  }
  script->checked = stream.Read();
  if (!mistake.message.empty()) {
    std::cerr << "trvhost: " << options.script << ":" << mistake.line << ": " << mistake.message << "\n";
    return 2;
  }
  if (!anyCommand) {
    std::cerr << "trvhost: " << options.script << ": the script has no commands (start-doc, start-page, ..., "
              << "end-doc); nothing written\n";
    return 2;
  }
  if (!drawsWithOutput.empty()) {
    std::cerr << "trvhost: " << drawsWithOutput << "\n";
    return 2;
  }
  if (keep && !copy->Finish()) {
    std::cerr << "trvhost: cannot keep the script " << options.script << ", which can be read only once, in "
              << runfiles::TemporaryFolder() << ": " << copy->Error() << "; nothing written\n";
    return 2;
  }
  return 0;
}

// Plays the checked script once through the player.
int PlayScript(const ScriptSource& script, trvhost::JobPlayer& player, const std::string& label) {
  std::ifstream file;
  std::string reason;
  if (!OpenScript(script.path, &file, &reason)) {
    std::cerr << "trvhost: " << label << "cannot read the script again: " << reason << "\n";
    return 2;
  }
  trvhost::ScriptStream stream(file, script.folder);
  stream.ExpectSame(script.checked);
  return player.Run(stream);
}

int PlayWithStore(const Options& options, const ScriptSource& script, trvhost::PlayerSetup& setup,
                  const runfiles::RunFolder& run, const Outputs& outputs, std::vector<int>* results);

int Run(const Options& options) {
  // Jobs side by side write OUT.1 ... OUT.N beside OUT, which a stream or a device does not have.
  if (const std::string what = runfiles::WhyNoNumberedOutputs(options.output); options.threads != 0 && !what.empty()) {
    const std::string last = std::to_string(options.threads);
    std::cerr << "trvhost: --threads " << last << " writes OUT.1 to OUT." << last << " beside OUT, but "
              << options.output << " is " << what << ", not a file: OUT.k cannot be made there; name a file as OUT "
              << "(jobs.prn gives jobs.prn.1 to jobs.prn." << last << "), or play one job into " << options.output
              << " without --threads; nothing was played\n";
    return 2;
  }
  // The job written into standard output holds the job alone: the report lines go to stderr.
  reportstream::SendToErrors(runfiles::SharesStandardOutput(options.output));
  const std::vector<std::string> outputNames = OutputNames(options);
  // The job would overwrite what it is made from.
  for (const std::string& name : outputNames) {
    for (const std::string* input : {&options.script, &options.devModeFile, &options.dataFile}) {
      if (!input->empty() && runfiles::SameFile(*input, name)) {
        std::cerr << "trvhost: OUT " << name << " is the same file as " << *input << "; nothing written\n";
        return 2;
      }
    }
  }
  // The script is checked whole before anything plays and played a line at a time after: a
  // mistake anywhere in it plays nothing and writes nothing, while no more than a line of it is
  // held at once.
  ScriptCopy copy;
  ScriptSource script;
  if (const int checked = CheckScript(options, outputNames, &copy, &script); checked != 0) return checked;
  std::string reason;
  trvhost::PlayerSetup setup;
  setup.scriptName = options.script;
  setup.dataFile = options.dataFile;
  setup.devModeFile = options.devModeFile;
  setup.verbose = options.verbose;
  setup.printerName = Utf8ToUtf16(options.printer);
  setup.portName = kHostPortName;
  std::string devMode;
  if (!options.devModeFile.empty()) {
    if (!ReadFile(options.devModeFile, &devMode, &reason)) {
      std::cerr << "trvhost: cannot read the DEVMODE " << options.devModeFile << ": " << reason << "\n";
      return 2;
    }
    std::string problem;
    if (!CheckDevModeBuffer(devMode, &problem)) {
      std::cerr << "trvhost: " << options.devModeFile << ": " << problem << "\n";
      return 2;
    }
    setup.devMode.assign(devMode.begin(), devMode.end());
  }
  runfiles::RemoveStaleRuns("trvhost", options.output);
  runfiles::RemoveAbandonedSpoolFolders(runfiles::TemporaryFolder());
  const runfiles::RunFolder run("trvhost");
  if (run.Path().empty()) {
    std::cerr << "trvhost: " << run.Error() << "\n";
    return 3;
  }
  // An output holds every document its job spooled; a job without pages leaves it empty.  It
  // takes the target's place only when its whole job succeeded, so a failed or interrupted job
  // leaves the old one.
  Outputs outputs;
  std::vector<int> results;
  std::vector<bool> refused;
  for (const std::string& name : outputNames) {
    outputs.push_back(std::make_unique<runfiles::PendingFile>(name, "trvhost", run));
    results.push_back(3);
    refused.push_back(!outputs.back()->Ok());
    if (!refused.back()) continue;
    // With several jobs an output that cannot be written fails its own job only: the others print.
    if (options.threads == 0) {
      std::cerr << "trvhost: " << outputs.back()->Error() << "\n";
      return 2;
    }
    std::cerr << "trvhost: thread " << outputs.size() << ": " << outputs.back()->Error() << "\n";
    results.back() = 2;
  }
  if (std::find(refused.begin(), refused.end(), false) == refused.end()) return 2;
  trvhost::CatchInterrupts();
  setup.interrupted = trvhost::InterruptFlag();
  // The driver asks the spooler whether its job was cancelled as it plays the pages it held
  // (reverse order, booklet): a signal then ends the job at the next page, not minutes later.
  Spooler::SetCancelCheck([] { return *trvhost::InterruptFlag() != 0; });
  int result = PlayWithStore(options, script, setup, run, outputs, &results);
  if (*trvhost::InterruptFlag() != 0) {
    // A signal after the job's last line was played (the held pages printed, the document
    // ended) still stops the run before OUT takes the job, and says so as a stop in a call does.
    if (result == 0) {
      std::cerr << "trvhost: " << options.script << ": stopped by "
                << (*trvhost::InterruptFlag() == SIGINT ? "SIGINT" : "SIGTERM")
                << " as the job ended; the job is aborted and nothing is written\n";
    }
    return result == 0 ? 4 : result;
  }
  if (result != 0) return result;
  // Each job's output is its own: one that failed is left as it was, the others take their place.
  for (size_t k = 0; k < outputs.size(); ++k) {
    runfiles::PendingFile& output = *outputs[k];
    const std::string who = options.threads == 0 ? std::string() : "thread " + std::to_string(k + 1) + ": ";
    if (refused[k]) {
      if (result == 0) result = results[k];
      continue;
    }
    if (results[k] != 0) {
      output.Discard();
      if (options.threads != 0) {
        std::cerr << "trvhost: " << who << "the job failed; " << output.Target() << " is left as it was\n";
      }
      if (result == 0) result = results[k];
      continue;
    }
    // Stopped while an earlier output waited for its reader: the later ones stay as they were.
    if (*trvhost::InterruptFlag() != 0) {
      output.Discard();
      if (result == 0) result = 4;
      continue;
    }
    if (!output.Commit()) {
      std::cerr << "trvhost: " << who << output.Error() << "; " << output.Target() << " is left as it was\n";
      if (result == 0) result = 2;
    }
  }
  return result;
}

// Every job restores its model's data file into about a megabyte of heap before it prints
// anything.  Faulted in page by page that costs a trip through the kernel (and on a virtual
// machine the hypervisor) each; asked for at once, the kernel fills the pages in one call at
// about a third of the cost.  The block goes back to the heap's top, where the restore finds
// it; a kernel without the advice just leaves the pages to fault as before.  A job on a thread
// of its own allocates from an arena of the thread's, grown a page at a time (a call to the
// kernel for each, besides the fault) unless it is warmed the same way: so each job thread
// warms its own first.
void WarmHeap() {
  constexpr size_t kJobHeap = size_t{1} << 20;
  constexpr uintptr_t kPage = 4096;
  void* block = std::malloc(kJobHeap);
  if (block == nullptr) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kJobHeap) & ~(kPage - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  std::free(block);
}

// Plays the job once for every output, each on a thread of its own with its own printer handle,
// PDEV, surface and document events, as a spooler runs several documents on one driver.
void PlayThreads(const Options& options, const ScriptSource& script, const trvhost::DdiEntries& entries,
                 const trvhost::PlayerSetup& setup, const runfiles::RunFolder& run, const Outputs& outputs,
                 std::vector<int>* results) {
  struct Job {
    trvhost::PlayerSetup setup;
    std::unique_ptr<trvhost::DocumentEventHost> events;
    bool ready = false;
  };
  std::vector<Job> jobs(outputs.size());
  // Everything a job needs is made before the first one starts, on this thread.
  for (size_t k = 0; k < jobs.size(); ++k) {
    Job& job = jobs[k];
    // An output refused before the jobs started has no job: its failure is already said.
    if (!outputs[k]->Ok()) continue;
    job.setup = setup;
    job.setup.label = "thread " + std::to_string(k + 1);
    job.setup.output = outputs[k].get();
    job.setup.events = nullptr;
    // The verbose page is the same for every job: the first one prints it.
    job.setup.verbose = setup.verbose && k == 0;
    if (Spooler::OpenPrinter(setup.printerName, &job.setup.printer) != ERROR_SUCCESS) {
      std::cerr << "trvhost: " << job.setup.label << ": the spooler cannot open the printer\n";
      continue;
    }
    if (!options.uiLibrary.empty()) {
      std::string error;
      job.events = trvhost::LoadUiEvents(std::filesystem::absolute(options.uiLibrary).string(), setup.printerName,
                                         run.Path() + "/registry", options.identity, options.verbose, &error);
      if (!job.events) {
        std::cerr << "trvhost: " << job.setup.label << ": " << error << "\n";
        continue;
      }
      job.setup.events = job.events.get();
    }
    job.ready = true;
  }
  std::vector<std::thread> threads;
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (!jobs[k].ready) continue;
    threads.emplace_back([&jobs, &script, &entries, results, k] {
      WarmHeap();
      threadLabel = jobs[k].setup.label;
      trvhost::JobPlayer player(entries, jobs[k].setup);
      (*results)[k] = PlayScript(script, player, jobs[k].setup.label + ": ");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (Job& job : jobs) {
    job.events.reset();
    if (job.setup.printer) (void)Spooler::ClosePrinter(job.setup.printer);
  }
}

// Configures the printer with its store in the --store folder or a scratch folder, loads and
// enables the driver and plays the job.
int PlayWithStore(const Options& options, const ScriptSource& script, trvhost::PlayerSetup& setup,
                  const runfiles::RunFolder& run, const Outputs& outputs, std::vector<int>* results) {
  if (const std::string problem = hostfiles::DataFileProblem(options.dataFile); !problem.empty()) {
    std::cerr << "trvhost: " << problem << "\n";
    return 3;
  }

  if (options.fixedClock) EngHostSetClock(options.clock);
  // What the driver tells the debugger (a page file it cannot read back, by name) is shown, in
  // UTF-8 from the machine's code page the driver writes it in.
  uiLibraryGiven = options.uiLibrary;
  EngHostSetDebugSink([](const char* text) {
    const std::string who = "trvhost: " + (threadLabel.empty() ? std::string() : threadLabel + ": ");
    std::string lines = who + "driver: " + hostcodepages::AnsiToUtf8(text);
    // The driver cannot tell whether a UI library ran its document events; trvhost can, and
    // says what to do either way.
    if (std::string(text).compare(0, 24, "warning 643 (watermark):") == 0) {
      if (uiLibraryGiven.empty()) {
        lines += who + "no UI library was given: play the job with --ui " + hostfiles::BesideProgram("libtrvuie.so") +
                 " to draw the watermark\n";
      } else {
        lines += who + "the UI library of --ui " + uiLibraryGiven +
                 " ran its document events but drew no watermark: it draws only those in the printer's list (it "
                 "says above when the list lacks this one); a watermark made in a sheet is in the list of that "
                 "sheet's --store: play the job with the same --store\n";
      }
    }
    std::cerr << lines << std::flush;
  });
  EngHostSetTimeZoneBias(options.timeZoneBias);
  if (options.setCodePages && !EngHostSetCodePages(options.ansiCodePage, options.oemCodePage)) {
    std::cerr << "trvhost: the code pages " << options.ansiCodePage << "," << options.oemCodePage
              << " cannot be converted\n";
    return 2;
  }
  const StoreFolder store(options.store, run.Path());
  const std::string& storeFolder = store.Path();
  if (storeFolder.empty()) {
    std::cerr << "trvhost: " << store.Error() << "\n";
    return store.Status();
  }
  std::string dataFile = std::filesystem::absolute(options.dataFile).string();
  SpoolPrinterConfig config{setup.printerName, kHostDriverName, kHostPortName, u"", Utf8ToUtf16(dataFile), storeFolder};
  // The spool files are the run's own: a store folder the user may only read still prints.
  config.spoolFolder = run.Path();
  std::string problem;
  if (!hoststore::OpenHostPrinter(config, &setup.printer, &problem)) {
    std::cerr << "trvhost: " << problem << "\n";
    return 3;
  }

  int result = 3;
  {
    Driver driver;
    std::string error;
    DRVENABLEDATA data = {};
    trvhost::DdiEntries entries;
    // The driver loads its modules (extensions, add-ons) from its own folder only, as the print
    // subsystem has it: here the folder of the library played.
    const std::filesystem::path library = std::filesystem::absolute(options.driver);
    EngHostSetDriverDirectory(library.parent_path().string());
    EngHostSetDriverFileName(library.filename().string());
    std::unique_ptr<trvhost::DocumentEventHost> events;
    const std::filesystem::path ui =
        options.uiLibrary.empty() ? std::filesystem::path() : std::filesystem::absolute(options.uiLibrary);
    if (!ui.empty() && ui.parent_path() != library.parent_path()) Win32HostAddModuleFolder(ui.parent_path().string());
    // Jobs on threads load their own document events (PlayThreads).
    if (!ui.empty() && options.threads == 0) {
      events = trvhost::LoadUiEvents(ui.string(), setup.printerName, run.Path() + "/registry", options.identity,
                                     options.verbose, &error);
      if (!events) {
        std::cerr << "trvhost: " << error << "\n";
        (void)Spooler::ClosePrinter(setup.printer);
        (void)Spooler::RemovePrinter(setup.printerName);
        return 3;
      }
      setup.events = events.get();
    }
    if (!driver.Load(options.driver, &error)) {
      std::cerr << "trvhost: cannot load " << options.driver << ": " << error << DriverLoadHint(options.driver) << "\n";
    } else if (!driver.Enable(&data)) {
      std::cerr << "trvhost: DrvEnableDriver failed\n";
    } else if (!trvhost::TakeDdiEntries(data, &entries, &error)) {
      std::cerr << "trvhost: the driver's table has no " << error << "\n";
    } else if (options.threads == 0) {
      setup.output = outputs[0].get();
      trvhost::JobPlayer player(entries, setup);
      result = (*results)[0] = PlayScript(script, player, std::string());
    } else {
      // The jobs' own failures are theirs: the run as a whole got this far.
      PlayThreads(options, script, entries, setup, run, outputs, results);
      result = 0;
    }
  }
  (void)Spooler::ClosePrinter(setup.printer);
  (void)Spooler::RemovePrinter(setup.printerName);
  return result;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's own record of the dynamic TLS blocks it sees handed out through
// __tls_get_addr (the thread_local data of the driver libraries this host loads) can keep, for
// the main thread, a range that is no block at all, depending only on the process's layout (the
// working folder, the environment): the leak check at exit then reads it and the sanitizer's
// tracer fails ("Tracer caught signal 11").  The blocks are heap blocks that the C library
// reaches from the thread's own data, which the check reads anyway, so it finds what they point
// to without that record.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
  // A job's pictures, bands and fonts come and go in blocks of hundreds of kilobytes.  Handed
  // back to the kernel when freed, each block is fresh memory again at the next page, and a
  // fresh page costs a fault apiece (tens of microseconds on a virtual machine); the process
  // is short-lived, so it keeps what it freed for the next block instead.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 32 << 20);
  // Before the run opens anything: a descriptor OUT names must be one the caller gave.
  runfiles::NoteGivenDescriptors();
  WarmHeap();
  Options options;
  const Parsed parsed = ParseOptions(argc, argv, &options);
  if (parsed == Parsed::kHelp) {
    std::cout << kUsage << kOptionsHelp << trvhost::ScriptHelp();
    return 0;
  }
  if (parsed == Parsed::kVersion) {
    std::cout << "trvhost " << TRV_DRIVER_VERSION << "\n";
    return 0;
  }
  if (parsed == Parsed::kBad) {
    std::cerr << kUsage;
    return 2;
  }
  int result = Run(options);
  // Everything the run made is gone by now; an interrupted run ends as the signal would.
  trvhost::RaiseCaughtInterrupt();
  return result;
}
