// New PCL soft fonts: the record made for a font the printer lacks, named from the soft-font
// counter, its header sent as a TrueType or a bitmap soft font, and its place in the cache.
#include "engine/fonts/font.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/truetype_font.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"


namespace {

// The font kind's bits: 1 can be sent as bitmaps, 2 as an outline.
constexpr int16_t kBitmapKindBit = 1;
constexpr int16_t kOutlineKindBit = 2;

}  // namespace

GStatus GPcl5e::CreateSoftFont(GFont* font, int32_t recordEncoding, GPcl5eDownloadedFontProxy** out) {
  *out = nullptr;
  if (!font) return kStatusOk;
  const int16_t kind = font->GetFontKind();
  if (!(kind & (kBitmapKindBit | kOutlineKindBit))) return kStatusOk;
  GPcl5eDownloadedFontProxy* proxy = new GPcl5eDownloadedFontProxy(this);
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  if (font->GetDownloadRecord() != proxy) return kStatusOk;

  GTTFont* trueType = (kind & kOutlineKindBit) ? DynCast<GTTFont>(font) : nullptr;
  std::vector<uint8_t> header;
  TrueTypeHeaderResult built = TrueTypeHeaderResult::kMissingTable;
  if (trueType)
    built =
        BuildTrueTypeHeader(*trueType, proxy->GetFontId(), HasCapability(capabilities::pcl5e::kWideSoftFonts), header);
  // A header the printer's commands cannot carry: the font goes as bitmaps when it can, since a
  // TrueType font without header would print nothing.
  const bool outline = (kind & kOutlineKindBit) && !(built == TrueTypeHeaderResult::kTooLarge && (kind & kBitmapKindBit));

  char number[kPclDecimalRoom];
  const int digits = PclDecimalText(GetSoftFontCounter(), 0, number);
  SetSoftFontCounter(GetSoftFontCounter() + 1);
  proxy->SetKind(outline ? GDownloadedFont::kTrueTypeSoftFont : GDownloadedFont::kBitmapSoftFont);
  proxy->SetName(RWCString(number, size_t(digits)) + (outline ? "TT" : "BM") + font->GetFaceName());
  proxy->SetEncoding(recordEncoding);

  GStatus status = kStatusOk;
  if (outline && built == TrueTypeHeaderResult::kBuilt) {
    status = SendTrueTypeHeader(*proxy, header);
    if (status == kStatusOk) DownloadDefaultGlyphs(*trueType, *proxy);
  } else if (outline) {
    proxy->SetCapacity(0);
    StampRecord(*proxy);
  } else {
    const GRealPoint scale = GetPageScale();
    GScaledFont scaled(font, scale.GetX(), scale.GetY());
    GFontInfo info;
    scaled.GetInfo(info);
    status = DownloadBitmapHeader(info, *proxy);
  }
  if (GPcl5eDownloadedFontCache* cache = GetDownloadedFontCache()) {
    if (GDownloadedFontProxy* clone = proxy->Clone()) cache->Add(font->GetInfo(), font->GetInstanceSpec(), clone);
  }
  *out = proxy;
  return status;
}
