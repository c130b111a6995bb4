// trvsettings: the command-line stand-in for the document-properties dialog.  It writes the
// DEVMODE a user's choices make, with the engine's own code, so that its blob is the one the
// user-interface library writes; `trvhost --devmode OUT` prints with it.
//
//   trvsettings [--data FILE] [--from DEVMODE] [--printer NAME] [--store DIR] OUT NAME=VALUE...
//               [--next OUT NAME=VALUE...]...
//   trvsettings --store DIR [--data FILE] [--printer NAME] printer.NAME=VALUE...
//   trvsettings --show FILE
//   (each takes --code-pages ANSI,OEM, the machine's code pages, as trvhost and trvuihost do)
//
// The printer is configured in the host layer as trvhost configures it, its device is bound
// through the driver server, and its job settings (those of the --from DEVMODE, else the
// defaults) take the choices before the driver instance stores them in its DEVMODE.  The
// printer's store lives in a scratch folder for the run, or in DIR, which is kept: choices
// named printer.NAME are the device sheet's, kept in the printer's data (items 368, 366 and
// 365, written by the driver instance as the Configure tab has them written), so they need it.
//
// Exit status: 0 written (or shown), 1 the driver could not store the settings, 2 bad usage,
// an unknown setting or a value the model does not offer, an unreadable file or OUT not
// written, 3 the driver could not be enabled or bound or the printer not configured.  OUT is
// written under a temporary name and put in place only when everything succeeded.
//
// Each --next starts another DEVMODE, made as the same command with that OUT and those choices
// alone would make it, after the one before: many settings files are written at the cost of one
// start of the program (the printer is configured afresh for each).  A DEVMODE that fails leaves its OUT as it
// was and the next is still made; with more than one OUT each message names its OUT, a failed one
// ends with "OUT: not written (status N)", and the exit status is that of the first that failed.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/devices/driver_instance.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/devices/pdl_device.h"
#include "engine/services/identity.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/spooler/spooler.h"
#include "os/win32/modules.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/utf.h"
#include "tools/lib/devmode_show.h"
#include "tools/lib/folded_text.h"
#include "tools/lib/host_code_pages.h"
#include "tools/lib/host_files.h"
#include "tools/lib/host_printer.h"
#include "tools/lib/host_store.h"
#include "tools/lib/job_choices.h"
#include "tools/lib/named_output.h"
#include "tools/lib/page_facts.h"
#include "tools/lib/printer_choices.h"
#include "tools/lib/run_files.h"
#include "tools/lib/scratch_dir.h"
#include "tools/trvsettings/sheet_rules.h"
#include "winnt/ddi_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hostfiles::ProgramDirectory;
using hostfiles::ReadFile;

constexpr const char* kUsage =
    "usage: trvsettings [--data FILE] [--from DEVMODE] [--printer NAME] [--store DIR] [--raw] [--code-pages ANSI,OEM]\n"
    "                   OUT NAME=VALUE... [--next OUT NAME=VALUE...]...\n"
    "       trvsettings --store DIR [--data FILE] [--printer NAME] [--code-pages ANSI,OEM] printer.NAME=VALUE...\n"
    "       trvsettings --show FILE [--data FILE] [--code-pages ANSI,OEM]\n";
