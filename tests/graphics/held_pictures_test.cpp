// Held pictures: a picture drawn on every held page is kept once beside the page files, and coded
// once, comes back whole on each page, is told from another picture by all its bytes (not by a key
// alone), and a damaged or unwritable copy fails the pages that use it.
#include "engine/graphics/held_pictures.h"
#include "engine/graphics/bitmap_held_rows.h"
#include "engine/graphics/bitmap_implementation.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/record_store.h"
#include "engine/graphics/row_source.h"
#include "engine/graphics/stored_item.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int16_t kSide = 256;  // 64 KB of grey pixels: past the size kept once
constexpr int32_t kPictureKey = 7;

bitmapfix::Bytes noise(uint32_t seed, size_t size) {
  bitmapfix::Bytes pixels(size);
  for (uint8_t& pixel : pixels) {
    seed = seed * 1103515245u + 12345u;
    pixel = static_cast<uint8_t>(seed >> 16);
  }
  return pixels;
}

GCountedHandle pictureOf(const bitmapfix::Bytes& pixels, int16_t side, int16_t height = 0) {
  if (height == 0) height = side;
  GBitmap bitmap(bitmapfix::Describe(8, 1, side, height, 1, pixels));
  auto* picture =
      new GRasterGraphic(bitmap, GRect{0, 0, side, height}, GRect{0, 0, side, height}, GBitmap(), nullptr, kPictureKey);
  picture->AssignSerial();
  return GCountedHandle(picture);
}

// A page file as the holding filters make it (create flag 1), holding the picture.
std::unique_ptr<MPersistentCompositeOnDisk> heldPage(const std::string& path, const GCountedHandle& picture) {
  std::unique_ptr<MPersistentCompositeOnDisk> page(new MPersistentCompositeOnDisk(path, 1, 0));
  page->AppendHandle(picture);
  page->Close();
  return page;
}

uint64_t folderBytes(const std::string& folder) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) total += entry.file_size();
  return total;
}

