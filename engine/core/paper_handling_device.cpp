// Paper-handling units.
#include "engine/core/paper_handling_device.h"

#include "engine/core/unit_lock.h"

// Keeps a unit's configurations in a dictionary of counted handles and answers questions about
// trays or bins from the selected one. The selection is only an id, looked up again at each use,
// so it may name a configuration that has no entry; entry count and iterator then behave as for an
// empty unit. Adding and removing configurations keep the selection up to date. Saving writes the
// fields in a fixed order that the size calculation and the restore must follow, and restoring
// also accepts the shorter version 1.
TRV_DEFINE_CLASS(GPaperHandlingDevice, GAttribute);

namespace {

GUnitLock unitLock;

GAttributeComposite* compositeOf(const GCountedHandle& handle) {
  return static_cast<GAttributeComposite*>(handle.Get());
}

// Takes the object out of its last holder without destroying it: the caller gets it with
// count -1, or a copy of its own when another holder still has it.
GAttributeComposite* handOver(GCountedHandle& holder) {
  // The extra reference keeps the composite alive while the holder lets go of it. If the holder
  // was the only owner, the release answers 0 and the object itself goes to the caller; otherwise
  // the others keep it and the caller gets a copy, so changes made by the caller do not reach
  // them.
  GAttributeComposite* composite = compositeOf(holder);
  AddReference(composite->ReferenceCountAddress(), unitLock);
  holder.Reset();
  if (ReleaseReference(composite->ReferenceCountAddress(), unitLock) == 0) return composite;
  return static_cast<GAttributeComposite*>(composite->copy());
}

}  // namespace

GPaperHandlingDevice::GPaperHandlingDevice() : configurations_(kConfigurationBuckets) {}

// Without the optional flag the installed argument is ignored: optional 0 with installed 0 stores
// installed 1. The selection stays 0 until a configuration is added.
GPaperHandlingDevice::GPaperHandlingDevice(const RWCString& name, int32_t kind, int32_t optional, int32_t installed,
                                           int32_t matchMode, int32_t replyKind, int32_t key)
    : GAttribute(key),
      name_(name),
      kind_(kind),
      optional_(optional),
      installed_(optional ? installed : 1),
      configurations_(kConfigurationBuckets),
      matchMode_(matchMode),
      replyKind_(replyKind) {}

GPaperHandlingDevice::GPaperHandlingDevice(uint16_t displayId, const RWCString& name, int32_t kind, int32_t optional,
                                           int32_t installed, int32_t matchMode, int32_t replyKind, const char* text,
                                           const char* module, int32_t key)
    : GPaperHandlingDevice(name, kind, optional, installed, matchMode, replyKind, key) {
  displayString_ = GDisplayString(displayId, text, module);
}

// Composites that a restore set aside in replacedByRestore_ are not taken over; they stay with the
// unit that read them.
GPaperHandlingDevice::GPaperHandlingDevice(const GPaperHandlingDevice& other)
    : GAttribute(other),
      name_(other.name_),
      kind_(other.kind_),
      optional_(other.optional_),
      installed_(other.installed_),
      selectedId_(other.selectedId_),
      configurations_(other.configurations_),
      matchMode_(other.matchMode_),
      replyKind_(other.replyKind_),
      displayString_(other.displayString_) {}

// As in the copy constructor, replacedByRestore_ is left out: this unit keeps the composites its
// own restores set aside.
GPaperHandlingDevice& GPaperHandlingDevice::operator=(const GPaperHandlingDevice& other) {
  if (this == &other) return *this;
  GAttribute::operator=(other);
  name_ = other.name_;
  kind_ = other.kind_;
  optional_ = other.optional_;
  installed_ = other.installed_;
  selectedId_ = other.selectedId_;
  configurations_ = other.configurations_;
  matchMode_ = other.matchMode_;
  replyKind_ = other.replyKind_;
  displayString_ = other.displayString_;
  return *this;
}

void GPaperHandlingDevice::AddConfiguration(uint16_t id, GAttributeComposite* composite) {
  if (!composite) return;
  configurations_.insertKeyAndValue(id, GCountedHandle(composite));
  // Selected id 0 means that nothing is selected yet. Replacing the composite of an existing id
  // leaves a selection made earlier alone.
  if (selectedId_ == 0) selectedId_ = id;
}

GAttributeComposite* GPaperHandlingDevice::RemoveConfiguration(uint16_t id) {
  // Receives the handle from the dictionary, so the composite outlives its entry until handOver
  // passes it on.
  GCountedHandle holder;
  if (!configurations_.removeKeyAndValue(id, holder)) return nullptr;
  if (id == selectedId_) {
    // Reset before asking for the first key, so that removing the last configuration leaves 0, and
    // the next one added becomes selected.
    selectedId_ = 0;
    configurations_.firstKey(selectedId_);
  }
  return handOver(holder);
}

int GPaperHandlingDevice::SelectConfiguration(uint16_t id) {
  if (!configurations_.contains(id)) return 0;
  selectedId_ = id;
  return 1;
}

GAttributeComposite* GPaperHandlingDevice::FindConfiguration(uint16_t id) const {
  const GCountedHandle* holder = configurations_.findValue(id);
  return holder ? compositeOf(*holder) : nullptr;
}

void GPaperHandlingDevice::GetConfigurationIds(RWTValOrderedVector<uint16_t>& ids) const {
  ids.clear();
  configurations_.forEach([&](uint16_t id, const GCountedHandle&) { ids.append(id); });
}

