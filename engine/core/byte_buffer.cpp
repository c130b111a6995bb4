// Byte buffers and pointer keys.
#include "engine/core/byte_buffer.h"

#include <cstring>
#include <new>

namespace {

// Lets a byte array change owner or be copied while an ownership flag decides who frees it; copies
// come from one non-throwing allocation, so lack of memory shows as null.
uint8_t* CopyOf(const uint8_t* data, uint32_t size) {
  uint8_t* copy = new (std::nothrow) uint8_t[size];
  if (copy) std::memcpy(copy, data, size);
  return copy;
}

}  // namespace

GByteBuffer::~GByteBuffer() {
  if (owns_) delete[] data_;
}

uint8_t* GByteBuffer::Detach() {
  if (size_ == 0) return nullptr;
  if (owns_) {
    owns_ = 0;
    return data_;
  }
  return CopyOf(data_, size_);
}

GByteBuffer* GByteBuffer::CloneDetached() {
  uint8_t* data = Detach();
  // Null means failure only when there were bytes to hand over; an empty buffer still gets a
  // clone.
  if (!data && size_ != 0) return nullptr;
  GByteBuffer* clone = new (std::nothrow) GByteBuffer(data, size_, 1);
  if (!clone) delete[] data;
  return clone;
}

int32_t GByteBuffer::MakeOwned() {
  if (size_ == 0 || owns_) return 1;
  uint8_t* copy = CopyOf(data_, size_);
  if (!copy) return 0;
  data_ = copy;
  owns_ = 1;
  return 1;
}

GPointerKey::~GPointerKey() = default;
