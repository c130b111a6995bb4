// The font list of a font-storage slot: the file it writes, byte for byte, read back through the
// renderer's reader; the header of a new list, the save counter, display suffixes, disabling,
// duplicates, short and damaged files, and the slots' file names.
#include "ui/core/font_storage_list.h"
#include "engine/core/mass_storage_font_list.h"
#include "engine/core/mass_storage_fonts.h"
#include "tests/ui/font_storage_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using fontstoragetest::FontStorageTest;

// A record as the importer makes it; its lengths and offsets are junk that the writer must set.
std::vector<uint8_t> Record(uint16_t weight, uint16_t italic, uint8_t pitchFamily, uint16_t height,
                            std::vector<uint16_t> codes) {
  std::vector<uint8_t> record(26 + 2 * codes.size(), 0xEE);
  auto put16 = [&](size_t at, uint16_t v) {
    record[at] = uint8_t(v);
    record[at + 1] = uint8_t(v >> 8);
  };
  put16(16, weight);
  put16(18, italic);
  record[20] = pitchFamily;
  record[21] = 2;
  put16(22, height);
  put16(24, uint16_t(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i) put16(26 + 2 * i, codes[i]);
  return record;
}

struct ReadFont {
  std::string name;
  std::string selection;
  std::vector<uint8_t> record;
};

int Collect(const char* name, const char* selection, const uint8_t* record, void* out) {
  size_t size = 26 + 2 * (record[24] | record[25] << 8);
  static_cast<std::vector<ReadFont>*>(out)->push_back({name, selection, std::vector<uint8_t>(record, record + size)});
  return 1;
}

TEST_F(FontStorageTest, OneFontIsWrittenByteForByte) {
  GFontStorageList list(6, device_);
  const std::vector<uint8_t> record = Record(700, 1, 0x21, 0x30, {210});
  ASSERT_EQ(list.AddFont(u"Brisk -Bd -It", u"\x1b(s4148T", record.data()), 1);
  ASSERT_EQ(list.Save(), 0);

  const std::string expected(
      "\0\0\0\0"    // reserved
      "\x41\0\0\0"  // first entry at 36 + 14 + 15
      "\x01\0\0\0"  // saved once
      "\x0e\0"      // list name with its NUL
      "\x24\0\0\0"  // at 36
      "\x0f\0"      // vendor with its NUL
      "\x32\0\0\0"  // at 50
      "\0\0\x01\0"  // version 1.0
      "\x01\0\0\0"  // one font
      "\x41\0\0\0"  // its entry
      "New Font DIMM\0"
      "QX Fenmoor Lab\0"
      "\x1c\0\0\0"    // record of 28 bytes
      "\x06\0"        // "Brisk" with its NUL
      "\x1c\0\0\0"    // right behind the record
      "\x09\0"        // the selection with its NUL
      "\x22\0\0\0"    // behind the name
      "\xbc\x02"      // weight 700
      "\x01\0"        // italic
      "\x21\x02"      // pitch and family, imported kind
      "\x30\0"        // pixel height
      "\x01\0\xd2\0"  // one symbol set: 210
      "Brisk\0"
      "\x1b(s4148T\0"
      "QXD",
      111);
  EXPECT_EQ(FileBytes(list.GetFilePath()), expected);
  EXPECT_EQ(GetMassStorageFontListPath(device_, 6).std(), list.GetFilePath().std());

  // The renderer reads it back: suffixes for listing, the stored record.
  GMassStorageFontReader reader(6, device_);
  ASSERT_NE(reader.Open(nullptr), nullptr);
  std::vector<ReadFont> fonts;
  EXPECT_EQ(reader.EnumerateFonts(Collect, &fonts), 1);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].name, "Brisk -Bd -It");
  EXPECT_EQ(fonts[0].selection, "\x1b(s4148T");
  EXPECT_EQ(fonts[0].record, std::vector<uint8_t>(expected.begin() + 65, expected.begin() + 65 + 28));
}

