// The child list of composites: counted pointers held by value in one array that starts
// with room for 10 and grows by 64.
#pragma once

#include "engine/core/counted.h"
#include "engine/core/key_table.h"

#include <atomic>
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
  // The element to change: the list counts as changed.
  GCountedPtr& At(uint32_t index) {
    Changed();
    return items_[index];
  }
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
  // Puts the object in the element's place without counting as a change to the key tables: only
  // for an object that answers FindByKey for itself alone, with the key of the one it replaces.
  void ReplaceKeepingKeys(uint32_t index, MPersistentObject* object);

  // Hands the element to fn, which may put another object in its place: only then does the
  // list count as changed.
  template <class Fn>
  auto Lend(uint32_t index, Fn&& fn) {
    MPersistentObject* before = items_[index].Get();
    auto result = fn(items_[index]);
    if (index < count_ && items_[index].Get() != before) Changed();
    return result;
  }

  // New at every change (and for every new list): the key tables check their lists with it.
  uint64_t Stamp() const { return stamp_; }
  // A key table holds the list: its next change tells every table to check.
  void Watch() const { watched_.store(true, std::memory_order_relaxed); }

 private:
  void Grow();
  void Changed() {
    stamp_ = keytable::NewStamp();
    if (watched_.load(std::memory_order_relaxed)) {
      watched_.store(false, std::memory_order_relaxed);
      keytable::NoteListChange();
    }
  }
  std::unique_ptr<GCountedPtr[]> items_;
  uint32_t capacity_;
  uint32_t count_ = 0;
  uint64_t stamp_ = keytable::NewStamp();
  // Lists are read by the tables of every thread that searches them.
  mutable std::atomic<bool> watched_{false};
};
