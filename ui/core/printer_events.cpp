// The spooler's calls about a printer rather than a document: its events (installation,
// connections, cache refreshes), the upgrade of the driver and the question whether a job's
// DEVMODE can print.  Each operation opens what it needs into the caller's handle and puts the
// handle it found back before returning, since the driver server keeps the instance for later
// requests.
#include "ui/core/printer_events.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/core/media.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/osfactry.h"
#include "os/spooler/spool_forms.h"
#include "os/win32/basics.h"
#include "os/win32/clock.h"
#include "os/win32/files.h"
#include "os/win32/winspool.h"
#include "ui/core/caller_handle_swap.h"
#include "ui/core/default_watermarks.h"
#include "ui/core/printer_forms.h"
#include "ui/core/resource_module.h"
#include "ui/core/ui_driver_instance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr INT kEventAddConnection = 1;
constexpr INT kEventDeleteConnection = 2;
constexpr INT kEventInitialize = 3;
constexpr INT kEventDelete = 4;
constexpr INT kEventCacheRefresh = 5;
constexpr INT kEventCacheDelete = 6;

constexpr DWORD kInstallWaitMs = 3000;
constexpr DWORD kInvalidParameter = 87;
constexpr int kFirstFontDimm = 6;
constexpr int kLastFontDimm = 9;
constexpr int16_t kDefaultShade = 224;
constexpr int32_t kMinimumCustomPaperCode = 16384;
constexpr const char16_t* kServerDriverFolder = u"\\print$\\w32x86\\2\\";
constexpr const char16_t* kQuickSetPoolName = u"QuicksetPool";

// Messages of the print query, by the DEVMODE check's failing fields.
constexpr UINT kInvalidDevModeString = 12001;
constexpr UINT kInvalidResolutionString = 12002;
constexpr UINT kPaperSizeString = 12003;
constexpr UINT kTrayString = 12004;
constexpr UINT kDuplexString = 12005;
constexpr UINT kCollateString = 12006;
constexpr DWORD kErrorSizeMask = 0x7FFFFFFF;

size_t IncomingSize(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
  return size_t(devmode::GetLittle16(bytes, devmode::kSize)) + devmode::GetLittle16(bytes, devmode::kDriverExtraAt);
}

// Holds the instance's resource module for one operation.
class ResourceModuleUse {
 public:
  explicit ResourceModuleUse(GDevice& device) {
    RWWString path = device.GetFileNameAttribute();
    loaded_ = !path.isNull() && LoadResourceModule(path.data()) == 1;
  }
  ~ResourceModuleUse() {
    if (loaded_) static_cast<void>(FreeResourceModule());
  }
  ResourceModuleUse(const ResourceModuleUse&) = delete;
  ResourceModuleUse& operator=(const ResourceModuleUse&) = delete;
  bool Loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

bool MatchesOwnForm(const std::vector<GFormRecord>& forms, const GMedia& media) {
  return std::any_of(forms.begin(), forms.end(), [&](const GFormRecord& form) {
    return !form.IsBuiltIn() && GDriverInstance::FormMatchesMedia(form, media);
  });
}

bool MatchesOwnForm(const std::vector<GFormRecord>& forms, const GCustomMediaSize& size) {
  GUnitSize micrometres = size.GetSizeInUnit(kMediaUnitMicrometre);
  return std::any_of(forms.begin(), forms.end(), [&](const GFormRecord& form) {
    return !form.IsBuiltIn() && std::abs(form.width - int32_t(micrometres.width)) <= kFormMatchTolerance &&
           std::abs(form.height - int32_t(micrometres.height)) <= kFormMatchTolerance;
  });
}

struct MediaPublishing {
  HANDLE printer;
  const std::vector<GFormRecord>* forms;
  int added;
};

int PublishMedium(MPersistentObject* item, GResourceMapping*, void* user) {
  auto* publishing = static_cast<MediaPublishing*>(user);
  const GMedia* media = DynCast<GMedia>(item);
  // Custom sizes are the user's forms already, or limits that no form stands for.
  if (!media || media->GetPaperId() >= kMinimumCustomPaperCode || media->GetPaperId() < 0) return 0;
  if (MatchesOwnForm(*publishing->forms, *media)) return 0;
  RWWString name;
  if (LoadResourceString(UINT(media->GetPaperId()), name) == 0) return 0;
  if (WriteMediaForm(publishing->printer, *media, name, 0)) publishing->added = 1;
  return 0;
}

// The base name of a host path: what follows its last separator.
std::u16string BaseName(const std::u16string& path, char16_t separator) {
  size_t cut = path.rfind(separator);
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

}  // namespace

UINT QueryPrintMessageId(uint32_t failing) {
  switch (failing) {
    case 2:
    case 4:
    case 8:
    case 12:
    case 0x10000:
      return kPaperSizeString;
    case 0x200:
      return kTrayString;
    case 0x400:
    case 0x2000:
    case 0x2400:
      return kInvalidResolutionString;
    case 0x1000:
      return kDuplexString;
    case 0x8000:
      return kCollateString;
    default:
      return kInvalidDevModeString;
  }
}

BOOL GUIDriverInstance::PrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  switch (event) {
    case kEventAddConnection:
    case kEventCacheRefresh:
      return CopyFontListsToServer(printerName);
    case kEventDeleteConnection:
    case kEventDelete:
    case kEventCacheDelete:
      return TRUE;
    case kEventInitialize:
      return OnPrinterInitialize(printerName);
    default:
      return FALSE;
  }
}

