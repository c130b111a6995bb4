// Counted handles and counted pointers; every count change of a holder is one atomic step
// (AddReference, ReleaseReference).
#include "engine/core/counted.h"

#include "engine/core/persistent.h"
#include "engine/core/unit_lock.h"

namespace {

// Never destroyed: handles in other units' statics may still release objects at unload.
GUnitLock unitLock;

void take(MPersistentObject* object) {
  if (object) AddReference(object->ReferenceCountAddress(), unitLock);
}

void drop(MPersistentObject* object) {
  if (object && ReleaseReference(object->ReferenceCountAddress(), unitLock) == 0) delete object;
}

RWCollectable* createCountedPtr() { return nullptr; }
RWClassRegistration countedPtrRegistration(createCountedPtr, GCountedPtrId, "GCountedPtr");

}  // namespace

GCountedHandle::GCountedHandle(MPersistentObject* object) : object_(object) { take(object_); }

GCountedHandle::GCountedHandle(const GCountedHandle& other) : object_(other.object_) { take(object_); }

GCountedHandle::GCountedHandle(GCountedHandle&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

GCountedHandle& GCountedHandle::operator=(const GCountedHandle& other) {
  if (object_ == other.object_) return *this;
  MPersistentObject* old = object_;
  object_ = nullptr;
  drop(old);
  object_ = other.object_;
  take(object_);
  return *this;
}

GCountedHandle& GCountedHandle::operator=(GCountedHandle&& other) noexcept {
  if (this == &other) return *this;
  if (object_ == other.object_) {
    // Same object twice: keep one reference, drop the other's.
    MPersistentObject* same = other.object_;
    other.object_ = nullptr;
    drop(same);
    return *this;
  }
  MPersistentObject* old = object_;
  object_ = other.object_;
  other.object_ = nullptr;
  drop(old);
  return *this;
}

GCountedHandle::~GCountedHandle() { drop(object_); }

void GCountedHandle::Reset() {
  MPersistentObject* old = object_;
  object_ = nullptr;
  drop(old);
}

GCountedPtr::GCountedPtr(MPersistentObject* object) : object_(object) { take(object_); }

GCountedPtr::GCountedPtr(const GCountedPtr& other) : RWCollectable(other), object_(other.object_) { take(object_); }

GCountedPtr::GCountedPtr(GCountedPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

GCountedPtr& GCountedPtr::operator=(const GCountedPtr& other) {
  Set(other.object_);
  return *this;
}

GCountedPtr& GCountedPtr::operator=(GCountedPtr&& other) noexcept {
  if (this == &other) return *this;
  MPersistentObject* old = object_;
  object_ = other.object_;
  other.object_ = nullptr;
  if (old == object_) {
    // Both held the same object: one of the two references goes.
    drop(old);
    return *this;
  }
  drop(old);
  return *this;
}

GCountedPtr::~GCountedPtr() { drop(object_); }

void GCountedPtr::Set(MPersistentObject* object) {
  if (object_ == object) return;
  MPersistentObject* old = object_;
  object_ = nullptr;
  drop(old);
  object_ = object;
  take(object_);
}

RWspace GCountedPtr::binaryStoreSize() const { return rwStoreSize(object_); }

int GCountedPtr::compareTo(const RWCollectable* other) const {
  if (this == other) return 0;
  return this < other ? -1 : 1;
}

unsigned GCountedPtr::hash() const {
  uintptr_t address = reinterpret_cast<uintptr_t>(this);
  return static_cast<unsigned>(address ^ (address >> 3));
}

bool GCountedPtr::IsKindOf(RWClassID id) const { return id == GCountedPtrId || id == MPersistentObjectId; }

namespace {

// Reads the new object first, then lets go of the old one.
template <class Stream>
void restoreHeld(Stream& stream, GCountedPtr& holder) {
  bool created = false;
  RWCollectable* restored = rwRestoreObject(stream, created);
  MPersistentObject* object = restored ? EngineObjectOf(restored) : nullptr;
  if (restored && !object) {
    if (created) delete restored;
    rwMarkFailed(stream);
  }
  // A back-reference to an object that no counted holder shares is owned outright elsewhere
  // (an association's key or value, or an object whose restore is still running): holding it
  // here would let the next Set delete it under its owner.
  if (object && !created && object->GetReferenceCount() < 0) {
    rwMarkFailed(stream);
    object = nullptr;
  }
  holder.Set(object);
}

}  // namespace

void GCountedPtr::restoreGuts(RWvistream& stream) { restoreHeld(stream, *this); }
void GCountedPtr::restoreGuts(RWFile& file) { restoreHeld(file, *this); }
void GCountedPtr::saveGuts(RWvostream& stream) const { rwSaveObject(stream, object_); }
void GCountedPtr::saveGuts(RWFile& file) const { rwSaveObject(file, object_); }

MPersistentObject* GCountedPtr::DeepCopy() const {
  if (!object_) return nullptr;
  MPersistentObject* result = object_->DeepCopy();
  // A deep copy may share structure, but the copy itself belongs to the caller alone.
  if (result) *result->ReferenceCountAddress() = -1;
  return result;
}
