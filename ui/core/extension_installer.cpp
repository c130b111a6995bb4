// Installing and removing driver extensions in the UI library, and the merge of their trays and
// bins into the printer's stored paper-handling set-up.
#include "ui/core/extension_installer.h"

#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/class_ids.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/extension_units.h"
#include "engine/core/peripheral.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device.h"
#include "engine/devices/device_help.h"
#include "engine/services/osfactry.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using deviceutil::DeleteUnheld;
using deviceutil::ForEachChild;

namespace {

namespace ext = keys::extension;

// Tray and bin ids an extension's entries take, and the last of them that the maps name.
constexpr int kTrayIdBase = 28;
constexpr int kLastMappedTrayId = 47;
constexpr int kBinIdBase = 41;
constexpr int kLastNamedBinId = 59;
// The OS tray map's datum and source id of extension tray t are t + 10550 and t + 284.
constexpr int kTrayDatumBase = 10550;
constexpr int kTraySourceBase = 284;
constexpr size_t kLongestName = 29;

GUIExtensionInstaller theInstaller;

// The UI library installs extensions itself; the rendering library keeps the table's default.
struct InstallerRegistration {
  InstallerRegistration() { GExtensionTable::SetInstaller(&theInstaller); }
  ~InstallerRegistration() { GExtensionTable::SetInstaller(nullptr); }
} registration;

std::string TextOf(const MPersistentObject* element, int32_t key) {
  const GStringAttribute* text = element ? DynCast<GStringAttribute>(element->FindByKey(key)) : nullptr;
  return text ? text->GetValue().std() : std::string();
}

std::vector<MPersistentObject*> ElementsOf(const MPersistentObject* list) {
  std::vector<MPersistentObject*> elements;
  ForEachChild(list, [&](MPersistentObject* child) {
    if (child->IsComposite()) elements.push_back(child);
    return true;
  });
  return elements;
}

// The list under the key in the item, made when missing; a lone placeholder element is replaced
// by an empty list.
MPersistentObject* ListIn(MPersistentObject& item, int32_t key) {
  MPersistentObject* list = item.FindByKey(key);
  if (list && !IsExtensionPlaceholderList(list)) return list;
  if (list) DeleteUnheld(item.RemoveDescendant(list));
  list = new GAttributeComposite(key);
  item.AddChild(list);
  return list;
}

// The item of the settings, made when missing.
MPersistentObject* ItemIn(GAttributeComposite& settings, int32_t key) {
  MPersistentObject* item = settings.FindByKey(key);
  if (item) return item;
  item = new GAttributeComposite(key);
  settings.AddChild(item);
  return item;
}

void SetIndex(MPersistentObject& element, int index) {
  if (GValueAttribute* value = DynCast<GValueAttribute>(element.FindByKey(ext::kIndex))) {
    value->SetValue(static_cast<int16_t>(index));
    return;
  }
  element.AddChild(new GValueAttribute(static_cast<int16_t>(index), ext::kIndex));
}

// Takes the elements of the index out of the list and moves the later ones up by one.
void RemoveIndex(MPersistentObject& list, int index) {
  for (MPersistentObject* element : ElementsOf(&list)) {
    const int at = ExtensionIndexOf(element);
    if (at == index) {
      DeleteUnheld(list.RemoveDescendant(element));
    } else if (at > index) {
      SetIndex(*element, at - 1);
    }
  }
}

GAttributeComposite* NewListElement(const GExtensionRecord& record, int index) {
  GAttributeComposite* element = new GAttributeComposite(0);
  element->AddChild(new GStringAttribute(record.name, ext::kName));
  element->AddChild(new GStringAttribute(record.identifier, ext::kIdentifier));
  element->AddChild(new GStringAttribute(record.version, kExtensionTextBKey));
  element->AddChild(new GStringAttribute(record.uiModuleName, kExtensionUIModuleKey));
  element->AddChild(new GStringAttribute(record.moduleName, kExtensionModuleKey));
  element->AddChild(new GStringAttribute(record.support, kExtensionTextDKey));
  element->AddChild(new GStringAttribute(record.note, kExtensionTextEKey));
  element->AddChild(new GValueAttribute(static_cast<int16_t>(record.flags), kExtensionFlagsKey));
  element->AddChild(new GValueAttribute(static_cast<int16_t>(index), ext::kIndex));
  return element;
}

bool RecordComplete(const GExtensionRecord& record) {
  for (const char* text :
       {record.name, record.identifier, record.version, record.uiModuleName, record.support, record.note}) {
    if (!*text) return false;
  }
  return !(record.flags & kExtensionFlagRenderModule) || *record.moduleName;
}

// One group of an extension's tray or bin list: its name and its entries.
template <class Entry>
struct Group {
  const char* name;
  std::vector<const Entry*> entries;
};

// Walks a list laid out as group record, its entries, next group record and so on.
template <class GroupRecord, class Entry>
std::vector<Group<Entry>> ReadGroups(const void* list, uint16_t groupCount) {
  std::vector<Group<Entry>> groups;
  const unsigned char* at = static_cast<const unsigned char*>(list);
  for (uint16_t g = 0; at && g < groupCount; ++g) {
    const GroupRecord* record = reinterpret_cast<const GroupRecord*>(at);
    at += sizeof(GroupRecord);
    Group<Entry> group{record->name ? record->name : "", {}};
    for (uint16_t e = 0; e < record->count; ++e, at += sizeof(Entry)) {
      group.entries.push_back(reinterpret_cast<const Entry*>(at));
    }
    groups.push_back(group);
  }
  return groups;
}

typedef std::vector<Group<GExtensionTrayEntry>> TrayGroups;
typedef std::vector<Group<GExtensionBinEntry>> BinGroups;

// The lists the record's flags declare, asked of the extension; status 1 when a declared list's
// call is missing.  A call that fails gives no list.
struct PaperLists {
  int trayStatus = 0;
  int binStatus = 0;
  bool traysCame = false;
  bool binsCame = false;
  TrayGroups trays;
  BinGroups bins;

