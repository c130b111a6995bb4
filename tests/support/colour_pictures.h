// Two colour pictures for the colour jobs, written as PNG files for trvhost to read, with the
// colour of each pixel worked out again by the tests that look at the printed result:
// - a photograph, 200 x 150: smooth gradients, every channel between 40 and 200, so that
//   neighbouring bytes never differ by 224 or more (what a photograph looks like to the PCL XL
//   generator's test);
// - a chart, 120 x 80: upright stripes 10 pixels wide of pure red, green, blue and yellow, whose
//   neighbouring bytes differ by 255 (no photograph).
#pragma once

#include "tests/support/rgb_png.h"

#include <array>
#include <cstdint>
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

// The picture as a PNG file.
template <class Picture>
bool WritePng(const std::string& path, int width, int height, Picture picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int channel : picture(x, y)) rgb.push_back(static_cast<uint8_t>(channel));
    }
  }
  return rgbpng::WriteRgbPng(path, width, height, rgb);
}

// photo.png and chart.png in the folder.
inline bool WritePictures(const std::string& folder) {
  return WritePng(folder + "/photo.png", kPhotoWidth, kPhotoHeight, Photo) &&
         WritePng(folder + "/chart.png", kChartWidth, kChartHeight, Chart);
}

}  // namespace colour_pictures