BOOL GUIDriverInstance::OnPrinterInitialize(LPCWSTR printerName) {
  HANDLE opened = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!printerName || !OpenPrinterW(printerName, &opened, &defaults)) return FALSE;
  BOOL result = FALSE;
  {
    GCallerHandleSwap swap(callerPrinter_, opened);
    InstallPresetFontList();
    if (AttachDevMode(nullptr, 0)) {
      SetJobSettings(CreateJobSettings());
      paperListStale_ = 1;
      static_cast<void>(CreateDefaultWatermarks());
      // The mini-installer (when the driver folder holds one) runs for the rest of the
      // installation, for a printer whose configuration was never asked of the agent.
      const std::unique_ptr<GMiniInstaller> installer(new GMiniInstaller(std::u16string(printerName), opened));
      GAttributeComposite* settings = GetJobSettings();
      const MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr;
      if (deviceutil::ValueOf(job, keys::pages::kAskDiscoveryAtInstall, 0) == 1) {
        // Whatever the discovery brings is in the settings stored below; a printer that does
        // not answer keeps the model's configuration.
        static_cast<void>(UpdateFromConfiguration(0));
      }
      static_cast<void>(StoreSettingsInDevMode(GetJobSettings(), 1));
      static_cast<void>(PublishForms());
      result = TRUE;
    }
  }
  // The spooler finishes its own part of the installation meanwhile.
  Sleep(kInstallWaitMs);
  return result;
}

void GUIDriverInstance::InstallPresetFontList() {
  MPersistentObject* attributes = GetPrinterAttributes();
  const auto* preset =
      DynCast<GStringAttribute>(attributes ? attributes->FindByKey(keys::ui::kPresetFontList) : nullptr);
  if (!preset || preset->GetValue().length() == 0) return;
  if (deviceutil::ValueOf(attributes, keys::options::kFontDimm, 0) != 0)
    static_cast<void>(SetMassStorageFontsEnabled(1, this));
  GOSFactory* factory = GOSFactory::Instance();
  std::u16string name;
  const std::string& narrow = preset->GetValue().std();
  if (!factory || !factory->AnsiToWide(narrow.data(), narrow.size(), name)) return;
  static_cast<void>(SetMassStorageFontListName(this, kFirstFontDimm, RWWString(name)));
}

