// Threshold matrices: storage, row reading and lookup by resolution.
#include "engine/graphics/dither.h"

#include "engine/core/byte_io.h"
#include "engine/core/composite.h"

#include <algorithm>
#include <cstring>

// Stores a matrix of threshold bytes row by row and hands them out singly, by a cursor along one
// row, or as a whole rotated row. The size of thresholds_ is kept equal to width times height, by
// the constructors and by restoring, and the lookups depend on that. SetRowCursor chooses the row
// that NextElement then circles in, while CopyRow and GetElement leave the cursor alone. Find
// picks a matrix out of a collection by resolution and selection fields.
TRV_DEFINE_CLASS(GDitherMatrix, MPersistentObject);

namespace {
// Version 1 carried one resolution, 2 added the flags, 3 the y resolution and the selection
// fields.
constexpr int32_t kVersion = 3;
constexpr int16_t kMaxSide = 255;

bool selectionMatches(uint16_t requested, uint16_t held) { return requested == 0 || held == 0 || requested == held; }
}  // namespace

GDitherMatrix::GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds, uint16_t resolution, int32_t key)
    : GDitherMatrix(width, height, thresholds, resolution, resolution, 0, 0, 0, key) {}

GDitherMatrix::GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds, uint16_t xResolution,
                             uint16_t yResolution, uint8_t type, uint8_t plane, uint16_t id, int32_t key)
    : MPersistentObject(key),
      width_(width),
      height_(height),
      xResolution_(xResolution),
      yResolution_(yResolution),
      type_(type),
      plane_(plane),
      id_(id) {
  size_t count = size_t(width) * height;
  if (thresholds) {
    thresholds_.assign(thresholds, thresholds + count);
  } else {
    thresholds_.assign(count, 0);
  }
  lastColumn_ = width ? uint8_t(width - 1) : 0;
}

RWspace GDitherMatrix::binaryStoreSize() const {
  // The 22 bytes are the version (4), the two sides (2 each), the flags (4), and the two
  // resolutions, type, plane and id (2 each).
  return MPersistentObject::binaryStoreSize() + thresholds_.size() + 22;
}

uint8_t GDitherMatrix::GetElement(int32_t row, int32_t column) const {
  if (row < 0 || column < 0 || row >= height_ || column >= width_) return 0;
  return thresholds_[size_t(row) * width_ + column];
}

uint32_t GDitherMatrix::CopyThresholds(uint8_t* buffer, uint32_t width, uint32_t height) const {
  if (!buffer) return 0;
  // The product is taken in 64 bits, since 65536 x 65536 would come out as 0 in 32. The copy runs
  // straight on through the rows: 2 x 2 from a matrix 4 wide gives the first four bytes of row 0.
  uint64_t wanted = uint64_t(width) * height;
  uint32_t count = uint32_t(std::min<uint64_t>(wanted, thresholds_.size()));
  if (count) std::memcpy(buffer, thresholds_.data(), count);
  return count;
}

// Rows and columns wrap, as the dither phase of a band steps past the matrix.
uint32_t GDitherMatrix::RowIndex(int32_t row) const {
  // The remainder of a negative number is negative or 0 in C++: with height 8, row -1 gives -1 and
  // is raised to 7. A height of 0 would divide by zero, so callers check IsEmpty first.
  int32_t wrapped = row % height_;
  return uint32_t(wrapped < 0 ? wrapped + height_ : wrapped);
}

uint32_t GDitherMatrix::ColumnIndex(int32_t column) const {
  int32_t wrapped = column % width_;
  return uint32_t(wrapped < 0 ? wrapped + width_ : wrapped);
}

void GDitherMatrix::SetRowCursor(int32_t column, int32_t row) {
  if (IsEmpty()) return;
  lastColumn_ = uint8_t(width_ - 1);
  cursorColumn_ = uint8_t(ColumnIndex(column));
  // The row is kept as an offset into the thresholds: in a 4 x 4 matrix, column 6 and row -1
  // become column 2 and offset 12, and NextElement then reads elements 14, 15, 12 and 13.
  cursorRowStart_ = RowIndex(row) * uint32_t(width_);
}

uint8_t GDitherMatrix::NextElement() {
  if (IsEmpty()) return 0;
  uint8_t threshold = thresholds_[cursorRowStart_ + cursorColumn_];
  cursorColumn_ = cursorColumn_ >= lastColumn_ ? 0 : uint8_t(cursorColumn_ + 1);
  return threshold;
}

