// A rendered sheet's ink (1 where the grey is below half), and how many pixels two sheets ink
// apart: what the clip tests hold one render mode's sheet against another's with.
#pragma once

#include "tests/support/ghostscript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SheetInk {
  int width = 0, height = 0;
  std::vector<uint8_t> on;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y) * size_t(width) + size_t(x)] != 0;
  }
  bool Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy)) return true;
    return false;
  }
};

inline SheetInk SheetInkOf(const ghostscript::Page& page) {
  SheetInk ink{page.width, page.height, std::vector<uint8_t>(size_t(page.width) * size_t(page.height))};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) ink.on[size_t(y) * size_t(page.width) + size_t(x)] = page.Gray(x, y) < 128;
  return ink;
}

// Pixels inked in one and not within a pixel of ink in the other, both ways.
inline int InkDifferences(const SheetInk& a, const SheetInk& b) {
  int count = 0;
  for (int y = 0; y < std::max(a.height, b.height); ++y) {
    for (int x = 0; x < std::max(a.width, b.width); ++x) {
      if (a.At(x, y) && !b.Near(x, y)) ++count;
      if (b.At(x, y) && !a.Near(x, y)) ++count;
    }
  }
  return count;
}
