// Persistent composites.
#include "engine/core/composite.h"

#include "engine/core/unitlock.h"

namespace {
GUnitLock unitLock;
}  // namespace

TRV_DEFINE_CLASS(MPersistentComposite, MPersistentObject);

MPersistentComposite& MPersistentComposite::operator=(const MPersistentComposite& other) {
  if (this == &other || !IsNotEqualTo(&other)) return *this;
  MPersistentObject::operator=(other);
  children_ = other.children_;
  return *this;
}

MPersistentComposite::~MPersistentComposite() = default;

MPersistentObject* MPersistentComposite::ChildAt(uint32_t index) const {
  return index < children_.Count() ? children_.ObjectAt(index) : nullptr;
}

void MPersistentComposite::AppendDirect(MPersistentObject* object) {
  if (object) children_.Append(object);
}

RWspace MPersistentComposite::binaryStoreSize() const {
  RWspace size = MPersistentObject::binaryStoreSize() + 8;
  for (uint32_t i = 0; i < children_.Count(); ++i) size += rwStoreSize(children_.ObjectAt(i));
  return size;
}

template <class Stream>
void MPersistentComposite::SaveChildren(Stream& stream) const {
  stream << int32_t(1) << children_.Count();
  for (uint32_t i = 0; i < children_.Count(); ++i) rwSaveObject(stream, children_.ObjectAt(i));
}

template <class Stream>
void MPersistentComposite::RestoreChildren(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  children_.ReleaseAll();
  children_.Resize(GChildVector::kGrowth);
  uint32_t count = 0;
  stream >> count;
  // The count comes from outside: read until it is reached or the stream fails, never
  // reserving room for it up front.
  for (uint32_t i = 0; i < count; ++i) {
    MPersistentObject* child = RestoreObjectAs<MPersistentObject>(stream);
    if (child) {
      AppendDirect(child);
      continue;
    }
    // A nil child is dropped: every other operation assumes children are never empty.
    if (rwFailed(stream)) return;
  }
}

void MPersistentComposite::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveChildren(stream);
}

void MPersistentComposite::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveChildren(file);
}

void MPersistentComposite::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreChildren(stream);
}

void MPersistentComposite::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreChildren(file);
}

bool MPersistentComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || isA() != other->isA() || GetKey() != other->GetKey()) return false;
  const MPersistentComposite* composite = static_cast<const MPersistentComposite*>(other->IsComposite());
  if (!composite || composite->children_.Count() != children_.Count()) return false;
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    if (children_.ObjectAt(i)->IsNotEqualTo(composite->children_.ObjectAt(i))) return false;
  }
  return true;
}

void MPersistentComposite::AddChild(MPersistentObject* object) {
  if (!object) return;
  if (children_.Count() >= kMaxChildren) {
    // Refused: the composite owned the object from the call on.
    if (object->GetReferenceCount() < 0) delete object;
    return;
  }
  children_.Append(object);
}

void MPersistentComposite::PrependChild(MPersistentObject* object) {
  if (!object) return;
  children_.Insert(0, object);
}

MPersistentObject* MPersistentComposite::DetachAt(uint32_t index) {
  MPersistentObject* child = children_.ObjectAt(index);
  AddReference(child->ReferenceCountAddress(), unitLock);
  children_.RemoveAt(index);
  if (ReleaseReference(child->ReferenceCountAddress(), unitLock) == 0) return child;
  // Another holder still has it: the caller gets a copy of its own.
  return static_cast<MPersistentObject*>(child->copy());
}

MPersistentObject* MPersistentComposite::RemoveDescendant(MPersistentObject* object) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    MPersistentObject* child = children_.ObjectAt(i);
    if (child == object) return DetachAt(i);
    MPersistentObject* found = child->RemoveDescendant(object);
    if (found) return found;
  }
  return nullptr;
}

MPersistentObject* MPersistentComposite::RemoveDescendantByKey(int32_t key) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    MPersistentObject* child = children_.ObjectAt(i);
    if (child->GetKey() == key) return DetachAt(i);
    MPersistentObject* found = child->RemoveDescendantByKey(key);
    if (found) return found;
  }
  return nullptr;
}

MPersistentObject* MPersistentComposite::RemoveDescendantByClassId(RWClassID id) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    MPersistentObject* child = children_.ObjectAt(i);
    if (child->isA() == id) return DetachAt(i);
    MPersistentObject* found = child->RemoveDescendantByClassId(id);
    if (found) return found;
  }
  return nullptr;
}

int MPersistentComposite::ReplaceAt(uint32_t index, const MPersistentObject* object) {
  MPersistentObject* replacement = object ? object->DeepCopy() : nullptr;
  if (!replacement) return 0;
  if (replacement == children_.ObjectAt(index)) return 1;
  children_.At(index).Set(replacement);
  return 1;
}

template <class Match, class Recurse>
int MPersistentComposite::Replace(Match match, Recurse recurse, const MPersistentObject* object) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    MPersistentObject* child = children_.ObjectAt(i);
    if (match(child)) return ReplaceAt(i, object);
    int done = recurse(child);
    if (done) return done;
  }
  return 0;
}

int MPersistentComposite::ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) {
  return Replace([key](MPersistentObject* c) { return c->GetKey() == key; },
                 [key, object](MPersistentObject* c) { return c->ReplaceDescendantByKey(key, object); }, object);
}

