// The device-instance base: data-file items, printer data, added fonts and the media questions.
#include "engine/devices/device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/custom_size.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/extension_table.h"
#include "engine/core/locale_info.h"
#include "engine/core/mass_storage_font_list.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/identity.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"

#include <functional>
#include <memory>
#include <vector>

using deviceutil::DeleteUnheld;
using deviceutil::ForEachChild;
using deviceutil::ValueOf;

namespace {

// Printer attributes and job-settings items read here.
constexpr int16_t kLargestPaperSize = 0x7FFF;
// Collected resource mappings count up from these ids.
constexpr int16_t kFirstCollectedSourceId = 16690;
constexpr int16_t kFirstCollectedTargetId = 50;
// Media ids above this are no printer paper codes.
constexpr int16_t kLargestPaperCode = 0x3FFF;

// Case-folded comparison of two wide names (ASCII and Latin-1 letters).
char16_t Fold(char16_t c) {
  // Adding 32 turns a capital into its small letter in both ranges: 0x41 becomes 0x61 and 0xC9
  // becomes 0xE9. 0xD7, the multiplication sign, sits among the Latin-1 capitals but is no letter;
  // folding it would make it equal to the division sign 0xF7.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

bool SameFolded(const RWWString& a, const RWWString& b) {
  // Folding maps one character to one character, so names of different length cannot match, and
  // the test also keeps the index valid for both strings in the loop.
  if (a.length() != b.length()) return false;
  for (size_t i = 0; i < a.length(); ++i) {
    if (Fold(a.data()[i]) != Fold(b.data()[i])) return false;
  }
  return true;
}

// The index of the first direct child of the key, or the count when there is none.
uint32_t IndexOfKey(const GChildVector& children, int32_t key) {
  // The result equals Count() when nothing matches, so a caller must compare it with Count()
  // before using it as an index. With duplicate keys the first child wins.
  uint32_t i = 0;
  while (i < children.Count() && children.ObjectAt(i)->GetKey() != key) ++i;
  return i;
}

// A quick set holds only the settings it changes, each in the item of the job settings that
// holds it: an item of the set is merged into the job's item of its key, each of its settings
// replacing the job's setting of that key (a group as a whole), and what the job lacks is added.
// Appending the set's items after the job's own would leave the unchanged items first, where
// every reader looks, and the set would change nothing while the device reports it applied.
void MergeQuickSet(GAttributeComposite& settings, const GAttributeComposite& set, int depth = 0) {
  const GChildVector& children = set.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    const MPersistentObject* child = children.ObjectAt(i);
    GChildVector& mine = settings.Children();
    // Looked up afresh for each child of the set, since AddChild below may have lengthened the
    // job's list in an earlier pass.
    const uint32_t at = IndexOfKey(mine, child->GetKey());
    auto* item = at < mine.Count() ? DynCast<GAttributeComposite>(mine.ObjectAt(at)) : nullptr;
    const auto* setItem = DynCast<GAttributeComposite>(child);
    // Merging goes one level down only. At depth 0 two composites of the same key are merged
    // setting by setting; at depth 1 a composite is a group inside an item and falls to the branch
    // below, which replaces it whole. An item that is a composite on one side only is replaced as
    // well.
    if (depth == 0 && item && setItem) {
      MergeQuickSet(*item, *setItem, depth + 1);
    } else if (at < mine.Count()) {
      // The replacement takes the same index, so a reader that stops at the first child of a key
      // finds the new value. A deep copy goes in because the set stays part of the printer data
      // and can be applied again.
      mine.At(at).Set(child->DeepCopy());
    } else {
      settings.AddChild(child->DeepCopy());
    }
  }
}

// Used where a setter or loader takes over an object of unknown kind: the caller gives the object
// up in either case. One of the wrong kind goes to DeleteUnheld here and the result is null, so
// the caller has nothing left to release.
template <class T>
T* TakeKind(MPersistentObject* object) {
  T* typed = DynCast<T>(object);
  if (!typed) DeleteUnheld(object);
  return typed;
}

// A copy of the medium whose left and right margins both become the larger of the two, and the
// top and bottom likewise; the printable area shrinks to what lies between them.
GMedia* SymmetricCopy(const GMedia& media) {
  const GPoint16& paper = media.GetPaperSize();
  const GPoint16& origin = media.GetPrintableOrigin();
  GPoint16 far = media.GetRightBottomMargins();
  auto larger = [](int16_t a, int16_t b) { return a > b ? a : b; };
  // For example, paper 2100 by 2970 with origin 50, 40 and right and bottom margins 60, 120 gets
  // margins 60 and 120 on both sides, and a printable area of 2100 - 120 = 1980 by 2970 - 240 =
  // 2730.
  GPoint16 margin{larger(origin.x, far.x), larger(origin.y, far.y)};
  auto inside = [](int16_t size, int16_t border) {
    // Worked out in 32 bits because twice a 16-bit margin may not fit in 16 bits. Margins that
    // meet or overlap give a printable size of 0 instead of a negative one.
    int32_t left = static_cast<int32_t>(size) - 2 * static_cast<int32_t>(border);
    return static_cast<int16_t>(left > 0 ? left : 0);
  };
  GPoint16 printable{inside(paper.x, margin.x), inside(paper.y, margin.y)};
  // The new margin doubles as the printable origin, and the paper id, key and resolutions are
  // carried over, so a lookup by paper id finds the copy just as it would the original.
  GMedia* copy = new GMedia(media.GetName(), paper, printable, margin, media.GetOrientation(), media.GetPaperId(),
                            media.GetResolutionX(), media.GetResolutionY(), media.GetKey(), media.GetAuxId());
  // The constructor does not take these two, so they have to be carried over separately or the
  // copy would lack them.
  copy->SetAuxText(media.GetAuxText());
  copy->SetMediaType(media.GetMediaType());
  return copy;
}

int16_t JobValue(const MPersistentObject* settings, int32_t key) { return ValueOf(settings, key, 0); }

}  // namespace

