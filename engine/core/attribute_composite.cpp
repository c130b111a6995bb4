// Attribute composites and states.
#include "engine/core/attribute_composite.h"

// Holds attributes in one ordered child list and passes searches, removals and replacements on to
// the shared child operations. The plain composite appends whatever attribute it is given, while
// the state first looks for a child of the same attribute type and key, so its list stays free of
// such doubles when filled through AddChild or a merge. Merging marks the attributes it brings in
// as changed, and SendToHandler later passes just the changed children on. Children are counted
// references and may belong to several composites at once.
TRV_DEFINE_CLASS(GAttributeComposite, GAttribute);
TRV_DEFINE_CLASS(GState, GAttributeComposite);

GAttributeComposite::~GAttributeComposite() = default;

MPersistentObject* GAttributeComposite::ChildAt(uint32_t index) const {
  return index < children_.Count() ? children_.ObjectAt(index) : nullptr;
}

GAttribute* GAttributeComposite::AttributeAt(uint32_t index) const { return DynCast<GAttribute>(ChildAt(index)); }

GAttribute* GAttributeComposite::FindChild(RWClassID attributeType, int32_t key, uint32_t* index) const {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    GAttribute* child = AttributeAt(i);
    if (!child || child->GetAttributeType() != attributeType || child->GetKey() != key) continue;
    // Written on a match only, so a caller's index keeps its old value when null is returned.
    if (index) *index = i;
    return child;
  }
  return nullptr;
}

void GAttributeComposite::AppendAttribute(MPersistentObject* object) {
  if (!object) return;
  if (IsA<GAttribute>(object)) {
    children_.Append(object);
    return;
  }
  // A negative count means that nobody holds the object, so it is deleted here; a held one is left
  // to its holders.
  if (object->GetReferenceCount() < 0) delete object;
}

RWspace GAttributeComposite::binaryStoreSize() const {
  return GAttribute::binaryStoreSize() + 8 + ChildOps::StoreSize(children_);
}

void GAttributeComposite::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1);
  ChildOps::Save(stream, children_);
}

void GAttributeComposite::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1);
  ChildOps::Save(file, children_);
}

void GAttributeComposite::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  // The list is taken as it stands, without a check that its objects are attributes, which is why
  // loops over the children go through AttributeAt and skip null.
  if (ReadVersion(stream, 1)) ChildOps::Restore(stream, children_);
}

void GAttributeComposite::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  if (ReadVersion(file, 1)) ChildOps::Restore(file, children_);
}

bool GAttributeComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // Class and key must match before the children are compared; the composite's own serial and
  // changed flag play no part.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GAttributeComposite* composite = DynCast<GAttributeComposite>(other);
  return composite && ChildOps::Equal(children_, composite->children_);
}

void GAttributeComposite::AddChild(MPersistentObject* object) { AppendAttribute(object); }

MPersistentObject* GAttributeComposite::RemoveDescendant(MPersistentObject* object) {
  return ChildOps::RemoveDescendant(children_, object);
}

MPersistentObject* GAttributeComposite::RemoveDescendantByKey(int32_t key) {
  return ChildOps::RemoveDescendantByKey(children_, key);
}

MPersistentObject* GAttributeComposite::RemoveDescendantByClassId(RWClassID id) {
  return ChildOps::RemoveDescendantByClassId(children_, id);
}

int GAttributeComposite::ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) {
  return ChildOps::ReplaceByKey(children_, key, object);
}

int GAttributeComposite::ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) {
  return ChildOps::ReplaceByClassId(children_, id, object);
}

int GAttributeComposite::ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) {
  return ChildOps::Replace(children_, old, object);
}

int GAttributeComposite::ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) {
  return ChildOps::ReplaceByKindOf(children_, id, object);
}

void GAttributeComposite::Clear() {
  children_.ReleaseAll();
  // A list that had grown goes back to the starting capacity, after its children have been
  // released.
  if (children_.Capacity() != GChildVector::kGrowth) children_.Resize(GChildVector::kGrowth);
}

MPersistentObject* GAttributeComposite::FindByKey(int32_t key) const { return ChildOps::FindByKey(children_, key); }

