// Associations and association lists.
#include "engine/core/assoc.h"

// Implements a pair that owns a key object and a value object through plain pointers, and a list
// of such pairs that works as a map. Lookup, replacement and removal in the list go through
// FindAssociation, which compares key objects by their own equality and not by the numeric key of
// the base class. Saving writes the base part, a version number and, for a pair, its two objects;
// restoring reads them in the same order.
TRV_DEFINE_CLASS(MPersistentAssociation, MPersistentObject);
TRV_DEFINE_CLASS(MAssociationList, MPersistentComposite);

namespace {

MPersistentObject* copyOf(const MPersistentObject* object) {
  return object ? static_cast<MPersistentObject*>(object->copy()) : nullptr;
}

}  // namespace

// The pointers are stored as given and later deleted by Destroy(), so both objects must come from
// new and have no other owner. The int32_t key goes to the base and plays no part in the list's
// lookup.
MPersistentAssociation::MPersistentAssociation(MPersistentObject* keyObject, MPersistentObject* valueObject,
                                               int32_t key)
    : MPersistentObject(key), keyObject_(keyObject), valueObject_(valueObject) {}

// The base is built afresh, so the source's numeric key is not carried over. As IsEqualTo compares
// that key too, a pair with a key other than the default does not equal its copy.
MPersistentAssociation::MPersistentAssociation(const MPersistentAssociation& other)
    : MPersistentObject(), keyObject_(copyOf(other.keyObject_)), valueObject_(copyOf(other.valueObject_)) {}

// Both copies are made before the old objects are deleted, because the other pair may lie inside
// one of them. The numeric key of this pair stays as it was.
MPersistentAssociation& MPersistentAssociation::operator=(const MPersistentAssociation& other) {
  if (this == &other) return *this;
  MPersistentObject* keyObject = copyOf(other.keyObject_);
  MPersistentObject* valueObject = copyOf(other.valueObject_);
  Destroy();
  keyObject_ = keyObject;
  valueObject_ = valueObject;
  return *this;
}

MPersistentAssociation::~MPersistentAssociation() { Destroy(); }

void MPersistentAssociation::Destroy() {
  delete keyObject_;
  delete valueObject_;
  keyObject_ = nullptr;
  valueObject_ = nullptr;
}

// The 4 is the int32_t version that saveGuts writes ahead of the two objects; a change to what is
// saved must be made here too.
RWspace MPersistentAssociation::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(keyObject_) + rwStoreSize(valueObject_);
}

// A refused version leaves the present objects in place. After that each slot is emptied before
// its object is read, so a failed read leaves null and not a pointer to a deleted object.
template <class Stream>
void MPersistentAssociation::RestoreObjects(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  delete keyObject_;
  keyObject_ = nullptr;
  bool created = false;
  RWCollectable* key = rwRestoreObject(stream, created);
  // An association owns its objects outright, so a back-reference (an object owned elsewhere)
  // cannot be taken: that would destroy it twice.
  if (key && !created) rwMarkFailed(stream);
  // A new object that is no MPersistentObject casts to null and is deleted on the next line, which
  // leaves the slot empty.
  keyObject_ = created ? dynamic_cast<MPersistentObject*>(key) : nullptr;
  if (created && !keyObject_) delete key;
  delete valueObject_;
  valueObject_ = nullptr;
  RWCollectable* value = rwRestoreObject(stream, created);
  if (value && !created) rwMarkFailed(stream);
  valueObject_ = created ? dynamic_cast<MPersistentObject*>(value) : nullptr;
  if (created && !valueObject_) delete value;
}

void MPersistentAssociation::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreObjects(stream);
}

void MPersistentAssociation::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreObjects(file);
}

void MPersistentAssociation::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
  rwSaveObject(stream, keyObject_);
  rwSaveObject(stream, valueObject_);
}

void MPersistentAssociation::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
  rwSaveObject(file, keyObject_);
  rwSaveObject(file, valueObject_);
}

bool MPersistentAssociation::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const MPersistentAssociation* association = static_cast<const MPersistentAssociation*>(other);
  // A null object equals only another null: two pairs with equal keys differ if just one of them
  // has a value.
  auto same = [](const MPersistentObject* mine, const MPersistentObject* theirs) {
    if (!mine || !theirs) return mine == theirs;
    return !theirs->IsNotEqualTo(mine);
  };
  return same(keyObject_, association->keyObject_) && same(valueObject_, association->valueObject_);
}

RWspace MAssociationList::binaryStoreSize() const { return MPersistentComposite::binaryStoreSize() + 4; }

void MAssociationList::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  ReadVersion(stream, 1);  // nothing follows the version
}

void MAssociationList::restoreGuts(RWFile& file) {
  MPersistentComposite::restoreGuts(file);
  ReadVersion(file, 1);  // nothing follows the version
}

void MAssociationList::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << int32_t(1);
}

void MAssociationList::saveGuts(RWFile& file) const {
  MPersistentComposite::saveGuts(file);
  file << int32_t(1);
}

bool MAssociationList::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  return other && other->isA() == isA() && MPersistentComposite::IsEqualTo(other);
}

void MAssociationList::AddChild(MPersistentObject* object) {
  MPersistentAssociation* association = DynCast<MPersistentAssociation>(object);
  if (association) {
    InsertAssociation(association);
    return;
  }
  // AddChild owns what it is given; a refused object that nobody else holds would leak.
  if (object && object->GetReferenceCount() < 0) delete object;
}

namespace {

// A null key object on either side matches nothing, so a pair without a key object cannot be found
// or replaced by key.
int keyMatches(GCountedPtr& element, void* keyObject) {
  const MPersistentAssociation* association = DynCast<MPersistentAssociation>(element.Get());
  const MPersistentObject* wanted = static_cast<const MPersistentObject*>(keyObject);
  if (!association || !association->GetKeyObject() || !wanted) return 0;
  return association->GetKeyObject()->IsEqualTo(wanted) ? 1 : 0;
}

}  // namespace

MPersistentAssociation* MAssociationList::FindAssociation(const MPersistentObject* keyObject) const {
  MAssociationList* self = const_cast<MAssociationList*>(this);
  return static_cast<MPersistentAssociation*>(self->FirstThat(keyMatches, const_cast<MPersistentObject*>(keyObject)));
}

MPersistentObject* MAssociationList::FindValue(const MPersistentObject* keyObject) const {
  MPersistentAssociation* association = FindAssociation(keyObject);
  return association ? association->GetValueObject() : nullptr;
}

// The old pair is removed and deleted first, so a replaced key moves to the end: inserting A=3
// into A=1, B=2 gives B=2, A=3. AppendDirect is used because AddChild would lead back here.
void MAssociationList::InsertAssociation(MPersistentAssociation* association) {
  if (!association) return;
  MPersistentAssociation* existing = FindAssociation(association->GetKeyObject());
  if (existing) delete RemoveDescendant(existing);
  AppendDirect(association);
}

MPersistentAssociation* MAssociationList::RemoveKey(const MPersistentObject* keyObject) {
  MPersistentAssociation* existing = FindAssociation(keyObject);
  if (!existing) return nullptr;
  return static_cast<MPersistentAssociation*>(RemoveDescendant(existing));
}

// Matches by key object and not by address: the pair returned is the list's own, and may be
// another object with another value than the one passed in.
MPersistentAssociation* MAssociationList::RemoveAssociation(const MPersistentAssociation* association) {
  if (!association) return nullptr;
  return RemoveKey(association->GetKeyObject());
}
