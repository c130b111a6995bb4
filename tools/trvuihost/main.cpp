// trvuihost [options] SCRIPT OUT [SCRIPT OUT]...: opens the printer's document (or device) property sheet from
// the UI library as the spooler and an application would, plays a UI script on it as the user
// (os/win32/ui_script.h), and writes the DEVMODE the sheet leaves to OUT, a file trvhost's
// --devmode takes.  OK writes what the sheet stored; Cancel writes the DEVMODE the sheet opened
// with, unchanged.  Every printer-data value the sheet wrote goes to a file beside OUT, named
// OUT.NAME (bytes of NAME outside [A-Za-z0-9_-] as %XX), with the chunks of a value kept in
// chunks joined; stdout lists them, and the forms the sheet added.  Snapshots the script asks
// for go to the snapshot folder; a text a snapshot shows cut (wider than its control) is named
// in a warning on stderr.
//
// More SCRIPT OUT pairs play one after another, each as the same command with that pair alone
// would play it (a sheet opened afresh, on a printer of a store of its own unless --store names
// one): many scripts play at the cost of one start.  A pair that fails leaves its OUT as it was
// and the next still plays; each message then names its OUT, a failed pair ends with "OUT: not
// written (status N)", and the exit status is that of the first that failed.  Each OUT is then
// a file (a stream holds one DEVMODE), and the pairs play on one printer (not --printers).
//
//   --sheet document|device  which sheet (default: document)
//   --ui LIB         the UI library (default: libtrvuie.so beside trvuihost); its folder is the
//                    driver directory, which holds the resource module TRVRES.DLL and the UI
//                    modules the printer names
//   --data FILE      the driver data file (default: data/corvane9100.ddf beside trvuihost)
//   --devmode FILE   the DEVMODE the sheet opens with (default: the printer's default); for the
//                    device sheet it becomes the printer's default first
//   --printer NAME   the printer's name (default: "Corvane 9100")
//   --store DIR      the folder of the printer's store (printer data, forms, default DEVMODE)
//                    and of the registry, made when missing and kept (default: a scratch folder)
//   --snapshots DIR  the folder of the snapshots (default: OUT's folder)
//   --clock MS       the host's fake clock starts here, ms since 1970-01-01 UTC (default: 0)
//   --read-only      the user may not write the printer's data through an ordinary handle
//   --no-admin       the user may not administer the printer (the spooler then opens the
//                    device sheet for looking only)
//   --server NAME    the printer is a connection to the print server \\NAME
//   --user NAME      the user's name
//   --language ID    the system's language (a LANGID, decimal or 0x hexadecimal)
//   --code-pages ANSI,OEM  the machine's code pages
//   --profile SECTION.KEY=VALUE  a win.ini entry (may be repeated)
//   --printers N     plays the script on N printers at once (1 to 16), as a spooler's UI process
//                    shows the sheets of several printers side by side: printer k is named
//                    "NAME k", has its own store file in the store folder (which all share, as
//                    they share the registry), runs on a thread of its own and writes OUT.k, its
//                    printer-data files OUT.k.NAME and its snapshots in the folder k of the
//                    snapshot folder (made when missing).  Each printer's files are put in place
//                    only when its own sheet succeeded; every line it prints starts with
//                    "printer k: "; the exit status is that of the first printer that failed.
//                    OUT that is a descriptor, a FIFO or a device has no folder for OUT.k: refused.
//   --counts         gives the UI library back at the end, lets its keep-alive watcher end, and
//                    prints what the run left alive in the OS layer: windows, GDI objects,
//                    modules and threads (all 0 after a sound run)
//
// trvuihost --capabilities [options]: asks the UI library's DrvDeviceCapabilities for every
// index as an application does (with the DEVMODE of --devmode, else none) and prints one line
// per index: its number, its name, the answer and what the index wrote.
//
// trvuihost --query --devmode FILE [options]: asks the UI library's DevQueryPrintEx whether the
// DEVMODE prints on the printer, as the spooler asks before it prints a job, and prints
// "prints", or "held: " and the message the spooler shows beside the held job (exit status 1).
//
// trvuihost --install-extension NAME [options], --remove-extension NAME [options]: installs or
// removes the driver extension whose library NAME lies in the driver directory, through the UI
// library's export QXDrv_RegisterExtension as a vendor's installer calls it, and prints the
// status.  With --store the printer's store keeps the extension list and the default DEVMODE
// for the sheets and jobs of later runs.  Exit status 1 when the library refused (the line
// names its status).
//
// Exit status: 0 the sheet ran to the end of the script and the files are written; 1 the sheet
// could not be shown (no UI module gave a page), the extension was refused or the print query
// held the job; 2 bad usage, an unreadable file (a
// damaged printer's store too), an OUT that cannot be written or a
// script that does not read or play (the message names the script's line); 3 the printer could not be configured or the
// UI library not loaded.  OUT and the OUT.NAME files are written under temporary names and put in place together only
// when everything succeeded, every write checked; on any failure they are left as they were, with one line naming the
// cause.  When OUT is standard output, the lines trvuihost prints there otherwise (the sheet's result, the files it
// lists, help calls, counts) go to stderr: standard output holds the DEVMODE alone.
#include "os/spooler/spool_store.h"
#include "os/spooler/spooler.h"
#include "os/win32/clock.h"
#include "os/win32/code_page.h"
#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/print_ui.h"
#include "os/win32/profile.h"
#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "os/win32/threads.h"
#include "os/win32/ui_script.h"
#include "os/win32/ui_script_player.h"
#include "os/win32/user.h"
#include "os/win32/winspool.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/utf.h"
#include "tools/lib/host_code_pages.h"
#include "tools/lib/host_files.h"
#include "tools/lib/host_printer.h"
#include "tools/lib/host_store.h"
#include "tools/lib/named_output.h"
#include "tools/lib/report_stream.h"
#include "tools/lib/run_files.h"
#include "tools/lib/scratch_dir.h"
#include "tools/trvuihost/printer_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using hostfiles::CheckDevModeBuffer;
using hostfiles::ClaimedDevModeSize;
using hostfiles::kDevModeHeaderBytes;
using hostfiles::ProgramDirectory;
using hostfiles::ReadFile;

constexpr const char* kUsage =
    "usage: trvuihost [--sheet document|device] [--ui LIB] [--data FILE] [--devmode FILE] [--printer NAME]\n"
    "                 [--store DIR] [--snapshots DIR] [--clock MS] [--read-only] [--no-admin]\n"
    "                 [--server NAME] [--user NAME] [--language ID] [--code-pages ANSI,OEM]\n"
    "                 [--profile SECTION.KEY=VALUE]... [--printers N] [--counts] SCRIPT OUT [SCRIPT OUT]...\n"
    "       trvuihost --capabilities [options]\n"
    "       trvuihost --query --devmode FILE [options]\n"
    "       trvuihost --install-extension NAME [options] | --remove-extension NAME [options]\n";
