// The file manager: allocation offsets worked by hand, free-list merging and its second block,
// reopening, and injected faults.
#include "os/kit/rwfilemanager.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<int64_t, uint32_t>> FreeList;

FreeList freeListOf(const RWFileManager& file) {
  FreeList entries;
  file.freeSpace().forEach([&entries](const RWFreeSpaceList::Entry& e) { entries.push_back({e.offset, e.length}); });
  return entries;
}

uint32_t wordAt(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// E, the end of the used file of a new file: the 12-byte header and the 268-byte block.
constexpr RWoffset E = 280;

TEST(FileManager, NewFileHeaderAndFirstBlockAsLaidOut) {
  TempDir dir;
  std::string path = dir.File("new.rwf");
  {
    RWFileManager file(path.c_str());
    ASSERT_FALSE(file.Error());
    EXPECT_TRUE(file.isNew());
    EXPECT_EQ(file.start(), RWNIL);
    EXPECT_EQ(file.endData(), E);
  }
  std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 280u);
  // Header: no first item, end 280 (0x118), block size 268 (0x10C).
  EXPECT_EQ(bytes.substr(0, 12), std::string("\xFF\xFF\xFF\xFF\x18\x01\x00\x00\x0C\x01\x00\x00", 12));
  // Block: magic 0x1235, no entries, no next block.
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x35\x12\x00\x00", 4));
  EXPECT_EQ(wordAt(bytes, 12 + 4 + 64 * 4), 0u);
  EXPECT_EQ(wordAt(bytes, 12 + 4 + 64 * 4 + 4), 0xFFFFFFFFu);
}

TEST(FileManager, AllocationOffsetsWorkedByHand) {
  TempDir dir;
  RWFileManager file(dir.File("a.rwf").c_str());
  // Without free space the item goes at the end: 10 + 4 rounded up is 16.
  EXPECT_EQ(file.allocate(10), E + 4);
  EXPECT_EQ(file.endData(), E + 16);
  EXPECT_EQ(file.start(), E + 4);

  // An item of 24 (allocate(20)) freed and taken by allocate(10), 16 bytes: 8 stay free.
  RWoffset a = file.allocate(20);
  EXPECT_EQ(a, E + 20);
  RWoffset guard = file.allocate(4);
  EXPECT_EQ(guard, E + 44);
  EXPECT_EQ(file.endData(), E + 48);
  ASSERT_TRUE(file.deallocate(a));
  EXPECT_EQ(freeListOf(file), (FreeList{{E + 16, 24}}));
  EXPECT_EQ(file.allocate(10), a);
  EXPECT_EQ(freeListOf(file), (FreeList{{E + 32, 8}}));
  EXPECT_EQ(file.endData(), E + 48);

  // Taken by allocate(13), 20 bytes, the 4 left over go with the item.
  RWoffset b = file.allocate(20);       // E + 52, item of 24
  RWoffset guard2 = file.allocate(12);  // too large for the 8 free bytes
  ASSERT_TRUE(file.deallocate(b));
  EXPECT_EQ(freeListOf(file), (FreeList{{E + 32, 8}, {E + 48, 24}}));
  EXPECT_EQ(file.allocate(13), b);
  EXPECT_EQ(freeListOf(file), (FreeList{{E + 32, 8}}));
  RWspace size = 0;
  ASSERT_TRUE(file.itemSize(b, size));
  EXPECT_EQ(size, 20u);  // the whole 24-byte item
  EXPECT_NE(guard2, RWNIL);
  EXPECT_FALSE(file.Error());
}

TEST(FileManager, ReuseComesFromTheFrontOfTheFreeList) {
  TempDir dir;
  RWFileManager file(dir.File("b.rwf").c_str());
  RWoffset first = file.allocate(4);
  std::vector<RWoffset> items;
  for (int i = 0; i < 6; ++i) items.push_back(file.allocate(28));  // items of 32
  ASSERT_TRUE(file.deallocate(items[3]));
  ASSERT_TRUE(file.deallocate(items[1]));
  // Both fit; the one nearer the front is taken.
  EXPECT_EQ(file.allocate(28), items[1]);
  EXPECT_EQ(file.allocate(28), items[3]);
  // A request larger than every free item grows the file.
  ASSERT_TRUE(file.deallocate(items[2]));
  RWoffset end = file.endData();
  EXPECT_EQ(file.allocate(40), end + 4);
  EXPECT_NE(first, RWNIL);
}

