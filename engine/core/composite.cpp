// Persistent composites.
#include "engine/core/composite.h"

// Holds child objects in one GChildVector and passes searching, removing, replacing, collecting
// and storing to ChildOps, which works on that list. Adding, prepending and clearing act on the
// list directly. The children are counted, so composites can share them, and an object handed to
// AddChild belongs to the composite from the call on.
TRV_DEFINE_CLASS(MPersistentComposite, MPersistentObject);

MPersistentComposite& MPersistentComposite::operator=(const MPersistentComposite& other) {
  // When the two do not differ, nothing is assigned: this composite keeps its own child objects
  // and the list its stamp, so key tables need no new check.
  if (this == &other || !IsNotEqualTo(&other)) return *this;
  MPersistentObject::operator=(other);
  // Copies the counted pointers, not the objects: afterwards both composites hold the same
  // children.
  children_ = other.children_;
  return *this;
}

MPersistentComposite::~MPersistentComposite() = default;

MPersistentObject* MPersistentComposite::ChildAt(uint32_t index) const {
  return index < children_.Count() ? children_.ObjectAt(index) : nullptr;
}

// Goes straight to the list, without the kMaxChildren test of AddChild and without its virtual
// call. Null is ignored.
void MPersistentComposite::AppendDirect(MPersistentObject* object) {
  if (object) children_.Append(object);
}

RWspace MPersistentComposite::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 8 + ChildOps::StoreSize(children_);
}

void MPersistentComposite::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
  ChildOps::Save(stream, children_);
}

void MPersistentComposite::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
  ChildOps::Save(file, children_);
}

void MPersistentComposite::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  // The children are touched only when the version is accepted; the object's own part has been
  // restored by then either way.
  if (ReadVersion(stream, 1)) ChildOps::Restore(stream, children_);
}

void MPersistentComposite::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  if (ReadVersion(file, 1)) ChildOps::Restore(file, children_);
}

bool MPersistentComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The cheap tests of class and key come first, so the children are compared only when both
  // agree.
  if (!other || isA() != other->isA() || GetKey() != other->GetKey()) return false;
  const MPersistentComposite* composite = DynCast<MPersistentComposite>(other);
  return composite && ChildOps::Equal(children_, composite->children_);
}

void MPersistentComposite::AddChild(MPersistentObject* object) {
  if (!object) return;
  // The limit is tested before the append, so the list can reach kMaxChildren through this method
  // but not pass it.
  if (children_.Count() >= kMaxChildren) {
    // Refused: the composite owned the object from the call on.
    if (object->GetReferenceCount() < 0) delete object;
    return;
  }
  children_.Append(object);
}

void MPersistentComposite::PrependChild(MPersistentObject* object) {
  // Every child already there moves up one slot, so the cost grows with the length of the list.
  if (object) children_.Insert(0, object);
}

MPersistentObject* MPersistentComposite::RemoveDescendant(MPersistentObject* object) {
  return ChildOps::RemoveDescendant(children_, object);
}

MPersistentObject* MPersistentComposite::RemoveDescendantByKey(int32_t key) {
  return ChildOps::RemoveDescendantByKey(children_, key);
}

MPersistentObject* MPersistentComposite::RemoveDescendantByClassId(RWClassID id) {
  return ChildOps::RemoveDescendantByClassId(children_, id);
}

int MPersistentComposite::ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) {
  return ChildOps::ReplaceByKey(children_, key, object);
}

int MPersistentComposite::ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) {
  return ChildOps::ReplaceByClassId(children_, id, object);
}

int MPersistentComposite::ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) {
  return ChildOps::Replace(children_, old, object);
}

int MPersistentComposite::ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) {
  return ChildOps::ReplaceByKindOf(children_, id, object);
}

void MPersistentComposite::Clear() {
  // Releasing first leaves the resize below with no elements to move into the new array.
  children_.ReleaseAll();
  // Brings the array to 64 slots whether it was smaller or larger: a first array of 10 grows, one
  // of 138 shrinks, and one of 64 is used again. The key stays as it was.
  if (children_.Capacity() != GChildVector::kGrowth) children_.Resize(GChildVector::kGrowth);
}

MPersistentObject* MPersistentComposite::FindByKey(int32_t key) const { return ChildOps::FindByKey(children_, key); }

// Lends out the address of the list itself, so it is valid only as long as this composite lives.
MPersistentObject::KeyReach MPersistentComposite::ReachForKeys(const GChildVector** list) const {
  *list = &children_;
  return KeyReach::kList;
}

MPersistentObject* MPersistentComposite::FindByClassId(RWClassID id) const {
  return ChildOps::FindByClassId(children_, id);
}

MPersistentObject* MPersistentComposite::FindEqual(const MPersistentObject* object) const {
  return ChildOps::FindEqual(children_, object);
}

MPersistentObject* MPersistentComposite::FindKindOf(RWClassID id) const { return ChildOps::FindKindOf(children_, id); }

// Answers the very list it was given, which lets the NewListIf methods pass the result straight
// on.
MPersistentObject* MPersistentComposite::CollectIfClassId(RWClassID id, MPersistentObject* list) {
  ChildOps::CollectIfClassId(children_, id, list);
  return list;
}

MPersistentObject* MPersistentComposite::CollectIfKey(int32_t key, MPersistentObject* list) {
  ChildOps::CollectIfKey(children_, key, list);
  return list;
}

MPersistentObject* MPersistentComposite::CollectIfKindOf(RWClassID id, MPersistentObject* list) {
  ChildOps::CollectIfKindOf(children_, id, list);
  return list;
}

MPersistentObject* MPersistentComposite::NewListIfKey(int32_t key) {
  // CollectIfKey is virtual, so a subclass that collects differently also changes what is gathered
  // here. KeepIfFilled then decides what the caller gets for the new list.
  return ChildOps::KeepIfFilled(CollectIfKey(key, new MPersistentComposite));
}

MPersistentObject* MPersistentComposite::NewListIfClassId(RWClassID id) {
  return ChildOps::KeepIfFilled(CollectIfClassId(id, new MPersistentComposite));
}

MPersistentObject* MPersistentComposite::NewListIfKindOf(RWClassID id) {
  return ChildOps::KeepIfFilled(CollectIfKindOf(id, new MPersistentComposite));
}

// Answers this composite itself, with const cast away so that the caller can change it through the
// pointer.
MPersistentObject* MPersistentComposite::IsComposite() const { return const_cast<MPersistentComposite*>(this); }
// Counts the direct children only, unlike GetTreeCount, which leaves the counting to ChildOps.
uint32_t MPersistentComposite::GetCount() const { return children_.Count(); }
uint32_t MPersistentComposite::GetTreeCount() const { return ChildOps::TreeCount(children_); }

MPersistentIterator* MPersistentComposite::CreateIterator() const {
  // The iterator takes a list it may change, hence the cast in a const method.
  return new GChildIterator(const_cast<GChildVector&>(children_));
}

void MPersistentComposite::ForEach(ElementFunction fn, void* userData) { ChildOps::ForEach(children_, fn, userData); }

MPersistentObject* MPersistentComposite::FirstThat(ElementFunction fn, void* userData) {
  return ChildOps::FirstThat(children_, fn, userData);
}
