// The font implementation: its fields, width look-ups with the default-character fallback,
// used codes, equality and persistence.
#include "engine/fonts/font_implementation.h"

#include "engine/core/byte_io.h"
#include "engine/fonts/font_download_record.h"
#include "engine/fonts/font_metrics.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/fonts/restore_owned.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/value_buffer.h"
#include "engine/services/osfactry.h"

#include <algorithm>
#include <vector>

namespace {

// The caller owns the result. Without a factory it is null, so each use of metrics_ has to allow
// for a font that has no metrics object.
GFontMetrics* NewMetrics() {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->CreateFontMetrics() : nullptr;
}

// Stores the value at the position when the buffer has room for it: the look-ups never write
// past the values the caller's buffer holds.
void PutWidth(GValueBuffer& widths, uint32_t position, int16_t value) {
  // With a count of 3, positions 0 to 2 are stored and position 3 is dropped without an error.
  if (widths.data && position < widths.count) widths.SignedWords()[position] = value;
}

// A buffer that refers to values it does not own gets its own copy before it is written; when
// no memory is left the caller's values are written.
void MakeWritable(GValueBuffer& widths) { (void)widths.MakePrivate(sizeof(int16_t)); }

}  // namespace

// A field left out here would let fonts that differ only in it pass as equal in
// GFontImp::IsEqualTo. faceId is compared although SaveFields does not write it, so a restored
// font matches its original only once SetFaceId has given the number back, unless that was the
// default.
bool GFontInfo::operator==(const GFontInfo& other) const {
  return resolution == other.resolution && xResolution == other.xResolution && ascent == other.ascent &&
         internalLeading == other.internalLeading && externalLeading == other.externalLeading &&
         italic == other.italic && underline == other.underline && strikeOut == other.strikeOut &&
         weight == other.weight && encoding == other.encoding && scaleX == other.scaleX && scaleY == other.scaleY &&
         height == other.height && fixedPitch == other.fixedPitch && family == other.family &&
         averageWidth == other.averageWidth && maxWidth == other.maxWidth && firstChar == other.firstChar &&
         lastChar == other.lastChar && defaultChar == other.defaultChar && breakChar == other.breakChar &&
         faceName == other.faceName && vertical == other.vertical && unitsPerEm == other.unitsPerEm &&
         faceId == other.faceId;
}

// A font id is drawn even for an object about to be restored; RestoreFields replaces it with the
// stored one when it runs to its end.
GFontImp::GFontImp() : fontId_(GFontDatabase::NextFontId()), metrics_(NewMetrics()) {}

// The handle count starts at 0, so the new object has no holder until a GFont takes it; until then
// its creator has to see to its deletion.
GFontImp::GFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec)
    : source_(source), fontId_(GFontDatabase::NextFontId()), metrics_(NewMetrics()) {
  info_.Assign(info);
  CopyFontInstanceSpec(spec_, spec);
}

// Metrics and download record are owned and may be null, which delete accepts. The source is only
// borrowed and is left alone.
GFontImp::~GFontImp() {
  delete metrics_;
  delete downloadRecord_;
}

// The count and the source are changed atomically rather than under a lock: every text line
// makes and drops handles, and a lock shared by the fonts of every job would have every thread
// that prints text queue on it.  The count is the one atomic that decides which handle deletes
// the implementation; the source is a single word stored whole.
void GFontImp::SetFontSource(GFontSource source) { __atomic_store_n(&source_, source, __ATOMIC_RELEASE); }

// The acquire pairs with the release stores in SetFontSource and DropHandle, so a thread that
// reads a source also sees what was written before it was stored.
GFontSource GFontImp::Source() const { return __atomic_load_n(&source_, __ATOMIC_ACQUIRE); }

// Relaxed order is enough for raising the count, since nothing is read or freed on the strength of
// the new value.
void GFontImp::AddHandle() { __atomic_fetch_add(&handleCount_, int16_t{1}, __ATOMIC_RELAXED); }

int16_t GFontImp::DropHandle() {
  // The answer comes from the atomic step itself, not from a second read, so two threads dropping
  // from 2 get 1 and 0 and just one of them deletes. The acquire-release order lets that one see
  // what the others wrote before they dropped their holds.
  const int16_t left = static_cast<int16_t>(__atomic_sub_fetch(&handleCount_, int16_t{1}, __ATOMIC_ACQ_REL));
  if (left > 0) __atomic_store_n(&source_, GFontSource{nullptr}, __ATOMIC_RELEASE);
  return left;
}

