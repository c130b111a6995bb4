// Raster paints and their shared images.
#include "engine/graphics/raster_paint.h"

#include <new>

// Lets several paints use one image through a counted implementation object, and stores both so
// that the sharing survives a save and restore. A paint's copy takes a share instead of
// duplicating the image, and the paint that gives up the last share deletes it. Each paint keeps
// its own two values, while the tag lives in the shared object. A paint may have no implementation
// at all, so its methods test the pointer before using it.
TRV_DEFINE_CLASS(GRasterPaintImp, MPersistentObject);
TRV_DEFINE_CLASS(GRasterPaint, GPaint);

// The share count is deliberately not copied: it starts at 1 from its initializer, because the new
// object has a single holder whatever the count of the other.
GRasterPaintImp::GRasterPaintImp(const GRasterPaintImp& other)
    : MPersistentObject(other), bitmap_(other.bitmap_), tag_(other.tag_) {}

GRasterPaintImp& GRasterPaintImp::operator=(const GRasterPaintImp& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  bitmap_ = other.bitmap_;
  tag_ = other.tag_;
  shares_ = 1;
  return *this;
}

bool GRasterPaintImp::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GRasterPaintImp* imp = static_cast<const GRasterPaintImp*>(other);
  return tag_ == imp->tag_ && bitmap_.IsEqualTo(&imp->bitmap_);
}

RWspace GRasterPaintImp::binaryStoreSize() const {
  // 4 bytes of version, the bitmap as a stored object, and 2 bytes of tag.
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(&bitmap_) + 2;
}

template <class Stream>
void GRasterPaintImp::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, &bitmap_);
  stream << tag_;
}

template <class Stream>
void GRasterPaintImp::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  if (!rwRestoreInto(stream, bitmap_)) return;
  stream >> tag_;
  // The count is not in the stream. A restored object starts with one share, which belongs to
  // whoever had it created; later holders add their own.
  shares_ = 1;
}

void GRasterPaintImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GRasterPaintImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GRasterPaintImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GRasterPaintImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

// The new implementation already counts one share, this paint's, so none is added here. With first
// 1 and second 4 the values become 1 and 5.
GRasterPaint::GRasterPaint(const GBitmap& bitmap, int32_t first, int32_t second)
    : imp_(new (std::nothrow) GRasterPaintImp(bitmap)), firstValue_(first), combinedValue_(first | second) {}

GRasterPaint::GRasterPaint(const GRasterPaint& other)
    : GPaint(other), imp_(other.imp_), firstValue_(other.firstValue_), combinedValue_(other.combinedValue_) {
  if (imp_) imp_->AddShare();
}

GRasterPaint& GRasterPaint::operator=(const GRasterPaint& other) {
  if (this == &other) return *this;
  GPaint::operator=(other);
  // The new share is taken before the old one is given up. If both paints already use one image
  // with 2 shares, the count goes to 3 and back to 2.
  if (other.imp_) other.imp_->AddShare();
  Release();
  imp_ = other.imp_;
  firstValue_ = other.firstValue_;
  combinedValue_ = other.combinedValue_;
  return *this;
}

GRasterPaint::~GRasterPaint() { Release(); }

void GRasterPaint::Release() {
  // Clearing the pointer after giving up the share makes a second call do nothing, and leaves
  // RestoreFields with a paint that has no image until one is read.
  if (imp_ && imp_->ReleaseShare()) delete imp_;
  imp_ = nullptr;
}

int16_t GRasterPaint::GetTag() const { return imp_ ? imp_->GetTag() : 0; }

void GRasterPaint::SetTag(int16_t tag) {
  if (imp_) imp_->SetTag(tag);
}

GBitmap GRasterPaint::GetBitmap() {
  if (!imp_) imp_ = new (std::nothrow) GRasterPaintImp();
  return imp_ ? imp_->GetBitmap() : GBitmap();
}

GStatus GRasterPaint::SendAsPenPaint(GPaintReceiver* generator) {
  if (!generator) return kStatusOk;
  return generator->SetPenRasterPaint(this);
}

GStatus GRasterPaint::SendAsBrushPaint(GPaintReceiver* generator) {
  if (!generator) return kStatusOk;
  return generator->SetBrushRasterPaint(this);
}

bool GRasterPaint::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GRasterPaintImp* otherImp = static_cast<const GRasterPaint*>(other)->imp_;
  if (!imp_ || !otherImp) return !imp_ && !otherImp;
  return imp_->IsEqualTo(otherImp);
}

RWspace GRasterPaint::binaryStoreSize() const { return GPaint::binaryStoreSize() + 4 + rwStoreSize(imp_) + 8; }

template <class Stream>
void GRasterPaint::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, imp_);
  stream << firstValue_ << combinedValue_;
}

template <class Stream>
void GRasterPaint::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  Release();
  bool created = false;
  RWCollectable* restored = rwRestoreObject(stream, created);
  if (restored) {
    GRasterPaintImp* imp = dynamic_cast<GRasterPaintImp*>(restored);
    if (!imp) {
      // An object of the wrong class is deleted only if this call created it; one met earlier in
      // the stream may have other holders.
      if (created) delete restored;
      rwMarkFailed(stream);
      return;
    }
    // An image met before in this stream is shared, as it was when it was saved.
    if (!created) imp->AddShare();
    imp_ = imp;
  }
  // Also reached when no object came back; the paint then has its values but no implementation.
  stream >> firstValue_ >> combinedValue_;
}

void GRasterPaint::saveGuts(RWvostream& stream) const {
  GPaint::saveGuts(stream);
  SaveFields(stream);
}

void GRasterPaint::saveGuts(RWFile& file) const {
  GPaint::saveGuts(file);
  SaveFields(file);
}

void GRasterPaint::restoreGuts(RWvistream& stream) {
  GPaint::restoreGuts(stream);
  RestoreFields(stream);
}

void GRasterPaint::restoreGuts(RWFile& file) {
  GPaint::restoreGuts(file);
  RestoreFields(file);
}
