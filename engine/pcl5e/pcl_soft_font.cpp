// New PCL soft fonts: the record made for a font the printer lacks, named from the soft-font
// counter, its header sent as a TrueType or a bitmap soft font, and its place in the cache.
#include "engine/fonts/font.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/truetype_font.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"

namespace {}  // namespace

GStatus GPcl5e::CreateSoftFont(GFont* font, int32_t recordEncoding, GPcl5eDownloadedFontProxy** out) {
  *out = nullptr;
  if (!font) return kStatusPclTextNotPrintable;
  const int16_t kind = font->GetFontKind();
  GTTFont* trueType = (kind & kOutlineKindBit) ? DynCast<GTTFont>(font) : nullptr;
  std::vector<uint8_t> header;
  TrueTypeHeaderResult built = TrueTypeHeaderResult::kMissingTable;
  // The header names the font by its ID, which a record gives: the ID is asked for once the
  // record is made, and the header built then.
  GPcl5eDownloadedFontProxy* proxy = nullptr;
  if (kind & (kBitmapKindBit | kOutlineKindBit)) proxy = new GPcl5eDownloadedFontProxy(this);
  if (!proxy) return kStatusPclTextNotPrintable;
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  if (font->GetDownloadRecord() != proxy) return kStatusPclTextNotPrintable;
  if (trueType)
    built =
        BuildTrueTypeHeader(*trueType, proxy->GetFontId(), HasCapability(capabilities::pcl5e::kWideSoftFonts), header);
  // A header the printer's commands cannot carry: the font goes as glyph images when it has
  // them; one that has neither form prints nothing, and its text fails rather than leave a
  // blank line.
  const bool tooLarge = built == TrueTypeHeaderResult::kTooLarge;
  const bool outline = (kind & kOutlineKindBit) && !tooLarge;
  if (!outline && !(kind & kBitmapKindBit)) {
    delete font->TakeDownloadRecord();
    return kStatusPclTextNotPrintable;
  }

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
