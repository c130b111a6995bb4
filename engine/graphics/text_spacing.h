// The extra space GDI asks for between characters of a text run: a character extra on every
// character and a break extra on the font's break character.
#pragma once

#include <cstdint>

struct GTextSpacing {
  // The extras apply only while this is non-zero.
  int32_t active = 0;
  int16_t characterExtra = 0;
  int16_t breakExtra = 0;
};
