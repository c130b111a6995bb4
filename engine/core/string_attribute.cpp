// Text settings.
#include "engine/core/string_attribute.h"

#include "engine/core/peripheral.h"

// Stores, restores, compares and dispatches an attribute that holds one narrow text. Both kinds of
// stream carry the base attribute first, then a version number of 1, then the text, so the size,
// save and restore methods must change together.
TRV_DEFINE_CLASS(GStringAttribute, GAttribute);

RWspace GStringAttribute::binaryStoreSize() const {
  return GAttribute::binaryStoreSize() + 4 + value_.binaryStoreSize();
}

void GStringAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1) << value_;
}

void GStringAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1) << value_;
}

// Reads into a local string first, so a failed read, or a version that ReadVersion turns down,
// leaves the old text in place.
template <class Stream>
void GStringAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  RWCString text;
  stream >> text;
  if (!rwFailed(stream)) value_ = text;
}

void GStringAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GStringAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GStringAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return static_cast<const GStringAttribute*>(other)->value_ == value_;
}

GStatus GStringAttribute::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetStringAttribute(this);
}
