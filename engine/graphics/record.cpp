// Records of the on-disk store: their persistence, counted references and the take, read and
// replace walks over the index.
#include "engine/graphics/record.h"

#include "engine/core/unit_lock.h"
#include "engine/graphics/record_store.h"

#include <utility>

namespace {

// Never destroyed: records held by statics may be released at unload.
GUnitLock unitLock;

// The factories make empty objects, which restoreGuts then fills from the stream.
RWCollectable* createRecord() { return new GRecord; }
RWCollectable* createProxy() { return new GRecordProxy; }
RWCollectable* createComposite() { return new GRecordComposite; }
RWClassRegistration recordRegistration(createRecord, GRecordId, "GRecord");
RWClassRegistration proxyRegistration(createProxy, GRecordProxyId, "GRecordProxy");
RWClassRegistration compositeRegistration(createComposite, GRecordCompositeId, "GRecordComposite");

// The comparison is on the unsigned value, so a serial of -1 equals the number 0xFFFFFFFF.
bool RecordNumberIsSerial(uint32_t number, int32_t serial) { return number == static_cast<uint32_t>(serial); }

// A handle on a copy of the object: the caller's object may be one that nobody counts, which a
// handle of its own would destroy on release.
GCountedHandle handleOnCopy(const MPersistentObject& object) {
  return GCountedHandle(static_cast<MPersistentObject*>(object.copy()));
}

}  // namespace

GRecordRef::GRecordRef(GRecord* record) : record_(record) {
  // All references share the one unitLock for their counting, whichever record they point to.
  if (record_) AddReference(record_->ReferenceCountAddress(), unitLock);
}

GRecordRef::GRecordRef(const GRecordRef& other) : GRecordRef(other.record_) {}

GRecordRef& GRecordRef::operator=(const GRecordRef& other) {
  if (record_ == other.record_) return *this;
  // The copy counts the new record before the old one is let go. After the swap it holds the old
  // record and releases it on return, when record_ already points to the new one.
  GRecordRef keep(other);
  std::swap(record_, keep.record_);
  return *this;
}

GRecordRef::~GRecordRef() {
  // The reference that brings the count to zero deletes the record, so a record held by a
  // GRecordRef must come from new and not be deleted elsewhere.
  if (record_ && ReleaseReference(record_->ReferenceCountAddress(), unitLock) == 0) delete record_;
}

// A serial query compares only the serial number; the object it may carry is not looked at here
// but serves the search in a proxy's nested store. A field outside the three cases matches
// nothing.
bool GRecordQuery::Matches(const GRecord& record) const {
  switch (field) {
    case classId:
      return record.GetClassId() == static_cast<RWClassID>(value);
    case key:
      return record.GetKey() == value;
    case serial:
      return record.GetSerial() == value;
  }
  return false;
}

GRecord::GRecord(const MPersistentObject& object, uint32_t number)
    : classId_(object.isA()), serial_(object.GetSerial()), key_(object.GetKey()), number_(number) {}

GRecord::GRecord(const GRecord& other)
    : RWCollectable(other),
      classId_(other.classId_),
      serial_(other.serial_),
      key_(other.key_),
      number_(other.number_) {}

RWCollectable* GRecord::newSpecies() const { return new GRecord; }
RWCollectable* GRecord::copy() const { return new GRecord(*this); }

RWspace GRecord::binaryStoreSize() const {
  // The sizes must agree with SaveRecordPart: version 4, class id 2, serial 4 and key 4 bytes make
  // 14, and a number of its own adds 4 for 18.
  return RWCollectable::binaryStoreSize() + (RecordNumberIsSerial(number_, serial_) ? 14 : 18);
}

template <class Stream>
void GRecord::SaveRecordPart(Stream& stream) const {
  // The number is written only when it differs from the serial. Serial 7 with number 7 is saved as
  // version 1, serial 7 with number 9 as version 2 with the 9 at the end.
  bool ownNumber = !RecordNumberIsSerial(number_, serial_);
  stream << int32_t(ownNumber ? 2 : 1) << classId_ << serial_ << key_;
  if (ownNumber) stream << number_;
}

