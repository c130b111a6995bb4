// The device's choice of grey converter from the records of its printer attributes.
#include "engine/graphics/grey_selection.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/binary_data.h"
#include "engine/core/composite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks which grey converter is chosen from printer attributes, and that the choice also loads
// the matching record into the process-wide settings. Record wraps bytes as binary data under a
// key; Attributes nests the weights as 971 and the tables as 972 inside item 970. The fixture puts
// the settings back around each test, because a choice changes them for the whole process. When
// the record for a selector is not found there, the plain converter is the answer.
GBinaryData* Record(const std::vector<uint8_t>& bytes, int32_t key) {
  uint8_t* data = new uint8_t[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  return new GBinaryData(data, static_cast<uint32_t>(bytes.size()), 1, key);
}

class GreyConverterChoice : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    const uint8_t initialWeights[] = {8, 76, 151, 28};
    SetGrayWeights(initialWeights);
    std::vector<uint8_t> zero(kGrayTablesRecordSize, 0);
    LoadGrayTables(zero.data());
  }
  // Printer attributes whose item 970 holds a weights record (shift 7, weights 77, 150, 29)
  // and a tables record whose red table is all 90.
  static MPersistentComposite* Attributes() {
    MPersistentComposite* attributes = new MPersistentComposite(245);
    MPersistentComposite* records = new MPersistentComposite(keys::printer::kGrayConverterRecords);
    records->AddChild(Record({7, 77, 150, 29}, 971));
    std::vector<uint8_t> tables(kGrayTablesRecordSize, 0);
    // Fills only the first table, red; green, blue, remap and weight stay zero.
    std::memset(tables.data(), 90, kGrayTableSize);
    records->AddChild(Record(tables, 972));
    attributes->AddChild(records);
    return attributes;
  }
};

TEST_F(GreyConverterChoice, SelectorsPickAndLoadTheirConverters) {
  GCountedHandle attributes(Attributes());
  GGreyConverter weighted = ChooseGreyConverter(kGrayConverterWeighted, attributes.Get());
  EXPECT_EQ(weighted, GrayFromRGBWeighted);
  // Shows that the record was loaded: the initial weights would give 7600 >> 8 = 29.
  EXPECT_EQ(weighted(100, 0, 0), 60);  // 7700 >> 7
  GGreyConverter tables = ChooseGreyConverter(kGrayConverterTables, attributes.Get());
  EXPECT_EQ(tables, GrayFromRGBTables);
  // Black reads entry 0 of each table: red gives 90, and the zero weight leaves it as it is.
  EXPECT_EQ(tables(0, 0, 0), 90);
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterPlain, attributes.Get()), GrayFromRGB);
  // Selectors outside the known ones, above or below, fall back to the plain converter even though
  // both records are present.
  EXPECT_EQ(ChooseGreyConverter(3, attributes.Get()), GrayFromRGB);
  EXPECT_EQ(ChooseGreyConverter(-1, attributes.Get()), GrayFromRGB);
}

TEST_F(GreyConverterChoice, MissingRecordsGiveThePlainConverterAndLoadNothing) {
  GCountedHandle empty(new MPersistentComposite(245));
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterWeighted, empty.Get()), GrayFromRGB);
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterTables, empty.Get()), GrayFromRGB);
  // Having no attributes at all is accepted and treated like a missing record.
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterWeighted, nullptr), GrayFromRGB);

  MPersistentComposite* onlyWeights = new MPersistentComposite(245);
  MPersistentComposite* records = new MPersistentComposite(keys::printer::kGrayConverterRecords);
  records->AddChild(Record({7, 77, 150, 29}, 971));
  onlyWeights->AddChild(records);
  GCountedHandle attributes(onlyWeights);
  // Item 970 exists but holds only 971; the tables selector needs 972 and does not make do with
  // the weights.
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterTables, attributes.Get()), GrayFromRGB);
  EXPECT_EQ(GrayFromRGBTables(0, 0, 0), 0);            // tables untouched
  EXPECT_EQ(GrayFromRGBWeighted(255, 255, 255), 254);  // weights untouched

  // A record key outside item 970 is not used.
  MPersistentComposite* loose = new MPersistentComposite(245);
  loose->AddChild(Record({7, 77, 150, 29}, 971));
  GCountedHandle looseHandle(loose);
  EXPECT_EQ(ChooseGreyConverter(kGrayConverterWeighted, looseHandle.Get()), GrayFromRGB);
}

}  // namespace
