// Character-set ids both ways, the GB2312 scan of family names, and the Far-East code page of
// TrueType name records, on synthetic fonts and collections and on malformed ones.
#include <gtest/gtest.h>

#include "winnt/font_charset.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the character-set and code-page mappings against tables of pairs, and the TrueType
// readers against font images built in memory. The builders nest: Put16 and Put32 write big-endian
// numbers, NameTable makes a table from them, Face puts a directory before its tables, and
// Collection joins faces. Malformed images are mostly good ones with one field overwritten or the
// end cut off, so the field offsets used in the tests depend on the layout these builders write.
TEST(CharSetToFontCharSetId, EveryCharacterSet) {
  struct Case {
    uint32_t charSet, id;
  };
  // Sets without an id, such as 1, 77, 163 and 255, give 0. Set 134 is absent because its id
  // depends on the family name, which a later test covers.
  const Case cases[] = {{0, 4},   {2, 3},   {128, 17}, {129, 21}, {130, 22}, {136, 23}, {238, 5}, {161, 7}, {162, 6},
                        {177, 8}, {178, 9}, {186, 12}, {204, 14}, {222, 15}, {1, 0},    {77, 0},  {163, 0}, {255, 0}};
  for (const Case& c : cases) EXPECT_EQ(CharSetToFontCharSetId(c.charSet, 0, "Arial", 5), c.id) << c.charSet;
}

TEST(CharSetToFontCharSetId, SymbolFontsAlwaysGetThree) {
  for (uint32_t charSet : {0u, 2u, 128u, 134u, 255u}) {
    // A second argument of 2 decides before the character set and the name do: 134 with the name
    // "GB2312" would otherwise give 18.
    EXPECT_EQ(CharSetToFontCharSetId(charSet, 2, "GB2312", 6), 3u) << charSet;
  }
}

TEST(CharSetToFontCharSetId, Gb2312ScanOfTheFamilyName) {
  struct Case {
    const char* name;
    uint32_t id;
  };
  // 18 means the name was found and 19 that it was not. Digits after the full-width letters may be
  // single-byte or full-width. Those literals are split because a hex escape takes in every hex
  // digit that follows: "\xC2" and "2312" in one literal would be read as one oversized escape.
  const Case cases[] = {
      {"GB2312", 18},
      {"Song GB2312 Regular", 18},
      {"@GB2312", 18},
      {"GB231", 19},   // cut short
      {"gb2312", 19},  // letters are compared as they are
      {"\xA3\xC7\xA3\xC2"
       "2312",
       18},                                                       // full-width G B, single-byte digits
      {"\xA3\xC7\xA3\xC2\xA3\xB2\xA3\xB3\xA3\xB1\xA3\xB2", 18},   // all full-width
      {"X\xA3\xC7\xA3\xC2\xA3\xB2\xA3\xB3\xA3\xB1\xA3\xB2", 18},  // not at the start
      {"\xA3\xC7\xA3\xC2"
       "2313",
       19},
      {"\xA3\xC7\xA3\xC2"
       "231",
       19},  // the name ends inside the digits
      {"\xA3\xC7\xA3\xC2", 19},
      {"\xA3\xC7\xA3\xC2 GB2312", 19},  // the scan stops at the full-width pair
      {"SimSun", 19},
      {"", 19},
      {"@", 19},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(CharSetToFontCharSetId(134, 0, name.data(), name.size()), c.id) << name;
  }
  EXPECT_EQ(CharSetToFontCharSetId(134, 0, nullptr, 0), 19u);
  // The length bounds the scan: the bytes after it are not read.
  EXPECT_EQ(CharSetToFontCharSetId(134, 0, "GB2312", 5), 19u);
}

TEST(CodePageToCharSet, EveryCodePage) {
  struct Case {
    uint32_t codePage, charSet;
  };
  // An unknown code page gives 255. 0 is a real answer, the one for 1252, and must not be read as
  // a failure.
  const Case cases[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238},
                        {1251, 204}, {1252, 0},   {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178},
                        {1257, 186}, {1361, 130}, {0, 255},    {437, 255},  {1258, 255}, {65001, 255}};
  for (const Case& c : cases) EXPECT_EQ(CodePageToCharSet(c.codePage), c.charSet) << c.codePage;
}

// Synthetic TrueType images: a table directory, then the tables one after another.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  // Font files store the high byte first: 0x0411 becomes 04 11. Bits above the low 16 are dropped.
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  // Overwrites four bytes in place, with shifts of 24, 16, 8 and 0; at() throws for an offset
  // outside the image instead of writing past it.
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The tag needs at least four characters, because Face copies exactly that many.
struct Table {
  const char* tag;
  std::vector<uint8_t> bytes;
};

