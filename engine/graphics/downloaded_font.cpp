// The downloaded-font record: its bookkeeping and its release from the printer.
#include "engine/graphics/downloaded_font.h"

#include "engine/graphics/pdl_generator.h"

// Keeps the account of one printer font: bytes charged, glyphs counted and codes sent. AddBytes
// and Forget are a pair, the first charging the device as data goes out and the second giving the
// accumulated total back. Release removes a soft font by name first and then calls Forget. After
// Invalidate the device pointer is null, so these calls change only the record's own fields.
GDownloadedFont::GDownloadedFont(GPdlGenerator* device) : device_(device) {}

GDownloadedFont::~GDownloadedFont() = default;

void GDownloadedFont::Invalidate() {
  valid_ = 0;
  device_ = nullptr;
}

void GDownloadedFont::SetKind(int32_t kind) { kind_ = kind; }

void GDownloadedFont::AddBytes(uint32_t bytes) {
  bytes_ += bytes;
  // What is left afterwards is the generator's concern when it plans the next download.
  if (device_) (void)device_->ReserveFontMemory(bytes);
}

void GDownloadedFont::SetDeviceFont(GDeviceFontDescription* deviceFont) { deviceFont_ = deviceFont; }

GStatus GDownloadedFont::Release() {
  // With no bytes charged there is nothing to take back, so the device is not called and the glyph
  // count and codes stay as they are.
  if (bytes_ == 0) return kStatusOk;
  GStatus status = kStatusOk;
  if (kind_ != kDeviceFont && device_) status = device_->RemoveFont(name_);
  Forget();
  return status;
}

void GDownloadedFont::Forget() {
  // Has to come before bytes_ is cleared, because the total being given back is read from it.
  if (device_) (void)device_->ReleaseFontMemory(bytes_);
  bytes_ = 0;
  glyphCount_ = 0;
  codes_.Clear();
}

void GDownloadedFont::SetCapacity(uint16_t capacity) { capacity_ = capacity; }

void GDownloadedFont::AddGlyphs(uint16_t count) { glyphCount_ = uint16_t(glyphCount_ + count); }

void GDownloadedFont::SetUseStamp(uint32_t stamp) { useStamp_ = stamp; }

void GDownloadedFont::SetEncoding(int32_t encoding) { encoding_ = encoding; }

void GDownloadedFont::AddCode(uint32_t code) { (void)codes_.Add(code); }

void GDownloadedFont::RemoveCode(uint32_t code) { codes_.Remove(code); }

int32_t GDownloadedFont::ContainsCode(uint32_t code) const { return codes_.Contains(code); }

int32_t GDownloadedFont::ForEachCode(GCharCodeSet::Callback callback, void* userData) const {
  return codes_.ForEach(callback, userData);
}
