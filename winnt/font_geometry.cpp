// Vector angles by a table of half-degree tangents, and vector lengths rounded up.
#include "winnt/font_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

const int32_t kHalfDegreeTangents[90] = {
    571,    1716,   2861,   4008,   5157,   6310,   7466,   8627,   9794,    10966,   12146,   13333,  14528,
    15733,  16948,  18174,  19412,  20663,  21928,  23207,  24502,  25815,   27145,   28495,   29866,  31259,
    32675,  34115,  35583,  37078,  38603,  40160,  41751,  43377,  45041,   46746,   48494,   50287,  52129,
    54023,  55973,  57981,  60052,  62191,  64402,  66689,  69060,  71519,   74074,   76732,   79501,  82390,
    85408,  88566,  91878,  95355,  99014,  102870, 106945, 111258, 115834,  120702,  125893,  131444, 137399,
    143805, 150722, 158217, 166372, 175283, 185067, 195866, 207853, 221245,  236315,  253408,  272977, 295613,
    322119, 353600, 391627, 438511, 497795, 575202, 680617, 832713, 1071504, 1501021, 2502718, 7509681};

namespace {

bool Fits16(int32_t value) { return value >= -32768 && value <= 32767; }

}  // namespace

int32_t VectorAngle(int32_t a, int32_t b) {
  while (!Fits16(a) || !Fits16(b)) {
    a /= 2;
    b /= 2;
  }
  const int64_t e = std::abs(a);
  const int64_t d = std::abs(b);
  int32_t k = 0;
  if (e == 0) {
    k = 0;
  } else if (d == 0) {
    k = 90;
  } else {
    // The tangents rise, so the degrees whose boundary lies below e / d are a prefix of the table.
    const int32_t* end = std::partition_point(std::begin(kHalfDegreeTangents), std::end(kHalfDegreeTangents),
                                              [&](int32_t t) { return d * t < e * 65536; });
    k = static_cast<int32_t>(end - std::begin(kHalfDegreeTangents));
  }
  if (a >= 0 && b >= 0) return k;
  if (a >= 0) return 180 - k;
  if (b <= 0) return 180 + k;
  return k == 0 ? 0 : 360 - k;
}

uint32_t VectorLength(int32_t x, int32_t y) {
  const uint64_t ax = static_cast<uint64_t>(std::llabs(x));
  const uint64_t ay = static_cast<uint64_t>(std::llabs(y));
  if (ay == 0) return static_cast<uint32_t>(ax);
  if (ax == 0) return static_cast<uint32_t>(ay);
  // Both below 2^31: the sum of the squares stays below 2^63.  The square root is only a
  // starting point, put right by whole steps either way.
  const uint64_t sum = ax * ax + ay * ay;
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(sum)));
  r = std::max(r, std::max(ax, ay));
  while (r > std::max(ax, ay) && (r - 1) * (r - 1) >= sum) --r;
  while (r * r < sum) ++r;
  return static_cast<uint32_t>(r);
}
