// The record store's iterator: walks the top-level records of the index and reads each
// object from the file when asked, so that only one object is in memory at a time.
#pragma once

#include "engine/core/persistent.h"

class MPersistentCompositeOnDiskImp;

class GRecordIterator : public MPersistentIterator {
 public:
  // Holds a reference to the store for its life.
  explicit GRecordIterator(MPersistentCompositeOnDiskImp* store);

  // Always null: stored objects are not resident.
  MPersistentObject* Current() override { return nullptr; }
  // Replaces the stored object equal to the given one (which stays the caller's).
  void Insert(MPersistentObject* object) override;
  int Next() override;
  void Reset() override { position_ = 0; }
  // The current record's object read from the file; null before the first or past the end.
  GCountedHandle CurrentHandle();
  // Takes the current object out of the store; the next Next moves to the record after it.
  GCountedHandle TakeCurrent();
  // Replaces the current object; 1 when done, the new record in the old one's place.
  int ReplaceCurrent(const MPersistentObject& object);
  int Previous();

 private:
  MPersistentCompositeOnDiskImp* store() const;
  GCountedHandle store_;
  // 0 before the first record, n at the n-th.
  size_t position_ = 0;
};
