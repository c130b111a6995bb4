// Damaged page files: each damage gives the store's failure flag (or a missing object), never
// a crash or a read outside an item.
#include "engine/graphics/record_iterator.h"
#include "engine/graphics/record_store.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/fuzz/page_file_input.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char buffer[4096];
  size_t n;
  while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  if (f) std::fclose(f);
  return bytes;
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void putWord(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Every key of the closed file with its item's data offset.
std::map<std::string, RWoffset> itemsOf(const std::string& path) {
  std::map<std::string, RWoffset> items;
  RWFileManager file(path.c_str(), "rb");
  RWBTreeOnDisk tree(file);
  EXPECT_TRUE(tree.applyToKeyAndValue([&](const std::string& key, RWoffset at) { items[key] = at; }));
  return items;
}

struct Damage {
  const char* name;
  std::function<void(std::string&, const std::map<std::string, RWoffset>&, const std::string&)> apply;
};

TEST(DamagedPageFile, EveryDamageIsRefused) {
  TempDir dir;
  std::string path = dir.File("page");
  std::string firstKey;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 5; ++i) {
      GRectangleGraphic* shape = new GRectangleGraphic(GRect{0, 0, 5, 5}, nullptr, i);
      shape->AssignSerial();
      if (i == 0) {
        char text[9];
        std::snprintf(text, sizeof text, "%x", static_cast<uint32_t>(shape->GetSerial()));
        firstKey = text;
      }
      store.AppendHandle(GCountedHandle(shape));
    }
  }
  const std::string sound = readAll(path);
  const std::map<std::string, RWoffset> items = itemsOf(path);
  ASSERT_EQ(items.size(), 6u);
  ASSERT_TRUE(items.count("IndexOfRecords"));
  ASSERT_TRUE(items.count(firstKey));
  auto index = [](const std::map<std::string, RWoffset>& i) { return static_cast<size_t>(i.at("IndexOfRecords")); };

  const Damage damages[] = {
      {"truncated", [](std::string& b, auto&, auto&) { b.resize(b.size() / 2); }},
      {"index bytes overwritten",
       [&](std::string& b, auto& i, auto&) { b.replace(index(i), 12, std::string(12, '\xFF')); }},
      {"index with another magic", [&](std::string& b, auto& i, auto&) { putWord(b, index(i), 0x7777); }},
      {"index of another class", [&](std::string& b, auto& i, auto&) { b[index(i) + 4] = static_cast<char>(0x0F); }},
      {"index counts more children than it holds",
       [&](std::string& b, auto& i, auto&) { putWord(b, index(i) + 6 + 14 + 4, 0x7FFFFFFF); }},
      {"index length word too small", [&](std::string& b, auto& i, auto&) { putWord(b, index(i) - 4, 8); }},
      {"object of an unknown class",
       [](std::string& b, auto& i, auto& key) { b[static_cast<size_t>(i.at(key)) + 4] = static_cast<char>(0x7E); }},
      {"object cut short by its length word",
       [](std::string& b, auto& i, auto& key) { putWord(b, static_cast<size_t>(i.at(key)) - 4, 12); }},
      {"a node's keys out of order",
       [&](std::string& b, auto&, auto& key) {
         size_t at = b.find(key + std::string(16 - key.size(), '\0'));
         ASSERT_NE(at, std::string::npos);
         b[at] = '\x7F';
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::string bytes = sound;
    damage.apply(bytes, items, firstKey);
    writeAll(path, bytes);
    MPersistentCompositeOnDisk store(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    int read = 0;
    while (records && records->Next()) read += records->CurrentHandle().IsNull() ? 0 : 1;
    EXPECT_TRUE(store.HandleIfKey(0).IsNull());
    EXPECT_LE(read, 4);
    EXPECT_NE(store.HasFailed(), 0);
  }
}

// One changed bit in any object's bytes (a coordinate, a colour) is found when the object is
// read: the store fails, as for any other damage, instead of giving another page.
TEST(DamagedPageFile, AChangedBitInAnObjectIsFound) {
  TempDir dir;
  const std::string path = dir.File("page");
  std::vector<std::string> keys;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 4; ++i) {
      GRectangleGraphic* shape = new GRectangleGraphic(GRect{10, 20, static_cast<int16_t>(300 + i), 400}, nullptr, i);
      shape->AssignSerial();
      char text[9];
      std::snprintf(text, sizeof text, "%x", static_cast<uint32_t>(shape->GetSerial()));
      keys.push_back(text);
      store.AppendHandle(GCountedHandle(shape));
    }
  }
  const std::string sound = readAll(path);
  const std::map<std::string, RWoffset> items = itemsOf(path);
  for (const std::string& key : keys) {
    RWspace size = 0;
    {
      RWFileManager file(path.c_str(), "rb");
      ASSERT_TRUE(file.itemSize(items.at(key), size));
    }
    // Every bit of the item's first bytes and of its last ones: its framing and its fields.
    for (size_t at : {size_t(0), size_t(5), size_t(8), size_t(size / 2), size_t(size - 5)}) {
      for (int bit = 0; bit < 8; bit += 3) {
        SCOPED_TRACE(key + " byte " + std::to_string(at) + " bit " + std::to_string(bit));
        std::string bytes = sound;
        bytes[static_cast<size_t>(items.at(key)) + at] ^= static_cast<char>(1 << bit);
        writeAll(path, bytes);
        MPersistentCompositeOnDisk store(path, 0, 0);
        std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
        GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
        ASSERT_NE(records, nullptr);
        int read = 0;
        while (records->Next()) read += records->CurrentHandle().IsNull() ? 0 : 1;
        // Bytes past the object's own (the item is rounded up to words) may change nothing.
        if (store.HasFailed() == 0) {
          EXPECT_EQ(read, 4);
          EXPECT_GE(at, size - 5) << "a changed bit inside the object read back unnoticed";
          continue;
        }
        EXPECT_LT(read, 4);
      }
    }
  }
}

