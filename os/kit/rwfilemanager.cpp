// The file manager: allocation by first fit from the front of the free list, growth at the
// end, and the checked reading of the header and free-list blocks.
#include "os/kit/rwfilemanager.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr uint32_t kNil = 0xFFFFFFFFu;
// A remainder this small goes with the item instead of staying free.
constexpr uint32_t kLargestKeptRemainder = 7;
// The largest item: offsets are 32-bit signed values.
constexpr int64_t kLargestOffset = 0x7FFFFFFF;

void putWord(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

uint32_t getWord(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

// Byte positions inside a free-list block.
constexpr size_t kOffsetsAt = 4;
constexpr size_t kLengthsAt = kOffsetsAt + 4 * RWFileManager::kBlockEntries;
constexpr size_t kCountAt = kLengthsAt + 4 * RWFileManager::kBlockEntries;
constexpr size_t kNextAt = kCountAt + 4;
static_assert(kNextAt + 4 == RWFileManager::kBlockSize, "a free-list block is 268 bytes");

}  // namespace

RWFileManager::RWFileManager(const char* name, const char* mode) : RWFile(name, mode) {
  if (Error()) return;
  if (!SeekToEnd()) return;
  long size = CurOffset();
  if (size == 0) {
    isNew_ = true;
    layOutNew();
    return;
  }
  readLayout();
}

RWFileManager::~RWFileManager() {
  if (!Error()) (void)Flush();  // a destructor has no one to tell; Error() keeps the failure
}

bool RWFileManager::fail() {
  SetError();
  return false;
}

bool RWFileManager::layOutNew() {
  first_ = RWNIL;
  end_ = kItemsStart;
  free_.clear();
  blocks_.assign(1, static_cast<RWoffset>(kHeaderSize));
  dirty_ = true;
  return writeLayout() && RWFile::Flush();
}

bool RWFileManager::checkedItemLength(RWoffset offset, uint32_t& length) {
  int64_t item = static_cast<int64_t>(offset) - 4;
  if (item < kItemsStart || item % 4 != 0 || item + 4 > end_) return fail();
  if (!SeekTo(static_cast<long>(item)) || !Read(length)) return fail();
  if (length < 4 || length % 4 != 0 || item + length > end_) return fail();
  return true;
}

bool RWFileManager::itemSize(RWoffset offset, RWspace& size) {
  size = 0;
  uint32_t length = 0;
  if (Error() || !checkedItemLength(offset, length)) return false;
  size = length - 4;
  return true;
}

bool RWFileManager::readItem(RWoffset offset, std::string& bytes) {
  bytes.clear();
  uint32_t length = 0;
  if (Error() || !checkedItemLength(offset, length)) return false;
  // The length word was just read, so the data follows where the file stands: no second seek,
  // which would throw away the stream's buffer holding the data.
  bytes.resize(length - 4);
  if (!bytes.empty() && !Read(&bytes[0], bytes.size())) return fail();
  return true;
}

bool RWFileManager::overlapsFreeSpace(int64_t begin, int64_t end) const {
  auto before = free_.atOrBefore(begin);
  if (before && before->offset + before->length > begin) return true;
  auto next = free_.after(begin);
  return next && next->offset < end;
}

bool RWFileManager::readLayout() {
  if (!SeekToEnd()) return false;
  long size = CurOffset();
  unsigned char header[kHeaderSize];
  if (size < kItemsStart || !SeekTo(0) || !Read(reinterpret_cast<char*>(header), sizeof header)) {
    return fail();
  }
  uint32_t first = getWord(header);
  uint32_t end = getWord(header + 4);
  if (getWord(header + 8) != kBlockSize) return fail();
  if (end < static_cast<uint32_t>(kItemsStart) || end % 4 != 0 || end > static_cast<uint64_t>(size)) {
    return fail();
  }
  end_ = static_cast<RWoffset>(end);
  uint32_t length = 0;
  if (first != kNil && !checkedItemLength(static_cast<RWoffset>(first), length)) return false;
  first_ = first == kNil ? RWNIL : static_cast<RWoffset>(first);

  std::vector<RWFreeSpaceList::Entry> entries;
  if (!readBlocks(entries)) return false;
  free_.clear();
  for (const auto& entry : entries) free_.insert(entry);
  // Nothing the manager owns may lie in free space: the first item and the further blocks.
  if (first_ != RWNIL && overlapsFreeSpace(first_ - 4, first_ - 4 + length)) return fail();
  for (size_t i = 1; i < blocks_.size(); ++i) {
    if (overlapsFreeSpace(blocks_[i] - 4, blocks_[i] + kBlockSize)) return fail();
  }
  return true;
}

bool RWFileManager::readBlocks(std::vector<RWFreeSpaceList::Entry>& entries) {
  blocks_.assign(1, static_cast<RWoffset>(kHeaderSize));
  std::unordered_set<RWoffset> seen{static_cast<RWoffset>(kHeaderSize)};
  int64_t previousEnd = kItemsStart;
  RWoffset block = kHeaderSize;
  for (;;) {
    unsigned char bytes[kBlockSize];
    if (!SeekTo(block) || !Read(reinterpret_cast<char*>(bytes), sizeof bytes)) return fail();
    uint32_t count = getWord(bytes + kCountAt);
    if (getWord(bytes) != kBlockMagic || count > kBlockEntries) return fail();
    for (uint32_t i = 0; i < count; ++i) {
      int64_t offset = getWord(bytes + kOffsetsAt + 4 * i);
      uint32_t length = getWord(bytes + kLengthsAt + 4 * i);
      // Ascending over the whole chain, apart, inside the used file and aligned.
      if (offset < previousEnd || offset % 4 != 0 || length < 4 || length % 4 != 0 || offset + length > end_) {
        return fail();
      }
      entries.push_back({offset, length});
      previousEnd = offset + length;
    }
    uint32_t next = getWord(bytes + kNextAt);
    if (next == kNil) return true;
    uint32_t length = 0;
    if (next > static_cast<uint32_t>(kLargestOffset) || !seen.insert(static_cast<RWoffset>(next)).second ||
        !checkedItemLength(static_cast<RWoffset>(next), length) || length < kBlockSize + 4) {
      return fail();
    }
    block = static_cast<RWoffset>(next);
    blocks_.push_back(block);
  }
}

bool RWFileManager::writeLayout() {
  // Blocks enough for every entry; a new block is itself allocated, which can only shrink the
  // list, so the loop ends.
  while (blocks_.size() * kBlockEntries < free_.entries()) {
    RWoffset block = allocate(kBlockSize);
    if (block == RWNIL) return false;
    blocks_.push_back(block);
  }
  std::vector<RWFreeSpaceList::Entry> entries;
  entries.reserve(free_.entries());
  free_.forEach([&entries](const RWFreeSpaceList::Entry& entry) { entries.push_back(entry); });
  size_t taken = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    unsigned char bytes[kBlockSize] = {};
    putWord(bytes, kBlockMagic);
    uint32_t count = static_cast<uint32_t>(std::min<size_t>(kBlockEntries, entries.size() - taken));
    for (uint32_t i = 0; i < count; ++i, ++taken) {
      putWord(bytes + kOffsetsAt + 4 * i, static_cast<uint32_t>(entries[taken].offset));
      putWord(bytes + kLengthsAt + 4 * i, entries[taken].length);
    }
    putWord(bytes + kCountAt, count);
    putWord(bytes + kNextAt, b + 1 < blocks_.size() ? static_cast<uint32_t>(blocks_[b + 1]) : kNil);
    if (!SeekTo(blocks_[b]) || !Write(reinterpret_cast<const char*>(bytes), sizeof bytes)) return fail();
  }
  unsigned char header[kHeaderSize];
  putWord(header, first_ == RWNIL ? kNil : static_cast<uint32_t>(first_));
  putWord(header + 4, static_cast<uint32_t>(end_));
  putWord(header + 8, kBlockSize);
  if (!SeekTo(0) || !Write(reinterpret_cast<const char*>(header), sizeof header)) return fail();
  dirty_ = false;
  return true;
}