// Sixteen held pages drawing one picture hold it once: the folder holds little more than one copy
// of its pixels (noise, which no coding shrinks), and each page gives the picture back whole.
// When the pages have gone, so has the pictures' file.
TEST(HeldPictures, APictureOnEveryPageIsHeldOnce) {
  TempDir dir;
  const bitmapfix::Bytes pixels = noise(1, size_t(kSide) * kSide);
  const GCountedHandle picture = pictureOf(pixels, kSide);
  std::vector<std::unique_ptr<MPersistentCompositeOnDisk>> pages;
  for (int page = 0; page < 16; ++page) {
    // Each page draws its own copy of the picture, as each page of a job does.
    pages.push_back(heldPage(dir.File(std::to_string(page) + ".rpg"), pictureOf(pixels, kSide)));
    ASSERT_EQ(pages.back()->HasFailed(), 0);
  }
  EXPECT_LT(folderBytes(dir.Path()), pixels.size() + 16 * 4096);
  {
    GHeldPictures::Scope scope(dir.Path());
    ASSERT_NE(GHeldPictures::Current(), nullptr);
    EXPECT_EQ(GHeldPictures::Current()->GetCount(), 1u);
  }
  for (auto& page : pages) {
    GCountedHandle back = page->HandleIfKey(kPictureKey);
    ASSERT_FALSE(back.IsNull());
    EXPECT_TRUE(back->IsEqualTo(picture.Get()));
    page->Close();
    EXPECT_EQ(page->HasFailed(), 0);
  }
  pages.clear();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Pixels that code in the held rows' form, yet to more than stays in a page file: paper with a
// stretch of grain on every row (a scanned form's), at a place of the picture's own.
constexpr int16_t kMarkedSide = 768;
bitmapfix::Bytes marked(uint32_t mark) {
  bitmapfix::Bytes pixels(size_t(kMarkedSide) * kMarkedSide, 0xFF);
  const bitmapfix::Bytes grain = noise(mark, size_t(kMarkedSide) * 48);
  for (size_t row = 0; row < size_t(kMarkedSide); ++row) {
    std::copy_n(&grain[row * 48], 48, &pixels[row * kMarkedSide + 20 + mark * 64]);
  }
  return pixels;
}

// A picture drawn on every held page is coded once, not once a page, and every page gets it back
// whole.  Pictures that take turns (more than are kept in memory) come back whole too, each page
// its own, whether its pixels are found in memory or read and decoded from the file.
TEST(HeldPictures, APictureOnEveryPageIsCodedOnce) {
  TempDir dir;
  const bitmapfix::Bytes pixels = marked(1);
  const GCountedHandle picture = pictureOf(pixels, kMarkedSide);
  const uint64_t codedBefore = HeldRowsCoded();
  std::vector<std::unique_ptr<MPersistentCompositeOnDisk>> pages;
  for (int page = 0; page < 16; ++page) {
    pages.push_back(heldPage(dir.File(std::to_string(page) + ".rpg"), pictureOf(pixels, kMarkedSide)));
    ASSERT_EQ(pages.back()->HasFailed(), 0);
  }
  EXPECT_EQ(HeldRowsCoded() - codedBefore, 1u);
  std::vector<GCountedHandle> turns;
  for (int page = 0; page < 18; ++page) {
    turns.push_back(pictureOf(marked(2 + page % 6), kMarkedSide));
    pages.push_back(heldPage(dir.File("turn" + std::to_string(page) + ".rpg"), turns.back()));
    ASSERT_EQ(pages.back()->HasFailed(), 0);
  }
  for (size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE(page);
    GCountedHandle back = pages[page]->HandleIfKey(kPictureKey);
    ASSERT_FALSE(back.IsNull());
    EXPECT_TRUE(back->IsEqualTo(page < 16 ? picture.Get() : turns[page - 16].Get()));
    if (page >= 17) {
      EXPECT_FALSE(back->IsEqualTo(turns[page - 17].Get()));
    }
    pages[page]->Close();
    EXPECT_EQ(pages[page]->HasFailed(), 0);
  }
}

// Pictures alike but for one byte are as many pictures: wherever the byte lies, each page gets its
// own back, never one that a key of some of the bytes took for it.
TEST(HeldPictures, PicturesThatDifferInOneByteAreToldApart) {
  TempDir dir;
  const bitmapfix::Bytes first = noise(2, size_t(kSide) * kSide);
  std::vector<GCountedHandle> pictures;
  std::vector<std::unique_ptr<MPersistentCompositeOnDisk>> pages;
  for (size_t at = 0; at <= first.size(); at += first.size() / 16) {
    bitmapfix::Bytes pixels = first;
    if (at < pixels.size()) pixels[at] ^= 0x01;
    pictures.push_back(pictureOf(pixels, kSide));
    pages.push_back(heldPage(dir.File(std::to_string(at) + ".rpg"), pictures.back()));
  }
  for (size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE(page);
    GCountedHandle back = pages[page]->HandleIfKey(kPictureKey);
    ASSERT_FALSE(back.IsNull());
    EXPECT_TRUE(back->IsEqualTo(pictures[page].Get()));
    if (page > 0) {
      EXPECT_FALSE(back->IsEqualTo(pictures[page - 1].Get()));
    }
  }
}

// A page raster read back from a held page keeps its rows in the held form, and the row pipeline
// reads them from it a row at a time, as lent rows and as read rows, whole or from a part of the
// page: each row is the row that was saved, and the raster is never decoded whole.  Asked for its
// pixels, the bitmap decodes them.
TEST(HeldPictures, AHeldPageRasterIsReadRowByRow) {
  TempDir dir;
  constexpr int16_t kWidth = 2048;
  constexpr int16_t kHeight = 2100;  // 4.3 MB: more than stays in memory, as a page raster
  bitmapfix::Bytes pixels(size_t(kWidth) * kHeight, 0xFF);
  uint32_t seed = 5;
  for (size_t row = 0; row < size_t(kHeight); ++row) {
    if (row % 90 < 30) continue;  // paper between the lines of text
    for (size_t x = 64; x + 8 < size_t(kWidth) - 64; x += 11) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 3 != 0) pixels[row * kWidth + x + (seed >> 20) % 8] = uint8_t(seed >> 24);
    }
  }
  auto page = heldPage(dir.File("1.rpg"), pictureOf(pixels, kWidth, kHeight));
  ASSERT_EQ(page->HasFailed(), 0);
  const GCountedHandle back = page->HandleIfKey(kPictureKey);
  ASSERT_FALSE(back.IsNull());
  const GBitmap bitmap = static_cast<const GRasterGraphic*>(back.Get())->GetBitmap();
  ASSERT_NE(bitmap.GetImp(), nullptr);
  ASSERT_NE(bitmap.GetImp()->GetHeldRows(), nullptr);
  ASSERT_EQ(bitmap.GetDataSize(), pixels.size());

  const GRect parts[] = {{0, 0, kWidth, kHeight}, {100, 37, 1900, 2000}};
  for (const GRect& part : parts) {
    for (bool lend : {true, false}) {
      SCOPED_TRACE(testing::Message() << part.top << (lend ? " lent" : " read"));
      GBitmapRowSource source(kRowKindColor, part, bitmap);
      ASSERT_EQ(source.GetLending(), kRowsLentAsIs);
      bitmapfix::Bytes buffer(size_t(kWidth), 0);
      for (int32_t row = part.top; row < part.bottom; ++row) {
        uint16_t index = 0;
        uint32_t length = 0;
        uint8_t repeat = 0, step = 0;
        const uint8_t* got = buffer.data();
        if (lend) {
          ASSERT_EQ(source.LendRow(got, index, length, repeat, step), 0);
        } else {
          ASSERT_EQ(source.ReadRow(buffer.data(), index, length, repeat, step), 0);
        }
        ASSERT_EQ(length, uint32_t(part.right - part.left)) << row;
        const uint8_t* saved = &pixels[size_t(row) * kWidth + size_t(part.left)];
        ASSERT_TRUE(std::equal(got, got + length, saved)) << row;
      }
      EXPECT_NE(bitmap.GetImp()->GetHeldRows(), nullptr);
    }
  }
  const uint8_t* plain = bitmap.GetData();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(std::equal(plain, plain + pixels.size(), pixels.begin()));
  EXPECT_EQ(bitmap.GetImp()->GetHeldRows(), nullptr);
}

