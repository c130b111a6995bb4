// The job-tracking plug-in's binding (announce, count pages, end or abort a job) and the
// mini-installer's (start it for a printer whose configuration was never discovered, stop it).
#include "ui/core/job_tracker.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/build_stamp.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device.h"
#include "engine/services/osfactry.h"
#include "os/kit/rwbyteorder.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kJobBlockKind = 4;
constexpr int32_t kJobBlockSetting = 291;       // in the job attributes (364)
constexpr int32_t kJobBlockPrinterValue = 434;  // in the printer attributes
constexpr const char16_t* kApplicationName = u"Application";
constexpr const char16_t* kPrintersKey = u"System\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr const char16_t* kPrinterDataKey = u"\\PrinterDriverData";
constexpr const char16_t* kDiscoveryValue = u"QxrdbUpdateRequest";
// This is the default handed to GetRegistryInt, so a result of 1000 reads as "value absent". A
// stored number other than 1000, 0 included, counts as present.
constexpr uint32_t kNoDiscoveryValue = 1000;
constexpr const char16_t* kMiniInstallerFile = u"TRVSETUP.DLL";

// Start and stop share this signature. The callers fill in either the handle or the name and pass
// null for the other.
typedef int32_t (*MiniInstallerProc)(HANDLE printer, const WCHAR* printerName, uint32_t flag);

// A null parent, a missing key and an item of another class all end in the fallback, so callers
// need no checks of their own.
int32_t ValueOr(const MPersistentObject* parent, int32_t key, int32_t fallback) {
  const auto* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : fallback;
}

// A file of the driver's directory: the directory, the factory's separator and the name.
std::u16string DriverFile(const std::u16string& name) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return std::u16string();
  const RWWString directory = factory->GetDriverDirectory();
  // An empty result tells the callers to give up. Passing on the bare file name instead would let
  // LoadLibraryW search its standard places for it.
  if (directory.isNull() || directory.std().empty()) return std::u16string();
  return directory.std() + factory->GetPathSeparator() + name;
}

template <class Proc>
Proc Resolve(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

}  // namespace

// The block is zeroed first, so bytes 14 to 27, which no store below touches, go out as zeros. All
// numbers are stored little-endian whatever the host.
void MakeJobBlock(const GDevice& device, const GAttributeComposite* settings, uint8_t (&block)[kJobBlockSize]) {
  std::memset(block, 0, sizeof block);
  uint32_t high = 0, low = 0;
  GetBuildStamp(&high, &low);
  // The first field is left open for the plug-in: it holds the block's size, as the page
  // block's first field does.
  byteorder::StoreLittle32(block, kJobBlockSize);
  byteorder::StoreLittle32(block + 4, kJobBlockKind);
  // Only the upper half of the high stamp word is stored: 0x00020005 gives 2.
  byteorder::StoreLittle16(block + 8, static_cast<uint16_t>(high >> 16));
  const MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr;
  byteorder::StoreLittle16(block + 10, static_cast<uint16_t>(ValueOr(job, kJobBlockSetting, 1)));
  byteorder::StoreLittle16(block + 12,
                           static_cast<uint16_t>(ValueOr(device.GetPrinterAttributes(), kJobBlockPrinterValue, 2)));
  byteorder::StoreLittle32(block + 28, low);
}

void MakePageBlock(uint8_t (&block)[kPageBlockSize]) {
  std::memset(block, 0, sizeof block);
  byteorder::StoreLittle32(block, kPageBlockSize);
}

int GJobTrackerModule::Load() {
  // Freeing first lets Load be called again without leaking a reference to the module loaded
  // before.
  Free();
  const std::u16string path = DriverFile(name_);
  if (path.empty()) return 0;
  module_ = LoadLibraryW(path.c_str());
  if (!module_) return 0;
  beginJob_ = Resolve<KsBeginJobProc>(module_, "ksBeginJob");
  beginJobEx_ = Resolve<KsBeginJobExProc>(module_, "ksBeginJobEx");
  endPage_ = Resolve<KsEndPageProc>(module_, "ksEndPage");
  endJob_ = Resolve<KsEndJobProc>(module_, "ksEndJob");
  // Either begin call will do, but both end calls are required. A module lacking one is unloaded
  // here, so a return of 0 leaves no handle or pointer behind.
  if ((beginJob_ || beginJobEx_) && endPage_ && endJob_) return 1;
  Free();
  return 0;
}

// The procedure pointers lead into the module's code and must go with it; a call through one after
// FreeLibrary would jump into unmapped memory.
void GJobTrackerModule::Free() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  beginJob_ = nullptr;
  beginJobEx_ = nullptr;
  endPage_ = nullptr;
  endJob_ = nullptr;
}

