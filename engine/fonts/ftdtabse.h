// The downloaded-font database: one per rendering device, the font implementations that text
// commands of spooled pages refer to, kept by font id, written into a font file beside each
// page file together with the device's TrueType files and read back before the page is
// replayed.  Its process-wide part is the font-id counter that every device shares, and the
// lock that guards it.
//
// The font file is outside input on reload: a truncated or damaged one fails the load (0, no
// current file) and keeps what was restored before the damage.  A file the database wrote is
// known by a hash of its bytes: any byte changed fails its load, even one that still reads as
// fonts.
//
// A job's pages mostly use the fonts of the pages before them, unchanged or with a few glyphs
// more: a font file whose bytes were written before in part names them where they stand, so that
// a held job keeps its fonts about once, and each page only what changed.  A font file of bytes
// none of which were written before (the first page's) is written whole and its bytes are named
// there, in the file itself; the bytes later files add go to a store file of the database's own
// beside the first font file that needs one (its name and ".held").  Each piece is held once, and
// the store and the files written whole stay until the database is reset.
#pragma once

#include "engine/fonts/ttflpool.h"
#include "os/kit/rwwstring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GFontImp;
class GKeyedCache;
class GPdlDevice;
class RWFile;
class RWvistream;
class RWvostream;

class GFontDatabase {
 public:
  // The next font id (0 first), handed out under the database lock; a lock failure is reported
  // and the id handed out all the same.
  static uint32_t NextFontId();
  // Made when the driver is enabled and destroyed when it is disabled.
  static void CreateLock();
  static void DestroyLock();
  // What loading the driver does to the counter: the next id is 0.  The runtime's start runs it
  // with the other static initialisers.
  static void ResetFontIds();

  // Empty, for the device that owns it (not owned).
  explicit GFontDatabase(GPdlDevice* owner);
  // Resets: the records go and every file the database wrote is deleted.
  ~GFontDatabase();
  GFontDatabase(const GFontDatabase&) = delete;
  GFontDatabase& operator=(const GFontDatabase&) = delete;

  // Writes the owner's TrueType files used since its last save and the records marked saved
  // into a new file of that name, then releases what only the database holds.  The file is
  // made exclusively, never through a link, readable by the driver's user only: an existing
  // name fails the save.  1 on success, 0 when the file cannot be made or a write fails.
  [[nodiscard]] int SaveToFile(const RWWString& name);
  // Reads such a file; the file loaded last is not read again.  1 on success; 0 when the file
  // cannot be opened or is damaged, which leaves no current file.
  [[nodiscard]] int LoadFromFile(const RWWString& name);
  // Every record goes (deleted unless handles hold it), the owner's TrueType files are
  // released and every file written is deleted.
  void Reset();
  // Deletes the records only the database holds and releases the owner's TrueType files.
  void ReleaseAll();
  // Deletes every file written and forgets what they held, the records untouched: a later
  // document of the device reuses the file names, and none of its files may name bytes of a
  // file it is about to write again.
  void DeleteSavedFiles();

  // Keeps the implementation under its font id, with a hold, unless the id is present; 1.
  int Add(GFontImp* record);
  // The record of the font id when its revision is at least the one asked, with a hold added
  // for the caller; else null.
  GFontImp* Find(uint32_t fontId, uint32_t revision);
  // Takes the record out, its holds unchanged; null when absent.
  GFontImp* Take(uint32_t fontId);
  // Takes the record out and drops the database's hold, deleting it at the last; 1 when the
  // id was present.
  int Release(uint32_t fontId);
  bool Contains(uint32_t fontId) const;
  uint32_t GetCount() const;

  // The two halves of SaveToFile and LoadFromFile on an open stream; 1 on success.
  [[nodiscard]] int SaveRecords(RWFile& file);
  [[nodiscard]] int SaveRecords(RWvostream& stream);
  [[nodiscard]] int LoadRecords(RWFile& file);
  [[nodiscard]] int LoadRecords(RWvistream& stream);

