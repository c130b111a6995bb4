// The shape base.
#include "engine/graphics/shape.h"

#include "engine/core/byte_io.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>
#include <new>
#include <vector>

// Implements what figures have in common: a point list, a direction, cached bounds and the start,
// end and corner points, with comparison and persistence over them. GetBounds works the bounds out
// on demand and keeps them behind boundsValid_, which is also saved and restored. Saving and
// restoring run from the base class outwards, each level handling its own part after its parent's,
// so both directions must keep the same field order. The stream and RWFile overloads share one
// template each way, which keeps their layouts alike.
TRV_DEFINE_ABSTRACT(GShapeGraphic, GGraphic);

// An empty rectangle gets no special treatment: uniting (0, 0, 0, 0) with (10, 10, 20, 20) gives
// (0, 0, 20, 20), so a zero rectangle pulls the result to the origin.
GRect UniteRects(const GRect& a, const GRect& b) {
  GRect united;
  united.left = std::min(a.left, b.left);
  united.top = std::min(a.top, b.top);
  united.right = std::max(a.right, b.right);
  united.bottom = std::max(a.bottom, b.bottom);
  return united;
}

GShapeGraphic::GShapeGraphic(MPersistentObject* attributes, int32_t key) : GGraphic(attributes, key) {}

// Bounds passed in are marked valid at once, so GetBounds returns them as given and does not look
// at the points.
GShapeGraphic::GShapeGraphic(const GRect& bounds, MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key), boundsValid_(1), bounds_(bounds) {}

GShapeGraphic::GShapeGraphic(const GPointList& points, MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key), points_(GPointList::TakeFrom(points)) {}

GShapeGraphic::GShapeGraphic(const GRect& bounds, const GPointList& points, MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key), points_(GPointList::TakeFrom(points)), boundsValid_(1), bounds_(bounds) {}

GShapeGraphic::GShapeGraphic(const GRect& bounds, const GPointList& points, int32_t direction,
                             MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key),
      direction_(direction),
      points_(GPointList::TakeFrom(points)),
      boundsValid_(1),
      bounds_(bounds) {}

GShapeGraphic::GShapeGraphic(const GRect& bounds, int32_t direction, MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key), direction_(direction), boundsValid_(1), bounds_(bounds) {}

// boundsValid_ is not taken from the other shape but starts at its default from the class, while
// bounds_ is copied; a copy without points or a start point therefore still returns the bounds it
// received.
GShapeGraphic::GShapeGraphic(const GShapeGraphic& other)
    : GGraphic(other),
      direction_(other.direction_),
      points_(GPointList::TakeFrom(other.points_)),
      bounds_(other.bounds_),
      start_(other.start_),
      end_(other.end_),
      corner_(other.corner_) {}

void GShapeGraphic::Prepare() { points_.MakePrivate(); }

// A figure without points keeps the bounds it was given (zero unless given).  Figures without a
// start point of their own are bounded by their points alone: their start point is the origin
// only because nobody set it, and counting it would stretch every such figure to (0, 0).
GRect GShapeGraphic::GetBounds() {
  if (boundsValid_) return bounds_;
  boundsValid_ = 1;
  const uint32_t count = points_.Count();
  const bool withStart = HasStartPoint();
  // This return also guards the next line, which reads point 0 when there is no start point.
  if (count == 0 && !withStart) return bounds_;
  // Seeding with a real point keeps the origin out of the result. Points (10, 20) and (30, 5) give
  // left 10, top 5, right 30, bottom 20: the edges are the extreme coordinates themselves, with
  // nothing added.
  const GPoint16 origin = withStart ? start_ : *points_.At(0);
  GRect bounds{origin.x, origin.y, origin.x, origin.y};
  for (uint32_t i = 0; i < count; ++i) {
    const GPoint16& point = *points_.At(i);
    bounds.left = std::min(bounds.left, point.x);
    bounds.right = std::max(bounds.right, point.x);
    bounds.top = std::min(bounds.top, point.y);
    bounds.bottom = std::max(bounds.bottom, point.y);
  }
  bounds_ = bounds;
  return bounds_;
}

namespace {

bool SamePoint(const GPoint16& a, const GPoint16& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

bool GShapeGraphic::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The static_cast below has no check of its own and relies on CommandEquals to turn away objects
  // of another type.
  if (!CommandEquals(other)) return false;
  const GShapeGraphic* shape = static_cast<const GShapeGraphic*>(other);
  // Bounds count only when both sides have them; a shape whose bounds are not worked out yet is
  // not unequal for that reason.
  if (boundsValid_ && shape->boundsValid_ && !SameRect(bounds_, shape->bounds_)) return false;
  if (direction_ != shape->direction_ || !SamePoint(start_, shape->start_) || !SamePoint(end_, shape->end_) ||
      !SamePoint(corner_, shape->corner_)) {
    return false;
  }
  const uint32_t count = points_.Count();
  // Equal counts are needed before the loop, which uses one index for both lists.
  if (count != shape->points_.Count()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!SamePoint(*points_.At(i), *shape->points_.At(i))) return false;
  }
  return true;
}

