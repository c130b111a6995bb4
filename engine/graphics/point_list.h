// The point record that shapes keep their points in and that the device layer hands points
// over in: the storage, where the figure's points begin inside it, and how many there are.
#pragma once

#include "engine/graphics/rect.h"

#include <cstdint>
#include <memory>

class GPointList {
 public:
  // A list larger than this cannot be stored (4 bytes a point in a 32-bit size) and is refused.
  static constexpr uint32_t kMaxPoints = 0x3FFFFFFF;

  // No points; an empty list counts as owning its (absent) storage.
  GPointList() = default;
  GPointList(GPointList&& other) noexcept;
  GPointList& operator=(GPointList&& other) noexcept;
  GPointList(const GPointList&) = delete;
  GPointList& operator=(const GPointList&) = delete;
  ~GPointList();

  // A list over the caller's points, which must outlive every shape built from it until the
  // shape is prepared.  Null points or a count past kMaxPoints give an empty list.
  static GPointList Refer(const GPoint16* points, uint32_t count);
  // A list owning a copy of the points; an empty list when the copy cannot be made.
  static GPointList Copy(const GPoint16* points, uint32_t count);
  // A list that takes over storage the caller allocated with new[].
  static GPointList Adopt(std::unique_ptr<GPoint16[]> points, uint32_t count);
  // What a shape keeps of a given list: a private copy of an owning list's points from its
  // current point on, a reference to those of a list that does not own them.  When the copy
  // cannot be allocated the answer refers to the given points.
  static GPointList TakeFrom(const GPointList& given);

  int32_t Owns() const { return owns_; }
  const GPoint16* First() const { return first_; }
  const GPoint16* Current() const { return current_; }
  uint32_t Count() const { return count_; }
  // The point at current + index, or null when the index is not below the count.
  const GPoint16* At(uint32_t index) const { return index < count_ ? current_ + index : nullptr; }

  // Copies referred points into own storage; answers false (keeping the reference) when the
  // copy cannot be allocated.
  bool MakePrivate();
  // Lets the figure begin one point later; nothing for an empty list.
  void DropFirst();

 private:
  std::unique_ptr<GPoint16[]> storage_;  // the owned storage, when owns_ is 1
  const GPoint16* first_ = nullptr;
  const GPoint16* current_ = nullptr;
  uint32_t count_ = 0;
  int32_t owns_ = 1;
};

// A copy of count points in new storage, or null when it cannot be allocated (or count is 0).
std::unique_ptr<GPoint16[]> CopyPoints(const GPoint16* points, uint32_t count);
