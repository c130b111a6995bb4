// The rendering library's font-file pool and its entries.
#include "winnt/truetype_font_file_pool_nt.h"

#include "engine/services/lock.h"
#include "winnt/truetype_font_file_nt.h"

#include <new>

namespace {

// What a font object says of its font: family name (inside the metrics record, up to its
// terminating null or the record's end, at most 65,535 characters), italic flag, weight, and
// GDI's number for the TrueType face (its file and the face in it), which tells apart faces of
// one family named alike, a condensed face beside the regular one.
struct FontTraits {
  std::u16string family;
  int32_t italic = 0;
  uint16_t weight = 0;
  ULONG_PTR face = 0;
};

bool TraitsOf(FONTOBJ* pfo, FontTraits* traits) {
  const IFIMETRICS* ifi = pfo ? FONTOBJ_pifi(pfo) : nullptr;
  if (!ifi) return false;
  traits->italic = (ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  traits->weight = ifi->usWinWeight;
  traits->face = pfo->iTTUniq;
  traits->family.clear();
  const size_t record = ifi->cjThis;
  if (ifi->dpwszFamilyName < static_cast<LONG>(sizeof(IFIMETRICS)) ||
      static_cast<size_t>(ifi->dpwszFamilyName) >= record) {
    return true;
  }
  const size_t at = static_cast<size_t>(ifi->dpwszFamilyName);
  const auto* text = reinterpret_cast<const uint8_t*>(ifi) + at;
  const size_t room = (record - at) / sizeof(char16_t);
  for (size_t i = 0; i < room && i < 0xFFFF; ++i) {
    const char16_t c = static_cast<char16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    if (c == 0) break;
    traits->family.push_back(c);
  }
  return true;
}

}  // namespace

GTTFontFileEntryNT::GTTFontFileEntryNT(GTTFontFileNT* file, FONTOBJ* pfo) : GPointerKey(file) {
  FontTraits traits;
  if (!TraitsOf(pfo, &traits)) return;
  familyName_ = RWWString(traits.family);
  italic_ = traits.italic;
  weight_ = traits.weight;
}

bool GTTFontFileEntryNT::IsEqual(const GTTFontFileEntryNT& other) const {
  return GPointerKey::IsEqual(other) && familyName_.std() == other.familyName_.std() && italic_ == other.italic_ &&
         weight_ == other.weight_;
}

bool GTTFontFileEntryNT::Matches(const std::u16string& familyName, int32_t italic, uint16_t weight) const {
  return familyName == familyName_.std() && italic == italic_ && weight == weight_;
}

GTTFontFilePool* GTTFontFilePoolNT::CreateInstance() {
  if (GTTFontFilePool* existing = GetInstance()) return existing;
  return new (std::nothrow) GTTFontFilePoolNT;
}

GTTFontFile* GTTFontFilePoolNT::FindOrCreate(GFontSource source) {
  auto* pfo = static_cast<FONTOBJ*>(source);
  FontTraits traits;
  if (!TraitsOf(pfo, &traits)) return nullptr;
  GLockScope hold(PoolLock(), kFontFilePoolNTSource, kFontFilePoolNTAcquireLine, kFontFilePoolNTReleaseLine);
  Traits key{std::move(traits.family), traits.italic, traits.weight, traits.face};
  const auto found = byTraits_.find(key);
  if (found != byTraits_.end()) return CreateHandle(found->second);
  auto* file = new (std::nothrow) GTTFontFileNT(NextFileId());
  if (!file) return nullptr;
  std::unique_ptr<GPointerKey> entry(new (std::nothrow) GTTFontFileEntryNT(file, pfo));
  if (!entry) {
    delete file;
    return nullptr;
  }
  PlatformEntries().push_back(std::move(entry));
  traitsOf_[file] = key;
  byTraits_[std::move(key)] = file;
  GTTFontFile* handle = CreateHandle(file);
  if (!handle) {
    // Without a handle nothing holds the file: it goes with its entry.
    RemovePlatformEntry(file);
    delete file;
  }
  return handle;
}

void GTTFontFilePoolNT::RemovePlatformEntry(GTTFontFileImp* file) {
  const auto found = traitsOf_.find(file);
  if (found != traitsOf_.end()) {
    byTraits_.erase(found->second);
    traitsOf_.erase(found);
  }
  GTTFontFilePool::RemovePlatformEntry(file);
}

void GTTFontFilePoolNT::PlatformEntriesCleared() {
  byTraits_.clear();
  traitsOf_.clear();
}

size_t GTTFontFilePoolNT::TraitsHash::operator()(const Traits& traits) const {
  const size_t family = std::hash<std::u16string>()(traits.family);
  return family ^ (size_t(traits.weight) << 1) ^ (size_t(traits.italic) << 17) ^ (size_t(traits.face) << 19);
}
