// A dashed pen's lengths as the printer languages can take them.  GDI draws a style whose
// lengths are all 0 or less as a solid line, while PostScript's setdash refuses it (rangecheck)
// and PCL XL refuses a dash array without a mark; a negative length, which neither language
// takes, counts as 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// True when no length is above 0: the pen draws solid.
inline bool DashesDrawSolid(const int16_t* dashes, int32_t count) {
  if (!dashes || count <= 0) return true;
  return std::none_of(dashes, dashes + count, [](int16_t length) { return length > 0; });
}

// The lengths with negative ones raised to 0.
inline std::vector<int16_t> DashLengthsForPrinter(const int16_t* dashes, int32_t count) {
  std::vector<int16_t> lengths;
  if (!dashes || count <= 0) return lengths;
  lengths.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) lengths.push_back(std::max<int16_t>(dashes[i], 0));
  return lengths;
}
