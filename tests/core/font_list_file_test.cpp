// The font-list file format: header, records, symbol-set translation, the values a record
// gives a device-font description, and damaged files.
#include "engine/core/font_list_file.h"
#include "tests/support/font_list_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

typedef FontListFileBuilder::Bytes Bytes;

// Holds copies of what the callback saw, because the block that readFile reads from is freed on
// return. Record pointers into the file must not be kept here.
struct ReadResult {
  GFontListResult result;
  GFontListHeader header;
  std::vector<std::string> names;
  std::vector<GDeviceFontDescription> fonts;
  std::vector<uint8_t> formats;
};

// Reads from a heap block of exactly the file's size, so that the sanitizer sees any read past
// its end.
ReadResult readFile(const Bytes& file) {
  // An empty file still gets a one-byte block, but the reader is told a size of 0.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
  std::copy(file.begin(), file.end(), exact.get());
  ReadResult r;
  r.result = ReadFontListFile(exact.get(), file.size(), &r.header, [&r](const GFontListRecord& record) {
    r.names.push_back(record.name.std());
    // The second argument comes back as the description's storage kind.
    r.fonts.push_back(MakeDeviceFontDescription(record, 2));
    r.formats.push_back(record.format);
  });
  return r;
}

// The default of one symbol-set code matters: a record without any is skipped by the reader, so a
// test would see no font.
FontListEntrySpec entry(const std::string& name, std::vector<uint16_t> codes = {5}) {
  FontListEntrySpec e;
  e.name = name;
  e.select = "sel-" + name;
  e.codes = codes;
  return e;
}

TEST(FontListFile, ThirtyFiveBytesGiveNothingThirtySixGiveOneFont) {
  // The smallest file has a 32-byte header and one 4-byte offset, 36 bytes in all.
  EXPECT_EQ(readFile(Bytes(35, 0)).result, GFontListResult::tooShort);

  // One record at offset 4 sharing its bytes with the header: the header length 36 is the
  // record's unread first word, the time stamp holds the name's length (2) and the low half of
  // its offset (16), and the record count 1 is the record's symbol-set count.
  const Bytes file = {0xEE, 0xEE, 0xEE, 0xEE,  // 0: not read
                      36,   0,    0,    0,     // 4: header length
                      2,    0,    16,   0,     // 8: time stamp; record: name length 2, name offset 16
                      0,    0,    2,    0,     // 12: record: select length 2
                      18,   0,    0,    0,     // 16: record: select offset 18
                      'A',  0,    'B',  0,     // 20: record: typeface and style, read as the name and select string
                      0x21, 0x02, 0,    0,     // 24: record: flags (family 32, fixed pitch), format 2, height 0
                      1,    0,    0,    0,     // 28: record count 1; record: one symbol-set code, 0
                      4,    0,    0,    0};    // 32: the record's offset
  ASSERT_EQ(file.size(), 36u);
  ReadResult r = readFile(file);
  EXPECT_EQ(r.result, GFontListResult::read);
  EXPECT_EQ(r.header.timeStamp, 0x00100002u);
  ASSERT_EQ(r.fonts.size(), 1u);
  const GDeviceFontDescription& font = r.fonts[0];
  EXPECT_EQ(font.GetName(), "A");
  EXPECT_EQ(font.GetSelectString(), "B");
  EXPECT_EQ(font.GetSymbolSet(), 0);
  EXPECT_EQ(font.GetSymbolSets(), std::vector<int32_t>{0});
  EXPECT_EQ(font.GetTypeface(), 'A');
  EXPECT_EQ(font.GetStyle(), 'B');
  EXPECT_EQ(font.GetFamily(), 32);
  EXPECT_EQ(font.GetFixedPitch(), 1);
  EXPECT_EQ(font.GetScalableKind(), 1);
  EXPECT_EQ(font.GetAlternateSymbolSet(), 0);
  EXPECT_EQ(font.GetStorageKind(), 2);
}

