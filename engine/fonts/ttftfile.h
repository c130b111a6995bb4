// The driver's reader of TrueType data: one font file with its lock, revision, caches of
// whole tables and of glyphs, and the few values read once (GTTFontFileImp), and the counted
// handle the font model holds on it (GTTFontFile), which locks the file around every call.
// The bytes of the font are reached through the platform subclass's eight operations; every
// value read from them is checked against the table it comes from.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/core/persistent.h"
#include "engine/fonts/cmap_lookup.h"
#include "engine/fonts/font_source.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class GGlyphCache;
class GLock;
class GTTFontFilePool;
class GTTTableCache;
class GFontInfo;
class RWFile;

constexpr RWClassID GTTFontFileImpId = 860;
constexpr RWClassID GTTFontFileId = 859;

// Tables by the index the file and its caches name them with.
namespace GTTTable {
constexpr uint32_t kCmap = 0;
constexpr uint32_t kHead = 1;
constexpr uint32_t kGlyf = 2;
constexpr uint32_t kLoca = 3;
constexpr uint32_t kMaxp = 4;
constexpr uint32_t kMort = 5;
constexpr uint32_t kName = 6;
constexpr uint32_t kOs2 = 7;
constexpr uint32_t kPost = 8;
constexpr uint32_t kCvt = 9;
constexpr uint32_t kFpgm = 13;
constexpr uint32_t kHhea = 16;
constexpr uint32_t kHmtx = 17;
constexpr uint32_t kVhea = 18;
constexpr uint32_t kVmtx = 19;
constexpr uint32_t kGsub = 22;
constexpr uint32_t kPrep = 23;
constexpr uint32_t kPclt = 24;
constexpr uint32_t kCount = 25;
}  // namespace GTTTable

// The tag of a table index (as its four bytes in file order); 0 past the list.
uint32_t TableTagOf(uint32_t index);

// What the outline operations are asked for; the platform decides what the outline bytes are.
struct GGlyphOutlineRequest {
  GFontSource source = nullptr;
  int32_t cache = 0;
  uint16_t glyph = 0;
  uint16_t code = 0;
  // Where the outline buffer is handed back; may be null.
  GByteBuffer** outline = nullptr;
  int32_t first = 0;
  int32_t second = 0;
  const GFontInfo* fontInfo = nullptr;
};

// What preparing a glyph for download asks for.
struct GGlyphPrepareRequest {
  GFontSource source = nullptr;
  uint16_t glyph = 0;
  uint16_t code = 0;
  int32_t outline = 0;
  uint32_t encoding = 0;
  const GFontInfo* fontInfo = nullptr;
  // Set for the components of a composite glyph, which are never asked for outlines.
  int32_t component = 0;
};

// A value read from the font once and then remembered.
template <class T>
struct GRememberedValue {
  int32_t known = 0;
  T value = 0;
  bool operator==(const GRememberedValue& other) const { return known == other.known && value == other.value; }
};

// Two reserved groups that the file carries, compares and persists without using them.
struct GReservedGroup {
  int32_t flag = 0;
  int16_t values[3] = {0, 0, 0};
  bool operator==(const GReservedGroup& other) const;
};