constexpr const char* kOptionsHelp =
    "Opens the printer's document property sheet (or its device sheet) from the UI library as an\n"
    "application would, plays the UI script SCRIPT on it as the user, and writes the DEVMODE the sheet\n"
    "leaves to OUT, for trvhost --devmode OUT; each printer-data value the sheet wrote goes to OUT.NAME.\n"
    "More SCRIPT OUT pairs play one after another, each as the command with that pair alone would play it\n"
    "(its messages then name its OUT; a pair that fails ends with \"OUT: not written (status N)\", the others\n"
    "still play, and the exit status is the first failure's).\n"
    "\nOptions:\n"
    "  --sheet document|device  which sheet (default: document)\n"
    "  --ui LIB         the UI library, its path from the current folder (default: libtrvuie.so beside\n"
    "                   trvuihost)\n"
    "  --data FILE      the driver data file (default: data/corvane9100.ddf beside trvuihost)\n"
    "  --devmode FILE   the DEVMODE the sheet opens with (default: the printer's)\n"
    "  --printer NAME   the printer's name (default: \"Corvane 9100\")\n"
    "  --store DIR      the printer's store and registry, kept (default: a scratch folder)\n"
    "  --snapshots DIR  where snapshot pictures go (default: OUT's folder)\n"
    "  --clock MS       the host's fake clock starts here, ms since 1970-01-01 UTC (default: 0)\n"
    "  --read-only      the user may not write the printer's data\n"
    "  --no-admin       the user may not administer the printer\n"
    "  --server NAME    the printer is a connection to the print server \\\\NAME\n"
    "  --user NAME      the user's name\n"
    "  --language ID    the system's language (a LANGID, decimal or 0x hex)\n"
    "  --code-pages ANSI,OEM  the machine's code pages\n"
    "  --profile SECTION.KEY=VALUE  a win.ini entry (may be repeated)\n"
    "  --printers N     plays SCRIPT on N printers at once (1 to 16), each sheet on a thread of its own:\n"
    "                   printer k is \"NAME k\" with its store file in the one store folder; it writes\n"
    "                   OUT.k, OUT.k.NAME and its snapshots in the folder k of the snapshot folder (OUT\n"
    "                   a file's name, not a stream or device)\n"
    "  --counts         gives the UI library back at the end and prints the windows, GDI objects,\n"
    "                   modules and threads left alive\n"
    "  --capabilities   prints what DrvDeviceCapabilities answers for every index, as an application\n"
    "                   asks it, instead of opening a sheet\n"
    "  --query          asks DevQueryPrintEx whether the DEVMODE of --devmode prints on the printer, as the\n"
    "                   spooler asks before it prints a job: prints \"prints\", or \"held: \" and the reason\n"
    "                   the spooler shows (exit status 1), instead of opening a sheet\n"
    "  --install-extension NAME, --remove-extension NAME\n"
    "                   installs or removes the extension whose library NAME lies in the driver\n"
    "                   directory, through the UI library's QXDrv_RegisterExtension as an installer\n"
    "                   does, instead of opening a sheet; prints the status (keep it with --store)\n"
    "  --version        prints the driver's version\n"
    "  -h, --help       prints this help\n"
    "\nExit status: 0 done, 1 the sheet could not be shown, the extension was refused or the query held the job,\n"
    "2 bad usage, a script that does not read or play, a file that does not read (a DEVMODE, a damaged printer's\n"
    "store) or an OUT that cannot be written, 3 the printer or the UI library could not be set up.\n"
    "Example: printf 'tab \"Basics\"\\nsnapshot \"basics.png\"\\nok\\n' > look.ui; trvuihost look.ui out.dm\n\n";

// Sheets side by side: more would only test the machine's memory.
constexpr int64_t kMostPrinters = 16;

struct ProfileEntry {
  std::u16string section;
  std::u16string key;
  std::u16string value;
};

struct Options {
  bool capabilities = false;
  bool query = false;
  // --install-extension or --remove-extension: the extension library's name.
  std::string extension;
  bool removeExtension = false;
  bool counts = false;
  bool deviceSheet = false;
  std::string uiLibrary;
  std::string dataFile;
  std::string devModeFile;
  std::string printer = "Corvane 9100";
  std::string store;
  std::string snapshots;
  int64_t clock = 0;
  bool readOnly = false;
  bool noAdmin = false;
  std::string server;
  std::string user;
  bool setLanguage = false;
  LANGID language = 0;
  bool setCodePages = false;
  UINT ansiCodePage = 0;
  UINT oemCodePage = 0;
  std::vector<ProfileEntry> profile;
  int printers = 0;  // 0: one printer on the main thread, writing OUT; else printers 1 ... N side by side
  std::string script;
  std::string output;
  bool snapshotsGiven = false;
  // Every SCRIPT OUT pair, the first too.
  std::vector<std::pair<std::string, std::string>> pairs;
  bool staleSwept = false;  // what dead runs left is already removed
};

bool ParseNumber(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *value = parsed;
  return true;
}

bool ParseProfile(const std::string& text, ProfileEntry* entry) {
  const size_t dot = text.find('.');
  const size_t equals = text.find('=');
  if (dot == std::string::npos || equals == std::string::npos || dot == 0 || equals < dot + 2) return false;
  entry->section = Utf8ToUtf16(text.substr(0, dot));
  entry->key = Utf8ToUtf16(text.substr(dot + 1, equals - dot - 1));
  entry->value = Utf8ToUtf16(text.substr(equals + 1));
  return true;
}

enum class Parsed { kRun, kHelp, kVersion, kBad };

// Takes the value of an option; false when the value is not one the option takes.
bool ParseValue(const std::string& arg, const std::string& value, Options* options);

