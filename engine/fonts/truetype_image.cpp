// The table directory of an in-memory TrueType image.
#include "engine/fonts/truetype_image.h"

#include "engine/fonts/big_endian.h"

#include <cstring>

namespace {

// The constructor checks the directory once and keeps only the records whose tables fit, so later
// reads need checking only against their own table's length. The image is not copied and must
// outlive this object.
constexpr size_t kDirectoryHeaderBytes = 12;
constexpr size_t kDirectoryRecordBytes = 16;

}  // namespace

GTrueTypeImage::GTrueTypeImage(const uint8_t* image, size_t size, uint32_t directoryOffset) : image_(image) {
  if (!image || directoryOffset > size || size - directoryOffset < kDirectoryHeaderBytes) return;
  const uint8_t* directory = image + directoryOffset;
  const size_t count = ReadBigEndian16(directory + 4);
  const size_t room = size - directoryOffset - kDirectoryHeaderBytes;
  // Dividing the room avoids overflow: a 60-byte image with its directory at 0 has room for 48 /
  // 16 = 3 records, so a count of 4 leaves it unreadable.
  if (count > room / kDirectoryRecordBytes) return;
  readable_ = true;
  tables_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = directory + kDirectoryHeaderBytes + i * kDirectoryRecordBytes;
    // Bytes 4 to 7 of the record, the checksum, are skipped. Offsets count from the start of the
    // image, not from the directory.
    Table table{ReadBigEndian32(record), ReadBigEndian32(record + 8), ReadBigEndian32(record + 12)};
    // Written so that no sum can wrap: the table must end inside the image.
    if (table.offset > size || table.length > size - table.offset) continue;
    tables_.push_back(table);
  }
}

const GTrueTypeImage::Table* GTrueTypeImage::Find(uint32_t tag) const {
  for (const Table& table : tables_) {
    // With duplicate tags the first usable record wins.
    if (table.tag == tag) return &table;
  }
  return nullptr;
}

uint32_t GTrueTypeImage::GetTableLength(uint32_t tag) const {
  const Table* table = Find(tag);
  return table ? table->length : 0;
}

const uint8_t* GTrueTypeImage::GetTableData(uint32_t tag) const {
  const Table* table = Find(tag);
  return table && table->length ? image_ + table->offset : nullptr;
}

uint32_t GTrueTypeImage::ReadTableRange(uint32_t tag, uint32_t offset, uint8_t* destination, uint32_t length) const {
  const Table* table = Find(tag);
  if (!table || !destination || length == 0) return 0;
  // Subtracting, rather than adding offset and length, keeps a huge length from wrapping past the
  // check.
  if (offset > table->length || length > table->length - offset) return 0;
  std::memcpy(destination, image_ + table->offset + offset, length);
  return length;
}
