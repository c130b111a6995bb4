// Two colour pictures for the colour jobs, written as PNG files for trvhost to read, with the
// colour of each pixel worked out again by the tests that look at the printed result:
// - a photograph, 200 x 150: smooth gradients, every channel between 40 and 200, so that
//   neighbouring bytes never differ by 224 or more (what a photograph looks like to the PCL XL
//   generator's test);
// - a chart, 120 x 80: upright stripes 10 pixels wide of pure red, green, blue and yellow, whose
//   neighbouring bytes differ by 255 (no photograph).
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace colour_pictures {

using Rgb = std::array<int, 3>;

constexpr int kPhotoWidth = 200;
constexpr int kPhotoHeight = 150;
constexpr int kChartWidth = 120;
constexpr int kChartHeight = 80;

inline Rgb Photo(int x, int y) {
  return {40 + x * 150 / kPhotoWidth, 60 + y * 120 / kPhotoHeight, 200 - x * 100 / kPhotoWidth};
}

inline Rgb Chart(int x, int) {
  static const Rgb kStripes[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  return kStripes[(x / 10) % 4];
}

// An 8-bit RGB PNG (colour type 2, one IDAT chunk, filter 0 on every row) of the picture.
template <class Picture>
bool WritePng(const std::string& path, int width, int height, Picture picture) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      for (int channel : picture(x, y)) raw.push_back(static_cast<uint8_t>(channel));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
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
  const std::vector<uint8_t> header = {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),
                                       uint8_t(width),        uint8_t(height >> 24), uint8_t(height >> 16),
                                       uint8_t(height >> 8),  uint8_t(height),       8,
                                       2,                     0,                     0,
                                       0};
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return static_cast<bool>(file);
}

// photo.png and chart.png in the folder.
inline bool WritePictures(const std::string& folder) {
  return WritePng(folder + "/photo.png", kPhotoWidth, kPhotoHeight, Photo) &&
         WritePng(folder + "/chart.png", kChartWidth, kChartHeight, Chart);
}

}  // namespace colour_pictures