GDevice::GDevice() : extensionTable_(new GExtensionTable(this)) {}

GDevice::~GDevice() {
  // The table was built with a pointer to this device, so it goes first, while the job settings
  // and configuration that the device's extension host methods hand out still exist.
  delete extensionTable_;
  DropOriginals();
  DeleteUnheld(configuration_);
  DeleteUnheld(formMediaMap_);
  DeleteUnheld(osTrayMap_);
  DeleteUnheld(resourceMappings_);
  DeleteUnheld(jobSettings_);
  DeleteUnheld(mediaListCache_);
}

// Folds an address into 32 bits. Address 0x1000 gives 0x1000, while 0x100001000 is first mixed to
// 0x100011000 and then, with its upper half folded in, gives 0x11001.
uint32_t GDevice::AddressId(const void* object) {
  uint64_t address = reinterpret_cast<uintptr_t>(object);
  uint64_t mixed = address ^ (address >> 16);
  // The upper half goes into the id as well: two objects 4 GB apart must not share one.
  return static_cast<uint32_t>(mixed ^ (mixed >> 32));
}

void GDevice::SetConfiguration(MPersistentObject* configuration) {
  // Setting the object already held must do nothing; otherwise it could be deleted below and then
  // stored as a dangling pointer. The other setters test for the same reason.
  if (configuration == configuration_) return;
  DropOriginals();
  DeleteUnheld(configuration_);
  configuration_ = configuration;
  // Makes GetColorCapability read the value from the new configuration instead of answering from
  // its stored copy.
  changed_ = 1;
}

void GDevice::SetFormMediaMap(MPersistentObject* map) {
  if (map == formMediaMap_) return;
  DeleteUnheld(formMediaMap_);
  // The old map is gone by now, so an object of the wrong kind leaves the device without a map,
  // and the form lookups then answer 0.
  formMediaMap_ = TakeKind<GResourceMappingList>(map);
}

void GDevice::SetOSTrayMap(MPersistentObject* map) {
  if (map == osTrayMap_) return;
  DeleteUnheld(osTrayMap_);
  osTrayMap_ = TakeKind<GResourceMappingList>(map);
}

void GDevice::SetResourceMappings(MPersistentObject* list) {
  if (list == resourceMappings_) return;
  DeleteUnheld(resourceMappings_);
  resourceMappings_ = TakeKind<GResourceMappingList>(list);
}