TEST_F(FontStorageTest, ThreeFontsNewestFirstReadBack) {
  SetMassStorageDeviceState(device_, 2, kMassStorageListInUse);
  {
    GFontStorageList list(2, device_);
    ASSERT_EQ(list.AddFont(u"Alder", u"\x1b(19U\x1b(s1pA", Record(400, 0, 0x21, 0, {210}).data()), 1);
    ASSERT_EQ(list.AddFont(u"Birch -Bd", u"\x1b(19M\x1b(s1pB", Record(700, 0, 0x11, 0, {5}).data()), 1);
    ASSERT_EQ(list.AddFont(u"Cedar -It", u"XL-Cedar", Record(400, 1, 0x20, 12, {210, 207}).data()), 1);
    ASSERT_EQ(list.Save(), 0);
  }
  const std::string bytes = FileBytes(GetMassStorageFontListPath(device_, 2));
  ASSERT_GE(bytes.size(), 44u);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(b[4], 44 + 14 + 15);  // the header holds three offsets
  EXPECT_EQ(b[14], 44);
  EXPECT_EQ(b[28], 3);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "QXD");

  GMassStorageFontReader reader(2, device_);
  ASSERT_NE(reader.Open(nullptr), nullptr);
  std::vector<ReadFont> fonts;
  EXPECT_EQ(reader.EnumerateFonts(Collect, &fonts), 3);
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0].name, "Cedar -It");
  EXPECT_EQ(fonts[0].selection, "XL-Cedar");
  EXPECT_EQ(fonts[0].record[24], 2);
  EXPECT_EQ(fonts[0].record[26] | fonts[0].record[27] << 8, 210);
  EXPECT_EQ(fonts[0].record[28] | fonts[0].record[29] << 8, 207);
  EXPECT_EQ(fonts[1].name, "Birch -Bd");
  EXPECT_EQ(fonts[1].record[16] | fonts[1].record[17] << 8, 700);
  EXPECT_EQ(fonts[1].record[26], 5);
  EXPECT_EQ(fonts[2].name, "Alder");
  EXPECT_EQ(fonts[2].selection, "\x1b(19U\x1b(s1pA");

  // Loaded again, edited and saved, the older fonts keep their order behind the new one.
  GFontStorageList again(2, device_);
  EXPECT_EQ(again.GetFontCount(), 0);
  ASSERT_EQ(again.AddFont(u"Dogwood", u"\x1b(s1pD", Record(400, 0, 0x21, 0, {210}).data()), 1);
  EXPECT_EQ(again.GetFontCount(), 4);
  ASSERT_EQ(again.Save(), 0);
  GMassStorageFontReader second(2, device_);
  ASSERT_NE(second.Open(nullptr), nullptr);
  fonts.clear();
  second.EnumerateFonts(Collect, &fonts);
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_EQ(fonts[0].name, "Dogwood");
  EXPECT_EQ(fonts[1].name, "Cedar -It");
  EXPECT_EQ(fonts[3].name, "Alder");
}

TEST_F(FontStorageTest, NewListHeaderAndSaveCounter) {
  SetMassStorageDeviceState(device_, 7, kMassStorageListInUse);
  GFontStorageList list(7, device_);
  const uint8_t* header = list.Load();
  const uint8_t expected[36] = {0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0,  0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(header, header + 36), std::vector<uint8_t>(expected, expected + 36));
  EXPECT_EQ(list.GetVendor().std(), u"QX Fenmoor Lab");
  EXPECT_EQ(list.GetName().std(), u"New Font DIMM");

  // Nothing changed: nothing is written.
  EXPECT_EQ(list.Save(), 0);
  EXPECT_TRUE(FileBytes(list.GetFilePath()).empty());
  list.SetName(u"Office DIMM");
  ASSERT_EQ(list.Save(), 0);
  ASSERT_EQ(list.AddFont(u"Elm", u"\x1b(s1pE", Record(400, 0, 0x21, 0, {210}).data()), 1);
  ASSERT_EQ(list.Save(), 0);
  std::string bytes = FileBytes(list.GetFilePath());
  ASSERT_GE(bytes.size(), 36u);
  EXPECT_EQ(bytes[8], 2);

  // A third save from a list loaded afresh goes on counting, and keeps the name.
  GFontStorageList reloaded(7, device_);
  EXPECT_EQ(reloaded.Load()[8], 2);
  EXPECT_EQ(reloaded.GetName().std(), u"Office DIMM");
  ASSERT_EQ(reloaded.RemoveFont(u"Elm"), 1);
  EXPECT_EQ(reloaded.RemoveFont(u"Elm"), 0);
  ASSERT_EQ(reloaded.Save(), 0);
  bytes = FileBytes(list.GetFilePath());
  ASSERT_GE(bytes.size(), 36u);
  EXPECT_EQ(bytes[8], 3);
  EXPECT_EQ(bytes[28], 0);
  EXPECT_EQ(bytes[4], 36 + 12 + 15);
}