MPersistentObject::KeyReach GAttributeComposite::ReachForKeys(const GChildVector** list) const {
  *list = &children_;
  return KeyReach::kList;
}

MPersistentObject* GAttributeComposite::FindByClassId(RWClassID id) const {
  return ChildOps::FindByClassId(children_, id);
}

MPersistentObject* GAttributeComposite::FindEqual(const MPersistentObject* object) const {
  return ChildOps::FindSame(children_, object);
}

MPersistentObject* GAttributeComposite::FindKindOf(RWClassID id) const { return ChildOps::FindKindOf(children_, id); }

MPersistentObject* GAttributeComposite::CollectIfClassId(RWClassID id, MPersistentObject* list) {
  ChildOps::CollectIfClassId(children_, id, list);
  return list;
}

MPersistentObject* GAttributeComposite::CollectIfKey(int32_t key, MPersistentObject* list) {
  ChildOps::CollectIfKey(children_, key, list);
  return list;
}

MPersistentObject* GAttributeComposite::CollectIfKindOf(RWClassID id, MPersistentObject* list) {
  ChildOps::CollectIfKindOf(children_, id, list);
  return list;
}

MPersistentObject* GAttributeComposite::NewListIfKey(int32_t key) {
  // CollectIfKey returns the very list it was given, so the new composite can go straight on to
  // KeepIfFilled; the other two NewList methods work alike.
  return ChildOps::KeepIfFilled(CollectIfKey(key, new GAttributeComposite));
}

MPersistentObject* GAttributeComposite::NewListIfClassId(RWClassID id) {
  return ChildOps::KeepIfFilled(CollectIfClassId(id, new GAttributeComposite));
}

MPersistentObject* GAttributeComposite::NewListIfKindOf(RWClassID id) {
  return ChildOps::KeepIfFilled(CollectIfKindOf(id, new GAttributeComposite));
}

MPersistentObject* GAttributeComposite::IsComposite() const { return const_cast<GAttributeComposite*>(this); }
uint32_t GAttributeComposite::GetCount() const { return children_.Count(); }
uint32_t GAttributeComposite::GetTreeCount() const { return ChildOps::TreeCount(children_); }

MPersistentIterator* GAttributeComposite::CreateIterator() const {
  // The iterator is given the composite's own list, hence the const_cast. Nothing here keeps the
  // new iterator, so it falls to the caller.
  return new GChildIterator(const_cast<GChildVector&>(children_));
}

int GAttributeComposite::AssignFrom(GAttribute* other) {
  if (!other) return 0;
  if (other->GetAttributeType() != GetAttributeType() || other->GetKey() != GetKey()) {
    AddChild(static_cast<MPersistentObject*>(other->copy()));
    return 1;
  }
  GAttributeComposite* composite = DynCast<GAttributeComposite>(other);
  if (!composite) return 0;
  // The count is taken before anything is appended, because the other may be this composite. With
  // three attributes it then ends at six; a live count would grow with each append and the loop
  // would not end.
  uint32_t count = composite->children_.Count();
  for (uint32_t i = 0; i < count; ++i) {
    AddChild(static_cast<MPersistentObject*>(composite->children_.ObjectAt(i)->copy()));
  }
  return 1;
}

GStatus GAttributeComposite::SendToHandler(GPeripheral* handler) {
  GStatus status = kStatusOk;
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    GAttribute* child = AttributeAt(i);
    // An unchanged child is skipped with everything below it, so a changed attribute inside a
    // nested composite is reached only if that composite's own flag is set too.
    if (!child || !child->IsChanged()) continue;
    // A failure doesn't stop the pass: child results of 0, 5 and 0 still send all three and answer
    // 5.
    status = LastFailure(status, child->SendToHandler(handler));
  }
  // Cleared even after a failure. The children's flags are not touched here.
  SetChanged(0);
  return status;
}

void GAttributeComposite::SetAllChanged() {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    // For a nested composite this sets just its own flag, not those of its children.
    if (GAttribute* child = AttributeAt(i)) child->SetChanged(1);
  }
  SetChanged(1);
}