constexpr const char* kOptionsHelp =
    "Writes to OUT the DEVMODE (the job's settings) that the printer's document properties make of the\n"
    "choices NAME=VALUE, for trvhost --devmode OUT.  The choices, by name or by key path alike, are\n"
    "made one after another in the order given as a user makes them on the sheets (a key path of a\n"
    "named setting is that setting's choice), whose option constraints then keep the settings to what\n"
    "the printer's stored configuration has (trays, stapler, job storage, duplex unit): each setting\n"
    "they change is named on stderr with their reason, a question they ask is answered OK (their\n"
    "correction), a notice they show is said and the choice left undone as they leave it (a tray the\n"
    "paper cannot use keeps the earlier tray), and a choice they undo otherwise, or whose control they\n"
    "disable, is refused.  Every number a setting takes is within the model's own range (copies, the\n"
    "scale's % of normal size, the custom size's width and length) and every resolution is one of\n"
    "its list: a value past them is refused, as are the other values the model does not offer.  A\n"
    "booklet's binding and paper are one entry of the Finishing tab's Booklet Printing list, made\n"
    "together wherever each is given: booklet-paper named before any booklet= waits for the next,\n"
    "named later it changes the paper of the booklet's entry, a binding chosen again keeps the paper\n"
    "named, and a paper the list does not offer for the document's paper size is refused.  Choices\n"
    "named printer.NAME are the printer's own, kept in its store for every later job.\n"
    "\nOptions:\n"
    "  --data FILE      the driver data file, the printer model (default: data/corvane9100.ddf beside\n"
    "                   trvsettings)\n"
    "  --from DEVMODE   start from these settings (default: the printer's)\n"
    "  --printer NAME   the printer's name (default: \"Corvane 9100\")\n"
    "  --store DIR      the printer's store, kept (needed for printer.NAME choices; trvhost --store DIR)\n"
    "  --raw            writes the values as given, past the sheets' option constraints, and offers\n"
    "                   every value of the model (for testing: such settings no sheet makes)\n"
    "  --next OUT NAME=VALUE...  another DEVMODE, made after the one before as the same command with\n"
    "                   this OUT and these choices alone would make it (may be repeated); each message\n"
    "                   then names its OUT, a DEVMODE that fails ends with \"OUT: not written (status N)\",\n"
    "                   the others are still written, and the exit status is the first failure's\n"
    "  --show FILE      prints a DEVMODE's fields and settings, each setting with the NAME or key path\n"
    "                   that chooses it, and the page it makes\n"
    "  --code-pages ANSI,OEM  the machine's code pages (default: 1252,437), as trvhost and trvuihost take\n"
    "                   them: texts are written in them, and --show reads a DEVMODE's texts in them\n"
    "  --version        prints the driver's version\n"
    "  -h, --help       prints this help\n"
    "\nExit status: 0 written or shown, 1 the driver could not store the settings, 2 bad usage or a choice\n"
    "the model does not offer, 3 the driver or the printer could not be set up.\n";
// The UI library's resource module beside trvsettings, which holds the sheets' messages.
constexpr const char* kResourceModuleName = "TRVRES.DLL";
// Choices of this prefix are printer-wide.
constexpr const char* kPrinterPrefix = "printer.";
constexpr ULONG kEngineVersion = 0x00020000;

// The OUT and the choices of a --next.
struct NextOutput {
  std::string output;
  std::vector<std::string> choices;
  std::vector<std::string> printerChoices;  // without the prefix
};

struct Options {
  std::string dataFile;
  std::string fromFile;
  std::string printer = "Corvane 9100";
  std::string store;   // empty: a scratch folder for the run
  std::string output;  // empty: only printer-wide choices are stored
  std::string showFile;
  // The values as given, past the sheets' option constraints: for tests of what the driver does
  // with settings the sheets never make.
  bool raw = false;
  bool setCodePages = false;
  UINT ansiCodePage = 0;
  UINT oemCodePage = 0;
  std::vector<std::string> choices;
  std::vector<std::string> printerChoices;  // without the prefix
  std::vector<NextOutput> next;             // the --next ones, in order
  bool staleSwept = false;                  // what dead runs left is already removed
};

bool IsPrinterChoice(const std::string& arg) { return arg.rfind(kPrinterPrefix, 0) == 0; }

enum class Parsed { kRun, kHelp, kVersion, kBad };

