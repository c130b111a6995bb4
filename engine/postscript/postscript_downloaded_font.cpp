// The PostScript download records, proxies and font cache.
#include "engine/postscript/postscript_downloaded_font.h"

#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/postscript/postscript.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps track of which fonts the printer holds, so that a font can reuse an earlier download. The
// cache owns one proxy for each entry; a lookup compares the font with the entries and hands it a
// clone, and clones share one record, so a number, flag or release made through one shows through
// the others. Releasing a record has the generator delete the font blocks before the record
// forgets them, whereas ForgetCopies changes only the bookkeeping.
constexpr int32_t kMappingBits = 32;

// The equalities of a font made at one size: a bitmap font, or a fixed-size resident font.
bool SameSize(const GFontInfo& info, const GFontInstanceSpec& spec, const GFont& font) {
  return info.height == font.GetHeight() && info.vertical == font.IsVertical() && info.scaleX == font.GetScaleX() &&
         info.scaleY == font.GetScaleY() && spec.italic == font.GetSpecItalic() &&
         spec.weight == font.GetSpecWeight() && spec.escapement.GetDegrees() == font.GetEscapement().GetDegrees();
}

}  // namespace

GPostScriptDownloadedFont::GPostScriptDownloadedFont(GPostScript* generator) : GDownloadedFont(generator) {}

GPostScript* GPostScriptDownloadedFont::Generator() const { return static_cast<GPostScript*>(GetDevice()); }

GStatus GPostScriptDownloadedFont::Release() {
  // A record with no memory charged has nothing to delete, so a second release writes nothing and
  // leaves the unique id alone.
  if (GetBytes() == 0) return kStatusOk;
  // The printer's copies go under the number their definitions were named with, the one at the
  // start of the record's name.
  // A deletion that fails to reach the printer is kept by the writer, which its caller reads.
  if (Generator() && GetKind() != kPsResidentFont) {
    Generator()->DeleteFontBlocks(GPostScript::FontNumberOfRecord(GetName()), GetKind());
  }
  // Zero means no id, so the next GetUniqueId draws a fresh number from the generator.
  uniqueId_ = 0;
  Forget();
  return kStatusOk;
}

void GPostScriptDownloadedFont::ForgetCopies() {
  uniqueId_ = 0;
  Forget();
}

uint16_t GPostScriptDownloadedFont::GetUniqueId() {
  if (uniqueId_ == 0 && Generator()) uniqueId_ = Generator()->NextUniqueFontId();
  return uniqueId_;
}

int GPostScriptDownloadedFont::ResetIds() {
  if (Generator()) Generator()->ResetUniqueFontIds();
  return 1;
}

GPostScriptDownloadedFontProxy::GPostScriptDownloadedFontProxy(GPostScript* generator)
    : GDownloadedFontProxy(*new GPostScriptDownloadedFont(generator)) {}

GPostScriptDownloadedFontProxy::GPostScriptDownloadedFontProxy(GPostScriptDownloadedFont& record)
    : GDownloadedFontProxy(record) {}

// The new proxy refers to the same record; no font data is copied. The caller takes ownership of
// it.
GDownloadedFontProxy* GPostScriptDownloadedFontProxy::Clone() const {
  return new GPostScriptDownloadedFontProxy(Record());
}

int32_t GPostScriptDownloadedFontCache::WantedKind(const GFont& font) const {
  if (font.GetRenderFlags() & GFontInstanceSpec::kResidentFont) return kPsResidentFont;
  if (font.GetFontKind() & kOutlineKindBit) return outlineKind_;
  return kPsType3Font;
}

GDownloadedFontProxy* GPostScriptDownloadedFontCache::Find(GFont* font) {
  return font ? FindKind(font, WantedKind(*font)) : nullptr;
}

