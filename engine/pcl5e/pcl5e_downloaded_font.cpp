// The PCL 5e downloaded-font record and proxy.
#include "engine/pcl5e/pcl5e_downloaded_font.h"

#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_font_id_pool.h"

// Keeps the PCL IDs of one soft font, whole or split by high byte, and deletes the font from the
// printer by them. The getters take an ID from the pool only when it is still 0, and Release sends
// the delete commands before the base forgets the glyphs. Proxies forward to the record, and a
// clone shares it, so an ID taken through one is seen through the other.
GPcl5eDownloadedFont::GPcl5eDownloadedFont(GPcl5e* generator)
    : GDownloadedFont(generator), pool_(generator ? generator->GetFontIdPool() : std::make_shared<GPclFontIdPool>()) {}

GPcl5eDownloadedFont::~GPcl5eDownloadedFont() {
  // IDs never taken are still 0 and are passed on too, so Give has to accept 0.
  pool_->Give(fontId_);
  for (const SubFont& subFont : subFonts_) pool_->Give(subFont.id);
}

GStatus GPcl5eDownloadedFont::Release() {
  if (GetBytes() == 0) return kStatusOk;
  // The record is made for a PCL 5e generator only; an invalidated record has none.
  GPcl5e* generator = static_cast<GPcl5e*>(GetDevice());
  if (generator && GetKind() != kDeviceFont) {
    if (fontId_ != 0) {
      generator->DeleteFontById(fontId_);
      pool_->Give(fontId_);
      fontId_ = 0;
    } else {
      for (SubFont& subFont : subFonts_) {
        if (subFont.id == 0) continue;
        generator->DeleteFontById(subFont.id);
        subFont.sent = 0;
      }
    }
  }
  Forget();
  return kStatusOk;
}

void GPcl5eDownloadedFont::SetHeaderSent() { headerSent_ = 1; }

// Code 0x4E2D selects entry 0x4E, which is 78; a 16-bit code cannot index past 255.
void GPcl5eDownloadedFont::SetSubFontSent(uint16_t code) { subFonts_[code >> 8].sent = 1; }

int32_t GPcl5eDownloadedFont::GetFontId() {
  if (fontId_ == 0) fontId_ = pool_->Take();
  return fontId_;
}

int32_t GPcl5eDownloadedFont::GetSubFontId(uint16_t code) {
  SubFont& subFont = subFonts_[code >> 8];
  if (subFont.id == 0) subFont.id = pool_->Take();
  return subFont.id;
}

int32_t GPcl5eDownloadedFont::IsSubFontSent(uint16_t code) const { return subFonts_[code >> 8].sent; }

GPcl5eDownloadedFontProxy::GPcl5eDownloadedFontProxy(GPcl5e* generator)
    : GDownloadedFontProxy(*new GPcl5eDownloadedFont(generator)) {}

GPcl5eDownloadedFontProxy::GPcl5eDownloadedFontProxy(GPcl5eDownloadedFont& record) : GDownloadedFontProxy(record) {}

GDownloadedFontProxy* GPcl5eDownloadedFontProxy::Clone() const { return new GPcl5eDownloadedFontProxy(Record()); }

GStatus GPcl5eDownloadedFontProxy::CountMissingCodes(const GTextString& codes, uint32_t length, uint32_t* missing) {
  *missing = 0;
  // A missing code that occurs twice counts twice.
  for (uint32_t i = 0; i < length; ++i) *missing += ContainsCode(codes.GetCode(i)) ? 0 : 1;
  // Summed in 64 bits so that it cannot wrap. With 250 glyphs and a capacity of 256, 6 missing
  // codes fit, while 10 release the font.
  if (*missing == 0 || int64_t(GetGlyphCount()) + *missing <= int64_t(GetCapacity())) return kStatusOk;
  GStatus status = Release();
  if (status != kStatusOk) return status;
  *missing = length;
  return kStatusOk;
}