// OUT and its choices, from the words of one DEVMODE; false (with the reason on stderr when it
// is not the usage) when they do not make one.
bool SplitOutput(const std::vector<std::string>& words, std::string* output, std::vector<std::string>* choices,
                 std::vector<std::string>* printerChoices) {
  if (words.empty()) return false;
  // The first word may already be a printer-wide choice: then no DEVMODE is made.
  size_t first = 0;
  if (!IsPrinterChoice(words[0])) *output = words[first++];
  // A forgotten OUT would make the first choice the file's name and leave it unused.
  if (output->find('=') != std::string::npos) {
    std::cerr << "trvsettings: OUT \"" << *output << "\" reads as a setting: name the DEVMODE file first, "
              << "as in trvsettings job.dm " << *output << "\n";
    return false;
  }
  for (size_t i = first; i < words.size(); ++i) {
    if (IsPrinterChoice(words[i])) {
      printerChoices->push_back(words[i].substr(std::string(kPrinterPrefix).size()));
    } else {
      choices->push_back(words[i]);
    }
  }
  return true;
}

Parsed ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  // The words after each --next.
  std::vector<std::vector<std::string>> next;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      // The offer the help shows is that of the printer these name, wherever they stand.
      for (int j = 1; j < argc; ++j) {
        const std::string other = argv[j];
        if (other == "--raw") options->raw = true;
        if (j + 1 < argc && other == "--data") options->dataFile = argv[j + 1];
        if (j + 1 < argc && other == "--store") options->store = argv[j + 1];
        if (j + 1 < argc && other == "--printer") options->printer = argv[j + 1];
      }
      return Parsed::kHelp;
    }
    if (arg == "--version") return Parsed::kVersion;
    if (arg == "--raw") {
      options->raw = true;
      continue;
    }
    if (arg == "--next") {
      next.emplace_back();
      continue;
    }
    if (arg == "--data" || arg == "--from" || arg == "--printer" || arg == "--show" || arg == "--store" ||
        arg == "--code-pages") {
      if (i + 1 >= argc) {
        std::cerr << "trvsettings: " << arg << " needs a value\n";
        return Parsed::kBad;
      }
      std::string value = argv[++i];
      if (arg == "--data") options->dataFile = value;
      if (arg == "--from") options->fromFile = value;
      if (arg == "--printer") options->printer = value;
      if (arg == "--printer" && value.empty()) {
        std::cerr << "trvsettings: --printer takes a name that is not empty\n";
        return Parsed::kBad;
      }
      if (arg == "--show") options->showFile = value;
      if (arg == "--code-pages") {
        if (!hostcodepages::Parse(value, &options->ansiCodePage, &options->oemCodePage)) {
          std::cerr << "trvsettings: --code-pages takes two code pages ANSI,OEM, as 1251,866\n";
          return Parsed::kBad;
        }
        options->setCodePages = true;
      }
      if (arg == "--store") {
        if (value.empty()) return Parsed::kBad;
        options->store = value;
      }
      continue;
    }
    // OUT never starts with a dash: "-h" as a file name is far likelier a mistyped option.
    if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "trvsettings: unknown option " << arg << "\n";
      return Parsed::kBad;
    }
    (next.empty() ? positional : next.back()).push_back(arg);
  }
  if (options->dataFile.empty()) options->dataFile = ProgramDirectory() + "/data/corvane9100.ddf";
  if (!options->showFile.empty()) {
    return positional.empty() && next.empty() && options->fromFile.empty() && options->store.empty() ? Parsed::kRun
                                                                                                     : Parsed::kBad;
  }
  if (!SplitOutput(positional, &options->output, &options->choices, &options->printerChoices)) return Parsed::kBad;
  if (options->output.empty() && (!options->choices.empty() || !options->fromFile.empty())) return Parsed::kBad;
  for (const std::vector<std::string>& words : next) {
    NextOutput output;
    // Each --next writes a DEVMODE; printer-wide choices alone are the first command's.
    if (words.empty() || IsPrinterChoice(words[0]) || options->output.empty()) {
      std::cerr << "trvsettings: --next names the OUT of another DEVMODE, after a first OUT\n";
      return Parsed::kBad;
    }
    if (!SplitOutput(words, &output.output, &output.choices, &output.printerChoices)) return Parsed::kBad;
    options->next.push_back(std::move(output));
  }
  return Parsed::kRun;
}

