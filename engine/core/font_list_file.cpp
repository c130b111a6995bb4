// Reading the font-list files of the printer's mass-storage devices.
#include "engine/core/font_list_file.h"

#include "os/kit/rwbyteorder.h"

#include <cstring>

namespace {

using byteorder::LoadLittle16;
using byteorder::LoadLittle32;

// Whether [offset, offset + length) lies inside the file.
bool inside(uint64_t offset, uint64_t length, size_t size) { return byteorder::Fits(size, offset, length); }

// A string of `length` stored bytes that must hold its NUL; the text runs to the first NUL.
bool readString(const uint8_t* data, size_t size, uint64_t offset, uint16_t length, RWCString* text) {
  // The range is checked before the search below, which then reads stored bytes only.
  if (length == 0 || !inside(offset, length, size)) return false;
  const char* start = reinterpret_cast<const char*>(data + offset);
  const void* end = std::memchr(start, 0, length);
  // Eight stored bytes holding "Mono", a NUL and three more bytes give a text of four characters;
  // eight bytes without a NUL reject the record.
  if (!end) return false;
  *text = RWCString(start, static_cast<const char*>(end) - start);
  return true;
}

// Field offsets inside a record.
constexpr size_t kNameLength = 4;
// The 32-bit value stored here, like the one at kSelectOffset, counts from the start of the
// record, not of the file.
constexpr size_t kNameOffset = 6;
constexpr size_t kSelectLength = 10;
constexpr size_t kSelectOffset = 12;
constexpr size_t kTypeface = 16;
constexpr size_t kStyle = 18;
constexpr size_t kFlags = 20;
constexpr size_t kFormat = 21;
constexpr size_t kHeight = 22;
constexpr size_t kCodeCount = 24;
constexpr size_t kFirstCode = 26;

// Checks in two steps: the fixed 28 bytes must fit before the code count can be read, and the
// count then gives the full length to check. On failure the record may already hold a new name, so
// its contents count only when the answer is true.
bool readRecord(const uint8_t* data, size_t size, uint32_t offset, GFontListRecord* record) {
  // An offset of 0 is an entry never filled in: read there, the list's own header would pass for
  // a font.
  if (offset == 0 || !inside(offset, kFontListRecordSize, size)) return false;
  const uint8_t* bytes = data + offset;
  const uint16_t codeCount = LoadLittle16(bytes + kCodeCount);
  if (codeCount == 0 || codeCount > kFontListMaxSymbolSets) return false;
  // The first code sits inside the fixed part at byte 26, so only the further ones add length: 3
  // codes make 28 + 4 = 32 bytes.
  const size_t length = kFontListRecordSize + 2u * (codeCount - 1u);
  if (!inside(offset, length, size)) return false;
  // The sum is formed in 64 bits, so two large 32-bit offsets cannot wrap round to a place inside
  // the file. A record at 200 with a name offset of 40 has its name at 240.
  if (!readString(data, size, uint64_t(offset) + LoadLittle32(bytes + kNameOffset), LoadLittle16(bytes + kNameLength),
                  &record->name))
    return false;
  if (!readString(data, size, uint64_t(offset) + LoadLittle32(bytes + kSelectOffset),
                  LoadLittle16(bytes + kSelectLength), &record->selectString))
    return false;
  record->bytes = bytes;
  record->length = length;
  record->typeface = LoadLittle16(bytes + kTypeface);
  record->style = static_cast<int16_t>(LoadLittle16(bytes + kStyle));
  record->flags = static_cast<int8_t>(bytes[kFlags]);
  record->format = bytes[kFormat];
  record->height = static_cast<int16_t>(LoadLittle16(bytes + kHeight));
  // The caller reuses one record for the whole file, so the codes of the font before must go
  // first.
  record->symbolSetCodes.clear();
  record->symbolSetCodes.push_back(LoadLittle16(bytes + kFirstCode));
  for (uint16_t i = 1; i < codeCount; ++i)
    record->symbolSetCodes.push_back(LoadLittle16(bytes + kFontListRecordSize + 2u * (i - 1u)));
  return true;
}

}  // namespace

// The header is written only when the answer is read; in the other cases it keeps its former
// values. Null data counts as too short.
GFontListResult ReadFontListHeader(const uint8_t* data, size_t size, GFontListHeader* header) {
  if (!data || size < kFontListMinimumSize) return GFontListResult::tooShort;
  const uint32_t headerLength = LoadLittle32(data + kFontListHeaderLengthOffset);
  // The lower bound of 32 also keeps the unsigned subtraction in the next check from wrapping.
  if (headerLength > size || headerLength < kFontListOffsetTableOffset) return GFontListResult::damagedHeader;
  const uint32_t recordCount = LoadLittle32(data + kFontListRecordCountOffset);
  // Dividing the room avoids the overflow that multiplying the count by 4 could cause. A header
  // length of 44 leaves 12 bytes, so at most 3 records.
  if (recordCount > (headerLength - kFontListOffsetTableOffset) / 4) return GFontListResult::damagedHeader;
  header->headerLength = headerLength;
  header->timeStamp = LoadLittle32(data + kFontListTimeStampOffset);
  header->recordCount = recordCount;
  return GFontListResult::read;
}

