// TrueType font files: tables through the table cache, remembered values, glyph programs
// through "loca", metrics, the lock, equality and persistence.
#include "engine/fonts/ttftfile.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/restore_owned.h"
#include "engine/fonts/table_cache.h"
#include "engine/services/lock.h"
#include "engine/services/osfactry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// Reads TrueType tables from the font source passed to each call and keeps what it learns, so that
// later calls can do without the source. Header values go through ReadTable16 and ReadTableBytes,
// which look in the table cache first; a glyph program is found by its "loca" range and then read
// out of "glyf". Remembered values, tables and glyph programs together form the saved state, and a
// change counter tells whether the bytes made from it last time still hold. The reading methods do
// not call Lock themselves.
TRV_DEFINE_ABSTRACT(GTTFontFileImp, MPersistentObject);

namespace {

// The position of a tag is its table's index in GTTTable, so the two orders must change together.
// Tags are four characters long, which is why "cvt " ends in a space.
constexpr uint32_t kTags[GTTTable::kCount] = {
    TrueTypeTag("cmap"), TrueTypeTag("head"), TrueTypeTag("glyf"), TrueTypeTag("loca"), TrueTypeTag("maxp"),
    TrueTypeTag("mort"), TrueTypeTag("name"), TrueTypeTag("OS/2"), TrueTypeTag("post"), TrueTypeTag("cvt "),
    TrueTypeTag("edt0"), TrueTypeTag("edt1"), TrueTypeTag("cryp"), TrueTypeTag("fpgm"), TrueTypeTag("gdir"),
    TrueTypeTag("hdmx"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"), TrueTypeTag("vhea"), TrueTypeTag("vmtx"),
    TrueTypeTag("kern"), TrueTypeTag("LTSH"), TrueTypeTag("GSUB"), TrueTypeTag("prep"), TrueTypeTag("PCLT"),
};

// The tables a font must have, in the order they are tested.
constexpr uint32_t kRequiredTables[] = {GTTTable::kCmap, GTTTable::kGlyf, GTTTable::kHead, GTTTable::kHhea,
                                        GTTTable::kHmtx, GTTTable::kLoca, GTTTable::kMaxp, GTTTable::kName,
                                        GTTTable::kPost, GTTTable::kOs2};

// Offsets of the values read from the tables.
constexpr uint32_t kHeadFontBox = 36;
constexpr uint32_t kHeadIndexToLocFormat = 50;
constexpr uint32_t kMaxpNumGlyphs = 4;
constexpr uint32_t kOs2TypoDescender = 70;
// The count sits at the same offset in "hhea" and "vhea", which lets Metrics serve both
// directions.
constexpr uint32_t kMetricHeaderCount = 34;  // numberOfHMetrics, numOfLongVerMetrics

// Keeps the owner list free of duplicates, so an owner added twice is gone after one removal.
void AddOwner(std::vector<uint32_t>& owners, uint32_t owner) {
  if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
}

void RemoveOwner(std::vector<uint32_t>& owners, uint32_t owner) {
  owners.erase(std::remove(owners.begin(), owners.end(), owner), owners.end());
}

}  // namespace

// An index out of range gives tag 0 instead of reading past the array.
uint32_t TableTagOf(uint32_t index) { return index < GTTTable::kCount ? kTags[index] : 0; }

bool GReservedGroup::operator==(const GReservedGroup& other) const {
  return flag == other.flag && std::equal(values, values + 3, other.values);
}

// Without an OS-services factory no lock is created here.
GTTFontFileImp::GTTFontFileImp(uint32_t fileId) : fileId_(fileId) {
  if (GOSFactory* factory = GOSFactory::Instance()) factory->CreateLockOnce(lock_);
}

GTTFontFileImp::~GTTFontFileImp() {
  delete tableCache_;
  delete glyphCache_;
  delete lock_;
}

// The flag is set only once the lock has been acquired, and Unlock clears it before releasing;
// cleared afterwards, it could wipe out the mark of the next holder.
void GTTFontFileImp::Lock() {
  AcquireReporting(lock_, kFontFileSource, kFontFileAcquireLine);
  locked_ = 1;
}

void GTTFontFileImp::Unlock() {
  locked_ = 0;
  ReleaseReporting(lock_, kFontFileSource, kFontFileReleaseLine);
}

// Moves the other file's cached tables and glyph programs into this one and copies its remembered
// values over this file's, unknown ones included. File id, revision and owners are not touched;
// AddOwnersOf merges the owners. Assigning a file to itself must stop at once, since it would take
// the caches from itself.
void GTTFontFileImp::AssignFrom(GTTFontFileImp& other) {
  if (&other == this) return;
  // Both saved forms change: this file gains entries, the other loses them.
  ++changes_;
  ++other.changes_;
  // The other file gives its tables away, and this one takes its summary of "glyf".
  type42Held_.store(0, std::memory_order_release);
  other.type42Held_.store(0, std::memory_order_release);
  if (other.tableCache_) {
    if (!tableCache_) tableCache_ = new (std::nothrow) GTTTableCache;
    if (tableCache_) tableCache_->TakeFrom(*other.tableCache_);
  }
  if (other.glyphCache_) {
    // The other file is about to lose glyph programs, so its loss count goes up even if this file
    // then fails to allocate a cache to take them.
    other.glyphLosses_.fetch_add(1, std::memory_order_acq_rel);
    if (!glyphCache_) glyphCache_ = new (std::nothrow) GGlyphCache;
    if (glyphCache_) glyphCache_->TakeFrom(*other.glyphCache_);
  }
  locaFormat_ = other.locaFormat_;
  reserved_[0] = other.reserved_[0];
  reserved_[1] = other.reserved_[1];
  glyphCount_ = other.glyphCount_;
  descender_ = other.descender_;
  horizontalMetricCount_ = other.horizontalMetricCount_;
  verticalMetricCount_ = other.verticalMetricCount_;
  glyfLength_ = other.glyfLength_;
  glyfChecksum_ = other.glyfChecksum_;
}

// A required table of length 0 counts as missing. Only the lengths are asked for; no table content
// is read or checked.
int GTTFontFileImp::IsValid(GFontSource source) {
  for (uint32_t index : kRequiredTables) {
    if (GetTableLength(source, TableTagOf(index)) == 0) return 0;
  }
  return 1;
}

// The first answer is kept, a no as well as a yes, so the walk over the whole of "loca" is made
// once for a file.
bool GTTFontFileImp::HasUsableLoca(GFontSource source) {
  if (locaUsable_.known) return locaUsable_.value != 0;
  const bool usable = ReadsUsableLoca(source);
  locaUsable_.known = 1;
  locaUsable_.value = usable ? 1 : 0;
  return usable;
}

// Accepts "loca" only if its format is 0 or 1, it has an entry for each glyph plus one for the end
// of the last, and its offsets never fall and never pass the end of "glyf".
bool GTTFontFileImp::ReadsUsableLoca(GFontSource source) {
  uint8_t format = 0;
  uint16_t glyphs = 0;
  if (!LocaFormat(source, &format) || format > 1 || !GetGlyphCount(source, &glyphs)) return false;
  const uint32_t entry = format == 1 ? 4 : 2;
  // Three glyphs in the short format need (3 + 1) * 2 = 8 bytes. The sum is done in 32 bits
  // because 65535 glyphs plus one would wrap to 0 in 16.
  const uint32_t needed = (uint32_t(glyphs) + 1) * entry;
  GByteBuffer* buffer = nullptr;
  const uint32_t size = GetTable(source, GTTTable::kLoca, 1, &buffer);
  std::unique_ptr<GByteBuffer> loca(buffer);
  if (!loca || !loca->GetData() || size < needed || loca->GetSize() < needed) return false;
  const uint32_t glyfSize = GetTableSize(source, GTTTable::kGlyf);
  const uint8_t* bytes = loca->GetData();
  uint32_t previous = 0;
  // The loop includes i == glyphs, the extra entry that ends the last glyph. Short entries hold
  // half the offset, so they are doubled before the comparison.
  for (uint32_t i = 0; i <= glyphs; ++i) {
    const uint32_t offset = format == 1 ? ReadBigEndian32(bytes + 4 * i) : 2u * ReadBigEndian16(bytes + 2 * i);
    if (offset < previous || offset > glyfSize) return false;
    previous = offset;
  }
  return true;
}

// If the glyph count cannot be read, the program is checked against a count of 0 rather than being
// refused here.
bool GTTFontFileImp::IsUsableGlyphProgram(GFontSource source, const uint8_t* program, uint32_t length) {
  uint16_t glyphs = 0;
  if (!GetGlyphCount(source, &glyphs)) glyphs = 0;
  return IsWellFormedGlyphProgram(program, length, glyphs);
}

// Asks the table cache first, then the remembered length of "glyf", and the font source last. A
// table cached as absent answers 0 without a call to the source.
uint32_t GTTFontFileImp::GetTableSize(GFontSource source, uint32_t index) {
  if (tableCache_ && tableCache_->IsPresent(index)) return tableCache_->GetSize(index);
  if (index == GTTTable::kGlyf && glyfLength_.known) return glyfLength_.value;
  return GetTableLength(source, TableTagOf(index));
}

int GTTFontFileImp::GetTableChecksum(GFontSource source, uint32_t index, uint32_t* checksum) {
  if (!checksum) return 0;
  *checksum = 0;
  // The remembered checksum of "glyf" serves only while the table itself is not cached; with the
  // bytes at hand the sum is taken from them.
  if (index == GTTTable::kGlyf && glyfChecksum_.known && !(tableCache_ && tableCache_->IsPresent(index))) {
    *checksum = glyfChecksum_.value;
    return 1;
  }
  uint32_t size = 0;
  return SumTable(source, index, &size, checksum) ? 1 : 0;
}

// Reads the table without caching it, so summing a table does not enlarge the saved form. The size
// is set even when the sum fails, and an empty table counts as a failure.
bool GTTFontFileImp::SumTable(GFontSource source, uint32_t index, uint32_t* size, uint32_t* checksum) {
  GByteBuffer* buffer = nullptr;
  *size = GetTable(source, index, 0, &buffer);
  std::unique_ptr<GByteBuffer> table(buffer);
  if (*size == 0 || !table || !table->GetData() || table->GetSize() < *size) return false;
  *checksum = TrueTypeChecksum(table->GetData(), *size);
  return true;
}

// Copies a range of a table, all or nothing: the result is either `length` or 0. With caching on,
// a small table is read whole and kept, so the next range comes from memory; a table of
// kTableCacheLimit bytes or more is read range by range. A length of 0 gives 0, which callers
// cannot tell from a failure.
uint32_t GTTFontFileImp::ReadTableBytes(GFontSource source, uint32_t index, uint32_t offset, int32_t cache,
                                        uint8_t* destination, uint32_t length) {
  if (index >= GTTTable::kCount || !destination) return 0;
  // Every range test is written so that no sum can wrap: offset > size or length > size - offset.
  if (tableCache_ && tableCache_->IsPresent(index)) {
    const uint32_t size = tableCache_->GetSize(index);
    // With size 100 and offset 90, a length of 10 passes and 11 is refused. A table remembered as
    // absent has size 0, so each request for it ends here, before the copy.
    if (length == 0 || offset > size || length > size - offset) return 0;
    std::memcpy(destination, tableCache_->GetData(index) + offset, length);
    return length;
  }
  const uint32_t tag = TableTagOf(index);
  if (!cache || !IsTableCachingEnabled()) return ReadTableRange(source, tag, offset, destination, length);
  const uint32_t size = GetTableLength(source, tag);
  if (size == 0) {
    // The absence is remembered, so the font is not asked again.
    CacheTable(index, new (std::nothrow) GByteBuffer(nullptr, 0, 1));
    return 0;
  }
  if (length == 0 || offset > size || length > size - offset) return 0;
  if (size >= kTableCacheLimit) return ReadTableRange(source, tag, offset, destination, length);
  GByteBuffer* table = nullptr;
  // A short read, or a buffer whose size disagrees with the table length, is dropped whole, so a
  // partial table never enters the cache.
  if (ReadTable(source, tag, &table, size) != size || !table || table->GetSize() != size) {
    delete table;
    return 0;
  }
  // The copy comes before CacheTable, which takes the buffer over and may delete it.
  std::memcpy(destination, table->GetData() + offset, length);
  CacheTable(index, table);
  return length;
}

// Hands out a whole table in a buffer that the caller must delete, as SumTable and ReadsUsableLoca
// do through a unique_ptr. On failure or for an absent table the result is 0 and `out` is null.
uint32_t GTTFontFileImp::GetTable(GFontSource source, uint32_t index, int32_t cache, GByteBuffer** out) {
  if (!out) return 0;
  *out = nullptr;
  if (index >= GTTTable::kCount) return 0;
  if (tableCache_ && tableCache_->IsPresent(index)) {
    // A present entry of size 0 is a remembered absence, answered without asking the font source
    // again.
    const uint32_t size = tableCache_->GetSize(index);
    if (size) *out = tableCache_->Get(index);
    return *out ? size : 0;
  }
  const uint32_t tag = TableTagOf(index);
  const bool caching = cache && IsTableCachingEnabled();
  const uint32_t size = GetTableLength(source, tag);
  if (size == 0) {
    if (caching) CacheTable(index, new (std::nothrow) GByteBuffer(nullptr, 0, 1));
    return 0;
  }
  GByteBuffer* table = nullptr;
  if (ReadTable(source, tag, &table, size) != size || !table || table->GetSize() != size) {
    delete table;
    return 0;
  }
  // Large tables still reach the caller; they are only kept out of the cache.
  if (caching && size < kTableCacheLimit) {
    // The cache takes the bytes; the caller's buffer goes on pointing at them.
    GByteBuffer* cached = table->CloneDetached();
    if (cached) CacheTable(index, cached);
  }
  *out = table;
  return size;
}

bool GTTFontFileImp::ReadTable16(GFontSource source, uint32_t index, uint32_t offset, int32_t cache, uint16_t* value) {
  uint8_t bytes[2];
  if (ReadTableBytes(source, index, offset, cache, bytes, 2) != 2) return false;
  *value = ReadBigEndian16(bytes);
  return true;
}

// Reads a 16-bit value once and keeps it. A failed read leaves it unknown, so the next call tries
// again.
bool GTTFontFileImp::Remember(GFontSource source, GRememberedValue<uint16_t>& remembered, uint32_t index,
                              uint32_t offset) {
  if (remembered.known) return true;
  uint16_t value = 0;
  if (!ReadTable16(source, index, offset, 1, &value)) return false;
  remembered.value = value;
  remembered.known = 1;
  NoteChange();
  return true;
}

// Gives the four signed coordinates of the font box and answers the 8 bytes read, or 0 with `box`
// unchanged.
uint32_t GTTFontFileImp::GetFontBox(GFontSource source, int16_t box[4]) {
  uint8_t bytes[8];
  if (!box || ReadTableBytes(source, GTTTable::kHead, kHeadFontBox, 1, bytes, 8) != 8) return 0;
  for (int i = 0; i < 4; ++i) box[i] = static_cast<int16_t>(ReadBigEndian16(bytes + 2 * i));
  return 8;
}

int GTTFontFileImp::GetGlyphCount(GFontSource source, uint16_t* count) {
  if (!count || !Remember(source, glyphCount_, GTTTable::kMaxp, kMaxpNumGlyphs)) return 0;
  *count = glyphCount_.value;
  return 1;
}

// Does the work of Remember for a signed value: the bytes FF 38 are kept as -200, not 65336.
int GTTFontFileImp::GetTypoDescender(GFontSource source, int16_t* descender) {
  if (!descender) return 0;
  if (!descender_.known) {
    uint16_t value = 0;
    if (!ReadTable16(source, GTTTable::kOs2, kOs2TypoDescender, 1, &value)) return 0;
    descender_.value = static_cast<int16_t>(value);
    descender_.known = 1;
    NoteChange();
  }
  *descender = descender_.value;
  return 1;
}

// Works for both directions; the caller picks the header table, the metrics table and the
// remembered count. The first n glyphs have 4-byte entries of advance and side bearing, and later
// glyphs have only a 2-byte side bearing and share the last advance. The outputs are written only
// when both reads succeed.
int GTTFontFileImp::Metrics(GFontSource source, GRememberedValue<uint16_t>& count, uint32_t header, uint32_t metrics,
                            uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  if (!advance || !sideBearing || !Remember(source, count, header, kMetricHeaderCount)) return 0;
  const uint32_t n = count.value;
  // Without long metrics there is no last advance to fall back on (it would sit at offset -4).
  if (n == 0) return 0;
  // With n = 3, glyph 1 has its advance at 4 and its side bearing at 6. Glyph 5 takes the last
  // advance at 4 * 3 - 4 = 8 and its side bearing at 2 * (3 + 5) = 16, which is the 12 bytes of
  // long entries plus two short ones.
  const uint32_t advanceAt = glyph < n ? 4u * glyph : 4u * n - 4;
  const uint32_t sideBearingAt = glyph < n ? 4u * glyph + 2 : 2u * (n + glyph);
  uint16_t value = 0;
  uint16_t bearing = 0;
  // The first read has already cached the metrics table if it may be cached, so the second need
  // not ask for caching.
  if (!ReadTable16(source, metrics, advanceAt, 1, &value) ||
      !ReadTable16(source, metrics, sideBearingAt, 0, &bearing)) {
    return 0;
  }
  *advance = value;
  *sideBearing = static_cast<int16_t>(bearing);
  return 1;
}

int GTTFontFileImp::GetHorizontalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return Metrics(source, horizontalMetricCount_, GTTTable::kHhea, GTTTable::kHmtx, glyph, advance, sideBearing);
}

