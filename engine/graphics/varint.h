// Unsigned numbers seven bits a byte, low first, the top bit saying another byte follows: the
// lengths inside the held pages' codings.
#pragma once

#include <cstdint>

// Reads one number at `at`, moving past it; false when the bytes end, or run past 64 bits,
// before the number does.
inline bool ReadVarint(const uint8_t*& at, const uint8_t* end, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && at < end; shift += 7) {
    const uint8_t byte = *at++;
    value |= uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}
