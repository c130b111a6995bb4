// The UI context: undo log, change propagation, transactions and the way to the driver object.
#include "ui/pages/framework/ui_context.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/media_unit.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/driver_instance.h"
#include "engine/graphics/print_area.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/win32/code_page.h"
#include "os/win32/modules.h"
#include "os/win32/spawn.h"
#include "ui/core/resource_module.h"
#include "ui/core/ui_device.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/ui_state.h"

#include <climits>
#include <string>
#include <utility>

namespace {

// Items both setting composites hold that a reset keeps, in the order they are moved.
constexpr int32_t kKeptOnResetKeys[] = {367, 366};
constexpr int16_t kNoSquareResolution = 0x7FFF;
// The platform family that has no status program (Win32s and its kin).
constexpr uint32_t kFamilyWithoutStatusProgram = 2;
constexpr uint32_t kAccessMask = 3;
constexpr DWORD kModulePathUnits = 1024;
constexpr size_t kMaxHandleIds = 0xFFFF;

// The first call only measures, the second fills a string of exactly that size. Text longer than
// an int can count and a failed measurement give an empty string, and a character the code page
// lacks is replaced without notice.
std::string Narrow(const std::u16string& wide) {
  if (wide.empty() || wide.size() > INT_MAX) return std::string();
  int count = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(GetACP(), 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(GetACP(), 0, wide.data(), count, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::string NarrowBlockText(const char16_t* text) { return text ? Narrow(std::u16string(text)) : std::string(); }

// A folder handed to the host (the help file's, the status program's) is a host file name, not
// text of the code page, which cannot hold every letter of a folder's name.
std::string HostName(const std::u16string& path) {
  RWCString name;
  if (!PathToHostName(RWWString(path), name)) return std::string();
  return name.std();
}

// The copy detaches the record from the live attribute, which is about to be overwritten. A
// missing path stays distinct from an empty one, as WasChanged treats them differently.
GChangeRecord MakeRecord(const MPersistentObject* attribute, const GAttributePath* path) {
  GChangeRecord record;
  record.attribute.reset(attribute->DeepCopy());
  if (path) record.path = *path;
  return record;
}

}  // namespace

// The settings are borrowed from the block and not freed in the destructor, whereas the default
// settings are made for this context. Without a block the pointers keep their null initialisers.
GUIContext::GUIContext(GUIData* data) : data_(data) {
  if (!data_) return;
  settings_ = data_->settings;
  if (GDevice* device = GetDriverObject()) {
    capabilities_ = device->GetPrinterAttributes();
    defaults_ = device->CreateDefaultSettings();
    formMediaMap_ = device->GetFormMediaMap();
    osTrayMap_ = device->GetOSTrayMap();
  }
  if (settings_) settings_->AddChild(new GAttributeComposite(keys::settings::kSetAside));
}

// The pool is stored before it is given up, and only if something asked for it earlier.
// Constraints go first, while the other objects still exist.
GUIContext::~GUIContext() {
  constraints_.clear();
  records_.clear();
  changedKeys_.clear();
  deviceutil::DeleteUnheld(defaults_);
  if (quicksetPool_) {
    // Nothing is reported when the pool cannot be stored: the sheet is closing.
    if (GDevice* device = GetDriverObject()) device->StorePersistentObject(kQuicksetPoolValueName, quicksetPool_);
    deviceutil::DeleteUnheld(quicksetPool_);
  }
  transactions_.clear();
}

// Each pass works on its own list of keys. Writes made by constraints are recorded in the emptied
// changedKeys_ and form the next pass. With key 5 changed, pass one evaluates {5}; if a constraint
// then writes key 9, pass two evaluates {9}, and with nothing more written the loop ends. A
// non-zero initial forces one pass even without a changed key.
void GUIContext::PropagateChanges(int initial) {
  // A constraint that calls back in here returns at once. The keys it changed are not lost,
  // because the running loop collects them after its pass.
  if (propagating_) return;
  propagating_ = 1;
  GChangedKeys pending;
  pending.swap(changedKeys_);
  bool firstPass = true;
  uint16_t passes = 0;
  while (!pending.empty() || (initial && firstPass)) {
    if (firstPass) {
      for (auto& constraint : constraints_) constraint->Reset();
      firstPass = false;
    }
    for (auto& constraint : constraints_) constraint->Evaluate(pending, initial);
    pending.clear();
    pending.swap(changedKeys_);
    // The count is taken after the pass, so the 101st pass still runs in full; the keys it changed
    // are then dropped unevaluated.
    if (++passes >= kMaxPropagationPasses) {
      pending.clear();
      break;
    }
  }
  propagating_ = 0;
}

void GUIContext::AddConstraint(GConstraint* constraint) {
  if (constraint) constraints_.emplace_back(constraint);
}

void GUIContext::BeginUpdate(HWND window) {
  if (updateCount_++ != 0) return;
  updateWindow_ = window;
  records_.clear();
  changedKeys_.clear();
}

int16_t GUIContext::EndUpdate() {
  // The window is dropped only when the outermost update ends. The log and the changed keys stay,
  // so the writes can still be reverted or propagated until the next outermost BeginUpdate.
  if (updateCount_ == 1) updateWindow_ = nullptr;
  return --updateCount_;
}

// The order matters when a key was written twice: for a value going from 1 to 2 to 3 the log holds
// 2 and 1, so 2 is put back first and 1 last. Oldest first would end at 2.
void GUIContext::ApplyChanges(const GChangeRecordList& records) {
  for (const GChangeRecord& record : records) {
    if (!record.attribute) continue;
    int32_t key = record.attribute->GetKey();
    // The custom paper list mirrors the forms database, which an undo cannot roll back.
    if (key == keys::settings::kCustomSizes) continue;
    if (key == UIStateKey(kUIStateQuicksetPool)) {
      ReplacePool(record.attribute.get());
      continue;
    }
    GAttributeCursor cursor = GetSettingsCursor();
    bool entered = true;
    if (record.path) {
      for (int32_t step : *record.path) entered = entered && cursor.EnterComposite(step);
    }
    // A path that leads nowhere (the working watermark lives outside the settings) must not
    // put the record on another attribute of the same key.
    if (entered) cursor.ReplaceAttribute(key, record.attribute.get());
  }
  SetRefreshAll(1);
}

// The deep copy leaves the log's record intact. Pointers obtained earlier from GetQuicksetPool
// must not be used after this. If the record is no composite, the pool stays null and the next
// GetQuicksetPool loads it again.
void GUIContext::ReplacePool(const MPersistentObject* recorded) {
  deviceutil::DeleteUnheld(quicksetPool_);
  quicksetPool_ = nullptr;
  MPersistentObject* copy = recorded->DeepCopy();
  quicksetPool_ = DynCast<GAttributeComposite>(copy);
  if (!quicksetPool_) deviceutil::DeleteUnheld(copy);
}

// The changed keys go too, so that a later propagation does not react to writes that no longer
// hold.
void GUIContext::RevertChanges() {
  ApplyChanges(records_);
  records_.clear();
  changedKeys_.clear();
}

INT_PTR GUIContext::NotifyHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The flag is set before the propagation, so a notification sent from inside it does not start a
  // second one.
  if (!initialDone_) {
    initialDone_ = 1;
    PropagateChanges(1);
  }
  if (!data_ || !data_->dialogHook) return 0;
  return data_->dialogHook(window, message, wParam, lParam, data_);
}

// The new composite is completed before settings_ is switched to it, and the old one goes last. If
// no new settings can be made, nothing changes. Pointers into the old settings must not be used
// afterwards, apart from those to the moved items.
void GUIContext::RestoreDefaults() {
  GDevice* device = GetDriverObject();
  if (!device || !settings_) return;
  GAttributeComposite* fresh = device->CreateDefaultSettings();
  if (!fresh) return;
  for (int32_t key : kKeptOnResetKeys) {
    // Both items are taken out before one goes back, so the new composite does not end up with two
    // children of one key.
    MPersistentObject* made = fresh->RemoveDescendantByKey(key);
    MPersistentObject* kept = settings_->RemoveDescendantByKey(key);
    GAttribute* keptAttribute = DynCast<GAttribute>(kept);
    GAttribute* madeAttribute = DynCast<GAttribute>(made);
    if (keptAttribute && madeAttribute) keptAttribute->AssignFrom(madeAttribute);
    // Printer-wide items survive a reset: when the current settings lack one, the new
    // composite keeps its own.
    if (kept) {
      deviceutil::DeleteUnheld(made);
      fresh->AddChild(kept);
    } else if (made) {
      fresh->AddChild(made);
    }
  }
  if (MPersistentObject* state = settings_->RemoveDescendantByKey(keys::settings::kSetAside)) fresh->AddChild(state);
  GAttributeComposite* old = settings_;
  settings_ = fresh;
  if (data_) {
    data_->settings = fresh;
    // The request block owns the settings: it must not keep the composite deleted here.
    if (data_->hostBlock && data_->hostBlock->settings == old) data_->hostBlock->settings = fresh;
  }
  deviceutil::DeleteUnheld(old);
  SetRefreshAll(1);
}

// The undo log takes each write, while an open transaction takes only the first write of a key: a
// value going from 1 to 2 to 3 leaves 2 and 1 in the log but only 1 in the transaction. Outer
// transactions are served too, so cancelling one also undoes writes made under an inner one.
void GUIContext::RecordChange(const MPersistentObject* attribute, const GAttributePath* path) {
  if (!attribute) return;
  GChangeRecord record = MakeRecord(attribute, path);
  if (!record.attribute) return;
  int32_t key = attribute->GetKey();
  records_.push_front(std::move(record));
  changedKeys_.push_front(key);
  for (Transaction& transaction : transactions_) {
    // A transaction keeps the value each key had when it was opened.
    if (!transaction.keys.insert(key).second) continue;
    GChangeRecord copy = MakeRecord(attribute, path);
    if (copy.attribute) transaction.records.push_front(std::move(copy));
  }
}

void GUIContext::PushTransaction() { transactions_.emplace_front(); }

// The transaction leaves the stack before its records are put back, so the write-back cannot land
// in it. Only a cancel of exactly 1 restores, and the undo log keeps its entries either way.
void GUIContext::PopTransaction(int cancel) {
  if (transactions_.empty()) return;
  Transaction top = std::move(transactions_.front());
  transactions_.pop_front();
  if (cancel == 1) ApplyChanges(top.records);
}

// The order counts: the status program is started, the providers are queried, and only then does
// configToSettings_ run, before the refresh is requested. Without a driver object the answer is 0.
int16_t GUIContext::UpdateNow() {
  GOSFactory* factory = GOSFactory::Instance();
  GOSVersionInfo version;
  if (factory) factory->GetPlatformVersion(&version);
  if (factory && version.Family() != kFamilyWithoutStatusProgram) {
    std::string directory = HostName(factory->GetDriverDirectory().std());
    char separator = static_cast<char>(factory->GetPathSeparator());
    std::string program = directory;
    if (program.empty() || program.back() != separator) program += separator;
    program += kStatusProgramName;
    // Each name is one argument of its own: a quotation mark in a printer or port name cannot
    // add arguments.
    std::vector<std::string> arguments = {"/G", "/P", NarrowBlockText(data_ ? data_->printerName : nullptr), "/D",
                                          NarrowBlockText(data_ ? data_->portName : nullptr)};
    // The status program's start is not checked: the refresh below runs either way.
    Win32StartProgram(program, arguments);
  }
  GDevice* device = GetDriverObject();
  int16_t result = device ? static_cast<int16_t>(device->UpdateFromProviders(1)) : 0;
  if (configToSettings_ && data_) configToSettings_(data_);
  SetRefreshAll(1);
  return result;
}

int GUIContext::ReloadStoredObjects() {
  GDevice* device = GetDriverObject();
  int result = device ? device->LoadStoredObjects(settings_) : 0;
  SetRefreshAll(1);
  return result;
}

uint32_t GUIContext::GetAccess() const { return data_ ? data_->access & kAccessMask : 0; }

int GUIContext::CheckMedia(int16_t mediaId) {
  GDevice* device = GetDriverObject();
  int answer = device ? device->CheckMediaForSettings(settings_, mediaId) : 0;
  return answer == kCheckMediaFound || answer == kCheckMediaNotFound ? answer : 0;
}

// The flag is 0 only on the call that makes the empty pool; later calls answer 1 for that same
// pool. The context keeps ownership, so callers must not delete it.
GAttributeComposite* GUIContext::GetQuicksetPool(int* loaded) {
  if (loaded) *loaded = 1;
  if (quicksetPool_) return quicksetPool_;
  GDevice* device = GetDriverObject();
  MPersistentObject* stored = device ? device->LoadPersistentObject(kQuicksetPoolValueName) : nullptr;
  quicksetPool_ = DynCast<GAttributeComposite>(stored);
  if (quicksetPool_) return quicksetPool_;
  // Something else stored under the name is no pool: start from an empty one.
  deviceutil::DeleteUnheld(stored);
  quicksetPool_ = new GAttributeComposite(UIStateKey(kUIStateQuicksetPool));
  if (loaded) *loaded = 0;
  return quicksetPool_;
}

RWCString GUIContext::GetHelpFilePath() const {
  GAttributeCursor capabilities(capabilities_, nullptr, 1);
  RWCString name;
  // Without a help file name the folder alone would be no file at all.
  if (!capabilities.GetString(keys::ui::kHelpFile, &name) || name.std().empty() || !data_) return name;
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(data_->moduleHandle, path, kModulePathUnits);
  // A length equal to the buffer size means that the path was cut off, and a cut path could name
  // the wrong folder.
  if (length == 0 || length >= kModulePathUnits) return name;
  std::u16string modulePath(path, length);
  // The module path is a host path here: either separator ends its folder.
  size_t cut = modulePath.find_last_of(u"\\/");
  if (cut == std::u16string::npos) return name;
  return RWCString(HostName(modulePath.substr(0, cut + 1))) + name;
}

int16_t GUIContext::GetDefaultResolution() const {
  MPersistentObject* list = capabilities_ ? capabilities_->FindByKey(keys::printer::kResolutions) : nullptr;
  MPersistentObject* first = nullptr;
  // Returning false ends the walk at the first child. A first entry of 600 by 600 answers 600, one
  // of 600 by 1200 the marker.
  deviceutil::ForEachChild(list, [&](MPersistentObject* child) {
    first = child;
    return false;
  });
  if (!first) return kNoSquareResolution;
  int16_t x = deviceutil::ValueOf(first, keys::resolution::kX, 0);
  int16_t y = deviceutil::ValueOf(first, keys::resolution::kY, 0);
  return x == y ? x : kNoSquareResolution;
}

// Width and length count only with the job's own paper code, and both must be above zero. The
// factor 100 turns 2100 into 210000 micrometres, or 210 mm; the largest int16_t gives 3276700,
// well inside uint32_t.
std::unique_ptr<GCustomMediaSize> GUIContext::GetJobCustomSize() const {
  int16_t paper = 0;
  int16_t width = 0;
  int16_t length = 0;
  if (!devmode::GetSetting(settings_, keys::document::kPaperCode, paper) || paper != kJobCustomPaperCode ||
      !devmode::GetSetting(settings_, keys::document::kCustomWidth, width) ||
      !devmode::GetSetting(settings_, keys::document::kCustomLength, length) || width <= 0 || length <= 0)
    return nullptr;
  // The settings hold tenths of a millimetre.
  return std::make_unique<GCustomMediaSize>(kJobCustomPaperCode, RWCString(), kMediaUnitMicrometre,
                                            uint32_t(width) * 100u, uint32_t(length) * 100u);
}

// The job's own size is tried first, for its paper code only; otherwise the saved sizes are
// searched by id. The result replaces the medium made by the previous call, so an earlier pointer
// must not be kept.
GMedia* GUIContext::GetCustomMedia(int16_t paperId, uint16_t resolutionX, uint16_t resolutionY) {
  uint16_t code = static_cast<uint16_t>(paperId);
  if (code < kJobCustomPaperCode || code > kLastUserCustomPaperCode || !settings_) return nullptr;
  std::unique_ptr<GCustomMediaSize> jobSize = paperId == kJobCustomPaperCode ? GetJobCustomSize() : nullptr;
  GCustomMediaSize* size = jobSize.get();
  if (!size) {
    if (!settings_->FindByKey(keys::settings::kCustomSizes)) return nullptr;
    GCustomPaperSizeFeature customPaper(this);
    size = customPaper.FindById(paperId);
    if (!size) {
      // An id missing from the list sets the custom paper feature to 1 before null is answered, so
      // this method is more than a lookup.
      customPaper.SetValue(1);
      return nullptr;
    }
    // The copy keeps the size usable after customPaper is destroyed at the end of this block.
    jobSize.reset(new GCustomMediaSize(*size));
    size = jobSize.get();
  }
  GMedia* media = MakePrintableMediaForResolution(*size, settings_, capabilities_, resolutionX, resolutionY);
  if (!media) return nullptr;
  deviceutil::DeleteUnheld(RemoveUIStateItem(kUIStateCustomMedia));
  // The key must be set before the item is added, since UI-state items are found and removed by
  // key.
  media->SetKey(UIStateKey(kUIStateCustomMedia));
  AddUIStateItem(media);
  return media;
}

// The newest record with the key decides, and older ones are not consulted. A record without a
// path matches only a query without one.
int GUIContext::WasChanged(int32_t key, const GAttributePath* path) const {
  for (const GChangeRecord& record : records_) {
    if (!record.attribute || record.attribute->GetKey() != key) continue;
    if (!record.path && !path) return 1;
    if (!record.path || !path) return 0;
    if (record.path->empty() || path->empty()) return 0;
    return record.path->size() == path->size() && record.path->front() == path->front() ? 1 : 0;
  }
  return 0;
}

GDevice* GUIContext::GetDriverObject() const {
  if (!data_ || !data_->driverObject) return nullptr;
  return data_->driverObject;
}

namespace {

// A form enumeration that remembers whether its callback asked to stop.
struct FormWalk {
  GUIFormEnumCallback callback;
  void* user;
  bool stopped;
};

// The enumeration hands back the FormWalk, from which the caller's own user value is passed on.
// Any answer but 1 counts as a stop. Without a callback the forms are merely counted.
int ForwardForm(GResourceMapping* mapping, int32_t index, int16_t mediaId, const RWWString& name, void* user) {
  auto* walk = static_cast<FormWalk*>(user);
  int answer = walk->callback ? walk->callback(mapping, index, mediaId, name, walk->user) : 1;
  walk->stopped = answer != 1;
  return answer;
}

}  // namespace

// The job's own size follows the forms unless the callback stopped. It comes with a null mapping,
// which callbacks must accept, and its index is the number reported so far: after 12 forms it gets
// index 12 and the method answers 13.
int GUIContext::EnumForms(GUIFormEnumCallback callback, void* user, int check, bool usableOnly) {
  auto* instance = dynamic_cast<GDriverInstance*>(GetDriverObject());
  if (!instance) return 0;
  FormWalk walk{callback, user, false};
  int reported = usableOnly ? instance->EnumUsableForms(&ForwardForm, &walk, check, settings_)
                            : instance->EnumAllForms(&ForwardForm, &walk, check, settings_);
  // The job's own custom size (an application's DMPAPER_USER, or a size chosen by width and
  // length) has no form; unlisted, the pages would take it for a paper the printer lacks and
  // put Letter in its place.
  if (walk.stopped || !GetJobCustomSize()) return reported;
  if (callback) callback(nullptr, reported, kJobCustomPaperCode, ResourceString(kJobCustomSizeString), user);
  return reported + 1;
}

int GUIContext::EnumUsableForms(GUIFormEnumCallback callback, void* user, int check) {
  return EnumForms(callback, user, check, true);
}

int GUIContext::EnumAllForms(GUIFormEnumCallback callback, void* user, int check) {
  return EnumForms(callback, user, check, false);
}

int16_t GUIContext::GetDefaultPaper() {
  GDevice* device = GetDriverObject();
  return device ? static_cast<int16_t>(device->GetLocaleMediaClass()) : 0;
}

int GUIContext::AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  GDevice* device = GetDriverObject();
  return device ? device->AddCustomMedia(media, list) : 0;
}

int GUIContext::RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  GDevice* device = GetDriverObject();
  return device ? device->RemoveCustomMedia(media, list) : 0;
}