int GTTFontFileImp::GetVerticalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing) {
  return Metrics(source, verticalMetricCount_, GTTTable::kVhea, GTTTable::kVmtx, glyph, advance, sideBearing);
}

// Reads the format from "head" once, without caching that table for it. The value is not checked
// here: ReadsUsableLoca refuses anything above 1, while GlyphRange takes all but 1 as the short
// format.
bool GTTFontFileImp::LocaFormat(GFontSource source, uint8_t* format) {
  if (locaFormat_ == kLocaFormatUnknown) {
    uint16_t value = 0;
    if (!ReadTable16(source, GTTTable::kHead, kHeadIndexToLocFormat, 0, &value)) return false;
    locaFormat_ = static_cast<uint8_t>(value & 0xFF);
    NoteChange();
  }
  *format = locaFormat_;
  return true;
}

// Reads a glyph's "loca" entry and the next one together, since a program ends where the next
// begins. In the short format glyph 5 has its entries at bytes 10 to 13; stored values 100 and 128
// give the range 200 to 256. The order of the two offsets is left to the caller to check.
bool GTTFontFileImp::GlyphRange(GFontSource source, uint16_t glyph, uint32_t* start, uint32_t* end) {
  uint8_t format = 0;
  if (!LocaFormat(source, &format)) return false;
  uint8_t bytes[8];
  if (format == 1) {
    if (ReadTableBytes(source, GTTTable::kLoca, 4u * glyph, 1, bytes, 8) != 8) return false;
    *start = ReadBigEndian32(bytes);
    *end = ReadBigEndian32(bytes + 4);
    return true;
  }
  if (ReadTableBytes(source, GTTTable::kLoca, 2u * glyph, 1, bytes, 4) != 4) return false;
  *start = 2u * ReadBigEndian16(bytes);
  *end = 2u * ReadBigEndian16(bytes + 2);
  return true;
}

