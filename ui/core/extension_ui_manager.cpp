// The extension pages' module: the installed extensions' records rebuilt from the settings, the
// libraries that give pages loaded for the length of one property-sheet request, and the
// settings calls their pages make.
#include "ui/core/extension_ui_manager.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/extension_table.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device.h"
#include "engine/devices/device_help.h"
#include "ui/core/ui_device.h"
#include "ui/core/ui_module_interface.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

using deviceutil::ForEachChild;

namespace {

namespace ext = keys::extension;

// Page counts beyond this are taken as a broken extension's and give no pages.
constexpr uint16_t kMostExtensionPages = 64;

// Guards the set of live managers. It is a plain, non-recursive mutex, and extension code may come
// back through the QXDrv_ calls, which take it too, so it must not be held while an extension is
// being called.
std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}

// An object of its own rather than a kept allocation: the library is unloaded after its
// requests, and what it leaves allocated then stays lost.
std::set<const GExtensionUIManager*>& LiveManagers() {
  static std::set<const GExtensionUIManager*> managers;
  return managers;
}

// A missing text, or a child that is no string attribute, leaves the field an empty string; a
// longer one is cut to fit by CopyExtensionText.
void CopyField(char* field, size_t size, const MPersistentObject* element, int32_t key) {
  const GStringAttribute* text = DynCast<GStringAttribute>(element->FindByKey(key));
  const RWCString value = text ? text->GetValue() : RWCString();
  CopyExtensionText(field, size, value.data(), value.length());
}

// Gives null when the data, its settings, the item or the list under it is absent.
MPersistentObject* ListOf(const GUIData* data, int32_t itemKey, int32_t listKey) {
  MPersistentObject* item = data && data->settings ? data->settings->FindByKey(itemKey) : nullptr;
  return item ? item->FindByKey(listKey) : nullptr;
}

}  // namespace

// Registering the address lets FromHandle tell a live manager from a stale or foreign pointer.
GExtensionUIManager::GExtensionUIManager() {
  std::lock_guard<std::mutex> guard(LiveLock());
  LiveManagers().insert(this);
}

GExtensionUIManager::~GExtensionUIManager() {
  {
    // The manager leaves the set before its slots are released, so a settings call made from
    // within a release procedure is answered with kExtensionBadArgument. The inner block ends the
    // lock first, since such a call would otherwise deadlock on it.
    std::lock_guard<std::mutex> guard(LiveLock());
    LiveManagers().erase(this);
  }
  ReleaseSlots();
}

// Looks the handle up by address alone and never dereferences it, so a null, stale or made-up
// pointer just gives null.
GExtensionUIManager* GExtensionUIManager::FromHandle(void* handle) {
  std::lock_guard<std::mutex> guard(LiveLock());
  auto found = LiveManagers().find(static_cast<const GExtensionUIManager*>(handle));
  return found == LiveManagers().end() ? nullptr : const_cast<GExtensionUIManager*>(*found);
}

// The libraries go only after every extension has released its pages.
void GExtensionUIManager::ReleaseSlots() {
  for (Slot& slot : slots_) {
    if (slot.library && slot.pages.release) static_cast<void>(slot.pages.release(this));
  }
  for (Slot& slot : slots_) {
    // The procedures point into the library's code, so they are cleared before the library is
    // unloaded.
    slot.pages = GExtensionPageInterface{};
    slot.library.reset();
    slot.record.reset();
  }
  recordCount_ = 0;
  loadedCount_ = 0;
}

void GExtensionUIManager::ReadRecords() {
  // The element's index (995) picks the slot, so records keep their place even when the list has
  // gaps. An index outside 0 to 3, such as the placeholder's 100 or the -1 of a missing one, is
  // passed over.
  ForEachChild(ListOf(data_, keys::settings::kPrinterItem368, ext::kInstalled), [this](MPersistentObject* element) {
    const int slot = ExtensionIndexOf(element);
    if (slot < 0 || slot >= kExtensionLimit || !element->IsComposite()) return true;
    std::unique_ptr<GExtensionRecord> record(new (std::nothrow) GExtensionRecord{});
    if (!record) return true;
    CopyField(record->name, sizeof record->name, element, ext::kName);
    CopyField(record->identifier, sizeof record->identifier, element, ext::kIdentifier);
    CopyField(record->version, sizeof record->version, element, kExtensionTextBKey);
    CopyField(record->uiModuleName, sizeof record->uiModuleName, element, kExtensionUIModuleKey);
    CopyField(record->moduleName, sizeof record->moduleName, element, kExtensionModuleKey);
    CopyField(record->support, sizeof record->support, element, kExtensionTextDKey);
    CopyField(record->note, sizeof record->note, element, kExtensionTextEKey);
    record->flags = deviceutil::ValueOf(element, kExtensionFlagsKey, 0);
    // Two elements with the same index count once, and the later record replaces the earlier.
    if (!slots_[slot].record) ++recordCount_;
    slots_[slot].record = std::move(record);
    return true;
  });
  ForEachChild(ListOf(data_, ext::kDocumentSettings, ext::kSettingsList), [this](MPersistentObject* element) {
    const int slot = ExtensionIndexOf(element);
    if (slot < 0 || slot >= kExtensionLimit) return true;
    const GStringAttribute* text = DynCast<GStringAttribute>(element->FindByKey(ext::kSettingsText));
    // The text is kept by slot whether or not a record was read for it; GetSettings reaches it
    // only through SlotOf, which needs the record.
    if (text) settings_[slot] = text->GetValue().std();
    return true;
  });
}

