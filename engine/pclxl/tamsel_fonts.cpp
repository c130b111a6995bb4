// The PCL XL generator's code map, font records, proxies and font cache.
#include "engine/pclxl/tamsel_fonts.h"

#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/truetype_font.h"
#include "engine/pclxl/tamsel.h"

#include <cstring>

namespace {}  // namespace

// The skip is tested after the increment, so 0x1FFF steps to 0x2000, lands in the reserved block
// and becomes 0x2100.
void GTamselCharCodeMap::Advance() {
  uint16_t next = uint16_t(GetNextCode() + 1);
  if (next >= kSkipFirst && next < kSkipEnd) next = kSkipEnd;
  SetNextCode(next);
}

GTamselDownloadedFont::GTamselDownloadedFont(GTamsel* generator) : GDownloadedFont(generator) {}

GTamselDownloadedFontProxy::GTamselDownloadedFontProxy(GTamsel* generator)
    : GDownloadedFontProxy(*new GTamselDownloadedFont(generator)) {}

GTamselDownloadedFontProxy::GTamselDownloadedFontProxy(GTamselDownloadedFont& record) : GDownloadedFontProxy(record) {}

// The clone refers to the same record, so codes and bytes noted through one proxy are seen through
// the other. Record()'s static cast holds because both constructors accept or create a
// GTamselDownloadedFont.
GDownloadedFontProxy* GTamselDownloadedFontProxy::Clone() const { return new GTamselDownloadedFontProxy(Record()); }

int32_t GTamselDownloadedFontCache::WantedKind(const GFont& font) const {
  // Tested before the outline case, so a TrueType face that asks for a resident font is not
  // downloaded even while outlines are on.
  if (font.GetRenderFlags() & GFontInstanceSpec::kResidentFont) return GDownloadedFont::kDeviceFont;
  // Only a TrueType face has the tables and glyph programs a TrueType download sends.
  if (outlineFonts_ && (font.GetFontKind() & kOutlineKindBit) && dynamic_cast<const GTTFont*>(&font)) {
    return GDownloadedFont::kTrueTypeSoftFont;
  }
  return GDownloadedFont::kBitmapSoftFont;
}

GDownloadedFontProxy* GTamselDownloadedFontCache::Find(GFont* font) {
  if (!font) return nullptr;
  const int32_t kind = WantedKind(*font);
  for (const Entry& entry : Entries()) {
    GDownloadedFontProxy* proxy = entry.proxy.get();
    // The kind is compared first: a face sent earlier as bitmaps is no match once the font is
    // wanted as an outline.
    if (proxy->GetKind() != kind) continue;
    const GFontInfo& info = entry.info;
    if (!SameFace(info, *font) || info.italic != font->IsItalic() || info.weight != font->GetWeight() ||
        info.encoding != font->GetEncoding()) {
      continue;
    }
    bool match = true;
    if (kind == GDownloadedFont::kDeviceFont) {
      const GDeviceFontDescription* resident = proxy->GetDeviceFont();
      match = (resident && resident->GetScalableKind() != 0) || SameFontSize(info, entry.spec, *font);
    } else if (kind == GDownloadedFont::kBitmapSoftFont) {
      // WantedKind also answers bitmap for fonts that have no bitmaps; the kind bit keeps those
      // from matching here.
      match = (font->GetFontKind() & kBitmapKindBit) && SameFontSize(info, entry.spec, *font);
    } else {
      // Size is left out because one outline serves all sizes; the writing direction still has to
      // agree.
      match = info.vertical == font->IsVertical();
    }
    if (!match) continue;
    GDownloadedFontProxy* clone = proxy->Clone();
    font->SetDownloadRecord(clone);
    // A font without an implementation destroys what it is given at once.
    return font->GetDownloadRecord() == clone ? clone : nullptr;
  }
  return nullptr;
}