int GUIDriverInstance::CreateDefaultWatermarks() {
  GAttributeComposite* settings = GetJobSettings();
  MPersistentObject* options = settings ? settings->FindByKey(keys::settings::kStreamOptions) : nullptr;
  MPersistentObject* list = options ? options->FindByKey(keys::streamoptions::kWatermarks) : nullptr;
  if (options && !list) {
    list = new GAttributeComposite(keys::streamoptions::kWatermarks);
    options->AddChild(list);
  }
  if (!list || list->GetCount() > 0) return 0;
  ResourceModuleUse module(*this);
  if (!module.Loaded()) return 0;
  int16_t shade = 0;
  if (!devmode::GetSetting(settings, keys::pages::kWatermarkShade, shade)) shade = kDefaultShade;
  return AppendDefaultWatermarks(*list, shade) > 0 ? 1 : 0;
}

int GUIDriverInstance::PublishForms() {
  HANDLE printer = GetPrinterHandle();
  std::vector<GFormRecord> forms;
  static_cast<void>(GetForms(forms));
  int16_t x = 0, y = 0;
  int32_t orientation = 0;
  GetRequestGeometry(x, y, orientation);
  MediaPublishing publishing{printer, &forms, 0};
  {
    ResourceModuleUse module(*this);
    if (module.Loaded())
      static_cast<void>(EnumMedia(&PublishMedium, &publishing, orientation, uint16_t(x), 0, 1, nullptr));
  }
  MPersistentObject* attributes = GetPrinterAttributes();
  MPersistentObject* defaults = attributes ? attributes->FindByKey(keys::settings::kPrinterDefaults) : nullptr;
  MPersistentObject* sizes = defaults ? defaults->FindByKey(keys::settings::kCustomSizes) : nullptr;
  deviceutil::ForEachChild(sizes, [&](MPersistentObject* child) {
    const auto* size = DynCast<GCustomMediaSize>(child);
    if (size && !MatchesOwnForm(forms, *size) && WritePrinterForm(printer, *size, FORM_PRINTER, 0))
      publishing.added = 1;
    return true;
  });
  return publishing.added;
}

BOOL GUIDriverInstance::CopyFontListsToServer(LPCWSTR printerName) {
  HANDLE opened = nullptr;
  if (GetPrinterName().isNull() || !OpenPrinterW(GetPrinterName().data(), &opened, nullptr)) return FALSE;
  GCallerHandleSwap swap(callerPrinter_, opened);
  std::u16string server = printerName ? std::u16string(printerName) : std::u16string();
  size_t cut = server.rfind(u'\\');
  // A local printer's name has no server part: nothing to copy from.
  if (cut == std::u16string::npos || cut == 0) return TRUE;
  server.erase(cut);
  server += kServerDriverFolder;

  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return TRUE;
  const char16_t separator = factory->GetPathSeparator();
  const std::u16string directory = factory->GetDriverDirectory().std();
  for (int slot = 0; slot < kMassStorageDeviceCount; ++slot) {
    std::u16string local = GetMassStorageFontListPath(this, slot).std();
    if (local.empty() || directory.empty()) continue;
    // The stored names come from the print server: a name may only ever replace a list file in
    // the driver folder, never any other file of this computer.
    if (local.find(u"..") != std::u16string::npos) continue;
    if (local.size() <= directory.size() + 1 || local.compare(0, directory.size(), directory) != 0 ||
        local[directory.size()] != separator || local.find(separator, directory.size() + 1) != std::u16string::npos)
      continue;
    std::u16string name = BaseName(local, separator);
    std::u16string target = directory + separator + name;
    static_cast<void>(CopyFileW((server + name).c_str(), target.c_str(), FALSE));
  }
  return TRUE;
}