template <class Stream>
void GRecord::RestoreRecordPart(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  // An unknown version leaves the record's fields as they were.
  if (version != 1 && version != 2) return;
  RWClassID id = 0;
  int32_t serial = 0;
  int32_t key = 0;
  stream >> id >> serial >> key;
  // Version 1 carries no number, so it is rebuilt from the serial, the reverse of the choice made
  // in SaveRecordPart.
  uint32_t number = static_cast<uint32_t>(serial);
  if (version == 2) stream >> number;
  classId_ = id;
  serial_ = serial;
  key_ = key;
  number_ = number;
}

void GRecord::restoreGuts(RWvistream& stream) { RestoreRecordPart(stream); }
void GRecord::restoreGuts(RWFile& file) { RestoreRecordPart(file); }
void GRecord::saveGuts(RWvostream& stream) const { SaveRecordPart(stream); }
void GRecord::saveGuts(RWFile& file) const { SaveRecordPart(file); }

// The three defaults describe a plain record: it is no composite, ignores children given to it and
// counts as one.
GRecordComposite* GRecord::AsComposite() { return nullptr; }
void GRecord::AddChild(const GRecordRef&) {}
uint32_t GRecord::GetCount() const { return 1; }

// Writes the number in lowercase hex without leading zeros: 0x1A3 needs three digits and gives
// "1a3", and 0 gives "0". The limit of 8 digits also keeps the shift below 32 bits, beyond which
// it would be undefined. The text needs room for 8 digits and the terminator.
GRecordKey::GRecordKey(uint32_t number) {
  static const char kDigits[] = "0123456789abcdef";
  int digits = 1;
  while (digits < 8 && (number >> (4 * digits)) != 0) ++digits;
  // The lowest digit is taken first, so the text is filled from its end.
  for (int i = digits - 1; i >= 0; --i, number >>= 4) text[i] = kDigits[number & 0xF];
  text[digits] = '\0';
}

std::string GRecord::GetKeyText() const { return GetTreeKey().c_str(); }

// A plain record can answer only for itself. It holds just the identity of an object, so the store
// is asked for the object, and a null handle tells the calling walk to go on.
GCountedHandle GRecord::Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  return query.Matches(*this) ? store.Take(*this) : NullHandle();
}

GCountedHandle GRecord::Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  return query.Matches(*this) ? store.Read(*this) : NullHandle();
}

int GRecord::Replace(const GRecordQuery& query, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store) {
  return query.Matches(*this) ? store.Replace(*this, object) : 0;
}

// This and the wrappers below build a query and start the virtual walk at this record; called on a
// composite, it covers the children too.
GCountedHandle GRecord::TakeByClassId(RWClassID id, MPersistentCompositeOnDiskImp& store) {
  return Take({GRecordQuery::classId, id, nullptr}, store);
}
GCountedHandle GRecord::TakeByKey(int32_t key, MPersistentCompositeOnDiskImp& store) {
  return Take({GRecordQuery::key, key, nullptr}, store);
}
GCountedHandle GRecord::TakeEqual(const MPersistentObject& object, MPersistentCompositeOnDiskImp& store) {
  // The query keeps the object's address without owning it, so the object must live until the walk
  // returns.
  return Take({GRecordQuery::serial, object.GetSerial(), &object}, store);
}
int GRecord::ReplaceByClassId(RWClassID id, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store) {
  return Replace({GRecordQuery::classId, id, nullptr}, object, store);
}
int GRecord::ReplaceByKey(int32_t key, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store) {
  return Replace({GRecordQuery::key, key, nullptr}, object, store);
}
int GRecord::ReplaceEqual(const MPersistentObject& old, const MPersistentObject& object,
                          MPersistentCompositeOnDiskImp& store) {
  return Replace({GRecordQuery::serial, old.GetSerial(), &old}, object, store);
}
GCountedHandle GRecord::ReadByClassId(RWClassID id, MPersistentCompositeOnDiskImp& store) {
  return Read({GRecordQuery::classId, id, nullptr}, store);
}
GCountedHandle GRecord::ReadByKey(int32_t key, MPersistentCompositeOnDiskImp& store) {
  return Read({GRecordQuery::key, key, nullptr}, store);
}
GCountedHandle GRecord::ReadEqual(const MPersistentObject& object, MPersistentCompositeOnDiskImp& store) {
  return Read({GRecordQuery::serial, object.GetSerial(), &object}, store);
}

