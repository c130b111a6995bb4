// Keyed sets of device-font lists.
#include "engine/core/device_font_list_composite.h"

#include "engine/core/attribute_keys.h"

// Keeps device-font lists in an inner persistent composite and looks them up by each list's own
// key. Find, remove and replace share one linear search, and merging is built from replacing and
// prepending. Plain copying shares the lists, while DeepCopy, AddCopiesFrom and Merge make new
// ones. When streamed, the base part comes first, then a version, then the inner composite as one
// object; a restore must read them in that order and accepts nothing but font lists as children.
TRV_DEFINE_CLASS(GDeviceFontListComposite, MPersistentObject);

GDeviceFontListComposite::GDeviceFontListComposite() : MPersistentObject(keys::printer::kDeviceFontLists) {}

GDeviceFontListComposite& GDeviceFontListComposite::operator=(const GDeviceFontListComposite& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  lists_ = other.lists_;
  return *this;
}

void GDeviceFontListComposite::AddList(GDeviceFontList* list) { lists_.AddChild(list); }

void GDeviceFontListComposite::PrependList(GDeviceFontList* list) { lists_.PrependChild(list); }

// Adding a list does not check for its key, so two lists can bear the same one; the search runs
// from the front and the first match wins.
int GDeviceFontListComposite::IndexOfKey(int32_t key) const {
  const uint32_t count = lists_.GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (lists_.ChildAt(i)->GetKey() == key) return static_cast<int>(i);
  return -1;
}

GDeviceFontList* GDeviceFontListComposite::RemoveByKey(int32_t key) {
  // Tests the lists' own keys first, so the descendant call is reached only when a list itself
  // bears the key.
  if (IndexOfKey(key) < 0) return nullptr;
  return static_cast<GDeviceFontList*>(lists_.RemoveDescendantByKey(key));
}

int GDeviceFontListComposite::ReplaceByKey(int32_t key, const GDeviceFontList& list) {
  if (IndexOfKey(key) < 0) return 0;
  return lists_.ReplaceDescendantByKey(key, &list);
}

GDeviceFontList* GDeviceFontListComposite::FindByKey(int32_t key) const {
  const int index = IndexOfKey(key);
  return index < 0 ? nullptr : GetAt(static_cast<uint32_t>(index));
}

// Only lists ever enter the composite (AddList, PrependList and the restore see to it).
GDeviceFontList* GDeviceFontListComposite::GetAt(uint32_t index) const {
  return static_cast<GDeviceFontList*>(lists_.ChildAt(index));
}

uint32_t GDeviceFontListComposite::GetCount() const { return lists_.GetCount(); }

MPersistentIterator* GDeviceFontListComposite::CreateIterator() const { return lists_.CreateIterator(); }

void GDeviceFontListComposite::Clear() { lists_.Clear(); }

void GDeviceFontListComposite::AddCopiesFrom(const GDeviceFontListComposite& other) {
  // The count is read once, before anything is appended. With the set itself as the other, two
  // lists become four and the loop still ends.
  const uint32_t count = other.GetCount();
  for (uint32_t i = 0; i < count; ++i) AddList(new GDeviceFontList(*other.GetAt(i)));
}

void GDeviceFontListComposite::Merge(const GDeviceFontListComposite& other) {
  // Every key of the set is already present in itself, so there is nothing to bring in.
  if (&other == this) return;
  const uint32_t count = other.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const GDeviceFontList& list = *other.GetAt(i);
    // Example: merging keys 2, 3, 4 into a set 1, 2 replaces 2 where it stands, puts 3 in front,
    // then 4 in front of that, giving 4, 3, 1, 2. A key that occurs twice in the other is
    // prepended once, and its later list then replaces the earlier copy.
    if (ReplaceByKey(list.GetKey(), list)) continue;
    PrependList(new GDeviceFontList(list));
  }
}

MPersistentObject* GDeviceFontListComposite::DeepCopy() const {
  GDeviceFontListComposite* copy = new GDeviceFontListComposite;
  // Assigns the base part only. The class's own assignment would share the lists, and the copies
  // added next would come on top of them.
  copy->MPersistentObject::operator=(*this);
  copy->AddCopiesFrom(*this);
  return copy;
}

RWspace GDeviceFontListComposite::binaryStoreSize() const {
  // The 4 is the int32 version that SaveFields writes ahead of the composite; the two must change
  // together.
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(&lists_);
}

template <class Stream>
void GDeviceFontListComposite::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, &lists_);
}

template <class Stream>
void GDeviceFontListComposite::RestoreFields(Stream& stream) {
  // The base restore may already have failed the stream, so this is checked before Clear; the
  // present lists then stay as they are.
  if (!ReadVersion(stream, 1) || rwFailed(stream)) return;
  lists_.Clear();
  if (!rwRestoreInto(stream, lists_)) return;
  const uint32_t count = lists_.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (IsA<GDeviceFontList>(lists_.ChildAt(i))) continue;
    // Every child must be a list so that it can be handed out as one. The failed stream ends
    // the restore, so nothing refers to the children once they are released.
    rwMarkFailed(stream);
    lists_.Clear();
    return;
  }
}

void GDeviceFontListComposite::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GDeviceFontListComposite::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GDeviceFontListComposite::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDeviceFontListComposite::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GDeviceFontListComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check makes the cast below valid.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  return lists_.IsEqualTo(&static_cast<const GDeviceFontListComposite*>(other)->lists_);
}
