// The one walk over a composite glyph's component records: record sizes by their flags, records
// cut by the program's end, and the flag that says more follow.
#include "engine/fonts/glyph_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ComponentRecords, SizedByTheirFlagsAndReadOnlyInsideTheProgram) {
  // The glyph header: contour count -1 and a zero box.
  const std::vector<uint8_t> header = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> records;
    std::vector<std::pair<uint16_t, uint16_t>> components;  // flags, glyph
    bool complete;
    uint32_t end;
  };
  const Case cases[] = {
      {"byte arguments, last", {0x00, 0x00, 0x00, 0x05, 0x11, 0x22}, {{0x0000, 5}}, true, 16},
      {"word arguments and a scale, then a two-by-two",
       {0x00, 0x29, 0x00, 0x01, 0,    1,    0, 2, 0x40, 0x00, 0x00, 0x80,
        0x00, 0x03, 1,    2,    0x40, 0x00, 0, 0, 0,    0,    0x40, 0x00},
       {{0x0029, 1}, {0x0080, 3}},
       true,
       34},
      {"an x and y scale", {0x00, 0x40, 0x01, 0x02, 1, 2, 0x40, 0x00, 0x40, 0x00}, {{0x0040, 0x0102}}, true, 20},
      // A record claiming both a scale and a two-by-two takes the scale's two bytes.
      {"scale before two-by-two", {0x00, 0x88, 0x00, 0x07, 1, 2, 0x40, 0x00}, {{0x0088, 7}}, true, 18},
      {"more announced, none there", {0x00, 0x20, 0x00, 0x01, 1, 2}, {{0x0020, 1}}, false, 16},
      {"arguments cut by the end",
       {0x00, 0x21, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 1, 2},
       {{0x0021, 1}},
       false,
       18},
      {"a flags word alone", {0x00, 0x00}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> program = header;
    program.insert(program.end(), c.records.begin(), c.records.end());
    const ComponentRecords records = ReadComponentRecords(program.data(), uint32_t(program.size()));
    std::vector<std::pair<uint16_t, uint16_t>> read;
    for (const GlyphComponent& component : records.components) read.push_back({component.flags, component.glyph});
    EXPECT_EQ(read, c.components);
    EXPECT_EQ(records.complete, c.complete);
    EXPECT_EQ(records.end, c.end);
  }
  // A program shorter than its header has no records.
  EXPECT_TRUE(ReadComponentRecords(header.data(), 8).components.empty());
  EXPECT_TRUE(ReadComponentRecords(nullptr, 40).components.empty());
}

}  // namespace
