// The generator's downloaded-font cache: totals, eviction and the release of every font.
#include "engine/graphics/downloaded_font_cache.h"

#include "engine/fonts/font.h"

#include <cstring>

// Owns one proxy per entry and works out totals by walking the list, so no separate sum has to be
// kept in step with the records. EvictOne and ReleaseAll empty records but leave the entries in
// place, and a record left with zero bytes is passed over by the next eviction. The destructor
// invalidates each record before dropping its proxy, since another proxy may keep that record
// alive after the cache is gone.
GDownloadedFontCache::~GDownloadedFontCache() {
  for (Entry& entry : entries_) {
    entry.proxy->Invalidate();
    entry.proxy.reset();
  }
  entries_.clear();
}

uint32_t GDownloadedFontCache::TotalBytes() const {
  uint32_t total = 0;
  for (const Entry& entry : entries_) total += entry.proxy->GetBytes();
  return total;
}

GDownloadedFontProxy* GDownloadedFontCache::Find(GFont*) { return nullptr; }

void GDownloadedFontCache::Add(const GFontInfo& info, const GFontInstanceSpec& spec, GDownloadedFontProxy* proxy) {
  if (!proxy) return;
  Entry entry;
  // Ownership is taken before the descriptions are copied, so the proxy is freed with the entry if
  // a later step throws.
  entry.proxy.reset(proxy);
  entry.info = info;
  entry.spec = spec;
  entries_.push_back(std::move(entry));
}

GStatus GDownloadedFontCache::EvictOne(uint32_t& freed) {
  freed = 0;
  GDownloadedFontProxy* chosen = nullptr;
  uint32_t oldest = 0xFFFFFFFF;
  for (const Entry& entry : entries_) {
    GDownloadedFontProxy* proxy = entry.proxy.get();
    const int32_t kind = proxy->GetKind();
    if (kind != GDownloadedFont::kBitmapSoftFont && kind != GDownloadedFont::kTrueTypeSoftFont) continue;
    // The comparison with the oldest stamp so far is strict: for stamps 7, 3, 3 the first 3
    // replaces 7 and the second is skipped.
    if (proxy->GetBytes() == 0 || proxy->GetUseStamp() >= oldest) continue;
    oldest = proxy->GetUseStamp();
    chosen = proxy;
  }
  if (!chosen) return kStatusOk;
  // Read before Release, which sets the record's byte count back to zero.
  freed = chosen->GetBytes();
  return chosen->Release();
}

GStatus GDownloadedFontCache::ReleaseAll() {
  GStatus first = kStatusOk;
  for (Entry& entry : entries_) {
    GStatus status = entry.proxy->Release();
    // Once a failure is held, later statuses no longer replace it, yet the loop still releases the
    // remaining records.
    if (first == kStatusOk) first = status;
  }
  return first;
}

bool SameFontBytes(const RWCString& a, const RWCString& b) {
  // Lengths are compared first, so memcmp runs only on equal lengths and cannot read past the
  // shorter name.
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

bool SameFace(const GFontInfo& info, const GFont& font) {
  return SameFontBytes(info.faceName, font.GetFaceName()) && info.faceId == font.GetInfo().faceId;
}

bool SameFontSize(const GFontInfo& info, const GFontInstanceSpec& spec, const GFont& font) {
  return info.height == font.GetHeight() && spec.italic == font.GetSpecItalic() &&
         spec.weight == font.GetSpecWeight() && info.vertical == font.IsVertical() &&
         spec.baselineAngle.GetDegrees() == font.GetBaselineAngle().GetDegrees() && info.scaleX == font.GetScaleX() &&
         info.scaleY == font.GetScaleY();
}