void GDevice::SetJobSettings(GAttributeComposite* settings) {
  if (settings == jobSettings_) return;
  DeleteUnheld(jobSettings_);
  // The device takes the settings over: they are released when other settings are set or when the
  // device is destroyed.
  jobSettings_ = settings;
}

GPeripheral* GDevice::GetPrinter() const {
  return configuration_ ? DynCast<GPeripheral>(configuration_->FindByKey(keys::peripherals::kPrinter)) : nullptr;
}

GPeripheral* GDevice::GetPeripheralTree() const {
  // The configuration may itself be the root peripheral; if it is not, the printer found inside it
  // serves as the root.
  GPeripheral* root = DynCast<GPeripheral>(configuration_);
  return root ? root : GetPrinter();
}

MPersistentObject* GDevice::GetPrinterAttributes() const {
  GPeripheral* printer = GetPrinter();
  return printer ? static_cast<MPersistentObject*>(printer->GetConfiguration()) : nullptr;
}

MPersistentObject* GDevice::GetPrinterMediaPool() const {
  MPersistentObject* attributes = GetPrinterAttributes();
  return attributes ? attributes->FindByKey(keys::printer::kMediaPool) : nullptr;
}

GPeripheral* GDevice::FindPdlGenerator() const {
  GPeripheral* printer = GetPrinter();
  return printer ? DynCast<GPeripheral>(printer->FindKindOf(GPdlGeneratorId)) : nullptr;
}

void GDevice::Invalidate(const GPrinterIdentity& identity) {
  // Compared before the name is overwritten below; afterwards the two would always be equal and
  // the stored options would not be reloaded. A change of driver or port alone does not count as
  // another printer.
  const bool otherPrinter = !(identity.GetPrinterName() == printerName_);
  printerName_ = identity.GetPrinterName();
  driverName_ = identity.GetDriverName();
  portName_ = identity.GetPortName();
  changed_ = 1;
  DeleteUnheld(mediaListCache_);
  mediaListCache_ = nullptr;
  // 0 means not asked yet, so the next GetLocaleMediaClass call asks the system again.
  localeMediaClass_ = 0;
  // The previous printer's own trays, bins, options and units must not follow the device to
  // this printer.
  RestoreOriginals();
  if (otherPrinter) ReloadStoredOptions();
  LoadStoredObjects(nullptr);
}

// Gives up the one thing that can be rebuilt on demand, the symmetric-margin pool that
// GetMediaPool makes. A pool pointer obtained from there earlier must not be used after this call
// returns 1.
int GDevice::ReleaseMemory() {
  if (!mediaListCache_) return 0;
  DeleteUnheld(mediaListCache_);
  mediaListCache_ = nullptr;
  return 1;
}

MPersistentObject* GDevice::LoadPersistentObject(const RWWString& name) {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->LoadPersistentObject(this, name, 0) : nullptr;
}

int GDevice::StorePersistentObject(const RWWString& name, const MPersistentObject* object) {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->StorePersistentObject(this, name, object) : 0;
}

int16_t GDevice::GetColorCapability() {
  // The flag is set by SetConfiguration and Invalidate and cleared here, so the attribute is
  // searched once per change. A printer without the attribute reports 0.
  if (changed_) {
    colorCapability_ = ValueOf(GetPrinterAttributes(), keys::printer::kColorCapability, 0);
    changed_ = 0;
  }
  return colorCapability_;
}

int GDevice::SupportsResolution(int16_t x, int16_t y) {
  MPersistentObject* attributes = GetPrinterAttributes();
  bool found = false;
  ForEachChild(attributes ? attributes->FindByKey(keys::printer::kResolutions) : nullptr,
               [&](MPersistentObject* entry) {
                 // A missing axis reads as 0 through ValueOf, so without the two FindByKey tests a
                 // question for resolution 0 would match an incomplete entry.
                 found = ValueOf(entry, keys::resolution::kX, 0) == x && ValueOf(entry, keys::resolution::kY, 0) == y &&
                         entry->FindByKey(keys::resolution::kX) && entry->FindByKey(keys::resolution::kY);
                 // Returning false ends the walk, so the first match settles the answer. The other
                 // ForEachChild callbacks here follow the same convention.
                 return !found;
               });
  return found ? 1 : 0;
}