GAttributeComposite* GUIContext::GetUIStateComposite() const {
  return settings_ ? DynCast<GAttributeComposite>(settings_->FindByKey(keys::settings::kSetAside)) : nullptr;
}

void GUIContext::AddUIStateItem(MPersistentObject* object) {
  GAttributeComposite* state = GetUIStateComposite();
  if (state) {
    state->AddChild(object);
    return;
  }
  deviceutil::DeleteUnheld(object);
}

MPersistentObject* GUIContext::RemoveUIStateItem(uint16_t id) {
  GAttributeComposite* state = GetUIStateComposite();
  return state ? state->RemoveDescendantByKey(UIStateKey(id)) : nullptr;
}

MPersistentObject* GUIContext::FindUIStateItem(uint16_t id) const {
  GAttributeComposite* state = GetUIStateComposite();
  return state ? state->FindByKey(UIStateKey(id)) : nullptr;
}

MPersistentObject* GUIContext::FindOutputBinNames() const {
  return settings_ ? settings_->FindByKey(keys::pages::kOutputBinNames) : nullptr;
}

MPersistentObject* GUIContext::FindWatermarkList() const {
  return settings_ ? settings_->FindByKey(keys::streamoptions::kWatermarks) : nullptr;
}

MPersistentObject* GUIContext::FindMediaNames() const {
  return settings_ ? settings_->FindByKey(keys::settings::kResourceMappings) : nullptr;
}

// Freed ids are used again before the table grows. With A at id 1 and B at 2, removing 1 and then
// adding C gives C id 1, so a holder must forget an id once it is removed.
uint16_t GUIContext::AddHandle(void* handle) {
  if (!handle) return 0;
  if (!freeHandleIds_.empty()) {
    uint16_t id = freeHandleIds_.back();
    freeHandleIds_.pop_back();
    handles_[id - 1] = handle;
    return id;
  }
  if (handles_.size() >= kMaxHandleIds) return 0;
  handles_.push_back(handle);
  return static_cast<uint16_t>(handles_.size());
}

void* GUIContext::FindHandle(uint16_t id) const {
  if (id == 0 || id > handles_.size()) return nullptr;
  return handles_[id - 1];
}

void GUIContext::RemoveHandle(uint16_t id) {
  // The test for an empty slot keeps an id from entering the free list twice, which would later
  // give the same id to two handles.
  if (id == 0 || id > handles_.size() || !handles_[id - 1]) return;
  handles_[id - 1] = nullptr;
  freeHandleIds_.push_back(id);
}