class GTTFontFileImp : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GTTFontFileImp);
  static constexpr int32_t kVersion = 2;
  // Tables of this size or more are never cached on read.
  static constexpr uint32_t kTableCacheLimit = 250000;
  static constexpr uint8_t kLocaFormatUnknown = 255;

  explicit GTTFontFileImp(uint32_t fileId = 0);
  GTTFontFileImp(const GTTFontFileImp&) = delete;
  // The class id without a registration: only platform subclasses are made.
  RWClassID isA() const override { return GTTFontFileImpId; }
  GTTFontFileImp& operator=(const GTTFontFileImp&) = delete;
  ~GTTFontFileImp() override;

  // Takes over the other file's cache entries that this one lacks, and its remembered values.
  virtual void AssignFrom(GTTFontFileImp& other);
  virtual int GetUnderlineMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) = 0;
  virtual int GetStrikeoutMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) = 0;
  // Reads the whole table (`length` bytes) into a new owning buffer handed back through `out`;
  // the bytes read.
  virtual uint32_t ReadTable(GFontSource source, uint32_t tag, GByteBuffer** out, uint32_t length) = 0;
  // The bytes read from `offset` in the table, 0 when the range is not wholly inside it.
  virtual uint32_t ReadTableRange(GFontSource source, uint32_t tag, uint32_t offset, uint8_t* destination,
                                  uint32_t length) = 0;
  // 0 when the font has no such table.
  virtual uint32_t GetTableLength(GFontSource source, uint32_t tag) = 0;
  virtual int IsTableCachingEnabled() = 0;
  // The outline's size, 0 on failure.
  virtual uint32_t GetGlyphOutline(const GGlyphOutlineRequest& request) = 0;
  virtual uint32_t GetGlyphOutlineSize(const GGlyphOutlineRequest& request) = 0;
  // The glyph program (through "loca" into "glyf") in a buffer handed back through `out`; its
  // length.  Glyph 0 and glyphs whose offsets are equal (or decrease) have empty programs.
  virtual uint32_t GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out);
  // The glyph program's offset in "glyf", 0 on failure.
  virtual uint32_t GetGlyphOffset(GFontSource source, uint16_t glyph);
  // The subtable of the "cmap" bytes (`length` of them) preferred for the text encoding.
  virtual void SelectCmapSubtable(const uint8_t* cmap, uint32_t length, uint32_t encoding, GCmapChoice* out);

  // The file's lock: failures are reported and the work goes on.
  void Lock();
  void Unlock();
  int IsLocked() const { return locked_; }
  void NoteChange() {
    ++revision_;
    ++changes_;
  }
  // Counts the times the glyph cache lost glyphs (given to another file, or replaced by a
  // restore), so that what was found prepared in it can be known to hold still.
  uint32_t GetGlyphLosses() const { return glyphLosses_.load(std::memory_order_acquire); }
  uint32_t GetRevision() const { return revision_; }
  // A live file that takes over a restored copy's caches takes its revision too.
  void SetRevision(uint32_t revision) {
    revision_ = revision;
    ++changes_;
  }
  // Counts every change of what the file's saved form holds: its fields, its caches and their
  // entries (a put, entries taken by or from another file, a restore), whether or not the
  // revision moved.
  uint64_t GetChanges() const { return changes_; }
  // The file in the kit's object form, as a save of its own (rwSaveObject at the top level)
  // writes it.  Every held page saves the fonts in use, most of them unchanged since the page
  // before: the form made last is given again while the file holds what it holds, and made
  // anew only after a change.  The bytes never change once given; null when they could not be
  // made.  Call with the file locked.
  std::shared_ptr<const std::string> GetSavedForm() const;
  // Writes the saved form into a kit file; inside another save, where the file is numbered in
  // that save's table, saves it as always.
  void WriteSavedForm(RWFile& file) const;
  uint32_t GetFileId() const { return fileId_; }

  // 1 when all ten required tables are there.
  int IsValid(GFontSource source);
  // The table's length; that of "glyf" as remembered once it is.
  uint32_t GetTableSize(GFontSource source, uint32_t index);
  // The table's checksum as a table record gives it (that of "glyf" as remembered once it is);
  // 1, or 0 when the font has no such table or it cannot be read.
  int GetTableChecksum(GFontSource source, uint32_t index, uint32_t* checksum);
  // The whole table: a buffer over the cached bytes, or a new owning one; its size, 0 (and no
  // buffer) when the font has no such table or it cannot be read.
  uint32_t GetTable(GFontSource source, uint32_t index, int32_t cache, GByteBuffer** out);
  // `length` bytes from `offset` in the table; length, or 0 when they cannot be read.
  uint32_t ReadTableBytes(GFontSource source, uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                          uint32_t length);
  // xMin, yMin, xMax, yMax of "head"; 8, or 0 when they cannot be read.
  uint32_t GetFontBox(GFontSource source, int16_t box[4]);
  int GetGlyphCount(GFontSource source, uint16_t* count);
  int GetTypoDescender(GFontSource source, int16_t* descender);
  int GetHorizontalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  int GetVerticalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing);

  // The glyph of a character code in a text encoding (0 for none), in its vertical form when
  // `vertical` is set.
  uint16_t MapCodeToGlyph(GFontSource source, int32_t vertical, uint32_t code, uint32_t encoding);
  // Reads the glyph's program, and its components', into the glyph cache, and its outline when
  // asked; 1, or 0 when something cannot be read.
  int PrepareGlyph(const GGlyphPrepareRequest& request);
  // Holds the tables a download needs in the table cache and prepares glyph 0 (and, for
  // Shift-JIS text, the glyph of 0xA5); runs once per file.
  int Preload(GFontSource source, uint32_t encoding);
  int IsPreloaded() const { return preloaded_; }
  // Whether "loca" gives every glyph "maxp" counts a place inside "glyf", in rising order; read
  // once.  A damaged "loca" would have glyph programs cut from anywhere in "glyf", or from
  // beyond it, and a printer rejects a whole job for them.
  bool HasUsableLoca(GFontSource source);
  // Holds "loca" and remembers the length and checksum of "glyf", which a Type 42 definition
  // carries and describes, so that a file read back from a page file, which has no font to read
  // them from, can still define the font; with `wholeFont` also "glyf" itself, which a font sent
  // whole carries.  What is held already is not read again.
  void HoldType42Tables(GFontSource source, int32_t wholeFont);
  // Whether HoldType42Tables has held all it holds for `wholeFont` and the file has lost none of
  // it since.  Read without the lock: a PostScript text line in a font already held takes none.
  bool HoldsType42Tables(int32_t wholeFont) const {
    return type42Held_.load(std::memory_order_acquire) >= (wholeFont ? kType42WholeFont : kType42Definition);
  }

  // Cache access; the caches are made on first use and every put raises the revision.
  void CacheTable(uint32_t index, GByteBuffer* buffer);
  void CacheGlyph(uint16_t glyph, GByteBuffer* glyphData, GByteBuffer* outline);
  // New buffers over the cached bytes; their sizes, 0 (no buffer) when not cached.
  uint32_t GetCachedGlyphData(uint16_t glyph, GByteBuffer** out) const;
  uint32_t GetCachedGlyphOutline(uint16_t glyph, GByteBuffer** out) const;
  const GTTTableCache* GetTableCache() const { return tableCache_; }
  const GGlyphCache* GetGlyphCache() const { return glyphCache_; }

  // Owners that used the file since their last save, and owners that restored it.
  void AddSaveOwner(uint32_t owner);
  void RemoveSaveOwner(uint32_t owner);
  int HasSaveOwner(uint32_t owner) const;
  void AddLoadOwner(uint32_t owner);
  void RemoveLoadOwner(uint32_t owner);
  uint32_t GetLoadOwnerCount() const { return static_cast<uint32_t>(loadOwners_.size()); }
  // Adds the other file's load and save owners to this file's: a file that replaces another
  // in the pool keeps the devices that still mean to find it or to save it.
  void AddOwnersOf(const GTTFontFileImp& other);

  // References the pool counts (handles and its cache); changed under the pool's and the
  // file's locks.
  int16_t GetPoolReferences() const { return poolReferences_; }
  void SetPoolReferences(int16_t references) { poolReferences_ = references; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 protected:
  // This glyph's and the next glyph's offsets in "glyf".
  bool GlyphRange(GFontSource source, uint16_t glyph, uint32_t* start, uint32_t* end);
  // Whether a glyph program read from "glyf" can be read whole by the TrueType rules, its
  // components naming glyphs the font has; a program that cannot is refused, never sent.
  bool IsUsableGlyphProgram(GFontSource source, const uint8_t* program, uint32_t length);

 private:
  // Reads a big-endian 16-bit value of a table; false when it cannot be read.
  bool ReadTable16(GFontSource source, uint32_t index, uint32_t offset, int32_t cache, uint16_t* value);
  // A value read once from a table and then remembered.
  bool Remember(GFontSource source, GRememberedValue<uint16_t>& remembered, uint32_t index, uint32_t offset);
  // Puts the whole table into the table cache (an empty entry when the font has none), whatever
  // its size, unless it is there.
  void HoldTable(GFontSource source, uint32_t index);
  // Reads "glyf" once for its length and checksum; "glyf" is too long to keep, and a page file
  // that carries the file holds these two instead.
  void RememberGlyfSummary(GFontSource source);
  // The whole table's length and checksum, from the cache or read from the font; false when the
  // font has no such table or it cannot be read.
  bool SumTable(GFontSource source, uint32_t index, uint32_t* size, uint32_t* checksum);
  // The loca format, read once from "head"; false when it cannot be read.
  bool LocaFormat(GFontSource source, uint8_t* format);
  bool ReadsUsableLoca(GFontSource source);
  // The glyph of the code through "cmap", before any vertical form.
  uint16_t MapThroughCmap(GFontSource source, uint32_t code, uint32_t encoding);
  uint16_t VerticalForm(GFontSource source, uint16_t glyph);
  // Prepares the glyph and its components; `ancestors` holds the composites above it.  A depth
  // limit of 0 is read from "maxp" when the walk meets its first composite.
  int PrepareGlyphAt(const GGlyphPrepareRequest& request, uint16_t* ancestors, uint32_t depth, uint32_t depthLimit);
  // Whether the composite meets the composite rule (glyph_program.h), its programs read with the
  // cache flag.
  bool WithinCompositeRule(const GGlyphPrepareRequest& request);
  uint32_t ComponentDepthLimit(GFontSource source);
  // Whether the cache already holds all that preparing the request would put there.
  bool IsPrepared(const GGlyphPrepareRequest& request) const;
  // The glyph cache slot an outline of the request is kept under.
  static uint16_t OutlineKeyOf(const GGlyphPrepareRequest& request);
  int Metrics(GFontSource source, GRememberedValue<uint16_t>& count, uint32_t header, uint32_t metrics, uint16_t glyph,
              uint16_t* advance, int16_t* sideBearing);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GLock* lock_ = nullptr;
  int32_t locked_ = 0;
  uint32_t revision_ = 0;
  uint32_t fileId_ = 0;
  std::vector<uint32_t> saveOwners_;
  std::vector<uint32_t> loadOwners_;
  uint8_t locaFormat_ = kLocaFormatUnknown;
  GReservedGroup reserved_[2];
  GRememberedValue<uint16_t> glyphCount_;
  GRememberedValue<int16_t> descender_;
  GRememberedValue<uint16_t> horizontalMetricCount_;
  GRememberedValue<uint16_t> verticalMetricCount_;
  GRememberedValue<uint32_t> glyfLength_;
  GRememberedValue<uint32_t> glyfChecksum_;
  int16_t poolReferences_ = 0;
  int32_t preloaded_ = 0;
  // The answer of HasUsableLoca once a font gave one; not persisted, as a file read back from a
  // page file has no font to check.
  GRememberedValue<uint8_t> locaUsable_;
  GTTTableCache* tableCache_ = nullptr;
  GGlyphCache* glyphCache_ = nullptr;
  std::atomic<uint32_t> glyphLosses_{0};
  // See GetChanges.  The caches are the file's alone (no one else has a way to change them), so
  // every change of the saved form passes through the file and counts here.
  uint64_t changes_ = 0;
  // The form GetSavedForm gave last, and what it was made from: the change count and the root
  // part's key and serial, which the base class keeps.  Used and made under the file's lock.
  struct SavedForm {
    uint64_t changes = 0;
    int32_t key = 0;
    int32_t serial = 0;
    std::shared_ptr<const std::string> bytes;
  };
  mutable SavedForm savedForm_;
  // What HoldType42Tables found held: nothing, "loca" and the summary of "glyf" (what a Type 42
  // definition needs), or "glyf" as well (a font sent whole).  Set under the lock; cleared where
  // the caches or the summary may go (a restore, another file taking or giving them).
  static constexpr uint8_t kType42Definition = 1;
  static constexpr uint8_t kType42WholeFont = 2;
  std::atomic<uint8_t> type42Held_{0};
};

