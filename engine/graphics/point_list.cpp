// Point lists.
#include "engine/graphics/point_list.h"

#include <algorithm>
#include <new>
#include <utility>

// Holds a run of points that is either owned or borrowed from the caller, and moves between the
// two. Refer, Copy and Adopt turn null, empty or oversized input into an empty list, and TakeFrom
// and MakePrivate build on them. Reading starts at current_, while storage_ alone decides what is
// freed.
std::unique_ptr<GPoint16[]> CopyPoints(const GPoint16* points, uint32_t count) {
  if (!points || count == 0 || count > GPointList::kMaxPoints) return nullptr;
  std::unique_ptr<GPoint16[]> copy(new (std::nothrow) GPoint16[count]);
  if (copy) std::copy(points, points + count, copy.get());
  return copy;
}

GPointList::GPointList(GPointList&& other) noexcept { *this = std::move(other); }

GPointList& GPointList::operator=(GPointList&& other) noexcept {
  if (this == &other) return *this;
  storage_ = std::move(other.storage_);
  first_ = other.first_;
  current_ = other.current_;
  count_ = other.count_;
  owns_ = other.owns_;
  // The array keeps its address when storage_ moves, so the copied pointers stay valid; the source
  // becomes an ordinary empty list.
  other.first_ = other.current_ = nullptr;
  other.count_ = 0;
  other.owns_ = 1;
  return *this;
}

GPointList::~GPointList() = default;

GPointList GPointList::Refer(const GPoint16* points, uint32_t count) {
  GPointList list;
  if (!points || count == 0 || count > kMaxPoints) return list;
  list.first_ = list.current_ = points;
  list.count_ = count;
  list.owns_ = 0;
  return list;
}

GPointList GPointList::Copy(const GPoint16* points, uint32_t count) { return Adopt(CopyPoints(points, count), count); }

GPointList GPointList::Adopt(std::unique_ptr<GPoint16[]> points, uint32_t count) {
  GPointList list;
  if (!points || count == 0 || count > kMaxPoints) return list;
  list.storage_ = std::move(points);
  list.first_ = list.current_ = list.storage_.get();
  list.count_ = count;
  return list;
}

GPointList GPointList::TakeFrom(const GPointList& given) {
  // Starts at the current point: a list of 5 points after two DropFirst calls passes on 3.
  GPointList list = Refer(given.current_, given.count_);
  if (given.owns_) list.MakePrivate();
  return list;
}

bool GPointList::MakePrivate() {
  if (owns_) return true;
  // Copied before any member changes, so a failure leaves the reference intact.
  std::unique_ptr<GPoint16[]> copy = CopyPoints(current_, count_);
  if (!copy) return false;
  storage_ = std::move(copy);
  first_ = current_ = storage_.get();
  owns_ = 1;
  return true;
}

void GPointList::DropFirst() {
  if (count_ == 0) return;
  // Only the view moves; first_ and the storage stay as they were.
  ++current_;
  --count_;
}
