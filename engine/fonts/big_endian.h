// Big-endian values of TrueType data, read from bytes the caller has already bounds-checked.
#pragma once

#include "os/kit/rwbyteorder.h"

#include <cstddef>
#include <cstdint>

inline uint16_t ReadBigEndian16(const uint8_t* bytes) { return byteorder::LoadBig16(bytes); }

inline uint32_t ReadBigEndian32(const uint8_t* bytes) { return byteorder::LoadBig32(bytes); }

// A table tag as the 32-bit value of its four bytes in file order ("cmap" is 0x636D6170).
constexpr uint32_t TrueTypeTag(const char (&tag)[5]) {
  return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) | (uint32_t(uint8_t(tag[2])) << 8) |
         uint32_t(uint8_t(tag[3]));
}

// The checksum of a table as a table record gives it: the sum of its big-endian 32-bit words,
// a last partial word padded with zeros.
inline uint32_t TrueTypeChecksum(const uint8_t* bytes, size_t length) {
  uint32_t sum = 0;
  size_t at = 0;
  for (; at + 4 <= length; at += 4) sum += ReadBigEndian32(bytes + at);
  for (size_t shift = 24; at < length; ++at, shift -= 8) sum += uint32_t(bytes[at]) << shift;
  return sum;
}