// The counted handle on a file: every call locks the file, forwards and unlocks.  A handle
// without a file (made by the factory, copied, or restored for a file the pool no longer
// holds) answers every query with 0.
class GTTFontFile : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GTTFontFile);
  static constexpr int32_t kVersion = 1;
  // File id written for a handle without a file; no pool ever hands it out.
  static constexpr uint32_t kNoFileId = 0xFFFFFFFF;

  GTTFontFile() = default;
  // Adds one pool reference to the file, under its lock.  Without a pool the handle counts
  // the references itself.
  GTTFontFile(GTTFontFileImp* file, GTTFontFilePool* pool);
  // A copy refers to no file.
  GTTFontFile(const GTTFontFile& other);
  GTTFontFile& operator=(const GTTFontFile&) = delete;
  // Gives the reference back to the pool.
  ~GTTFontFile() override;

  GTTFontFileImp* GetFile() const { return file_; }
  // Whether the last restore named a file that the pool did not hold at its revision: a font
  // read back with it has no glyphs to give.
  bool IsMissingFile() const { return missingFile_; }

  int IsValid(GFontSource source);
  bool HasUsableLoca(GFontSource source);
  int GetUnderlineMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness);
  int GetStrikeoutMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness);
  uint32_t ReadTableBytes(GFontSource source, uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                          uint32_t length);
  uint32_t GetTable(GFontSource source, uint32_t index, int32_t cache, GByteBuffer** out);
  uint32_t GetTableSize(GFontSource source, uint32_t index);
  int GetTableChecksum(GFontSource source, uint32_t index, uint32_t* checksum);
  // Answers a cached outline without asking the platform; a produced outline is cached when
  // the request asks for caching.
  uint32_t GetGlyphOutline(const GGlyphOutlineRequest& request);
  uint32_t GetGlyphOutlineSize(const GGlyphOutlineRequest& request);
  uint32_t GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out);
  uint32_t GetGlyphOffset(GFontSource source, uint16_t glyph);
  uint32_t GetFontBox(GFontSource source, int16_t box[4]);
  void CacheGlyph(uint16_t glyph, GByteBuffer* glyphData, GByteBuffer* outline);
  uint32_t GetCachedGlyphData(uint16_t glyph, GByteBuffer** out);
  uint32_t GetCachedGlyphOutline(uint16_t glyph, GByteBuffer** out);
  int GetGlyphCount(GFontSource source, uint16_t* count);
  int GetTypoDescender(GFontSource source, int16_t* descender);
  int GetHorizontalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  int GetVerticalMetrics(GFontSource source, uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  uint16_t MapCodeToGlyph(GFontSource source, int32_t vertical, uint32_t code, uint32_t encoding);
  int PrepareGlyph(const GGlyphPrepareRequest& request);
  int Preload(GFontSource source, uint32_t encoding);
  void HoldType42Tables(GFontSource source, int32_t wholeFont);
  // Records that the owner used the file and has the pool keep it for the owner's next save.
  void MarkUsedBy(uint32_t owner);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  // Runs the call with the file locked; `fallback` without a file.
  template <class Result, class Call>
  Result Locked(Result fallback, Call call);
  void Release();
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GTTFontFileImp* file_ = nullptr;
  GTTFontFilePool* pool_ = nullptr;
  bool missingFile_ = false;
};

// Where this unit reports its lock failures.
constexpr const char* kFontFileSource = "ttftfile";
constexpr int kFontFileAcquireLine = 1833;
constexpr int kFontFileReleaseLine = 1802;
