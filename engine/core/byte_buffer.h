// A run of bytes that may or may not own its storage, and the small key that holds a pointer.
#pragma once

#include <cstdint>

// Owned data is always an array from new uint8_t[]: the buffer frees it with delete[], and so
// does whoever takes it over through Detach.
class GByteBuffer {
 public:
  GByteBuffer(uint8_t* data, uint32_t size, int32_t owns) : data_(data), size_(size), owns_(owns) {}
  ~GByteBuffer();
  GByteBuffer(const GByteBuffer&) = delete;
  GByteBuffer& operator=(const GByteBuffer&) = delete;

  uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }
  int32_t Owns() const { return owns_; }

  // Hands the bytes to the caller, who then frees them with delete[]: the owned data itself
  // (the buffer stops owning it), or a new copy of data the buffer does not own.  Null for an
  // empty buffer or when no memory is left for the copy.
  uint8_t* Detach();
  // A new buffer owning what Detach answered; null when no memory is left.
  GByteBuffer* CloneDetached();
  // Makes the buffer own its bytes, copying them when needed; 0 when no memory is left.
  int32_t MakeOwned();

 private:
  uint8_t* data_;
  uint32_t size_;
  int32_t owns_;
};

// A key that stands for an object by its address.
class GPointerKey {
 public:
  explicit GPointerKey(const void* pointer) : pointer_(pointer) {}
  virtual ~GPointerKey();

  const void* GetPointer() const { return pointer_; }
  bool IsEqual(const GPointerKey& other) const { return this == &other || pointer_ == other.pointer_; }

 private:
  const void* pointer_;
};
