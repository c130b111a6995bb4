// TrueType fonts: the file from the pool, the TrueType questions forwarded to it, glyph
// preparation that tries every code, decoration metrics, equality and persistence.
#include "engine/fonts/truetype_font.h"

#include "engine/fonts/bitmap_font_manager.h"
#include "engine/fonts/restore_owned.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

RWCollectable* CreateTTFontImp() { return new GTTFontImp; }
RWClassRegistration ttFontImpRegistration(CreateTTFontImp, GTTFontImpId, "GTTFontImp");

// The codes a single-byte font is prepared for.
constexpr uint16_t kFirstPreparedCode = 32;
constexpr uint16_t kLastPreparedCode = 255;
// The mode bits that ask a TrueType font for its glyph images and for its glyphs.
constexpr int32_t kPrepareImages = 1;
constexpr int32_t kPrepareOutlines = 2;
// Codes above these are kept out of the preparation memo, which stays a few kilobytes a font.
constexpr uint16_t kMemoCodes = 0x1000;

uint64_t NextMemoGeneration() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

GTTFontFile* FileOf(GFontSource source) {
  GTTFontFilePool* pool = GTTFontFilePool::GetInstance();
  return pool ? pool->FindOrCreate(source) : nullptr;
}

}  // namespace

TRV_DEFINE_CLASS(GTTFont, GBitmapFont);

GTTFontImp::GTTFontImp() = default;

GTTFontImp::GTTFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec)
    : GBitmapFontImp(source, info, spec), file_(FileOf(source)) {}

GTTFontImp::~GTTFontImp() { delete file_; }

RWCollectable* GTTFontImp::newSpecies() const { return new GTTFontImp; }

RWCollectable* GTTFontImp::copy() const {
  GTTFontImp* copy = new GTTFontImp;
  copy->MPersistentObject::operator=(*this);
  return copy;
}

RWClassID GTTFontImp::isA() const { return GTTFontImpId; }

bool GTTFontImp::IsKindOf(RWClassID id) const { return id == GTTFontImpId || GBitmapFontImp::IsKindOf(id); }

// A font whose "loca" cannot place its glyphs is as unusable for a download as one missing a
// table: it goes as glyph images, which the engine renders from the font as it can.
int32_t GTTFontImp::IsValid() const {
  if (!file_ || !file_->IsValid(GetFontSource())) return 0;
  return file_->HasUsableLoca(GetFontSource()) ? 1 : 0;
}

void GTTFontImp::MarkDirty(uint32_t& ownerId) {
  GFontImp::MarkDirty(ownerId);
  if (file_) file_->MarkUsedBy(ownerId);
}

int32_t GTTFontImp::GetUnderlineMetrics(int16_t& position, int16_t& thickness) {
  if (!file_) return 0;
  return file_->GetUnderlineMetrics(GetFontSource(), GetHeight(), &position, &thickness);
}

int32_t GTTFontImp::GetStrikeoutMetrics(int16_t& position, int16_t& thickness) {
  position = GetAscent();
  if (!file_) return 0;
  return file_->GetStrikeoutMetrics(GetFontSource(), GetHeight(), &position, &thickness);
}

int32_t GTTFontImp::IsReady() const {
  return file_ ? file_->Preload(GetFontSource(), static_cast<uint32_t>(GetEncoding())) : 0;
}

int32_t GTTFontImp::PrepareGlyph(uint16_t code, int32_t encoding) {
  if (!file_) return 0;
  std::vector<uint8_t>& prepared = MemoFor(encoding).prepared;
  const uint32_t byte = code / 8u;
  const uint8_t bit = static_cast<uint8_t>(1u << (code % 8u));
  if (byte < prepared.size() && (prepared[byte] & bit)) return 1;
  GGlyphPrepareRequest request;
  request.source = GetFontSource();
  request.glyph = GlyphToPrepare(code, encoding);
  request.code = code;
  // Any encoding but 0 asks for the outline as well.
  request.outline = encoding;
  request.encoding = static_cast<uint32_t>(GetInstanceSpec().outlineEncoding);
  // The file only reads the description, and reads it during the call: no copy is made.
  request.fontInfo = &GetInfo();
  const int result = file_->PrepareGlyph(request);
  if (result && code < kMemoCodes) {
    if (byte >= prepared.size()) prepared.resize(byte + 1u, 0);
    prepared[byte] = static_cast<uint8_t>(prepared[byte] | bit);
  }
  return result;
}

