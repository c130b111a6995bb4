// Colour-to-grey conversion.
#include "engine/graphics/grey_converters.h"

#include <algorithm>
#include <cstring>

namespace {

// Settings of the weighted converter. The default weights add up to 255, so white gives 255 * 255
// = 65025, which shifted right by 8 is 254.
struct GrayWeights {
  uint8_t shift = 8;
  uint8_t red = 76;
  uint8_t green = 151;
  uint8_t blue = 28;
};

// Red, green, blue, grey remap and weight tables, one after the other.
struct GrayTables {
  uint8_t bytes[kGrayTablesRecordSize] = {};
  const uint8_t* Table(size_t index) const { return bytes + index * kGrayTableSize; }
};

GrayWeights weights;
GrayTables tables;

enum TableIndex { kRedTable = 0, kGreenTable = 1, kBlueTable = 2, kRemapTable = 3, kWeightTable = 4 };

unsigned distance(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

}  // namespace

uint8_t GrayFromRGB(uint8_t red, uint8_t green, uint8_t blue) { return StandardGrey(red, green, blue); }

uint8_t GrayFromRGBWeighted(uint8_t red, uint8_t green, uint8_t blue) {
  unsigned sum = unsigned(weights.red) * red + unsigned(weights.green) * green + unsigned(weights.blue) * blue;
  // A configured shift of 32 or more would be undefined on a 32-bit sum; every bit is gone then.
  unsigned shifted = weights.shift < 32 ? sum >> weights.shift : 0;
  // Only the low 8 bits survive: with all three weights at 255 and shift 8, white gives 762, which
  // is stored as 250.
  return static_cast<uint8_t>(shifted);
}

uint8_t GrayFromRGBTables(uint8_t red, uint8_t green, uint8_t blue) {
  // The mask keeps the sum a valid index into the 256-byte remap table: 200 + 100 + 20 = 320
  // becomes 64.
  unsigned s =
      (tables.Table(kRedTable)[red] + tables.Table(kGreenTable)[green] + tables.Table(kBlueTable)[blue]) & 0xFFu;
  // The three distances add up to twice the gap between the largest and smallest channel, so half
  // of it is at most 255. For 200, 50, 100 it is (150 + 50 + 100) / 2 = 150.
  unsigned spread = (distance(red, green) + distance(green, blue) + distance(blue, red)) / 2;
  unsigned w = tables.Table(kWeightTable)[spread];
  unsigned remapped = tables.Table(kRemapTable)[s];
  // Adding 255 before dividing makes both ends exact: weight 255 gives the remapped grey and
  // weight 0 gives s.
  return static_cast<uint8_t>((remapped * w + (255u - w) * s + 255u) / 256u);
}

void SetGrayWeights(const uint8_t* record, size_t size) {
  if (!record) return;
  // The order of these pointers is the byte order of the record.
  uint8_t* fields[kGrayWeightsRecordSize] = {&weights.shift, &weights.red, &weights.green, &weights.blue};
  for (size_t i = 0; i < std::min(size, kGrayWeightsRecordSize); ++i) *fields[i] = record[i];
}

void LoadGrayTables(const uint8_t* record, size_t size) {
  if (!record) return;
  size_t used = std::min(size, kGrayTablesRecordSize);
  // A record of 300 bytes fills the red table and the first 44 bytes of the green one.
  std::memcpy(tables.bytes, record, used);
  std::memset(tables.bytes + used, 0, kGrayTablesRecordSize - used);
}
