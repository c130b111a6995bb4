// Character-set ids, code pages and the language of TrueType name records.
#include "winnt/font_charset.h"

#include "engine/fonts/big_endian.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/truetype_face.h"

#include <cstring>

namespace {

// Maps character sets and code pages through small constant tables and finds a font's code page by
// reading its TrueType bytes. CharSetToFontCharSetId settles Symbol and GB2312 before it searches
// its table. TrueTypeCodePage chooses the faces and passes each directory offset to FaceCodePage;
// a nonzero result can then go to CodePageToCharSet. Nothing is kept between calls, so they can
// come in any order.
struct GCharSetId {
  uint32_t charSet;
  uint32_t id;
};
// GB2312 has no row because its id depends on the family name and comes from GbId.
constexpr GCharSetId kCharSetIds[] = {{ANSI_CHARSET, 4},       {SYMBOL_CHARSET, 3}, {SHIFTJIS_CHARSET, 17},
                                      {HANGEUL_CHARSET, 21},   {JOHAB_CHARSET, 22}, {CHINESEBIG5_CHARSET, 23},
                                      {EASTEUROPE_CHARSET, 5}, {GREEK_CHARSET, 7},  {TURKISH_CHARSET, 6},
                                      {HEBREW_CHARSET, 8},     {ARABIC_CHARSET, 9}, {BALTIC_CHARSET, 12},
                                      {RUSSIAN_CHARSET, 14},   {THAI_CHARSET, 15}};

struct GCodePageCharSet {
  uint32_t codePage;
  uint32_t charSet;
};
// Code page 1252 maps to 0, a real character set, which is why a failed lookup answers kNoCharSet
// and not 0.
constexpr GCodePageCharSet kCodePageCharSets[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
                                                  {1250, 238}, {1251, 204}, {1252, 0},   {1253, 161}, {1254, 162},
                                                  {1255, 177}, {1256, 178}, {1257, 186}, {1361, 130}};

struct GLanguageCodePage {
  uint16_t language;
  uint32_t codePage;
};
// Languages are matched by their whole id, so each regional variant needs its own row: 0x0404 and
// 0x0C04 both give 950.
constexpr GLanguageCodePage kLanguageCodePages[] = {{0x0411, 932}, {0x0412, 949}, {0x0404, 950},
                                                    {0x0C04, 950}, {0x0804, 936}, {0x1004, 936}};

constexpr uint32_t kGbSingleId = 18;
constexpr uint32_t kGbOtherId = 19;
constexpr uint8_t kSingleGb2312[] = {0x47, 0x42, 0x32, 0x33, 0x31, 0x32};
constexpr uint8_t kFullWidthGb[] = {0xA3, 0xC7, 0xA3, 0xC2};
constexpr uint8_t kSingleDigits[] = {0x32, 0x33, 0x31, 0x32};
constexpr uint8_t kFullWidthDigits[] = {0xA3, 0xB2, 0xA3, 0xB3, 0xA3, 0xB1, 0xA3, 0xB2};

constexpr uint32_t kCollectionTag = TrueTypeTag("ttcf");
constexpr uint32_t kNameTag = TrueTypeTag("name");
constexpr uint32_t kMaxpTag = TrueTypeTag("maxp");
constexpr size_t kNameHeaderBytes = 6;
constexpr size_t kNameRecordBytes = 12;
constexpr size_t kCollectionHeaderBytes = 12;
constexpr uint16_t kPlatformWindows = 3;

// Subtracts instead of adding so that a huge offset cannot wrap round. With size 100, offset 90
// and length 20, the first test passes and 20 <= 10 fails.
bool Inside(size_t size, size_t offset, size_t length) { return offset <= size && length <= size - offset; }

template <size_t N>
bool StartsWith(const uint8_t* text, size_t length, const uint8_t (&bytes)[N]) {
  // The length test must come first, as it keeps memcmp within the bytes that are left.
  return length >= N && std::memcmp(text, bytes, N) == 0;
}

uint32_t GbId(const char* familyName, size_t length) {
  const auto* name = reinterpret_cast<const uint8_t*>(familyName);
  // A null name gives 19 whatever length is passed with it.
  if (name == nullptr) return kGbOtherId;
  if (length > 0 && name[0] == '@') {
    ++name;
    --length;
  }
  for (size_t at = 0; at < length; ++at) {
    const uint8_t* here = name + at;
    const size_t left = length - at;
    if (StartsWith(here, left, kSingleGb2312)) return kGbSingleId;
    if (!StartsWith(here, left, kFullWidthGb)) continue;
    const uint8_t* digits = here + sizeof(kFullWidthGb);
    // Cannot underflow, because the match above proved that at least four bytes were left.
    const size_t room = left - sizeof(kFullWidthGb);
    // The first full-width match decides and ends the scan. With 8 bytes left, room is 4 and
    // single-byte digits can match; with 6 left, room is 2, neither form fits and the answer is
    // 19.
    return StartsWith(digits, room, kSingleDigits) || StartsWith(digits, room, kFullWidthDigits) ? kGbSingleId
                                                                                                 : kGbOtherId;
  }
  return kGbOtherId;
}

// The code page of one face's "name" table; 0 when the table is missing, malformed or names
// no Far-East language.  The table's own place is checked against the image, not only its header.
uint32_t FaceCodePage(const uint8_t* image, size_t imageSize, uint32_t directory) {
  uint32_t at = 0;
  const int32_t length = FindTrueTypeTable(image, imageSize, directory, kNameTag, &at);
  // The constant is cast to signed so that a negative length counts as too short; an unsigned
  // comparison would turn it into a huge one and let it through.
  if (length < static_cast<int32_t>(kNameHeaderBytes) || !Inside(imageSize, at, static_cast<size_t>(length))) {
    return 0;
  }
  const uint8_t* table = image + at;
  const size_t count = ReadBigEndian16(table + 2);
  const size_t storage = ReadBigEndian16(table + 4);
  // The string storage must start after all records and within the table, which also keeps the
  // loop below inside it. Three records need 6 + 12 * 3 = 42 bytes, so a storage offset of 40 is
  // refused.
  if (ReadBigEndian16(table) != 0 || count == 0 || storage < kNameHeaderBytes + kNameRecordBytes * count ||
      storage > static_cast<size_t>(length)) {
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = table + kNameHeaderBytes + kNameRecordBytes * i;
    if (ReadBigEndian16(record) != kPlatformWindows) continue;
    const uint16_t language = ReadBigEndian16(record + 4);
    for (const GLanguageCodePage& entry : kLanguageCodePages) {
      // Records in a language without a row are passed over, so record order decides between two
      // listed languages.
      if (entry.language == language) return entry.codePage;
    }
  }
  return 0;
}

}  // namespace