// The printer of the run in the host layer, as trvhost configures it, and the GDI device
// handle the driver server binds it with.
class HostPrinter {
 public:
  HostPrinter(const std::u16string& name, const std::string& dataFile, const std::string& store,
              const std::string& spoolFolder)
      : name_(name) {
    SpoolPrinterConfig config{name, kHostDriverName, kHostPortName, u"", Utf8ToUtf16(dataFile), store};
    config.spoolFolder = spoolFolder;
    if (!hoststore::OpenHostPrinter(config, &printer_, &problem_)) return;
    added_ = true;
    gdi_ = EngHostCreateDevice(printer_);
    if (!gdi_) problem_ = "cannot make a GDI device for the printer";
  }
  ~HostPrinter() {
    if (gdi_) EngHostDeleteDevice(gdi_);
    if (printer_) (void)Spooler::ClosePrinter(printer_);
    if (added_) (void)Spooler::RemovePrinter(name_);
  }
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;
  bool Ready() const { return printer_ && gdi_; }
  // Why the printer is not ready.
  const std::string& Problem() const { return problem_; }
  GPrinterIdentity* NewIdentity() const { return new GPrinterIdentity(printer_, RWWString(name_), gdi_); }
  HANDLE Handle() const { return printer_; }
  HDEV Device() const { return gdi_; }
  const std::u16string& Name() const { return name_; }

 private:
  std::u16string name_;
  bool added_ = false;
  HANDLE printer_ = nullptr;
  HDEV gdi_ = nullptr;
  std::string problem_;
};

// The rendering library's singletons for the run (the engine is linked in, not loaded).
class EnabledDriver {
 public:
  EnabledDriver() {
    DRVENABLEDATA data = {};
    enabled_ = DrvEnableDriver(kEngineVersion, sizeof data, &data) != FALSE;
  }
  ~EnabledDriver() {
    if (enabled_) DrvDisableDriver();
  }
  EnabledDriver(const EnabledDriver&) = delete;
  EnabledDriver& operator=(const EnabledDriver&) = delete;
  bool Enabled() const { return enabled_; }

 private:
  bool enabled_ = false;
};

// A device bound through the driver server for the run, released at the end.
class BoundDevice {
 public:
  explicit BoundDevice(GPrinterIdentity* identity) {
    GDriverServer* server = GDriverServer::Instance();
    device_ = server ? server->GetDevice(identity, &id_) : nullptr;
    if (!server) delete identity;
  }
  ~BoundDevice() {
    if (device_) GDriverServer::Instance()->ReleaseDevice(id_);
  }
  BoundDevice(const BoundDevice&) = delete;
  BoundDevice& operator=(const BoundDevice&) = delete;
  GPdlDevice* Device() const { return device_; }

 private:
  GPdlDevice* device_ = nullptr;
  uint32_t id_ = 0;
};

// Configures the printer with its store in `storeFolder`, enables the driver and calls `body`;
// 3 with the reason on stderr when the printer or the driver cannot be set up.
int WithPrinter(const Options& options, const std::string& storeFolder, const std::string& runFolder,
                const std::function<int(HostPrinter&)>& body) {
  HostPrinter printer(Utf8ToUtf16(options.printer), std::filesystem::absolute(options.dataFile).string(), storeFolder,
                      runFolder);
  if (!printer.Ready()) {
    std::cerr << "trvsettings: " << printer.Problem() << "\n";
    return 3;
  }
  EnabledDriver driver;
  if (!driver.Enabled()) {
    std::cerr << "trvsettings: cannot enable the driver for the printer " << options.printer << "\n";
    return 3;
  }
  return body(printer);
}

// The same with the store of --store DIR, else in a scratch folder of its own, for what only
// reads the printer.
int WithScratchPrinter(const Options& options, const std::function<int(HostPrinter&)>& body) {
  if (const std::string problem = hostfiles::DataFileProblem(options.dataFile); !problem.empty()) {
    std::cerr << "trvsettings: " << problem << "\n";
    return 3;
  }
  const runfiles::RunFolder run("trvsettings");
  const StoreFolder store(options.store, run.Path());
  if (run.Path().empty() || store.Path().empty()) {
    std::cerr << "trvsettings: " << (run.Path().empty() ? run.Error() : store.Error()) << "\n";
    return run.Path().empty() ? 3 : store.Status();
  }
  return WithPrinter(options, store.Path(), run.Path(), body);
}