// The page libraries are named by 991 and load from the driver directory only.
void GExtensionUIManager::LoadPages() {
  for (Slot& slot : slots_) {
    if (!slot.record || !(slot.record->flags & kExtensionFlagPages)) continue;
    std::unique_ptr<GExtensionLibrary> library(new (std::nothrow) GExtensionLibrary);
    // A library that doesn't load leaves slot.library null, which the later loops take as an
    // extension without pages.
    if (!library || !library->Load(slot.record->uiModuleName)) continue;
    // When this query fails the block stays null. The library is still held and counted, and the
    // null checks on the procedures skip it.
    library->Query(kExtensionPageInterfaceId, &slot.pages, sizeof slot.pages);
    slot.library = std::move(library);
    ++loadedCount_;
  }
}

// Null descriptors ask each extension for its page count only. An extension that answers a failure
// or more than 64 pages adds nothing: counts of 2, 65 and 3 give 5.
int32_t GExtensionUIManager::CountPages() {
  int32_t total = 0;
  for (Slot& slot : slots_) {
    if (!slot.library || !slot.pages.pageProcedure) continue;
    uint16_t count = 0;
    if (slot.pages.pageProcedure(&count, nullptr, &GExtensionUIManager::QueryInterface, this) != 0) continue;
    if (count <= kMostExtensionPages) total += count;
  }
  return total;
}

// Writes the pages into the sheet's array from firstIndex on, using the libraries that the
// counting pass loaded.
int32_t GExtensionUIManager::FillPages(uint16_t firstIndex) {
  int32_t total = 0;
  uint32_t index = firstIndex;
  for (Slot& slot : slots_) {
    if (!slot.library || !slot.pages.pageProcedure) continue;
    uint16_t count = 0;
    if (slot.pages.pageProcedure(&count, nullptr, &GExtensionUIManager::QueryInterface, this) != 0) continue;
    if (count == 0 || count > kMostExtensionPages) continue;
    total += count;
    std::vector<GExtensionPageDescriptor> descriptors(count);
    // The second call gets its own copy of the count, so whatever it writes there can't move the
    // loop below past the end of descriptors.
    uint16_t filled = count;
    if (slot.pages.pageProcedure(&filled, descriptors.data(), &GExtensionUIManager::QueryInterface, this) != 0)
      continue;
    // When fewer entries are left than the extension has pages, its first pages are the ones
    // left out.
    for (uint16_t h = 0; h < count; ++h) {
      // With 3 pages, index 5 and a pageCount of 7, the first page is skipped (3 + 5 > 7) and the
      // other two go to entries 5 and 6.
      if (uint32_t(count - h) + index > data_->pageCount) continue;
      PROPSHEETPAGEW& entry = data_->pages[index++];
      entry.dwFlags = descriptors[h].flags;
      entry.pszTemplate = descriptors[h].dialogTemplate;
      entry.pfnDlgProc = descriptors[h].dialogProcedure;
      // The template is a resource of the extension's library, so the page must name that module,
      // and the library has to stay loaded while the sheet is in use.
      entry.hInstance = slot.library->GetModule();
    }
  }
  return total;
}

// Called twice for a document sheet: without a page array it reloads everything and counts, with
// one it fills the entries from the slots kept since. Other sheets get 0 pages.
int16_t GExtensionUIManager::Initialize(GUIData* data, uint32_t argument) {
  data_ = data;
  if (!data || (data->sheetKind & kUISheetDevice) || !(data->sheetKind & kUISheetDocument)) return 0;
  int32_t total = 0;
  if (!data->pages) {
    // A repeated counting pass starts afresh, so that no record or settings text of an extension
    // since removed lingers.
    ReleaseSlots();
    for (std::string& text : settings_) text.clear();
    ReadRecords();
    LoadPages();
    total = CountPages();
  } else {
    total = FillPages(UIFirstPageIndex(argument));
  }
  return static_cast<int16_t>(total > INT16_MAX ? 0 : total);
}

// Does the work of ReleaseSlots but keeps a status: that of the last release procedure called in
// slot order, or 1 when there was none.
uint16_t GExtensionUIManager::Destroy(GUIData*) {
  uint16_t result = 1;
  for (Slot& slot : slots_) {
    if (slot.library && slot.pages.release) result = slot.pages.release(this);
    slot.pages = GExtensionPageInterface{};
  }
  // A separate loop, so that no library is unloaded before every extension has released its pages.
  for (Slot& slot : slots_) {
    slot.library.reset();
    slot.record.reset();
  }
  recordCount_ = 0;
  loadedCount_ = 0;
  return result;
}

