// Child-list algorithms shared by the composites.
#include "engine/core/child_operations.h"

#include "engine/core/unit_lock.h"

namespace {

// Runs the tree algorithms of the composites over their child lists. The functions that find,
// remove or replace pair a test on one child with the matching virtual call on that child, and
// three templates supply the loop, so the recursion alternates between this code and the
// children's own methods and ends at the first hit. Key lookups ask the key tables before they
// walk. Detaching holds a reference of its own, counted under the lock declared here, while the
// child leaves its list. The iterator at the end is a plain cursor over one list.
GUnitLock unitLock;

template <class Match, class Recurse>
MPersistentObject* detachFirst(GChildVector& children, Match match, Recurse recurse) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    MPersistentObject* child = children.ObjectAt(i);
    // Returning at once matters: the removal shifts the list, so the index is not used again after
    // it.
    if (match(child)) return ChildOps::DetachAt(children, i);
    MPersistentObject* found = recurse(child);
    if (found) return found;
  }
  return nullptr;
}

int replaceAt(GChildVector& children, uint32_t index, const MPersistentObject* object) {
  // The copy is made before the list is touched, so a null object or a failed copy answers 0 and
  // the old child stays in place.
  MPersistentObject* replacement = object ? object->DeepCopy() : nullptr;
  if (!replacement) return 0;
  MPersistentObject* old = children.ObjectAt(index);
  // A DeepCopy that answers the very object already in this slot leaves nothing to exchange, and
  // that counts as replaced.
  if (replacement == old) return 1;
  // A setting written on the sheet replaces a value by one with the same key: the key tables
  // stay true, and are not made again at every click.
  const GChildVector* none = nullptr;
  // An equal key is not enough for the short way: both objects must also answer kSelf, otherwise
  // the ordinary Set below is used.
  if (replacement->GetKey() == old->GetKey() && old->ReachForKeys(&none) == MPersistentObject::KeyReach::kSelf &&
      replacement->ReachForKeys(&none) == MPersistentObject::KeyReach::kSelf) {
    children.ReplaceKeepingKeys(index, replacement);
    return 1;
  }
  children.At(index).Set(replacement);
  return 1;
}

template <class Match, class Recurse>
int replaceFirst(GChildVector& children, Match match, Recurse recurse, const MPersistentObject* object) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    MPersistentObject* child = children.ObjectAt(i);
    // The first match settles the answer for this list: if its copy fails, the result is 0 and
    // later siblings are not tried.
    if (match(child)) return replaceAt(children, i, object);
    int done = recurse(child);
    if (done) return done;
  }
  return 0;
}