TEST_F(FontStorageTest, DisablingSetsTheHighBitAndTheRendererSkipsTheFont) {
  SetMassStorageDeviceState(device_, 8, kMassStorageListInUse);
  GFontStorageList list(8, device_);
  ASSERT_EQ(list.AddFont(u"Fir", u"\x1b(s1pF", Record(400, 0, 0x21, 0, {210}).data()), 1);
  ASSERT_EQ(list.AddFont(u"Gum", u"\x1b(s1pG", Record(400, 0, 0x21, 0, {210}).data()), 1);
  EXPECT_EQ(list.SetFontEnabled(u"Fir", 0), 1);
  EXPECT_EQ(list.SetFontEnabled(u"Yew", 0), 0);
  ASSERT_EQ(list.Save(), 0);
  std::string bytes = FileBytes(list.GetFilePath());
  // Gum first at 40 + 14 + 15 = 69, then Fir behind its 28-byte record and two strings.
  ASSERT_GT(bytes.size(), 69u + 28 + 4 + 8 + 22);
  EXPECT_EQ(uint8_t(bytes[69 + 21]), 0x02);
  EXPECT_EQ(uint8_t(bytes[69 + 28 + 4 + 7 + 21]), 0x82);

  GMassStorageFontReader reader(8, device_);
  ASSERT_NE(reader.Open(nullptr), nullptr);
  std::unique_ptr<GDeviceFontList> built(reader.BuildList(nullptr));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetCount(), 1);

  GFontStorageList again(8, device_);
  EXPECT_EQ(again.SetFontEnabled(u"Fir", 1), 1);
  ASSERT_EQ(again.Save(), 0);
  bytes = FileBytes(list.GetFilePath());
  EXPECT_EQ(uint8_t(bytes[69 + 28 + 4 + 7 + 21]), 0x02);
}

TEST_F(FontStorageTest, AddingANameAlreadyThereChangesNothing) {
  SetMassStorageDeviceState(device_, 9, kMassStorageListInUse);
  {
    GFontStorageList list(9, device_);
    ASSERT_EQ(list.AddFont(u"Hazel", u"\x1b(s1pH", Record(400, 0, 0x21, 0, {210}).data()), 1);
    ASSERT_EQ(list.Save(), 0);
  }
  GFontStorageList list(9, device_);
  EXPECT_EQ(list.AddFont(u"Hazel", u"\x1b(s1pX", Record(700, 0, 0x21, 0, {5}).data()), 0);
  EXPECT_EQ(list.GetFontCount(), 1);
  EXPECT_FALSE(list.IsChanged());
  EXPECT_EQ(list.GetFonts().front().selection.std(), u"\x1b(s1pH");
}

TEST_F(FontStorageTest, SuffixesAreForDisplayOnly) {
  struct Case {
    std::u16string face;
    uint16_t weight;
    uint16_t italic;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"Ash", 699, 0, u"Ash"},
      {u"Ash", 700, 0, u"Ash -Bd"},
      {u"Ash", 400, 1, u"Ash -It"},
      {u"Ash", 900, 1, u"Ash -Bd -It"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontDisplayName(c.face, c.weight, c.italic).std(), c.shown);
    EXPECT_EQ(StripDisplaySuffixes(c.shown).std(), c.face);
  }
  // Each suffix cuts the name from its first occurrence.
  EXPECT_EQ(StripDisplaySuffixes(u"Ash -It tail -Bd").std(), u"Ash");
  EXPECT_EQ(StripDisplaySuffixes(u"Ash -Bdx").std(), u"Ash");
}