  PaperLists(const GExtensionInstallInterface& calls, const GExtensionRecord& record, uint16_t pdlKind) {
    if (record.flags & kExtensionFlagTrays) {
      const void* list = nullptr;
      uint16_t count = 0;
      if (!calls.getTrays) {
        trayStatus = kExtensionMissing;
      } else if (calls.getTrays(&list, &count, pdlKind) == 0 && list) {
        trays = ReadGroups<GExtensionTrayGroup, GExtensionTrayEntry>(list, count);
        traysCame = true;
      }
    }
    if (record.flags & kExtensionFlagBins) {
      const void* list = nullptr;
      uint16_t count = 0;
      if (!calls.getBins) {
        binStatus = kExtensionMissing;
      } else if (calls.getBins(&list, &count, pdlKind) == 0 && list) {
        bins = ReadGroups<GExtensionBinGroup, GExtensionBinEntry>(list, count);
        binsCame = true;
      }
    }
  }

  // With both lists declared the tray status unless it is 0, else the bin status.
  int Status(const GExtensionRecord& record) const {
    const bool both = (record.flags & kExtensionFlagTrays) && (record.flags & kExtensionFlagBins);
    if (both) return trayStatus ? trayStatus : binStatus;
    if (record.flags & kExtensionFlagTrays) return trayStatus;
    if (record.flags & kExtensionFlagBins) return binStatus;
    return 0;
  }
  const char* FirstTrayName() const { return trays.empty() ? nullptr : trays.front().name; }
  const char* FirstBinName() const { return bins.empty() ? nullptr : bins.front().name; }
};

GResourceMappingList* CopyMappings(const GResourceMappingList& list) {
  GResourceMappingList* copy = new GResourceMappingList(list.GetKey());
  ForEachChild(&list, [&](MPersistentObject* child) {
    if (const GResourceMapping* mapping = DynCast<GResourceMapping>(child)) {
      GResourceMapping* own = new GResourceMapping(*mapping);
      if (!copy->AddMapping(own)) delete own;
    }
    return true;
  });
  return copy;
}

// The printer's stored paper-handling set-up, each piece a copy owned here: what printer data
// holds, else the data file's own.
struct PaperSetUp {
  std::unique_ptr<MPersistentObject> pool;
  std::unique_ptr<GResourceMappingList> osTrayMap;
  std::unique_ptr<MAssociationList> pdlTrayMap;
  std::unique_ptr<MAssociationList> pjlBinMap;