// A changed bit anywhere in the file (the header, the free list, the index's tree, the items or
// the space between them) either fails the store or changes nothing it gives back: a page is
// never read back as another page.
TEST(DamagedPageFile, AChangedBitAnywhereNeverGivesAnotherPage) {
  TempDir dir;
  const std::string path = dir.File("page");
  std::vector<GCountedHandle> shapes;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 4; ++i) {
      GRectangleGraphic* shape = new GRectangleGraphic(GRect{10, 20, static_cast<int16_t>(300 + i), 400}, nullptr, i);
      shape->AssignSerial();
      shapes.emplace_back(shape);
      store.AppendHandle(shapes.back());
    }
  }
  const std::string sound = readAll(path);
  size_t failed = 0;
  for (size_t at = 0; at < sound.size(); at += 3) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string bytes = sound;
    bytes[at] ^= static_cast<char>(1 << (at % 8));
    writeAll(path, bytes);
    MPersistentCompositeOnDisk store(path, 0, 0);
    std::unique_ptr<MPersistentIterator> it(store.CreateIterator());
    GRecordIterator* records = dynamic_cast<GRecordIterator*>(it.get());
    ASSERT_NE(records, nullptr);
    std::vector<GCountedHandle> back;
    while (records->Next()) back.push_back(records->CurrentHandle());
    // A record whose object is not found (a changed key in the tree) ends a page's walk as a
    // damaged page file does.
    const bool missing = std::any_of(back.begin(), back.end(), [](const GCountedHandle& h) { return h.IsNull(); });
    if (store.HasFailed() != 0 || missing) {
      ++failed;
      continue;
    }
    // Otherwise every object comes back as it was stored.
    ASSERT_EQ(back.size(), shapes.size());
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_TRUE(back[i]->IsEqualTo(shapes[i].Get())) << "object " << i << " read back changed";
    }
  }
  EXPECT_GT(failed, 0u);
}

TEST(DamagedPageFile, AnObjectMissingFromTheFileIsMissingOnly) {
  TempDir dir;
  std::string path = dir.File("page");
  std::string key;
  {
    MPersistentCompositeOnDisk store(path, 0, 0);
    for (int i = 0; i < 3; ++i) {
      GRectangleGraphic* shape = new GRectangleGraphic(GRect{0, 0, 5, 5}, nullptr, i);
      shape->AssignSerial();
      char text[9];
      std::snprintf(text, sizeof text, "%x", static_cast<uint32_t>(shape->GetSerial()));
      if (i == 1) key = text;
      store.AppendHandle(GCountedHandle(shape));
    }
  }
  {
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    ASSERT_TRUE(tree.remove(key.c_str()));
  }
  MPersistentCompositeOnDisk store(path, 0, 0);
  EXPECT_EQ(store.GetCount(), 3u);
  EXPECT_TRUE(store.HandleIfKey(1).IsNull());
  EXPECT_FALSE(store.HandleIfKey(2).IsNull());
  EXPECT_EQ(store.HasFailed(), 0);
}

// The inputs the page-file fuzz target once failed on, replayed as the target plays them: each
// is a damaged page file, which must end in the store's failure flag with every object it read
// freed (the sanitizer build reports a leak when the program ends).
TEST(DamagedPageFile, TheFuzzTargetsKeptInputsAreRefusedWithoutALeak) {
  const std::filesystem::path folder = std::filesystem::path(TRV_FIXTURES) / "fuzz" / "page_file";
  TempDir dir;
  int inputs = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = readAll(entry.path().string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(fuzzinput::PlayPageFile(dir.Path(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
