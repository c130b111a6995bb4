// Font files a user imports into a font-storage slot: Windows printer font metrics (PFM) and
// cartridge files of them (PCM). Each yields a display name, a selection string and the record
// that goes into the slot's font list.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class GUIDevice;
class GFontStorageList;

// PFM files must be smaller than this.
constexpr size_t kPfmSizeLimit = 64535;
// Fields of the PFM header.
constexpr size_t kPfmSizeOffset = 2;                     // dfSize
constexpr size_t kPfmTypeOffset = 66;                    // dfType
constexpr uint16_t kPfmVectorType = 0x0001;              // dfType: drawn from outlines at any size, not a bitmap
constexpr size_t kPfmItalicOffset = 80;                  // dfItalic
constexpr size_t kPfmWeightOffset = 83;                  // dfWeight
constexpr size_t kPfmCharSetOffset = 85;                 // dfCharSet
constexpr size_t kPfmPixHeightOffset = 88;               // dfPixHeight
constexpr size_t kPfmPitchFamilyOffset = 90;             // dfPitchAndFamily
constexpr size_t kPfmFirstCharOffset = 95;               // dfFirstChar
constexpr size_t kPfmLastCharOffset = 96;                // dfLastChar
constexpr size_t kPfmDeviceOffset = 101;                 // dfDevice
constexpr size_t kPfmFaceOffset = 105;                   // dfFace
constexpr size_t kPfmExtensionOffset = 117;              // the extension block of a fixed-pitch or PostScript font
constexpr size_t kPfmProportionalExtensionOffset = 121;  // plus the width table
constexpr size_t kPfmDriverInfoOffset = 22;              // in the extension block
constexpr size_t kPfmEscapeOffset = 8;                   // in the driver information
constexpr size_t kPfmHeaderSize = 117;
// Symbol-set code that marks a PCL XL style entry.
constexpr uint16_t kPclXlSymbolSetCode = 207;
// Font-list kind of an imported bitmap font: any kind but the scalable ones (2-4) is fixed-size.
constexpr uint8_t kFontRecordBitmapKind = 0;

// Why a PFM was refused.
enum class GPfmError {
  none,
  tooLarge,           // 64535 bytes or more
  tooShort,           // the header, or a field it points to, lies beyond the end
  faceOutside,        // dfFace at or beyond the end
  deviceOutside,      // dfDevice at or beyond the end
  extensionOutside,   // the extension block does not fit the file
  driverInfoOutside,  // dfDriverInfo, or the escape offset behind it, outside the file
  unusableCommand,    // no selection command this printer language can use
};

// A PFM as read; `recognised` once the face name was read.
struct GPfmContent {
  GPfmError error = GPfmError::none;
  bool recognised = false;
  bool postScript = false;
  bool xlStyle = false;
  RWCString faceName;
  RWCString command;    // the selection command, whole
  RWCString selection;  // what selects the font
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charSet = 0;
  uint16_t pixHeight = 0;
  uint8_t pitchFamily = 0;
  // A vector font scales; a raster one prints at dfPixHeight only.
  bool scalable = false;
  std::vector<uint16_t> symbolSets;  // one or two codes
};

// Whether a command holds the printer language's control character.
typedef std::function<bool(const RWCString&)> GControlCharTest;

// Reads a PFM's bytes. Every offset the file gives is checked against its size and every string
// is bounded by the file, whose NUL may be missing.
GPfmContent ReadPfmContent(const uint8_t* data, size_t size, const GControlCharTest& hasControlChar);
// The code of a selection string's symbol-set designation (ESC "(19U" -> 210); 0 when unknown.
uint16_t SymbolSetCodeOfDesignation(const RWCString& selection, bool xlStyle);
// The code of a PFM character set (dfCharSet); 210 for one not in the table.
uint16_t SymbolSetCodeOfCharSet(uint8_t charSet);
// The font-list record of a PFM (26 + 2k bytes) followed by the face name and the selection
// string, with every length and offset set.
std::vector<uint8_t> MakePfmRecord(const GPfmContent& content);