void GDitherMatrix::CopyRow(uint8_t* buffer, int32_t, int32_t column, int32_t row) const {
  if (!buffer || IsEmpty()) return;
  const uint8_t* rowStart = thresholds_.data() + size_t(RowIndex(row)) * width_;
  uint32_t start = ColumnIndex(column);
  // At width 4, column 6 starts at 2: two bytes come from columns 2 and 3, then two from columns 0
  // and 1.
  uint32_t tail = uint32_t(width_) - start;
  std::memcpy(buffer, rowStart + start, tail);
  std::memcpy(buffer + tail, rowStart, start);
}

GDitherMatrix* GDitherMatrix::Find(uint16_t xResolution, uint16_t yResolution, uint16_t type, uint16_t plane,
                                   uint16_t id, const MPersistentComposite* collection, int32_t after) {
  if (!collection) return nullptr;
  uint32_t count = collection->GetCount();
  uint32_t first = after < 0 ? 0 : uint32_t(after) + 1;
  for (uint32_t index = first; index < count; ++index) {
    GDitherMatrix* matrix = DynCast<GDitherMatrix>(collection->ChildAt(index));
    if (!matrix) continue;
    if (matrix->xResolution_ != xResolution || matrix->yResolution_ != yResolution) continue;
    if (!selectionMatches(type, matrix->type_) || !selectionMatches(plane, matrix->plane_) ||
        !selectionMatches(id, matrix->id_))
      continue;
    return matrix;
  }
  return nullptr;
}

bool GDitherMatrix::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GDitherMatrix* matrix = static_cast<const GDitherMatrix*>(other);
  // The cursor is left out, so two matrices read to different positions can still be equal.
  if (width_ != matrix->width_ || height_ != matrix->height_ || xResolution_ != matrix->xResolution_ ||
      yResolution_ != matrix->yResolution_ || type_ != matrix->type_ || plane_ != matrix->plane_ ||
      id_ != matrix->id_ || flags_ != matrix->flags_ || thresholds_ != matrix->thresholds_)
    return false;
  return GetKey() == matrix->GetKey();
}

template <class Stream>
void GDitherMatrix::SaveFields(Stream& stream) const {
  stream << kVersion << width_ << height_;
  WriteByteRun(stream, thresholds_.data(), uint32_t(thresholds_.size()));
  // The fields stand in the order the versions added them, which lets RestoreFields stop early on
  // an older file.
  stream << xResolution_ << flags_ << yResolution_ << type_ << plane_ << id_;
}

// Older files stop earlier: version 1 after the one resolution, version 2 after the flags.
// A side outside 0..255 or a cut threshold block fails the stream and leaves no thresholds.
template <class Stream>
void GDitherMatrix::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  if (version < 1 || version > kVersion) return;
  int16_t width = 0;
  int16_t height = 0;
  stream >> width;
  stream >> height;
  // The sides go to 0 along with the thresholds, so that after a bad side or a cut block IsEmpty
  // is true and the row reader does not index an empty vector.
  thresholds_.clear();
  width_ = 0;
  height_ = 0;
  if (rwFailed(stream)) return;
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    rwMarkFailed(stream);
    return;
  }
  std::vector<uint8_t> thresholds;
  if (!ReadByteRun(stream, uint32_t(width) * uint32_t(height), thresholds)) return;
  thresholds_.swap(thresholds);
  width_ = width;
  height_ = height;
  lastColumn_ = width ? uint8_t(width - 1) : 0;
  // An old cursor could point past the end of a smaller matrix.
  cursorColumn_ = 0;
  cursorRowStart_ = 0;
  stream >> xResolution_;
  // Files of versions 1 and 2 have one resolution for both directions; version 3 overwrites this
  // below.
  yResolution_ = xResolution_;
  if (version >= 2) stream >> flags_;
  if (version < 3) return;
  uint16_t type = 0;
  uint16_t plane = 0;
  stream >> yResolution_ >> type >> plane >> id_;
  // The selection fields are bytes; the stream gives them room for more.
  type_ = type & 0xFF;
  plane_ = plane & 0xFF;
}

void GDitherMatrix::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GDitherMatrix::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GDitherMatrix::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDitherMatrix::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
