// One printer's store on disk.  Every change is a read-modify-write under an exclusive lock
// on a sibling lock file, and the store file is replaced atomically (write a temporary file,
// fsync it, rename it over the store, fsync the folder), so readers in any process see either
// the old or the new contents and a crash at any point loses nothing that was committed.
#pragma once

#include "os/spooler/spool_codec.h"

#include <functional>
#include <memory>
#include <string>

class SpoolStore {
 public:
  explicit SpoolStore(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // The current contents; a store that does not exist yet is empty.  ERROR_FILE_CORRUPT for
  // a damaged store, another Win32 error when the file cannot be read.
  [[nodiscard]] DWORD Read(StoreContents& out) const;
  // The same as a shared, unchangeable snapshot.  Snapshots are cached per file and reused
  // while the file is unchanged, so reading many values (the chunks of a large value) costs
  // one decode, not one per value.
  [[nodiscard]] DWORD Snapshot(std::shared_ptr<const StoreContents>& out) const;
  // Applies `change` to the current contents and commits the result when it answers
  // ERROR_SUCCESS; any other answer is returned and the store is left as it was.  A damaged
  // store is not overwritten.
  [[nodiscard]] DWORD Update(const std::function<DWORD(StoreContents&)>& change);

  // Test hook called at the named stages of a commit ("temp-written", "renamed"); a hook that
  // ends the process there simulates a crash.
  typedef void (*CommitHook)(const char* stage);
  static CommitHook SetCommitHook(CommitHook hook);

 private:
  [[nodiscard]] DWORD Commit(const StoreContents& contents) const;
  std::string path_;
};

// The store file name of a printer inside a store folder: the printer name with every byte
// outside [A-Za-z0-9._-] written as %XX, and the extension ".trvstore".
std::string StoreFileName(const std::u16string& printerName);
