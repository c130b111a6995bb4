// Lists of printer-resident font descriptions.
#include "engine/core/device_font_list.h"

#include "engine/core/persistable_number.h"
#include "engine/core/string_attribute.h"

// Holds an ordered list of font descriptions, each a private copy owned by the list, plus two
// optional maps from a number to a string. Lookups by code go through findText, which wraps the
// number in a key object and accepts only string attributes as values. Copying a list clones the
// descriptions but gives the new list its own maps over shared associations. Saving and restoring
// use one versioned layout, in which the time stamp and the maps are present only from certain
// versions on.
TRV_DEFINE_CLASS(GDeviceFontList, MPersistentObject);

namespace {

std::unique_ptr<MAssociationList> sharingCopy(const std::unique_ptr<MAssociationList>& map) {
  // A missing map stays missing in the copy; it does not become an empty one.
  if (!map) return nullptr;
  return std::make_unique<MAssociationList>(*map);
}

bool mapsEqual(const MAssociationList* a, const MAssociationList* b) {
  // Two missing maps are equal, but a missing map differs from a present one, even an empty one.
  if (!a || !b) return a == b;
  return a->IsEqualTo(b);
}

// The returned pointer refers to the string inside the attribute found, so it is good only while
// that attribute lives and keeps its value.
const RWCString* findText(const MAssociationList* map, uint32_t code) {
  if (!map) return nullptr;
  // A temporary key on the stack is enough, as it serves only for this lookup.
  const GPersistableULong keyObject(code);
  const MPersistentAssociation* association = map->FindAssociation(&keyObject);
  if (!association) return nullptr;
  const GStringAttribute* text = DynCast<GStringAttribute>(association->GetValueObject());
  return text ? &text->GetValue() : nullptr;
}

}  // namespace

GDeviceFontList::GDeviceFontList(int32_t key) : MPersistentObject(key) {}

GDeviceFontList::GDeviceFontList(const GDeviceFontList& other)
    : MPersistentObject(other),
      timeStamp_(other.timeStamp_),
      shortKeyMap_(sharingCopy(other.shortKeyMap_)),
      longKeyMap_(sharingCopy(other.longKeyMap_)) {
  descriptions_.reserve(other.descriptions_.size());
  for (const auto& description : other.descriptions_) Add(*description);
}

GDeviceFontList& GDeviceFontList::operator=(const GDeviceFontList& other) {
  // Without this check, assigning a list to itself would clear the descriptions before the loop
  // could copy them.
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  descriptions_.clear();
  descriptions_.reserve(other.descriptions_.size());
  for (const auto& description : other.descriptions_) Add(*description);
  timeStamp_ = other.timeStamp_;
  shortKeyMap_ = sharingCopy(other.shortKeyMap_);
  longKeyMap_ = sharingCopy(other.longKeyMap_);
  return *this;
}

GDeviceFontList::~GDeviceFontList() = default;

void GDeviceFontList::Add(const GDeviceFontDescription& description) {
  descriptions_.push_back(std::make_unique<GDeviceFontDescription>(description));
}

void GDeviceFontList::Clear() {
  descriptions_.clear();
  timeStamp_ = 0;
  shortKeyMap_.reset();
  longKeyMap_.reset();
}

uint32_t GDeviceFontList::GetCount() const { return static_cast<uint32_t>(descriptions_.size()); }

int GDeviceFontList::GetAt(uint32_t index, GDeviceFontDescription& description) const {
  if (index >= descriptions_.size()) return 0;
  description = *descriptions_[index];
  return 1;
}

int GDeviceFontList::FindIf(MatchFunction fn, void* userData, const GDeviceFontDescription** found) const {
  // Descriptions are tried in list order and the search stops at the first match. found may be
  // null when only the answer matters, and it is not written when nothing matches.
  for (const auto& description : descriptions_) {
    if (!fn(*description, userData)) continue;
    if (found) *found = description.get();
    return 1;
  }
  return 0;
}

void GDeviceFontList::SetShortKeyMap(MAssociationList* map) { shortKeyMap_.reset(map); }

void GDeviceFontList::SetLongKeyMap(MAssociationList* map) { longKeyMap_.reset(map); }

const RWCString* GDeviceFontList::FindTextByShortKey(uint32_t code) const {
  // Only the low 16 bits count: 0x1F041 looks up 0xF041.
  return findText(shortKeyMap_.get(), code & 0xFFFF);
}

