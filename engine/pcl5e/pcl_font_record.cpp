// The look-up of the record that puts a font on the printer before its text is sent: the one
// attached to the font, the cache's, a printer-resident font, or a new soft font.
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"

GStatus GPcl5e::FindFontRecord(GFont* font, int32_t encoding, GPcl5eDownloadedFontProxy** out) {
  *out = nullptr;
  if (!font) return kStatusOk;
  if (GFontDownloadRecord* attached = font->GetDownloadRecord()) {
    GPcl5eDownloadedFontProxy* proxy = dynamic_cast<GPcl5eDownloadedFontProxy*>(attached);
    if (proxy && proxy->IsValid()) {
      *out = proxy;
      return kStatusOk;
    }
    // Stale (its cache went) or not a PCL record: the font gets a new one below.
    delete font->TakeDownloadRecord();
  }
  if (GPcl5eDownloadedFontCache* cache = GetDownloadedFontCache()) {
    if (GDownloadedFontProxy* cached = cache->Find(font)) {
      *out = dynamic_cast<GPcl5eDownloadedFontProxy*>(cached);
      return kStatusOk;
    }
  }
  if (encoding != GEncoding::kGlyphIndex) {
    if (GPcl5eDownloadedFontProxy* resident = FindDeviceFont(font)) {
      *out = resident;
      return kStatusOk;
    }
  }
  return CreateSoftFont(font, GetRecordEncoding(encoding), out);
}
