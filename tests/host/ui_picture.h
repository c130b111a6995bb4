// The PNG pictures trvuihost writes of its sheets and dialogs, read back for the host tests to
// look at single pixels.
#pragma once

#include "os/win32k/host_png.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture's pixels, blue-green-red.
struct Picture {
  LONG width = 0;
  LONG height = 0;
  std::vector<uint8_t> pixels;
  // False outside the picture.
  bool Is(LONG x, LONG y, uint8_t blue, uint8_t green, uint8_t red) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const uint8_t* p = &pixels[size_t(y * width + x) * 3];
    return p[0] == blue && p[1] == green && p[2] == red;
  }
  bool IsBlack(LONG x, LONG y) const { return Is(x, y, 0, 0, 0); }
  bool IsWhite(LONG x, LONG y) const { return Is(x, y, 255, 255, 255); }
  bool IsGreen(LONG x, LONG y) const { return Is(x, y, 0, 255, 0); }
};

inline bool ReadPicture(const std::string& path, Picture* picture) {
  HostPngReader reader;
  if (!reader.OpenFile(path.c_str())) return false;
  picture->width = reader.Width();
  picture->height = reader.Height();
  picture->pixels.assign(size_t(picture->width * picture->height) * 3, 0);
  return reader.Read(3, picture->pixels.data(), picture->width * 3);
}