// A changed bit in the held copy of a picture fails every page that draws it: none prints another
// picture.  The picture is larger than what stays in memory, so the pages read it from the file.
TEST(HeldPictures, ADamagedHeldPictureFailsItsPages) {
  TempDir dir;
  constexpr int16_t kLarge = 2100;  // 4.4 MB of noise
  const bitmapfix::Bytes pixels = noise(3, size_t(kLarge) * kLarge);
  auto one = heldPage(dir.File("1.rpg"), pictureOf(pixels, kLarge));
  auto two = heldPage(dir.File("2.rpg"), pictureOf(pixels, kLarge));
  const std::string held = dir.File("pictures.held");
  ASSERT_TRUE(std::filesystem::exists(held));
  std::string bytes = FileBytes(held);
  ASSERT_GT(bytes.size(), pixels.size());
  bytes[bytes.size() / 2] ^= 0x10;
  std::FILE* file = std::fopen(held.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  for (auto* page : {one.get(), two.get()}) {
    EXPECT_TRUE(page->HandleIfKey(kPictureKey).IsNull());
    EXPECT_NE(page->HasFailed(), 0);
  }
}

// An item of the pictures' file as written by hand: the form byte 0 (kept as it is), the CRC-32
// of the bytes (low byte first), their count seven bits a byte (low first), then the bytes.
std::string plainItem(const uint8_t* bytes, size_t size) {
  std::string item(1, '\0');
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(size)));
  for (int i = 0; i < 4; ++i) item.push_back(static_cast<char>(crc >> (8 * i)));
  for (size_t count = size;; count >>= 7) {
    item.push_back(static_cast<char>((count & 0x7F) | (count >= 0x80 ? 0x80 : 0)));
    if (count < 0x80) break;
  }
  item.append(reinterpret_cast<const char*>(bytes), size);
  return item;
}

