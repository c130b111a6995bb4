// The device capabilities of the UI driver instance: one operation per capability index, read
// from the current DEVMODE, the printer attributes, the job settings, the media pool and the
// printer's forms.  Every output is written with memcpy, since applications hand in buffers of
// any alignment; a null output only asks for the count.
#include "ui/core/device_capabilities.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/display_string.h"
#include "engine/core/form_tray.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/osfactry.h"
#include "os/win32/basics.h"
#include "ui/core/display_string_loader.h"
#include "ui/core/resource_module.h"
#include "ui/core/ui_driver_instance.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace capabilities;

namespace {

constexpr int16_t kSmallestCustomMedia = 17385;
constexpr int16_t kLargestCustomMedia = 17384;
constexpr uint32_t kNoQualityResolutionsFlag = 0x20000000;
constexpr const char16_t* kFormSourceName = u"Form Select";
constexpr const char* kDriverFamily = "DIRAZ6";
constexpr const char* kHelpFile = "drvtips.hlp";
constexpr const char* kHelpMacro = "hints_system";

size_t IncomingSize(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
  return size_t(devmode::GetLittle16(bytes, devmode::kSize)) + devmode::GetLittle16(bytes, devmode::kDriverExtraAt);
}

// Copies the text into a field of `units` wide characters, zero-filled after it; a text that
// fills the field is cut and not terminated, as the name fields of these indices are.
void WriteWideField(uint8_t* at, const std::u16string& text, size_t units) {
  std::vector<char16_t> field(units, u'\0');
  std::copy_n(text.begin(), std::min(text.size(), units), field.begin());
  std::memcpy(at, field.data(), units * sizeof(char16_t));
}

void Write16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, sizeof value); }
void Write32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

int16_t PrinterValue(const GUIDriverInstance& instance, int32_t key, int16_t fallback) {
  return deviceutil::ValueOf(instance.GetPrinterAttributes(), key, fallback);
}

uint8_t* Bytes(PVOID output) { return static_cast<uint8_t*>(output); }

}  // namespace

// One capability operation: the instance, the output (may be null), the index asked.
struct GCapabilityQuery {
  GUIDriverInstance& instance;
  uint8_t* output;
  WORD index;

  const uint8_t* DevMode() const {
    const GDriverDevMode* devMode = instance.GetDevMode();
    return devMode ? devMode->GetBuffer() : nullptr;
  }
};

