// The TrueType font-file pool: the one place that holds the driver's TrueType files, hands out
// counted handles on them, keeps the files used for downloading in a keyed cache by file id,
// writes them with a device's font database when a page is spooled and takes them back when
// it is replayed.  How a font source becomes a file is the platform subclass's business; the
// platform creates the singleton.
//
// Locks: the pool lock is always taken before a file's lock, never while one is held.
#pragma once

#include "engine/fonts/font_source.h"
#include "os/kit/rwwstring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GKeyedCache;
class GLock;
class GPointerKey;
class GTTFontFile;
class GTTFontFileImp;
class RWFile;
class RWvistream;
class RWvostream;

// A file's saved form (GTTFontFileImp::GetSavedForm) that a save left out of a kit file, and where
// it belongs there: before the byte at `offset` of what the save wrote.
struct GTTFontFileForm {
  size_t offset;
  std::shared_ptr<const std::string> bytes;
};

class GTTFontFilePool {
 public:
  // The singleton, or null before the platform created it.
  static GTTFontFilePool* GetInstance();
  // Deletes the singleton and clears it.
  static void DestroyInstance();

  GTTFontFilePool(const GTTFontFilePool&) = delete;
  GTTFontFilePool& operator=(const GTTFontFilePool&) = delete;

  // A new handle on the file of the font source, the file made when the pool has none for it.
  virtual GTTFontFile* FindOrCreate(GFontSource source) = 0;
  // Files that no handle can reach are deleted; those that handles still hold stay theirs.
  virtual ~GTTFontFilePool();
  // Removes and destroys the first platform entry that holds the file; runs under the pool lock.
  virtual void RemovePlatformEntry(GTTFontFileImp* file);

  // Back to the state after construction: no platform entry, an empty cache, file ids from 0.
  void Reset();
  // Drops the owner from the cached files' load owners and deletes those that nobody else holds.
  void ReleaseOwner(uint32_t owner);
  // The cache's release without an owner, which releases nothing.
  void Release();
  // A new handle on the file; adds a pool reference for it.
  GTTFontFile* CreateHandle(GTTFontFileImp* file);
  // Gives back a handle's reference.  The caller holds no lock on the file: the pool takes its
  // own lock and then the file's.  1 when the file was deleted.
  int ReleaseFile(GTTFontFileImp* file);
  // The next file id; runs under the caller's pool lock.
  uint32_t NextFileId();

  // Writes the cached files the owner used since its last save (dropping it from their save
  // owners) through a file stream of the OS-services factory; 1 on success.
  int SaveToNamedFile(const RWWString& name, uint32_t owner);
  // Restores files saved that way, the owner becoming their load owner; 1 on success.
  int LoadFromNamedFile(const RWWString& name, uint32_t owner);
  int Save(RWvostream& stream, uint32_t owner);
  int Save(RWFile& file, uint32_t owner);
  // The same, with each file's saved form left out of the kit file and handed to the caller in
  // `forms`, in the order of the file.  Put in their places, they make the bytes Save writes; a
  // caller that keeps a page's font file like the last page's compares them without copying.
  int Save(RWFile& file, uint32_t owner, std::vector<GTTFontFileForm>* forms);
  // Brings saved files back: a new id is cached with one reference; a saved file meeting a live
  // one of the same id is settled by revision.  1 unless the stream failed.
  int Restore(RWvistream& stream);
  int Restore(RWFile& file);
  // The same for a device's font database: the owner becomes a load owner of every file read
  // back, so that another device's release cannot delete a file before the database's fonts
  // have taken their handles on it.
  int Restore(RWvistream& stream, uint32_t owner);
  int Restore(RWFile& file, uint32_t owner);

  // Takes every file out of the cache, deleting those it alone held.
  void ReleaseAll();
  // Keeps the file in the cache under its file id, with one more reference when it was not
  // there yet; answers 1.
  int Register(GTTFontFileImp* file);
  // The cached file with that id at that revision or a later one, with a reference added for
  // the caller; null otherwise.
  GTTFontFileImp* FindFile(uint32_t fileId, uint32_t revision);
  // Takes the file out of the cache without changing its references.
  GTTFontFileImp* Remove(uint32_t fileId);
  // Takes the file out of the cache and its reference from it, deleting it at the last; whether
  // the id was there.
  int ReleaseKey(uint32_t fileId);
  int Contains(uint32_t fileId);
  uint32_t GetCachedCount();

 protected:
  // A new pool is the singleton.
  GTTFontFilePool();
  GLock* PoolLock() const { return lock_; }
  // The subclass's entries, each holding one file; read and changed under the pool lock.
  std::vector<std::unique_ptr<GPointerKey>>& PlatformEntries() { return platformEntries_; }
  // Told when every platform entry went at once (a reset), under the pool lock: a subclass that
  // indexes its entries drops its index.
  virtual void PlatformEntriesCleared() {}

 private:
  // Empties the platform list and the cache; a file whose last reference was the cache's goes.
  void DiscardAll();

  std::vector<std::unique_ptr<GPointerKey>> platformEntries_;
  GLock* lock_ = nullptr;
  std::unique_ptr<GKeyedCache> cache_;
  uint32_t nextFileId_ = 0;
};

// A device's save of its TrueType files and then of the font records that name them.  Other
// devices' text adds to a shared file's caches, and so raises its revision, at any moment, also
// between the two halves: a record naming the revision its file had when the record was written
// would name one that the file written just before does not reach, and the file read back with
// it would not be found.  While a scope lives on a thread, the pool's saves on that thread note
// the revision each file is written at, and the handles saved on the thread name that one.
class GTTFontFileSaveScope {
 public:
  GTTFontFileSaveScope();
  ~GTTFontFileSaveScope();
  GTTFontFileSaveScope(const GTTFontFileSaveScope&) = delete;
  GTTFontFileSaveScope& operator=(const GTTFontFileSaveScope&) = delete;

  // Notes a file the pool wrote; nothing without a scope on the thread.
  static void NoteWritten(uint32_t fileId, uint32_t revision);
  // The revision a handle on the file writes: the one the file was written at in this scope,
  // else its current one.
  static uint32_t RevisionToSave(uint32_t fileId, uint32_t current);

 private:
  std::vector<std::pair<uint32_t, uint32_t>> written_;
  GTTFontFileSaveScope* outer_ = nullptr;
};

// Where the pool reports its lock failures.
constexpr const char* kFontFilePoolSource = "ttflpool";
