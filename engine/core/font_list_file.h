// The font-list file that the font-storage installer writes for each mass-storage device of the
// printer, read as a pure function over the file's bytes. Every offset and length in the file is
// checked against the bytes at hand, so a damaged file never makes the reader look outside it.
#pragma once

#include "engine/fonts/device_font_description.h"
#include "os/kit/rwcstring.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Layout of the file (little-endian).
constexpr size_t kFontListMinimumSize = 36;        // shorter files are ignored
constexpr size_t kFontListHeaderLengthOffset = 4;  // bytes of the header block
constexpr size_t kFontListTimeStampOffset = 8;
constexpr size_t kFontListRecordCountOffset = 28;
constexpr size_t kFontListOffsetTableOffset = 32;  // 32-bit absolute offset per record
constexpr size_t kFontListRecordSize = 28;         // the further symbol-set codes follow
constexpr uint16_t kFontListMaxSymbolSets = 16;
// Format-byte bit of a font that is listed to the user but not offered as a device font.
constexpr uint8_t kFontListNotOffered = 0x80;

enum class GFontListResult {
  read,           // the header was sound; records were reported
  tooShort,       // under the minimum size: no font list at all
  damagedHeader,  // the header block lies outside the file or does not hold the offset table
};

// One record of the file as read.
struct GFontListRecord {
  const uint8_t* bytes = nullptr;  // the 28-byte record and its further symbol-set codes
  size_t length = 0;
  RWCString name;
  RWCString selectString;
  uint16_t typeface = 0;  // 700 or more: bold in listings
  int16_t style = 0;      // non-zero: italic in listings
  int8_t flags = 0;       // bit 0 fixed pitch; 16-95 give the family
  uint8_t format = 0;     // bit 7 not offered; bits 0-6 the scalable kind
  int16_t height = 0;
  std::vector<uint16_t> symbolSetCodes;  // the file's codes, at least one
};

// Header fields of a file that ReadFontListFile accepts.
struct GFontListHeader {
  uint32_t headerLength = 0;
  uint32_t timeStamp = 0;
  uint32_t recordCount = 0;
};

// Checks the header: the block must lie inside the file and hold the whole offset table.
GFontListResult ReadFontListHeader(const uint8_t* data, size_t size, GFontListHeader* header);

// Reports every readable record in the order of the offset table. Records without symbol-set
// codes are passed over, as are records that break the format: any part outside the file, more
// than 16 symbol-set codes, a name or select string without its NUL within its length.
GFontListResult ReadFontListFile(const uint8_t* data, size_t size, GFontListHeader* header,
                                 const std::function<void(const GFontListRecord&)>& visit);

// The engine's symbol-set code for a code of the file; 0 for a code it does not know.
int32_t TranslateFontListSymbolSet(uint16_t fileCode);

// The description of a record's font on a device of the given storage kind.
GDeviceFontDescription MakeDeviceFontDescription(const GFontListRecord& record, int32_t storageKind);

// The name under which a font is listed to the user: " -Bd" added for bold, then " -It" for italic.
RWCString FontListingName(const GFontListRecord& record);