Parsed ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;
    if (arg == "--capabilities") {
      options->capabilities = true;
      continue;
    }
    if (arg == "--counts") {
      options->counts = true;
      continue;
    }
    if (arg == "--query") {
      options->query = true;
      continue;
    }
    if (arg == "--read-only" || arg == "--no-admin") {
      (arg == "--read-only" ? options->readOnly : options->noAdmin) = true;
      continue;
    }
    const bool takesValue = arg == "--sheet" || arg == "--ui" || arg == "--data" || arg == "--devmode" ||
                            arg == "--printer" || arg == "--store" || arg == "--snapshots" || arg == "--clock" ||
                            arg == "--server" || arg == "--user" || arg == "--language" || arg == "--code-pages" ||
                            arg == "--profile" || arg == "--install-extension" || arg == "--remove-extension" ||
                            arg == "--printers";
    if (!takesValue) {
      if (arg.size() > 1 && arg[0] == '-') {
        std::cerr << "trvuihost: unknown option " << arg << "\n";
        return Parsed::kBad;
      }
      positional.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "trvuihost: " << arg << " needs a value\n";
      return Parsed::kBad;
    }
    const std::string value = argv[++i];
    if (!ParseValue(arg, value, options)) {
      std::cerr << "trvuihost: " << arg << " cannot take \"" << value << "\"\n";
      return Parsed::kBad;
    }
  }
  if (int(options->capabilities) + int(options->query) + int(!options->extension.empty()) > 1) {
    std::cerr << "trvuihost: --capabilities, --query and an extension's installation are one run each\n";
    return Parsed::kBad;
  }
  if (options->query && options->devModeFile.empty()) {
    std::cerr << "trvuihost: --query asks about the DEVMODE of --devmode FILE\n";
    return Parsed::kBad;
  }
  const bool sheet = !options->capabilities && !options->query && options->extension.empty();
  if (sheet ? positional.size() < 2 || positional.size() % 2 != 0 : !positional.empty()) return Parsed::kBad;
  if (positional.size() > 2 && options->printers != 0) {
    std::cerr << "trvuihost: --printers plays one script on several printers; several scripts play on one\n";
    return Parsed::kBad;
  }
  for (size_t i = 0; i + 1 < positional.size(); i += 2) options->pairs.emplace_back(positional[i], positional[i + 1]);
  // A stream or a device holds one DEVMODE: several, one after another, go to files.
  for (size_t i = 0; positional.size() > 2 && i + 1 < positional.size(); i += 2) {
    if (const std::string what = runfiles::WhyNoNumberedOutputs(positional[i + 1]); !what.empty()) {
      std::cerr << "trvuihost: several scripts write an OUT file each, but " << positional[i + 1] << " is " << what
                << "\n";
      return Parsed::kBad;
    }
  }
  if (!sheet && options->printers != 0) {
    std::cerr << "trvuihost: --printers plays sheets; --capabilities, --query and an extension's installation ask one "
                 "printer\n";
    return Parsed::kBad;
  }
  if (sheet) {
    options->script = positional[0];
    options->output = positional[1];
  }
  options->snapshotsGiven = !options->snapshots.empty();
  const std::string here = ProgramDirectory();
  if (options->uiLibrary.empty()) options->uiLibrary = here + "/libtrvuie.so";
  if (options->dataFile.empty()) options->dataFile = here + "/data/corvane9100.ddf";
  if (options->snapshots.empty()) {
    // A stream or a device OUT (/dev/stdout, a FIFO) has no folder of files: the current one.
    const std::filesystem::path folder = std::filesystem::path(options->output).parent_path();
    const bool stream = sheet && !runfiles::WhyNoNumberedOutputs(options->output).empty();
    options->snapshots = folder.empty() || stream ? std::string(".") : folder.string();
  }
  return Parsed::kRun;
}

bool ParseValue(const std::string& arg, const std::string& value, Options* options) {
  int64_t number = 0;
  if (arg == "--sheet") {
    if (value != "document" && value != "device") return false;
    options->deviceSheet = value == "device";
  } else if (arg == "--ui") {
    options->uiLibrary = value;
  } else if (arg == "--data") {
    options->dataFile = value;
  } else if (arg == "--devmode") {
    options->devModeFile = value;
  } else if (arg == "--printer") {
    if (value.empty()) return false;
    options->printer = value;
  } else if (arg == "--store" || arg == "--snapshots") {
    if (value.empty()) return false;
    (arg == "--store" ? options->store : options->snapshots) = value;
  } else if (arg == "--clock") {
    if (!ParseNumber(value, &number) || number < 0) return false;
    options->clock = number;
  } else if (arg == "--server" || arg == "--user") {
    if (value.empty() || value.find('\\') != std::string::npos) return false;
    (arg == "--server" ? options->server : options->user) = value;
  } else if (arg == "--language") {
    if (!ParseNumber(value, &number) || number < 0 || number > 0xFFFF) return false;
    options->setLanguage = true;
    options->language = LANGID(number);
  } else if (arg == "--code-pages") {
    if (!hostcodepages::Parse(value, &options->ansiCodePage, &options->oemCodePage)) return false;
    options->setCodePages = true;
  } else if (arg == "--install-extension" || arg == "--remove-extension") {
    // One extension a run; a name with a folder in it is the driver's to refuse.
    if (value.empty() || !options->extension.empty()) return false;
    options->extension = value;
    options->removeExtension = arg == "--remove-extension";
  } else if (arg == "--printers") {
    if (!ParseNumber(value, &number) || number < 1 || number > kMostPrinters) return false;
    options->printers = int(number);
  } else if (arg == "--profile") {
    ProfileEntry entry;
    if (!ParseProfile(value, &entry)) return false;
    options->profile.push_back(entry);
  }
  return true;
}

// The bytes of a DEVMODE a DEVMODE's own header counts; empty when they are not all there.
std::vector<uint8_t> DevModeBytes(const std::vector<uint8_t>& buffer) {
  if (buffer.size() < kDevModeHeaderBytes) return {};
  const size_t size = ClaimedDevModeSize(buffer);
  if (size < kDevModeHeaderBytes || size > buffer.size()) return {};
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
}

std::string ScriptMessage(const std::string& script, const UiScriptError& error) {
  return script + (error.line > 0 ? ":" + std::to_string(error.line) : std::string()) + ": " + error.message;
}

void ApplyHostSettings(const Options& options) {
  Win32HostUseFakeClock(options.clock);
  if (!options.user.empty()) Win32HostSetUserName(Utf8ToUtf16(options.user));
  if (options.setLanguage) Win32HostSetSystemLanguage(options.language);
  for (const ProfileEntry& entry : options.profile) Win32HostSetProfileString(entry.section, entry.key, entry.value);
}

// The printer's values and own forms as its store holds them; empty for a store not written
// yet.  A store that cannot be read (damaged) is an input that does not read: `problem` names it.
bool StoredValues(HANDLE printer, std::vector<PrinterDataValue>* values, std::vector<FormRecord>* forms,
                  std::string* problem) {
  std::string path;
  *problem = "cannot read the printer's store";
  if (Spooler::GetStorePath(printer, path) != ERROR_SUCCESS) return false;
  *problem += " " + path + "; nothing written";
  StoreContents contents;
  if (SpoolStore(path).Read(contents) != ERROR_SUCCESS) return false;
  *values = std::move(contents.values);
  *forms = std::move(contents.forms);
  return true;
}

// The forms the sheet added or changed (a custom paper size saved under a name), as lines:
// the name and the size in thousandths of a millimetre.
std::vector<std::string> WrittenForms(const std::vector<FormRecord>& before, const std::vector<FormRecord>& after) {
  std::vector<std::string> lines;
  for (const FormRecord& form : after) {
    const bool kept = std::any_of(before.begin(), before.end(), [&form](const FormRecord& old) {
      return old.name == form.name && old.size.cx == form.size.cx && old.size.cy == form.size.cy;
    });
    if (kept) continue;
    lines.push_back("form \"" + Utf16ToUtf8(form.name) + "\" " + std::to_string(form.size.cx) + " x " +
                    std::to_string(form.size.cy) + " (0.001 mm)");
  }
  return lines;
}

typedef LONG (*SheetEntry)(PROPSHEETUI_INFO* info, LPARAM lParam);

// What one printer of the run is called and writes.
struct PrinterTarget {
  std::string printer;    // its name
  std::string output;     // OUT, or OUT.k
  std::string snapshots;  // the folder of its snapshots
  std::string prefix;     // that starts each line it prints: empty, or "printer k: "
};

