// Writes an RGB picture (top-down rows of red, green, blue bytes) as an 8-bit PNG file (colour
// type 2, one IDAT chunk, filter 0 on every row), for trvhost's image commands to read in the
// tests and the benchmarks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace rgbpng {

inline bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return false;
  }
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK) return false;
  packed.resize(packedSize);
  std::ofstream file(path, std::ios::binary);
  auto put32 = [&file](uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    file.write(bytes, 4);
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    put32(static_cast<uint32_t>(body.size()));
    file.write(type, 4);
    file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
    put32(static_cast<uint32_t>(crc));
  };
  file.write("\x89PNG\r\n\x1a\n", 8);
  const std::vector<uint8_t> header = {uint8_t(width >> 24),  uint8_t(width >> 16), uint8_t(width >> 8),
                                       uint8_t(width),        uint8_t(height >> 24), uint8_t(height >> 16),
                                       uint8_t(height >> 8),  uint8_t(height),       8, 2, 0, 0, 0};
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return static_cast<bool>(file);
}

}  // namespace rgbpng