// In the form map the source id is the form and the target id the medium's paper id. 0 stands for
// no mapping in both directions, so a caller cannot take 0 as a found form.
int16_t GDevice::MediaIdFromForm(int16_t form) {
  GResourceMapping* mapping = formMediaMap_ ? formMediaMap_->FindBySourceId(form) : nullptr;
  return mapping ? mapping->GetTargetId() : 0;
}

int16_t GDevice::FormFromMediaId(int16_t id) {
  GResourceMapping* mapping = formMediaMap_ ? formMediaMap_->FindByTargetId(id) : nullptr;
  return mapping ? mapping->GetSourceId() : 0;
}

int32_t GDevice::GetLocaleMediaClass() {
  if (localeMediaClass_) return localeMediaClass_;
  // Class 1 is stored first as the fallback, which stands when there is no factory or no locale
  // object.
  localeMediaClass_ = 1;
  GOSFactory* factory = GOSFactory::Instance();
  std::unique_ptr<GLocaleInfo> locale(factory ? factory->CreateLocaleInfo() : nullptr);
  if (locale) localeMediaClass_ = locale->MediaClass();
  return localeMediaClass_;
}

// Gives the size the lowest free custom code and hands it to the list. On 0, for a null argument
// or when no code is free, nothing has changed and the caller still owns the size.
int GDevice::AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  if (!media || !list) return 0;
  // One pass marks the codes in use, so that the free code is found without a search per id.
  constexpr int kCodes = kLastUserCustomPaperCode - kFirstUserCustomPaperCode + 1;
  std::vector<bool> used(kCodes, false);
  ForEachChild(list, [&](MPersistentObject* child) {
    const GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
    if (size && size->GetId() >= kFirstUserCustomPaperCode && size->GetId() <= kLastUserCustomPaperCode) {
      // Slot 0 stands for the first custom code. With the first and third codes in use, slots 0
      // and 2 are set, the search below stops at 1, and the new size gets the second code. Sizes
      // with ids outside the range are passed over, which also keeps the index within the vector.
      used[size->GetId() - kFirstUserCustomPaperCode] = true;
    }
    return true;
  });
  int free = 0;
  while (free < kCodes && used[free]) ++free;
  if (free == kCodes) return 0;
  // The id is set before PutCustomMedia replaces a size of the same name. That older size still
  // counted as in use, so the new one gets a different code.
  media->SetId(static_cast<int16_t>(kFirstUserCustomPaperCode + free));
  return PutCustomMedia(media, list);
}

int GDevice::PutCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  MPersistentObject* sameName = nullptr;
  ForEachChild(list, [&](MPersistentObject* child) {
    const GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
    // The new size itself is left out of the comparison, so it is not removed as its own
    // duplicate. Names are compared exactly here, unlike those of quick sets.
    if (size && size != media && size->GetName() == media->GetName()) sameName = child;
    return !sameName;
  });
  // Removed after the walk has ended, so the list does not change under ForEachChild.
  if (sameName) DeleteUnheld(list->RemoveDescendant(sameName));
  list->AddChild(media);
  return 1;
}

int GDevice::RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  if (!media || !list) return 0;
  bool present = false;
  ForEachChild(list, [&](MPersistentObject* child) {
    // Compares addresses, so a different object with the same name or id does not count. Only a
    // direct child of the list is accepted.
    present = child == media;
    return !present;
  });
  if (!present) return 0;
  // The size may be deleted here, so the caller must not use its pointer after a result of 1.
  DeleteUnheld(list->RemoveDescendant(media));
  return 1;
}

// Judges by the id alone; the unnamed parameters for settings, orientation and resolution have no
// influence here. Ids from 0 to kLargestPaperCode go on to the printer's own list, and a printer
// that has no such list accepts them all.
int GDevice::CheckMedia(GAttributeComposite*, int16_t id, int32_t, int16_t, int16_t) {
  if (id > kLargestPaperCode || id < 0) return kMediaUnsupported;
  MPersistentObject* attributes = GetPrinterAttributes();
  MPersistentObject* ids = attributes ? attributes->FindByKey(keys::printer::kDeviceMediaIds) : nullptr;
  if (!ids) return kMediaSupported;
  bool found = false;
  ForEachChild(ids, [&](MPersistentObject* child) {
    const GValueAttribute* value = DynCast<GValueAttribute>(child);
    found = value && value->GetValue() == id;
    return !found;
  });
  return found ? kMediaSupported : kMediaUnsupported;
}