// Where the UI library finds its modules, set once for every sheet of the run: the library's
// folder is the driver directory, and a connection printer's server keeps its driver files there
// too.
void SetDriverFolders(const Options& options) {
  const std::filesystem::path folder = std::filesystem::absolute(options.uiLibrary).parent_path();
  EngHostSetDriverDirectory(folder.string());
  if (!options.server.empty()) Win32HostSetServerDriverFolder(Utf8ToUtf16(options.server), folder.string());
}

// One run of the sheet on one configured printer, writing its lines to `out` and `err`.
class SheetRun {
 public:
  SheetRun(const Options& options, const PrinterTarget& target, HANDLE hostPrinter, const runfiles::RunFolder& run,
           std::ostream& out, std::ostream& err)
      : options_(options), target_(target), hostPrinter_(hostPrinter), run_(run), out_(out), err_(err) {}
  ~SheetRun() {
    if (strings_) FreeLibrary(strings_);
    if (printer_) ClosePrinter(printer_);
    // Asked to count what the run leaves, the host gives its reference back and the library's
    // keep-alive watcher lets it go (LetTheDriverGo).  Otherwise the library stays loaded until
    // the process ends, as trvhost keeps the rendering library.
    if (library_ && options_.counts) FreeLibrary(library_);
  }

  int Run(const std::vector<UiAction>& actions, const std::vector<uint8_t>& devModeFile);

 private:
  bool LoadLibrary(std::string* error);
  // The driver's DEVMODE for the printer (with `in` merged when given); empty on failure.
  std::vector<uint8_t> DriverDevMode(const std::vector<uint8_t>& in);
  int WriteResults(const std::vector<uint8_t>& devMode, const std::vector<PrinterDataValue>& before);

  const Options& options_;
  const PrinterTarget& target_;
  HANDLE hostPrinter_;
  const runfiles::RunFolder& run_;
  std::ostream& out_;
  std::ostream& err_;
  HANDLE printer_ = nullptr;
  HMODULE library_ = nullptr;
  HMODULE strings_ = nullptr;
  SheetEntry documentSheets_ = nullptr;
  SheetEntry deviceSheets_ = nullptr;
  std::u16string printerName_;
  std::vector<FormRecord> formsBefore_;
};

bool SheetRun::LoadLibrary(std::string* error) {
  const std::filesystem::path library = std::filesystem::absolute(options_.uiLibrary);
  library_ = LoadLibraryW(Utf8ToUtf16(library.string()).c_str());
  if (!library_) {
    const std::string missing = hostfiles::LibraryProblem(options_.uiLibrary);
    *error = "cannot load " + options_.uiLibrary + ": " +
             (missing.empty() ? "it is not a library this trvuihost can load" : missing) +
             "; --ui takes the path of libtrvuie.so from the current folder";
    return false;
  }
  documentSheets_ = reinterpret_cast<SheetEntry>(GetProcAddress(library_, "DrvDocumentPropertySheets"));
  deviceSheets_ = reinterpret_cast<SheetEntry>(GetProcAddress(library_, "DrvDevicePropertySheets"));
  if (!documentSheets_ || !deviceSheets_) {
    *error = options_.uiLibrary + " does not export DrvDocumentPropertySheets and DrvDevicePropertySheets";
    return false;
  }
  printerName_ = Utf8ToUtf16(target_.printer);
  if (!OpenPrinterW(printerName_.c_str(), &printer_, nullptr)) {
    *error = "cannot open the printer " + target_.printer;
    return false;
  }
  // The module whose string table expect-box ids name.
  strings_ = LoadLibraryW(u"TRVRES.DLL");
  return true;
}

std::vector<uint8_t> SheetRun::DriverDevMode(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> input = in;
  DOCUMENTPROPERTYHEADER header{
      WORD(sizeof(DOCUMENTPROPERTYHEADER)), 0, printer_, &printerName_[0], nullptr, nullptr, 0, 0};
  const LONG size = documentSheets_(nullptr, reinterpret_cast<LPARAM>(&header));
  if (size < LONG(kDevModeHeaderBytes)) return {};
  std::vector<uint8_t> out(size_t(size), 0);
  header.pdmIn = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
  header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  header.cbOut = DWORD(out.size());
  header.fMode = DM_OUT_BUFFER | (input.empty() ? 0 : DM_IN_BUFFER);
  if (documentSheets_(nullptr, reinterpret_cast<LPARAM>(&header)) <= 0) return {};
  return DevModeBytes(out);
}

int SheetRun::Run(const std::vector<UiAction>& actions, const std::vector<uint8_t>& devModeFile) {
  std::string error;
  if (!LoadLibrary(&error)) {
    err_ << "trvuihost: " << target_.prefix << error << "\n";
    return 3;
  }
  // The DEVMODE the sheet opens with: the file's, or the printer's default.
  std::vector<uint8_t> input = devModeFile;
  if (options_.deviceSheet && !input.empty() && Spooler::SetDefaultDevMode(hostPrinter_, input) != ERROR_SUCCESS) {
    err_ << "trvuihost: " << target_.prefix << "cannot make " << options_.devModeFile << " the printer's default\n";
    return 3;
  }
  if (input.empty()) {
    std::vector<uint8_t> stored;
    if (Spooler::GetDefaultDevMode(hostPrinter_, stored) == ERROR_SUCCESS) input = DevModeBytes(stored);
  }
  if (input.empty()) input = DriverDevMode({});
  if (input.empty()) {
    err_ << "trvuihost: " << target_.prefix << "the UI library gave no DEVMODE for the printer\n";
    return 3;
  }

  std::vector<PrinterDataValue> before;
  std::string problem;
  if (!StoredValues(hostPrinter_, &before, &formsBefore_, &problem)) {
    err_ << "trvuihost: " << target_.prefix << problem << "\n";
    return 2;
  }

  // The sheet writes into a buffer of the size the driver asks for, or the input's if larger.
  std::vector<uint8_t> sheetInput = input;
  DOCUMENTPROPERTYHEADER document{
      WORD(sizeof(DOCUMENTPROPERTYHEADER)), 0, printer_, &printerName_[0], nullptr, nullptr, 0, 0};
  const LONG wanted = documentSheets_(nullptr, reinterpret_cast<LPARAM>(&document));
  std::vector<uint8_t> out(std::max(sheetInput.size(), size_t(wanted > 0 ? wanted : 0)), 0);
  document.pdmIn = reinterpret_cast<DEVMODEW*>(sheetInput.data());
  document.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  document.cbOut = DWORD(out.size());
  document.fMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
  DEVICEPROPERTYHEADER device{WORD(sizeof(DEVICEPROPERTYHEADER)), WORD(options_.noAdmin ? DPS_NOPERMISSION : 0),
                              printer_, &printerName_[0]};

  UiScriptPlayer player(actions, UiScriptPlayer::Options{strings_, target_.snapshots});
  player.Install();
  DWORD result = 0;
  const LONG status =
      options_.deviceSheet
          ? CommonPropertySheetUIW(nullptr, deviceSheets_, reinterpret_cast<LPARAM>(&device), &result)
          : CommonPropertySheetUIW(nullptr, documentSheets_, reinterpret_cast<LPARAM>(&document), &result);
  UiScriptError scriptError;
  const bool played = player.Finish(&scriptError);
  for (const std::string& cut : player.CutTexts()) std::cerr << "trvuihost: warning: snapshot " << cut << "\n";
  if (status <= 0) {
    err_ << "trvuihost: " << target_.prefix << "the " << (options_.deviceSheet ? "device" : "document")
         << " sheet could not be shown (error " << status << ")"
         << (status == ERR_CPSUI_NO_PAGE || status == ERR_CPSUI_INIT_FAILED ? ": no UI module gave a page" : "")
         << "\n";
    return 1;
  }
  if (!played) {
    err_ << "trvuihost: " << target_.prefix << ScriptMessage(options_.script, scriptError) << "\n";
    return 2;
  }

  const bool ok = result == DWORD(CPSUI_OK);
  out_ << target_.prefix << "sheet "
       << (ok                              ? "ok"
           : result == DWORD(CPSUI_CANCEL) ? "cancel"
                                           : "result " + std::to_string(LONG(result)))
       << "\n";
  std::vector<uint8_t> devMode = input;
  if (ok && !options_.deviceSheet) {
    devMode = DevModeBytes(out);
  } else if (ok) {
    std::vector<uint8_t> stored;
    if (Spooler::GetDefaultDevMode(hostPrinter_, stored) == ERROR_SUCCESS) {
      std::vector<uint8_t> counted = DevModeBytes(stored);
      if (!counted.empty()) devMode = counted;
    }
  }
  if (devMode.empty()) {
    err_ << "trvuihost: " << target_.prefix << "the sheet wrote no DEVMODE\n";
    return 1;
  }
  return WriteResults(devMode, before);
}