const RWCString* GDeviceFontList::FindTextByKey(uint32_t code) const { return findText(longKeyMap_.get(), code); }

const char* GDeviceFontList::FindStringByShortKey(uint32_t code) const {
  const RWCString* text = FindTextByShortKey(code);
  // The bare pointer carries no length, so a text with zero bytes inside has to be fetched through
  // FindTextByShortKey.
  return text ? text->data() : nullptr;
}

const char* GDeviceFontList::FindStringByKey(uint32_t code) const {
  const RWCString* text = FindTextByKey(code);
  return text ? text->data() : nullptr;
}

RWspace GDeviceFontList::binaryStoreSize() const {
  // The 12 bytes are the version, the description count and the time stamp, 4 each.
  RWspace size = MPersistentObject::binaryStoreSize() + 12;
  for (const auto& description : descriptions_) size += rwStoreSize(description.get());
  return size + rwStoreSize(shortKeyMap_.get()) + rwStoreSize(longKeyMap_.get());
}

template <class Stream>
void GDeviceFontList::SaveFields(Stream& stream) const {
  // The count goes ahead of the descriptions because RestoreFields needs it to know where they
  // end. Both maps are written even when null, so the reader can always expect two objects after
  // the time stamp.
  stream << kVersion << static_cast<uint32_t>(descriptions_.size());
  for (const auto& description : descriptions_) rwSaveObject(stream, description.get());
  stream << timeStamp_;
  rwSaveObject(stream, shortKeyMap_.get());
  rwSaveObject(stream, longKeyMap_.get());
}

// A map read back as a new object is taken over; a back-reference to one that some other holder
// already owns is copied, so that no map ever has two owners.
template <class Stream>
std::unique_ptr<MAssociationList> GDeviceFontList::RestoreMap(Stream& stream) {
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  if (!object) return nullptr;
  MAssociationList* map = dynamic_cast<MAssociationList*>(object);
  if (!map) {
    // An object of another class is deleted only if this call created it; a back-reference belongs
    // to some other holder. Either way the stream is marked failed, which stops further reading.
    if (created) delete object;
    rwMarkFailed(stream);
    return nullptr;
  }
  if (created) return std::unique_ptr<MAssociationList>(map);
  return std::make_unique<MAssociationList>(*map);
}

template <class Stream>
void GDeviceFontList::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  // Leaves the descriptions, time stamp and maps as they were when no usable version was read.
  if (version == 0 || rwFailed(stream)) return;
  descriptions_.clear();
  uint32_t count = 0;
  stream >> count;
  // The count is believed only as far as the stream holds descriptions.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    auto description = std::make_unique<GDeviceFontDescription>();
    // A description that fails to restore is dropped with its local pointer, so the list keeps
    // just those read before it.
    if (!rwRestoreInto(stream, *description)) break;
    descriptions_.push_back(std::move(description));
  }
  // The layout grows with the version: version 1 ends after the descriptions, 2 adds the time
  // stamp and 3 the two maps. Whatever an older layout lacks is reset, so nothing from this list's
  // earlier contents survives the restore.
  timeStamp_ = 0;
  if (version >= 2) stream >> timeStamp_;
  shortKeyMap_.reset();
  longKeyMap_.reset();
  if (version < 3 || rwFailed(stream)) return;
  // Short map first, as SaveFields writes them; nothing in the stream tells the two apart but
  // their order.
  shortKeyMap_ = RestoreMap(stream);
  longKeyMap_ = RestoreMap(stream);
}

void GDeviceFontList::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GDeviceFontList::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GDeviceFontList::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDeviceFontList::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GDeviceFontList::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GDeviceFontList& list = *static_cast<const GDeviceFontList*>(other);
  if (!mapsEqual(shortKeyMap_.get(), list.shortKeyMap_.get())) return false;
  if (!mapsEqual(longKeyMap_.get(), list.longKeyMap_.get())) return false;
  // Equal sizes are needed before the loop, which indexes both lists together. Order matters: the
  // same descriptions in another sequence make the lists unequal.
  if (descriptions_.size() != list.descriptions_.size()) return false;
  for (size_t i = 0; i < descriptions_.size(); ++i)
    if (!descriptions_[i]->IsEqualTo(list.descriptions_[i].get())) return false;
  return true;
}