GTTFontImp::GlyphMemo& GTTFontImp::MemoFor(int32_t encoding) { return Kept(glyphMemo_, encoding); }

GTTFontImp::GlyphMemo& GTTFontImp::Kept(GlyphMemo& memo, int32_t encoding) {
  const GFontSource source = GetFontSource();
  const int32_t vertical = IsVertical();
  const GTTFontFileImp* file = file_ ? file_->GetFile() : nullptr;
  const uint32_t losses = file ? file->GetGlyphLosses() : 0;
  if (memo.file != file_ || memo.source != source || memo.vertical != vertical || memo.encoding != encoding ||
      memo.glyphLosses != losses) {
    memo.file = file_;
    memo.source = source;
    memo.vertical = vertical;
    memo.encoding = encoding;
    memo.glyphLosses = losses;
    memo.generation = NextMemoGeneration();
    memo.glyphs.clear();
    memo.prepared.clear();
    memo.highGlyphs.clear();
  }
  return memo;
}

uint16_t GTTFontImp::GlyphToPrepare(uint16_t code, int32_t encoding) {
  std::vector<uint16_t>& glyphs = MemoFor(encoding).glyphs;
  if (code < glyphs.size() && glyphs[code] != 0) return glyphs[code];
  const uint16_t glyph = MapCodeToGlyph(code, static_cast<uint32_t>(encoding));
  // No glyph (or a look-up that failed) is asked again the next time.
  if (glyph == 0 || code >= kMemoCodes) return glyph;
  if (code >= glyphs.size()) glyphs.resize(code + 1u, 0);
  glyphs[code] = glyph;
  return glyph;
}

int32_t GTTFontImp::PrepareCodes(int32_t mode, int32_t encoding) {
  if (!(mode & kPrepareOutlines)) return 1;
  int32_t all = 1;
  for (uint16_t code = kFirstPreparedCode; code <= kLastPreparedCode; ++code) {
    if (!PrepareGlyph(code, encoding)) all = 0;
  }
  return all;
}

int32_t GTTFontImp::PrepareText(const GTextString& text, int32_t mode) {
  if (!(mode & (kPrepareOutlines | kPrepareImages))) return 1;
  int32_t all = 1;
  const uint16_t length = text.GetLength();
  // Text drawn by glyph handles (characters beyond the font's code page, such as those past the
  // BMP) names glyphs, not characters: mapped through the font's own encoding they would prepare
  // other glyphs, and a held page played back later would lack the data of those it draws.
  const int32_t encoding = text.GetEncoding() == GEncoding::kGlyphIndex ? GEncoding::kGlyphIndex : GetEncoding();
  // Every text is prepared again when a page holding it is written to a page file, and a job's
  // texts repeat the same letters: a code whose preparation is done is passed over while nothing
  // it relied on changed.  The preparation memo is asked once here and again after each code
  // that did work, since preparing a glyph may make the file's cache drop others.
  TextMemo& memo = textMemo_;
  const auto keep = [&](uint64_t generation) {
    GBitmapFontManager* manager = GetManager();
    const uint64_t stamp = manager ? manager->GetStamp() : 0;
    if (memo.generation == generation && memo.managerStamp == stamp && memo.mode == mode &&
        memo.textEncoding == text.GetEncoding()) {
      return;
    }
    memo.generation = generation;
    memo.managerStamp = stamp;
    memo.mode = mode;
    memo.textEncoding = text.GetEncoding();
    memo.done.clear();
  };
  keep(MemoFor(encoding).generation);
  const uint8_t* heldBytes = text.HeldBytes();
  const uint16_t* heldWords = text.HeldWords();
  // Most texts of a job hold only letters done before: passed over here, in a loop that asks
  // nothing of the font, the memo or the text per code.  The walk below starts at the first code
  // that is not done.
  uint32_t first = 0;
  {
    const uint8_t* done = memo.done.data();
    const size_t doneBytes = memo.done.size();
    const auto isDone = [&](uint32_t code) {
      return code < kMemoCodes && code / 8u < doneBytes && (done[code / 8u] & (1u << (code % 8u))) != 0;
    };
    if (heldBytes) {
      while (first < length && isDone(heldBytes[first])) ++first;
    } else if (heldWords) {
      while (first < length && isDone(heldWords[first])) ++first;
    }
  }
  // Codes past the memo (East Asian text), and codes that failed, are each tried once in this
  // text: one bit per code, made at the first such code.
  std::vector<uint8_t> tried;
  for (uint32_t i = first; i < length; ++i) {
    const uint16_t code = heldBytes ? heldBytes[i] : heldWords ? heldWords[i] : text.GetCode(i);
    const uint32_t byte = code / 8u;
    const uint8_t bit = static_cast<uint8_t>(1u << (code % 8u));
    if (code < kMemoCodes && byte < memo.done.size() && (memo.done[byte] & bit)) continue;
    if (!tried.empty() && (tried[byte] & bit)) continue;
    const bool outline = !(mode & kPrepareOutlines) || PrepareGlyph(code, encoding);
    if (!outline) all = 0;
    // Images are kept by glyph index, which is how a generator asks for them.
    bool imaged = true;
    if (mode & kPrepareImages) {
      const uint16_t glyph = text.GetEncoding() == GEncoding::kGlyphIndex
                                 ? code
                                 : MapCodeToGlyph(code, static_cast<uint32_t>(text.GetEncoding()));
      // An image the cache holds is not asked for again (the manager would copy it out only to
      // drop it).
      GGlyphBitmapPlacement placement;
      GBitmapFontManager* manager = GetManager();
      if (!manager || !manager->GetCachedPlacement(glyph, &placement)) {
        (void)GBitmapFontImp::PrepareGlyph(glyph, text.GetEncoding());  // answers 1
        imaged = !manager || manager->GetCachedPlacement(glyph, &placement);
      }
    }
    keep(MemoFor(encoding).generation);
    // A code that failed, or whose image could not be had, is tried again in the next text.
    if (outline && imaged && code < kMemoCodes) {
      if (byte >= memo.done.size()) memo.done.resize(byte + 1u, 0);
      memo.done[byte] = static_cast<uint8_t>(memo.done[byte] | bit);
    } else {
      if (tried.empty()) tried.assign(0x10000u / 8u, 0);
      tried[byte] = static_cast<uint8_t>(tried[byte] | bit);
    }
  }
  return all;
}