BOOL GUIDriverInstance::UpgradePrinter(DWORD level, LPBYTE info) {
  // The spooler names the printer without a handle: the earlier version's data is read and
  // converted, and the new default written, over a handle opened for the upgrade.
  HANDLE opened = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (GetPrinterName().isNull() || !OpenPrinterW(GetPrinterName().data(), &opened, &defaults)) opened = nullptr;
  std::unique_ptr<GCallerHandleSwap> swap(opened ? new GCallerHandleSwap(callerPrinter_, opened) : nullptr);
  bool loaded = LoadObjectByNumber(keys::settings::kPrinterOptions) == 1;
  if (loaded) {
    // An earlier version kept one bit per font DIMM, set when the DIMM was off; a DIMM that was
    // on counts as holding its list now.  Those bits are then cleared, since in today's value
    // they are the states of two other devices.
    uint32_t old = GetDisabledMSDs(this);
    for (int slot = kFirstFontDimm; slot <= kLastFontDimm; ++slot) {
      if (!(old & (1u << slot))) static_cast<void>(SetMassStorageDeviceState(this, slot, kMassStorageListInUse));
    }
    uint32_t oldBits = ((1u << (kLastFontDimm + 1)) - 1) & ~((1u << kFirstFontDimm) - 1);
    static_cast<void>(SetDisabledMSDs(this, GetDisabledMSDs(this) & ~oldBits));
    if (LoadObjectByNumber(keys::settings::kStreamOptions) != 1) loaded = false;
    if (LoadObjectByNumber(keys::settings::kPrinterItem368) != 1) loaded = false;
    static_cast<void>(LoadObjectByName(RWWString(kQuickSetPoolName)));
  }
  if (level != 1 || !info || !opened) {
    swap.reset();
    SetLastError(kInvalidParameter);
    return FALSE;
  }
  DropDevMode();
  static_cast<void>(AttachDevMode(nullptr, 0));
  SetJobSettings(nullptr);
  paperListStale_ = 1;
  GDriverDevMode* devMode = GetDevMode();
  if (!devMode) return FALSE;
  if (devMode->IsPrinterDefault() || loaded) return TRUE;

  // The printer's default DEVMODE is not one of ours: the defaults, with what the old one
  // said in its public fields, become the printer's default.
  std::unique_ptr<GAttributeComposite> settings(CreateDefaultSettings());
  if (settings) static_cast<void>(StoreSettingsInDevMode(settings.get(), 1));
  DWORD needed = 0;
  GetPrinterW(opened, 2, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> memory(needed);
    PRINTER_INFO_2W printer2;
    if (GetPrinterW(opened, 2, memory.data(), needed, &needed)) {
      std::memcpy(&printer2, memory.data(), sizeof printer2);
      const auto* bytes = reinterpret_cast<const uint8_t*>(printer2.pDevMode);
      // Never read past the memory the spooler filled.
      if (bytes && bytes >= memory.data() && bytes < memory.data() + memory.size()) {
        size_t available = size_t(memory.data() + memory.size() - bytes);
        static_cast<void>(devMode->LoadFromDevMode(bytes, std::min(IncomingSize(printer2.pDevMode), available)));
      }
    }
  }
  return PublishDevMode();
}

BOOL GUIDriverInstance::QueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info || info->cbSize != sizeof(DEVQUERYPRINT_INFO) || info->Level != 1 || !info->hPrinter) return FALSE;
  if (!info->pDevMode) return TRUE;
  if (!AttachDevMode(nullptr, 0)) return FALSE;
  RefreshJobSettings();
  if (!GetJobSettings() || !GetDevMode()) return FALSE;
  LoadStoredObjects(nullptr);
  uint32_t failing = 0;
  if (GetDevMode()->Validate(info->pDevMode, IncomingSize(info->pDevMode), 0, failing)) return TRUE;

  RWWString message;
  {
    ResourceModuleUse module(*this);
    if (module.Loaded()) static_cast<void>(LoadResourceString(QueryPrintMessageId(failing), message));
  }
  const DWORD room = info->cchErrorStr & kErrorSizeMask;
  if (message.length() > 0) {
    // The caller's count includes the terminating NUL: a buffer of one character holds the
    // terminator alone, one of none gets nothing.
    if (room >= 1 && info->pszErrorStr) {
      size_t copied = std::min<size_t>(message.length(), room - 1);
      std::copy_n(message.data(), copied, info->pszErrorStr);
      info->pszErrorStr[copied] = u'\0';
    }
    info->cchNeeded = DWORD(message.length() + 1);
  } else if (room >= 2 && info->pszErrorStr) {
    info->pszErrorStr[0] = u'\0';
    info->cchNeeded = 2;
  }
  return FALSE;
}