uint16_t GExtensionUIManager::ConfigToSettings(GUIData*) { return 0; }

uint16_t GExtensionUIManager::SettingsToConfig(GUIData*) { return 0; }

// The order of the three entries is fixed by the extension interface, and the caller's array must
// have room for all of them.
uint16_t GExtensionUIManager::QueryInterface(uint16_t interfaceId, void** functions) {
  if (interfaceId != kExtensionUIInterfaceId) return kExtensionUnsupported;
  if (!functions) return kExtensionBadArgument;
  functions[0] = reinterpret_cast<void*>(&QXDrv_UIGetValue);
  functions[1] = reinterpret_cast<void*>(&QXDrv_UIGetExtSettings);
  functions[2] = reinterpret_cast<void*>(&QXDrv_UISetExtSettings);
  return kExtensionOk;
}

// The comparison is case-sensitive; if two records share an identifier, the higher slot wins.
int GExtensionUIManager::SlotOf(const char* identifier) const {
  int found = -1;
  for (int slot = 0; slot < kExtensionLimit; ++slot) {
    if (slots_[slot].record && std::strcmp(slots_[slot].record->identifier, identifier) == 0) found = slot;
  }
  return found;
}

uint16_t GExtensionUIManager::GetValue(uint16_t valueId, uint16_t* value) const {
  if (!value || !data_ || !data_->settings || !data_->driverObject) return kExtensionBadArgument;
  GExtensionTable* table = static_cast<GDevice*>(data_->driverObject)->GetExtensionTable();
  if (!table) return kExtensionBadArgument;
  return table->GetValue(valueId, value, data_->settings);
}

// No NUL is written. For a 10-byte text, a length of 4 copies 4 bytes and answers
// kExtensionTruncated, 20 copies 10 and answers kExtensionShort, and 10 answers kExtensionOk. An
// unknown identifier and an empty text both give kExtensionNotFound.
uint16_t GExtensionUIManager::GetSettings(char* buffer, uint16_t length, const char* identifier) const {
  if (!identifier || (!buffer && length > 0)) return kExtensionBadArgument;
  const int slot = SlotOf(identifier);
  const std::string empty;
  const std::string& text = slot < 0 ? empty : settings_[slot];
  if (text.empty()) return kExtensionNotFound;
  std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), length));
  if (text.size() > length) return kExtensionTruncated;
  if (text.size() < length) return kExtensionShort;
  return kExtensionOk;
}

uint16_t GExtensionUIManager::SetSettings(const char* data, uint16_t length, const char* identifier) {
  if (length > kExtensionSettingsLimit) return kExtensionDefaultsTooLong;
  if (!identifier || (!data && length > 0)) return kExtensionBadArgument;
  const int slot = SlotOf(identifier);
  if (slot < 0) return kExtensionUnknownName;
  // A length of 0 stores an empty text, which GetSettings then reports as kExtensionNotFound.
  const RWCString text(data ? data : "", length);
  bool changed = false;
  ForEachChild(ListOf(data_, ext::kDocumentSettings, ext::kSettingsList), [&](MPersistentObject* element) {
    if (ExtensionIndexOf(element) != slot) return true;
    if (GStringAttribute* own = DynCast<GStringAttribute>(element->FindByKey(ext::kSettingsText))) {
      own->SetValue(text);
    } else {
      element->AddChild(new GStringAttribute(text, ext::kSettingsText));
    }
    changed = true;
    return true;
  });
  // Without a list element for this slot nothing was stored, so the cached copy is left as it was
  // too.
  if (!changed) return kExtensionBadArgument;
  // Keeps the cached copy in step with the document settings, because GetSettings reads only the
  // cache.
  settings_[slot].assign(text.data(), text.length());
  return kExtensionOk;
}

extern "C" {

// The manager comes back from extension code as an untyped pointer, so this and the two calls
// below resolve it through FromHandle before using it.
uint16_t QXDrv_UIGetValue(uint16_t valueId, uint16_t* value, void* manager) {
  const GExtensionUIManager* live = GExtensionUIManager::FromHandle(manager);
  if (!live) return kExtensionBadArgument;
  return live->GetValue(valueId, value);
}

uint16_t QXDrv_UIGetExtSettings(char* buffer, uint16_t length, const char* identifier, void* manager) {
  const GExtensionUIManager* live = GExtensionUIManager::FromHandle(manager);
  if (!live) return kExtensionBadArgument;
  return live->GetSettings(buffer, length, identifier);
}

uint16_t QXDrv_UISetExtSettings(const char* data, uint16_t length, const char* identifier, void* manager) {
  GExtensionUIManager* live = GExtensionUIManager::FromHandle(manager);
  if (!live) return kExtensionBadArgument;
  return live->SetSettings(data, length, identifier);
}

}  // extern "C"