void GJobTracker::BeginJob(const GDevice& device, const GAttributeComposite* settings, const DOCINFOW* document) {
  // A job that never ended: its module goes without a word to the plug-in.
  module_.reset();
  // The module stays in a local owner until the plug-in has accepted the job. Each early return
  // below therefore unloads it and leaves module_ null, which turns CountPage and Finish into
  // no-ops.
  std::unique_ptr<GJobTrackerModule> module(new (std::nothrow) GJobTrackerModule(moduleName_));
  if (!module) return;
  MakeJobBlock(device, settings, module->jobBlock_);
  std::u16string output;
  // An output named by the document wins over the device's port; with neither, the plug-in gets an
  // empty string, not null.
  if (document && document->lpszOutput && document->lpszOutput[0]) {
    output = document->lpszOutput;
  } else if (!device.GetPortName().isNull()) {
    output = device.GetPortName().std();
  }
  const std::u16string name = document && document->lpszDocName ? document->lpszDocName : u"";
  const std::u16string printer = device.GetPrinterName().isNull() ? u"" : device.GetPrinterName().std();
  if (!module->Load()) return;
  if (module->beginJobEx_) {
    module->cookie_ = module->beginJobEx_(kApplicationName, name.c_str(), printer.c_str(), output.c_str(),
                                          output.c_str(), module->jobBlock_);
  } else {
    module->cookie_ = module->beginJob_(name.c_str(), output.c_str(), output.c_str(), module->jobBlock_);
  }
  // A zero cookie means there is no job to count or end, so the module is dropped without calling
  // "ksEndJob".
  if (module->cookie_ == 0) return;
  module_ = std::move(module);
}

void GJobTracker::CountPage() {
  if (!module_ || module_->cookie_ == 0 || !module_->endPage_) return;
  uint8_t page[kPageBlockSize];
  MakePageBlock(page);
  static_cast<void>(module_->endPage_(page, module_->cookie_, page));
}

// EndJob passes 1 and AbortJob 0. The module is released in both cases, so a second call finds
// module_ null and does nothing.
void GJobTracker::Finish(uint32_t completed) {
  if (module_ && module_->cookie_ != 0 && module_->endJob_) {
    static_cast<void>(module_->endJob_(module_->cookie_, completed));
    module_->cookie_ = 0;
  }
  module_.reset();
}

GPrinterModuleLoader::~GPrinterModuleLoader() = default;

GMiniInstaller::GMiniInstaller(const std::u16string& printerName, HANDLE printer)
    : printerName_(printerName), printer_(printer), modulePath_(DriverFile(kMiniInstallerFile)) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || modulePath_.empty()) return;
  // For a printer called "Office" the key ends in "\Printers\Office", and the discovery value is
  // read from its "PrinterDriverData" subkey.
  const std::u16string key = kPrintersKey + printerName_;
  if (!factory->RegistryKeyExists(RWWString(key))) return;
  if (factory->GetRegistryInt(RWWString(key + kPrinterDataKey), RWWString(kDiscoveryValue), kNoDiscoveryValue) !=
      kNoDiscoveryValue) {
    return;
  }
  module_ = LoadLibraryW(modulePath_.c_str());
  if (!module_) return;
  // During construction the virtual call resolves to this class's own Start, which needs module_
  // and printerName_ to be set already.
  const int32_t started = Start();
  if (started == 0 || started == 1) {
    loaded_ = true;
  } else {
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

GMiniInstaller::~GMiniInstaller() { Stop(); }

int32_t GMiniInstaller::Start() {
  auto start = module_ ? Resolve<MiniInstallerProc>(module_, "InitializeMiniInstaller") : nullptr;
  // A module without the entry point yields -1, which the constructor treats like any failed start
  // and answers by unloading it.
  if (!start) return -1;
  return printer_ ? start(printer_, nullptr, 1) : start(nullptr, printerName_.c_str(), 1);
}

void GMiniInstaller::Stop() {
  // loaded_ is set only after an accepted start, so a module that refused is not told to stop, and
  // the destructor does nothing after an explicit Stop.
  if (!loaded_) return;
  if (auto stop = Resolve<MiniInstallerProc>(module_, "KillMiniInstaller")) {
    static_cast<void>(printer_ ? stop(printer_, nullptr, 1) : stop(nullptr, printerName_.c_str(), 1));
  }
  FreeLibrary(module_);
  module_ = nullptr;
  loaded_ = false;
}
