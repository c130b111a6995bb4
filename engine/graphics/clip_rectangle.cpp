// Clips to rectangles.
#include "engine/graphics/clip_rectangle.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>

// Implements the two rectangle clips, one holding a single rectangle and one holding a list. Both
// work alike: SendToHandler passes the clip to the peripheral's matching call, and saveGuts and
// restoreGuts handle the base part before a template shared by streams and files. The stored form
// is a version, then for the list a count, then the rectangles, and the sizes reported must match
// it.
TRV_DEFINE_CLASS(GClipToSingleRectangle, GClip);
TRV_DEFINE_CLASS(GClipToRectangle, GClip);

namespace {

template <class Stream>
void SaveRect(Stream& stream, const GRect& r) {
  stream << r.left << r.top << r.right << r.bottom;
}

// Reads into a local first, so a failed read leaves the caller's rectangle unchanged.
template <class Stream>
bool RestoreRect(Stream& stream, GRect& r) {
  GRect read;
  stream >> read.left >> read.top >> read.right >> read.bottom;
  if (rwFailed(stream)) return false;
  r = read;
  return true;
}

}  // namespace

GStatus GClipToSingleRectangle::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToSingleRectangle(this);
}

bool GClipToSingleRectangle::GetBounds(GRect& bounds) const {
  bounds = rectangle_;
  return true;
}

bool GClipToSingleRectangle::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GClip::IsEqualTo(other)) return false;
  return SameRect(static_cast<const GClipToSingleRectangle*>(other)->rectangle_, rectangle_);
}

// The 12 bytes are 4 for the version and 8 for the rectangle.
RWspace GClipToSingleRectangle::binaryStoreSize() const { return GClip::binaryStoreSize() + 12; }

template <class Stream>
void GClipToSingleRectangle::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  SaveRect(stream, rectangle_);
}

template <class Stream>
void GClipToSingleRectangle::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // The result can be dropped: a failure stays marked on the stream, and the old rectangle is
  // kept.
  RestoreRect(stream, rectangle_);
}

void GClipToSingleRectangle::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  SaveFields(stream);
}

void GClipToSingleRectangle::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  SaveFields(file);
}

void GClipToSingleRectangle::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipToSingleRectangle::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  RestoreFields(file);
}

GStatus GClipToRectangle::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToRectangle(this);
}

bool GClipToRectangle::GetBounds(GRect& bounds) const { return BoundsOfRectangles(rectangles_, bounds); }

void GClipToRectangle::GetRectangle(GRect& rectangle, uint32_t index) const {
  rectangle = index < rectangles_.size() ? rectangles_[index] : GRect();
}

bool GClipToRectangle::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GClip::IsEqualTo(other)) return false;
  const std::vector<GRect>& theirs = static_cast<const GClipToRectangle*>(other)->rectangles_;
  // The sizes are compared first because std::equal is given no end for the second list. Order
  // counts: the same rectangles listed differently are not equal, though they cover the same area.
  return theirs.size() == rectangles_.size() && std::equal(theirs.begin(), theirs.end(), rectangles_.begin(), SameRect);
}

RWspace GClipToRectangle::binaryStoreSize() const {
  // The version and count take 8 bytes and each rectangle 8 more, so 3 rectangles add 32 to the
  // base size.
  return GClip::binaryStoreSize() + 8 + RWspace(8) * rectangles_.size();
}

template <class Stream>
void GClipToRectangle::SaveFields(Stream& stream) const {
  stream << int32_t(1) << int32_t(rectangles_.size());
  for (const GRect& r : rectangles_) SaveRect(stream, r);
}

// The stored rectangles are appended only once all of them were read; the list is not sized
// from the stored count, so that a damaged count reads no further than the data goes.
template <class Stream>
void GClipToRectangle::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t count = 0;
  stream >> count;
  if (rwFailed(stream)) return;
  // Bounds the loop below; a negative count is refused as damaged too.
  if (count < 0 || uint32_t(count) > kMaxRectangles) {
    rwMarkFailed(stream);
    return;
  }
  std::vector<GRect> read;
  for (int32_t i = 0; i < count; ++i) {
    GRect r;
    if (!RestoreRect(stream, r)) return;
    read.push_back(r);
  }
  // Rectangles already held stay in front: a clip with 2 that reads 3 ends with 5, so only an
  // empty clip ends up with exactly the stored list.
  rectangles_.insert(rectangles_.end(), read.begin(), read.end());
}

void GClipToRectangle::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  SaveFields(stream);
}

void GClipToRectangle::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  SaveFields(file);
}

void GClipToRectangle::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipToRectangle::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  RestoreFields(file);
}