// The proxy.

GRecordProxy::GRecordProxy(const MPersistentObject& store, uint32_t number)
    : GRecord(store, number), store_(static_cast<MPersistentObject*>(store.copy())) {}

// Each proxy owns its store object, so the copy gets one of its own; sharing the pointer would
// delete it twice.
GRecordProxy::GRecordProxy(const GRecordProxy& other)
    : GRecord(other), store_(other.store_ ? static_cast<MPersistentObject*>(other.store_->copy()) : nullptr) {}

GRecordProxy::~GRecordProxy() { delete store_; }

RWCollectable* GRecordProxy::newSpecies() const { return new GRecordProxy; }
RWCollectable* GRecordProxy::copy() const { return new GRecordProxy(*this); }

RWspace GRecordProxy::binaryStoreSize() const {
  // The proxy's own version takes 4 bytes. Without a store the 10 bytes are that version and 6 for
  // the saved null pointer.
  return GRecord::binaryStoreSize() + (store_ ? store_->binaryStoreSize() + 4 : 10);
}

template <class Stream>
void GRecordProxy::SaveProxy(Stream& stream) const {
  // The record part comes first, then the proxy's version, then the store; RestoreProxy reads in
  // the same order.
  SaveRecordPart(stream);
  stream << int32_t(1);
  rwSaveObject(stream, store_);
}

template <class Stream>
void GRecordProxy::RestoreProxy(Stream& stream) {
  RestoreRecordPart(stream);
  // A version other than 1 keeps the store the proxy had.
  if (!ReadVersion(stream, 1)) return;
  delete store_;
  // The pointer is cleared at once, so it does not dangle while the new store is being read.
  store_ = nullptr;
  MPersistentObject* restored = RestoreObjectAs<MPersistentObject>(stream);
  // Only on-disk composites belong here.
  if (restored && !restored->IsKindOf(MPersistentCompositeOnDiskId) && !restored->IsKindOf(GCommandCompositeOnDiskId)) {
    // An object of another class is dropped and the stream marked as failed, which leaves the
    // proxy with no store.
    delete restored;
    restored = nullptr;
    rwMarkFailed(stream);
  }
  store_ = restored;
}

void GRecordProxy::restoreGuts(RWvistream& stream) { RestoreProxy(stream); }
void GRecordProxy::restoreGuts(RWFile& file) { RestoreProxy(file); }
void GRecordProxy::saveGuts(RWvostream& stream) const { SaveProxy(stream); }
void GRecordProxy::saveGuts(RWFile& file) const { SaveProxy(file); }

GCountedHandle GRecordProxy::Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  // The proxy's own identity is tried first and would take the whole nested store as one object
  // from the outer one. Otherwise the query goes to the nested store, which uses its own index,
  // and the outer store is not involved.
  if (query.Matches(*this)) return store.Take(*this);
  if (!store_) return NullHandle();
  switch (query.field) {
    case GRecordQuery::classId:
      return store_->RemoveHandleByClassId(static_cast<RWClassID>(query.value));
    case GRecordQuery::key:
      return store_->RemoveHandleByKey(query.value);
    case GRecordQuery::serial:
      // RemoveHandle wants a counted handle, hence the copy; Read below passes the plain pointer
      // instead.
      return query.object ? store_->RemoveHandle(handleOnCopy(*query.object)) : NullHandle();
  }
  return NullHandle();
}

GCountedHandle GRecordProxy::Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  if (query.Matches(*this)) return store.Read(*this);
  if (!store_) return NullHandle();
  switch (query.field) {
    case GRecordQuery::classId:
      return store_->HandleIfClassId(static_cast<RWClassID>(query.value));
    case GRecordQuery::key:
      return store_->HandleIfKey(query.value);
    case GRecordQuery::serial:
      return query.object ? store_->HandleIfEqual(query.object) : NullHandle();
  }
  return NullHandle();
}

int GRecordProxy::Replace(const GRecordQuery& query, const MPersistentObject& object,
                          MPersistentCompositeOnDiskImp& store) {
  if (query.Matches(*this)) return store.Replace(*this, object);
  if (!store_) return 0;
  switch (query.field) {
    case GRecordQuery::classId:
      // The nested store gets a copy in a handle, so the caller keeps its object.
      return store_->ReplaceHandleByClassId(static_cast<RWClassID>(query.value), handleOnCopy(object));
    case GRecordQuery::key:
      return store_->ReplaceHandleByKey(query.value, handleOnCopy(object));
    case GRecordQuery::serial:
      return 0;  // a nested store is not searched for equal objects to replace
  }
  return 0;
}

