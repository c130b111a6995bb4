// The child list of composites.
#include "engine/core/child_vector.h"

#include "engine/core/persistent.h"

#include <utility>

// Keeps a list of counted pointers in one owned array, whose first count_ slots are the list.
// Growing, shifting and closing gaps move the pointers between slots. The methods here that alter
// the list take a new stamp through Changed(), so key tables notice; ReplaceKeepingKeys is the
// exception and leaves the stamp alone.
GChildVector::GChildVector(uint32_t capacity) : items_(new GCountedPtr[capacity]), capacity_(capacity) {}

GChildVector::GChildVector(const GChildVector& other)
    : items_(new GCountedPtr[other.capacity_]), capacity_(other.capacity_), count_(other.count_) {
  for (uint32_t i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

// The copy takes its references first, then the arrays trade places, so the old elements are
// released when copy goes out of scope. The stamp is not swapped: Changed() has already given this
// list a new one.
GChildVector& GChildVector::operator=(const GChildVector& other) {
  if (this == &other) return *this;
  GChildVector copy(other);
  Changed();
  std::swap(items_, copy.items_);
  std::swap(capacity_, copy.capacity_);
  std::swap(count_, copy.count_);
  return *this;
}

GChildVector::~GChildVector() = default;

void GChildVector::Grow() { Resize(count_ + kGrowth); }

void GChildVector::Append(MPersistentObject* object) {
  Changed();
  if (count_ == capacity_) Grow();
  items_[count_++].Set(object);
}

void GChildVector::Insert(uint32_t index, MPersistentObject* object) {
  Changed();
  if (index > count_) index = count_;
  if (count_ == capacity_) Grow();
  // Runs from the back so no element is overwritten before it has moved: with 3 elements and index
  // 1, slot 2 goes to 3, then 1 to 2.
  for (uint32_t i = count_; i > index; --i) items_[i] = std::move(items_[i - 1]);
  items_[index].Set(object);
  ++count_;
}

uint32_t GChildVector::IndexOf(const MPersistentObject* object) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (items_[i].Get() == object) return i;
  return kNotFound;
}

uint32_t GChildVector::Occurrences(const MPersistentObject* object) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i)
    if (items_[i].Get() == object) ++n;
  return n;
}

// The index must be below Count(). Removing index 1 of A, B, C answers B, moves C to slot 1 and
// leaves a count of 2.
GCountedPtr GChildVector::RemoveAt(uint32_t index) {
  Changed();
  GCountedPtr removed(std::move(items_[index]));
  for (uint32_t i = index; i + 1 < count_; ++i) items_[i] = std::move(items_[i + 1]);
  --count_;
  items_[count_].Set(nullptr);
  return removed;
}

int GChildVector::Remove(const MPersistentObject* object) {
  uint32_t index = IndexOf(object);
  if (index == kNotFound) return 0;
  RemoveAt(index);
  return 1;
}

uint32_t GChildVector::RemoveAll(const MPersistentObject* object) {
  // One pass that keeps the others in order.
  Changed();
  uint32_t kept = 0;
  uint32_t removed = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (items_[i].Get() == object) {
      items_[i].Set(nullptr);
      ++removed;
      continue;
    }
    // For A, X, B, X with X removed, B moves from slot 2 to slot 1 and kept ends at 2.
    if (kept != i) items_[kept] = std::move(items_[i]);
    ++kept;
  }
  count_ = kept;
  return removed;
}

void GChildVector::Resize(uint32_t capacity) {
  Changed();
  std::unique_ptr<GCountedPtr[]> items(new GCountedPtr[capacity]);
  uint32_t keep = count_ < capacity ? count_ : capacity;
  for (uint32_t i = 0; i < keep; ++i) items[i] = std::move(items_[i]);
  // Elements past keep go with the old array: 5 elements resized to 3 lose the last two.
  items_ = std::move(items);
  capacity_ = capacity;
  count_ = keep;
}

void GChildVector::ReleaseAll() {
  Changed();
  for (uint32_t i = 0; i < count_; ++i) items_[i].Set(nullptr);
  count_ = 0;
}

void GChildVector::ReplaceKeepingKeys(uint32_t index, MPersistentObject* object) {
  // A table may hold the place: a later change of the newcomer's key must reach it.
  if (object) object->WatchKey();
  items_[index].Set(object);
}