  explicit PaperSetUp(GDevice& device) {
    MPersistentObject* attributes = device.GetPrinterAttributes();
    pool = Stored<MPersistentObject>(device, kStoredBinPoolName);
    if (!pool && attributes)
      pool = Copy<MPersistentObject>(attributes->FindByKey(keys::printer::kPaperHandlingDevices));
    osTrayMap = Stored<GResourceMappingList>(device, kStoredOSTrayMapName);
    if (!osTrayMap && device.GetOSTrayMap()) osTrayMap.reset(CopyMappings(*device.GetOSTrayMap()));
    pdlTrayMap = Stored<MAssociationList>(device, kStoredPdlTrayMapName);
    if (!pdlTrayMap && attributes)
      pdlTrayMap = Copy<MAssociationList>(attributes->FindByKey(keys::printer::kPdlTrayMap));
    pjlBinMap = Stored<MAssociationList>(device, kStoredPjlBinMapName);
    if (!pjlBinMap) pjlBinMap = Copy<MAssociationList>(PjlBinMap(device));
  }

  template <class T>
  static std::unique_ptr<T> Stored(GDevice& device, const char16_t* name) {
    std::unique_ptr<MPersistentObject> object(device.LoadPersistentObject(RWWString(name)));
    T* typed = DynCast<T>(object.get());
    if (typed) object.release();
    return std::unique_ptr<T>(typed);
  }
  template <class T>
  static std::unique_ptr<T> Copy(const MPersistentObject* object) {
    std::unique_ptr<MPersistentObject> copy(object ? object->DeepCopy() : nullptr);
    T* typed = DynCast<T>(copy.get());
    if (typed) copy.release();
    return std::unique_ptr<T>(typed);
  }
  // Where the PJL writer reads its bin names: its own configuration, the generator's, or the
  // printer's attributes, as the device installs a stored map.
  static MPersistentObject* PjlBinMap(GDevice& device) {
    MPersistentObject* configuration = device.GetConfiguration();
    for (int32_t key : {keys::peripherals::kPjlWriter, keys::peripherals::kGenerator}) {
      GPeripheral* peripheral = configuration ? DynCast<GPeripheral>(configuration->FindByKey(key)) : nullptr;
      MPersistentObject* set = peripheral ? static_cast<MPersistentObject*>(peripheral->GetConfiguration()) : nullptr;
      MPersistentObject* map = set ? set->FindByKey(keys::printer::kPjlBinMap) : nullptr;
      if (map) return map;
    }
    MPersistentObject* attributes = device.GetPrinterAttributes();
    return attributes ? attributes->FindByKey(keys::printer::kPjlBinMap) : nullptr;
  }
};

bool TrayMapped(uint16_t trayId) { return trayId + kTrayIdBase <= kLastMappedTrayId; }
bool BinNamed(uint16_t binId) { return binId + kBinIdBase <= kLastNamedBinId; }

// The unit's attribute (315 or 316) of the printer options, when it is a text.
GStringAttribute* UnitChoice(GDevice& device, int32_t key) {
  GAttributeComposite* settings = device.GetJobSettings();
  MPersistentObject* options = settings ? settings->FindByKey(keys::settings::kPrinterOptions) : nullptr;
  return options ? DynCast<GStringAttribute>(options->FindByKey(key)) : nullptr;
}

void AddTrays(PaperSetUp& setUp, const TrayGroups& groups) {
  for (const auto& group : groups) {
    for (const GExtensionTrayEntry* entry : group.entries) {
      if (!TrayMapped(entry->trayId)) continue;
      const int16_t id = static_cast<int16_t>(entry->trayId + kTrayIdBase);
      GResourceMapping* mapping = new GResourceMapping(entry->trayId + kTrayDatumBase,
                                                       static_cast<int16_t>(entry->trayId + kTraySourceBase), id, 0);
      if (!setUp.osTrayMap->AddMapping(mapping)) delete mapping;
      setUp.pdlTrayMap->InsertAssociation(new MPersistentAssociation(
          new GValueAttribute(id, 0), new GValueAttribute(static_cast<int16_t>(entry->pdlTrayCode), 0)));
    }
  }
}

void AddBinNames(PaperSetUp& setUp, const BinGroups& groups) {
  for (const auto& group : groups) {
    for (const GExtensionBinEntry* entry : group.entries) {
      if (!BinNamed(entry->binId)) continue;
      const int16_t id = static_cast<int16_t>(entry->binId + kBinIdBase);
      setUp.pjlBinMap->InsertAssociation(new MPersistentAssociation(
          new GValueAttribute(id, 0), new GSelectionString(entry->pjlBinName ? entry->pjlBinName : "", id, 0)));
    }
  }
}

// Only the mapping this extension's tray made is taken out: another one of the same target
// belongs to someone else.
void RemoveTrays(PaperSetUp& setUp, const TrayGroups& groups) {
  for (const auto& group : groups) {
    for (const GExtensionTrayEntry* entry : group.entries) {
      if (!TrayMapped(entry->trayId)) continue;
      const int16_t id = static_cast<int16_t>(entry->trayId + kTrayIdBase);
      const GResourceMapping* mapping = setUp.osTrayMap->FindByTargetId(id);
      if (mapping && mapping->GetDatum() == entry->trayId + kTrayDatumBase &&
          mapping->GetSourceId() == entry->trayId + kTraySourceBase) {
        delete setUp.osTrayMap->RemoveByTargetId(id);
      }
      GValueAttribute key(id, 0);
      delete setUp.pdlTrayMap->RemoveKey(&key);
    }
  }
}

void RemoveBinNames(PaperSetUp& setUp, const BinGroups& groups) {
  for (const auto& group : groups) {
    for (const GExtensionBinEntry* entry : group.entries) {
      if (!BinNamed(entry->binId)) continue;
      GValueAttribute key(static_cast<int16_t>(entry->binId + kBinIdBase), 0);
      delete setUp.pjlBinMap->RemoveKey(&key);
    }
  }
}

int AddUnits(MPersistentObject& pool, const TrayGroups& groups) {
  std::vector<std::vector<GExtensionTrayItem>> items(groups.size());
  std::vector<GExtensionTrayRecord> records;
  for (size_t g = 0; g < groups.size(); ++g) {
    // Only ids that fit reach the adder: a large 16-bit id must not wrap to a printer's own tray.
    for (const GExtensionTrayEntry* entry : groups[g].entries) {
      if (TrayMapped(entry->trayId)) items[g].push_back({entry->name ? entry->name : "", int16_t(entry->trayId)});
    }
    records.push_back({groups[g].name, static_cast<uint16_t>(items[g].size()), items[g].data()});
  }
  return AddExtensionTrays(&pool, records.data(), static_cast<uint32_t>(records.size()));
}

int AddUnits(MPersistentObject& pool, const BinGroups& groups) {
  constexpr int kLastBinNumber = 70 - kBinIdBase;
  std::vector<std::vector<GExtensionBinItem>> items(groups.size());
  std::vector<GExtensionBinRecord> records;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (const GExtensionBinEntry* entry : groups[g].entries) {
      if (entry->binId <= kLastBinNumber)
        items[g].push_back({entry->name ? entry->name : "", int16_t(entry->binId), 0});
    }
    records.push_back({groups[g].name, static_cast<uint16_t>(items[g].size()), items[g].data()});
  }
  return AddExtensionBins(&pool, records.data(), static_cast<uint32_t>(records.size()));
}