int SheetRun::WriteResults(const std::vector<uint8_t>& devMode, const std::vector<PrinterDataValue>& before) {
  std::vector<PrinterDataValue> after;
  std::vector<FormRecord> formsAfter;
  std::string problem;
  if (!StoredValues(hostPrinter_, &after, &formsAfter, &problem)) {
    err_ << "trvuihost: " << target_.prefix << problem << "\n";
    return 2;
  }
  // Every file is written whole under a temporary name first; only when all are written do
  // they take their targets' places, so a failed run changes none of them.
  std::vector<std::unique_ptr<runfiles::PendingFile>> files;
  std::vector<std::string> listing;
  std::unique_ptr<runfiles::PendingFile> devModeFile(new runfiles::PendingFile(target_.output, "trvuihost", run_));
  // OUT that cannot be written is named itself, before any printer-data file beside it.
  if (!devModeFile->Ok()) {
    err_ << "trvuihost: " << target_.prefix << devModeFile->Error() << "; " << target_.output
         << " and its printer-data files are left as they were\n";
    return 2;
  }
  // OUT that is a device, a FIFO (/dev/null) or a descriptor (/dev/stdout) has no folder of its
  // own for the printer-data files: they are listed, not written.
  const bool besideOut = devModeFile->Replaces();
  for (const trvuihost::WrittenValue& value : trvuihost::WrittenValues(before, after)) {
    const std::string path = target_.output + "." + trvuihost::FileNamePart(value.name);
    std::string line = "printer data \"" + Utf16ToUtf8(value.name) + "\" type " + std::to_string(value.type) + ", " +
                       std::to_string(value.data.size()) + " bytes";
    if (value.chunked) line += " in " + std::to_string(value.chunks) + (value.chunks == 1 ? " chunk" : " chunks");
    if (!besideOut) {
      listing.push_back(line + ": not written, " + target_.output + " being no plain file");
      continue;
    }
    files.emplace_back(new runfiles::PendingFile(path, "trvuihost", run_));
    files.back()->Write(value.data.data(), value.data.size());
    listing.push_back(line + ": " + path);
  }
  files.push_back(std::move(devModeFile));
  files.back()->Write(devMode.data(), devMode.size());
  listing.push_back("devmode " + std::to_string(devMode.size()) + " bytes: " + target_.output);
  std::string error;
  if (!runfiles::CommitAll(files, "trvuihost", run_, &error)) {
    err_ << "trvuihost: " << target_.prefix << error << "; " << target_.output
         << " and its printer-data files are left as they were\n";
    return 2;
  }
  for (const std::string& line : listing) out_ << target_.prefix << line << "\n";
  for (const std::string& line : WrittenForms(formsBefore_, formsAfter)) out_ << target_.prefix << line << "\n";
  return 0;
}

typedef DWORD (*CapabilitiesEntry)(HANDLE printer, LPWSTR device, WORD index, PVOID output, DEVMODEW* devMode);

struct CapabilityName {
  WORD index;
  const char* name;
};
const CapabilityName kCapabilityNames[] = {{1, "DC_FIELDS"},
                                           {2, "DC_PAPERS"},
                                           {3, "DC_PAPERSIZE"},
                                           {4, "DC_MINEXTENT"},
                                           {5, "DC_MAXEXTENT"},
                                           {6, "DC_BINS"},
                                           {7, "DC_DUPLEX"},
                                           {8, "DC_SIZE"},
                                           {9, "DC_EXTRA"},
                                           {10, "DC_VERSION"},
                                           {11, "DC_DRIVER"},
                                           {12, "DC_BINNAMES"},
                                           {13, "DC_ENUMRESOLUTIONS"},
                                           {14, "DC_FILEDEPENDENCIES"},
                                           {15, "DC_TRUETYPE"},
                                           {16, "DC_PAPERNAMES"},
                                           {17, "DC_ORIENTATION"},
                                           {18, "DC_COPIES"},
                                           {19, "DC_BINADJUST"},
                                           {20, "DC_EMF_COMPLIANT"},
                                           {21, "DC_DATATYPE_PRODUCED"},
                                           {22, "DC_COLLATE"},
                                           {23, "DC_MANUFACTURER"},
                                           {24, "DC_MODEL"},
                                           {25, "DC_PERSONALITY"},
                                           {26, "DC_PRINTRATE"},
                                           {27, "DC_PRINTRATEUNIT"},
                                           {28, "DC_PRINTERMEM"},
                                           {29, "DC_MEDIAREADY"},
                                           {30, "DC_STAPLE"},
                                           {31, "DC_PRINTRATEPPM"},
                                           {32, "DC_COLORDEVICE"},
                                           {33, "DC_NUP"},
                                           {34, "DC_MEDIATYPENAMES"},
                                           {22609, "private record"}};

std::string WideField(const std::vector<uint8_t>& bytes, size_t at, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units && at + 2 * i + 1 < bytes.size(); ++i) {
    char16_t unit = char16_t(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
    if (!unit) break;
    text += unit;
  }
  return "\"" + Utf16ToUtf8(text) + "\"";
}

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                 uint32_t(bytes[at + 3]) << 24);
}

// The bytes of a buffer that nothing has written.
constexpr uint8_t kUntouched = 0xA5;