// Walks the entries in order and stops at the first match. Face, style, weight and encoding must
// agree for every kind; only the size test depends on the kind.
GDownloadedFontProxy* GPostScriptDownloadedFontCache::FindKind(GFont* font, int32_t kind) {
  if (!font) return nullptr;
  const int16_t kindBits = font->GetFontKind();
  for (const Entry& entry : Entries()) {
    const GFontInfo& info = entry.info;
    GDownloadedFontProxy* proxy = entry.proxy.get();
    if (proxy->GetKind() != kind || !SameFace(info, *font)) continue;
    if (info.italic != font->IsItalic() || info.weight != font->GetWeight() || info.encoding != font->GetEncoding()) {
      continue;
    }
    bool match = false;
    if (kind == kPsResidentFont) {
      const GDeviceFontDescription* resident = proxy->GetDeviceFont();
      // A description of scalable kind 1 serves any size. Any other resident entry, including one
      // without a description, must agree in size, scale, slant, weight and escapement.
      match = (resident && resident->GetScalableKind() == 1) || SameSize(info, entry.spec, *font);
    } else if (kind == kPsType3Font) {
      match = (kindBits & kBitmapKindBit) && SameSize(info, entry.spec, *font);
    } else {
      // Outline downloads are scaled by the printer: any size of an equal face will do.
      match = (kindBits & kOutlineKindBit) && info.vertical == font->IsVertical();
    }
    if (!match) continue;
    // The entry keeps its own proxy and the font receives the clone, so the pointer answered is
    // borrowed from the font.
    GDownloadedFontProxy* clone = proxy->Clone();
    font->SetDownloadRecord(clone);
    // A font without an implementation destroys what it is given at once.
    return font->GetDownloadRecord() == clone ? clone : nullptr;
  }
  return nullptr;
}

// Finds the smallest use stamp in one pass. The comparison is strict, so the earlier of two
// entries with equal stamps is chosen. With nothing to evict it answers kStatusOk and leaves freed
// at 0, so a caller must look at freed to know whether memory was gained.
GStatus GPostScriptDownloadedFontCache::EvictOne(uint32_t& freed) {
  freed = 0;
  GDownloadedFontProxy* chosen = nullptr;
  uint32_t oldest = 0xFFFFFFFF;
  for (const Entry& entry : Entries()) {
    GDownloadedFontProxy* proxy = entry.proxy.get();
    if (proxy->GetKind() == kPsResidentFont || proxy->GetBytes() == 0 || proxy->GetUseStamp() >= oldest) continue;
    oldest = proxy->GetUseStamp();
    chosen = proxy;
  }
  if (!chosen) return kStatusOk;
  // The size has to be read before Release, which resets the record's memory charge.
  freed = chosen->GetBytes();
  return chosen->Release();
}

GStatus GPostScriptDownloadedFontCache::Clear() {
  // The releases need the entries, so they come first. A failure is kept for the answer and does
  // not stop the invalidation and removal below.
  const GStatus status = ReleaseAll();
  for (const Entry& entry : Entries()) entry.proxy->Invalidate();
  RemoveAllEntries();
  mappingsSent_ = 0;
  return status;
}

void GPostScriptDownloadedFontCache::ForgetDownloads() {
  for (const Entry& entry : Entries()) {
    // The cast holds only while every proxy added to this cache is a PostScript one.
    auto* proxy = static_cast<GPostScriptDownloadedFontProxy*>(entry.proxy.get());
    if (proxy->GetKind() != kPsResidentFont) proxy->ForgetCopies();
  }
}

int GPostScriptDownloadedFontCache::Contains(int32_t mapping) const {
  // The range test also keeps the shift within 32 bits. Mapping 5, for example, is tested against
  // the bit 0x20.
  return mapping >= 0 && mapping < kMappingBits && (mappingsSent_ & (1u << mapping)) != 0;
}

void GPostScriptDownloadedFontCache::Insert(int32_t mapping) {
  if (mapping >= 0 && mapping < kMappingBits) mappingsSent_ |= 1u << mapping;
}

int GPostScriptDownloadedFontCache::UsesFontNumber(int32_t number) const {
  for (const Entry& entry : Entries()) {
    if (entry.proxy->GetKind() != kPsResidentFont &&
        GPostScript::FontNumberOfRecord(entry.proxy->GetName()) == number) {
      return 1;
    }
  }
  return 0;
}

// Resident entries are skipped because their names are select strings, not numbered downloads.
// With downloads numbered 3 and 12 the answer is 12.
int32_t GPostScriptDownloadedFontCache::HighestFontNumber() const {
  int32_t highest = -1;
  for (const Entry& entry : Entries()) {
    if (entry.proxy->GetKind() == kPsResidentFont) continue;
    highest = std::max(highest, GPostScript::FontNumberOfRecord(entry.proxy->GetName()));
  }
  return highest;
}