// The help, with the settings and their values as the model offers them: the same offer that
// the choices are checked against.
int Help(Options options) {
  if (options.dataFile.empty()) options.dataFile = ProgramDirectory() + "/data/corvane9100.ddf";
  std::cout << kUsage << kOptionsHelp;
  std::string settings;
  const int status = WithScratchPrinter(options, [&](HostPrinter& printer) {
    BoundDevice bound(printer.NewIdentity());
    GDriverInstance* instance = dynamic_cast<GDriverInstance*>(bound.Device());
    if (!instance) return 3;
    JobOffer offer = ReadJobOffer(instance->GetPrinterAttributes(), instance->GetOSTrayMap());
    if (!options.raw) {
      // The printer's default job, with the printer-wide items its store holds.
      if (!instance->AttachDevMode(nullptr, 0)) return 3;
      std::unique_ptr<GAttributeComposite> jobSettings(instance->CreateJobSettings());
      OfferConfiguration(offer, instance->GetPrinterAttributes(), jobSettings.get());
      Win32HostAddModuleFolder(ProgramDirectory());
      if (jobSettings) offer.quickSets = QuickSetsOnSheets(*instance, *jobSettings, Utf8ToUtf16(kResourceModuleName));
    }
    settings = JobChoices(offer).Describe();
    return 0;
  });
  std::cout << "\nSettings NAME=VALUE, with what the model (" << options.dataFile << ") offers"
            << (options.raw ? "" : " with the printer's configuration (--store DIR: the one stored there)")
            << "; names and values in any case:\n";
  std::cout << (status == 0 ? settings : "  (the model could not be read: see above)\n");
  std::cout << "\nPrinter settings printer.NAME=VALUE, kept in the store of --store DIR:\n"
            << PrinterChoices::Describe();
  std::cout << "\nExample: trvsettings landscape.dm orientation=landscape paper=A4 copies=3\n";
  return 0;
}

// The page a DEVMODE makes, as the driver tells GDI when it makes a PDEV for it.
int ShowPage(const Options& options, std::vector<uint8_t> devMode) {
  return WithScratchPrinter(options, [&](HostPrinter& printer) {
    GDIINFO info = {};
    DEVINFO devInfo = {};
    std::u16string port = kHostPortName;
    std::u16string name = printer.Name();
    DHPDEV pdev = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(devMode.data()), &port[0], 0, nullptr, sizeof info,
                                reinterpret_cast<ULONG*>(&info), sizeof devInfo, &devInfo, printer.Device(), &name[0],
                                printer.Handle());
    if (!pdev) {
      std::cerr << "trvsettings: the driver makes no page of " << options.showFile << "\n";
      return 1;
    }
    std::cout << DescribePage(info, devMode.size() >= kDevModePaperEnd ? devMode.data() : nullptr);
    DrvDisablePDEV(pdev);
    return 0;
  });
}

int Show(const Options& options) {
  const std::string& path = options.showFile;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadFile(path, &bytes, &reason)) {
    std::cerr << "trvsettings: cannot read " << path << ": " << reason << "\n";
    return 2;
  }
  std::string error;
  if (!DescribeDevMode(bytes, std::cout, error, &JobChoices::NameAt)) {
    std::cerr << "trvsettings: " << path << ": " << error << "\n";
    return 2;
  }
  return ShowPage(options, bytes);
}

// The printer-wide items of the settings, with the printer choices applied to the printer
// options, written into the printer's data by the driver instance, 368 first and 365 last.
// Why the store folder cannot take a new store file ("": nothing the folder itself says).
std::string StoreFolderProblem(const std::string& folder) {
  if (access(folder.c_str(), W_OK) == 0) return std::string();
  return ": the store folder " + folder + " cannot be written: " + runfiles::ErrorText(errno);
}

