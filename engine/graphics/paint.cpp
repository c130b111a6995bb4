// Paint base and the generator side of paints.
#include "engine/graphics/paint.h"

TRV_DEFINE_ABSTRACT(GPaint, MPersistentObject);

GPaintReceiver::~GPaintReceiver() = default;

RWspace GPaint::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void GPaint::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
}

void GPaint::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
}

void GPaint::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GPaint::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