// The composite.

RWCollectable* GRecordComposite::newSpecies() const { return new GRecordComposite; }
RWCollectable* GRecordComposite::copy() const { return new GRecordComposite(*this); }

// Removed children leave a run of null references from gapBegin_ up to, but not including,
// gapEnd_; equal bounds mean no gap. Whoever walks or hands out children_ must call this first, or
// it would meet the null references. One erase then serves a whole run of neighbouring removals.
void GRecordComposite::CloseGap() const {
  if (gapBegin_ == gapEnd_) return;
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(gapBegin_),
                  children_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
  gapBegin_ = gapEnd_ = 0;
}

void GRecordComposite::Clear() {
  children_.clear();
  gapBegin_ = gapEnd_ = 0;
}

const std::vector<GRecordRef>& GRecordComposite::Children() const {
  CloseGap();
  return children_;
}

std::vector<GRecordRef>& GRecordComposite::Children() {
  CloseGap();
  return children_;
}

// The index counts the children without the gap. With A B C D E, removing 1 clears B and opens the
// gap 1 to 2; removing 1 again clears C in slot 2 and widens it to 1 to 3; removing 0 clears A and
// makes it 0 to 3. D and E have not moved.
void GRecordComposite::RemoveChildAt(size_t index) {
  if (index >= GetChildCount()) return;
  // A removal that does not touch the gap closes it first, since only one gap can be kept; the
  // index then equals the slot.
  if (gapBegin_ != gapEnd_ && index != gapBegin_ && index + 1 != gapBegin_) CloseGap();
  if (gapBegin_ == gapEnd_) {
    children_[index] = GRecordRef();
    gapBegin_ = index;
    gapEnd_ = index + 1;
  } else if (index == gapBegin_) {
    // The child just after the gap.
    children_[gapEnd_++] = GRecordRef();
  } else {
    // The child just before it.
    children_[--gapBegin_] = GRecordRef();
  }
  // A gap that reaches the end is cut off, which keeps the last slot a real child, as
  // RemoveLastChild needs.
  if (gapEnd_ == children_.size()) {
    children_.resize(gapBegin_);
    gapBegin_ = gapEnd_ = 0;
  }
}

GRecordRef GRecordComposite::RemoveLastChild() {
  if (children_.empty()) return GRecordRef();
  // The gap never reaches the end: the last slot holds the last child.
  GRecordRef last = children_.back();
  children_.pop_back();
  // Taking the last child can bring the gap to the end. With A, two empty slots and D, removing D
  // leaves size 3 equal to gapEnd_, and the vector shrinks to A alone.
  if (gapBegin_ != gapEnd_ && gapEnd_ == children_.size()) {
    children_.resize(gapBegin_);
    gapBegin_ = gapEnd_ = 0;
  }
  return last;
}

RWspace GRecordComposite::binaryStoreSize() const {
  CloseGap();
  // The 8 bytes are the composite's version and its child count, 4 each.
  RWspace size = GRecord::binaryStoreSize() + 8;
  for (const GRecordRef& child : children_) size += rwStoreSize(child.Get());
  return size;
}

template <class Stream>
void GRecordComposite::SaveChildren(Stream& stream) const {
  // The count is taken from the vector's size, so an open gap would be saved as null children,
  // which RestoreChildren refuses.
  CloseGap();
  SaveRecordPart(stream);
  stream << int32_t(1) << static_cast<uint32_t>(children_.size());
  for (const GRecordRef& child : children_) rwSaveObject(stream, child.Get());
}

template <class Stream>
void GRecordComposite::RestoreChildren(Stream& stream) {
  RestoreRecordPart(stream);
  if (!ReadVersion(stream, 1)) return;
  // The old children go only after the version is accepted; from here on a failure leaves the
  // children read so far.
  Clear();
  uint32_t count = 0;
  stream >> count;
  // The count is not trusted for a reservation: a short stream ends the loop.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    GRecord* child = rwRestoreAs<GRecord>(stream);
    if (!child) {
      rwMarkFailed(stream);
      return;
    }
    // The reference takes over the new record; without it nothing would delete it.
    children_.push_back(GRecordRef(child));
  }
}

