// The TrueType font-file pool as the file handles see it: the one place that holds the
// driver's TrueType files, counts their references, and keeps the files used for downloading
// in a cache by file id.  The platform creates the singleton.
#pragma once

#include <cstdint>

class GTTFontFileImp;

class GTTFontFilePool {
 public:
  // The singleton, or null before the platform created it.
  static GTTFontFilePool* GetInstance();
  // Deletes the singleton and clears it.
  static void DestroyInstance();

  GTTFontFilePool();
  GTTFontFilePool(const GTTFontFilePool&) = delete;
  GTTFontFilePool& operator=(const GTTFontFilePool&) = delete;
  virtual ~GTTFontFilePool();

  // Gives back a handle's reference, the file locked by the caller; 1 when the file was deleted
  // (it is then no longer locked), 0 when the caller must unlock it.
  virtual int ReleaseFile(GTTFontFileImp* file) = 0;
  // Keeps the file in the cache under its file id, with one more reference when it was not
  // there yet; answers 1.
  virtual int Register(GTTFontFileImp* file) = 0;
  // The cached file with that id at that revision or a later one, with a reference added for
  // the caller; null otherwise.
  virtual GTTFontFileImp* FindFile(uint32_t fileId, uint32_t revision) = 0;
};
