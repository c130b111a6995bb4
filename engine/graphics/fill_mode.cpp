// Fill mode attribute.
#include "engine/graphics/fill_mode.h"

#include "engine/core/peripheral.h"

// Compares, dispatches and stores a fill mode. The stream and file overloads share the SaveFields
// and RestoreFields templates, so both write the base class data first, then a version number,
// then the mode. Restoring must read in that same order.
TRV_DEFINE_CLASS(GFillMode, GGraphicAttribute);

bool GFillMode::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check is what makes the static_cast below valid.
  if (!other || other->isA() != isA()) return false;
  return static_cast<const GFillMode*>(other)->mode_ == mode_;
}

GStatus GFillMode::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetFillMode(this);
}

// The 8 bytes are the two 32-bit integers SaveFields writes, so the two must change together.
RWspace GFillMode::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 8; }

template <class Stream>
void GFillMode::SaveFields(Stream& stream) const {
  stream << int32_t(1) << mode_;
}

template <class Stream>
void GFillMode::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Read into a local first, so a failed read leaves mode_ unchanged.
  int32_t mode = 0;
  stream >> mode;
  if (rwFailed(stream)) return;
  mode_ = mode;
}

void GFillMode::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GFillMode::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GFillMode::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GFillMode::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}
