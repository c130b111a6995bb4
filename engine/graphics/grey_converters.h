// The three colour-to-grey converters (0 black, 255 white) and the process-wide settings of
// the weighted and the table-driven one.  The settings have no lock: one device is drawn at a
// time, and changing them changes every device that uses the same converter.
#pragma once

#include <cstddef>
#include <cstdint>

// Red, green and blue in, grey out.
typedef uint8_t (*GGreyConverter)(uint8_t red, uint8_t green, uint8_t blue);

// Sizes of the configuration records the settings come from.
constexpr size_t kGrayWeightsRecordSize = 4;
constexpr size_t kGrayTableSize = 256;
constexpr size_t kGrayTablesRecordSize = 5 * kGrayTableSize;

// (76 r + 151 g + 28 b + 255) / 256: white stays 255 and black 0.
uint8_t GrayFromRGB(uint8_t red, uint8_t green, uint8_t blue);
// The same grey, inline for loops over whole rows.
inline uint8_t StandardGrey(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((76u * red + 151u * green + 28u * blue + 255u) / 256u);
}
// (wR r + wG g + wB b) >> shift, taken as 8 bits; initially shift 8 and weights 76, 151, 28.
uint8_t GrayFromRGBWeighted(uint8_t red, uint8_t green, uint8_t blue);
// The sum of three per-channel tables, blended with its remapped grey by a weight that depends
// on how far the colour is from grey; all tables are zero until loaded.
uint8_t GrayFromRGBTables(uint8_t red, uint8_t green, uint8_t blue);

// From a record of shift, red, green and blue weight bytes.  A record shorter than 4 bytes
// changes only the settings it holds.
void SetGrayWeights(const uint8_t* record, size_t size = kGrayWeightsRecordSize);
// From a record of five 256-byte tables: red, green, blue, grey remap, weight.  A shorter record
// fills the tables it reaches and zeroes the rest.
void LoadGrayTables(const uint8_t* record, size_t size = kGrayTablesRecordSize);