// One face whose directory starts at `base` of the whole image; table offsets are the image's.
std::vector<uint8_t> Face(const std::vector<Table>& tables, size_t base = 0) {
  std::vector<uint8_t> out;
  Put32(out, 0x00010000);
  Put16(out, static_cast<uint32_t>(tables.size()));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  // The first table follows the 12-byte header and 16 bytes for each directory entry: 28 for one
  // table at base 0.
  size_t at = base + 12 + 16 * tables.size();
  for (const Table& table : tables) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(table.tag[i]));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(at));
    Put32(out, static_cast<uint32_t>(table.bytes.size()));
    // Tables are packed without padding, in directory order, so the loop below must append them in
    // that same order for the offsets to hold.
    at += table.bytes.size();
  }
  for (const Table& table : tables) out.insert(out.end(), table.bytes.begin(), table.bytes.end());
  return out;
}

struct NameRecord {
  uint16_t platform, language;
};

std::vector<uint8_t> NameTable(const std::vector<NameRecord>& records) {
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(records.size()));
  // The string storage starts right after the records: 6 + 12 = 18 for one record.
  Put16(out, static_cast<uint32_t>(6 + 12 * records.size()));
  for (const NameRecord& record : records) {
    Put16(out, record.platform);
    Put16(out, 1);
    Put16(out, record.language);
    Put16(out, 4);
    Put16(out, 2);
    // Every record names the same two bytes at storage offset 0, the single 16-bit 'A' written
    // after the loop.
    Put16(out, 0);
  }
  Put16(out, 'A');
  return out;
}

std::vector<uint8_t> Collection(const std::vector<std::vector<Table>>& faces) {
  std::vector<uint8_t> out = {'t', 't', 'c', 'f'};
  Put32(out, 0x00010000);
  Put32(out, static_cast<uint32_t>(faces.size()));
  const size_t offsetsAt = out.size();
  // Reserves the offset list first, since a face's start is known only once the faces before it
  // are written; Set32 fills the places in later.
  for (size_t i = 0; i < faces.size(); ++i) Put32(out, 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    Set32(out, offsetsAt + 4 * i, static_cast<uint32_t>(out.size()));
    // Passes the current size as the base because table offsets count from the start of the whole
    // file, not of the face.
    const std::vector<uint8_t> face = Face(faces[i], out.size());
    out.insert(out.end(), face.begin(), face.end());
  }
  return out;
}

uint32_t CodePageOf(const std::vector<uint8_t>& image) { return TrueTypeCodePage(image.data(), image.size()); }

TEST(TrueTypeCodePage, EachLanguageOfTheTable) {
  struct Case {
    uint16_t language;
    uint32_t codePage;
  };
  const Case cases[] = {{0x0411, 932}, {0x0412, 949}, {0x0404, 950}, {0x0C04, 950},
                        {0x0804, 936}, {0x1004, 936}, {0x0409, 0},   {0x0000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageOf(Face({{"name", NameTable({{3, c.language}})}})), c.codePage) << std::hex << c.language;
  }
}

TEST(TrueTypeCodePage, FirstMatchingWindowsRecordWins) {
  // A Macintosh record of a Japanese-looking language id is not a Windows one.
  EXPECT_EQ(CodePageOf(Face({{"head", std::vector<uint8_t>(54)},
                             {"name", NameTable({{1, 0x0411}, {3, 0x0409}, {3, 0x0412}, {3, 0x0411}})}})),
            949u);
}

TEST(TrueTypeCodePage, CollectionIsSearchedFaceByFace) {
  // Neither a face with only an English name nor one without a name table may end the search; the
  // third face answers.
  const std::vector<uint8_t> image = Collection({{{"name", NameTable({{3, 0x0409}})}},
                                                 {{"maxp", std::vector<uint8_t>(6)}},
                                                 {{"name", NameTable({{3, 0x0804}})}}});
  EXPECT_EQ(CodePageOf(image), 936u);
  EXPECT_EQ(CodePageOf(Collection({{{"name", NameTable({{3, 0x0409}})}}})), 0u);
}