// Gives the glyph's program from the glyph cache or else from "glyf". A result of 0 has two
// meanings: an empty glyph, such as a space, leaves an empty buffer in `out`, while a failure
// leaves null.
uint32_t GTTFontFileImp::GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out) {
  if (!out) return 0;
  *out = nullptr;
  if (uint32_t size = GetCachedGlyphData(glyph, out)) return size;
  uint32_t start = 0;
  uint32_t end = 0;
  if (!GlyphRange(source, glyph, &start, &end)) return 0;
  // An end that lies before the start is treated as an empty glyph; subtracting would wrap to a
  // huge length.
  const uint32_t length = end > start ? end - start : 0;
  if (length == 0) {
    *out = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  // A program said to reach past "glyf" is refused before anything is allocated for it.
  const uint32_t glyfSize = GetTableSize(source, GTTTable::kGlyf);
  // With a "glyf" of 100 bytes, a program of 20 bytes at 90 is refused because only 10 remain.
  // Subtracting instead of adding keeps the test from wrapping.
  if (start > glyfSize || length > glyfSize - start) return 0;
  uint8_t* bytes = new (std::nothrow) uint8_t[length];
  if (!bytes) return 0;
  GByteBuffer* program = new (std::nothrow) GByteBuffer(bytes, length, 1);
  // Until the buffer object exists the bytes belong to this method, so they are freed by hand
  // here; afterwards deleting `program` is enough.
  if (!program) {
    delete[] bytes;
    return 0;
  }
  if (ReadTableBytes(source, GTTTable::kGlyf, start, 1, bytes, length) != length) {
    delete program;
    return 0;
  }
  if (cache) {
    // The glyph cache takes the bytes; the caller's buffer goes on pointing at them.
    if (GByteBuffer* cached = program->CloneDetached()) CacheGlyph(glyph, cached, nullptr);
  }
  *out = program;
  return length;
}

// The answer 0 means either that the range could not be read or that the program starts at the
// beginning of "glyf".
uint32_t GTTFontFileImp::GetGlyphOffset(GFontSource source, uint16_t glyph) {
  uint32_t start = 0;
  uint32_t end = 0;
  return GlyphRange(source, glyph, &start, &end) ? start : 0;
}

// Takes the buffer over in every case, deleting it when there is no cache to hold it, so a caller
// must not use it afterwards. An empty buffer records that the font lacks the table.
void GTTFontFileImp::CacheTable(uint32_t index, GByteBuffer* buffer) {
  // Even a put that fails may have made the cache, which the saved form holds.
  ++changes_;
  if (!tableCache_) tableCache_ = new (std::nothrow) GTTTableCache;
  if (!tableCache_ || !buffer) {
    delete buffer;
    return;
  }
  tableCache_->Put(index, buffer);
  NoteChange();
}

// Takes over both buffers, either of which may be null. If the cache or the node cannot be
// allocated they are deleted here, as no node exists to own them.
void GTTFontFileImp::CacheGlyph(uint16_t glyph, GByteBuffer* glyphData, GByteBuffer* outline) {
  ++changes_;
  if (!glyphCache_) glyphCache_ = new (std::nothrow) GGlyphCache;
  GGlyphCacheNode* node = glyphCache_ ? new (std::nothrow) GGlyphCacheNode(glyphData, outline) : nullptr;
  if (!node) {
    delete glyphData;
    delete outline;
    return;
  }
  glyphCache_->Put(glyph, node);
  NoteChange();
}

uint32_t GTTFontFileImp::GetCachedGlyphData(uint16_t glyph, GByteBuffer** out) const {
  const GGlyphCacheNode* node = glyphCache_ ? glyphCache_->Get(glyph) : nullptr;
  // A node without glyph data, perhaps holding only an outline, counts as not cached, and `out` is
  // then left as it was.
  if (!out || !node || node->GetGlyphDataSize() == 0) return 0;
  *out = node->GetGlyphData();
  return *out ? node->GetGlyphDataSize() : 0;
}

uint32_t GTTFontFileImp::GetCachedGlyphOutline(uint16_t glyph, GByteBuffer** out) const {
  const GGlyphCacheNode* node = glyphCache_ ? glyphCache_->Get(glyph) : nullptr;
  if (!out || !node || node->GetOutlineSize() == 0) return 0;
  *out = node->GetOutline();
  return *out ? node->GetOutlineSize() : 0;
}

// Owners are not part of what SaveFields writes, so changing them leaves the change counter, and
// with it the kept saved form, alone.
void GTTFontFileImp::AddSaveOwner(uint32_t owner) { AddOwner(saveOwners_, owner); }
void GTTFontFileImp::RemoveSaveOwner(uint32_t owner) { RemoveOwner(saveOwners_, owner); }
int GTTFontFileImp::HasSaveOwner(uint32_t owner) const {
  return std::find(saveOwners_.begin(), saveOwners_.end(), owner) != saveOwners_.end() ? 1 : 0;
}
void GTTFontFileImp::AddLoadOwner(uint32_t owner) { AddOwner(loadOwners_, owner); }
void GTTFontFileImp::RemoveLoadOwner(uint32_t owner) { RemoveOwner(loadOwners_, owner); }

// Merges the other file's owners into this file's lists without duplicates; the other file keeps
// its own.
void GTTFontFileImp::AddOwnersOf(const GTTFontFileImp& other) {
  for (uint32_t owner : other.loadOwners_) AddOwner(loadOwners_, owner);
  for (uint32_t owner : other.saveOwners_) AddOwner(saveOwners_, owner);
}

// Compares the remembered values and the caches, so two files of one font can differ merely
// because one has read more. File id, revision and owners are not compared here. The class test
// must come before the cast.
bool GTTFontFileImp::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GTTFontFileImp& file = *static_cast<const GTTFontFileImp*>(other);
  auto sameObject = [](const MPersistentObject* a, const MPersistentObject* b) {
    return a == b || (a && b && a->IsEqualTo(b));
  };
  return file.locaFormat_ == locaFormat_ && file.reserved_[0] == reserved_[0] && file.reserved_[1] == reserved_[1] &&
         file.glyphCount_ == glyphCount_ && file.descender_ == descender_ &&
         file.horizontalMetricCount_ == horizontalMetricCount_ && file.verticalMetricCount_ == verticalMetricCount_ &&
         file.glyfLength_ == glyfLength_ && file.glyfChecksum_ == glyfChecksum_ &&
         sameObject(file.tableCache_, tableCache_) && sameObject(file.glyphCache_, glyphCache_);
}

