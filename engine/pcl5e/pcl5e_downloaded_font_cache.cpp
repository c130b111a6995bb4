// The PCL 5e downloaded-font cache: the look-up of a font already sent.
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"

#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"

#include <cstring>

namespace {}  // namespace

// Decides which kind of downloaded font a font needs and looks for a cached one that can serve it.
// Find compares face, style, weight and encoding first, then the kind, then the rule for size or
// direction that belongs to that kind. The resident flag is tested before the outline bit, so it
// wins when both are set.
int32_t GPcl5eDownloadedFontCache::WantedKind(const GFont& font) {
  if (font.GetRenderFlags() & GFontInstanceSpec::kResidentFont) return GDownloadedFont::kDeviceFont;
  if (font.GetFontKind() & kOutlineKindBit) return GDownloadedFont::kTrueTypeSoftFont;
  return GDownloadedFont::kBitmapSoftFont;
}

GDownloadedFontProxy* GPcl5eDownloadedFontCache::Find(GFont* font) {
  if (!font) return nullptr;
  const int32_t kind = WantedKind(*font);
  const int16_t kindBits = font->GetFontKind();
  for (const Entry& entry : Entries()) {
    const GFontInfo& info = entry.info;
    if (!SameFace(info, *font)) continue;
    if (info.italic != font->IsItalic() || info.weight != font->GetWeight() || info.encoding != font->GetEncoding()) {
      continue;
    }
    GDownloadedFontProxy* proxy = entry.proxy.get();
    if (proxy->GetKind() != kind) continue;
    bool match = false;
    if (kind == GDownloadedFont::kDeviceFont) {
      const GDeviceFontDescription* deviceFont = proxy->GetDeviceFont();
      // A device font of scalable kind 1 matches at any size; another has to agree in size.
      match = (deviceFont && deviceFont->GetScalableKind() == 1) || SameFontSize(info, entry.spec, *font);
    } else if (kind == GDownloadedFont::kTrueTypeSoftFont) {
      match = (kindBits & kOutlineKindBit) && info.vertical == font->IsVertical();
    } else {
      // A font with neither the outline nor the bitmap bit is wanted as a bitmap but matches no
      // entry here.
      match = (kindBits & kBitmapKindBit) && SameFontSize(info, entry.spec, *font);
    }
    if (!match) continue;
    // The clone works on the same record, so the font reuses the IDs and sent flags already there.
    GDownloadedFontProxy* clone = proxy->Clone();
    if (!clone) return nullptr;
    font->SetDownloadRecord(clone);
    // A font without an implementation destroys what it is given at once.
    return font->GetDownloadRecord() == clone ? clone : nullptr;
  }
  return nullptr;
}