// The names of the printer's quick sets, as the driver looks a chosen one up among them.
std::vector<std::string> QuickSetNames(GDriverInstance& instance) {
  std::vector<std::string> names;
  MPersistentObject* attributes = instance.GetPrinterAttributes();
  MPersistentObject* sets = attributes ? attributes->FindByKey(keys::printer::kQuickSets) : nullptr;
  std::unique_ptr<MPersistentIterator> entries(sets ? sets->CreateIterator() : nullptr);
  while (entries && entries->Next()) {
    const MPersistentObject* entry = entries->Current();
    const auto* label = entry ? DynCast<GStringAttribute>(entry->FindByKey(keys::printer::kQuickSetName)) : nullptr;
    if (label) names.push_back(label->GetValue().std());
  }
  return names;
}

using foldedtext::SameFoldedText;

int StorePrinterWide(GDriverInstance& instance, GAttributeComposite& settings, const PrinterChoices& choices,
                     const std::string& store) {
  MPersistentObject* options = settings.FindByKey(keys::settings::kPrinterOptions);
  if (!options) {
    std::cerr << "trvsettings: the printer's settings have no printer options (365)\n";
    return 1;
  }
  choices.Apply(*options);
  MPersistentObject* extensions = settings.FindByKey(keys::settings::kPrinterItem368);
  if (extensions) choices.ApplyExtension(*extensions);
  for (int32_t key :
       {keys::settings::kPrinterItem368, keys::settings::kStreamOptions, keys::settings::kPrinterOptions}) {
    const MPersistentObject* item = settings.FindByKey(key);
    if (!item || !instance.StoreObjectByKey(item)) {
      std::cerr << "trvsettings: item " << key << " cannot be stored in the printer's data" << StoreFolderProblem(store)
                << "\n";
      return 1;
    }
  }
  if (const std::string* quickSet = choices.QuickSet()) {
    // A name the printer has no quick set of would be stored and then do nothing at all.
    if (!quickSet->empty()) {
      std::vector<std::string> names = QuickSetNames(instance);
      if (std::find_if(names.begin(), names.end(),
                       [&](const std::string& name) { return SameFoldedText(name, *quickSet); }) == names.end()) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
        std::cerr << "trvsettings: the printer has no quick set \"" << *quickSet << "\"; its quick sets are "
                  << (list.empty() ? std::string("none") : list) << " (printer.quick-set= names none)\n";
        return 2;
      }
    }
    // New jobs take the settings of the printer's quick set named "Base"; "<none>" names none.
    RWWString name;
    GOSFactory* factory = GOSFactory::Instance();
    if (!NarrowToWide(quickSet->empty() ? "<none>" : quickSet->c_str(), name) || !factory ||
        !factory->SetPrinterDataString(&instance, RWWString(u"Base"), name)) {
      std::cerr << "trvsettings: the quick set cannot be stored in the printer's data" << StoreFolderProblem(store)
                << "\n";
      return 1;
    }
  }
  return 0;
}

