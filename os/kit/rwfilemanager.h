// The kit's file manager: a kit file whose space is handed out and taken back in items.
//
// Layout, every value 32-bit little-endian:
//   offset 0, the header (12 bytes): data offset of the first allocated item (-1 while none),
//     offset of the end of the used file, size of a free-list block (268);
//   offset 12, the first free-list block (268 bytes): the magic 0x1235, 32 item offsets in
//     ascending order, 32 item lengths, the number of entries in use, and the data offset of the
//     next block (-1 at the last); further blocks are items of the file chained from the first;
//   from offset 280, the items: a length word (the whole item: the requested size plus 4,
//     rounded up to a multiple of 4) and then the data, whose offset is what allocate answers.
// Free-list entries name the item's length word and the whole item's length.
//
// The files are this process's own temporary files, yet what is read back is checked as
// outside input: a damaged header, free list or length word sets the error flag, and every
// later operation fails.  Blocks of 92 bytes (magic 0x1234, 10 entries), an older arrangement,
// are refused like any other size: no file of this program has them.
//
// The header and the free list are kept in memory and written by Flush and on destruction.
#pragma once

#include "os/kit/rwfile.h"
#include "os/kit/rwfreespace.h"

#include <string>
#include <vector>

typedef int32_t RWoffset;
constexpr RWoffset RWNIL = -1;

class RWFileManager : public RWFile {
 public:
  static constexpr uint32_t kHeaderSize = 12;
  static constexpr uint32_t kBlockSize = 268;
  static constexpr uint32_t kBlockMagic = 0x1235;
  static constexpr uint32_t kBlockEntries = 32;
  // Where the items begin: after the header and the first free-list block.
  static constexpr RWoffset kItemsStart = kHeaderSize + kBlockSize;

  // Opens the file as RWFile does ("rb+" or "wb+"; without a mode, an existing file for update or a new one).
  explicit RWFileManager(const char* name, const char* mode = nullptr);
  ~RWFileManager();

  // True when the file was made or found empty, so the manager laid it out afresh.
  bool isNew() const { return isNew_; }
  // Data offset of an item of at least `size` bytes; RWNIL on failure.
  [[nodiscard]] RWoffset allocate(RWspace size);
  // Gives an item back.  The first allocated item and the free-list blocks are never freed
  // (answered false without an error); an offset that names no item sets the error flag.
  [[nodiscard]] bool deallocate(RWoffset offset);
  // Bytes of data an allocated item holds, checked against the file; false (and the error flag)
  // when the offset names no item.
  [[nodiscard]] bool itemSize(RWoffset offset, RWspace& size);
  // The whole data of an allocated item, checked as itemSize checks it; false (and the error
  // flag) when the offset names no item or the data cannot be read.
  [[nodiscard]] bool readItem(RWoffset offset, std::string& bytes);
  // Data offset of the first allocated item, RWNIL while none.
  RWoffset start() const { return first_; }
  // Offset of the end of the used file.
  RWoffset endData() const { return end_; }
  // Entries of the free list, each {offset of the length word, length of the item}.
  const RWFreeSpaceList& freeSpace() const { return free_; }
  // Writes the header and the free list, then flushes the file.
  [[nodiscard]] bool Flush();
  // Erases the file and lays it out afresh.
  [[nodiscard]] bool Erase();

 private:
  bool layOutNew();
  bool readLayout();
  bool readBlocks(std::vector<RWFreeSpaceList::Entry>& entries);
  bool checkedItemLength(RWoffset offset, uint32_t& length);
  bool overlapsFreeSpace(int64_t begin, int64_t end) const;
  bool writeLayout();
  bool fail();

  RWoffset first_ = RWNIL;
  RWoffset end_ = kItemsStart;
  RWFreeSpaceList free_;
  // Data offsets of the free-list blocks; the first is the fixed one at offset 12.
  std::vector<RWoffset> blocks_;
  bool dirty_ = false;
  bool isNew_ = false;
};
