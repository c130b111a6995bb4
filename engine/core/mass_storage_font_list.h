// The font list of one mass-storage device of the printer: finding and opening its font-list
// file, loading it, and turning it into a device-font list or reporting its fonts one by one.
#pragma once

#include "engine/core/device_font_list.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwwstring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GPlatformDevice;

// Files larger than this are not font lists (a device holds a few hundred fonts at most); they
// are refused rather than read into memory.
constexpr long kMaxFontListFileSize = 16L * 1024 * 1024;

class GMassStorageFontList {
 public:
  // The file name comes from the device's printer data at construction.
  GMassStorageFontList(int index, GPlatformDevice* device);
  GMassStorageFontList(const GMassStorageFontList&) = delete;
  GMassStorageFontList& operator=(const GMassStorageFontList&) = delete;
  // Closes the file and frees what was read.
  virtual ~GMassStorageFontList();

  // Stores the device's list key, then opens the file read-only (closing one already open).
  // The open file, or null when there is no name or it cannot be opened.
  virtual RWFile* Open(int32_t* key);
  // Loads the open file: the header block and the records behind it. The key becomes the
  // device's list key on success and 0 otherwise. The header block, or null for a file under
  // 36 bytes, a header that does not fit the file, or a read error.
  virtual const uint8_t* ReadAll(int32_t* key);
  virtual void Close();
  // The time stamp of the loaded list; 0 when nothing is loaded.
  virtual uint32_t GetTimeStamp() const;

  const RWWString& GetFileName() const { return fileName_; }
  int GetIndex() const { return index_; }

 protected:
  bool IsOpen() const { return file_ != nullptr; }
  bool IsLoaded() const { return loaded_; }
  // The last ReadAll met a file long enough to be a list whose header does not hold together
  // (its block past the file's end, more records than its offset table has room for) or that
  // is too large to be one.
  bool IsDamaged() const { return damaged_; }
  // The whole file as loaded; the header block is its beginning.
  const std::vector<uint8_t>& Image() const { return image_; }
  // The file Open and ReadAll work on from now on; an open file is closed first.
  void SetFileName(const RWWString& name) {
    Close();
    Unload();
    fileName_ = name;
  }

 private:
  void Unload();

  [[maybe_unused]] GPlatformDevice* device_;  // the device the list belongs to, which no call asks for yet
  RWWString fileName_;
  std::unique_ptr<RWFile> file_;
  std::vector<uint8_t> image_;
  bool loaded_ = false;
  bool damaged_ = false;
  int index_;
};

// Called for each font of the file with its listing name (" -Bd", " -It" added), its select
// string, the record as stored (28 bytes and the further symbol-set codes) and the user data.
typedef int (*GFontListEnumCallback)(const char* name, const char* selectString, const uint8_t* record, void* userData);

class GMassStorageFontReader : public GMassStorageFontList {
 public:
  GMassStorageFontReader(int index, GPlatformDevice* device) : GMassStorageFontList(index, device) {}

  // A new list (owned by the caller) of the fonts offered as device fonts, under the device's
  // list key and with the file's time stamp; null when the file could not be read.
  virtual GDeviceFontList* BuildList(int32_t* key);
  // Reports every font, offered or not, to the callback; answers the sum of its answers.
  virtual int EnumerateFonts(GFontListEnumCallback callback, void* userData);

 private:
  bool Load();
  // Warning 624 for this reader's list, saying what is wrong with it.
  void WarnDamaged(const std::string& what) const;

  GFontListEnumCallback callback_ = nullptr;
  void* userData_ = nullptr;
  int total_ = 0;
};