TEST(FileManager, FreeingMergesNeighboursAndShortensAtTheEnd) {
  TempDir dir;
  RWFileManager file(dir.File("c.rwf").c_str());
  RWoffset first = file.allocate(4);  // item of 8 at E
  RWoffset a = file.allocate(12);     // E + 8, 16 bytes
  RWoffset b = file.allocate(12);     // E + 24
  RWoffset c = file.allocate(12);     // E + 40
  RWoffset d = file.allocate(12);     // E + 56, last, end E + 72
  ASSERT_EQ(file.endData(), E + 72);

  // The last item shortens the file.
  ASSERT_TRUE(file.deallocate(d));
  EXPECT_EQ(file.endData(), E + 56);
  EXPECT_TRUE(freeListOf(file).empty());

  // Two neighbours become one entry, whichever goes first.
  ASSERT_TRUE(file.deallocate(b));
  ASSERT_TRUE(file.deallocate(a));
  EXPECT_EQ(freeListOf(file), (FreeList{{E + 8, 32}}));

  // The item behind the merged entry ends the file: all three leave it.
  ASSERT_TRUE(file.deallocate(c));
  EXPECT_EQ(file.endData(), E + 8);
  EXPECT_TRUE(freeListOf(file).empty());

  // The first item is never freed; that is a refusal, not a failure.
  EXPECT_FALSE(file.deallocate(first));
  EXPECT_FALSE(file.Error());
  EXPECT_EQ(file.endData(), E + 8);
}

TEST(FileManager, ItemsAndFreeSpaceSurviveReopening) {
  TempDir dir;
  std::string path = dir.File("d.rwf");
  std::vector<RWoffset> items;
  FreeList before;
  {
    RWFileManager file(path.c_str());
    for (int i = 0; i < 90; ++i) {
      RWoffset at = file.allocate(8);
      ASSERT_NE(at, RWNIL);
      ASSERT_TRUE(file.SeekTo(at) && file.Write(static_cast<uint32_t>(i)) && file.Write(static_cast<uint32_t>(~i)));
      items.push_back(at);
    }
    // 40 free entries at once: more than one 32-entry block holds.
    for (int i = 1; i < 80; i += 2) ASSERT_TRUE(file.deallocate(items[i]));
    before = freeListOf(file);
    ASSERT_EQ(before.size(), 40u);
    ASSERT_TRUE(file.Flush());
  }
  std::string bytes = FileBytes(path);
  EXPECT_EQ(wordAt(bytes, 12 + 4 + 64 * 4), 32u);  // the first block is full
  uint32_t second = wordAt(bytes, 12 + 4 + 64 * 4 + 4);
  ASSERT_NE(second, 0xFFFFFFFFu);
  EXPECT_EQ(wordAt(bytes, second), 0x1235u);
  EXPECT_EQ(wordAt(bytes, second + 4 + 64 * 4), 8u);
  EXPECT_EQ(wordAt(bytes, second - 4), 272u);  // the block is an item of its own

  RWFileManager file(path.c_str());
  ASSERT_FALSE(file.Error());
  EXPECT_FALSE(file.isNew());
  EXPECT_EQ(freeListOf(file), before);
  for (int i = 0; i < 90; ++i) {
    if (i < 80 && i % 2 == 1) continue;
    uint32_t value = 0, check = 0;
    ASSERT_TRUE(file.SeekTo(items[i]) && file.Read(value) && file.Read(check));
    EXPECT_EQ(value, static_cast<uint32_t>(i));
    EXPECT_EQ(check, ~static_cast<uint32_t>(i));
  }
  // The freed space is served again, from the front.
  EXPECT_EQ(file.allocate(8), items[1]);
}

TEST(FileManager, ShortenedFileLeavesTheDiskAtFlush) {
  TempDir dir;
  std::string path = dir.File("e.rwf");
  RWFileManager file(path.c_str());
  RWoffset first = file.allocate(4);
  RWoffset big = file.allocate(4000);
  ASSERT_TRUE(file.SeekTo(big + 3996) && file.Write(static_cast<uint32_t>(7)));
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(FileBytes(path).size(), static_cast<size_t>(big + 4000));
  ASSERT_TRUE(file.deallocate(big));
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(FileBytes(path).size(), static_cast<size_t>(first + 4));
}

