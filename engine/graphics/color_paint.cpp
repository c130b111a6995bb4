// Colour paints.
#include "engine/graphics/color_paint.h"

#include "engine/graphics/owned_object.h"

// Implements a paint that is the sole owner of its colour through a plain pointer. Copying and
// assigning clone the colour, while replacing, restoring and destroying delete the old one, so no
// two paints may hold the same object. When sent to a receiver, the paint passes itself to the pen
// or the brush call.
TRV_DEFINE_CLASS(GColorPaint, GPaint);

namespace {

GColor* copyOf(const GColor* color) { return color ? static_cast<GColor*>(color->copy()) : nullptr; }

}  // namespace

GColorPaint::GColorPaint(const GColorPaint& other) : GPaint(other), color_(copyOf(other.color_)) {}

GColorPaint& GColorPaint::operator=(const GColorPaint& other) {
  // Without this check a self-assignment would delete the colour and then copy from the deleted
  // object.
  if (this == &other) return *this;
  GPaint::operator=(other);
  delete color_;
  color_ = copyOf(other.color_);
  return *this;
}

GColorPaint::~GColorPaint() { delete color_; }

GColor* GColorPaint::SetColor(GColor* color) {
  // Setting the colour already held must not delete it; a null colour just drops the old one.
  if (color != color_) {
    delete color_;
    color_ = color;
  }
  return color_;
}

bool GColorPaint::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GColorPaint* paint = static_cast<const GColorPaint*>(other);
  if (color_ && paint->color_) return color_->IsEqualTo(paint->color_);
  return true;
}

GStatus GColorPaint::SendAsPenPaint(GPaintReceiver* generator) {
  // No receiver counts as success: nothing is sent.
  if (!generator) return kStatusOk;
  return generator->SetPenColorPaint(this);
}

GStatus GColorPaint::SendAsBrushPaint(GPaintReceiver* generator) {
  if (!generator) return kStatusOk;
  return generator->SetBrushColorPaint(this);
}

RWspace GColorPaint::binaryStoreSize() const { return GPaint::binaryStoreSize() + 4 + rwStoreSize(color_); }

template <class Stream>
void GColorPaint::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, color_);
}

template <class Stream>
void GColorPaint::RestoreFields(Stream& stream) {
  // A refused version leaves the present colour in place.
  if (!ReadVersion(stream, 1)) return;
  delete color_;
  color_ = RestoreOwnedAs<GColor>(stream);
}

void GColorPaint::saveGuts(RWvostream& stream) const {
  GPaint::saveGuts(stream);
  SaveFields(stream);
}

void GColorPaint::saveGuts(RWFile& file) const {
  GPaint::saveGuts(file);
  SaveFields(file);
}

void GColorPaint::restoreGuts(RWvistream& stream) {
  GPaint::restoreGuts(stream);
  RestoreFields(stream);
}

void GColorPaint::restoreGuts(RWFile& file) {
  GPaint::restoreGuts(file);
  RestoreFields(file);
}