// A code without a translation gives 0 and is not an error. The last row includes the neighbours
// of the listed ranges, such as 4 and 9 around 5 to 8, to catch a range that is one too wide.
TEST(FontListFile, SymbolSetTable) {
  struct Row {
    std::vector<uint16_t> fileCodes;
    int32_t engineCode;
  };
  const Row rows[] = {
      {{5}, 3},
      {{6}, 53},
      {{7}, 55},
      {{8}, 54},
      {{51, 52, 53, 54, 58, 214}, 9},
      {{55, 153, 211}, 7},
      {{56, 215}, 12},
      {{57, 213}, 8},
      {{101, 102, 106, 107, 210}, 4},
      {{103, 208}, 5},
      {{105, 152, 212}, 6},
      {{108, 151, 209}, 14},
      {{201}, 15},
      {{202}, 17},
      {{203}, 18},
      {{204}, 19},
      {{205}, 21},
      {{206}, 23},
      {{207}, 16},
      {{216}, 22},
      {{217}, 20},
      {{0, 1, 4, 9, 50, 59, 100, 104, 109, 150, 154, 200, 218, 0xFFFF}, 0},
  };
  for (const Row& row : rows)
    for (uint16_t code : row.fileCodes) EXPECT_EQ(TranslateFontListSymbolSet(code), row.engineCode) << code;
}

TEST(FontListFile, SymbolSetListAndFirstSymbolSet) {
  struct Case {
    std::vector<uint16_t> fileCodes;
    std::vector<int32_t> symbolSets;
    int32_t first;
  };
  // Order and duplicates are kept: 5, 5, 6 gives 3, 3, 53. The chosen set is usually the first
  // one, but 16 goes ahead of 54 wherever it stands. The codes 8, 21 give 54 and 0 with an extra
  // 16 appended, so the list can be one longer than the file's codes; 21 without 8 adds nothing.
  const Case cases[] = {
      {{8}, {54}, 54},          {{8, 21}, {54, 0, 16}, 16}, {{21, 5}, {0, 3}, 0},
      {{207, 8}, {16, 54}, 16}, {{8, 207}, {54, 16}, 16},   {{5, 5, 6}, {3, 3, 53}, 3},
  };
  for (const Case& c : cases) {
    ReadResult r = readFile(FontListFileBuilder::Build(0, {entry("F", c.fileCodes)}));
    ASSERT_EQ(r.fonts.size(), 1u);
    EXPECT_EQ(r.fonts[0].GetSymbolSets(), c.symbolSets) << c.fileCodes[0];
    EXPECT_EQ(r.fonts[0].GetSymbolSet(), c.first) << c.fileCodes[0];
  }
}

TEST(FontListFile, FlagsAndFormat) {
  struct Case {
    uint8_t flags;
    uint8_t format;
    int32_t family;
    int32_t fixedPitch;
    int32_t scalableKind;
  };
  // Bit 0 of the flags is the fixed pitch and the high four bits are the family, accepted up to
  // 0x50: 0x5F gives 80 and 1, while 0x60 and above give family 0. Formats 2, 3 and 4 map to kinds
  // 1, 2 and 5, others to 0. The top bit of the format is ignored for this, so 0x82 acts as 2, but
  // the record still reports the raw byte.
  const Case cases[] = {
      {0x00, 2, 0, 0, 1},  {0x01, 3, 0, 1, 2},  {0x10, 4, 16, 0, 5},    {0x5F, 2, 80, 1, 1},
      {0x0F, 2, 0, 1, 1},  {0x60, 2, 0, 0, 1},  {0x80, 2, 0, 0, 1},     {0xF1, 2, 0, 1, 1},
      {0x20, 7, 32, 1, 0}, {0x30, 0, 48, 1, 0}, {0x40, 0x82, 64, 0, 1}, {0x00, 0x84, 0, 0, 5},
  };
  for (const Case& c : cases) {
    FontListEntrySpec e = entry("F");
    e.flags = c.flags;
    e.format = c.format;
    e.height = -3;
    ReadResult r = readFile(FontListFileBuilder::Build(0, {e}));
    ASSERT_EQ(r.fonts.size(), 1u);
    const GDeviceFontDescription& font = r.fonts[0];
    EXPECT_EQ(font.GetFamily(), c.family) << int(c.flags) << "/" << int(c.format);
    EXPECT_EQ(font.GetFixedPitch(), c.fixedPitch) << int(c.flags) << "/" << int(c.format);
    EXPECT_EQ(font.GetScalableKind(), c.scalableKind) << int(c.flags) << "/" << int(c.format);
    EXPECT_EQ(font.GetHeight(), -3);
    EXPECT_EQ(r.formats[0], c.format);
  }
}