// Validates the header, then walks the offset table and hands each readable record to visit. An
// unreadable record is skipped and does not change the result.
GFontListResult ReadFontListFile(const uint8_t* data, size_t size, GFontListHeader* header,
                                 const std::function<void(const GFontListRecord&)>& visit) {
  GFontListHeader fields;
  const GFontListResult result = ReadFontListHeader(data, size, &fields);
  if (result != GFontListResult::read) return result;
  // The caller's header is filled before the first visit, and may be null if it is not wanted.
  if (header) *header = fields;
  // Reused for each entry: a visitor that keeps a record must copy it, and the bytes pointer in
  // the copy still points into data, which must then outlive it.
  GFontListRecord record;
  for (uint32_t i = 0; i < fields.recordCount; ++i) {
    const uint32_t offset = LoadLittle32(data + kFontListOffsetTableOffset + 4u * i);
    if (readRecord(data, size, offset, &record)) visit(record);
  }
  return GFontListResult::read;
}

// Several file codes share one engine code, so the mapping cannot be reversed. It follows no fixed
// offset either: 6, 7 and 8 give 53, 55 and 54.
int32_t TranslateFontListSymbolSet(uint16_t fileCode) {
  switch (fileCode) {
    case 5:
      return 3;
    case 6:
      return 53;
    case 7:
      return 55;
    case 8:
      return 54;
    case 51:
    case 52:
    case 53:
    case 54:
    case 58:
    case 214:
      return 9;
    case 55:
    case 153:
    case 211:
      return 7;
    case 56:
    case 215:
      return 12;
    case 57:
    case 213:
      return 8;
    case 101:
    case 102:
    case 106:
    case 107:
    case 210:
      return 4;
    case 103:
    case 208:
      return 5;
    case 105:
    case 152:
    case 212:
      return 6;
    case 108:
    case 151:
    case 209:
      return 14;
    case 201:
      return 15;
    case 202:
      return 17;
    case 203:
      return 18;
    case 204:
      return 19;
    case 205:
      return 21;
    case 206:
      return 23;
    case 207:
      return 16;
    case 216:
      return 22;
    case 217:
      return 20;
    default:
      return 0;
  }
}

namespace {

// The file code that already stands for the Unicode symbol set.
constexpr uint16_t kFileUnicodeCode = 207;
// Must stay equal to what TranslateFontListSymbolSet answers for 207, or the unicodeListed test
// would no longer prevent a double entry.
constexpr int32_t kUnicodeSymbolSet = 16;
constexpr int32_t kRoman8SymbolSet = 3;

}  // namespace

GDeviceFontDescription MakeDeviceFontDescription(const GFontListRecord& record, int32_t storageKind) {
  std::vector<int32_t> symbolSets;
  symbolSets.reserve(GDeviceFontDescription::kSymbolSetCapacity);
  bool unicodeListed = false;
  for (uint16_t code : record.symbolSetCodes) {
    // An unknown code is kept as 0, so that the second element is still the file's second code
    // when it is tested below.
    symbolSets.push_back(TranslateFontListSymbolSet(code));
    if (code == kFileUnicodeCode) unicodeListed = true;
  }
  // A font of several symbol sets is selected through Unicode unless its second set is Roman-8.
  int32_t symbolSet = symbolSets.empty() ? 0 : symbolSets[0];
  // File codes 5 and 101 become 3 and 4: the font is selected through 16, which is appended. Codes
  // 101 and 5 become 4 and 3, and the first set, 4, stays selected.
  if (symbolSets.size() > 1 && symbolSets[1] != kRoman8SymbolSet) {
    symbolSet = kUnicodeSymbolSet;
    if (!unicodeListed) symbolSets.push_back(kUnicodeSymbolSet);
  }
  int32_t fixedPitch = record.flags & 1;
  // The low four bits drop out: flags 53 give 16 * 3 = 48, and its bit 0 sets the fixed pitch.
  const int32_t family = record.flags >= 16 && record.flags <= 95 ? 16 * (record.flags >> 4) : 0;
  int32_t scalableKind = 0;
  // The mask removes the not-offered bit, so 0x82 is treated like 2. That bit is not tested here;
  // a caller that cares must look at the record's format.
  switch (record.format & 0x7F) {
    case 2:
      scalableKind = 1;
      break;
    case 3:
      scalableKind = 2;
      break;
    case 4:
      scalableKind = 5;
      break;
    default:
      // This overrides bit 0 of the flags, and the scalable kind stays 0.
      fixedPitch = 1;
      break;  // a fixed-size font has one pitch
  }
  return GDeviceFontDescription(record.name, record.selectString, symbolSet, symbolSets, record.typeface, record.style,
                                family, fixedPitch, scalableKind, record.height, 0, storageKind);
}

RWCString FontListingName(const GFontListRecord& record) {
  RWCString name = record.name;
  // Both suffixes can apply: typeface 700 with style 1 appends " -Bd -It", while 699 with style 0
  // leaves the name as it is.
  if (record.typeface >= 700) name += " -Bd";
  if (record.style != 0) name += " -It";
  return name;
}