template <class Test, class Recurse>
MPersistentObject* search(const GChildVector& children, Test test, Recurse recurse) {
  // The sheet looks keys up in the settings tree thousands of times per click: the list is read
  // once, with no call per child to reach it.
  const GCountedPtr* items = children.Items();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    MPersistentObject* child = items[i].Get();
    if (test(child)) return child;
    MPersistentObject* found = recurse(child);
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

namespace ChildOps {

MPersistentObject* DetachAt(GChildVector& children, uint32_t index) {
  MPersistentObject* child = children.ObjectAt(index);
  // The extra reference keeps the child alive through RemoveAt, which may drop the last one the
  // list held.
  AddReference(child->ReferenceCountAddress(), unitLock);
  children.RemoveAt(index);
  // An answer of 0 means nobody else holds the child, so the original goes to the caller.
  // Otherwise it stays with its other holders and the caller gets a copy.
  if (ReleaseReference(child->ReferenceCountAddress(), unitLock) == 0) return child;
  return static_cast<MPersistentObject*>(child->copy());
}

// The answer may be a copy at another address when the object is also held elsewhere, so callers
// should use the result rather than the pointer they passed.
MPersistentObject* RemoveDescendant(GChildVector& children, MPersistentObject* object) {
  return detachFirst(
      children, [object](MPersistentObject* c) { return c == object; },
      [object](MPersistentObject* c) { return c->RemoveDescendant(object); });
}

MPersistentObject* RemoveDescendantByKey(GChildVector& children, int32_t key) {
  return detachFirst(
      children, [key](MPersistentObject* c) { return c->GetKey() == key; },
      [key](MPersistentObject* c) { return c->RemoveDescendantByKey(key); });
}

MPersistentObject* RemoveDescendantByClassId(GChildVector& children, RWClassID id) {
  return detachFirst(
      children, [id](MPersistentObject* c) { return c->isA() == id; },
      [id](MPersistentObject* c) { return c->RemoveDescendantByClassId(id); });
}

int ReplaceByKey(GChildVector& children, int32_t key, const MPersistentObject* object) {
  return replaceFirst(
      children, [key](MPersistentObject* c) { return c->GetKey() == key; },
      [key, object](MPersistentObject* c) { return c->ReplaceDescendantByKey(key, object); }, object);
}

int ReplaceByClassId(GChildVector& children, RWClassID id, const MPersistentObject* object) {
  return replaceFirst(
      children, [id](MPersistentObject* c) { return c->isA() == id; },
      [id, object](MPersistentObject* c) { return c->ReplaceDescendantByClassId(id, object); }, object);
}

int Replace(GChildVector& children, const MPersistentObject* old, const MPersistentObject* object) {
  return replaceFirst(
      children, [old](MPersistentObject* c) { return c == old; },
      [old, object](MPersistentObject* c) { return c->ReplaceDescendant(old, object); }, object);
}

int ReplaceByKindOf(GChildVector& children, RWClassID id, const MPersistentObject* object) {
  return replaceFirst(
      children, [id](MPersistentObject* c) { return c->IsKindOf(id); },
      [id, object](MPersistentObject* c) { return c->ReplaceDescendantByKindOf(id, object); }, object);
}

MPersistentObject* FindByKey(const GChildVector& children, int32_t key) {
  MPersistentObject* found = nullptr;
  // When the table gives an answer it is final, even if found is still null; only without one is
  // the tree walked.
  if (keytable::Find(children, key, &found)) return found;
  // Lives until the search returns, so it also spans the FindByKey calls made on the children.
  keytable::WalkScope walking;
  return search(
      children, [key](MPersistentObject* c) { return c->GetKey() == key; },
      [key](MPersistentObject* c) { return c->FindByKey(key); });
}

MPersistentObject* FindByClassId(const GChildVector& children, RWClassID id) {
  return search(
      children, [id](MPersistentObject* c) { return c->isA() == id; },
      [id](MPersistentObject* c) { return c->FindByClassId(id); });
}

// Tests with IsKindOf where FindByClassId wants the exact class id.
MPersistentObject* FindKindOf(const GChildVector& children, RWClassID id) {
  return search(
      children, [id](MPersistentObject* c) { return c->IsKindOf(id); },
      [id](MPersistentObject* c) { return c->FindKindOf(id); });
}

MPersistentObject* FindEqual(const GChildVector& children, const MPersistentObject* object) {
  return search(
      children, [object](MPersistentObject* c) { return c->IsEqualTo(object); },
      [object](MPersistentObject* c) { return c->FindEqual(object); });
}

MPersistentObject* FindSame(const GChildVector& children, const MPersistentObject* object) {
  // Leaves answer FindEqual on IsEqualTo; for identity only composites are searched further.
  return search(
      children, [object](MPersistentObject* c) { return c == object; },
      [object](MPersistentObject* c) { return c->IsComposite() ? c->FindEqual(object) : nullptr; });
}

// No match is tested here: the call goes to every child in list order, and unlike the searches it
// does not stop at a hit.
void CollectIfClassId(const GChildVector& children, RWClassID id, MPersistentObject* list) {
  for (uint32_t i = 0; i < children.Count(); ++i) children.ObjectAt(i)->CollectIfClassId(id, list);
}

void CollectIfKey(const GChildVector& children, int32_t key, MPersistentObject* list) {
  for (uint32_t i = 0; i < children.Count(); ++i) children.ObjectAt(i)->CollectIfKey(key, list);
}

void CollectIfKindOf(const GChildVector& children, RWClassID id, MPersistentObject* list) {
  for (uint32_t i = 0; i < children.Count(); ++i) children.ObjectAt(i)->CollectIfKindOf(id, list);
}

// Takes over the list, which must come from new; after the call only the answered pointer may be
// used.
MPersistentObject* KeepIfFilled(MPersistentObject* list) {
  if (list->GetCount() != 0) return list;
  delete list;
  return nullptr;
}

void ForEach(GChildVector& children, GElementFunction fn, void* userData) {
  uint32_t count = children.Count();
  // With 3 children, a fourth appended by fn is not visited. The answer of fn is ignored, so it
  // cannot end the walk.
  for (uint32_t i = 0; i < count && i < children.Count(); ++i)
    children.Lend(i, [fn, userData](GCountedPtr& element) { return fn(element, userData); });
}

MPersistentObject* FirstThat(GChildVector& children, GElementFunction fn, void* userData) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // The child is read again after fn has run, since fn may have exchanged it or shortened the
    // list; if the index is now past the end, the answer is null.
    if (children.Lend(i, [fn, userData](GCountedPtr& element) { return fn(element, userData); }))
      return i < children.Count() ? children.ObjectAt(i) : nullptr;
  }
  return nullptr;
}

uint32_t TreeCount(const GChildVector& children) {
  // Starts at 1 for the owner of the list: two children with a tree count of 1 give 3.
  uint32_t n = 1;
  for (uint32_t i = 0; i < children.Count(); ++i) n += children.ObjectAt(i)->GetTreeCount();
  return n;
}

// Order counts: the same children in a different order are not equal.
bool Equal(const GChildVector& mine, const GChildVector& theirs) {
  if (mine.Count() != theirs.Count()) return false;
  for (uint32_t i = 0; i < mine.Count(); ++i) {
    if (mine.ObjectAt(i)->IsNotEqualTo(theirs.ObjectAt(i))) return false;
  }
  return true;
}

// Covers the children alone; the count that Save writes ahead of them is not included.
RWspace StoreSize(const GChildVector& children) {
  RWspace size = 0;
  for (uint32_t i = 0; i < children.Count(); ++i) size += rwStoreSize(children.ObjectAt(i));
  return size;
}

}  // namespace ChildOps

MPersistentObject* GChildIterator::Current() {
  // Position 1 stands for index 0. The upper check covers a list that has shrunk since the last
  // Next.
  if (position_ == 0 || position_ > children_.Count()) return nullptr;
  return children_.ObjectAt(position_ - 1);
}

// Puts the object in the current child's slot, so the list keeps its length; without a current
// child, or with a null object, nothing happens.
void GChildIterator::Insert(MPersistentObject* object) {
  if (position_ == 0 || position_ > children_.Count() || !object) return;
  children_.At(position_ - 1).Set(object);
}

int GChildIterator::Next() {
  if (position_ < children_.Count()) {
    ++position_;
    return 1;
  }
  // Running off the end rewinds: over 2 children the answers are 1, 1, 0, and a further call
  // starts again at the first child.
  position_ = 0;
  return 0;
}