TEST(FontListFile, ListingNames) {
  struct Case {
    uint16_t typeface;
    int16_t style;
    const char* listed;
  };
  // A typeface of 700 or more adds the -Bd suffix and 699 does not. The field is unsigned, so
  // 0xFFFF counts as large rather than as -1. Any nonzero style, negative ones included, adds -It
  // after it.
  const Case cases[] = {{700, 1, "Serif -Bd -It"}, {699, 0, "Serif"}, {0xFFFF, 0, "Serif -Bd"}, {400, -1, "Serif -It"}};
  for (const Case& c : cases) {
    FontListEntrySpec e = entry("Serif");
    e.typeface = c.typeface;
    e.style = c.style;
    const Bytes file = FontListFileBuilder::Build(0, {e});
    std::string listed;
    std::string kept;
    // The header argument may be null when the caller has no use for it. The suffixes belong to
    // the listing only; the description keeps the plain name.
    ReadFontListFile(file.data(), file.size(), nullptr, [&](const GFontListRecord& record) {
      listed = FontListingName(record).std();
      kept = MakeDeviceFontDescription(record, 1).GetName().std();
    });
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(kept, "Serif");
  }
}

TEST(FontListFile, RecordsInTheOrderOfTheOffsetTableAndTheRecordBytes) {
  std::vector<size_t> offsets;
  Bytes file = FontListFileBuilder::Build(0x01020304, {entry("one", {5, 6}), entry("two"), entry("three")}, &offsets);
  // Swap the first two offsets; skip the third by giving it no symbol set.
  FontListFileBuilder::Put32(file, 32, static_cast<uint32_t>(offsets[1]));
  // The offset table starts at 32, so the entries for the first two records are at 32 and 36.
  // Records are reported in table order, wherever their bytes lie.
  FontListFileBuilder::Put32(file, 36, static_cast<uint32_t>(offsets[0]));
  // Offset 24 within a record is its symbol-set count. Zero makes the reader skip the record, yet
  // the header's record count below still says 3.
  FontListFileBuilder::Put16(file, offsets[2] + 24, 0);
  ReadResult r = readFile(file);
  // The header block includes the offset table: 32 + 3 * 4 = 44.
  EXPECT_EQ(r.header.headerLength, 44u);
  EXPECT_EQ(r.header.recordCount, 3u);
  EXPECT_EQ(r.header.timeStamp, 0x01020304u);
  EXPECT_EQ(r.names, (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(r.fonts[1].GetSelectString(), "sel-one");

  size_t length = 0;
  const uint8_t* bytes = nullptr;
  // Reads the file directly instead of through readFile, because record.bytes points into the
  // caller's buffer and is compared with an address there.
  ReadFontListFile(file.data(), file.size(), nullptr, [&](const GFontListRecord& record) {
    if (record.name == "one") {
      bytes = record.bytes;
      length = record.length;
    }
  });
  EXPECT_EQ(bytes, file.data() + offsets[0]);
  // The fixed part takes 26 bytes and two codes add 4, giving 30; the strings are not counted.
  EXPECT_EQ(length, 30u);
}

TEST(FontListFile, DamagedFilesAreRejectedWholeOrRecordByRecord) {
  std::vector<size_t> at;
  const Bytes good = FontListFileBuilder::Build(7, {entry("A", {5, 6}), entry("B"), entry("C")}, &at);
  typedef std::function<void(Bytes&)> Damage;
  using B = FontListFileBuilder;
  struct Case {
    const char* what;
    Damage damage;
    GFontListResult result;
    std::vector<std::string> names;
  };
  const std::vector<std::string> all = {"A", "B", "C"};
  // A damaged header rejects the whole file, while a damaged record is dropped alone and the
  // result is still read. Three records need a 44-byte header block, so a count of 4, needing 48,
  // is refused, whereas a longer block is accepted. The count 0x40000000 times 4 is 0 in 32 bits,
  // and record offset 0xFFFFFFF0 plus 28 wraps to 12, so sums done in 32 bits would let both pass.
  const Case cases[] = {
      {"sound", [](Bytes&) {}, GFontListResult::read, all},
      {"record count beyond the file",
       [](Bytes& f) { B::Put32(f, 28, 0x40000000); },
       GFontListResult::damagedHeader,
       {}},
      {"record count beyond the header block",
       [](Bytes& f) { B::Put32(f, 28, 4); },
       GFontListResult::damagedHeader,
       {}},
      {"header block longer than the file",
       [](Bytes& f) { B::Put32(f, 4, static_cast<uint32_t>(f.size() + 1)); },
       GFontListResult::damagedHeader,
       {}},
      {"header block without the record count",
       [](Bytes& f) { B::Put32(f, 4, 31); },
       GFontListResult::damagedHeader,
       {}},
      {"header block of the whole file", [](Bytes& f) { B::Put32(f, 4, static_cast<uint32_t>(f.size())); },
       GFontListResult::read, all},
      {"record offset past the end",
       [](Bytes& f) { B::Put32(f, 36, static_cast<uint32_t>(f.size() - 27)); },
       GFontListResult::read,
       {"A", "C"}},
      {"record offset that wraps", [](Bytes& f) { B::Put32(f, 36, 0xFFFFFFF0u); }, GFontListResult::read, {"A", "C"}},
      {"name offset past the end",
       [&](Bytes& f) { B::Put32(f, at[0] + 6, static_cast<uint32_t>(f.size())); },
       GFontListResult::read,
       {"B", "C"}},
      {"name offset that wraps",
       [&](Bytes& f) { B::Put32(f, at[1] + 6, 0xFFFFFFFFu); },
       GFontListResult::read,
       {"A", "C"}},
      {"name length past the end",
       [&](Bytes& f) { B::Put16(f, at[2] + 4, 0xFFFF); },
       GFontListResult::read,
       {"A", "B"}},
      {"select-string offset past the end",
       [&](Bytes& f) { B::Put32(f, at[2] + 12, static_cast<uint32_t>(f.size() - at[2])); },
       GFontListResult::read,
       {"A", "B"}},
      {"name without its NUL", [&](Bytes& f) { B::Put16(f, at[1] + 4, 1); }, GFontListResult::read, {"A", "C"}},
      {"select string without its NUL", [&](Bytes& f) { f[f.size() - 1] = 'x'; }, GFontListResult::read, {"A", "B"}},
      {"empty name", [&](Bytes& f) { B::Put16(f, at[0] + 4, 0); }, GFontListResult::read, {"B", "C"}},
      {"seventeen symbol sets", [&](Bytes& f) { B::Put16(f, at[0] + 24, 17); }, GFontListResult::read, {"B", "C"}},
      {"symbol-set codes past the end",
       [&](Bytes& f) { B::Put16(f, at[2] + 24, 16); },
       GFontListResult::read,
       {"A", "B"}},
      {"no symbol set", [&](Bytes& f) { B::Put16(f, at[1] + 24, 0); }, GFontListResult::read, {"A", "C"}},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so the changes never add up. They overwrite bytes without
    // moving any, so the offsets in at stay valid.
    Bytes file = good;
    c.damage(file);
    ReadResult r = readFile(file);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.names, c.names) << c.what;
  }
}

TEST(FontListFile, SixteenSymbolSetsAreTheMost) {
  // Sixteen equal codes give sixteen entries, because duplicates are not merged. One more code
  // drops the record altogether instead of cutting its list short.
  std::vector<uint16_t> sixteen(16, 5);
  ReadResult r = readFile(FontListFileBuilder::Build(0, {entry("Sixteen", sixteen)}));
  ASSERT_EQ(r.fonts.size(), 1u);
  EXPECT_EQ(r.fonts[0].GetSymbolSets().size(), 16u);
  std::vector<uint16_t> seventeen(17, 5);
  EXPECT_TRUE(readFile(FontListFileBuilder::Build(0, {entry("Seventeen", seventeen)})).fonts.empty());
}

TEST(FontListFile, RandomBytesNeverReadOutside) {
  // Damaged files of every length up to a few hundred bytes, built from a fixed seed: whatever
  // they say, the reader stays inside (the sanitizer watches) and reports only sound records.
  uint32_t state = 12345;
  auto next = [&state]() {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The result
    // is taken from bit 16 upwards because the low bits of such a generator repeat after short
    // periods.
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (size_t size = 0; size < 400; ++size) {
    for (int round = 0; round < 8; ++round) {
      Bytes file(size);
      // About three quarters of the bytes are below 40, which makes small lengths, counts and
      // offsets likely, so that more files get beyond the first checks.
      for (auto& b : file) b = next() % 4 == 0 ? next() : next() % 40;
      // Sets a header length of 32, 36, 40 or 44 and a record count of 0 to 3. Purely random
      // values would nearly always be refused at the header, and the record checks would hardly
      // run.
      if (size >= 36) FontListFileBuilder::Put32(file, 4, 32 + 4 * (next() % 4));
      if (size >= 36) FontListFileBuilder::Put32(file, 28, next() % 4);
      ReadResult r = readFile(file);
      for (const auto& font : r.fonts) {
        EXPECT_GE(font.GetSymbolSets().size(), 1u);
        // The limit is 17 and not 16 because a record of sixteen codes can gain one translated
        // set, as the codes 8 and 21 do above.
        EXPECT_LE(font.GetSymbolSets().size(), 17u);
      }
    }
  }
}

}  // namespace