template <class Entry>
std::vector<GExtensionUnitName> UnitNames(const std::vector<Group<Entry>>& groups) {
  std::vector<GExtensionUnitName> names;
  for (const auto& group : groups) names.push_back({group.name, 0});
  return names;
}

void StoreSetUp(GDevice& device, const PaperSetUp& setUp, bool trays, bool bins) {
  static_cast<void>(device.StorePersistentObject(RWWString(kStoredBinPoolName), setUp.pool.get()));
  if (trays) {
    static_cast<void>(device.StorePersistentObject(RWWString(kStoredOSTrayMapName), setUp.osTrayMap.get()));
    static_cast<void>(device.StorePersistentObject(RWWString(kStoredPdlTrayMapName), setUp.pdlTrayMap.get()));
  }
  if (bins) static_cast<void>(device.StorePersistentObject(RWWString(kStoredPjlBinMapName), setUp.pjlBinMap.get()));
}

// What installing and removing begin with: the host's device and its job settings, the
// extension library loaded, its install calls asked for and its record described for the
// device's language.  Without settings or the library the status is kExtensionMissing.
struct DescribedExtension {
  GDevice* device = nullptr;
  GAttributeComposite* settings = nullptr;
  uint16_t pdlKind = kExtensionPdlOther;
  GExtensionLibrary library;
  GExtensionInstallInterface calls{};
  GExtensionRecord record{};
  int status = kExtensionMissing;