uint32_t GTTFontImp::GetTable(uint32_t index, int32_t cache, GByteBuffer** out) {
  if (out) *out = nullptr;
  return file_ ? file_->GetTable(GetFontSource(), index, cache, out) : 0;
}

uint32_t GTTFontImp::ReadTableBytes(uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                                    uint32_t length) {
  return file_ ? file_->ReadTableBytes(GetFontSource(), index, offset, cache, destination, length) : 0;
}

uint32_t GTTFontImp::GetGlyphData(int32_t cache, uint16_t glyph, GByteBuffer** out) {
  if (out) *out = nullptr;
  return file_ ? file_->GetGlyphData(GetFontSource(), cache, glyph, out) : 0;
}

uint32_t GTTFontImp::GetGlyphOutline(int32_t cache, uint16_t glyph, uint16_t code, GByteBuffer** out, int32_t first,
                                     int32_t second, GFontInfo info) {
  if (out) *out = nullptr;
  if (!file_) return 0;
  GGlyphOutlineRequest request;
  request.source = GetFontSource();
  request.cache = cache;
  request.glyph = glyph;
  request.code = code;
  request.outline = out;
  request.first = first;
  request.second = second;
  request.fontInfo = &info;
  return file_->GetGlyphOutline(request);
}

uint32_t GTTFontImp::GetGlyphOutlineSize(uint16_t glyph, uint16_t code, int32_t value, GFontInfo info) {
  if (!file_) return 0;
  GGlyphOutlineRequest request;
  request.source = GetFontSource();
  request.glyph = glyph;
  request.code = code;
  request.first = value;
  request.fontInfo = &info;
  return file_->GetGlyphOutlineSize(request);
}

uint32_t GTTFontImp::GetGlyphOffset(uint16_t glyph) {
  return file_ ? file_->GetGlyphOffset(GetFontSource(), glyph) : 0;
}

uint32_t GTTFontImp::GetFontBox(int16_t box[4]) { return file_ ? file_->GetFontBox(GetFontSource(), box) : 0; }