// An item whose size is not a multiple of four is rounded up; the file holds the whole rounded
// item at once, so that the last item reads back at its full size and the file opens again.
TEST(FileManager, AnUnevenLastItemIsInTheFileWhole) {
  TempDir dir;
  std::string path = dir.File("u.rwf");
  RWoffset item = RWNIL;
  {
    RWFileManager file(path.c_str());
    item = file.allocate(35);
    ASSERT_EQ(item, E + 4);
    ASSERT_TRUE(file.SeekTo(item) && file.Write(std::string(35, 'x').data(), 35));
    RWspace size = 0;
    ASSERT_TRUE(file.itemSize(item, size));
    EXPECT_EQ(size, 36u);
    std::string back(size, '\0');
    ASSERT_TRUE(file.SeekTo(item) && file.Read(&back[0], size));
    EXPECT_EQ(back, std::string(35, 'x') + std::string(1, '\0'));
    EXPECT_EQ(file.endData(), E + 40);
    ASSERT_TRUE(file.Flush());
  }
  EXPECT_EQ(FileBytes(path).size(), static_cast<size_t>(E + 40));
  RWFileManager again(path.c_str());
  EXPECT_FALSE(again.Error());
  RWspace size = 0;
  EXPECT_TRUE(again.itemSize(item, size));
  EXPECT_EQ(size, 36u);
}

// An item read whole gives its data as written, the item's rounding included, and the next
// item is untouched; an offset that names no item reads nothing and fails the file.
TEST(FileManager, AnItemIsReadWholeOrNotAtAll) {
  TempDir dir;
  RWFileManager file(dir.File("r.rwf").c_str());
  const RWoffset first = file.allocate(6);
  const RWoffset second = file.allocate(8);
  ASSERT_TRUE(file.SeekTo(first) && file.Write("abcdef", 6));
  ASSERT_TRUE(file.SeekTo(second) && file.Write("12345678", 8));
  std::string bytes = "left over";
  ASSERT_TRUE(file.readItem(first, bytes));
  EXPECT_EQ(bytes, std::string("abcdef") + std::string(2, '\0'));
  ASSERT_TRUE(file.readItem(second, bytes));
  EXPECT_EQ(bytes, "12345678");
  EXPECT_FALSE(file.Error());
  EXPECT_FALSE(file.readItem(second + 2, bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(file.Error());
}

TEST(FileManager, AnInjectedFaultFailsEveryLaterOperation) {
  for (RWFile::Operation failing : {RWFile::Operation::read, RWFile::Operation::write, RWFile::Operation::seek}) {
    TempDir dir;
    RWFileManager file(dir.File("f.rwf").c_str());
    RWoffset kept = file.allocate(8);
    RWoffset freed = file.allocate(8);
    RWoffset last = file.allocate(8);
    ASSERT_FALSE(file.Error());
    file.SetFaultHook([failing](RWFile::Operation op) { return op == failing; });
    RWspace size = 0;
    bool sized = file.itemSize(kept, size);
    RWoffset added = file.allocate(8);
    bool freedOk = file.deallocate(freed);
    EXPECT_FALSE(sized && added != RWNIL && freedOk);
    EXPECT_TRUE(file.Error());
    file.SetFaultHook(nullptr);
    EXPECT_EQ(file.allocate(8), RWNIL);
    EXPECT_FALSE(file.deallocate(last));
    EXPECT_FALSE(file.itemSize(kept, size));
    EXPECT_FALSE(file.Flush());
  }
}

TEST(FileManager, AFileThatRefusesWritesFails) {
  TempDir dir;
  std::string path = dir.File("g.rwf");
  RWoffset item;
  {
    RWFileManager file(path.c_str());
    item = file.allocate(8);
    ASSERT_NE(file.allocate(8), RWNIL);
  }
  std::string before = FileBytes(path);
  {
    RWFileManager file(path.c_str(), "rb");
    ASSERT_FALSE(file.Error());
    EXPECT_EQ(file.allocate(8), RWNIL);
    EXPECT_TRUE(file.Error());
    EXPECT_FALSE(file.deallocate(item));
  }
  EXPECT_EQ(FileBytes(path), before);
}

}  // namespace