TEST(TrueTypeCodePage, MalformedImagesNameNoCodePage) {
  const std::vector<uint8_t> good = Face({{"name", NameTable({{3, 0x0411}})}});
  // Proves the unedited image gives 932, so each 0 below is due to the damage alone.
  ASSERT_EQ(CodePageOf(good), 932u);
  const size_t table = 12 + 16;  // where the name table starts in a one-table face
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  // Every edit works on a fresh copy of the good image. It is 48 bytes long, and at plus the edit
  // must stay inside it because the indexing is unchecked.
  auto edited = [&](const char* what, size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> image = good;
    for (size_t i = 0; i < bytes.size(); ++i) image[at + i] = bytes[i];
    cases.push_back({what, image});
  };
  edited("format 1", table, {0, 1});
  edited("no records", table + 2, {0, 0});
  // The one record ends at 6 + 12 = 18, so storage at 17 overlaps its last byte.
  edited("storage inside the records", table + 4, {0, 17});
  edited("storage past the table", table + 4, {0x10, 0});
  edited("table past the image", 12 + 12, {0, 0, 0x10, 0});
  edited("offset past the image", 12 + 8, {0x7F, 0xFF, 0xFF, 0xF0});
  // 0xFFFFFFF0 plus the table's 20 bytes wraps to 4 in 32 bits, so a check on that sum alone would
  // let it pass.
  edited("offset wrapping with the length", 12 + 8, {0xFF, 0xFF, 0xFF, 0xF0});
  edited("table shorter than its header", 12 + 12, {0, 0, 0, 5});
  // 0x4000 records of 12 bytes each cannot fit a 20-byte table.
  edited("record count past the table", table + 2, {0x40, 0});
  cases.push_back({"cut in the name table", std::vector<uint8_t>(good.begin(), good.begin() + table + 10)});
  // Twenty bytes end inside the first directory entry, just before its table offset.
  cases.push_back({"cut in the directory", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"three bytes", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
  std::vector<uint8_t> collection = Collection({{{"name", NameTable({{3, 0x0411}})}}});
  ASSERT_EQ(CodePageOf(collection), 932u);
  std::vector<uint8_t> wrongFace = collection;
  // Byte 12 is where the list of face offsets starts, after the tag, the version and the count at
  // byte 8.
  Set32(wrongFace, 12, 0xFFFFFF00);
  cases.push_back({"collection face past the image", wrongFace});
  cases.push_back({"collection header cut", std::vector<uint8_t>(collection.begin(), collection.begin() + 10)});
  for (const Case& c : cases) {
    // An exact-size copy, so that a read past the image is caught.
    const std::vector<uint8_t> image = c.image;
    EXPECT_EQ(TrueTypeCodePage(image.data(), image.size()), 0u) << c.what;
  }
  EXPECT_EQ(TrueTypeCodePage(nullptr, 100), 0u);
  // A face count past the image: the offsets that are inside it are still searched, no more.
  std::vector<uint8_t> manyFaces = collection;
  Set32(manyFaces, 8, 0x7FFFFFFF);
  EXPECT_EQ(CodePageOf(manyFaces), 932u);
  Set32(manyFaces, 12, 0);  // the one face offset now points at the collection header
  EXPECT_EQ(CodePageOf(manyFaces), 0u);
}

TEST(TrueTypeGlyphCount, ReadsMaxpInsideTheImageOnly) {
  std::vector<uint8_t> maxp = {0, 0, 0x50, 0, 0x0D, 0x6B};
  const std::vector<uint8_t> image = Face({{"name", NameTable({{3, 0x0409}})}, {"maxp", maxp}});
  // The count is the big-endian word at byte 4 of maxp: 0D 6B is 3435.
  EXPECT_EQ(TrueTypeGlyphCount(image.data(), image.size(), 0), 0x0D6Bu);
  // maxp is the last table, so dropping one byte cuts the low half of the count while the
  // directory still claims 6 bytes.
  const std::vector<uint8_t> cut(image.begin(), image.end() - 1);
  EXPECT_EQ(TrueTypeGlyphCount(cut.data(), cut.size(), 0), 0u);
  // Here the directory is truthful, but five bytes are too few to hold the count.
  const std::vector<uint8_t> shortMaxp = Face({{"maxp", {0, 0, 0x50, 0, 0x0D}}});
  EXPECT_EQ(TrueTypeGlyphCount(shortMaxp.data(), shortMaxp.size(), 0), 0u);
  const std::vector<uint8_t> none = Face({{"name", NameTable({{3, 0x0409}})}});
  EXPECT_EQ(TrueTypeGlyphCount(none.data(), none.size(), 0), 0u);
  EXPECT_EQ(TrueTypeGlyphCount(image.data(), image.size(), 0xFFFFFFF0u), 0u);
}

TEST(TrueTypeCodePage, RealFontWithoutFarEastNames) {
  // DejaVu Sans names itself in US English only.
  FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
  // Needs the font to be installed at this path; the assertion stops the test before fread gets a
  // null file.
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> image;
  uint8_t buffer[65536];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) image.insert(image.end(), buffer, buffer + read);
  std::fclose(file);
  EXPECT_EQ(CodePageOf(image), 0u);
  // Only a lower bound, so a font release with more glyphs still passes.
  EXPECT_GT(TrueTypeGlyphCount(image.data(), image.size(), 0), 5000u);
}

}  // namespace