RWspace GShapeGraphic::binaryStoreSize() const {
  // The 12 bytes are version, direction and point count; the 24 are boundsValid_ and ten 16-bit
  // coordinates. Five points make 12 + 20 + 24 = 56 bytes on top of the base part. A change to
  // SaveFields must be matched here.
  return GGraphic::binaryStoreSize() + 12 + RWspace(4) * points_.Count() + 24;
}

// The points go as one block, x then y of each point, little-endian 16-bit values.
template <class Stream>
void GShapeGraphic::SaveFields(Stream& stream) const {
  const uint32_t count = points_.Count();
  stream << int32_t(1) << direction_ << count;
  // An empty list writes no block at all, and RestoreFields skips the block on the same condition.
  if (count != 0) {
    std::vector<uint8_t> block(size_t(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
      const GPoint16& point = *points_.At(i);
      uint8_t* at = &block[size_t(i) * 4];
      // Going through uint16_t makes the bytes independent of the host's byte order: x = -2 is
      // 0xFFFE and is stored as FE FF.
      at[0] = uint16_t(point.x) & 0xFF;
      at[1] = uint16_t(point.x) >> 8;
      at[2] = uint16_t(point.y) & 0xFF;
      at[3] = uint16_t(point.y) >> 8;
    }
    WriteByteRun(stream, block.data(), uint32_t(block.size()));
  }
  stream << boundsValid_ << bounds_.left << bounds_.top << bounds_.right << bounds_.bottom << start_.x << start_.y
         << end_.x << end_.y << corner_.x << corner_.y;
}

// Nothing changes unless the whole part was read: a damaged record leaves the shape as it was.
template <class Stream>
void GShapeGraphic::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t direction = 0;
  uint32_t count = 0;
  stream >> direction >> count;
  if (rwFailed(stream)) return;
  // The count comes from the stream, so it is limited before it sizes the block, the 32-bit
  // product count * 4 and the point array.
  if (count > GPointList::kMaxPoints) {
    rwMarkFailed(stream);
    return;
  }
  std::vector<uint8_t> block;
  if (count != 0 && !ReadByteRun(stream, count * 4, block)) return;
  int32_t boundsValid = 0;
  GRect bounds;
  GPoint16 start, end, corner;
  stream >> boundsValid >> bounds.left >> bounds.top >> bounds.right >> bounds.bottom >> start.x >> start.y >> end.x >>
      end.y >> corner.x >> corner.y;
  if (rwFailed(stream)) return;
  std::unique_ptr<GPoint16[]> points;
  if (count != 0) {
    points.reset(new (std::nothrow) GPoint16[count]);
    if (!points) {
      rwMarkFailed(stream);
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* at = &block[size_t(i) * 4];
      // The cast to int16_t brings the sign back: FE FF gives 0xFFFE, which is -2.
      points[i].x = int16_t(uint16_t(at[0] | (at[1] << 8)));
      points[i].y = int16_t(uint16_t(at[2] | (at[3] << 8)));
    }
  }
  // Members are first written here, after the last early return; until then everything sits in
  // locals.
  direction_ = direction;
  points_ = GPointList::Adopt(std::move(points), count);
  // The saved flag decides whether the restored bounds are used as they are or worked out again
  // from the points.
  boundsValid_ = boundsValid;
  bounds_ = bounds;
  start_ = start;
  end_ = end;
  corner_ = corner;
}

void GShapeGraphic::saveGuts(RWvostream& stream) const {
  GGraphic::saveGuts(stream);
  SaveFields(stream);
}

void GShapeGraphic::saveGuts(RWFile& file) const {
  GGraphic::saveGuts(file);
  SaveFields(file);
}

void GShapeGraphic::restoreGuts(RWvistream& stream) {
  // The base part is restored before RestoreFields runs, so a failure there leaves only this
  // class's own fields unchanged.
  GGraphic::restoreGuts(stream);
  RestoreFields(stream);
}

void GShapeGraphic::restoreGuts(RWFile& file) {
  GGraphic::restoreGuts(file);
  RestoreFields(file);
}

// The 4 extra bytes are the version number that saveGuts writes after the shape's part.
RWspace GFigureGraphic::binaryStoreSize() const { return GShapeGraphic::binaryStoreSize() + 4; }

void GFigureGraphic::saveGuts(RWvostream& stream) const {
  GShapeGraphic::saveGuts(stream);
  stream << int32_t(1);
}

void GFigureGraphic::saveGuts(RWFile& file) const {
  GShapeGraphic::saveGuts(file);
  file << int32_t(1);
}

void GFigureGraphic::restoreGuts(RWvistream& stream) {
  GShapeGraphic::restoreGuts(stream);
  // The number must be read even though nothing depends on it, or the next read from the stream
  // would start 4 bytes early.
  ReadVersion(stream, 1);  // no fields follow
}

void GFigureGraphic::restoreGuts(RWFile& file) {
  GShapeGraphic::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