int GDevice::CheckMediaForSettings(GAttributeComposite* settings, int16_t id) {
  MPersistentObject* resolution = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  // Settings that lack an orientation or a resolution pass 0 for it.
  return CheckMedia(settings, id, ValueOf(settings, keys::document::kOrientation, 0),
                    ValueOf(resolution, keys::resolution::kX, 0), ValueOf(resolution, keys::resolution::kY, 0));
}

RWWString GDevice::GetFileNameAttribute() {
  MPersistentObject* attributes = GetPrinterAttributes();
  const GStringAttribute* name =
      attributes ? DynCast<GStringAttribute>(attributes->FindByKey(keys::printer::kFileName)) : nullptr;
  // Stays empty when the printer has no file name attribute, so the caller gets an empty string
  // and not an error.
  RWWString wide;
  if (name) NarrowToWide(name->GetValue(), wide);
  return wide;
}

int GDevice::ApplyQuickSet(const RWWString& name, GAttributeComposite* settings) {
  MPersistentObject* attributes = GetPrinterAttributes();
  MPersistentObject* sets = attributes ? attributes->FindByKey(keys::printer::kQuickSets) : nullptr;
  GAttribute* chosen = nullptr;
  ForEachChild(sets, [&](MPersistentObject* entry) {
    const GStringAttribute* label = DynCast<GStringAttribute>(entry->FindByKey(keys::printer::kQuickSetName));
    RWWString wide;
    // An entry without a name, or with one that cannot be converted, is skipped. The first entry
    // whose name matches regardless of case ends the search, even if it holds no job settings; the
    // result is then 0 and the settings stay untouched.
    if (!label || !NarrowToWide(label->GetValue(), wide) || !SameFolded(wide, name)) return true;
    chosen = DynCast<GAttribute>(entry->FindByKey(keys::settings::kJob));
    return false;
  });
  const auto* items = DynCast<GAttributeComposite>(chosen);
  if (!items || !settings) return 0;
  MergeQuickSet(*settings, *items);
  return 1;
}

int GDevice::CollectResourceMappings(GResourceMappingList& list) {
  // Job settings are created on first need, so even a question such as HasResourceMapping can
  // leave the device with new settings.
  if (!jobSettings_) SetJobSettings(CreateJobSettings());
  MPersistentObject* entries = jobSettings_ ? jobSettings_->FindByKey(keys::settings::kResourceMappings) : nullptr;
  int added = 0;
  int16_t sourceId = kFirstCollectedSourceId;
  int16_t targetId = kFirstCollectedTargetId;
  // Each mapping gets its own datum (its target id): the list refuses a mapping whose datum it
  // already holds, so one shared datum would keep only the first entry.
  ForEachChild(entries, [&](MPersistentObject*) {
    // Only the number of entries matters, not their content: three entries give the source ids
    // 16690, 16691 and 16692 with the target ids 50, 51 and 52. The ids move on even when the list
    // refuses a mapping.
    GResourceMapping* mapping = new GResourceMapping(targetId, sourceId, targetId, 0);
    ++sourceId;
    ++targetId;
    if (list.AddMapping(mapping)) {
      ++added;
    } else {
      // A refused mapping still belongs to this method; an accepted one belongs to the list.
      delete mapping;
    }
    return true;
  });
  return added;
}

// Looks in the device's own list first and collects the job's mappings into a temporary list only
// when that fails. With three job entries, 16692 is found there and 16693 is not.
int GDevice::HasResourceMapping(int16_t id) {
  if (resourceMappings_ && resourceMappings_->FindBySourceId(id)) return 1;
  GResourceMappingList collected;
  CollectResourceMappings(collected);
  return collected.FindBySourceId(id) ? 1 : 0;
}

MPersistentObject* GDevice::GetExtensionHostSettings() const { return jobSettings_; }

MPersistentObject* GDevice::FindExtensionHostGenerator() const { return FindPdlGenerator(); }