// What the index wrote for `count` entries, as text.
std::string DescribeOutput(WORD index, DWORD count, const std::vector<uint8_t>& bytes) {
  if (count == 0 && index != 14) return std::string();
  if (index == 25) return WideField(bytes, 0, 32);
  if (index == 14) {
    return std::string("writes nothing: ") + (bytes[0] == kUntouched && bytes[1] == kUntouched ? "yes" : "no");
  }
  if (index == 22609) {
    auto narrow = [&bytes](size_t at) { return "\"" + std::string(reinterpret_cast<const char*>(&bytes[at])) + "\""; };
    return "code " + std::to_string(bytes[0] | bytes[1] << 8) + ", " + narrow(2) + " at 2, " + narrow(514) +
           " at 514, " + narrow(1026) + " at 1026";
  }
  std::string text;
  auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  for (DWORD i = 0; i < count; ++i) {
    switch (index) {
      case 2:
      case 6:
        add(std::to_string(bytes[2 * i] | bytes[2 * i + 1] << 8));
        break;
      case 3:
      case 13:
        add(std::to_string(Int32At(bytes, 8 * i)) + " x " + std::to_string(Int32At(bytes, 8 * i + 4)));
        break;
      case 12:
        add(WideField(bytes, 48 * i, 24));
        break;
      case 16:
      case 29:
        add(WideField(bytes, 128 * i, 64));
        break;
      case 33:
        add(std::to_string(Int32At(bytes, 4 * i)));
        break;
      default:
        return text;
    }
  }
  return text;
}

// The UI library's export `entry` and the printer it answers for, as an application reaches them;
// nullptr, with the reason said, when either cannot be had (nothing is left open then).
FARPROC OpenUiEntry(const Options& options, const char* entry, HMODULE* module, HANDLE* printer) {
  const std::filesystem::path library = std::filesystem::absolute(options.uiLibrary);
  *module = LoadLibraryW(Utf8ToUtf16(library.string()).c_str());
  FARPROC address = *module ? GetProcAddress(*module, entry) : nullptr;
  if (!address) {
    const std::string missing = hostfiles::LibraryProblem(options.uiLibrary);
    std::cerr << "trvuihost: cannot load " << entry << " of " << options.uiLibrary
              << (missing.empty() ? std::string() : ": " + missing) << "\n";
    if (*module && options.counts) FreeLibrary(*module);
    return nullptr;
  }
  const std::u16string name = Utf8ToUtf16(options.printer);
  if (!OpenPrinterW(name.c_str(), printer, nullptr)) {
    std::cerr << "trvuihost: cannot open the printer " << options.printer << "\n";
    if (options.counts) FreeLibrary(*module);
    return nullptr;
  }
  return address;
}

// Every index through the UI library's export, as an application asks: first for the count,
// then into a buffer of that many entries.
int PrintCapabilities(const Options& options, const std::vector<uint8_t>& devModeFile) {
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  auto ask = reinterpret_cast<CapabilitiesEntry>(OpenUiEntry(options, "DrvDeviceCapabilities", &module, &printer));
  if (!ask) return 3;
  std::u16string name = Utf8ToUtf16(options.printer);
  std::vector<uint8_t> devMode = devModeFile;
  DEVMODEW* in = devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode.data());
  for (const CapabilityName& entry : kCapabilityNames) {
    const DWORD answer = ask(printer, &name[0], entry.index, nullptr, in);
    std::string line = std::to_string(entry.index) + "\t" + entry.name + "\t";
    line += answer == 0xFFFFFFFF ? std::string("-1") : std::to_string(answer);
    if (entry.index == 4 || entry.index == 5) {
      line += " (" + std::to_string(answer & 0xFFFF) + " x " + std::to_string(answer >> 16) + ")";
    }
    // The list indices answer their entry count (128 bytes at most each); the others write
    // one entry at most, the private record's 1538 bytes being the largest.
    const bool list = entry.index == 2 || entry.index == 3 || entry.index == 6 || entry.index == 12 ||
                      entry.index == 13 || entry.index == 16 || entry.index == 29 || entry.index == 33;
    const size_t entries = list && answer != 0xFFFFFFFF && answer < 4096 ? answer : 0;
    // The file dependencies answer no entries: their buffer shows whether anything was written.
    std::vector<uint8_t> output(std::max<size_t>(entries * 128, 1538) + 64, entry.index == 14 ? kUntouched : 0);
    const DWORD filled = ask(printer, &name[0], entry.index, output.data(), in);
    const std::string written = DescribeOutput(entry.index, filled == 0xFFFFFFFF ? 0 : filled, output);
    if (!written.empty()) line += "\t" + written;
    std::cout << line << "\n";
  }
  ClosePrinter(printer);
  if (options.counts) FreeLibrary(module);
  return 0;
}

typedef BOOL (*QueryPrintEntry)(DEVQUERYPRINT_INFO* info);

// The spooler's question before it prints a job: whether the DEVMODE prints on this printer,
// and the reason it shows beside a job it holds.
int PrintQuery(const Options& options, const std::vector<uint8_t>& devModeFile) {
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  auto ask = reinterpret_cast<QueryPrintEntry>(OpenUiEntry(options, "DevQueryPrintEx", &module, &printer));
  if (!ask) return 3;
  std::vector<uint8_t> devMode = devModeFile;
  // The spooler's room for the reason.
  std::vector<char16_t> reason(256, u'\0');
  DEVQUERYPRINT_INFO info{WORD(sizeof(DEVQUERYPRINT_INFO)),
                          1,
                          printer,
                          reinterpret_cast<DEVMODEW*>(devMode.data()),
                          reason.data(),
                          DWORD(reason.size()),
                          0};
  const BOOL prints = ask(&info);
  reason.back() = u'\0';
  if (prints) {
    std::cout << "prints\n";
  } else {
    std::cout << "held: " << Utf16ToUtf8(std::u16string(reason.data())) << "\n";
  }
  ClosePrinter(printer);
  if (options.counts) FreeLibrary(module);
  return prints ? 0 : 1;
}

typedef uint32_t (*RegisterExtensionEntry)(const char* printerName, uint32_t ignored, const char* extensionName,
                                           uint32_t remove);

// What the UI library's installer answers, in words.
const char* ExtensionStatusText(uint32_t status) {
  switch (status) {
    case 1:
      return "the library, its QXExt_QueryInterface or a tray or bin call it declares is missing";
    case 5:
      return "extensions are turned off for the printer";
    case 7:
      return "a tray map of the printer is missing";
    case 8:
      return "the bin map of the printer is missing";
    case 9:
      return "four extensions are installed already";
    case 10:
      return "the extension is not installed";
    case 13:
      return "an extension with the same identifier is installed";
    case 14:
      return "a text the extension must give is empty";
    case 15:
      return "the extension's default settings are longer than 50 bytes";
    default:
      return "the extension's own status";
  }
}

// Narrow text in the machine's ANSI code page, as an installer hands the export its names;
// false when the text has characters the page lacks.
bool AnsiText(const std::string& utf8, std::string* ansi) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  BOOL lossy = FALSE;
  const INT size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  std::string out(size_t(size), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &out[0], size, nullptr, &lossy) != size || lossy) return false;
  out.resize(size_t(size) - 1);
  *ansi = out;
  return true;
}