uint16_t GTTFontImp::MapCodeToGlyph(uint16_t code, uint32_t encoding) {
  if (!file_) return 0;
  // The font's file is shared by every job that prints the face and locked for each question:
  // asked once for each code, the generators' lookups for every letter of every line take no
  // lock that jobs on other threads wait on.
  GlyphMemo& memo = Kept(lookupMemo_, static_cast<int32_t>(encoding));
  if (code < kMemoCodes && code < memo.glyphs.size() && memo.glyphs[code] != 0) return memo.glyphs[code];
  if (code >= kMemoCodes) {
    const auto at = memo.highGlyphs.find(code);
    if (at != memo.highGlyphs.end()) return at->second;
  }
  const uint16_t glyph = file_->MapCodeToGlyph(GetFontSource(), IsVertical(), code, encoding);
  // No glyph (or a look-up that failed) is asked again the next time.
  if (glyph == 0) return glyph;
  if (code >= kMemoCodes) {
    memo.highGlyphs.emplace(code, glyph);
  } else {
    if (code >= memo.glyphs.size()) memo.glyphs.resize(code + 1u, 0);
    memo.glyphs[code] = glyph;
  }
  return glyph;
}

int32_t GTTFontImp::GetGlyphCount(uint16_t* count) { return file_ ? file_->GetGlyphCount(GetFontSource(), count) : 0; }

int32_t GTTFontImp::GetTypoDescender(int16_t* descender) {
  return file_ ? file_->GetTypoDescender(GetFontSource(), descender) : 0;
}

int32_t GTTFontImp::GetHorizontalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return file_ ? file_->GetHorizontalMetrics(GetFontSource(), glyph, advance, sideBearing) : 0;
}

int32_t GTTFontImp::GetVerticalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return file_ ? file_->GetVerticalMetrics(GetFontSource(), glyph, advance, sideBearing) : 0;
}

uint32_t GTTFontImp::GetTableSize(uint32_t index) { return file_ ? file_->GetTableSize(GetFontSource(), index) : 0; }

void GTTFontImp::HoldType42Tables(int32_t wholeFont) {
  // Without its source (a font read back from a page file) the font has nothing to read, and the
  // file would take the tables it could not read for tables the font lacks.
  if (file_ && GetFontSource()) file_->HoldType42Tables(GetFontSource(), wholeFont);
}

int32_t GTTFontImp::GetTableChecksum(uint32_t index, uint32_t* checksum) {
  if (checksum) *checksum = 0;
  return file_ ? file_->GetTableChecksum(GetFontSource(), index, checksum) : 0;
}

bool GTTFontImp::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GBitmapFontImp::IsEqualTo(other)) return false;
  const GTTFontFile* file = static_cast<const GTTFontImp*>(other)->file_;
  if (file_ == file) return true;
  return file_ && file && file_->IsEqualTo(file);
}

// A face's number goes with the font when the platform gave one: two faces of one family and
// style (a condensed face beside the regular one) are two fonts on the printer, also after the
// font came back from a held page.  A font without one keeps the first stored form.
RWspace GTTFontImp::binaryStoreSize() const {
  return GBitmapFontImp::binaryStoreSize() + 4 + (GetInfo().faceId != 0 ? 4 : 0) + rwStoreSize(file_);
}

template <class Stream>
void GTTFontImp::SaveFields(Stream& stream) const {
  const uint32_t faceId = GetInfo().faceId;
  stream << (faceId != 0 ? kVersionWithFace : kVersion);
  rwSaveObject(stream, file_);
  if (faceId != 0) stream << faceId;
}

template <class Stream>
void GTTFontImp::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  const bool known = !rwFailed(stream) && (version == kVersion || version == kVersionWithFace);
  // The handle finds its file in the pool by id and revision; one the pool no longer holds
  // leaves a handle without a file, and every TrueType question then answers 0.
  GTTFontFile* file = known ? RestoreOwnedObject<GTTFontFile>(stream) : nullptr;
  delete file_;
  file_ = file;
  uint32_t faceId = 0;
  if (known && version == kVersionWithFace && !rwFailed(stream)) {
    stream >> faceId;
    if (rwFailed(stream)) faceId = 0;
  }
  SetFaceId(faceId);
  // A new handle may sit where the old one was: what was looked up through the old one goes.
  glyphMemo_ = GlyphMemo();
  lookupMemo_ = GlyphMemo();
  textMemo_ = TextMemo();
}

void GTTFontImp::saveGuts(RWvostream& stream) const {
  GBitmapFontImp::saveGuts(stream);
  SaveFields(stream);
}

void GTTFontImp::saveGuts(RWFile& file) const {
  GBitmapFontImp::saveGuts(file);
  SaveFields(file);
}

