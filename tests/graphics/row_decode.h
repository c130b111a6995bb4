// Decoders for the PCL raster row compressions, written from the printer's side of each
// format, so that tests can check that an encoder's output means the row it was given.
// Each answers false on malformed input instead of reading or writing out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rowdecode {

// Appends the decoded bytes of a PackBits row to out.
inline bool PackBits(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  size_t at = 0;
  while (at < length) {
    const int8_t header = static_cast<int8_t>(data[at++]);
    if (header >= 0) {
      const size_t count = static_cast<size_t>(header) + 1;
      if (count > length - at) return false;
      out.insert(out.end(), data + at, data + at + count);
      at += count;
      continue;
    }
    if (header == -128 || at >= length) return false;
    out.insert(out.end(), static_cast<size_t>(1 - header), data[at++]);
  }
  return true;
}

// Applies a delta row to the seed row in place.
inline bool DeltaRow(const uint8_t* data, size_t length, std::vector<uint8_t>& seed) {
  size_t at = 0;
  size_t position = 0;
  while (at < length) {
    const uint8_t command = data[at++];
    const size_t count = (command >> 5) + 1;
    size_t offset = command & 31;
    if (offset == 31) {
      uint8_t extra = 255;
      while (extra == 255) {
        if (at >= length) return false;
        extra = data[at++];
        offset += extra;
      }
    }
    position += offset;
    if (count > length - at || position > seed.size() || count > seed.size() - position) {
      return false;
    }
    for (size_t i = 0; i < count; ++i) seed[position + i] = data[at + i];
    at += count;
    position += count;
  }
  return true;
}

// Decodes one adaptive (method 5) transfer into rows of the seed's width (plus the padding
// that unencoded and PackBits rows carry, which is dropped).  The seed starts as zeros.
inline bool Adaptive(const uint8_t* data, size_t length, size_t rowLength, std::vector<std::vector<uint8_t>>& rows,
                     std::vector<uint8_t>& seed) {
  size_t at = 0;
  while (at < length) {
    if (length - at < 3) return false;
    const uint8_t method = data[at];
    const size_t count = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    if (method == 5) {
      for (size_t i = 0; i < count; ++i) rows.push_back(seed);
      continue;
    }
    if (count > length - at) return false;
    std::vector<uint8_t> row;
    switch (method) {
      case 0:
        row.assign(data + at, data + at + count);
        break;
      case 2:
        if (!PackBits(data + at, count, row)) return false;
        break;
      case 3:
        row = seed;
        if (!DeltaRow(data + at, count, row)) return false;
        break;
      default:
        return false;
    }
    row.resize(rowLength, 0);
    seed = row;
    rows.push_back(row);
    at += count;
  }
  return true;
}

}  // namespace rowdecode