uint32_t CharSetToFontCharSetId(uint32_t charSet, uint32_t fontCharSet, const char* familyName, size_t familyLength) {
  // Must stay ahead of the GB2312 test: character set 134 on a Symbol font gives 3, not 18 or 19.
  if (fontCharSet == SYMBOL_CHARSET) return 3;
  if (charSet == GB2312_CHARSET) return GbId(familyName, familyLength);
  for (const GCharSetId& entry : kCharSetIds) {
    if (entry.charSet == charSet) return entry.id;
  }
  return 0;
}

uint32_t CodePageToCharSet(uint32_t codePage) {
  for (const GCodePageCharSet& entry : kCodePageCharSets) {
    if (entry.codePage == codePage) return entry.charSet;
  }
  return kNoCharSet;
}

uint32_t TrueTypeCodePage(const uint8_t* image, size_t imageSize) {
  if (image == nullptr || imageSize < 4) return 0;
  // A single font has its table directory at the start of the image, hence offset 0.
  if (ReadBigEndian32(image) != kCollectionTag) return FaceCodePage(image, imageSize, 0);
  if (imageSize < kCollectionHeaderBytes) return 0;
  size_t count = ReadBigEndian32(image + 8);
  const size_t room = (imageSize - kCollectionHeaderBytes) / 4;
  // The count comes from the file, so it is cut to the offsets that fit: a 20-byte image has room
  // for (20 - 12) / 4 = 2, even if it claims 1000.
  if (count > room) count = room;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t codePage = FaceCodePage(image, imageSize, ReadBigEndian32(image + kCollectionHeaderBytes + 4 * i));
    if (codePage != 0) return codePage;
  }
  return 0;
}

// Does not look for a collection header itself; for a collection the caller has to pass the offset
// of the face it wants.
uint32_t TrueTypeGlyphCount(const uint8_t* image, size_t imageSize, uint32_t directoryOffset) {
  uint32_t at = 0;
  const int32_t length = FindTrueTypeTable(image, imageSize, directoryOffset, kMaxpTag, &at);
  // Six bytes cover the version and the 16-bit glyph count at offset 4, the only fields needed
  // here.
  if (length < 6 || !Inside(imageSize, at, static_cast<size_t>(length))) return 0;
  return ReadBigEndian16(image + at + 4);
}