void GTTFontImp::restoreGuts(RWvistream& stream) {
  GBitmapFontImp::restoreGuts(stream);
  RestoreFields(stream);
}

void GTTFontImp::restoreGuts(RWFile& file) {
  GBitmapFontImp::restoreGuts(file);
  RestoreFields(file);
}

GTTFont::GTTFont(const GFontConstructionRecord& record)
    : GBitmapFont(new (std::nothrow) GTTFontImp(record.fontSource, record.info, record.spec), record.device) {}

GTTFontImp* GTTFont::TrueType() const { return DynCast<GTTFontImp>(GetImplementation()); }

uint32_t GTTFont::GetTable(uint32_t index, int32_t cache, GByteBuffer** out) {
  if (out) *out = nullptr;
  GTTFontImp* font = TrueType();
  return font ? font->GetTable(index, cache, out) : 0;
}

uint32_t GTTFont::ReadTableBytes(uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                                 uint32_t length) {
  GTTFontImp* font = TrueType();
  return font ? font->ReadTableBytes(index, offset, cache, destination, length) : 0;
}

uint32_t GTTFont::GetGlyphData(int32_t cache, uint16_t glyph, GByteBuffer** out) {
  if (out) *out = nullptr;
  GTTFontImp* font = TrueType();
  return font ? font->GetGlyphData(cache, glyph, out) : 0;
}

uint32_t GTTFont::GetGlyphOutline(int32_t cache, uint16_t glyph, uint16_t code, GByteBuffer** out, int32_t first,
                                  int32_t second, GFontInfo info) {
  if (out) *out = nullptr;
  GTTFontImp* font = TrueType();
  return font ? font->GetGlyphOutline(cache, glyph, code, out, first, second, info) : 0;
}

uint32_t GTTFont::GetGlyphOutlineSize(uint16_t glyph, uint16_t code, int32_t value, GFontInfo info) {
  GTTFontImp* font = TrueType();
  return font ? font->GetGlyphOutlineSize(glyph, code, value, info) : 0;
}

uint32_t GTTFont::GetGlyphOffset(uint16_t glyph) {
  GTTFontImp* font = TrueType();
  return font ? font->GetGlyphOffset(glyph) : 0;
}

uint32_t GTTFont::GetFontBox(int16_t box[4]) {
  GTTFontImp* font = TrueType();
  return font ? font->GetFontBox(box) : 0;
}

uint16_t GTTFont::MapCodeToGlyph(uint16_t code, uint32_t encoding) {
  GTTFontImp* font = TrueType();
  return font ? font->MapCodeToGlyph(code, encoding) : 0;
}

int32_t GTTFont::GetGlyphCount(uint16_t* count) {
  GTTFontImp* font = TrueType();
  return font ? font->GetGlyphCount(count) : 0;
}

int32_t GTTFont::GetTypoDescender(int16_t* descender) {
  GTTFontImp* font = TrueType();
  return font ? font->GetTypoDescender(descender) : 0;
}

int32_t GTTFont::GetHorizontalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  GTTFontImp* font = TrueType();
  return font ? font->GetHorizontalMetrics(glyph, advance, sideBearing) : 0;
}

int32_t GTTFont::GetVerticalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  GTTFontImp* font = TrueType();
  return font ? font->GetVerticalMetrics(glyph, advance, sideBearing) : 0;
}

uint32_t GTTFont::GetTableSize(uint32_t index) {
  GTTFontImp* font = TrueType();
  return font ? font->GetTableSize(index) : 0;
}

void GTTFont::HoldType42Tables(int32_t wholeFont) {
  if (GTTFontImp* font = TrueType()) font->HoldType42Tables(wholeFont);
}

int32_t GTTFont::GetTableChecksum(uint32_t index, uint32_t* checksum) {
  if (checksum) *checksum = 0;
  GTTFontImp* font = TrueType();
  return font ? font->GetTableChecksum(index, checksum) : 0;
}

RWspace GTTFont::binaryStoreSize() const { return GBitmapFont::binaryStoreSize() + 4; }

void GTTFont::saveGuts(RWvostream& stream) const {
  GBitmapFont::saveGuts(stream);
  stream << kVersion;
}

void GTTFont::saveGuts(RWFile& file) const {
  GBitmapFont::saveGuts(file);
  file << kVersion;
}

void GTTFont::restoreGuts(RWvistream& stream) {
  GBitmapFont::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GTTFont::restoreGuts(RWFile& file) {
  GBitmapFont::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
