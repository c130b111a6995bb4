// A keyed run of bytes that the driver data file can carry, and that may or may not own its
// storage.
#pragma once

#include "engine/core/persistent.h"

constexpr RWClassID GBinaryDataId = 4;

// Owned data is always an array from new uint8_t[]: the object frees it with delete[], and so
// does whoever takes it over through Detach.
class GBinaryData : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GBinaryData);
  explicit GBinaryData(int32_t key = 0) : MPersistentObject(key) {}
  // Takes over the pointer; with owns non-zero the object frees it.  A null pointer is an
  // empty buffer, whatever the length.
  GBinaryData(uint8_t* data, uint32_t length, int32_t owns, int32_t key);
  // A new object (key 0, a new serial) owning a copy of the bytes; an empty other's pointer is
  // shared, not owned.  Left empty when no memory is left for the copy.
  GBinaryData(const GBinaryData& other);
  GBinaryData& operator=(const GBinaryData& other) = delete;
  ~GBinaryData() override;

  RWspace binaryStoreSize() const override;
  // A restored buffer always belongs to the object that allocated it, whatever owns flag the
  // stream holds: nobody else could ever free it.
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Frees the old buffer when owned, then takes the new one.
  void SetData(uint8_t* data, uint32_t length, int32_t owns);
  // Hands the buffer to the caller (who frees it when the object owned it) and leaves the
  // object empty.
  uint8_t* Detach();
  // Frees the buffer when owned and leaves the object empty.
  void Free();
  int32_t OwnsData() const { return owns_; }
  uint8_t* GetData() const { return data_; }
  uint32_t GetLength() const { return length_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
  int32_t owns_ = 0;
};
