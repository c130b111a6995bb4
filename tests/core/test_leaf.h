// A small registered leaf class for the object-model tests: the root part and one value.
#pragma once

#include "engine/core/persistent.h"

constexpr RWClassID TestLeafId = 30001;

class TestLeaf : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(TestLeaf);
  TestLeaf() = default;
  TestLeaf(int32_t key, int32_t value) : MPersistentObject(key), value(value) {}
  static int destroyed;
  ~TestLeaf() override { ++destroyed; }
  RWspace binaryStoreSize() const override { return MPersistentObject::binaryStoreSize() + 8; }
  void saveGuts(RWvostream& s) const override;
  void saveGuts(RWFile& f) const override;
  void restoreGuts(RWvistream& s) override;
  void restoreGuts(RWFile& f) override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  int32_t value = 0;
};
