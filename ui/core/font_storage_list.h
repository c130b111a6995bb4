// The editable font list of one font-storage slot of the printer (ROM cards, disks, flash and
// font DIMMs), the writer of its font-list file, and the file-name templates of the ten slots.
// The renderer's reader (engine/core/mass_storage_font_list.h) reads what the writer here writes.
#pragma once

#include "engine/core/mass_storage_font_list.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// Layout of the font-list file as written (little-endian).
constexpr size_t kFontListBaseHeaderSize = 36;  // the header of a list with 0 or 1 font
constexpr size_t kFontListFirstEntryOffset = 4;
constexpr size_t kFontListSaveCounterOffset = 8;
constexpr size_t kFontListNameLengthOffset = 12;
constexpr size_t kFontListNameOffset = 14;
constexpr size_t kFontListVendorLengthOffset = 18;
constexpr size_t kFontListVendorOffset = 20;
constexpr size_t kFontListVersionOffset = 24;
constexpr uint32_t kFontListVersion = 0x00010000;
constexpr char kFontListTrailer[] = "QXD";  // three bytes close every file

// The font record in front of a font's name and selection string.
constexpr size_t kFontRecordFixedSize = 26;  // the symbol-set codes follow, 2 bytes each
constexpr size_t kFontRecordNameLengthOffset = 4;
constexpr size_t kFontRecordNameOffset = 6;
constexpr size_t kFontRecordSelectionLengthOffset = 10;
constexpr size_t kFontRecordSelectionOffset = 12;
constexpr size_t kFontRecordWeightOffset = 16;
constexpr size_t kFontRecordItalicOffset = 18;
constexpr size_t kFontRecordPitchFamilyOffset = 20;
constexpr size_t kFontRecordKindOffset = 21;
constexpr size_t kFontRecordHeightOffset = 22;
constexpr size_t kFontRecordSymbolSetCountOffset = 24;
constexpr size_t kFontRecordSymbolSetsOffset = 26;
constexpr uint8_t kFontRecordDisabled = 0x80;   // bit of the kind byte
constexpr uint8_t kFontRecordImportedKind = 2;  // kind of every imported font

// What a new list is called until the user names it.
constexpr const char16_t* kNewFontListVendor = u"QX Fenmoor Lab";
constexpr const char16_t* kNewFontListName = u"New Font DIMM";
// The name a slot's file gets when no unique name can be had.
constexpr const char16_t* kFallbackFontListFileName = u"qxmsdXXX.dat";

// The display suffixes of bold (weight above 699) and italic fonts; never stored in a file.
constexpr const char16_t* kBoldSuffix = u" -Bd";
constexpr const char16_t* kItalicSuffix = u" -It";

// The file-name template of a slot ("&" a random base-36 digit), or null outside 0-9.
const char16_t* FontStorageFileTemplate(int slot);

// The name under which a font is shown: " -Bd" for a weight above 699, then " -It" for italic.
RWWString FontDisplayName(const RWWString& faceName, uint16_t weight, uint16_t italic);
// The face name a display name stands for: each suffix cut from its first occurrence on.
RWWString StripDisplaySuffixes(const RWWString& name);

// One font of a list as the writer takes it: the record (26 + 2k bytes, k at 24) and the narrow
// strings that follow it.
struct GFontListEntry {
  std::vector<uint8_t> record;
  RWCString faceName;
  RWCString selection;
};

// The bytes of a font-list file. The header starts from the 36 bytes given (the reserved field,
// save counter, version and the offset slot of an empty list are kept as they are); every
// length and offset is set from the strings and the entries, which are written in the order
// given.
std::vector<uint8_t> WriteFontListFile(const uint8_t (&header)[kFontListBaseHeaderSize], const RWCString& listName,
                                       const RWCString& vendor, const std::vector<GFontListEntry>& entries);

class GFontStorageList : public GMassStorageFontReader {
 public:
  // Nothing is read until needed.
  GFontStorageList(int slot, GPlatformDevice* device);
  ~GFontStorageList() override;

  // The header block as read, or that of a new list when the file cannot be read.
  virtual const uint8_t* Load();
  // Writes the list when it changed. 0 when the list is on disk; 1 when writing failed (the
  // list then stays changed, so nothing the user did is lost silently).
  virtual int Save();
  virtual int Contains(const RWWString& name);
  // Flag 1 enables the font; anything else disables it. 0 when the name is not in the list.
  virtual int SetFontEnabled(const RWWString& name, int enabled);
  // Puts the font at the front of the list with a copy of its record's 26 + 2k bytes. 0 for a
  // name already in the list.
  virtual int AddFont(const RWWString& name, const RWWString& selection, const uint8_t* record);
  virtual int RemoveFont(const RWWString& name);
  // Writes the file and names it in the slot's printer data; false when it cannot be written.
  virtual bool Write();
  // A new file in the driver directory after the slot's template.
  virtual RWWString MakeFileName();

  void SetName(const RWWString& name);

  const RWWString& GetName() {
    Load();
    return name_;
  }
  const RWWString& GetVendor() {
    Load();
    return vendor_;
  }
  const RWWString& GetFilePath() const { return path_; }
  int GetFontCount() const { return static_cast<int>(fonts_.size()); }
  bool IsChanged() const { return changed_; }
  // The fonts, newest first; each name as shown.
  struct Node {
    RWWString name;
    RWWString selection;
    std::vector<uint8_t> record;
  };
  const std::list<Node>& GetFonts();

 private:
  void EnsureFontsRead();
  void UseNewHeader();
  void ReadHeaderStrings();
  // Creates the file of a newly named list, renaming the list when the name was taken; false
  // when no free name was found.
  bool ClaimFileName();
  static int CollectFont(const char* name, const char* selection, const uint8_t* record, void* self);

  int slot_;
  GPlatformDevice* device_;
  RWWString path_;
  // A name made for a new list is only free when it was made: the file is claimed when the list
  // is first written, so that the sheets of two printers saving at once never share one file.
  bool unclaimed_ = false;
  uint8_t header_[kFontListBaseHeaderSize] = {};
  RWWString vendor_;
  RWWString name_;
  bool loaded_ = false;
  bool loading_ = false;
  bool fontsRead_ = false;
  bool changed_ = false;
  std::list<Node> fonts_;
};
