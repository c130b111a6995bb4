// Damaged file-manager and B-tree files: each damage sets the error flag, leaves the file as it
// was and never reads outside the file or walks without end.
#include "os/kit/rwbtreeondisk.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Overwrites four bytes in place, low byte first, so 0x1234 becomes 34 12 00 00. The string must
// already reach to at + 3; it is not grown.
void putWord(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t wordAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Goes from the highest byte down. The cast to unsigned char keeps a byte such as 0xF0 from
  // spreading its sign over the bits already gathered.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty string.
std::string read(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char buffer[4096];
  size_t n;
  while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  if (f) std::fclose(f);
  return bytes;
}

// Replaces the whole file, which matters for the damages that shorten it. The ASSERT leaves just
// this function; the caller goes on.
void write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Positions in the sound file the damages start from.
constexpr size_t kFirstBlock = 12;
// Block layout: a magic word at 12, 32 offsets from 16, 32 lengths from 144, the count at 272 and
// the next link at 276. The block thus ends at 280.
constexpr size_t kBlockCount = kFirstBlock + 4 + 64 * 4;
constexpr size_t kBlockNext = kBlockCount + 4;
constexpr size_t kFirstOffset = kFirstBlock + 4;
constexpr size_t kFirstLength = kFirstBlock + 4 + 32 * 4;
// Block end 280 plus 4, as an item's length word stands before its data.
constexpr size_t kTreeHeader = 284;  // the first item's data
constexpr size_t kRootWord = kTreeHeader + 16;

// A tree of two levels (25 keys) and two free entries between kept items.
std::string soundFile(const std::string& path) {
  {
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    // A node holds at most 20 entries, so 25 keys split the root: one root and two leaves.
    for (int i = 0; i < 25; ++i) {
      std::string key = "key" + std::to_string(100 + i);
      EXPECT_TRUE(tree.insertKeyAndValue(key.c_str(), i));
    }
    RWoffset items[4];
    for (RWoffset& item : items) item = file.allocate(8);
    // The first and third items are freed while the second and fourth stay. The kept ones separate
    // the two free ranges, so they cannot join, and hold the file's end in place.
    EXPECT_TRUE(file.deallocate(items[0]));
    EXPECT_TRUE(file.deallocate(items[2]));
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(tree.height(), 2u);
  }
  return read(path);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
};

TEST(DamagedStoreFile, EveryDamageIsRefused) {
  const Damage damages[] = {
      {"truncated header", [](std::string& b) { b.resize(8); }},
      {"shorter than the first block", [](std::string& b) { b.resize(200); }},
      {"92-byte blocks of the older form",
       [](std::string& b) {
         putWord(b, 8, 92);
         putWord(b, kFirstBlock, 0x1234);
       }},
      {"block size 0", [](std::string& b) { putWord(b, 8, 0); }},
      {"another block magic", [](std::string& b) { putWord(b, kFirstBlock, 0x1236); }},
      {"free count beyond a block", [](std::string& b) { putWord(b, kBlockCount, 33); }},
      {"free entry outside the file",
       [](std::string& b) { putWord(b, kFirstOffset + 4, static_cast<uint32_t>(b.size()) + 100); }},
      {"free entries out of order",
       [](std::string& b) {
         // Swaps the two offsets and leaves the lengths alone, so each offset by itself still lies
         // inside the file.
         uint32_t first = wordAt(b, kFirstOffset);
         putWord(b, kFirstOffset, wordAt(b, kFirstOffset + 4));
         putWord(b, kFirstOffset + 4, first);
       }},
      {"free entries overlapping", [](std::string& b) { putWord(b, kFirstLength, 0x400); }},
      {"free entry covering the first item", [](std::string& b) { putWord(b, kFirstOffset, 280); }},
      {"free length not a multiple of 4", [](std::string& b) { putWord(b, kFirstLength, 6); }},
      {"end beyond the file", [](std::string& b) { putWord(b, 4, static_cast<uint32_t>(b.size()) + 400); }},
      {"end inside the first block", [](std::string& b) { putWord(b, 4, 100); }},
      {"first item outside the file", [](std::string& b) { putWord(b, 0, static_cast<uint32_t>(b.size()) + 8); }},
      {"next block loops to the first", [](std::string& b) { putWord(b, kBlockNext, 12); }},
      {"next block outside the file",
       [](std::string& b) { putWord(b, kBlockNext, static_cast<uint32_t>(b.size()) + 1000); }},
      {"next block names an item too small", [](std::string& b) { putWord(b, kBlockNext, kTreeHeader); }},
      {"tree header with another format tag", [](std::string& b) { putWord(b, kTreeHeader, 511); }},
      {"tree header with another key length", [](std::string& b) { putWord(b, kTreeHeader + 4, 8); }},
      {"tree deeper than any file holds", [](std::string& b) { putWord(b, kTreeHeader + 24, 40); }},
      {"root outside the file", [](std::string& b) { putWord(b, kRootWord, static_cast<uint32_t>(b.size()) + 4); }},
      {"root is the tree header", [](std::string& b) { putWord(b, kRootWord, kTreeHeader); }},
      {"root links to itself",
       [](std::string& b) {
         // A node starts with its count, then its first link at + 4, then entries of 24 bytes from
         // + 8. Pointing that first link at the node itself makes a descent that never ends unless
         // it is bounded.
         uint32_t root = wordAt(b, kRootWord);
         putWord(b, root + 4, root);
       }},
      {"leaf links back to the root",
       [](std::string& b) {
         uint32_t root = wordAt(b, kRootWord);
         uint32_t leaf = wordAt(b, root + 4);
         putWord(b, leaf + 4, root);
       }},
      {"two links to one leaf",
       [](std::string& b) {
         // The first entry starts at root + 8 and keeps its link 20 bytes in. Both links of the
         // root now lead to the same leaf.
         uint32_t root = wordAt(b, kRootWord);
         putWord(b, root + 8 + 20, wordAt(b, root + 4));
       }},
      {"node count zero", [](std::string& b) { putWord(b, wordAt(b, kRootWord), 0); }},
      {"node count beyond 20", [](std::string& b) { putWord(b, wordAt(b, kRootWord), 21); }},
      {"keys out of order in a leaf",
       [](std::string& b) {
         // Exchanges the 16-byte keys of the leaf's first two entries, 24 bytes apart. The rest of
         // each entry stays where it was.
         uint32_t leaf = wordAt(b, wordAt(b, kRootWord) + 4);
         std::string first = b.substr(leaf + 8, 16);
         b.replace(leaf + 8, 16, b.substr(leaf + 8 + 24, 16));
         b.replace(leaf + 8 + 24, 16, first);
       }},
      {"height above the tree's", [](std::string& b) { putWord(b, kTreeHeader + 24, 3); }},
      {"height below the tree's", [](std::string& b) { putWord(b, kTreeHeader + 24, 1); }},
      {"fewer entries than keys", [](std::string& b) { putWord(b, kTreeHeader + 20, 3); }},
      {"node length word too small", [](std::string& b) { putWord(b, wordAt(b, kRootWord) - 4, 8); }},
      {"node length word past the end", [](std::string& b) { putWord(b, wordAt(b, kRootWord) - 4, 0x7FFFFFF0); }},
  };
  TempDir dir;
  std::string path = dir.File("sound.rwf");
  const std::string sound = soundFile(path);
  // 280, the tree's header item of 44, three nodes of 492 and four items of 12.
  ASSERT_EQ(sound.size(), 280u + 44 + 3 * 492 + 4 * 12);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // A fresh copy for each case, so damages do not add up.
    std::string bytes = sound;
    damage.apply(bytes);
    write(path, bytes);
    {
      RWFileManager file(path.c_str());
      RWBTreeOnDisk tree(file);
      RWoffset value;
      bool walked = tree.applyToKeyAndValue([](const std::string&, RWoffset) {});
      // key100 and key124 are the smallest and the largest key, so the two lookups go down
      // opposite sides of the tree.
      bool found = tree.findValue("key124", value) && tree.findValue("key100", value);
      bool changed = tree.insertKeyAndValue("key999", 1) && tree.remove("key110");
      // A damage may lie where one of these calls never looks, so a single failure among them is
      // enough. The error flag below must be set in every case.
      EXPECT_FALSE(walked && found && changed);
      EXPECT_TRUE(file.Error());
      EXPECT_FALSE(file.Flush());
    }
    // Compared after the tree and the file manager are gone, so a write made while closing would
    // be noticed too.
    EXPECT_EQ(read(path), bytes);
  }
}

// The counterpart to the damages: code that refused every file would pass the test above but fail
// here. Key 124 was inserted with i = 24, and the two freed items are still listed as free.
TEST(DamagedStoreFile, TheSoundFileReadsBack) {
  TempDir dir;
  std::string path = dir.File("sound.rwf");
  soundFile(path);
  RWFileManager file(path.c_str());
  RWBTreeOnDisk tree(file);
  RWoffset value = RWNIL;
  EXPECT_TRUE(tree.findValue("key124", value));
  EXPECT_EQ(value, 24);
  EXPECT_EQ(file.freeSpace().entries(), 2u);
  EXPECT_FALSE(file.Error());
}

}  // namespace