  GPdlDevice* GetOwner() const { return owner_; }
  // The file loaded last, empty when none or the last load failed.
  const RWWString& GetCurrentFile() const { return currentFile_; }
  const std::vector<RWWString>& GetSavedFiles() const { return savedFiles_; }
  // How many loads read fonts back from their file (a damaged one included); a load whose fonts
  // the database already holds, live and as recent, reads none back.
  uint32_t GetRestoreCount() const { return restores_; }

 private:
  // The id under which the owner's TrueType files are kept in the pool: its server id, asked
  // while a job uses the database and remembered for Reset and the destructor, which run when
  // the owner is handed back or destroyed.
  uint32_t OwnerId();
  void ResetFor(uint32_t owner);
  // `forms`: where the TrueType files' saved forms are left out to (see GTTFontFilePool::Save),
  // or null to have them written.
  template <class Stream>
  int SaveTo(Stream& stream, std::vector<GTTFontFileForm>* forms);
  // Whether the bytes of a save whose forms were left out are those the last font file in pieces
  // (or named whole) was made from: lastBytes_, with a last written.
  bool IsLastSave(const std::string& rest, const std::vector<GTTFontFileForm>& forms) const;
  template <class Stream>
  int LoadFrom(Stream& stream);

  // Where a piece of font bytes stands: in the database's store (holder 0) or in the font file
  // written whole that is whole_[holder - 1].  Later font files that hold the same bytes name
  // them there.
  struct WrittenPair {
    uint32_t length;
    uint32_t offset;
    uint32_t holder;
  };
  // A piece of the bytes of a font file written whole, to be named there once the file is on
  // the disk.
  struct WholePiece {
    size_t begin;
    size_t end;
    uint64_t hash;
  };
  // The font file of the bytes SaveRecords wrote for the file of that name: the bytes themselves
  // while nothing of them was written before (their pieces then in *whole, for KeepWhole once
  // the file is written), else the pieces that hold them, the new ones added to the store.
  // A font file of bytes none of which were written before, while nothing is, is written whole
  // without cutting them: *uncut tells, and they are cut when a later file needs their pieces.
  // The result is `bytes` itself, or lastWritten_.  The forms put in the bytes (at their places
  // there) become lastForms_ when the bytes become lastBytes_.
  const std::string& Compact(const std::string& bytes, const RWWString& name, std::vector<WholePiece>* whole,
                             bool* uncut, std::vector<GTTFontFileForm>* forms);
  // The font file of that host name, written whole with those bytes (of that hash), names them for
  // later files: it becomes the last written whole, its pieces given, or cut later (not cut).
  void KeepWhole(const std::string& host, std::string bytes, uint64_t hash, std::vector<WholePiece> pieces, bool cut);
  // Cuts the last file written whole into its pieces, for later files to name, when not done yet.
  void CutLastWhole();
  // The pieces of the bytes (with their hashes) as the content-defined cutting makes them, found
  // from those of the bytes before (in order, covering them; empty when not known) where the two
  // are alike at their start and at their end.
  static std::vector<WholePiece> CutLike(const std::string& bytes, const std::string& before,
                                         const std::vector<WholePiece>& beforePieces);
  // A font file written whole that is written again (a later document's page under an earlier
  // one's name) no longer holds what later files would name.
  void ForgetWhole(const std::string& host);
  // The host name of the file that holds the bytes of that holder; empty when none does.
  std::string HolderName(uint32_t holder) const;
  void ForgetLastPieces() {
    lastBytes_.clear();
    lastForms_.clear();
    lastCut_.clear();
    lastWritten_.clear();
    lastPieces_.clear();
    lastNamed_.clear();
    lastExpanded_.clear();
    lastWhole_ = 0;
    lastWholeBytes_.clear();
    lastWholeHash_ = 0;
    lastWholePieces_.clear();
    lastWholeCut_ = false;
    lastNamesWhole_ = false;
  }
  // A page that saved the very bytes of the last font file written whole names them there in one
  // piece, without cutting and hashing them piece by piece; false when they are other bytes.  The
  // forms are as for Compact; the bytes named are taken (they become lastBytes_).
  bool NameLastWhole(std::string& bytes, std::vector<GTTFontFileForm>* forms);
  // Adds the span of the bytes to the store, made beside the named font file at the first;
  // false when it could not.
  bool Store(const RWWString& beside, const std::string& bytes, size_t begin, size_t end);
  // The bytes SaveRecords wrote, from a font file in pieces; false when it names what the store
  // does not hold.
  bool Expand(const char* data, size_t length, std::string* bytes) const;

