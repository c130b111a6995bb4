// The PCL 5e downloaded-font cache: the look-up of a font already sent.
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"

#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"

#include <cstring>

namespace {

// The font kind's bits: 1 can be sent as bitmaps, 2 as an outline.
constexpr int16_t kBitmapKindBit = 1;
constexpr int16_t kOutlineKindBit = 2;

bool SameBytes(const RWCString& a, const RWCString& b) {
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

// The font is asked through its own queries: a scaled font answers its own height and scale.
// Reals compare as their exact single-precision values.
bool SameSize(const GFontInfo& info, const GFontInstanceSpec& spec, const GFont& font) {
  return info.height == font.GetHeight() && spec.italic == font.GetSpecItalic() &&
         spec.weight == font.GetSpecWeight() && info.vertical == font.IsVertical() &&
         spec.baselineAngle.GetDegrees() == font.GetBaselineAngle().GetDegrees() &&
         info.scaleX == font.GetScaleX() && info.scaleY == font.GetScaleY();
}

}  // namespace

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
    if (!SameBytes(info.faceName, font->GetFaceName())) continue;
    if (info.italic != font->IsItalic() || info.weight != font->GetWeight() || info.encoding != font->GetEncoding()) {
      continue;
    }
    GDownloadedFontProxy* proxy = entry.proxy.get();
    if (proxy->GetKind() != kind) continue;
    bool match = false;
    if (kind == GDownloadedFont::kDeviceFont) {
      const GDeviceFontDescription* deviceFont = proxy->GetDeviceFont();
      match = (deviceFont && deviceFont->GetScalableKind() == 1) || SameSize(info, entry.spec, *font);
    } else if (kind == GDownloadedFont::kTrueTypeSoftFont) {
      match = (kindBits & kOutlineKindBit) && info.vertical == font->IsVertical();
    } else {
      match = (kindBits & kBitmapKindBit) && SameSize(info, entry.spec, *font);
    }
    if (!match) continue;
    GDownloadedFontProxy* clone = proxy->Clone();
    if (!clone) return nullptr;
    font->SetDownloadRecord(clone);
    // A font without an implementation destroys what it is given at once.
    return font->GetDownloadRecord() == clone ? clone : nullptr;
  }
  return nullptr;
}
