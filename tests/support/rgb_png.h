// Writes an RGB picture (top-down rows of red, green, blue bytes) as an 8-bit PNG file (colour
// type 2, or 6 with alpha; one IDAT chunk, filter 0 on every row), for trvhost's image commands
// to read in the tests and the benchmarks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace rgbpng {

namespace detail {

// `channels` 3 (colour type 2, red, green, blue) or 4 (colour type 6, with alpha after blue).
inline bool WritePng(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
    return false;
  }
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * static_cast<size_t>(channels)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const uint8_t* row = rgb.data() + static_cast<size_t>(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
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
  const std::vector<uint8_t> header = {uint8_t(width >> 24),
                                       uint8_t(width >> 16),
                                       uint8_t(width >> 8),
                                       uint8_t(width),
                                       uint8_t(height >> 24),
                                       uint8_t(height >> 16),
                                       uint8_t(height >> 8),
                                       uint8_t(height),
                                       8,
                                       uint8_t(channels == 4 ? 6 : 2),
                                       0,
                                       0,
                                       0};
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return static_cast<bool>(file);
}

}  // namespace detail

inline bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return detail::WritePng(path, width, height, 3, rgb);
}

// Top-down rows of red, green, blue and alpha bytes, as a PNG of colour type 6.
inline bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  return detail::WritePng(path, width, height, 4, rgba);
}

}  // namespace rgbpng
