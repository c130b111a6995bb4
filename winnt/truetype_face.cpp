// Table look-up in a TrueType directory and the choice of a collection's face by name.
#include "winnt/truetype_face.h"

#include "engine/fonts/big_endian.h"
#include "winnt/ddi_draw_font.h"

namespace {

// Finds tables in a TrueType image and picks the collection face a realised font uses. The face
// search takes the font's name from its metrics record, walks the collection's directory offsets,
// looks up each face's name table through the same table search other callers use, and compares
// names there. Nothing is copied or kept between calls: results are offsets into the image or
// pointers into memory the caller's objects hold.
constexpr uint32_t kCollectionTag = TrueTypeTag("ttcf");
constexpr uint32_t kNameTag = TrueTypeTag("name");
constexpr size_t kDirectoryHeaderBytes = 12;
constexpr size_t kTableRecordBytes = 16;
constexpr size_t kCollectionHeaderBytes = 12;
constexpr size_t kNameHeaderBytes = 6;
constexpr size_t kNameRecordBytes = 12;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingUnicode = 1;
constexpr uint16_t kFullFontName = 4;
constexpr char16_t kVerticalPrefix = u'@';

// The face name of the realised font, inside its metrics record, without a leading "@".
bool FaceNameOf(FONTOBJ* pfo, const char16_t** name, size_t* length) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi || ifi->dpwszFaceName < 0) return false;
  const size_t record = ifi->cjThis;
  const size_t at = static_cast<size_t>(ifi->dpwszFaceName);
  // The name must start past the fixed structure and on a whole UTF-16 unit, or the cast below
  // would read a misaligned or overlapping string.
  if (at < sizeof(IFIMETRICS) || at % sizeof(char16_t) != 0 || !RangeInside(record, at, 0)) return false;
  const char16_t* text = reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(ifi) + at);
  const size_t room = (record - at) / sizeof(char16_t);
  size_t count = 0;
  while (count < room && text[count] != 0) ++count;
  if (count == room) return false;  // no terminating null inside the record
  // The result points into the metrics record, so dropping the prefix only moves the start: "@Abc"
  // gives "Abc" with length 3.
  if (count > 0 && text[0] == kVerticalPrefix) {
    ++text;
    --count;
  }
  *name = text;
  *length = count;
  return true;
}

// Whether a Windows Unicode full-name record of the "name" table equals the face name.
bool NameTableMatches(const uint8_t* table, size_t length, const char16_t* face, size_t faceLength) {
  if (length < kNameHeaderBytes || ReadBigEndian16(table) != 0) return false;
  const size_t count = ReadBigEndian16(table + 2);
  const size_t storage = ReadBigEndian16(table + 4);
  // Storage must begin after the record array, which also proves that each record read below lies
  // inside the table: two records need storage at 30 or later.
  if (count == 0 || storage > length || storage < kNameHeaderBytes + kNameRecordBytes * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = table + kNameHeaderBytes + kNameRecordBytes * i;
    if (ReadBigEndian16(record) != kPlatformWindows || ReadBigEndian16(record + 2) != kEncodingUnicode ||
        ReadBigEndian16(record + 6) != kFullFontName) {
      continue;
    }
    const size_t bytes = ReadBigEndian16(record + 8);
    const size_t at = storage + ReadBigEndian16(record + 10);
    // The byte length must be exactly twice the face length, so the comparison below needs no
    // bounds check of its own: a face of 5 units needs 10 bytes.
    if (!RangeInside(length, at, bytes) || bytes / 2 != faceLength || bytes % 2 != 0) continue;
    const uint8_t* text = table + at;
    size_t same = 0;
    while (same < faceLength && ReadBigEndian16(text + 2 * same) == face[same]) ++same;
    if (same == faceLength) return true;
  }
  return false;
}

}  // namespace

int32_t FindTrueTypeTable(const uint8_t* image, size_t imageSize, uint32_t directoryOffset, uint32_t tag,
                          uint32_t* offset) {
  if (offset) *offset = 0;
  if (!image || !RangeInside(imageSize, directoryOffset, kDirectoryHeaderBytes)) return -1;
  const uint8_t* directory = image + directoryOffset;
  // Whole records that fit after the header: with 100 bytes and a directory at 12, 76 bytes
  // remain, room for 4, so a claimed count of 9 is cut to 4.
  const size_t room = (imageSize - directoryOffset - kDirectoryHeaderBytes) / kTableRecordBytes;
  size_t count = ReadBigEndian16(directory + 4);
  if (count > room) count = room;
  int32_t length = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = directory + kDirectoryHeaderBytes + kTableRecordBytes * i;
    if (ReadBigEndian32(record) != tag) continue;
    const uint32_t tableLength = ReadBigEndian32(record + 12);
    // A length beyond 31 bits cannot be answered; such a table is not inside any image here.
    if (tableLength > 0x7FFFFFFF) continue;
    // The offset goes out unchecked against the image; callers test the range before they read the
    // table.
    if (offset) *offset = ReadBigEndian32(record + 8);
    length = static_cast<int32_t>(tableLength);
  }
  return length;
}

int FindTrueTypeCollectionFace(FONTOBJ* pfo, const uint8_t* image, size_t imageSize, uint32_t* directoryOffset) {
  if (directoryOffset) *directoryOffset = 0;
  // An image too short to hold a tag also counts as a plain file, with its directory at 0.
  if (!image || imageSize < 4 || ReadBigEndian32(image) != kCollectionTag) return 1;
  const char16_t* face = nullptr;
  size_t faceLength = 0;
  if (imageSize < kCollectionHeaderBytes || !FaceNameOf(pfo, &face, &faceLength)) return 0;
  size_t count = ReadBigEndian32(image + 8);
  const size_t room = (imageSize - kCollectionHeaderBytes) / 4;
  if (count > room) count = room;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t directory = ReadBigEndian32(image + kCollectionHeaderBytes + 4 * i);
    uint32_t nameAt = 0;
    const int32_t nameLength = FindTrueTypeTable(image, imageSize, directory, kNameTag, &nameAt);
    // Table offsets count from the start of the image, not from the face's directory.
    if (nameLength < 0 || nameAt == 0 || !RangeInside(imageSize, nameAt, static_cast<size_t>(nameLength))) continue;
    if (!NameTableMatches(image + nameAt, static_cast<size_t>(nameLength), face, faceLength)) continue;
    // The first matching face ends the search.
    if (directoryOffset) *directoryOffset = directory;
    return 1;
  }
  return 0;
}

GTrueTypeView TrueTypeViewOf(FONTOBJ* pfo) {
  GTrueTypeView view;
  const auto* record = pfo ? static_cast<const GFontConsumer*>(pfo->pvConsumer) : nullptr;
  // Callers recognise the empty view by its null data.
  if (!record || !record->trueTypeFile) return view;
  view.data = static_cast<const uint8_t*>(record->trueTypeFile);
  view.size = record->trueTypeFileSize;
  view.directory = record->directoryOffset;
  return view;
}