// A page raster's held rows go into the pictures' file as they were coded, in the frame of an item
// kept as it is, the same bytes as a page file's item of them; a picture that does not code goes
// in the same frame.
TEST(HeldPictures, HeldRowsAreWrittenAsTheyWereCoded) {
  TempDir dir;
  const bitmapfix::Bytes rows = marked(1);
  const GHeldBytes coded = EncodeHeldRows(rows.data(), static_cast<uint32_t>(rows.size()), kMarkedSide);
  ASSERT_GE(coded.size(), GHeldPictures::kSmallestShared);
  const bitmapfix::Bytes grain = noise(9, size_t(kSide) * kSide);
  auto first = heldPage(dir.File("1.rpg"), pictureOf(rows, kMarkedSide));
  auto second = heldPage(dir.File("2.rpg"), pictureOf(grain, kSide));
  const std::string expected = plainItem(coded.data(), coded.size()) + plainItem(grain.data(), grain.size());
  EXPECT_EQ(FileBytes(dir.File("pictures.held")), expected);
  const std::string framed = FrameStoredItem(std::string(coded.begin(), coded.end()), false);
  EXPECT_EQ(framed, expected.substr(0, framed.size()));
  uint32_t crc = 0;
  const size_t header = framed.size() - coded.size();
  EXPECT_TRUE(ReadPlainItemHeader(reinterpret_cast<const uint8_t*>(framed.data()), header, coded.size(), crc));
  EXPECT_EQ(PlainItemHeader(crc, coded.size()), framed.substr(0, header));
  EXPECT_FALSE(ReadPlainItemHeader(reinterpret_cast<const uint8_t*>(framed.data()), header, coded.size() + 1, crc));
}

// A changed bit anywhere in a held picture's item, its frame as well as its bytes, fails the page
// that reads it back from the file, whether the item holds held rows or pixels that did not code.
TEST(HeldPictures, ADamagedItemFailsItsPageWhereverTheDamageIs) {
  struct Kind {
    const char* name;
    bitmapfix::Bytes pixels;
    int16_t side;
  };
  const Kind kinds[] = {{"held rows", marked(1), kMarkedSide}, {"plain", noise(5, size_t(kSide) * kSide), kSide}};
  for (const Kind& kind : kinds) {
    // The first item's frame and bytes: the form byte, the checksum, the count, the first, middle
    // and last of its bytes.
    TempDir probe;
    const auto probePage = heldPage(probe.File("1.rpg"), pictureOf(kind.pixels, kind.side));
    const size_t itemSize = FileBytes(probe.File("pictures.held")).size();
    ASSERT_GT(itemSize, 16u);
    for (size_t place : {size_t(0), size_t(2), size_t(5), size_t(8), itemSize / 2, itemSize - 1}) {
      SCOPED_TRACE(testing::Message() << kind.name << " at " << place);
      TempDir dir;
      auto page = heldPage(dir.File("1.rpg"), pictureOf(kind.pixels, kind.side));
      // Pictures enough after it (more than are kept in memory, more than the file's cache holds)
      // that the first is read back from the disk.
      std::vector<std::unique_ptr<MPersistentCompositeOnDisk>> later;
      for (uint32_t other = 2; other <= 10; ++other) {
        later.push_back(heldPage(dir.File(std::to_string(other) + ".rpg"), pictureOf(marked(other), kMarkedSide)));
      }
      const std::string held = dir.File("pictures.held");
      std::string bytes = FileBytes(held);
      ASSERT_GT(bytes.size(), itemSize);
      bytes[place] ^= 0x10;
      std::FILE* file = std::fopen(held.c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      EXPECT_TRUE(page->HandleIfKey(kPictureKey).IsNull());
      EXPECT_NE(page->HasFailed(), 0);
    }
  }
}

// A pictures' file the disk cannot take (here a file-size limit) fails the page that drew the
// picture, as a page file's own write would: the holding filter then fails the job as a full disk.
TEST(HeldPictures, APictureTheDiskCannotTakeFailsItsPage) {
  TempDir dir;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto page = heldPage(dir.File("1.rpg"), pictureOf(noise(4, size_t(kSide) * kSide), kSide));
  const int32_t failed = page->HasFailed();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_NE(failed, 0);
  page.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
