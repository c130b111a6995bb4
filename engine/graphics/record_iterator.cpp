// The record store's iterator over the index.
#include "engine/graphics/record_iterator.h"

#include "engine/graphics/record_store.h"
#include "engine/graphics/store_lock.h"

// Walks a store's index by a one-based position and reads, takes or replaces the object there. The
// index can change between calls, so reading, taking and replacing first check the position
// against the present child count. Taking steps the position back, while replacing keeps it.
GRecordIterator::GRecordIterator(MPersistentCompositeOnDiskImp* store) : store_(store) {}

MPersistentCompositeOnDiskImp* GRecordIterator::store() const {
  return static_cast<MPersistentCompositeOnDiskImp*>(store_.Get());
}

int GRecordIterator::Next() {
  GStoreLock lock;
  if (store_.IsNull() || position_ >= store()->Index().GetChildCount()) {
    // Running off the end rewinds, so a further call starts again at the first record.
    position_ = 0;
    return 0;
  }
  ++position_;
  return 1;
}

int GRecordIterator::Previous() {
  // From the first record the walk steps to 0, where CurrentHandle answers null.
  if (position_ <= 1) {
    position_ = 0;
    return 0;
  }
  --position_;
  return 1;
}

void GRecordIterator::Insert(MPersistentObject* object) {
  if (!object || store_.IsNull()) return;
  GStoreLock lock;
  (void)store()->ReplaceEqual(object, GCountedHandle(static_cast<MPersistentObject*>(object->copy())));
}

GCountedHandle GRecordIterator::CurrentHandle() {
  GStoreLock lock;
  if (store_.IsNull() || position_ == 0 || position_ > store()->Index().GetChildCount()) return NullHandle();
  GRecordRef record = store()->Index().ChildAt(position_ - 1);
  return store()->Read(*record.Get());
}

GCountedHandle GRecordIterator::TakeCurrent() {
  GStoreLock lock;
  if (store_.IsNull() || position_ == 0 || position_ > store()->Index().GetChildCount()) return NullHandle();
  GRecordComposite& records = store()->ChangeIndex();
  GRecordRef record = records.ChildAt(position_ - 1);
  GCountedHandle taken = store()->Take(*record.Get());
  // A walk that takes record after record closes no gap between them: linear over the file.
  records.RemoveChildAt(position_ - 1);
  // After a take at 3, the former fourth record has index 2; stepping back to 2 lets Next reach
  // it.
  --position_;
  return taken;
}

int GRecordIterator::ReplaceCurrent(const MPersistentObject& object) {
  GStoreLock lock;
  if (store_.IsNull() || position_ == 0 || position_ > store()->Index().GetChildCount()) return 0;
  GRecordComposite& records = store()->ChangeIndex();
  GRecordRef record = records.ChildAt(position_ - 1);
  if (!store()->Replace(*record.Get(), object)) return 0;
  // The new record came last into the index: it takes the old record's place.
  GRecordRef newest = records.RemoveLastChild();
  // With five records and position 2, the new record comes sixth; removing it leaves five, and
  // index 1 receives it.
  if (position_ - 1 < records.GetChildCount()) records.SetChildAt(position_ - 1, newest);
  return 1;
}
