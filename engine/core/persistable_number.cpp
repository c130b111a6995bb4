// Persistent 32-bit numbers.
#include "engine/core/persistable_number.h"

// Wraps a signed and an unsigned 32-bit number as persistent objects that can be ordered, hashed,
// stored and read back. Within one class, compareTo, isEqual and hash go by the number alone,
// while IsEqualTo also wants the same key. Saving writes the base part, a version and the number,
// and restoring reads them in that order.
TRV_DEFINE_CLASS(GPersistableLong, MPersistentObject);
TRV_DEFINE_CLASS(GPersistableULong, MPersistentObject);

namespace {

// Compares instead of subtracting, because a difference can leave the range: 2000000000 minus
// -2000000000 does not fit in 32 signed bits, and 1 minus 2 wraps in the unsigned type.
template <class T>
int compareValues(T mine, T theirs) {
  if (mine == theirs) return 0;
  return mine > theirs ? 1 : -1;
}

}  // namespace

// The 8 is the version number and the value, four bytes each.
RWspace GPersistableLong::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 8; }

int GPersistableLong::compareTo(const RWCollectable* other) const {
  // Null and other classes are left to the base, so the cast below meets an object of this class.
  if (!other || other->isA() != isA()) return MPersistentObject::compareTo(other);
  return compareValues(value_, static_cast<const GPersistableLong*>(other)->value_);
}

unsigned GPersistableLong::hash() const { return static_cast<unsigned>(value_); }

bool GPersistableLong::isEqual(const RWCollectable* other) const {
  return other && other->isA() == isA() && static_cast<const GPersistableLong*>(other)->value_ == value_;
}

// Two objects with the value 7 and the keys 1 and 2 are equal for isEqual but not here.
bool GPersistableLong::IsEqualTo(const MPersistentObject* other) const {
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return static_cast<const GPersistableLong*>(other)->value_ == value_;
}

void GPersistableLong::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << value_;
}

void GPersistableLong::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << value_;
}

void GPersistableLong::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  // If the version is not accepted, the value stays as it was.
  if (ReadVersion(stream, 1)) stream >> value_;
}

void GPersistableLong::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  if (ReadVersion(file, 1)) file >> value_;
}

RWspace GPersistableULong::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 8; }

int GPersistableULong::compareTo(const RWCollectable* other) const {
  if (!other || other->isA() != isA()) return MPersistentObject::compareTo(other);
  return compareValues(value_, static_cast<const GPersistableULong*>(other)->value_);
}

unsigned GPersistableULong::hash() const { return value_; }

bool GPersistableULong::isEqual(const RWCollectable* other) const {
  return other && other->isA() == isA() && static_cast<const GPersistableULong*>(other)->value_ == value_;
}

bool GPersistableULong::IsEqualTo(const MPersistentObject* other) const {
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return static_cast<const GPersistableULong*>(other)->value_ == value_;
}

// The value goes through the signed writer: the same four bytes in the binary kinds, and a
// negative number that reads back to the same bits in the portable kind.
void GPersistableULong::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << static_cast<int32_t>(value_);
}

void GPersistableULong::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << static_cast<int32_t>(value_);
}

void GPersistableULong::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  if (!ReadVersion(stream, 1)) return;
  int32_t value = 0;
  stream >> value;
  // Undoes the cast made when saving: 4294967295 is written as -1 and becomes 4294967295 again.
  value_ = static_cast<uint32_t>(value);
}

void GPersistableULong::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  if (!ReadVersion(file, 1)) return;
  int32_t value = 0;
  file >> value;
  value_ = static_cast<uint32_t>(value);
}