// Installs or removes the extension through the UI library's export, as a vendor's installer
// does: the library loads the extension's own library from the driver directory for the call.
int ChangeExtension(const Options& options) {
  const std::filesystem::path library = std::filesystem::absolute(options.uiLibrary);
  HMODULE module = LoadLibraryW(Utf8ToUtf16(library.string()).c_str());
  auto change =
      module ? reinterpret_cast<RegisterExtensionEntry>(GetProcAddress(module, "QXDrv_RegisterExtension")) : nullptr;
  if (!change) {
    const std::string missing = hostfiles::LibraryProblem(options.uiLibrary);
    std::cerr << "trvuihost: cannot load QXDrv_RegisterExtension of " << options.uiLibrary
              << (missing.empty() ? std::string() : ": " + missing) << "\n";
    return 3;
  }
  std::string printer, extension;
  if (!AnsiText(options.printer, &printer) || !AnsiText(options.extension, &extension)) {
    std::cerr << "trvuihost: the printer's or the extension's name has characters the ANSI code page lacks\n";
    return 2;
  }
  const uint32_t status = change(printer.c_str(), 0, extension.c_str(), options.removeExtension ? 1 : 0);
  const char* done = options.removeExtension ? "removed" : "installed";
  if (status == 0) {
    std::cout << "extension " << options.extension << " " << done << "\n";
    return 0;
  }
  std::cerr << "trvuihost: extension " << options.extension << " not " << done << ": status " << status << " ("
            << ExtensionStatusText(status) << ")";
  // The driver loads an extension's library from its own folder, the UI library's.
  if (status == 1) {
    std::cerr << "; the extension's library is looked for in " << library.parent_path().string()
              << ", beside the UI library (--ui)";
  }
  std::cerr << "\n";
  return 1;
}

// The printers of the run: the one named, or printers 1 ... N side by side.
std::vector<PrinterTarget> PrinterTargets(const Options& options) {
  if (options.printers == 0) return {PrinterTarget{options.printer, options.output, options.snapshots, ""}};
  std::vector<PrinterTarget> targets;
  for (int k = 1; k <= options.printers; ++k) {
    const std::string number = std::to_string(k);
    targets.push_back(PrinterTarget{options.printer + " " + number, options.output + "." + number,
                                    (std::filesystem::path(options.snapshots) / number).string(),
                                    "printer " + number + ": "});
  }
  return targets;
}

// Each printer's sheet on a thread of its own, as a spooler's UI process shows the sheets of
// several printers side by side; each printer's lines are printed together once all are done,
// in the printers' order.  The status of the first printer that failed, else 0.
int RunSideBySide(const Options& options, const std::vector<PrinterTarget>& targets,
                  const std::vector<HANDLE>& printers, const std::vector<UiAction>& actions,
                  const std::vector<uint8_t>& devMode, const runfiles::RunFolder& run) {
  const size_t count = targets.size();
  std::vector<std::ostringstream> outs(count);
  std::vector<std::ostringstream> errs(count);
  std::vector<int> results(count, 3);
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    threads.emplace_back([&, k] {
      SheetRun sheet(options, targets[k], printers[k], run, outs[k], errs[k]);
      results[k] = sheet.Run(actions, devMode);
    });
  }
  for (std::thread& thread : threads) thread.join();
  int status = 0;
  for (size_t k = 0; k < count; ++k) {
    reportstream::Reports() << outs[k].str();
    std::cerr << errs[k].str();
    if (status == 0) status = results[k];
  }
  return status;
}

