// Bitmap handles: sharing, forwarding to the shared pixels, and the stored form.
#include "engine/graphics/bitmap.h"

#include "engine/graphics/palette.h"

#include <new>

// Each handle holds at most one share of a GBitmapImp, and copying or assigning a handle adds a
// share instead of copying pixels. Questions about the image go straight to the shared object, and
// an empty handle answers them with zero, null or a neutral value. Changes made through one
// handle, such as a new palette, therefore show in the handles that share its pixels. Saving
// writes a version and then the shared object, and restoring reads them back in that order.
TRV_DEFINE_CLASS(GBitmap, MPersistentObject);

GBitmap::GBitmap(const GBitmapDescription& description) {
  GBitmapImp* imp = new (std::nothrow) GBitmapImp(description);
  if (!imp) {
    // No image exists to take these over, so they are freed here: the palette in any case, the
    // data only when the description owns it.
    if (description.ownsData) delete[] description.data;
    delete description.palette;
    return;
  }
  if (!imp->DecodeRunLengthData()) {
    // imp_ is still null here, so a failed decode leaves an empty handle.
    delete imp;
    return;
  }
  imp_ = imp;
}

GBitmap::GBitmap(const GBitmap& other) : MPersistentObject(other), imp_(other.imp_) {
  if (imp_) imp_->AddShare();
}

GBitmap& GBitmap::operator=(const GBitmap& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  // The new share is taken before the old one is given up. With two handles on the same pixels,
  // the count goes from 2 to 3 and back to 2.
  if (other.imp_) other.imp_->AddShare();
  Release();
  imp_ = other.imp_;
  return *this;
}

GBitmap::~GBitmap() { Release(); }

void GBitmap::Release() {
  // ReleaseShare answers true when the pixels have no holder left, and the handle that gave up the
  // last share deletes them.
  if (imp_ && imp_->ReleaseShare()) delete imp_;
  imp_ = nullptr;
}

GRect GBitmap::GetBounds() const { return imp_ ? imp_->GetBounds() : GRect(); }
uint32_t GBitmap::GetDataSize() const { return imp_ ? imp_->GetDataSize() : 0; }
uint8_t* GBitmap::GetData() const { return imp_ ? imp_->GetData() : nullptr; }
uint8_t GBitmap::GetBitsPerPixel() const { return imp_ ? imp_->GetBitsPerPixel() : 0; }
uint8_t GBitmap::GetBitsPerPlane() const { return imp_ ? imp_->GetBitsPerPlane() : 0; }
uint8_t GBitmap::GetPlanes() const { return imp_ ? imp_->GetPlanes() : 0; }
uint32_t GBitmap::GetRowBytes(int32_t left, int32_t right) const { return imp_ ? imp_->GetRowBytes(left, right) : 0; }
GPaletteTable* GBitmap::GetPalette() const { return imp_ ? imp_->GetPalette() : nullptr; }
// An empty handle counts as uncompressed, so IsCompressed is false for it.
int32_t GBitmap::GetCompression() const { return imp_ ? imp_->GetCompression() : kBitmapUncompressed; }
uint32_t GBitmap::GetExpandedSize() { return imp_ ? imp_->GetExpandedSize() : 0; }
int32_t GBitmap::HasMasks() const { return imp_ ? imp_->HasMasks() : 0; }
uint32_t GBitmap::GetRedMask() const { return imp_ ? imp_->GetRed().mask : 0; }
uint32_t GBitmap::GetGreenMask() const { return imp_ ? imp_->GetGreen().mask : 0; }
uint32_t GBitmap::GetBlueMask() const { return imp_ ? imp_->GetBlue().mask : 0; }
uint8_t GBitmap::GetRowAlignment() const { return imp_ ? imp_->GetRowAlignment() : 0; }
int32_t GBitmap::GetComponentOrder() const { return imp_ ? imp_->GetComponentOrder() : 0; }
int32_t GBitmap::IsBottomUp() const { return imp_ ? imp_->IsBottomUp() : 0; }
uint16_t GBitmap::GetSegmentStep() const { return imp_ ? imp_->GetSegmentStep() : 0; }
uint16_t GBitmap::GetRowsPerSegment() const { return imp_ ? imp_->GetRowsPerSegment() : 0; }
uint32_t GBitmap::GetSegmentValue() const { return imp_ ? imp_->GetSegmentValue() : 0; }

void GBitmap::SetPalette(GPaletteTable* palette) {
  if (imp_) {
    imp_->SetPalette(palette);
    return;
  }
  delete palette;
}

bool GBitmap::MakeDataPrivate() { return imp_ ? imp_->MakeDataPrivate() : true; }

void GBitmap::SetGreyConverter(GGreyConverter converter) {
  if (imp_) imp_->SetGreyConverter(converter);
}

uint32_t GBitmap::GetScanLine(uint8_t* buffer, int32_t left, int32_t right, int32_t row, int32_t kind) const {
  return imp_ ? imp_->GetScanLine(buffer, left, right, row, kind) : 0;
}

const uint8_t* GBitmap::ScanLineInPlace(int32_t left, int32_t right, int32_t row, uint32_t& length) const {
  length = 0;
  return imp_ ? imp_->ScanLineInPlace(left, right, row, length) : nullptr;
}

const uint8_t* GBitmap::StoredSpan(int32_t left, int32_t right, int32_t row) const {
  return imp_ ? imp_->StoredSpan(left, right, row) : nullptr;
}

bool GBitmap::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class must match before the cast below is valid.
  if (!other || other->isA() != isA()) return false;
  const GBitmapImp* otherImp = static_cast<const GBitmap*>(other)->imp_;
  if (imp_ == otherImp) return true;
  // Two empty handles were found equal above; an empty and a filled one differ.
  return imp_ && otherImp && imp_->IsEqualTo(otherImp);
}

// The 4 is the version number SaveFields writes; the two must change together.
RWspace GBitmap::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(imp_); }

template <class Stream>
void GBitmap::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, imp_);
}

template <class Stream>
void GBitmap::RestoreFields(Stream& stream) {
  // An unaccepted version returns before Release, so the handle keeps its old pixels; a later
  // failure leaves it empty.
  if (!ReadVersion(stream, 1)) return;
  Release();
  bool created = false;
  RWCollectable* restored = rwRestoreObject(stream, created);
  if (!restored) return;
  GBitmapImp* imp = dynamic_cast<GBitmapImp*>(restored);
  if (!imp) {
    // An object met earlier in the stream may have other holders, so only one created by this call
    // is deleted.
    if (created) delete restored;
    rwMarkFailed(stream);
    return;
  }
  // An image met before in this stream is shared, as it was when it was saved.
  if (!created) imp->AddShare();
  imp_ = imp;
}

void GBitmap::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GBitmap::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GBitmap::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GBitmap::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
