// Pens, no-pens and dashed pens.
#include "engine/graphics/pen.h"

#include "engine/core/peripheral.h"

#include <algorithm>
#include <new>
#include <vector>

// Implements plain, empty and dashed pens as attributes that can be compared, saved, restored and
// sent to a peripheral. SendToHandler calls a different handler method for each pen class, so the
// handler needs no type test. The derived classes build on GPen: they save and restore its part
// first, then their own version number and fields, and they compare through PenPartEqual. Each
// stream layout is spelled out in saving, restoring and binaryStoreSize, which must change
// together.
TRV_DEFINE_CLASS(GPen, GGraphicAttribute);
TRV_DEFINE_CLASS(GNoPen, GPen);
TRV_DEFINE_CLASS(GDashedPen, GPen);

namespace {

// Both hold no paint, or both hold equal paints.
bool PaintsEqual(const GPaint* first, const GPaint* second) {
  if (!first) return !second;
  return second && first->IsEqualTo(second);
}

}  // namespace

GPen::GPen(int16_t width, GPaint* paint, int32_t key) : GGraphicAttribute(key), width_(width), paint_(paint) {}

void GPen::SetPaint(GPaint* paint) {
  // Setting the paint already held leaves the handle and its reference alone.
  if (paint == GetPaint()) return;
  paint_ = GCountedHandle(paint);
}

GPaint* GPen::GetPaint() const { return static_cast<GPaint*>(paint_.Get()); }

bool GPen::PenPartEqual(const GPen& other) const {
  return GetKey() == other.GetKey() && width_ == other.width_ && PaintsEqual(GetPaint(), other.GetPaint());
}

bool GPen::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The exact class must match, so a plain pen never equals a dashed one with the same width and
  // paint; it also makes the cast below valid.
  if (!other || other->isA() != isA()) return false;
  return PenPartEqual(*static_cast<const GPen*>(other));
}

GStatus GPen::SendToHandler(GPeripheral* handler) { return handler ? handler->SetPen(this) : kStatusOk; }

RWspace GPen::binaryStoreSize() const {
  // 4 bytes for the version and 2 for the width, then the paint as SaveFields writes it.
  return GGraphicAttribute::binaryStoreSize() + 4 + 2 + rwStoreSize(paint_.Get());
}

template <class Stream>
void GPen::SaveFields(Stream& stream) const {
  stream << int32_t(1) << width_;
  rwSaveObject(stream, paint_.Get());
}

template <class Stream>
void GPen::RestoreFields(Stream& stream) {
  // On a version that is not accepted, the width and paint keep their earlier values.
  if (!ReadVersion(stream, 1)) return;
  stream >> width_;
  // A paint met before in this stream is shared, as it was when it was saved.
  GPaint* paint = RestoreObjectAs<GPaint>(stream);
  if (paint != GetPaint()) paint_ = GCountedHandle(paint);
}

void GPen::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GPen::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GPen::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GPen::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GNoPen::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  // PenPartEqual has already matched the paints, so finding none here means the other pen has none
  // either.
  return PenPartEqual(*static_cast<const GPen*>(other)) && !GetPaint();
}

GStatus GNoPen::SendToHandler(GPeripheral* handler) { return handler ? handler->SetNoPen(this) : kStatusOk; }

// The 4 bytes are the version number, the only thing this class adds to the stream.
RWspace GNoPen::binaryStoreSize() const { return GPen::binaryStoreSize() + 4; }

void GNoPen::saveGuts(RWvostream& stream) const {
  GPen::saveGuts(stream);
  stream << int32_t(1);
}

void GNoPen::saveGuts(RWFile& file) const {
  GPen::saveGuts(file);
  file << int32_t(1);
}

