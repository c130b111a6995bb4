// Raster operation attribute.
#include "engine/graphics/raster_operation.h"

#include "engine/core/peripheral.h"

// Compares, stores and hands on a raster operation and its kind. Each save or restore overload
// runs the base class's part first and then a shared template, and the two templates handle
// version, operation and kind in the same order, so they must change together.
TRV_DEFINE_CLASS(GRasterOperation, GGraphicAttribute);

bool GRasterOperation::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GRasterOperation* operation = static_cast<const GRasterOperation*>(other);
  return operation->rop_ == rop_ && operation->kind_ == kind_;
}

GStatus GRasterOperation::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetRasterOperation(this);
}

// The 10 bytes are 4 for the version, 2 for the operation and 4 for the kind.
RWspace GRasterOperation::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 10; }

template <class Stream>
void GRasterOperation::SaveFields(Stream& stream) const {
  stream << int32_t(1) << rop_ << kind_;
}

template <class Stream>
void GRasterOperation::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Read into locals first, so that a stream failing halfway leaves the old operation and kind
  // unchanged.
  uint16_t rop = 0;
  int32_t kind = 0;
  stream >> rop >> kind;
  if (rwFailed(stream)) return;
  rop_ = rop;
  kind_ = kind;
}

void GRasterOperation::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GRasterOperation::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GRasterOperation::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GRasterOperation::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}
