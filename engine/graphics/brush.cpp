// Brushes and no-brushes.
#include "engine/graphics/brush.h"

#include "engine/core/peripheral.h"

// Gives a brush its comparison, its dispatch to a peripheral and its stored form, and builds the
// no-brush on top of it. Saving and restoring go from base to derived: each level calls its base
// first, then writes or reads its own version number and whatever fields follow, so both
// directions must keep the same order. The brush's stream and file overloads share one template
// body each way, which keeps the two forms alike.
TRV_DEFINE_CLASS(GBrush, GGraphicAttribute);
TRV_DEFINE_CLASS(GNoBrush, GBrush);

GBrush::GBrush(GPaint* paint, int32_t key) : GGraphicAttribute(key), paint_(paint) {}

void GBrush::SetPaint(GPaint* paint) {
  if (paint == GetPaint()) return;
  paint_ = GCountedHandle(paint);
}

GPaint* GBrush::GetPaint() const { return static_cast<GPaint*>(paint_.Get()); }

bool GBrush::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check must come before the cast below; it also keeps a brush and a no-brush with the
  // same key unequal.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GPaint* mine = GetPaint();
  const GPaint* theirs = static_cast<const GBrush*>(other)->GetPaint();
  if (!mine) return !theirs;
  return theirs && mine->IsEqualTo(theirs);
}

// The override picks the handler's method, so a no-brush held as a GBrush still reaches
// SetNoBrush.
GStatus GBrush::SendToHandler(GPeripheral* handler) { return handler ? handler->SetBrush(this) : kStatusOk; }

// The 4 bytes are the version number from SaveFields; a field added there must be counted here
// too.
RWspace GBrush::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 4 + rwStoreSize(paint_.Get()); }

template <class Stream>
void GBrush::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, paint_.Get());
}

template <class Stream>
void GBrush::RestoreFields(Stream& stream) {
  // When the version is refused, nothing more is read and the present paint stays.
  if (!ReadVersion(stream, 1)) return;
  // A paint met before in this stream is shared, as it was when it was saved.
  GPaint* paint = RestoreObjectAs<GPaint>(stream);
  if (paint != GetPaint()) paint_ = GCountedHandle(paint);
}

void GBrush::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GBrush::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GBrush::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GBrush::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GNoBrush::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  return other && other->isA() == isA() && other->GetKey() == GetKey();
}

GStatus GNoBrush::SendToHandler(GPeripheral* handler) { return handler ? handler->SetNoBrush(this) : kStatusOk; }

// These 4 bytes are the no-brush's own version number, stored after the brush's version and paint.
RWspace GNoBrush::binaryStoreSize() const { return GBrush::binaryStoreSize() + 4; }

void GNoBrush::saveGuts(RWvostream& stream) const {
  GBrush::saveGuts(stream);
  stream << int32_t(1);
}

void GNoBrush::saveGuts(RWFile& file) const {
  GBrush::saveGuts(file);
  file << int32_t(1);
}

void GNoBrush::restoreGuts(RWvistream& stream) {
  GBrush::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GNoBrush::restoreGuts(RWFile& file) {
  GBrush::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