RWoffset RWFileManager::allocate(RWspace size) {
  if (Error()) return RWNIL;
  int64_t length = (static_cast<int64_t>(size) + 4 + 3) / 4 * 4;
  int64_t item = end_;
  auto fit = length <= kLargestOffset ? free_.firstFit(static_cast<uint32_t>(length)) : std::nullopt;
  if (fit) {
    item = fit->offset;
    free_.erase(fit->offset);
    if (fit->length - length <= kLargestKeptRemainder) {
      length = fit->length;
    } else {
      free_.insert({item + length, static_cast<uint32_t>(fit->length - length)});
    }
  } else {
    if (item + length > kLargestOffset) {
      fail();
      return RWNIL;
    }
    end_ = static_cast<RWoffset>(item + length);
  }
  dirty_ = true;
  if (!SeekTo(static_cast<long>(item)) || !Write(static_cast<uint32_t>(length))) return RWNIL;
  // An item that grows the file is written to its rounded end now: the caller writes only the
  // size it asked for, and an item that ends short of its length would leave the file shorter
  // than its recorded end, so that reading the item back, or opening the file again, failed.
  const int64_t padding = item + length - (item + 4 + static_cast<int64_t>(size));
  if (!fit && padding > 0) {
    const char zeros[4] = {0, 0, 0, 0};
    if (!SeekTo(static_cast<long>(item + 4 + static_cast<int64_t>(size))) ||
        !Write(zeros, static_cast<size_t>(padding))) {
      return RWNIL;
    }
  }
  RWoffset data = static_cast<RWoffset>(item + 4);
  if (first_ == RWNIL) first_ = data;
  return data;
}

bool RWFileManager::deallocate(RWoffset offset) {
  if (Error()) return false;
  if (offset == first_ || std::find(blocks_.begin(), blocks_.end(), offset) != blocks_.end()) return false;
  uint32_t length = 0;
  if (!checkedItemLength(offset, length)) return false;
  int64_t begin = static_cast<int64_t>(offset) - 4;
  int64_t end = begin + length;
  // An item that lies in free space was freed already, or the offset is not an item.
  if (overlapsFreeSpace(begin, end)) return fail();
  auto before = free_.atOrBefore(begin);
  if (before && before->offset + before->length == begin) {
    begin = before->offset;
    free_.erase(before->offset);
  }
  auto next = free_.after(begin);
  if (next && next->offset == end) {
    end = next->offset + next->length;
    free_.erase(next->offset);
  }
  dirty_ = true;
  // Free space that reaches the end of the used file is given back to the file instead.
  if (end == end_) {
    end_ = static_cast<RWoffset>(begin);
    return true;
  }
  free_.insert({begin, static_cast<uint32_t>(end - begin)});
  return true;
}

bool RWFileManager::Flush() {
  if (Error()) return false;
  if (dirty_ && !writeLayout()) return false;
  if (!RWFile::Flush()) return false;
  // The file ends where its used part ends: space given back at the end leaves it, and an
  // item at the end whose data was never written is filled with zeros.
  if (!SeekToEnd()) return false;
  return CurOffset() == end_ || Truncate(end_);
}

bool RWFileManager::Erase() {
  if (!RWFile::Erase()) return fail();
  isNew_ = true;
  return layOutNew();
}
