// The child list of composites: counted pointers held by value in one array that starts
// with room for 10 and grows by 64.
#pragma once

#include "engine/core/counted.h"

#include <cstdint>
#include <memory>

class GChildVector {
 public:
  static constexpr uint32_t kInitialCapacity = 10;
  static constexpr uint32_t kGrowth = 64;
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;

  explicit GChildVector(uint32_t capacity = kInitialCapacity);
  GChildVector(const GChildVector& other);
  GChildVector& operator=(const GChildVector& other);
  ~GChildVector();

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  GCountedPtr& At(uint32_t index) { return items_[index]; }
  const GCountedPtr& At(uint32_t index) const { return items_[index]; }
  MPersistentObject* ObjectAt(uint32_t index) const { return items_[index].Get(); }
  // The elements in order, Count() of them; valid until the list next changes.
  const GCountedPtr* Items() const { return items_.get(); }

  // Adds one reference; a full list grows to count + 64.
  void Append(MPersistentObject* object);
  void Insert(uint32_t index, MPersistentObject* object);
  uint32_t IndexOf(const MPersistentObject* object) const;
  uint32_t Occurrences(const MPersistentObject* object) const;
  int Remove(const MPersistentObject* object);
  uint32_t RemoveAll(const MPersistentObject* object);
  // Removes the element at the index (the later ones move up) and answers it.
  GCountedPtr RemoveAt(uint32_t index);
  // Keeps the first min(old, new) elements.
  void Resize(uint32_t capacity);
  bool BoundsCheck(uint32_t index) const { return index < count_; }
  // Releases every element and empties the list.
  void ReleaseAll();

 private:
  void Grow();
  std::unique_ptr<GCountedPtr[]> items_;
  uint32_t capacity_;
  uint32_t count_ = 0;
};