// The job settings with the choices applied; printer-wide choices go into the printer's data,
// and with `devMode` the settings are stored by the driver instance and its DEVMODE is copied
// out into it.
int WriteSettings(GDriverInstance& instance, const std::vector<uint8_t>& from, const Options& options,
                  const std::string& storeFolder, std::vector<uint8_t>* devMode) {
  if (!instance.AttachDevMode(from.empty() ? nullptr : from.data(), from.size())) {
    std::cerr << "trvsettings: " << options.fromFile << " cannot be merged into the printer's settings\n";
    return 2;
  }
  std::unique_ptr<GAttributeComposite> settings(instance.CreateJobSettings());
  if (!settings) {
    std::cerr << "trvsettings: the printer has no job settings\n";
    return 1;
  }
  JobOffer offer = ReadJobOffer(instance.GetPrinterAttributes(), instance.GetOSTrayMap());
  if (!options.raw) OfferConfiguration(offer, instance.GetPrinterAttributes(), settings.get());
  JobChoices choices(offer);
  PrinterChoices printerChoices;
  std::string error;
  for (const std::string& choice : options.choices) {
    if (!choices.Add(choice, error)) {
      std::cerr << "trvsettings: " << error << "\n";
      return 2;
    }
  }
  for (const std::string& choice : options.printerChoices) {
    if (!printerChoices.Add(choice, error)) {
      std::cerr << "trvsettings: " << error << "\n";
      return 2;
    }
  }
  if (!choices.Complete(error)) {
    std::cerr << "trvsettings: " << error << "\n";
    return 2;
  }
  if (options.raw) {
    if (!choices.Apply(*settings, error)) {
      std::cerr << "trvsettings: " << error << "\n";
      return 2;
    }
  } else {
    // Modules load from the folders the host names only.
    Win32HostAddModuleFolder(ProgramDirectory());
    const SheetOutcome outcome =
        ResolveOnSheets(instance, *settings, offer, options.choices, Utf8ToUtf16(kResourceModuleName));
    for (const std::string& note : outcome.notes) std::cerr << "trvsettings: " << note << "\n";
    if (!outcome.refusal.empty() || !outcome.error.empty()) {
      std::cerr << "trvsettings: " << (outcome.refusal.empty() ? outcome.error : outcome.refusal) << "\n";
      return 2;
    }
  }
  if (!JobChoices::CheckHeldJob(*settings, error)) {
    std::cerr << "trvsettings: " << error << "\n";
    return 2;
  }
  if (!printerChoices.Empty()) {
    const int stored = StorePrinterWide(instance, *settings, printerChoices, storeFolder);
    if (stored != 0) return stored;
  }
  if (!devMode) return 0;
  GDriverDevMode* object = instance.GetDevMode();
  if (!instance.StoreSettingsInDevMode(settings.get(), 0) || !object) {
    std::cerr << "trvsettings: the settings do not fit in the DEVMODE\n";
    return 1;
  }
  devMode->assign(devmode::kTotalSize, 0);
  if (!object->CopyTo(devMode->data(), devMode->size())) {
    std::cerr << "trvsettings: the DEVMODE cannot be copied out\n";
    return 1;
  }
  // A DEVMODE cut to its public part (application flags ask for it) is written as it is.
  devMode->resize(size_t(devmode::GetLittle16(devMode->data(), devmode::kSize)) +
                  devmode::GetLittle16(devMode->data(), devmode::kDriverExtraAt));
  return 0;
}