int MPersistentComposite::ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) {
  return Replace([id](MPersistentObject* c) { return c->isA() == id; },
                 [id, object](MPersistentObject* c) { return c->ReplaceDescendantByClassId(id, object); }, object);
}

int MPersistentComposite::ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) {
  return Replace([old](MPersistentObject* c) { return c == old; },
                 [old, object](MPersistentObject* c) { return c->ReplaceDescendant(old, object); }, object);
}

int MPersistentComposite::ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) {
  return Replace([id](MPersistentObject* c) { return c->IsKindOf(id); },
                 [id, object](MPersistentObject* c) { return c->ReplaceDescendantByKindOf(id, object); }, object);
}

void MPersistentComposite::Clear() {
  children_.ReleaseAll();
  if (children_.Capacity() != GChildVector::kGrowth) children_.Resize(GChildVector::kGrowth);
}

template <class Test, class Recurse>
MPersistentObject* MPersistentComposite::Search(Test test, Recurse recurse) const {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    MPersistentObject* child = children_.ObjectAt(i);
    if (test(child)) return child;
    MPersistentObject* found = recurse(child);
    if (found) return found;
  }
  return nullptr;
}

MPersistentObject* MPersistentComposite::FindByKey(int32_t key) const {
  return Search([key](MPersistentObject* c) { return c->GetKey() == key; },
                [key](MPersistentObject* c) { return c->FindByKey(key); });
}

MPersistentObject* MPersistentComposite::FindByClassId(RWClassID id) const {
  return Search([id](MPersistentObject* c) { return c->isA() == id; },
                [id](MPersistentObject* c) { return c->FindByClassId(id); });
}

MPersistentObject* MPersistentComposite::FindEqual(const MPersistentObject* object) const {
  return Search([object](MPersistentObject* c) { return c->IsEqualTo(object); },
                [object](MPersistentObject* c) { return c->FindEqual(object); });
}

MPersistentObject* MPersistentComposite::FindKindOf(RWClassID id) const {
  return Search([id](MPersistentObject* c) { return c->IsKindOf(id); },
                [id](MPersistentObject* c) { return c->FindKindOf(id); });
}

MPersistentComposite* MPersistentComposite::CollectIfClassId(RWClassID id, MPersistentComposite* list) {
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.ObjectAt(i)->CollectIfClassId(id, list);
  return list;
}

MPersistentComposite* MPersistentComposite::CollectIfKey(int32_t key, MPersistentComposite* list) {
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.ObjectAt(i)->CollectIfKey(key, list);
  return list;
}

MPersistentComposite* MPersistentComposite::CollectIfKindOf(RWClassID id, MPersistentComposite* list) {
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.ObjectAt(i)->CollectIfKindOf(id, list);
  return list;
}

namespace {

MPersistentComposite* keepIfFilled(MPersistentComposite* list) {
  if (list->GetCount() != 0) return list;
  delete list;
  return nullptr;
}

}  // namespace

MPersistentComposite* MPersistentComposite::NewListIfKey(int32_t key) {
  return keepIfFilled(CollectIfKey(key, new MPersistentComposite));
}

MPersistentComposite* MPersistentComposite::NewListIfClassId(RWClassID id) {
  return keepIfFilled(CollectIfClassId(id, new MPersistentComposite));
}

MPersistentComposite* MPersistentComposite::NewListIfKindOf(RWClassID id) {
  return keepIfFilled(CollectIfKindOf(id, new MPersistentComposite));
}

MPersistentObject* MPersistentComposite::IsComposite() const { return const_cast<MPersistentComposite*>(this); }

uint32_t MPersistentComposite::GetCount() const { return children_.Count(); }

uint32_t MPersistentComposite::GetTreeCount() const {
  uint32_t n = 1;
  for (uint32_t i = 0; i < children_.Count(); ++i) n += children_.ObjectAt(i)->GetTreeCount();
  return n;
}

MPersistentIterator* MPersistentComposite::CreateIterator() const { return new GCompositeIterator(*this); }

void MPersistentComposite::ForEach(ElementFunction fn, void* userData) {
  uint32_t count = children_.Count();
  for (uint32_t i = 0; i < count && i < children_.Count(); ++i) fn(children_.At(i), userData);
}

MPersistentObject* MPersistentComposite::FirstThat(ElementFunction fn, void* userData) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    if (fn(children_.At(i), userData)) return children_.ObjectAt(i);
  }
  return nullptr;
}

GCompositeIterator::GCompositeIterator(const MPersistentComposite& composite)
    : composite_(const_cast<MPersistentComposite&>(composite)) {}

MPersistentObject* GCompositeIterator::Current() {
  if (position_ == 0) return nullptr;
  return composite_.ChildAt(position_ - 1);
}

void GCompositeIterator::Insert(MPersistentObject* object) {
  if (position_ == 0 || position_ > composite_.Children().Count() || !object) return;
  composite_.Children().At(position_ - 1).Set(object);
}

int GCompositeIterator::Next() {
  if (position_ < composite_.Children().Count()) {
    ++position_;
    return 1;
  }
  position_ = 0;
  return 0;
}

void GCompositeIterator::Reset() { position_ = 0; }