int GDevice::CheckExtension(const RWWString& name, int unregister) {
  int16_t on = ValueOf(GetPrinterAttributes(), keys::printer::kExtensionsOn, 0);
  // A null name asks only whether extensions are on, so it is answered before the switch is
  // tested. With a name, the answer is kExtensionsOff when they are off, 0 when the name cannot be
  // narrowed, and otherwise what the table returns.
  if (name.isNull()) return on;
  if (!on) return kExtensionsOff;
  RWCString narrow;
  if (!WideToNarrow(name, narrow)) return 0;
  return unregister ? extensionTable_->UnregisterExtension(narrow.data())
                    : extensionTable_->RegisterExtension(narrow.data());
}

// Chooses the pool that the media questions work on. Emulated margins take precedence over
// symmetric ones, and the result is null when the printer lacks the pool chosen. The pool belongs
// to the configuration or to the device's cache, so a caller must not delete it.
GMediaPool* GDevice::GetMediaPool() {
  MPersistentObject* attributes = GetPrinterAttributes();
  if (!attributes) return nullptr;
  if (JobValue(jobSettings_, keys::document::kEmulateMargins)) {
    return DynCast<GMediaPool>(attributes->FindByKey(keys::printer::kAlternativeMediaPool));
  }
  GMediaPool* pool = DynCast<GMediaPool>(attributes->FindByKey(keys::printer::kMediaPool));
  if (!pool || !JobValue(jobSettings_, keys::document::kSymmetricMargins)) return pool;
  // The copy is made once and reused until Invalidate or ReleaseMemory drops it. Callers thus get
  // the same media objects from call to call.
  if (GMediaPool* cached = DynCast<GMediaPool>(mediaListCache_)) return cached;

  GMediaPool* copy = new GMediaPool(pool->GetKey());
  const GMedia* current = DynCast<GMedia>(pool->GetCurrent());
  GMedia* currentCopy = nullptr;
  ForEachChild(pool, [&](MPersistentObject* child) {
    if (const GMedia* media = DynCast<GMedia>(child)) {
      GMedia* symmetric = SymmetricCopy(*media);
      copy->AddChild(symmetric);
      // The copy's current medium has to be one of its own children, so the counterpart of the
      // original's current medium is remembered while copying.
      if (media == current) currentCopy = symmetric;
    }
    return true;
  });
  if (currentCopy) copy->SetCurrent(currentCopy);
  DeleteUnheld(mediaListCache_);
  mediaListCache_ = copy;
  return copy;
}

// Without a callback this counts: every medium that passes is added to the counter, and one is
// enough for kEnumMatched. With a callback it searches: the first non-zero answer ends the walk,
// and the counter then includes the medium that matched. The counter is not reset here, so the
// caller sets its starting value.
int GDevice::EnumMedia(GDeviceEnumCallback callback, void* user, int32_t orientation, uint16_t resolution,
                       int onlyMapped, int checkLimits, int32_t* counter) {
  GMediaPool* pool = GetMediaPool();
  if (!pool) return kEnumNoMatch;
  GPoint16 minimum{0, 0};
  GPoint16 maximum{kLargestPaperSize, kLargestPaperSize};
  if (checkLimits) {
    // A pool without a limit medium leaves that side open.
    if (GMedia* smallest = pool->FindByPaperId(kMinimumCustomPaperCode, orientation, resolution)) {
      minimum = smallest->GetPaperSize();
    }
    if (GMedia* largest = pool->FindByPaperId(kMaximumCustomPaperCode, orientation, resolution)) {
      maximum = largest->GetPaperSize();
    }
  }
  std::unique_ptr<GMediaFilterIterator> it(pool->CreateFilteredIterator(orientation, resolution, minimum, maximum));
  if (!it) return kEnumNoMatch;
  int result = kEnumNoMatch;
  while (it->Next()) {
    GMedia* media = DynCast<GMedia>(it->Current());
    if (!media) continue;
    // The paper id is the target id in the form map. When onlyMapped is 0, the callback can be
    // handed a null mapping.
    GResourceMapping* mapping = formMediaMap_ ? formMediaMap_->FindByTargetId(media->GetPaperId()) : nullptr;
    if (onlyMapped && !mapping) continue;
    if (counter) ++*counter;
    if (!callback) {
      result = kEnumMatched;
      continue;
    }
    if (callback(media, mapping, user)) return kEnumMatched;
  }
  return result;
}