RWspace GTTFontFileImp::binaryStoreSize() const {
  // The sum has to follow SaveFields: 13 bytes for version, revision, file id and "loca" format,
  // 10 for each reserved group, 6 for each of the four 16-bit remembered values and 8 for each of
  // the two 32-bit ones, then the caches.
  return MPersistentObject::binaryStoreSize() + 13 + 2 * 10 + 4 * 6 + 4 * 4 + rwStoreSize(tableCache_) +
         rwStoreSize(glyphCache_);
}

// The order written here is the order RestoreFields reads, so a field added to one must be added
// to the other and to binaryStoreSize.
template <class Stream>
void GTTFontFileImp::SaveFields(Stream& stream) const {
  stream << kVersion << revision_ << fileId_ << locaFormat_;
  for (const GReservedGroup& group : reserved_) {
    stream << group.flag << group.values[0] << group.values[1] << group.values[2];
  }
  stream << glyphCount_.known << glyphCount_.value << descender_.known << descender_.value
         << horizontalMetricCount_.known << horizontalMetricCount_.value << verticalMetricCount_.known
         << verticalMetricCount_.value << glyfLength_.known << glyfLength_.value << glyfChecksum_.known
         << glyfChecksum_.value;
  rwSaveObject(stream, tableCache_);
  rwSaveObject(stream, glyphCache_);
}

