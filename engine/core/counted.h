// Counted holders of engine objects: the plain handle and the persistent counted pointer that
// is the element of every child list.
#pragma once

#include "os/kit/rwcollect.h"

class MPersistentObject;

// Holds one reference to an engine object (or nothing).
class GCountedHandle {
 public:
  GCountedHandle() = default;
  // Takes a reference to the object when it is not null.
  explicit GCountedHandle(MPersistentObject* object);
  GCountedHandle(const GCountedHandle& other);
  GCountedHandle(GCountedHandle&& other) noexcept;
  GCountedHandle& operator=(const GCountedHandle& other);
  GCountedHandle& operator=(GCountedHandle&& other) noexcept;
  ~GCountedHandle();

  MPersistentObject* Get() const { return object_; }
  MPersistentObject* operator->() const { return object_; }
  bool IsNull() const { return object_ == nullptr; }
  // Releases the held object (destroying it when this was the last holder).
  void Reset();

 private:
  MPersistentObject* object_ = nullptr;
};

constexpr RWClassID GCountedPtrId = 773;

// The persistent holder: stored as the held object's polymorphic form and nothing else.
class GCountedPtr : public RWCollectable {
 public:
  static constexpr RWClassID kClassId = GCountedPtrId;
  GCountedPtr() = default;
  explicit GCountedPtr(MPersistentObject* object);
  GCountedPtr(const GCountedPtr& other);
  GCountedPtr(GCountedPtr&& other) noexcept;
  GCountedPtr& operator=(const GCountedPtr& other);
  GCountedPtr& operator=(GCountedPtr&& other) noexcept;
  ~GCountedPtr() override;

  RWCollectable* newSpecies() const override { return nullptr; }
  RWCollectable* copy() const override { return nullptr; }
  RWClassID isA() const override { return GCountedPtrId; }
  RWspace binaryStoreSize() const override;
  int compareTo(const RWCollectable* other) const override;
  unsigned hash() const override;
  bool isEqual(const RWCollectable* other) const override { return this == other; }
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsKindOf(RWClassID id) const;
  // The held object's deep copy, with count -1; it belongs to the caller.  Only asked of
  // holders that hold an object.
  MPersistentObject* DeepCopy() const;

  MPersistentObject* Get() const { return object_; }
  MPersistentObject* operator->() const { return object_; }
  bool IsNull() const { return object_ == nullptr; }
  // Holds another object (or nothing), releasing the old one.
  void Set(MPersistentObject* object);

 private:
  MPersistentObject* object_ = nullptr;
};