// Same protocol as EnumMedia, but over the trays of installed input units, with tray ids as the
// target ids of the tray map.
int GDevice::EnumSourceMedia(GDeviceEnumCallback callback, void* user, int onlyMapped, int32_t* counter) {
  MPersistentObject* attributes = GetPrinterAttributes();
  MPersistentObject* units = attributes ? attributes->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr;
  int result = kEnumNoMatch;
  bool stopped = false;
  ForEachChild(units, [&](MPersistentObject* child) {
    const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
    if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) return true;
    ForEachChild(unit, [&](MPersistentObject* entry) {
      GTray* tray = DynCast<GTray>(entry);
      if (!tray) return true;
      GResourceMapping* mapping = osTrayMap_ ? osTrayMap_->FindByTargetId(tray->GetId()) : nullptr;
      if (onlyMapped && !mapping) return true;
      if (counter) ++*counter;
      if (!callback) {
        result = kEnumMatched;
        return true;
      }
      if (!callback(tray, mapping, user)) return true;
      result = kEnumMatched;
      // Returning false ends only the walk over this unit's trays; the flag carries the stop to
      // the outer walk, which would otherwise go on to the next unit.
      stopped = true;
      return false;
    });
    return !stopped;
  });
  return result;
}

namespace {

// The callback gets a single user pointer, so the device and the form wanted travel together. The
// struct lives on the caller's stack for the length of the enumeration.
struct FormSought {
  GDevice* device;
  int16_t form;
};

// The form a medium stands for is the device's (a driver instance knows the Windows forms).
int MediaIsForm(MPersistentObject* item, GResourceMapping*, void* user) {
  const FormSought* sought = static_cast<const FormSought*>(user);
  const GMedia* media = DynCast<GMedia>(item);
  return media && sought->device->FormFromMediaId(media->GetPaperId()) == sought->form;
}

int TrayHasId(MPersistentObject* item, GResourceMapping*, void* user) {
  const GTray* tray = DynCast<GTray>(item);
  return tray && tray->GetId() == *static_cast<const int16_t*>(user);
}

}  // namespace

// Looks for the form among the mapped media of the pool first and then among the job's custom
// sizes. Without job settings there are no custom sizes to judge by, and the form is accepted.
int GDevice::IsMediaUsable(int32_t orientation, uint16_t resolution, int checkLimits, int16_t form) {
  FormSought sought{this, form};
  if (EnumMedia(&MediaIsForm, &sought, orientation, resolution, 1, checkLimits, nullptr) == kEnumMatched) return 1;
  if (!jobSettings_) return 1;
  if (form == 0) return 0;  // no form: FormFromMediaId answers 0 for every unmapped medium

  GUnitSize minimum{0, 0};
  GUnitSize maximum{static_cast<uint32_t>(kLargestPaperSize), static_cast<uint32_t>(kLargestPaperSize)};
  if (checkLimits) {
    GMediaPool* pool = GetMediaPool();
    GMedia* smallest = pool ? pool->FindByPaperId(kMinimumCustomPaperCode, orientation, resolution) : nullptr;
    GMedia* largest = pool ? pool->FindByPaperId(kMaximumCustomPaperCode, orientation, resolution) : nullptr;
    // A negative size is raised to 0 before it becomes unsigned; -1 would otherwise turn into
    // 4294967295, a minimum that no size could reach.
    auto asSize = [](const GPoint16& p) {
      return GUnitSize{static_cast<uint32_t>(p.x < 0 ? 0 : p.x), static_cast<uint32_t>(p.y < 0 ? 0 : p.y)};
    };
    if (smallest) minimum = asSize(smallest->GetPaperSize());
    if (largest) maximum = asSize(largest->GetPaperSize());
  }
  bool usable = false;
  ForEachChild(jobSettings_->FindByKey(keys::settings::kCustomSizes), [&](MPersistentObject* child) {
    const GCustomMediaSize* custom = DynCast<GCustomMediaSize>(child);
    if (!custom || FormFromMediaId(custom->GetId()) != form) return true;
    // The size is scaled to the resolution asked for before it is held against the limits, which
    // were looked up for that same resolution.
    GUnitSize size = custom->GetScaledSize(resolution, resolution);
    // Both limits are inclusive: between 1000 by 1500 and 2500 by 4000, a size of 2500 by 3000
    // passes and one of 2501 by 3000 does not. One fitting size of the form is enough.
    usable = minimum.width <= size.width && minimum.height <= size.height && size.width <= maximum.width &&
             size.height <= maximum.height;
    return !usable;
  });
  return usable ? 1 : 0;
}