// A version that ReadVersion does not accept leaves the fields and caches as they were. Otherwise
// the values are read straight into the members, so a stream that fails midway leaves the file
// without its old caches.
template <class Stream>
void GTTFontFileImp::RestoreFields(Stream& stream) {
  ++changes_;
  if (!ReadVersion(stream, kVersion)) return;
  stream >> revision_ >> fileId_ >> locaFormat_;
  for (GReservedGroup& group : reserved_) {
    stream >> group.flag >> group.values[0] >> group.values[1] >> group.values[2];
  }
  stream >> glyphCount_.known >> glyphCount_.value >> descender_.known >> descender_.value >>
      horizontalMetricCount_.known >> horizontalMetricCount_.value >> verticalMetricCount_.known >>
      verticalMetricCount_.value >> glyfLength_.known >> glyfLength_.value >> glyfChecksum_.known >>
      glyfChecksum_.value;
  delete tableCache_;
  delete glyphCache_;
  // Both pointers are cleared before the stream is tested; an early return would otherwise leave
  // the destructor to delete the old caches a second time.
  tableCache_ = nullptr;
  glyphCache_ = nullptr;
  glyphLosses_.fetch_add(1, std::memory_order_acq_rel);
  type42Held_.store(0, std::memory_order_release);
  if (rwFailed(stream)) return;
  tableCache_ = RestoreOwnedObject<GTTTableCache>(stream);
  glyphCache_ = RestoreOwnedObject<GGlyphCache>(stream);
}

void GTTFontFileImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GTTFontFileImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

// Answers the kept bytes as long as the change counter, key and serial are those they were made
// with. Code that changes a field SaveFields writes must therefore raise the counter, or stale
// bytes are handed out. Callers share the bytes, so a form they hold outlives its replacement.
// Null means the writing failed.
std::shared_ptr<const std::string> GTTFontFileImp::GetSavedForm() const {
  SavedForm& form = savedForm_;
  if (form.bytes && form.changes == changes_ && form.key == GetKey() && form.serial == GetSerial()) return form.bytes;
  const size_t last = form.bytes ? form.bytes->size() : 0;
  // Dropping the old form first means that a failure below leaves none behind, and the next call
  // builds it again.
  form.bytes.reset();
  std::unique_ptr<RWFile> memory = RWFile::IntoMemory();
  // A form made anew is mostly the last one with a few glyphs more.
  memory->Reserve(last + last / 8);
  rwSaveObject(*memory, this);
  if (memory->Error()) return nullptr;
  form.bytes = std::make_shared<const std::string>(memory->TakeBytes());
  form.changes = changes_;
  form.key = GetKey();
  form.serial = GetSerial();
  return form.bytes;
}

// A file with a saveTable gets the object written directly instead of the kept bytes, and so does
// any file when no saved form could be made.
void GTTFontFileImp::WriteSavedForm(RWFile& file) const {
  const std::shared_ptr<const std::string> form = file.saveTable ? nullptr : GetSavedForm();
  if (form) {
    (void)file.Write(form->data(), form->size());
  } else {
    rwSaveObject(file, this);
  }
}

void GTTFontFileImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GTTFontFileImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
