// A TrueType font image in memory and its tables, found through the table directory at a given
// offset (0 for a plain font, the face's own directory inside a collection).  The image is
// outside input: a directory that does not fit, or a table that does not lie wholly inside the
// image, counts as absent, and every read is checked against its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GTrueTypeImage {
 public:
  GTrueTypeImage(const uint8_t* image, size_t size, uint32_t directoryOffset);

  // Whether the directory's header and all its records lie inside the image.
  bool IsReadable() const { return readable_; }
  // The table's length, 0 when the font has no usable table of that tag.
  uint32_t GetTableLength(uint32_t tag) const;
  // Copies `length` bytes from `offset` in the table; the count copied, 0 when the range is not
  // wholly inside the table.
  uint32_t ReadTableRange(uint32_t tag, uint32_t offset, uint8_t* destination, uint32_t length) const;
  // The table's bytes, or null when it has none.
  const uint8_t* GetTableData(uint32_t tag) const;

 private:
  struct Table {
    uint32_t tag;
    uint32_t offset;
    uint32_t length;
  };
  const Table* Find(uint32_t tag) const;

  const uint8_t* image_;
  std::vector<Table> tables_;
  bool readable_ = false;
};