// The id is a tray id, and only a tray with an entry in the tray map counts. TrayHasId reads the
// id through the pointer to this parameter, which stays valid throughout the call.
int GDevice::HasMedia(int16_t id) { return EnumSourceMedia(&TrayHasId, &id, 1, nullptr) == kEnumMatched ? 1 : 0; }

// Brings the stored font lists in line with the storage devices now readable and stores them again
// if anything changed. The caller owns the result, which is null when nothing was stored and no
// list was read.
GDeviceFontListComposite* GDevice::RefreshAddedFonts() {
  std::unique_ptr<GDeviceFontListComposite> fonts(
      TakeKind<GDeviceFontListComposite>(LoadPersistentObject(RWWString(kStoredAddedFontsName))));
  UpdateMassStorageFontsFlag(this);
  // With the feature off and no stored lists there is nothing to update or remove, so the slots
  // are not opened at all.
  if (!IsMassStorageFontsEnabled(this) && (!fonts || fonts->GetCount() == 0)) return fonts.release();

  bool changed = false;
  for (int slot = 0; slot < kMassStorageDeviceCount; ++slot) {
    GMassStorageFontReader reader(slot, this);
    int32_t key = 0;
    bool taken = false;
    if (reader.Open(&key)) {
      int state = GetMassStorageDeviceState(this, slot);
      // Cards, disks and flash devices are read unless the user turned them off; DIMMs only
      // once their list is in use.
      taken = state == kMassStorageListInUse || (state == 0 && slot <= 5);
      if (taken) {
        SetMassStorageDeviceState(this, slot, kMassStorageListInUse);
        std::unique_ptr<GDeviceFontList> list(reader.BuildList(&key));
        if (list) {
          if (!fonts) fonts.reset(new GDeviceFontListComposite);
          GDeviceFontList* held = fonts->FindByKey(list->GetKey());
          if (!held) {
            // The composite takes the list over, hence the release. A list with the key of one
            // already held replaces it only if its time stamp is newer, so unchanged fonts cause
            // no new store.
            fonts->AddList(list.release());
            changed = true;
          } else if (list->GetTimeStamp() > held->GetTimeStamp()) {
            // The replacement stands before the || on purpose: the other way round, a change noted
            // for an earlier slot would skip the call. The list is passed by reference and still
            // freed by its unique_ptr.
            changed = fonts->ReplaceByKey(list->GetKey(), *list) != 0 || changed;
          }
        } else if (fonts && !IsRemotePrinter()) {
          // A file damaged since its list was stored reads as no list: the stored copy must not
          // go on selecting fonts a fresh store would not hold.
          std::unique_ptr<GDeviceFontList> removed(fonts->RemoveByKey(MassStorageListKey(slot)));
          changed = changed || removed != nullptr;
        }
      }
    } else {
      // Forgets the state of a slot that cannot be opened, so a device that turns up there later
      // is judged as a new one.
      SetMassStorageDeviceState(this, slot, 0);
    }
    // A slot that is unreadable or not in use loses its stored list, so its fonts are no longer
    // offered. For a remote printer the stored lists are kept.
    if (!taken && fonts && !IsRemotePrinter()) {
      std::unique_ptr<GDeviceFontList> removed(fonts->RemoveByKey(MassStorageListKey(slot)));
      changed = changed || removed != nullptr;
    }
  }
  if (changed && fonts) {
    // When the last list has been removed, the count is 0 and the feature is switched off. The
    // empty composite is stored all the same, so that the removed lists do not come back at the
    // next load.
    SetMassStorageFontsEnabled(fonts->GetCount() ? 1 : 0, this);
    StorePersistentObject(RWWString(kStoredAddedFontsName), fonts.get());
  }
  return fonts.release();
}