namespace {

using CapabilityOperation = DWORD (*)(GCapabilityQuery&);

DWORD AnswerFields(GCapabilityQuery& q) { return devmode::GetLittle32(q.DevMode(), devmode::kFields); }
DWORD AnswerSize(GCapabilityQuery& q) { return devmode::GetLittle16(q.DevMode(), devmode::kSize); }
DWORD AnswerVersion(GCapabilityQuery& q) { return devmode::GetLittle16(q.DevMode(), devmode::kSpecVersion); }
DWORD AnswerDriver(GCapabilityQuery& q) { return devmode::GetLittle16(q.DevMode(), devmode::kDriverVersionAt); }

DWORD AnswerExtra(GCapabilityQuery& q) {
  // An application that is handed public-only DEVMODEs must be told of no private part.
  if (q.instance.GetDevModeSize(0) == devmode::kPublicSize) return 0;
  return devmode::GetLittle16(q.DevMode(), devmode::kDriverExtraAt);
}

// The paper indices share the list; each hands out one of its columns.
DWORD AnswerPaperList(GCapabilityQuery& q) {
  const GPaperList& list = q.instance.BuildPaperList();
  if (list.Count() == 0) return kError;
  if (q.output) {
    switch (q.index) {
      case kPapers:
        std::memcpy(q.output, list.numbers.data(), list.numbers.size() * sizeof(uint16_t));
        break;
      case kPaperSize:
        std::memcpy(q.output, list.sizes.data(), list.sizes.size() * sizeof(int32_t));
        break;
      default:
        std::memcpy(q.output, list.names.data(), list.names.size() * sizeof(char16_t));
        break;
    }
  }
  return DWORD(list.Count());
}

struct SourceWalk {
  GCapabilityQuery* query;
  DWORD count;
};

// Each source is the Windows bin that the OS tray map gives its tray: the number an
// application puts into dmDefaultSource to choose it.
int WriteSource(MPersistentObject* item, GResourceMapping* mapping, void* user) {
  auto* walk = static_cast<SourceWalk*>(user);
  const GTray* tray = DynCast<GTray>(item);
  if (!tray) return 0;
  uint8_t* output = walk->query->output;
  if (output && walk->query->index == kBins) {
    uint16_t bin = uint16_t(mapping ? mapping->GetSourceId() : tray->GetId());
    Write16(output + walk->count * sizeof(uint16_t), bin);
  } else if (output) {
    RWWString name = GDisplayStringLoader(GetResourceModule()).GetText(tray->GetDisplayString());
    if (name.length() == 0) static_cast<void>(LoadResourceString(UINT(uint16_t(tray->GetId())), name));
    // A tray known only by its own name is still shown by it rather than as a blank entry.
    if (name.length() == 0) {
      std::u16string own;
      GOSFactory* factory = GOSFactory::Instance();
      const std::string& narrow = tray->GetName().std();
      if (factory && !narrow.empty() && factory->AnsiToWide(narrow.data(), narrow.size(), own)) name = RWWString(own);
    }
    WriteWideField(output + walk->count * kBinNameUnits * sizeof(char16_t), name.std(), kBinNameUnits);
  }
  ++walk->count;
  return 0;
}

DWORD AnswerSources(GCapabilityQuery& q) {
  RWWString path = q.instance.GetFileNameAttribute();
  if (path.isNull() || LoadResourceModule(path.data()) != 1) return kError;
  q.instance.RefreshJobSettings();
  DWORD answer = 0;
  if (q.instance.HasFormToTrayAssignments()) {
    // The trays follow the forms assigned to them: one source stands for them all.
    if (q.output && q.index == kBins) Write16(q.output, kFormSourceBin);
    if (q.output && q.index == kBinNames) WriteWideField(q.output, kFormSourceName, kBinNameUnits);
    answer = 1;
  } else {
    q.instance.LoadStoredObjects(nullptr);
    SourceWalk walk{&q, 0};
    q.instance.EnumSourceMedia(&WriteSource, &walk, 1, nullptr);
    answer = walk.count ? walk.count : kError;
  }
  static_cast<void>(FreeResourceModule());
  return answer;
}

DWORD AnswerExtent(GCapabilityQuery& q) {
  int16_t x = 0, y = 0;
  int32_t orientation = 0;
  q.instance.GetRequestGeometry(x, y, orientation);
  GMediaPool* pool = q.instance.GetMediaPool();
  int16_t id = q.index == kMinExtent ? kSmallestCustomMedia : kLargestCustomMedia;
  GMedia* media = pool ? pool->FindByPaperId(id, 0, uint16_t(x), uint16_t(y)) : nullptr;
  if (!media) return 0;
  INT width = MulDiv(media->GetPaperSize().x, 254, x);
  INT height = MulDiv(media->GetPaperSize().y, 254, y);
  if (width < 0 || height < 0) return 0;
  return (DWORD(uint16_t(height)) << 16) | uint16_t(width);
}

DWORD AnswerDuplex(GCapabilityQuery& q) {
  q.instance.RefreshJobSettings();
  GAttributeComposite* settings = q.instance.GetJobSettings();
  const MPersistentObject* options = settings ? settings->FindByKey(keys::settings::kPrinterOptions) : nullptr;
  if (deviceutil::ValueOf(options, keys::options::kDuplexUnit, 0) != 0) return 1;
  return deviceutil::ValueOf(options, keys::options::kManualDuplex, 0) != 0 ? 1 : 0;
}

DWORD AnswerResolutions(GCapabilityQuery& q) {
  MPersistentObject* attributes = q.instance.GetPrinterAttributes();
  MPersistentObject* list = attributes ? attributes->FindByKey(keys::printer::kResolutions) : nullptr;
  if (!list) return kError;
  bool refused = false;
  DWORD count = 0;
  int32_t previousX = 0, previousY = 0;
  deviceutil::ForEachChild(list, [&](MPersistentObject* entry) {
    int32_t x = deviceutil::ValueOf(entry, keys::resolution::kX, 0);
    int32_t y = deviceutil::ValueOf(entry, keys::resolution::kY, 0);
    if (entry->FindByKey(keys::resolution::kQuality)) {
      // Applications that know only plain resolutions must not be handed quality levels.
      if (q.instance.GetAppFlags() & kNoQualityResolutionsFlag) {
        refused = true;
        return false;
      }
      x = y = deviceutil::ValueOf(entry, keys::resolution::kQuality, 0);
    }
    if (count > 0 && x == previousX && y == previousY) return true;
    if (q.output) {
      Write32(q.output + count * 8, uint32_t(x));
      Write32(q.output + count * 8 + 4, uint32_t(y));
    }
    previousX = x;
    previousY = y;
    ++count;
    return true;
  });
  return refused ? kError : count;
}

// The driver names no files beside its own: no entries, and nothing written, since a caller sizes
// its buffer by the count answered without one.
DWORD AnswerFileDependencies(GCapabilityQuery&) { return 0; }

DWORD AnswerTrueType(GCapabilityQuery&) { return 0; }

DWORD AnswerOrientation(GCapabilityQuery& q) {
  q.instance.RefreshJobSettings();
  int16_t rotation = 0;
  if (!devmode::GetSetting(q.instance.GetJobSettings(), keys::document::kOrientation, rotation)) rotation = 0;
  return rotation == 270 || rotation == 180 ? 270 : 90;
}

DWORD AnswerCopies(GCapabilityQuery& q) {
  MPersistentObject* attributes = q.instance.GetPrinterAttributes();
  const auto* range = DynCast<GRangeAttribute>(attributes ? attributes->FindByKey(keys::printer::kMaxCopies) : nullptr);
  return range ? DWORD(range->GetMax()) : 0;
}

DWORD AnswerCollate(GCapabilityQuery& q) { return PrinterValue(q.instance, keys::options::kCollation, 0) == 1 ? 1 : 0; }

DWORD AnswerPrivateRecord(GCapabilityQuery& q) {
  if (!q.output) return kPrivateRecordSize;
  std::vector<uint8_t> record(kPrivateRecordSize, 0);
  Write16(record.data(), kPrivateRecordCode);
  std::memcpy(record.data() + kPrivateFamilyAt, kDriverFamily, std::strlen(kDriverFamily));
  std::memcpy(record.data() + kPrivateHelpFileAt, kHelpFile, std::strlen(kHelpFile));
  std::memcpy(record.data() + kPrivateHelpMacroAt, kHelpMacro, std::strlen(kHelpMacro));
  std::memcpy(q.output, record.data(), record.size());
  return kPrivateRecordSize;
}

DWORD AnswerColorDevice(GCapabilityQuery& q) {
  return PrinterValue(q.instance, keys::printer::kColorCapability, 0) == 1 ? 1 : 0;
}

// What the NT 4.0 build leaves unanswered.
#ifndef TRV_UI_NT40
DWORD AnswerNup(GCapabilityQuery& q) {
  static constexpr DWORD kNupChoices[] = {2, 4, 6, 9, 16};
  if (q.output) std::memcpy(q.output, kNupChoices, sizeof kNupChoices);
  return DWORD(sizeof kNupChoices / sizeof kNupChoices[0]);
}

DWORD AnswerStaple(GCapabilityQuery& q) { return PrinterValue(q.instance, keys::options::kStapler, 0) == 1 ? 1 : 0; }

DWORD AnswerPrinterMemory(GCapabilityQuery& q) {
  return DWORD(uint16_t(PrinterValue(q.instance, keys::printer::kMemoryKB, 0)));
}

DWORD AnswerPrintRate(GCapabilityQuery& q) {
  return DWORD(uint16_t(PrinterValue(q.instance, keys::printer::kPagesPerMinute, 0)));
}

DWORD AnswerPrintRateUnit(GCapabilityQuery&) { return 1; }  // pages per minute

DWORD AnswerPersonality(GCapabilityQuery& q) {
  if (!q.output) return 1;
  MPersistentObject* attributes = q.instance.GetPrinterAttributes();
  const auto* text =
      DynCast<GStringAttribute>(attributes ? attributes->FindByKey(keys::printer::kTechnology) : nullptr);
  std::u16string wide;
  // Widened character by character: the personality is a plain ASCII name.
  if (text) {
    for (char c : text->GetValue().std()) wide += char16_t(uint8_t(c));
  }
  WriteWideField(q.output, wide, kPersonalityUnits);
  return 1;
}

DWORD AnswerMediaReady(GCapabilityQuery& q) {
  if (!q.instance.HasFormToTrayAssignments()) return 0;
  return AnswerPaperList(q);
}
#endif

struct CapabilitySlot {
  WORD index;
  CapabilityOperation operation;
};

// The operations in the order of the instance's table; the NT 4.0 build's table ends after the
// colour device.  An index the table lacks is answered as an error.
constexpr CapabilitySlot kSlots[] = {
    {kBinNames, &AnswerSources},
    {kBins, &AnswerSources},
    {kCopies, &AnswerCopies},
    {kDriver, &AnswerDriver},
    {kDuplex, &AnswerDuplex},
    {kEnumResolutions, &AnswerResolutions},
    {kExtra, &AnswerExtra},
    {kFields, &AnswerFields},
    {kFileDependencies, &AnswerFileDependencies},
    {kMaxExtent, &AnswerExtent},
    {kMinExtent, &AnswerExtent},
    {kOrientation, &AnswerOrientation},
    {kPaperNames, &AnswerPaperList},
    {kPapers, &AnswerPaperList},
    {kPaperSize, &AnswerPaperList},
    {kSize, &AnswerSize},
    {kTrueType, &AnswerTrueType},
    {kVersion, &AnswerVersion},
    {kCollate, &AnswerCollate},
    {kPrivateRecord, &AnswerPrivateRecord},
    {kColorDevice, &AnswerColorDevice},
#ifndef TRV_UI_NT40
    {kNup, &AnswerNup},
    {kStaple, &AnswerStaple},
    {kPrinterMemory, &AnswerPrinterMemory},
    {kPrintRate, &AnswerPrintRate},
    {kPrintRatePpm, &AnswerPrintRate},
    {kPrintRateUnit, &AnswerPrintRateUnit},
    {kPersonality, &AnswerPersonality},
    {kMediaReady, &AnswerMediaReady},
#endif
};

}  // namespace

