// The PCL raster row compressions as pure functions: bytes in, bytes out.  Each encoder
// writes at most the worst-case size stated beside it, so callers size the output once.
#pragma once

#include <cstddef>
#include <cstdint>

// TIFF PackBits (PCL method 2).  Worst case: every run a literal of at most 128 bytes,
// one header byte each.
constexpr size_t PackBitsBound(size_t length) { return length + (length + 127) / 128; }
// Encodes length bytes; answers the encoded length.
size_t PackBitsEncode(const uint8_t* input, size_t length, uint8_t* output);

// Delta row (PCL method 3).  Worst case: every byte changed, one command byte per 8 bytes;
// offset bytes never cost more than the unchanged bytes they skip.
constexpr size_t DeltaRowBound(size_t length) { return length + (length + 7) / 8; }
// Encodes the row against the seed row (both length bytes) and brings the seed up to date;
// answers the encoded length, 0 when the row equals the seed.
size_t DeltaRowEncode(const uint8_t* row, uint8_t* seed, size_t length, uint8_t* output);

// The two counts behind the adaptive method's choice: bytes equal to the seed row at the
// same position, and bytes equal to the byte before them.
size_t CountEqualToSeed(const uint8_t* row, const uint8_t* seed, size_t length);
size_t CountEqualToPrevious(const uint8_t* row, size_t length);
// Both counts in one pass over the row.
struct GRowLikeness {
  size_t equalToSeed;
  size_t equalToPrevious;
};
GRowLikeness CountLikeness(const uint8_t* row, const uint8_t* seed, size_t length);

// Row methods of the adaptive method (PCL method 5), written as its block commands.
enum GAdaptiveMethod : uint8_t {
  kAdaptiveUnencoded = 0,
  kAdaptivePackBits = 2,
  kAdaptiveDeltaRow = 3,
};
// The block command that repeats the seed row (its count: the further rows).
constexpr uint8_t kAdaptiveDuplicateRows = 5;

// The adaptive choice: unencoded when both counts stay below the threshold, PackBits when
// repeats inside the row beat likeness to the seed, delta row otherwise.
GAdaptiveMethod ChooseAdaptiveMethod(size_t equalToSeed, size_t equalToPrevious, size_t threshold);
