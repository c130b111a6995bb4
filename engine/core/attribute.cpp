// Attribute bases.
#include "engine/core/attribute.h"

// Gives attributes their stored form and the rule for taking over another's identity. Both classes
// write the base part first, then their own version number and any fields, and restoring reads in
// that same order, so the stream and file variants have to change together.
TRV_DEFINE_ABSTRACT(GAttribute, MPersistentObject);
TRV_DEFINE_ABSTRACT(GGraphicAttribute, GAttribute);

// The 8 bytes are the version number and the changed flag, 4 each, as saveGuts writes them.
RWspace GAttribute::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 8; }

void GAttribute::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << changed_;
}

void GAttribute::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << changed_;
}

void GAttribute::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  // When ReadVersion answers false the flag keeps its present value, which is 1 in a new
  // attribute.
  if (ReadVersion(stream, 1)) stream >> changed_;
}

void GAttribute::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  if (ReadVersion(file, 1)) file >> changed_;
}

int GAttribute::AssignFrom(GAttribute* other) {
  if (!other || !IsNotEqualTo(other)) return 0;
  SetKey(other->GetKey());
  SetSerial(other->GetSerial());
  changed_ = other->changed_;
  return 1;
}

RWspace GGraphicAttribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 4; }

void GGraphicAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1);
}

void GGraphicAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1);
}

void GGraphicAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GGraphicAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