void GUIDriverInstance::RefreshJobSettings() {
  // A new DEVMODE object (or none yet) leaves the job settings of the previous one behind.
  if (GetJobSettings() && !(GetAttachState() & 1)) return;
  SetJobSettings(CreateJobSettings());
  paperListStale_ = 1;
}

int GUIDriverInstance::HasFormToTrayAssignments() {
  RefreshJobSettings();
  const auto* database =
      DynCast<GFormToTrayDatabase>(devmode::FindSetting(GetJobSettings(), keys::settings::kFormToTrayDatabase));
  return database && database->HasAssignments() ? 1 : 0;
}

const GPaperList& GUIDriverInstance::BuildPaperList() {
  RefreshJobSettings();
  if (!paperList_) paperList_.reset(new GPaperList);
  if (!paperListStale_ && paperList_->Count() > 0) return *paperList_;
  paperListStale_ = 0;
  GPaperList& list = *paperList_;
  list.Clear();

  int16_t x = 0, y = 0;
  int32_t orientation = 0;
  GetRequestGeometry(x, y, orientation);
  GAttributeComposite* settings = GetJobSettings();
  int16_t largePaperScaling = 0;
  // Scaling from large paper makes every form printable, whatever the printer's limits.
  int check =
      devmode::GetSetting(settings, keys::options::kLargePaperScaling, largePaperScaling) && largePaperScaling != 0 ? 0
                                                                                                                    : 1;
  std::vector<GFormRecord> forms;
  static_cast<void>(GetForms(forms));
  auto append = [&list](const std::u16string& name, uint16_t number, int32_t width, int32_t length) {
    size_t at = list.names.size();
    list.names.resize(at + kPaperNameUnits, u'\0');
    std::copy_n(name.begin(), std::min(name.size(), kPaperNameUnits), list.names.begin() + long(at));
    list.numbers.push_back(number);
    list.sizes.push_back(width);
    list.sizes.push_back(length);
  };
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!IsFormUsable(forms[i], int32_t(i), x, y, orientation, check)) continue;
    // Forms are kept in thousandths of a millimetre, the paper sizes in tenths.
    append(forms[i].name.std(), uint16_t(i + 1), forms[i].width / 100, forms[i].height / 100);
  }

  RWWString customName;
  RWWString path = GetFileNameAttribute();
  if (!path.isNull() && LoadResourceModule(path.data()) == 1) {
    static_cast<void>(LoadResourceString(kCustomSizeString, customName));
    static_cast<void>(FreeResourceModule());
  }
  int16_t width = 0, length = 0;
  if (!devmode::GetSetting(settings, keys::document::kCustomWidth, width)) width = 0;
  if (!devmode::GetSetting(settings, keys::document::kCustomLength, length)) length = 0;
  append(customName.std(), kCustomPaperNumber, width, length);
  return list;
}

DWORD GUIDriverInstance::DeviceCapabilities(HANDLE, LPWSTR, WORD index, PVOID output, DEVMODEW* devMode) {
  if (!AttachDevMode(devMode, IncomingSize(devMode)) || !GetDevMode()) return kError;
  GCapabilityQuery query{*this, Bytes(output), index};
  for (const CapabilitySlot& slot : kSlots) {
    if (slot.index == index) return slot.operation(query);
  }
  return kError;
}