bool GFontImp::IsKindOf(RWClassID id) const { return id == GFontImpId || MPersistentObject::IsKindOf(id); }

// 1 means that a handle was saved and the implementation is still to be written, not that it has
// been; ClearSaved resets it after the write. The owner id is not used here.
void GFontImp::MarkDirty(uint32_t&) { saved_ = 1; }

void GFontImp::Adopt(GFontImp*) {}

void GFontImp::NextRevision() {
  // Without the test the unsigned number would wrap to 0 and the newest revision would look like
  // the oldest.
  if (revision_ != kLastRevision) ++revision_;
}

// The flag and the width are locals of the calling look-up, so the answer is reused within one
// call and asked afresh in the next, when the source may be another.
bool GFontImp::DefaultWidth(bool& known, int16_t& width) {
  if (known) return true;
  if (!metrics_ || !metrics_->GetCharWidth(Source(), info_.defaultChar, &width)) return false;
  known = true;
  return true;
}

int32_t GFontImp::GetCharWidths(const GTextString& text, GValueBuffer& widths) {
  MakeWritable(widths);
  bool defaultKnown = false;
  int16_t defaultWidth = 0;
  // A text of 10 codes with room for 6 gets six widths and still answers 1, so the result does not
  // report a short buffer.
  const uint32_t length = std::min<uint32_t>(text.GetLength(), widths.count);
  for (uint32_t i = 0; i < length; ++i) {
    int16_t width = 0;
    if (metrics_ && metrics_->GetCharWidth(Source(), text.GetCode(i), &width)) {
      PutWidth(widths, i, width);
      continue;
    }
    // The default is fetched at the first code the metrics cannot answer: five unknown codes cost
    // one default look-up, and a text of known codes costs none.
    if (!DefaultWidth(defaultKnown, defaultWidth)) return 0;
    PutWidth(widths, i, defaultWidth);
  }
  return 1;
}

// Codes outside firstChar to lastChar get the default width; those inside are asked for in one
// block, or singly if the block call fails. With a font covering 32 to 255 and a request for 30 to
// 260, positions 0 and 1 are default, 2 to 225 come from the metrics, and 226 to 230 are default
// again.
int32_t GFontImp::GetCharWidthRange(uint16_t first, uint16_t last, GValueBuffer& widths) {
  // This has to come before a pointer into the buffer is taken below, since a private copy lies at
  // another address.
  MakeWritable(widths);
  // A reversed range counts as empty: success, with no width written or asked for.
  if (last < first) return 1;
  bool defaultKnown = false;
  int16_t defaultWidth = 0;
  // Widened to 32 bits so that lastChar + 1 can reach 65536 instead of wrapping to 0; the loops
  // count in 32 bits too, so they end even when last is 65535.
  const uint32_t firstChar = info_.firstChar;
  const uint32_t lastChar = info_.lastChar;
  uint32_t rangeStart = first;
  uint32_t rangeEnd = last;
  if (first < firstChar || last > lastChar) {
    if (!DefaultWidth(defaultKnown, defaultWidth)) return 0;
    if (last < firstChar) {
      for (uint32_t code = first; code <= last; ++code) PutWidth(widths, code - first, defaultWidth);
      return 1;
    }
    if (first < firstChar) {
      for (uint32_t code = first; code < firstChar; ++code) PutWidth(widths, code - first, defaultWidth);
      rangeStart = firstChar;
    }
    if (last > lastChar) {
      // The maximum covers a range wholly above the font. With lastChar 255 and codes 300 to 310,
      // the loop starts at 300 and not 256, which would make code - first wrap; rangeEnd then
      // becomes 255, below rangeStart, and no block is asked for.
      for (uint32_t code = std::max<uint32_t>(first, lastChar + 1); code <= last; ++code) {
        PutWidth(widths, code - first, defaultWidth);
      }
      rangeEnd = lastChar;
    }
  }
  // Only what the buffer holds is asked for.
  if (!widths.data || widths.count == 0) return 1;
  // With first 65 and room for 10 values, the last code asked for is 74. The count must not be 0
  // here, or the subtraction would go below first; the line before sees to that.
  rangeEnd = std::min<uint32_t>(rangeEnd, first + widths.count - 1);
  // Empty when the request lies above lastChar, or when the buffer ends before firstChar is
  // reached.
  if (rangeStart > rangeEnd) return 1;
  // The block call writes through this pointer without PutWidth's check, so the clamp above is
  // what keeps it inside the buffer.
  int16_t* at = widths.SignedWords() + (rangeStart - first);
  if (metrics_ &&
      metrics_->GetCharWidthRange(Source(), static_cast<uint16_t>(rangeStart), static_cast<uint16_t>(rangeEnd), at)) {
    return 1;
  }
  // The default is required before the single look-ups begin, so without it the answer is 0 even
  // if the codes themselves are known; GetCharWidths asks for it only at a miss.
  if (!DefaultWidth(defaultKnown, defaultWidth)) return 0;
  for (uint32_t code = rangeStart; code <= rangeEnd; ++code) {
    int16_t width = 0;
    const bool found = metrics_ && metrics_->GetCharWidth(Source(), static_cast<uint16_t>(code), &width);
    PutWidth(widths, code - first, found ? width : defaultWidth);
  }
  return 1;
}