// The UI library's keep-alive watcher gives its reference back at its second tick without an
// export call; on the host's fake clock those ticks come only when the clock moves, so it is
// moved a tick at a time while the watcher waits, until no thread of the driver's runs (a
// watcher that never waits is given up after ten seconds).
void LetTheDriverGo() {
  constexpr DWORD kTick = 500;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Win32HostRunningThreads() > 0 && std::chrono::steady_clock::now() < until) {
    if (Win32HostAwaitTimedWaitsFor(1, 100)) Win32HostAdvanceClock(kTick);
    // The woken watcher takes its tick before the clock moves again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// What the run left alive in the OS layer: a sound run leaves nothing.
void PrintCounts() {
  reportstream::Reports() << "left: " << UserHostLiveWindows() << " windows, " << GdiHostLiveObjects()
                          << " GDI objects, " << Win32HostLoadedModules() << " modules, " << Win32HostRunningThreads()
                          << " threads\n";
}

int Run(const Options& options) {
  const bool sheet = !options.capabilities && !options.query && options.extension.empty();
  // Printers side by side write OUT.k and OUT.k.NAME beside OUT, which a stream or a device
  // does not have.
  if (const std::string what = runfiles::WhyNoNumberedOutputs(options.output); options.printers != 0 && !what.empty()) {
    const std::string last = std::to_string(options.printers);
    std::cerr << "trvuihost: --printers " << last << " writes OUT.1 to OUT." << last
              << " and their printer-data files beside OUT, but " << options.output << " is " << what
              << ", not a file: OUT.k cannot be made there; name a file as OUT (sheet.dm gives sheet.dm.1 to sheet.dm."
              << last << "), or play one sheet into " << options.output << " without --printers; nothing was played\n";
    return 2;
  }
  // A DEVMODE written into standard output is all that goes there: the report lines go to stderr.
  if (sheet) reportstream::SendToErrors(runfiles::SharesStandardOutput(options.output));
  const std::vector<PrinterTarget> targets = PrinterTargets(options);
  for (const PrinterTarget& target : targets) {
    for (const std::string* input : {&options.script, &options.devModeFile, &options.dataFile}) {
      if (!input->empty() && runfiles::SameFile(*input, target.output)) {
        std::cerr << "trvuihost: OUT " << target.output << " is the same file as " << *input << "; nothing written\n";
        return 2;
      }
    }
  }
  std::string text;
  std::string reason;
  if (sheet && !ReadFile(options.script, &text, &reason)) {
    std::cerr << "trvuihost: cannot read the script " << options.script << ": " << reason << "\n";
    return 2;
  }
  std::vector<UiAction> actions;
  if (std::string what; sheet) {
    if (const int line = hostfiles::NotUtf8Line(&text, &what)) {
      std::cerr << "trvuihost: " << options.script << ":" << line << ": the line is not UTF-8 text (" << what
                << "); save the script as UTF-8\n";
      return 2;
    }
  }
  UiScriptError scriptError;
  if (sheet && !ReadUiScript(text, &actions, &scriptError)) {
    std::cerr << "trvuihost: " << ScriptMessage(options.script, scriptError) << "\n";
    return 2;
  }
  // A file dialog's folder named relative to nothing lies beside the script, as the files a
  // sample offers do, so that the script plays from any folder.
  std::error_code noFolder;
  const std::filesystem::path scriptFolder =
      sheet ? std::filesystem::absolute(options.script, noFolder).parent_path() : std::filesystem::path();
  for (UiAction& action : actions) {
    if (action.kind != UiActionKind::kFileDialog || action.folder.empty()) continue;
    const std::filesystem::path folder(Utf16ToUtf8(action.folder));
    if (folder.is_relative()) action.folder = Utf8ToUtf16((scriptFolder / folder).lexically_normal().string());
  }
  std::vector<uint8_t> devMode;
  if (!options.devModeFile.empty()) {
    std::string bytes;
    if (!ReadFile(options.devModeFile, &bytes, &reason)) {
      std::cerr << "trvuihost: cannot read the DEVMODE " << options.devModeFile << ": " << reason << "\n";
      return 2;
    }
    devMode.assign(bytes.begin(), bytes.end());
    std::string problem;
    if (!CheckDevModeBuffer(devMode, &problem)) {
      std::cerr << "trvuihost: " << options.devModeFile << ": " << problem << "\n";
      return 2;
    }
  }
  if (const std::string problem = hostfiles::DataFileProblem(options.dataFile); !problem.empty()) {
    std::cerr << "trvuihost: " << problem << "\n";
    return 3;
  }
  if (options.setCodePages && !EngHostSetCodePages(options.ansiCodePage, options.oemCodePage)) {
    std::cerr << "trvuihost: the code pages " << options.ansiCodePage << "," << options.oemCodePage
              << " cannot be converted\n";
    return 2;
  }
  std::error_code ignored;
  // The installation lives in the printer's store; a scratch store goes at the end of the run.
  if (!options.extension.empty() && options.store.empty()) {
    std::cerr << "trvuihost: an extension's installation is kept in a printer's store: name it with --store DIR\n";
    return 2;
  }
  // OUT's folder first: the snapshots go there too unless --snapshots names another.
  for (const PrinterTarget& target : targets) {
    if (!sheet) break;
    const std::filesystem::path folder = std::filesystem::path(target.output).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
      std::cerr << "trvuihost: cannot write " << target.output << ": there is no folder " << folder.string() << "\n";
      return 2;
    }
  }
  if (!std::filesystem::is_directory(options.snapshots, ignored)) {
    std::cerr << "trvuihost: no snapshot folder " << options.snapshots << "\n";
    return 2;
  }

  for (const PrinterTarget& target : targets) {
    if (!std::filesystem::is_directory(target.snapshots, ignored) &&
        !std::filesystem::create_directory(target.snapshots, ignored)) {
      std::cerr << "trvuihost: cannot make the snapshot folder " << target.snapshots << "\n";
      return 2;
    }
  }

  ApplyHostSettings(options);
  SetDriverFolders(options);
  // What the UI library tells the debugger (a DEVMODE whose settings it cannot read, a watermark
  // the printer lacks) is shown, as trvhost shows the rendering library's, in UTF-8 from the
  // machine's code page the library writes it in.
  EngHostSetDebugSink([](const char* text) {
    std::cerr << std::string("trvuihost: driver: ") + hostcodepages::AnsiToUtf8(text) << std::flush;
  });
  if (sheet && !options.staleSwept) runfiles::RemoveStaleRuns("trvuihost", options.output);
  const runfiles::RunFolder run("trvuihost");
  if (run.Path().empty()) {
    std::cerr << "trvuihost: " << run.Error() << "\n";
    return 3;
  }
  const StoreFolder store(options.store, run.Path());
  if (store.Path().empty()) {
    std::cerr << "trvuihost: " << store.Error() << "\n";
    return store.Status();
  }
  // The registry (per-user DEVMODE copies, the driver's flags) lives beside the printer's store,
  // never in a place that outlasts a scratch run.
  Win32HostSetRegistryFolder(store.Path());
  // Every printer's store file lies in the one store folder, as a spooler keeps them.
  std::vector<HANDLE> printers;
  int result = 3;
  for (const PrinterTarget& target : targets) {
    const std::u16string printerName = Utf8ToUtf16(target.printer);
    SpoolPrinterConfig config{printerName,
                              kHostDriverName,
                              kHostPortName,
                              Utf8ToUtf16(options.server),
                              Utf8ToUtf16(std::filesystem::absolute(options.dataFile).string()),
                              store.Path()};
    config.userMayWrite = !options.readOnly;
    config.userMayAdminister = !options.noAdmin;
    config.spoolFolder = run.Path();
    HANDLE hostPrinter = nullptr;
    std::string problem;
    if (!hoststore::OpenHostPrinter(config, &hostPrinter, &problem)) {
      std::cerr << "trvuihost: " << problem << "\n";
      break;
    }
    printers.push_back(hostPrinter);
  }
  if (printers.size() == targets.size()) {
    if (options.capabilities) {
      result = PrintCapabilities(options, devMode);
    } else if (options.query) {
      result = PrintQuery(options, devMode);
    } else if (!options.extension.empty()) {
      result = ChangeExtension(options);
    } else if (options.printers == 0) {
      SheetRun sheet(options, targets[0], printers[0], run, reportstream::Reports(), std::cerr);
      result = sheet.Run(actions, devMode);
    } else {
      result = RunSideBySide(options, targets, printers, actions, devMode, run);
    }
  }
  // No help viewer is opened: the help the sheets asked for is listed instead.
  for (const WinHelpRecord& call : UserHostWinHelpCalls()) {
    reportstream::Reports() << "help: " << call.file;
    if (call.command == HELP_CONTEXT) {
      reportstream::Reports() << ", topic " << call.data << "\n";
    } else {
      reportstream::Reports() << ", the topic of a control (WinHelp command " << call.command << ")\n";
    }
  }
  for (size_t k = 0; k < printers.size(); ++k) {
    (void)Spooler::ClosePrinter(printers[k]);
    (void)Spooler::RemovePrinter(Utf8ToUtf16(targets[k].printer));
  }
  if (options.counts) {
    LetTheDriverGo();
    PrintCounts();
  }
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
  // Before the run opens anything: a descriptor OUT names must be one the caller gave.
  runfiles::NoteGivenDescriptors();
  Options options;
  const Parsed parsed = ParseOptions(argc, argv, &options);
  if (parsed == Parsed::kHelp) {
    std::cout << kUsage << kOptionsHelp << UiScriptHelp();
    return 0;
  }
  if (parsed == Parsed::kVersion) {
    std::cout << "trvuihost " << TRV_DRIVER_VERSION << "\n";
    return 0;
  }
  if (parsed == Parsed::kBad) {
    std::cerr << kUsage;
    return 2;
  }
  if (options.pairs.size() < 2) {
    const int result = Run(options);
    // Stopped while OUT waited for its reader: the scratch folder is gone by now, and the run ends
    // as the signal would.
    runfiles::RaiseCaughtInterrupt();
    return result;
  }
  // Each pair as its own command would play it, its messages naming its OUT.
  std::vector<std::string> targets;
  for (const auto& pair : options.pairs) targets.push_back(pair.second);
  runfiles::RemoveStaleRunsOnce("trvuihost", targets);
  int status = 0;
  for (const auto& pair : options.pairs) {
    Options one = options;
    one.script = pair.first;
    one.output = pair.second;
    one.staleSwept = true;
    if (!one.snapshotsGiven) one.snapshots = runfiles::FolderOfTarget(one.output);
    // Nothing of the pair before stays with the user: its unused message-box answers, its help
    // calls, its windows, the cursor.
    UserHostReset();
    const int result = namedoutput::MakeNamedOutput("trvuihost: ", one.output, [&one] { return Run(one); });
    if (status == 0) status = result;
  }
  return status;
}
