// Associations and association lists.
#include "engine/core/association.h"

// Implements a pair whose key object and value object sit in counted pointers, and a list of such
// pairs that serves as a map. The list finds a pair by walking its elements with keyMatches as the
// test; inserting, removing and fetching a value build on that one search. A pair is stored as its
// base part, a version number, the key object and the value object, and restoring depends on that
// order.
TRV_DEFINE_CLASS(MPersistentAssociation, MPersistentObject);
TRV_DEFINE_CLASS(MAssociationList, MPersistentComposite);

namespace {

// Null gives null, so a pair with an empty slot can be copied.
MPersistentObject* copyOf(const MPersistentObject* object) {
  return object ? static_cast<MPersistentObject*>(object->copy()) : nullptr;
}

}  // namespace

MPersistentAssociation::MPersistentAssociation(MPersistentObject* keyObject, MPersistentObject* valueObject,
                                               int32_t key)
    : MPersistentObject(key), keyObject_(keyObject), valueObject_(valueObject) {}

MPersistentAssociation::MPersistentAssociation(const MPersistentAssociation& other)
    : MPersistentObject(), keyObject_(copyOf(other.GetKeyObject())), valueObject_(copyOf(other.GetValueObject())) {}

// Only the two objects are replaced; the numeric key stays. The self-check spares a pair assigned
// to itself from having its objects exchanged for copies.
MPersistentAssociation& MPersistentAssociation::operator=(const MPersistentAssociation& other) {
  if (this == &other) return *this;
  keyObject_.Set(copyOf(other.GetKeyObject()));
  valueObject_.Set(copyOf(other.GetValueObject()));
  return *this;
}

MPersistentAssociation::~MPersistentAssociation() { Destroy(); }

// Gives up this pair's hold on each object; one that is also held elsewhere lives on.
void MPersistentAssociation::Destroy() {
  keyObject_.Set(nullptr);
  valueObject_.Set(nullptr);
}

RWspace MPersistentAssociation::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(GetKeyObject()) + rwStoreSize(GetValueObject());
}

// One body serves both the stream and the file overloads. If the version is refused, both slots
// keep what they had. The counted pointers read here what saveGuts wrote with rwSaveObject, key
// first, so the two sides must change together.
template <class Stream>
void MPersistentAssociation::RestoreObjects(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  keyObject_.restoreGuts(stream);
  valueObject_.restoreGuts(stream);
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
  rwSaveObject(stream, GetKeyObject());
  rwSaveObject(stream, GetValueObject());
}

void MPersistentAssociation::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
  rwSaveObject(file, GetKeyObject());
  rwSaveObject(file, GetValueObject());
}

// The class is compared before the cast, which is valid only because of that test. The numeric key
// must agree as well as the two objects.
bool MPersistentAssociation::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const MPersistentAssociation* association = static_cast<const MPersistentAssociation*>(other);
  auto same = [](const MPersistentObject* mine, const MPersistentObject* theirs) {
    if (!mine || !theirs) return mine == theirs;
    return !theirs->IsNotEqualTo(mine);
  };
  return same(GetKeyObject(), association->GetKeyObject()) && same(GetValueObject(), association->GetValueObject());
}

// The extra 4 bytes are the int32_t version that saveGuts writes after the composite's own data.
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

// Adding follows the map's rule: a pair whose key object equals one already in the list replaces
// that pair.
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

// Equality is asked of the stored key object, so a separate object with equal content finds the
// pair. The function returns 1 only for an association, which lets FindAssociation cast the result
// without a check.
int keyMatches(GCountedPtr& element, void* keyObject) {
  const MPersistentAssociation* association = DynCast<MPersistentAssociation>(element.Get());
  const MPersistentObject* wanted = static_cast<const MPersistentObject*>(keyObject);
  if (!association || !association->GetKeyObject() || !wanted) return 0;
  return association->GetKeyObject()->IsEqualTo(wanted) ? 1 : 0;
}

}  // namespace

// The casts are there because FirstThat is called on a non-const list and passes its argument as
// void*; keyMatches takes both back as const and changes neither.
MPersistentAssociation* MAssociationList::FindAssociation(const MPersistentObject* keyObject) const {
  MAssociationList* self = const_cast<MAssociationList*>(this);
  return static_cast<MPersistentAssociation*>(self->FirstThat(keyMatches, const_cast<MPersistentObject*>(keyObject)));
}

// Null means either that no pair matches or that the matching pair has no value; FindAssociation
// tells the two apart. The object returned still belongs to the pair.
MPersistentObject* MAssociationList::FindValue(const MPersistentObject* keyObject) const {
  MPersistentAssociation* association = FindAssociation(keyObject);
  return association ? association->GetValueObject() : nullptr;
}

// Removal comes before appending, so the search cannot find the new pair in place of the old one.
// With X=1, Y=2 in the list, inserting X=5 leaves Y=2, X=5.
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

// Only the key object of the argument is used, so a temporary pair with an equal key is enough to
// take out the stored one. A pair with a null key object removes nothing.
MPersistentAssociation* MAssociationList::RemoveAssociation(const MPersistentAssociation* association) {
  if (!association) return nullptr;
  return RemoveKey(association->GetKeyObject());
}