int32_t GFontImp::GetUnderlineMetrics(int16_t& position, int16_t& thickness) {
  if (!metrics_) return 0;
  // The metrics object is given the sum of height and internal leading: 40 and 8 make 48. The
  // addition is done in int, hence the cast back.
  const int16_t cellHeight = static_cast<int16_t>(info_.height + info_.internalLeading);
  return metrics_->GetUnderlineMetrics(Source(), cellHeight, &position, &thickness);
}

int32_t GFontImp::GetStrikeoutMetrics(int16_t& position, int16_t& thickness) {
  if (!metrics_) return 0;
  const int16_t cellHeight = static_cast<int16_t>(info_.height + info_.internalLeading);
  return metrics_->GetStrikeoutMetrics(Source(), cellHeight, &position, &thickness);
}

void GFontImp::SetDownloadRecord(GFontDownloadRecord* record) {
  // Setting the record already held must not delete it, as the pointer is kept on the next line.
  // Null simply drops the old record.
  if (record != downloadRecord_) delete downloadRecord_;
  downloadRecord_ = record;
}

GFontDownloadRecord* GFontImp::TakeDownloadRecord() {
  GFontDownloadRecord* record = downloadRecord_;
  // If the pointer stayed, the destructor or the next SetDownloadRecord would delete a record that
  // now belongs to the caller.
  downloadRecord_ = nullptr;
  return record;
}

// Only collects codes; no glyph is prepared until PrepareUsedCodes walks them.
uint16_t GFontImp::AddUsedCodes(const GTextString& text) {
  const uint16_t length = text.GetLength();
  for (uint32_t i = 0; i < length; ++i) usedCodes_.Add(text.GetCode(i));
  return length;
}

// Static because ForEach takes a plain function and an untyped context. The cast is right only
// while PrepareUsedCodes passes this as a GFontImp pointer; PrepareGlyph is virtual, so the
// derived font does the work.
int GFontImp::PrepareUsedCode(uint32_t code, void* font) {
  GFontImp* self = static_cast<GFontImp*>(font);
  return self->PrepareGlyph(static_cast<uint16_t>(code), self->GetEncoding());
}

int32_t GFontImp::PrepareUsedCodes() {
  if (!usedCodes_.ForEach(&GFontImp::PrepareUsedCode, this)) return 0;
  return IsReady();
}

// The tests here leave out font id, revision, used codes and download record, so two separate
// realisations of one font can be equal.
bool GFontImp::IsEqualTo(const MPersistentObject* other) const {
  if (!MPersistentObject::IsEqualTo(other)) return false;
  const GFontImp* font = DynCast<GFontImp>(other);
  if (!font) return false;
  const GFontInstanceSpec& a = spec_;
  const GFontInstanceSpec& b = font->spec_;
  // Render flags and orientation say how the font is used, not what it is.
  if (info_ != font->info_ || a.escapement != b.escapement || a.baselineAngle != b.baselineAngle ||
      a.weight != b.weight || a.italic != b.italic || a.underline != b.underline || a.strikeOut != b.strikeOut ||
      a.outlineEncoding != b.outlineEncoding || a.glyphOptions != b.glyphOptions) {
    return false;
  }
  // This also covers two fonts that both lack metrics; after it, a null on one side only means
  // unequal.
  if (metrics_ == font->metrics_) return true;
  return metrics_ && font->metrics_ && metrics_->IsEqualTo(font->metrics_);
}

// The fixed fields, the face name's length word and the metrics reference are counted here; the
// stored size of the nil reference (6) makes a font without metrics come to 124 plus its name.
RWspace GFontImp::binaryStoreSize() const {
  // The 118 is kept by hand and has to follow SaveFields: one more 32-bit field there makes it 122
  // here.
  return MPersistentObject::binaryStoreSize() + 118 + info_.faceName.length() + rwStoreSize(metrics_);
}