void GNoPen::restoreGuts(RWvistream& stream) {
  GPen::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GNoPen::restoreGuts(RWFile& file) {
  GPen::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

// A null array or a count of zero or less gives count 0, so the loops over count_ never touch a
// missing array. An array passed with such a count is still owned and freed by the destructor.
GDashedPen::GDashedPen(int16_t* dashes, int32_t count, int16_t width, GPaint* paint, int16_t offset, int32_t key)
    : GPen(width, paint, key), dashes_(dashes), count_(dashes && count > 0 ? count : 0), offset_(offset) {}

GDashedPen::GDashedPen(const GDashedPen& other) : GPen(other), offset_(other.offset_) { CopyDashesFrom(other); }

GDashedPen& GDashedPen::operator=(const GDashedPen& other) {
  // Needed because CopyDashesFrom frees the old array first, which in a self-assignment would be
  // the source as well.
  if (this == &other) return *this;
  GPen::operator=(other);
  offset_ = other.offset_;
  CopyDashesFrom(other);
  return *this;
}

GDashedPen::~GDashedPen() { delete[] dashes_; }

// Also called from the copy constructor, where the member initialisers have already made dashes_
// null, so the delete does nothing. The count is set last: if the allocation fails, the pen is
// left with no dashes rather than a count without an array.
void GDashedPen::CopyDashesFrom(const GDashedPen& other) {
  delete[] dashes_;
  dashes_ = nullptr;
  count_ = 0;
  if (!other.dashes_ || other.count_ <= 0) return;
  dashes_ = new (std::nothrow) int16_t[other.count_];
  if (!dashes_) return;
  std::copy(other.dashes_, other.dashes_ + other.count_, dashes_);
  count_ = other.count_;
}

bool GDashedPen::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GDashedPen& pen = *static_cast<const GDashedPen*>(other);
  if (!PenPartEqual(pen) || count_ != pen.count_ || offset_ != pen.offset_) return false;
  // The lengths are compared only after the counts matched, so both arrays hold at least count_
  // entries.
  return count_ == 0 || std::equal(dashes_, dashes_ + count_, pen.dashes_);
}

GStatus GDashedPen::SendToHandler(GPeripheral* handler) { return handler ? handler->SetDashedPen(this) : kStatusOk; }

// The 10 bytes are version (4), offset (2) and count (4), with 2 more for each dash: three dashes
// add 16 bytes to the pen part.
RWspace GDashedPen::binaryStoreSize() const { return GPen::binaryStoreSize() + 10 + 2 * static_cast<RWspace>(count_); }

template <class Stream>
void GDashedPen::SaveFields(Stream& stream) const {
  stream << int32_t(1) << offset_ << count_;
  for (int32_t i = 0; i < count_; ++i) stream << dashes_[i];
}

template <class Stream>
void GDashedPen::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // The old dashes go before anything is read, so every early return below leaves a pen with no
  // dashes, not a mix of old and new.
  delete[] dashes_;
  dashes_ = nullptr;
  count_ = 0;
  int32_t count = 0;
  stream >> offset_ >> count;
  // Zero is a valid count, a pen without dashes; a negative one marks the stream as failed.
  if (count < 0) {
    rwMarkFailed(stream);
    return;
  }
  // Read length by length, so that a damaged count ends with the stream, not in memory.
  std::vector<int16_t> lengths;
  for (int32_t i = 0; i < count && !rwFailed(stream); ++i) {
    int16_t length = 0;
    stream >> length;
    lengths.push_back(length);
  }
  // A read that failed partway discards the lengths collected so far.
  if (rwFailed(stream) || count == 0) return;
  dashes_ = new (std::nothrow) int16_t[count];
  if (!dashes_) {
    rwMarkFailed(stream);
    return;
  }
  std::copy(lengths.begin(), lengths.end(), dashes_);
  // Set only once the array is filled, which keeps count_ and dashes_ in step.
  count_ = count;
}

void GDashedPen::saveGuts(RWvostream& stream) const {
  GPen::saveGuts(stream);
  SaveFields(stream);
}

void GDashedPen::saveGuts(RWFile& file) const {
  GPen::saveGuts(file);
  SaveFields(file);
}

void GDashedPen::restoreGuts(RWvistream& stream) {
  GPen::restoreGuts(stream);
  RestoreFields(stream);
}

void GDashedPen::restoreGuts(RWFile& file) {
  GPen::restoreGuts(file);
  RestoreFields(file);
}
