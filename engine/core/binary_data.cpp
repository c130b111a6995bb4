// Keyed byte runs.
#include "engine/core/binary_data.h"

#include "engine/core/byte_io.h"

#include <cstring>
#include <new>
#include <vector>

// Manages a byte buffer through construction, copying, handover, comparison and persistence.
// data_, length_ and owns_ change together: owns_ alone decides whether Free deletes the array,
// and a null data_ goes with length 0. The destructor, SetData and RestoreFields all release the
// old buffer through Free.
TRV_DEFINE_CLASS(GBinaryData, MPersistentObject);

// A null buffer holds no bytes whatever length comes with it, so that no comparison, copy or
// save ever reads through a null pointer.
GBinaryData::GBinaryData(uint8_t* data, uint32_t length, int32_t owns, int32_t key)
    : MPersistentObject(key), data_(data), length_(data ? length : 0), owns_(owns) {}

GBinaryData::GBinaryData(const GBinaryData& other) : MPersistentObject() {
  if (other.length_ == 0) {
    // owns_ stays 0 here, so two objects never delete the same array.
    data_ = other.data_;
    return;
  }
  uint8_t* copy = new (std::nothrow) uint8_t[other.length_];
  // Members are set only after the allocation succeeds; until then they hold their empty defaults.
  if (!copy) return;
  std::memcpy(copy, other.data_, other.length_);
  data_ = copy;
  length_ = other.length_;
  owns_ = 1;
}

GBinaryData::~GBinaryData() { Free(); }

// The 12 bytes are the version, length and owns flag at 4 each, so a 5-byte run adds 17 to the
// base size.
RWspace GBinaryData::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + length_ + 12; }

void GBinaryData::SetData(uint8_t* data, uint32_t length, int32_t owns) {
  Free();
  data_ = data;
  length_ = data ? length : 0;
  owns_ = owns;
}

// Clearing owns_ keeps the destructor off the returned array. Read OwnsData before this call,
// since afterwards it answers 0.
uint8_t* GBinaryData::Detach() {
  uint8_t* data = data_;
  data_ = nullptr;
  length_ = 0;
  owns_ = 0;
  return data;
}

void GBinaryData::Free() {
  if (owns_) delete[] data_;
  data_ = nullptr;
  length_ = 0;
  owns_ = 0;
}

bool GBinaryData::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // Keys take part, so a copy, which gets key 0, differs from a source with another key. owns_
  // isn't compared.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GBinaryData* data = static_cast<const GBinaryData*>(other);
  if (length_ != data->length_) return false;
  return data_ == data->data_ || length_ == 0 || std::memcmp(data_, data->data_, length_) == 0;
}

template <class Stream>
void GBinaryData::SaveFields(Stream& stream) const {
  stream << int32_t(1) << static_cast<int32_t>(length_) << owns_;
  WriteByteRun(stream, data_, length_);
}

template <class Stream>
void GBinaryData::RestoreFields(Stream& stream) {
  // A rejected version returns before Free, so the old buffer survives; later failures leave the
  // object empty.
  if (!ReadVersion(stream, 1)) return;
  Free();
  int32_t length = 0;
  int32_t owns = 0;
  stream >> length;
  stream >> owns;
  if (rwFailed(stream)) return;
  owns_ = owns;
  if (length == 0) return;
  // The writer puts the unsigned length through the signed writer; the bits are the length.
  std::vector<uint8_t> bytes;
  // A length of 3000000000 is stored as -1294967296, and the cast brings it back.
  if (!ReadByteRun(stream, static_cast<uint32_t>(length), bytes)) {
    owns_ = 0;
    return;
  }
  uint8_t* data = new (std::nothrow) uint8_t[bytes.size()];
  if (!data) {
    owns_ = 0;
    return;
  }
  // The bytes go through a vector first, so data_ is set only once both the read and the
  // allocation have succeeded.
  std::memcpy(data, bytes.data(), bytes.size());
  data_ = data;
  length_ = static_cast<uint32_t>(bytes.size());
  owns_ = 1;
}

void GBinaryData::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GBinaryData::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GBinaryData::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GBinaryData::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