void GAttributeComposite::ClearAllChanged() {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    if (GAttribute* child = AttributeAt(i)) child->SetChanged(0);
  }
  SetChanged(0);
}

void GAttributeComposite::ForEach(ElementFunction fn, void* userData) { ChildOps::ForEach(children_, fn, userData); }

MPersistentObject* GAttributeComposite::FirstThat(ElementFunction fn, void* userData) {
  return ChildOps::FirstThat(children_, fn, userData);
}

RWspace GState::binaryStoreSize() const { return GAttributeComposite::binaryStoreSize() + 4; }

void GState::saveGuts(RWvostream& stream) const {
  GAttributeComposite::saveGuts(stream);
  stream << int32_t(1);
}

void GState::saveGuts(RWFile& file) const {
  GAttributeComposite::saveGuts(file);
  file << int32_t(1);
}

void GState::restoreGuts(RWvistream& stream) {
  GAttributeComposite::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
  DropForeignChildren();
}

void GState::restoreGuts(RWFile& file) {
  GAttributeComposite::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
  DropForeignChildren();
}

// A state holds attributes only (its AddChild destroys anything else), but the stream's list
// is restored as it stands: a damaged or hostile stream's other objects are let go here, so
// that no merge or handler pass ever takes one for an attribute.
void GState::DropForeignChildren() {
  GChildVector& children = Children();
  // Walking down from the end means that a removal cannot shift a child that is still to be
  // checked. The index runs one ahead, since an unsigned counter could not go below 0 to end the
  // loop.
  for (uint32_t i = children.Count(); i > 0; --i) {
    if (!IsA<GAttribute>(children.ObjectAt(i - 1))) children.RemoveAt(i - 1);
  }
}

void GState::AddChild(MPersistentObject* object) {
  if (!object) return;
  uint32_t index = 0;
  GAttribute* found = FindChild(object->GetAttributeType(), object->GetKey(), &index);
  if (!found) {
    AppendAttribute(object);
    return;
  }
  // The present child stays with its changed flag as it was. Adding a child that is already in the
  // list also ends here, and its reference count keeps it from being deleted.
  if (found->IsEqualTo(object)) {
    if (object->GetReferenceCount() < 0) delete object;
    return;
  }
  // Replacing in place keeps the child's position, and with it the order in which SendToHandler
  // sends the children.
  Children().At(index).Set(object);
}

int GState::AssignFrom(GAttribute* other) {
  if (!other) return 0;
  if (other->GetAttributeType() != GetAttributeType() || other->GetKey() != GetKey()) {
    // The flag has to be set before AddChild, which may delete an equal newcomer that nobody
    // holds.
    other->SetChanged(1);
    AddChild(other);
    return 1;
  }
  GAttributeComposite* composite = DynCast<GAttributeComposite>(other);
  if (!composite) return 0;
  // The other state may be this one's own child list source; walk a fixed count.
  uint32_t count = composite->Children().Count();
  // The fixed count leaves out children appended during the walk, and the live count ends it early
  // should the list shrink. Merging values 2=9 and 3=1 into 1=5 and 2=7 gives 1=5, 2=9 and 3=1,
  // with only the last two marked changed.
  for (uint32_t i = 0; i < count && i < composite->Children().Count(); ++i) {
    GAttribute* p = composite->AttributeAt(i);
    if (!p) continue;
    uint32_t index = 0;
    GAttribute* mine = FindChild(p->GetAttributeType(), p->GetKey(), &index);
    if (!mine) {
      // The attribute is shared, not copied, so the changed flag set next shows in the other state
      // as well.
      AppendAttribute(p);
      p->SetChanged(1);
      continue;
    }
    if (mine->isA() == GStateId) {
      // FindChild matched type and key, so the nested call merges child by child and keeps what
      // only this side has. A composite that is not exactly a GState is compared and replaced as a
      // whole below.
      mine->AssignFrom(p);
      continue;
    }
    if (mine->IsNotEqualTo(p)) {
      Children().At(index).Set(p);
      p->SetChanged(1);
    }
  }
  return 1;
}
