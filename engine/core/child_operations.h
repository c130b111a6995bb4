// The algorithms every composite runs over its child list: depth-first search, detaching,
// replacing by deep copy, collecting, equality and persistence of the children.
#pragma once

#include "engine/core/child_vector.h"
#include "engine/core/persistent.h"

// The callback of the composites' ForEach and FirstThat, given each child's counted pointer.
typedef int (*GElementFunction)(GCountedPtr& element, void* userData);

namespace ChildOps {

// Detaches the child at the index: handed over with count -1 when nobody else holds it,
// otherwise the caller gets a copy of its own.
MPersistentObject* DetachAt(GChildVector& children, uint32_t index);
MPersistentObject* RemoveDescendant(GChildVector& children, MPersistentObject* object);
MPersistentObject* RemoveDescendantByKey(GChildVector& children, int32_t key);
MPersistentObject* RemoveDescendantByClassId(GChildVector& children, RWClassID id);

// Replace the first matching descendant by a deep copy of the object; 1 when replaced.
int ReplaceByKey(GChildVector& children, int32_t key, const MPersistentObject* object);
int ReplaceByClassId(GChildVector& children, RWClassID id, const MPersistentObject* object);
int Replace(GChildVector& children, const MPersistentObject* old, const MPersistentObject* object);
int ReplaceByKindOf(GChildVector& children, RWClassID id, const MPersistentObject* object);

// Depth-first: each child is tested before its own subtree, the list's owner never.
MPersistentObject* FindByKey(const GChildVector& children, int32_t key);
MPersistentObject* FindByClassId(const GChildVector& children, RWClassID id);
MPersistentObject* FindKindOf(const GChildVector& children, RWClassID id);
MPersistentObject* FindEqual(const GChildVector& children, const MPersistentObject* object);
// The same search on identity rather than IsEqualTo.
MPersistentObject* FindSame(const GChildVector& children, const MPersistentObject* object);

void CollectIfClassId(const GChildVector& children, RWClassID id, MPersistentObject* list);
void CollectIfKey(const GChildVector& children, int32_t key, MPersistentObject* list);
void CollectIfKindOf(const GChildVector& children, RWClassID id, MPersistentObject* list);
// Answers the list when it got children; otherwise destroys it and answers null.
MPersistentObject* KeepIfFilled(MPersistentObject* list);

// Calls fn for every element; the count is taken before the first call (and the walk stops
// early should the list shrink under it).
void ForEach(GChildVector& children, GElementFunction fn, void* userData);
// The first child for which fn answers non-zero, or null.
MPersistentObject* FirstThat(GChildVector& children, GElementFunction fn, void* userData);

uint32_t TreeCount(const GChildVector& children);
// Same count and no child IsNotEqualTo its counterpart at the same index.
bool Equal(const GChildVector& mine, const GChildVector& theirs);
RWspace StoreSize(const GChildVector& children);

// Count and children in their polymorphic form.
template <class Stream>
void Save(Stream& stream, const GChildVector& children) {
  stream << children.Count();
  for (uint32_t i = 0; i < children.Count(); ++i) rwSaveObject(stream, children.ObjectAt(i));
}

// Releases the children and appends the restored ones directly, so no class rule of AddChild
// applies.  A nil child is dropped: every other operation assumes children are never empty.
template <class Stream>
void Restore(Stream& stream, GChildVector& children) {
  children.ReleaseAll();
  // The list keeps the room it has and grows as children come: a restored graphics state holds
  // a handful of attributes, and room for 64 made (and later let go) 64 counted holders for
  // each, which cost more than restoring the attributes.
  uint32_t count = 0;
  stream >> count;
  // The count comes from outside: read until it is reached or the stream fails, never
  // reserving room for it up front.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    MPersistentObject* child = RestoreObjectAs<MPersistentObject>(stream);
    if (child) children.Append(child);
  }
}

}  // namespace ChildOps

// Iterates over a child list.
class GChildIterator : public MPersistentIterator {
 public:
  explicit GChildIterator(GChildVector& children) : children_(children) {}
  MPersistentObject* Current() override;
  void Insert(MPersistentObject* object) override;
  int Next() override;
  void Reset() override { position_ = 0; }

 private:
  GChildVector& children_;
  uint32_t position_ = 0;  // one past the current child; 0 before the first
};
