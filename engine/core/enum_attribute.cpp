// Enumerated settings.
#include "engine/core/enum_attribute.h"

#include "engine/core/peripheral.h"

TRV_DEFINE_CLASS(GEnumAttribute, GAttributeComposite);

namespace {

void destroyUnheld(MPersistentObject* object) {
  if (object->GetReferenceCount() < 0) delete object;
}

}  // namespace

MPersistentObject* GEnumAttribute::FindEqualChoice(const MPersistentObject* object) const {
  if (!object) return nullptr;
  const GChildVector& choices = Children();
  for (uint32_t i = 0; i < choices.Count(); ++i) {
    if (choices.ObjectAt(i)->IsEqualTo(object)) return choices.ObjectAt(i);
  }
  return nullptr;
}

uint32_t GEnumAttribute::CurrentIndex() const {
  return current_ ? Children().IndexOf(current_) : GChildVector::kNotFound;
}

void GEnumAttribute::KeepCurrentSound(uint32_t formerIndex) {
  if (CurrentIndex() != GChildVector::kNotFound) return;
  const GChildVector& choices = Children();
  if (current_ && formerIndex < choices.Count()) {
    current_ = choices.ObjectAt(formerIndex);
    return;
  }
  current_ = choices.Count() ? choices.ObjectAt(0) : nullptr;
}

// The choice class is taken only once a choice is really held, so that a refused first
// offer (not an attribute) leaves the enumeration open to any class.
void GEnumAttribute::AddChild(MPersistentObject* choice) {
  if (!choice) return;
  if (choiceClass_ != 0 && choice->isA() != choiceClass_) {
    destroyUnheld(choice);
    return;
  }
  if (FindEqualChoice(choice)) {
    destroyUnheld(choice);
    return;
  }
  uint32_t before = GetCount();
  GAttributeComposite::AddChild(choice);
  if (GetCount() == before) return;
  choiceClass_ = choice->isA();
  if (!current_) current_ = choice;
}

// Whether the current choice went is decided by looking for it among the children after the
// removal, never by comparing with what the removal answered: that is a copy when someone
// else still holds the removed choice.
MPersistentObject* GEnumAttribute::RemoveDescendant(MPersistentObject* choice) {
  MPersistentObject* removed = GAttributeComposite::RemoveDescendant(choice);
  KeepCurrentSound(GChildVector::kNotFound);
  return removed;
}

MPersistentObject* GEnumAttribute::RemoveDescendantByKey(int32_t key) {
  MPersistentObject* found = FindByKey(key);
  return found ? RemoveDescendant(found) : nullptr;
}

MPersistentObject* GEnumAttribute::RemoveDescendantByClassId(RWClassID id) {
  MPersistentObject* found = FindByClassId(id);
  return found ? RemoveDescendant(found) : nullptr;
}

int GEnumAttribute::ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) {
  uint32_t index = CurrentIndex();
  int done = GAttributeComposite::ReplaceDescendantByKey(key, object);
  KeepCurrentSound(index);
  return done;
}

int GEnumAttribute::ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) {
  uint32_t index = CurrentIndex();
  int done = GAttributeComposite::ReplaceDescendantByClassId(id, object);
  KeepCurrentSound(index);
  return done;
}

int GEnumAttribute::ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) {
  uint32_t index = CurrentIndex();
  int done = GAttributeComposite::ReplaceDescendant(old, object);
  KeepCurrentSound(index);
  return done;
}

int GEnumAttribute::ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) {
  uint32_t index = CurrentIndex();
  int done = GAttributeComposite::ReplaceDescendantByKindOf(id, object);
  KeepCurrentSound(index);
  return done;
}

void GEnumAttribute::Clear() {
  GAttributeComposite::Clear();
  current_ = nullptr;
}

MPersistentObject* GEnumAttribute::SetCurrent(const MPersistentObject* object) {
  MPersistentObject* found = FindEqualChoice(object);
  if (found) current_ = found;
  return found;
}

void GEnumAttribute::SelectNext() {
  uint32_t index = CurrentIndex();
  if (index == GChildVector::kNotFound || index + 1 >= GetCount()) return;
  current_ = ChildAt(index + 1);
}

void GEnumAttribute::SelectPrevious() {
  uint32_t index = CurrentIndex();
  if (index == GChildVector::kNotFound || index == 0) return;
  current_ = ChildAt(index - 1);
}

bool GEnumAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GAttributeComposite::IsEqualTo(other)) return false;
  const GEnumAttribute* enumeration = DynCast<GEnumAttribute>(other);
  if (!enumeration || enumeration->choiceClass_ != choiceClass_) return false;
  if (!current_ || !enumeration->current_) return !current_ && !enumeration->current_;
  return current_->IsEqualTo(enumeration->current_);
}

int GEnumAttribute::AssignFrom(GAttribute*) { return 0; }

GStatus GEnumAttribute::SendToHandler(GPeripheral* handler) {
  GStatus status = handler ? handler->SetEnumAttribute(this) : kStatusOk;
  SetChanged(0);
  return status;
}

// The current choice is always written as a back-reference (or nil): the composite part has
// written every child already.
RWspace GEnumAttribute::binaryStoreSize() const { return GAttributeComposite::binaryStoreSize() + 4 + 6 + 2; }

template <class Stream>
void GEnumAttribute::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, current_);
  stream << static_cast<uint16_t>(choiceClass_);
}

// The reference must name one of the restored choices; anything else is a damaged stream.
template <class Stream>
void GEnumAttribute::RestoreFields(Stream& stream) {
  // The children were just replaced: the old current choice is gone whatever follows.
  current_ = nullptr;
  KeepCurrentSound(GChildVector::kNotFound);
  if (!ReadVersion(stream, 1)) return;
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  MPersistentObject* choice = dynamic_cast<MPersistentObject*>(object);
  if (created || (object && (!choice || Children().IndexOf(choice) == GChildVector::kNotFound))) {
    if (created) delete object;
    rwMarkFailed(stream);
    return;
  }
  uint16_t choiceClass = 0;
  stream >> choiceClass;
  if (rwFailed(stream)) return;
  current_ = choice;
  choiceClass_ = choiceClass;
}

void GEnumAttribute::saveGuts(RWvostream& stream) const {
  GAttributeComposite::saveGuts(stream);
  SaveFields(stream);
}

void GEnumAttribute::saveGuts(RWFile& file) const {
  GAttributeComposite::saveGuts(file);
  SaveFields(file);
}

void GEnumAttribute::restoreGuts(RWvistream& stream) {
  GAttributeComposite::restoreGuts(stream);
  RestoreFields(stream);
}

void GEnumAttribute::restoreGuts(RWFile& file) {
  GAttributeComposite::restoreGuts(file);
  RestoreFields(file);
}
