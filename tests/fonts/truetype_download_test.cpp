// The table file every TrueType download builds: the offset table with its search fields, the
// records of held, empty and apart tables in both record styles, and the padded tables after
// them, written out byte by byte.
#include "engine/fonts/truetype_download.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using truetype_download::FontTable;
using truetype_download::TableFileEntry;

TableFileEntry Held(uint32_t tag, const std::vector<uint8_t>& bytes) {
  TableFileEntry entry;
  entry.tag = tag;
  entry.data = bytes.data();
  entry.size = uint32_t(bytes.size());
  return entry;
}

TEST(TrueTypeTableFile, RecordsAndTablesInBothStyles) {
  const std::vector<uint8_t> cvt = {0x01, 0x02, 0x03};
  const std::vector<uint8_t> head = {0x00, 0x00, 0x00, 0x05, 0x10, 0x00};
  TableFileEntry gdir;
  gdir.kind = TableFileEntry::kEmpty;
  gdir.tag = 0x67646972;
  TableFileEntry glyf;
  glyf.kind = TableFileEntry::kApart;
  glyf.tag = 0x676C7966;
  glyf.size = 7;
  glyf.checksum = 0x11223344;
  const std::vector<TableFileEntry> entries = {Held(0x63767420, cvt), gdir, Held(0x68656164, head), glyf};

  // Four records: search range 64, entry selector 2, range shift 0; the tables start at 76.
  const std::vector<uint8_t> offsetTable = {0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x40, 0x00, 0x02, 0x00, 0x00};
  const std::vector<uint8_t> tables = {0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00};
  struct Case {
    truetype_download::TableFileRecords records;
    std::vector<uint8_t> records16;
  };
  const Case cases[] = {
      // Checksums and each table's own length (a PostScript sfnts image).
      {{true, false}, {0x63, 0x76, 0x74, 0x20, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x03,
                       0x67, 0x64, 0x69, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x68, 0x65, 0x61, 0x64, 0x10, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x06,
                       0x67, 0x6C, 0x79, 0x66, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x07}},
      // Checksums and padded lengths (a PCL 5e font header).
      {{true, true}, {0x63, 0x76, 0x74, 0x20, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x04,
                      0x67, 0x64, 0x69, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x68, 0x65, 0x61, 0x64, 0x10, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x08,
                      0x67, 0x6C, 0x79, 0x66, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x08}},
      // Checksums 0 and padded lengths (a PCL XL font header).
      {{false, true}, {0x63, 0x76, 0x74, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x04,
                       0x67, 0x64, 0x69, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x68, 0x65, 0x61, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x08,
                       0x67, 0x6C, 0x79, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x08}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records.checksums << c.records.paddedLengths);
    std::vector<uint8_t> want = offsetTable;
    want.insert(want.end(), c.records16.begin(), c.records16.end());
    want.insert(want.end(), tables.begin(), tables.end());
    // What the caller already holds stays in front.
    std::vector<uint8_t> out = {0x47, 0x54};
    truetype_download::AppendTableFile(out, entries, c.records);
    ASSERT_EQ(out.size(), 2 + want.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2, out.end()), want);
    // The apart table's bytes are not part of the file.
    EXPECT_EQ(truetype_download::TableFileSize(entries), want.size());
  }
}

TEST(TrueTypeTableFile, SearchFieldsForCountsNotAPowerOfTwo) {
  // Three records: the largest power of 2 not above 3 is 2, so 32, 1 and 48 - 32 = 16; one record:
  // 16, 0 and 0.
  const std::vector<uint8_t> bytes = {0xAA, 0xBB, 0xCC, 0xDD};
  struct Case {
    size_t count;
    std::vector<uint8_t> offsetTable;
  };
  const Case cases[] = {
      {3, {0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x20, 0x00, 0x01, 0x00, 0x10}},
      {1, {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<TableFileEntry> entries(c.count, Held(0x6D617870, bytes));
    std::vector<uint8_t> out;
    truetype_download::AppendTableFile(out, entries, {false, true});
    ASSERT_EQ(out.size(), 12 + 20 * c.count);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), c.offsetTable);
    // The last record's offset: after the records and the tables before it.
    const size_t last = 12 + 16 * (c.count - 1);
    const uint32_t offset = uint32_t(out[last + 8]) << 24 | out[last + 9] << 16 | out[last + 10] << 8 | out[last + 11];
    EXPECT_EQ(offset, 12 + 16 * c.count + 4 * (c.count - 1));
  }
}

TEST(TrueTypeTableFile, PrinterFileLeavesOutMissingTablesAndKeepsTheEmptyRecord) {
  const uint8_t headBytes[2] = {0x12, 0x34};
  FontTable head;
  head.data = headBytes;
  head.size = 2;
  const FontTable missing;
  const std::vector<TableFileEntry> entries =
      truetype_download::PrinterTableFile({{"cvt ", &missing}, {"gdir", nullptr}, {"head", &head}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, TableFileEntry::kEmpty);
  EXPECT_EQ(entries[0].tag, 0x67646972u);
  EXPECT_EQ(entries[1].kind, TableFileEntry::kHeld);
  EXPECT_EQ(entries[1].tag, 0x68656164u);
  EXPECT_EQ(entries[1].data, headBytes);
  EXPECT_EQ(entries[1].size, 2u);
}

}  // namespace