  // The last font file written in pieces: the bytes SaveRecords wrote for it, what was written,
  // and where each of its pieces stands in the store (by hash).  Most pages save the same fonts
  // as the page before: the same bytes are named by the same pieces, found without cutting and
  // hashing them again or reading the store back, and a piece met again is compared with these
  // bytes, which the store holds at that place.  Cleared with the store.
  struct LastPiece {
    size_t begin;
    uint32_t length;
    uint32_t offset;
    uint32_t holder;
  };
  std::string lastBytes_;
  // The TrueType files' forms lastBytes_ was put together from, at their places there: the same
  // form met again at the same place needs no comparing.
  std::vector<GTTFontFileForm> lastForms_;
  std::string lastWritten_;
  std::unordered_map<uint64_t, LastPiece> lastPieces_;
  // The same pieces in order, for cutting the next bytes like these (CutLike); empty when the last
  // bytes named whole were not cut yet.
  std::vector<WholePiece> lastCut_;
  // The last font file in pieces that was loaded, and its bytes put together: a page replayed
  // after one that saved the same fonts names the same pieces of the store, which only grows.
  std::string lastNamed_;
  std::string lastExpanded_;
  // The last font file written whole (its holder number, 0 for none), its bytes, their hash and
  // pieces, and whether they were cut (and named in written_) yet.  lastNamesWhole_: the last font
  // file written in pieces named these bytes whole, and lastPieces_ are (or, once cut, will be)
  // its pieces.
  uint32_t lastWhole_ = 0;
  std::string lastWholeBytes_;
  uint64_t lastWholeHash_ = 0;
  std::vector<WholePiece> lastWholePieces_;
  bool lastWholeCut_ = false;
  bool lastNamesWhole_ = false;

  // What each font file this database wrote holds, by its host name: a hash of its bytes and the
  // records with the revisions they were written at (and their TrueType file's).  Replay mostly
  // loads a page's file while the fonts it holds are still in use, at the same revision or a later
  // one: restoring them would only make copies that the live records drop.  Such a file is read
  // and compared, not restored; one whose bytes changed fails as damaged.
  struct HeldRecord {
    uint32_t fontId;
    uint32_t revision;
    uint32_t fileId;        // of its TrueType file, 0 for none
    uint32_t fileRevision;  // at the end of the save, at least what the file holds
  };
  struct WrittenFile {
    uint64_t hash;
    std::vector<HeldRecord> records;
  };
  std::unordered_map<std::string, WrittenFile> writtenFiles_;
  bool LiveAsRecent(const WrittenFile& written);
  uint32_t restores_ = 0;

  GPdlDevice* owner_;
  uint32_t ownerId_ = 0;
  // The font bytes of the job's font files, each piece once, and where each stands.
  std::unordered_map<uint64_t, WrittenPair> written_;
  // The font files written whole whose bytes later files name, by host name; one written again
  // is emptied (its holder number is never given again).
  std::vector<std::string> whole_;
  std::unique_ptr<RWFile> store_;
  RWWString storeName_;
  uint64_t storeSize_ = 0;
  bool storeFailed_ = false;
  // The size of what the last save wrote beside the TrueType files' forms: room for the next.
  size_t restSize_ = 0;
  std::unique_ptr<GKeyedCache> records_;
  RWWString currentFile_;
  std::vector<RWWString> savedFiles_;
};

// Where this unit reports its lock failures.
constexpr const char* kFontDatabaseSource = "ftdtabse";
constexpr int kFontIdAcquireLine = 862;
constexpr int kFontIdReleaseLine = 866;