TEST_F(FontStorageTest, SlotFileNamesFollowTheirTemplates) {
  const char* patterns[] = {"qxrom..1", "qxrom..2", "qxdsk..1", "qxdsk..2", "qxfls..1",
                            "qxfls..2", "qxdim..1", "qxdim..2", "qxdim..3", "qxdim..4"};
  for (int slot = 0; slot < 10; ++slot) {
    GFontStorageList list(slot, device_);
    std::string name = Utf16ToUtf8(list.MakeFileName().std());
    std::string pattern = drivers_.Path() + "/" + patterns[slot] + "\\.qxd";
    pattern = std::regex_replace(pattern, std::regex("\\.\\."), "[0-9A-Z][0-9A-Z]");
    EXPECT_TRUE(std::regex_match(name, std::regex(pattern))) << name;
  }
  EXPECT_EQ(FontStorageFileTemplate(10), nullptr);
  // A slot whose list is not in use starts a new file even when one is named.
  ASSERT_EQ(SetMassStorageFontListName(device_, 3, u"old.qxd"), 1);
  GFontStorageList fresh(3, device_);
  fresh.Load();
  EXPECT_NE(fresh.GetFilePath().std(), GetMassStorageFontListPath(device_, 3).std());
}

// Files that are short or damaged load as a new list or with their strings cut to the file;
// none is read outside its bytes.
TEST_F(FontStorageTest, ShortAndDamagedListFiles) {
  auto header = [](uint32_t firstEntry, uint16_t nameLength, uint32_t nameAt, uint16_t vendorLength, uint32_t vendorAt,
                   uint32_t count) {
    std::string h(36, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h[at + i] = char(v >> (8 * i));
    };
    put(4, firstEntry, 4);
    put(8, 5, 4);
    put(12, nameLength, 2);
    put(14, nameAt, 4);
    put(18, vendorLength, 2);
    put(20, vendorAt, 4);
    put(24, 0x10000, 4);
    put(28, count, 4);
    return h;
  };
  struct Case {
    const char* what;
    std::string file;
    std::u16string name;  // as loaded
    std::u16string vendor;
    uint8_t counter;  // of the header kept
  };
  const Case cases[] = {
      {"35 bytes", std::string(35, '\x01'), u"New Font DIMM", u"QX Fenmoor Lab", 0},
      {"header longer than the file", header(500, 3, 36, 3, 39, 0) + "ab\0cd\0", u"New Font DIMM", u"QX Fenmoor Lab",
       0},
      {"sound", header(42, 3, 36, 3, 39, 0) + std::string("ab\0cd\0", 6), u"ab", u"cd", 5},
      {"name offset outside the file", header(42, 3, 4000, 3, 39, 0) + std::string("ab\0cd\0", 6), u"New Font DIMM",
       u"cd", 5},
      {"vendor without its NUL at the end", header(42, 3, 36, 60, 39, 0) + std::string("ab\0cde", 6), u"ab", u"cde", 5},
      {"name longer than its length says", header(42, 2, 36, 3, 39, 0) + std::string("abXcd\0", 6), u"ab", u"cd", 5},
      {"a record outside the file",
       header(44, 3, 36, 3, 39, 1).replace(32, 4, std::string("\xff\xff\0\0", 4)) + std::string("ab\0cd\0\0\0", 8),
       u"ab", u"cd", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("damaged.qxd", c.file);
    ASSERT_EQ(SetMassStorageFontListName(device_, 5, u"damaged.qxd"), 1);
    SetMassStorageDeviceState(device_, 5, kMassStorageListInUse);
    GFontStorageList list(5, device_);
    EXPECT_EQ(list.Load()[8], c.counter);
    EXPECT_EQ(list.GetName().std(), c.name);
    EXPECT_EQ(list.GetVendor().std(), c.vendor);
    EXPECT_EQ(list.Contains(u"ab"), 0);
    EXPECT_EQ(list.GetFontCount(), 0);
  }
}

}  // namespace
