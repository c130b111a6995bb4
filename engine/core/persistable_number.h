// Persistent 32-bit numbers, the key objects of associations and maps: two numbers with the
// same value are the same key whatever their object keys (isEqual, compareTo and hash all go
// by the value, so hashed and ordered collections agree with it).
#pragma once

#include "engine/core/persistent.h"

constexpr RWClassID GPersistableLongId = 777;
constexpr RWClassID GPersistableULongId = 778;

class GPersistableLong : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GPersistableLong);
  explicit GPersistableLong(int32_t value = 0) : value_(value) {}
  // Carries the value only: the copy has key 0 and a serial of its own.
  GPersistableLong(const GPersistableLong& other) : MPersistentObject(), value_(other.value_) {}
  GPersistableLong& operator=(const GPersistableLong& other) = delete;

  RWspace binaryStoreSize() const override;
  int compareTo(const RWCollectable* other) const override;
  unsigned hash() const override;
  bool isEqual(const RWCollectable* other) const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  int32_t GetValue() const { return value_; }

 private:
  int32_t value_;
};

class GPersistableULong : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GPersistableULong);
  explicit GPersistableULong(uint32_t value = 0) : value_(value) {}
  // Carries the value only: the copy has key 0 and a serial of its own.
  GPersistableULong(const GPersistableULong& other) : MPersistentObject(), value_(other.value_) {}
  GPersistableULong& operator=(const GPersistableULong& other) = delete;

  RWspace binaryStoreSize() const override;
  int compareTo(const RWCollectable* other) const override;
  unsigned hash() const override;
  bool isEqual(const RWCollectable* other) const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  uint32_t GetValue() const { return value_; }

 private:
  uint32_t value_;
};
