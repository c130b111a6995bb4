// Writes small RGBA PNG pictures for the resource tests, chunk by chunk with zlib.
#pragma once

#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>

// PNG stores its integers most significant byte first, so the shifts run 24, 16, 8, 0: 0x00000102
// is appended as 00 00 01 02.
inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the checksum covers the type and the data; that is why
  // the two are joined in body first.
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A picture of one colour (0xAARRGGBB).
inline std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height, uint32_t argb) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    // PNG puts a filter byte before each row; 0 leaves the row unfiltered.
    rows.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      // 0xFF102030 becomes 10 20 30 FF: alpha moves last.
      rows.insert(rows.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    }
  }
  // compressBound gives the worst case; compress then writes the real length into size.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(size);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}