// One body serves stream and file, so both have the same layout. RestoreFields must read in
// exactly this order, and a changed layout needs a new kVersion. Source, handle count, download
// record, used codes, font number and face-sent state are not stored.
template <class Stream>
void GFontImp::SaveFields(Stream& stream) const {
  stream << uint32_t(kVersion);
  stream << info_.resolution << info_.xResolution << info_.ascent << info_.internalLeading << info_.externalLeading;
  stream << info_.italic << info_.underline << info_.strikeOut;
  stream << info_.weight << info_.encoding;
  stream << info_.scaleX << info_.scaleY;
  stream << info_.height << info_.fixedPitch << info_.family << info_.averageWidth << info_.maxWidth;
  stream << info_.firstChar << info_.lastChar << info_.defaultChar << info_.breakChar;
  const uint32_t nameLength = static_cast<uint32_t>(info_.faceName.length());
  stream << nameLength;
  WriteByteRun(stream, reinterpret_cast<const uint8_t*>(info_.faceName.data()), nameLength);
  stream << info_.vertical << info_.unitsPerEm;
  // Angles keep their whole degrees only.
  stream << spec_.escapement.GetDegrees().ToLong() << spec_.baselineAngle.GetDegrees().ToLong();
  stream << spec_.weight << spec_.italic << spec_.underline << spec_.strikeOut << spec_.renderFlags;
  stream << spec_.orientation.GetDegrees().ToLong();
  stream << spec_.outlineEncoding << spec_.glyphOptions;
  rwSaveObject(stream, metrics_);
  stream << fontId_ << revision_;
}

template <class Stream>
void GFontImp::RestoreFields(Stream& stream) {
  uint32_t version = 0;
  stream >> version;
  // Another version leaves the constructor's empty records, new id and metrics object in place and
  // the rest of the stored fields unread.
  if (version != static_cast<uint32_t>(kVersion)) return;
  stream >> info_.resolution >> info_.xResolution >> info_.ascent >> info_.internalLeading >> info_.externalLeading;
  stream >> info_.italic >> info_.underline >> info_.strikeOut;
  stream >> info_.weight >> info_.encoding;
  stream >> info_.scaleX >> info_.scaleY;
  stream >> info_.height >> info_.fixedPitch >> info_.family >> info_.averageWidth >> info_.maxWidth;
  stream >> info_.firstChar >> info_.lastChar >> info_.defaultChar >> info_.breakChar;
  uint32_t nameLength = 0;
  stream >> nameLength;
  std::vector<uint8_t> name;
  // A failed name read ends the restore halfway: the numbers read so far stay in info_, while the
  // name, metrics, id and revision remain as they were.
  if (!ReadByteRun(stream, nameLength, name)) return;
  info_.faceName = RWCString(reinterpret_cast<const char*>(name.data()), name.size());
  stream >> info_.vertical >> info_.unitsPerEm;
  int32_t escapement = 0;
  int32_t baselineAngle = 0;
  int32_t orientation = 0;
  stream >> escapement >> baselineAngle;
  stream >> spec_.weight >> spec_.italic >> spec_.underline >> spec_.strikeOut >> spec_.renderFlags;
  stream >> orientation;
  stream >> spec_.outlineEncoding >> spec_.glyphOptions;
  // The stored whole numbers are rebuilt through GReal, so a font whose escapement had a fraction
  // can compare unequal to its restored copy.
  spec_.escapement = GReal(escapement);
  spec_.baselineAngle = GReal(baselineAngle);
  spec_.orientation = GReal(orientation);
  // Checked before the metrics are touched, so a failed read does not cost the object the metrics
  // it already has.
  if (rwFailed(stream)) return;
  GFontMetrics* metrics = RestoreOwnedObject<GFontMetrics>(stream);
  // The metrics object made by the constructor would leak without this. A null result replaces it
  // too, and the look-ups test for that.
  delete metrics_;
  metrics_ = metrics;
  // The stored id takes the place of the one drawn at construction, because saved handles name
  // their implementation by font id and revision.
  stream >> fontId_ >> revision_;
  // The stored form carries no source, so one set before the restore must not linger; the next
  // user has to set its own.
  SetFontSource(nullptr);
}

// The base class's part goes first, and restoreGuts reads it first in turn; swapping one side
// alone would shift every field after it.
void GFontImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GFontImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GFontImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GFontImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