int Run(const Options& options) {
  for (const std::string* input : {&options.fromFile, &options.dataFile}) {
    if (!options.output.empty() && !input->empty() && runfiles::SameFile(*input, options.output)) {
      std::cerr << "trvsettings: OUT " << options.output << " is the same file as " << *input << "; nothing written\n";
      return 2;
    }
  }
  std::vector<uint8_t> from;
  if (!options.fromFile.empty()) {
    std::string reason;
    if (!ReadFile(options.fromFile, &from, &reason)) {
      std::cerr << "trvsettings: cannot read " << options.fromFile << ": " << reason << "\n";
      return 2;
    }
    // The driver reads as many bytes as the DEVMODE's header declares.
    size_t declared = from.size() >= 72 ? size_t(devmode::GetLittle16(from.data(), devmode::kSize)) +
                                              devmode::GetLittle16(from.data(), devmode::kDriverExtraAt)
                                        : 0;
    if (declared < 72 || declared > from.size()) {
      std::cerr << "trvsettings: " << options.fromFile << " is not a whole DEVMODE\n";
      return 2;
    }
    // The driver replaces settings it cannot read with the printer's defaults without a word;
    // --show refuses them, and writing from them says so too.
    std::ostringstream ignored;
    std::string problem;
    if (!DescribeDevMode(from, ignored, problem)) {
      std::cerr << "trvsettings: warning: " << options.fromFile << ": " << problem
                << "; the printer's default settings stand in for it\n";
    }
  }
  if (const std::string problem = hostfiles::DataFileProblem(options.dataFile); !problem.empty()) {
    std::cerr << "trvsettings: " << problem << "\n";
    return 3;
  }
  if (!options.printerChoices.empty() && options.store.empty()) {
    std::cerr << "trvsettings: printer settings are kept in a printer's store: name it with --store DIR\n";
    return 2;
  }
  if (!options.staleSwept) runfiles::RemoveStaleRuns("trvsettings", options.output);
  const runfiles::RunFolder run("trvsettings");
  if (run.Path().empty()) {
    std::cerr << "trvsettings: " << run.Error() << "\n";
    return 3;
  }
  const StoreFolder store(options.store, run.Path());
  const std::string& storeFolder = store.Path();
  if (storeFolder.empty()) {
    std::cerr << "trvsettings: " << store.Error() << "\n";
    return store.Status();
  }
  std::unique_ptr<runfiles::PendingFile> output;
  if (!options.output.empty()) {
    output.reset(new runfiles::PendingFile(options.output, "trvsettings", run));
    if (!output->Ok()) {
      std::cerr << "trvsettings: " << output->Error() << "\n";
      return 2;
    }
  }
  std::vector<uint8_t> devMode;
  const int result = WithPrinter(options, storeFolder, run.Path(), [&](HostPrinter& printer) {
    BoundDevice bound(printer.NewIdentity());
    GDriverInstance* instance = dynamic_cast<GDriverInstance*>(bound.Device());
    if (!instance) {
      std::cerr << "trvsettings: the driver server binds no device to " << options.printer << "\n";
      return 3;
    }
    return WriteSettings(*instance, from, options, storeFolder, options.output.empty() ? nullptr : &devMode);
  });
  if (result != 0 || !output) return result;
  if (!output->Write(devMode.data(), devMode.size()) || !output->Commit()) {
    std::cerr << "trvsettings: " << output->Error() << "; " << options.output << " is left as it was\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the run opens anything: a descriptor OUT names must be one the caller gave.
  runfiles::NoteGivenDescriptors();
  Options options;
  const Parsed parsed = ParseOptions(argc, argv, &options);
  if (parsed == Parsed::kHelp) return Help(options);
  if (parsed == Parsed::kVersion) {
    std::cout << "trvsettings " << TRV_DRIVER_VERSION << "\n";
    return 0;
  }
  if (parsed == Parsed::kBad) {
    std::cerr << kUsage;
    return 2;
  }
  if (options.setCodePages && !EngHostSetCodePages(options.ansiCodePage, options.oemCodePage)) {
    std::cerr << "trvsettings: the code pages " << options.ansiCodePage << "," << options.oemCodePage
              << " cannot be converted\n";
    return 2;
  }
  if (!options.showFile.empty()) return Show(options);
  // What the driver tells the debugger (a --from DEVMODE's source, form or resolution it puts
  // another in place of) is shown as trvhost and trvuihost show it, with the same numbers, in
  // UTF-8 from the machine's code page the driver writes it in.
  EngHostSetDebugSink([](const char* text) {
    std::cerr << std::string("trvsettings: driver: ") + hostcodepages::AnsiToUtf8(text) << std::flush;
  });
  if (options.next.empty()) {
    const int result = Run(options);
    // Stopped while OUT waited for its reader: the scratch folder is gone by now, and the run ends
    // as the signal would.
    runfiles::RaiseCaughtInterrupt();
    return result;
  }
  // Each DEVMODE as its own command would make it, its messages naming its OUT.
  std::vector<NextOutput> outputs{NextOutput{options.output, options.choices, options.printerChoices}};
  outputs.insert(outputs.end(), options.next.begin(), options.next.end());
  std::vector<std::string> targets;
  for (const NextOutput& output : outputs) targets.push_back(output.output);
  runfiles::RemoveStaleRunsOnce("trvsettings", targets);
  int status = 0;
  for (const NextOutput& output : outputs) {
    Options one = options;
    one.next.clear();
    one.staleSwept = true;
    one.output = output.output;
    one.choices = output.choices;
    one.printerChoices = output.printerChoices;
    const int result = namedoutput::MakeNamedOutput("trvsettings: ", one.output, [&one] { return Run(one); });
    if (status == 0) status = result;
  }
  return status;
}