class GFontFile {
 public:
  explicit GFontFile(const RWWString& path) : path_(path) {}
  virtual ~GFontFile();
  virtual int Read() = 0;
  virtual const uint8_t* GetRecord() const { return record_.empty() ? nullptr : record_.data(); }
  virtual const RWWString& GetPath() const { return path_; }
  virtual const RWWString& GetName() const { return name_; }
  virtual const RWWString& GetSelection() const { return selection_; }
  virtual void FreeRecord() { record_.clear(); }
  // 1 when a zeroed record of that size is ready, 0 when it cannot be had.
  virtual int AllocateRecord(size_t size);

 protected:
  RWWString path_;
  RWWString name_;
  RWWString selection_;
  std::vector<uint8_t> record_;
};

// The PFM reader for one file, with the system font that the font manager makes of it.
class GPfmFontFile : public GFontFile {
 public:
  static constexpr int kKind = 3;

  GPfmFontFile(const RWWString& path, GUIDevice* device);
  // For callers that know the printer language's control test without a device (tests, the
  // cartridge reader's own checks).
  GPfmFontFile(const RWWString& path, GControlCharTest hasControlChar);
  int Read() override;

  const RWWString& GetErrorText() const { return errorText_; }
  bool IsRecognised() const { return recognised_; }
  bool IsSystemFont() const { return systemFont_; }
  bool IsXLStyle() const { return xlStyle_; }
  const RWWString& GetCommand() const { return command_; }
  GPfmError GetError() const { return error_; }

  // Has the font manager (TRVFMG32's "PFMToFont") make a Windows font of the PFM and takes its
  // name; then looks for a Windows family of the display name.
  void InstallSystemFont();

 private:
  GControlCharTest hasControlChar_;
  RWWString errorText_;
  bool recognised_ = false;
  bool systemFont_ = false;
  bool xlStyle_ = false;
  RWWString command_;
  GPfmError error_ = GPfmError::none;
};

// The missing font manager is told once per process; this lets it be told again (host control).
void ResetFontManagerNotice();

// Where a cartridge import reports the fonts it met (the font-DIMM dialog's add-font feature).
class GFontImportReport {
 public:
  virtual ~GFontImportReport();
  // A font imported that Windows has no family of.
  virtual void AddTrueTypeFont(const RWWString& name) = 0;
  // A PFM that was understood but cannot be used with this printer.
  virtual void AddUnsupportedFile(const RWWString& name) = 0;
  // A PFM that could not be read at all.
  virtual void AddDamagedFile(const RWWString& name) = 0;
};

// A cartridge file: a title and PFMs one after another.
constexpr size_t kPcmHeaderSize = 16;
constexpr size_t kPcmFileSizeOffset = 4;
constexpr size_t kPcmTitleOffset = 8;
constexpr size_t kPcmListOffset = 12;
constexpr size_t kPcmTitleSize = 512;
constexpr const char16_t* kPcmTempTemplate = u"PCM&&&&&.PFM";

// The PFMs of a cartridge as the reader finds them: each a range of the file's bytes.
struct GPcmContent {
  bool headerRead = false;
  RWCString title;
  struct Range {
    size_t offset;
    size_t size;
  };
  std::vector<Range> pfms;
  // The loop ended at a PFM that does not fit the file (its offset is the last range's end).
  bool damagedTail = false;
};

// Splits a cartridge's bytes. The title is read within the file only, each PFM's size (the low
// word of its dfSize) must cover a PFM header and lie inside the file.
GPcmContent ReadPcmContent(const uint8_t* data, size_t size);

class GPcmFontFile : public GFontFile {
 public:
  GPcmFontFile(const RWWString& path, GFontStorageList* list, GFontImportReport* report, GUIDevice* device);
  GPcmFontFile(const RWWString& path, GFontStorageList* list, GFontImportReport* report,
               GControlCharTest hasControlChar);
  int Read() override;
  const RWWString& GetTitle() const { return title_; }

 private:
  RWWString title_;
  GFontStorageList* list_;
  GFontImportReport* report_;
  GUIDevice* device_ = nullptr;
  GControlCharTest hasControlChar_;
};

// Reads a whole file of at most `limit` bytes; false when it cannot be read or is larger.
bool ReadWholeFontFile(const RWWString& path, size_t limit, std::vector<uint8_t>* bytes, bool* tooLarge);
