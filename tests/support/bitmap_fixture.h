// Building small bitmaps for tests from hand-written stored rows.
#pragma once

#include "engine/graphics/bitmap.h"
#include "engine/graphics/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bitmapfix {

typedef std::vector<uint8_t> Bytes;

// A description over a copy of the bytes that the bitmap owns.
inline GBitmapDescription Describe(uint8_t bitsPerPlane, uint8_t planes, int16_t width, int16_t height,
                                   uint8_t alignment, const Bytes& bytes) {
  GBitmapDescription d;
  d.ownsData = 1;
  d.dataSize = static_cast<uint32_t>(bytes.size());
  d.data = new uint8_t[bytes.size() ? bytes.size() : 1];
  if (!bytes.empty()) std::memcpy(d.data, bytes.data(), bytes.size());
  d.rowAlignment = alignment;
  d.bounds = GRect{0, 0, width, height};
  d.bitsPerPlane = bitsPerPlane;
  d.planes = planes;
  return d;
}

// A palette of the given 0xRRGGBB colours, alpha 255.
inline GPaletteTable* PaletteOf(const std::vector<uint32_t>& colors) {
  RWTPtrOrderedVector<GColor> entries;
  std::vector<GRGBColor> storage;
  storage.reserve(colors.size());
  for (uint32_t c : colors) {
    storage.emplace_back(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255);
    entries.append(&storage.back());
  }
  return new GPaletteTable(entries);
}

// The row span as a byte vector of the length GetScanLine answered; the buffer is checked for
// writes past that length.
inline Bytes Read(const GBitmap& bitmap, int32_t left, int32_t right, int32_t row, int32_t kind) {
  Bytes buffer(bitmap.GetRowBytes(left, right) + 16, 0xCD);
  uint32_t length = bitmap.GetScanLine(buffer.data(), left, right, row, kind);
  for (size_t i = length; i < buffer.size(); ++i) {
    if (buffer[i] != 0xCD) {
      ADD_FAILURE() << "byte " << i << " written past the answered length " << length;
      break;
    }
  }
  buffer.resize(length);
  return buffer;
}

}  // namespace bitmapfix