uint32_t GPaperHandlingDevice::GetEntryCount() const {
  GAttributeComposite* selected = FindConfiguration(selectedId_);
  return selected ? selected->GetCount() : 0;
}

// Configurations without children are passed over, and 0 in smallest also means that none has been
// counted yet. Child counts 0, 4 and 2 give 4 and then 2; if all are 0 the answer stays 0.
uint32_t GPaperHandlingDevice::GetMinEntryCount() const {
  uint32_t smallest = 0;
  configurations_.forEach([&](uint16_t, const GCountedHandle& holder) {
    uint32_t count = compositeOf(holder)->GetCount();
    if (count != 0 && (smallest == 0 || count < smallest)) smallest = count;
  });
  return smallest;
}

uint32_t GPaperHandlingDevice::GetMaxEntryCount() const {
  uint32_t largest = 0;
  configurations_.forEach([&](uint16_t, const GCountedHandle& holder) {
    uint32_t count = compositeOf(holder)->GetCount();
    if (count > largest) largest = count;
  });
  return largest;
}

void GPaperHandlingDevice::SetOptional(int32_t optional) {
  optional_ = optional;
  if (!optional) installed_ = 1;
}

int GPaperHandlingDevice::SetInstalled(int32_t installed) {
  if (optional_ != 1) return 0;
  installed_ = installed;
  return 1;
}

int32_t GPaperHandlingDevice::SetMatchMode(int32_t matchMode) {
  int32_t previous = matchMode_;
  matchMode_ = matchMode;
  return previous;
}

int32_t GPaperHandlingDevice::SetReplyKind(int32_t replyKind) {
  int32_t previous = replyKind_;
  replyKind_ = replyKind;
  return previous;
}

MPersistentIterator* GPaperHandlingDevice::CreateIterator() const {
  GAttributeComposite* selected = FindConfiguration(selectedId_);
  if (selected) return selected->CreateIterator();
  // An iterator over nothing stands in for a missing selection, so the caller gets an object to
  // walk in this case too.
  return new GEmptyIterator;
}

bool GPaperHandlingDevice::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class is compared before the cast below, which is valid only for another unit.
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GPaperHandlingDevice* unit = static_cast<const GPaperHandlingDevice*>(other);
  return unit->name_ == name_ && unit->kind_ == kind_ && unit->optional_ == optional_ &&
         unit->installed_ == installed_ && unit->selectedId_ == selectedId_ && unit->matchMode_ == matchMode_ &&
         unit->replyKind_ == replyKind_ && unit->displayString_.IsEqualTo(&displayString_) &&
         unit->configurations_.entries() == configurations_.entries();
}

GStatus GPaperHandlingDevice::SendToHandler(GPeripheral*) { return kStatusNotHandled; }

RWspace GPaperHandlingDevice::binaryStoreSize() const {
  // Must add up to what SaveFields writes: version, name, three 4-byte fields, the selected id in
  // 2 bytes and the configuration count in 4. Each configuration adds 2 bytes for its id plus its
  // object, and the two discovery fields add 8. With two configurations that is 34 bytes besides
  // the base data, the name and the stored objects.
  RWspace size = GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 3 * 4 + 2 + 4;
  configurations_.forEach([&](uint16_t, const GCountedHandle& holder) { size += 2 + rwStoreSize(holder.Get()); });
  return size + 2 * 4 + rwStoreSize(&displayString_);
}

// One body serves both kinds of stream. The count goes out ahead of the configurations because the
// restore needs it to know where they end.
template <class Stream>
void GPaperHandlingDevice::SaveFields(Stream& stream) const {
  stream << int32_t(2) << name_ << kind_ << optional_ << installed_ << selectedId_
         << static_cast<uint32_t>(configurations_.entries());
  configurations_.forEach([&](uint16_t id, const GCountedHandle& holder) {
    stream << id;
    rwSaveObject(stream, holder.Get());
  });
  stream << matchMode_ << replyKind_;
  rwSaveObject(stream, &displayString_);
}

template <class Stream>
void GPaperHandlingDevice::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  // An unknown version leaves the unit's own fields and configurations as they were.
  if (version != 1 && version != 2) return;
  uint32_t count = 0;
  stream >> name_ >> kind_ >> optional_ >> installed_ >> selectedId_ >> count;
  configurations_.clear();
  replacedByRestore_.clear();
  // The count comes from outside: read until it is reached or the stream fails.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    uint16_t id = 0;
    stream >> id;
    GAttributeComposite* composite = RestoreObjectAs<GAttributeComposite>(stream);
    // An entry that yields no composite is left out but still uses up one of the count, so the
    // unit may end up with fewer configurations than announced.
    if (!composite) continue;
    const GCountedHandle* earlier = configurations_.findValue(id);
    // Has to happen before the insert, which replaces the earlier handle and could release the
    // last reference to its composite.
    if (earlier) replacedByRestore_.push_back(*earlier);
    configurations_.insertKeyAndValue(id, GCountedHandle(composite));
  }
  // Version 1 ends after the configurations, so the discovery fields are derived: three distinct
  // ids give reply kind 1, a single one gives 0. Repeated ids count once, and the display string
  // keeps its present value.
  if (version == 1) {
    matchMode_ = kMatchNameOccurs;
    replyKind_ = configurations_.entries() >= 2 ? 1 : 0;
    return;
  }
  stream >> matchMode_ >> replyKind_;
  rwRestoreInto(stream, displayString_);
}

void GPaperHandlingDevice::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GPaperHandlingDevice::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GPaperHandlingDevice::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GPaperHandlingDevice::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
