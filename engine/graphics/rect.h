// Device-space points and rectangles: signed 16-bit dots, as drawing commands carry them.
#pragma once

#include <cstdint>

struct GPoint16 {
  int16_t x = 0;
  int16_t y = 0;
};

// Left and top are inside, right and bottom outside: the width is right - left.
struct GRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};
