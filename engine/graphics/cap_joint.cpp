// Line caps, joins and miter joins.
#include "engine/graphics/cap_joint.h"

#include "engine/core/peripheral.h"

#include <cstring>

// Compares, dispatches and stores line caps, line joins and miter joins. A cap and a plain join
// each add one style to the base attribute; a miter join adds a limit after the whole join part.
// Each restore mirrors its save: the base part first, then a version number, then the field, which
// is read only if the version is accepted. Equality asks for the same class before any cast, then
// compares keys and values.
TRV_DEFINE_CLASS(GCap, GGraphicAttribute);
TRV_DEFINE_CLASS(GJoint, GGraphicAttribute);
TRV_DEFINE_CLASS(GMiterJoint, GJoint);

bool GCap::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GCap* cap = static_cast<const GCap*>(other);
  return cap->GetKey() == GetKey() && cap->style_ == style_;
}

GStatus GCap::SendToHandler(GPeripheral* handler) { return handler ? handler->SetCap(this) : kStatusOk; }

// The 8 bytes are the version number and the style, 4 each, as SaveFields writes them.
RWspace GCap::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 8; }

template <class Stream>
void GCap::SaveFields(Stream& stream) const {
  stream << int32_t(1) << style_;
}

template <class Stream>
void GCap::RestoreFields(Stream& stream) {
  // A refused version leaves the present style in place, though the base part has already been
  // restored.
  if (!ReadVersion(stream, 1)) return;
  stream >> style_;
}

void GCap::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GCap::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GCap::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GCap::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}

// Compares key and style but not the class, so callers check isA() first. GMiterJoint reuses it
// and adds only its limit.
bool GJoint::JointPartEqual(const GJoint& other) const { return other.GetKey() == GetKey() && other.style_ == style_; }

bool GJoint::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // A plain joint whose style was set to 0 still differs from a miter joint, because their classes
  // differ.
  if (!other || other->isA() != isA()) return false;
  return JointPartEqual(*static_cast<const GJoint*>(other));
}

GStatus GJoint::SendToHandler(GPeripheral* handler) { return handler ? handler->SetJoint(this) : kStatusOk; }

RWspace GJoint::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 8; }

template <class Stream>
void GJoint::SaveFields(Stream& stream) const {
  stream << int32_t(1) << style_;
}

template <class Stream>
void GJoint::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // The stored style as read: a restored 0 stays 0.
  stream >> style_;
}

void GJoint::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GJoint::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GJoint::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GJoint::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GMiterJoint::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GMiterJoint* joint = static_cast<const GMiterJoint*>(other);
  // The limits are compared as bytes, not with ==, so 0.0f and -0.0f count as different, while two
  // NaN limits with the same bits count as equal.
  const float mine = limit_.ToFloat();
  const float theirs = joint->limit_.ToFloat();
  // The same 32-bit value, bit for bit.
  return JointPartEqual(*joint) && std::memcmp(&mine, &theirs, sizeof mine) == 0;
}

GStatus GMiterJoint::SendToHandler(GPeripheral* handler) { return handler ? handler->SetMiterJoint(this) : kStatusOk; }

// A miter joint stores 16 bytes beyond the base attribute: 8 for the joint's version and style,
// then 8 for its own version and limit.
RWspace GMiterJoint::binaryStoreSize() const { return GJoint::binaryStoreSize() + 8; }

void GMiterJoint::saveGuts(RWvostream& stream) const {
  GJoint::saveGuts(stream);
  stream << int32_t(1) << limit_;
}

void GMiterJoint::saveGuts(RWFile& file) const {
  GJoint::saveGuts(file);
  file << int32_t(1) << limit_;
}

void GMiterJoint::restoreGuts(RWvistream& stream) {
  GJoint::restoreGuts(stream);
  // The joint's key and style are already restored here; a refused version leaves only the limit
  // as it was.
  if (ReadVersion(stream, 1)) stream >> limit_;
}

void GMiterJoint::restoreGuts(RWFile& file) {
  GJoint::restoreGuts(file);
  if (ReadVersion(file, 1)) file >> limit_;
}