  DescribedExtension(GExtensionHost* host, const char* name) {
    device = dynamic_cast<GDevice*>(host);
    settings = device ? device->GetJobSettings() : nullptr;
    if (!settings) return;
    pdlKind = GUIExtensionInstaller::PdlKind(*device);
    if (!library.Load(name)) return;
    library.Query(kExtensionInstallInterfaceId, &calls, sizeof calls);
    status = calls.describe ? calls.describe(&record, pdlKind) : 0;
    TerminateExtensionRecord(record);
  }
};

// The extension's default settings string, checked for its length.
int DefaultSettings(const GExtensionInstallInterface& calls, std::string& text) {
  const char* data = nullptr;
  const void* reserved = nullptr;
  uint16_t length = 0;
  const int status = calls.getDefaults(&data, &reserved, &length);
  if (status != 0) return status;
  if (length > kExtensionSettingsLimit) return kExtensionDefaultsTooLong;
  text.assign(data ? data : "", data ? length : 0);
  return 0;
}

}  // namespace

GExtensionLibrary::~GExtensionLibrary() {
  if (module_) static_cast<void>(FreeLibrary(module_));
}

bool GExtensionLibrary::IsPlainName(const char* name) {
  if (!name || !*name) return false;
  const size_t length = std::strlen(name);
  if (length > kLongestName) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

bool GExtensionLibrary::Load(const char* name) {
  if (!IsPlainName(name)) return false;
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return false;
  const RWWString directory = factory->GetDriverDirectory();
  std::u16string wide;
  if (directory.isNull() || directory.std().empty() || !factory->AnsiToWide(name, std::strlen(name), wide))
    return false;
  const std::u16string path = directory.std() + factory->GetPathSeparator() + wide;
  module_ = LoadLibraryW(path.c_str());
  if (!module_) return false;
  query_ = reinterpret_cast<GExtensionLibraryQuery>(GetProcAddress(module_, "QXExt_QueryInterface"));
  if (query_) return true;
  static_cast<void>(FreeLibrary(module_));
  module_ = nullptr;
  return false;
}

void GExtensionLibrary::Query(uint16_t interfaceId, void* block, size_t size) const {
  std::memset(block, 0, size);
  if (query_ && query_(interfaceId, block) != 0) std::memset(block, 0, size);
}

void CopyExtensionText(char* field, size_t size, const char* text, size_t length) {
  if (size == 0) return;
  const size_t kept = length < size - 1 ? length : size - 1;
  if (kept) std::memcpy(field, text, kept);
  std::memset(field + kept, 0, size - kept);
}

void TerminateExtensionRecord(GExtensionRecord& record) {
  record.name[sizeof record.name - 1] = '\0';
  record.identifier[sizeof record.identifier - 1] = '\0';
  record.version[sizeof record.version - 1] = '\0';
  record.uiModuleName[sizeof record.uiModuleName - 1] = '\0';
  record.moduleName[sizeof record.moduleName - 1] = '\0';
  record.support[sizeof record.support - 1] = '\0';
  record.note[sizeof record.note - 1] = '\0';
}

bool IsExtensionPlaceholderList(const MPersistentObject* list) {
  std::vector<MPersistentObject*> elements = ElementsOf(list);
  return elements.size() == 1 && ExtensionIndexOf(elements.front()) == ext::kEmptyListIndex;
}

int ExtensionIndexOf(const MPersistentObject* element) {
  const GValueAttribute* index = element ? DynCast<GValueAttribute>(element->FindByKey(ext::kIndex)) : nullptr;
  return index ? index->GetValue() : -1;
}

uint16_t GUIExtensionInstaller::PdlKind(const GDevice& device) {
  const GPeripheral* generator = device.FindPdlGenerator();
  if (!generator) return kExtensionPdlOther;
  if (generator->isA() == GTamselId) return kExtensionPdlPclXL;
  if (generator->isA() == GPcl5eId) return kExtensionPdlPcl5e;
  return kExtensionPdlOther;
}

int GUIExtensionInstaller::Install(GExtensionHost* host, const char* name) {
  DescribedExtension extension(host, name);
  if (extension.status != 0) return extension.status;
  GDevice* device = extension.device;
  GAttributeComposite* settings = extension.settings;
  const uint16_t pdlKind = extension.pdlKind;
  const GExtensionRecord& record = extension.record;
  if (!RecordComplete(record)) return kExtensionTextMissing;

  // The list of installed extensions; the settings always get one, so that an installation
  // that answers success is listed.
  MPersistentObject* installed = ListIn(*ItemIn(*settings, keys::settings::kPrinterItem368), ext::kInstalled);
  std::vector<MPersistentObject*> elements = ElementsOf(installed);
  if (elements.size() >= kExtensionLimit) return kExtensionListFull;
  for (const MPersistentObject* element : elements) {
    if (TextOf(element, ext::kIdentifier) == record.identifier) return kExtensionSameIdentifier;
  }
  const int index = static_cast<int>(elements.size());
  installed->AddChild(NewListElement(record, index));

  if (extension.calls.getDefaults) {
    std::string text;
    const int status = DefaultSettings(extension.calls, text);
    if (status != 0) return status;
    // The settings string is found by the extension's own index, so that it stays with its
    // extension when another one brings no defaults.
    MPersistentObject* strings = ListIn(*ItemIn(*settings, ext::kDocumentSettings), ext::kSettingsList);
    if (ElementsOf(strings).size() < kExtensionLimit) {
      GAttributeComposite* element = new GAttributeComposite(0);
      element->AddChild(new GStringAttribute(RWCString(text.data(), text.size()), ext::kSettingsText));
      element->AddChild(new GValueAttribute(static_cast<int16_t>(index), ext::kIndex));
      strings->AddChild(element);
    }
  }
  const int status = MergeExtensionPaper(*device, extension.calls, record, pdlKind);
  if (status != 0) return status;
  if (extension.calls.installed) extension.calls.installed();
  return kExtensionInstalled;
}

namespace {

// A file name compared as the file system of the driver's folder compares it: without case.
bool SameFileName(const std::string& a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// An extension whose library no longer loads (damaged or deleted after installing) is removed
// from what the installation recorded: its entry in the list, found by the library's file name,
// and its settings string.  The library cannot be asked for its paper units, so trays or bins it
// brought stay until it is installed again and removed.
int GUIExtensionInstaller::RemoveRecorded(GExtensionHost* host, const char* name) {
  GDevice* device = dynamic_cast<GDevice*>(host);
  GAttributeComposite* settings = device ? device->GetJobSettings() : nullptr;
  if (!settings || !name) return kExtensionMissing;
  MPersistentObject* item = settings->FindByKey(keys::settings::kPrinterItem368);
  MPersistentObject* installed = item ? item->FindByKey(ext::kInstalled) : nullptr;
  int index = -1;
  for (MPersistentObject* element : ElementsOf(installed)) {
    if (SameFileName(TextOf(element, kExtensionUIModuleKey), name)) {
      index = ExtensionIndexOf(element);
      break;
    }
  }
  if (index < 0 || index >= kExtensionLimit) return kExtensionMissing;
  RemoveIndex(*installed, index);
  MPersistentObject* own = settings->FindByKey(ext::kDocumentSettings);
  MPersistentObject* strings = own ? own->FindByKey(ext::kSettingsList) : nullptr;
  if (strings && !IsExtensionPlaceholderList(strings)) RemoveIndex(*strings, index);
  return kExtensionInstalled;
}

int GUIExtensionInstaller::Remove(GExtensionHost* host, const char* name) {
  DescribedExtension extension(host, name);
  if (extension.status == kExtensionMissing) return RemoveRecorded(host, name);
  if (extension.status != 0) return extension.status;
  GDevice* device = extension.device;
  GAttributeComposite* settings = extension.settings;
  const uint16_t pdlKind = extension.pdlKind;
  const GExtensionRecord& record = extension.record;

  MPersistentObject* item = settings->FindByKey(keys::settings::kPrinterItem368);
  MPersistentObject* installed = item ? item->FindByKey(ext::kInstalled) : nullptr;
  int index = -1;
  for (MPersistentObject* element : ElementsOf(installed)) {
    if (TextOf(element, ext::kName) == record.name && TextOf(element, ext::kIdentifier) == record.identifier) {
      index = ExtensionIndexOf(element);
      break;
    }
  }
  if (index < 0 || index >= kExtensionLimit) return kExtensionNotInstalled;
  RemoveIndex(*installed, index);

  if (extension.calls.getDefaults) {
    std::string text;
    const int status = DefaultSettings(extension.calls, text);
    if (status != 0) return status;
  }
  // The settings strings follow the list's indexes whether or not this extension brought one:
  // left alone they would pair a later extension with the string of the one before it.
  MPersistentObject* own = settings->FindByKey(ext::kDocumentSettings);
  MPersistentObject* strings = own ? own->FindByKey(ext::kSettingsList) : nullptr;
  if (strings && !IsExtensionPlaceholderList(strings)) RemoveIndex(*strings, index);
  const int status = RemoveExtensionPaper(*device, extension.calls, record, pdlKind);
  if (status != 0) return status;
  if (extension.calls.removed) extension.calls.removed();
  return kExtensionInstalled;
}

int GUIExtensionInstaller::MergeExtensionPaper(GDevice& device, const GExtensionInstallInterface& calls,
                                               const GExtensionRecord& record, uint16_t pdlKind) {
  PaperLists lists(calls, record, pdlKind);
  if (lists.Status(record) != 0) return lists.Status(record);
  if (!lists.traysCame && !lists.binsCame) return 0;
  PaperSetUp setUp(device);
  // Without a pool there is nothing to merge into, and the installation stands without it.
  if (!setUp.pool) return 0;
  // Every map is checked before anything changes, so that a failed merge stores nothing and a
  // later installation does not add the same units twice.
  if (lists.traysCame && (!setUp.osTrayMap || !setUp.pdlTrayMap)) lists.trayStatus = kExtensionNoTrayMap;
  if (lists.binsCame && !setUp.pjlBinMap) lists.binStatus = kExtensionNoBinMap;
  if (lists.Status(record) != 0) return lists.Status(record);

  if (lists.traysCame) {
    lists.trayStatus = AddUnits(*setUp.pool, lists.trays);
    if (lists.trayStatus == 0) {
      AddTrays(setUp, lists.trays);
      GStringAttribute* choice = UnitChoice(device, keys::options::kOptionalSource);
      if (choice && choice->GetValue().length() == 0 && lists.FirstTrayName()) choice->SetValue(lists.FirstTrayName());
    }
  }
  if (lists.binsCame) {
    lists.binStatus = AddUnits(*setUp.pool, lists.bins);
    if (lists.binStatus == 0) {
      AddBinNames(setUp, lists.bins);
      GStringAttribute* choice = UnitChoice(device, keys::options::kSelectedOutputUnit);
      if (choice && choice->GetValue().length() == 0 && lists.FirstBinName()) choice->SetValue(lists.FirstBinName());
    }
  }
  const int status = lists.Status(record);
  if (status == 0) StoreSetUp(device, setUp, lists.traysCame, lists.binsCame);
  return status;
}

int GUIExtensionInstaller::RemoveExtensionPaper(GDevice& device, const GExtensionInstallInterface& calls,
                                                const GExtensionRecord& record, uint16_t pdlKind) {
  PaperLists lists(calls, record, pdlKind);
  if (lists.Status(record) != 0) return lists.Status(record);
  if (!lists.traysCame && !lists.binsCame) return 0;
  PaperSetUp setUp(device);
  if (!setUp.pool) return 0;
  const bool trays = lists.traysCame && setUp.osTrayMap && setUp.pdlTrayMap;
  const bool bins = lists.binsCame && setUp.pjlBinMap;
  if (lists.traysCame) {
    std::vector<GExtensionUnitName> names = UnitNames(lists.trays);
    static_cast<void>(RemoveExtensionTrays(setUp.pool.get(), names.data(), static_cast<uint32_t>(names.size())));
    if (trays) RemoveTrays(setUp, lists.trays);
    GStringAttribute* choice = UnitChoice(device, keys::options::kOptionalSource);
    if (choice && lists.FirstTrayName() && choice->GetValue() == RWCString(lists.FirstTrayName())) choice->SetValue("");
  }
  if (lists.binsCame) {
    std::vector<GExtensionUnitName> names = UnitNames(lists.bins);
    static_cast<void>(RemoveExtensionBins(setUp.pool.get(), names.data(), static_cast<uint32_t>(names.size())));
    if (bins) RemoveBinNames(setUp, lists.bins);
    GStringAttribute* choice = UnitChoice(device, keys::options::kSelectedOutputUnit);
    if (choice && lists.FirstBinName() && choice->GetValue() == RWCString(lists.FirstBinName())) choice->SetValue("");
  }
  StoreSetUp(device, setUp, trays, bins);
  return 0;
}