void GRecordComposite::restoreGuts(RWvistream& stream) { RestoreChildren(stream); }
void GRecordComposite::restoreGuts(RWFile& file) { RestoreChildren(file); }
void GRecordComposite::saveGuts(RWvostream& stream) const { SaveChildren(stream); }
void GRecordComposite::saveGuts(RWFile& file) const { SaveChildren(file); }

void GRecordComposite::AddChild(const GRecordRef& record) {
  // Null references are refused because the walks call through each child without checking it.
  if (!record.IsNull()) children_.push_back(record);
}

uint32_t GRecordComposite::GetCount() const {
  CloseGap();
  uint32_t count = 0;
  // Nested composites add their own children's counts, so the result is the number of records at
  // the ends of the tree; the composites themselves do not count.
  for (const GRecordRef& child : children_) count += child->GetCount();
  return count;
}

GCountedHandle GRecordComposite::Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  // The composite is a record too, and a match on it takes it as a whole before any child is
  // looked at.
  if (query.Matches(*this)) return store.Take(*this);
  return TakeFromChildren(query, store);
}

GCountedHandle GRecordComposite::Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  if (query.Matches(*this)) return store.Read(*this);
  return ReadFromChildren(query, store);
}

int GRecordComposite::Replace(const GRecordQuery& query, const MPersistentObject& object,
                              MPersistentCompositeOnDiskImp& store) {
  if (query.Matches(*this)) return store.Replace(*this, object);
  return ReplaceInChildren(query, object, store);
}

GCountedHandle GRecordComposite::TakeFromChildren(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  CloseGap();
  for (size_t i = 0; i < children_.size(); ++i) {
    // A reference of its own keeps the record alive after it is erased from the vector.
    GRecordRef child = children_[i];
    if (query.Matches(*child.Get())) {
      GCountedHandle taken = store.Take(*child.Get());
      // The record goes even when the store gave no object for it, so a record with nothing behind
      // it does not stay in the index; the search then goes on to the next match.
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      if (!taken.IsNull()) return taken;
      // The next child has moved into this slot. At 0 the index wraps round and the loop's
      // increment brings it back to 0.
      --i;
      continue;
    }
    // A child that does not match may still be a composite or a proxy, so it searches what lies
    // below it.
    GCountedHandle found = child->Take(query, store);
    if (!found.IsNull()) return found;
  }
  return NullHandle();
}

GCountedHandle GRecordComposite::ReadFromChildren(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) {
  CloseGap();
  for (size_t i = 0; i < children_.size(); ++i) {
    GRecordRef child = children_[i];
    // Read tests the child itself as well, so no separate match is needed here. A matching record
    // whose object the store does not give is passed over and, unlike in Take, stays in the index.
    GCountedHandle found = child->Read(query, store);
    if (!found.IsNull()) return found;
  }
  return NullHandle();
}

int GRecordComposite::ReplaceInChildren(const GRecordQuery& query, const MPersistentObject& object,
                                        MPersistentCompositeOnDiskImp& store) {
  CloseGap();
  for (size_t i = 0; i < children_.size(); ++i) {
    GRecordRef child = children_[i];
    if (!query.Matches(*child.Get())) {
      // The nested call has already put the new record in its place, so nothing is moved at this
      // level.
      if (child->Replace(query, object, store)) return 1;
      continue;
    }
    // When the store refuses, the old record stays and a later match may still be replaced.
    if (!store.Replace(*child.Get(), object)) continue;
    // The new object's record came last into the index: it takes the old record's place.
    std::vector<GRecordRef>& index = store.ChangeIndex().Children();
    if (index.empty()) return 1;
    // The reference is copied before the slot is popped, so the new record stays alive between the
    // two places. If this composite is the index itself, A B C D with D new and B replaced becomes
    // A D C.
    GRecordRef newest = index.back();
    index.pop_back();
    // The popped vector may be this one, so the slot is checked again before it is written.
    if (i < children_.size()) children_[i] = newest;
    return 1;
  }
  return 0;
}
