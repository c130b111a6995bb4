/*
 * Saves and restores a leaf as its base part, then version 1, then the value; both storage forms
 * keep this order, and restoring must match it.
 */
#include "tests/core/test_leaf.h"

TRV_DEFINE_CLASS(TestLeaf, MPersistentObject);

int TestLeaf::destroyed = 0;

void TestLeaf::saveGuts(RWvostream& s) const {
  MPersistentObject::saveGuts(s);
  s << int32_t(1) << value;
}

void TestLeaf::saveGuts(RWFile& f) const {
  MPersistentObject::saveGuts(f);
  // Two four-byte integers, the 8 that binaryStoreSize adds.
  f << int32_t(1) << value;
}

void TestLeaf::restoreGuts(RWvistream& s) {
  MPersistentObject::restoreGuts(s);
  if (ReadVersion(s, 1)) s >> value;
}

void TestLeaf::restoreGuts(RWFile& f) {
  MPersistentObject::restoreGuts(f);
  if (ReadVersion(f, 1)) f >> value;
}

bool TestLeaf::IsEqualTo(const MPersistentObject* other) const {
  const TestLeaf* leaf = DynCast<TestLeaf>(other);
  return leaf && leaf->GetKey() == GetKey() && leaf->value == value;
}
