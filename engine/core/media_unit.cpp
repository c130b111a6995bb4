// Paper-size units.
#include "engine/core/media_unit.h"

namespace {

// value x multiplier / divisor for each (from, to) pair; a divisor of 1 is exact.  The
// factors come from 1 inch = 25.4 mm = 12700/500 mm, kept in integers so that results are
// the same on every build.
struct Factor {
  uint32_t multiplier;
  uint32_t divisor;
};

constexpr Factor kFactors[4][4] = {
    // to: 1/100 in    mm               1/10000 in      1/1000 mm
    {{1, 1}, {12700, 50000}, {100, 1}, {12700, 50}},    // from 1/100 in
    {{50000, 12700}, {1, 1}, {50000, 127}, {1000, 1}},  // from mm
    {{1, 100}, {127, 50000}, {1, 1}, {127, 50}},        // from 1/10000 in
    {{50, 12700}, {1, 1000}, {50, 127}, {1, 1}},        // from 1/1000 mm
};

// Quotient plus one when twice the remainder reaches the divisor.  The product is taken in
// 64 bits: within the range where the 32-bit product does not overflow the result is the
// same, and beyond it the result is the true value (truncated to 32 bits) instead of garbage.
uint32_t scaleRounded(uint32_t value, Factor factor) {
  uint64_t product = static_cast<uint64_t>(value) * factor.multiplier;
  uint64_t quotient = product / factor.divisor;
  uint64_t remainder = product % factor.divisor;
  if (2 * remainder >= factor.divisor) ++quotient;
  return static_cast<uint32_t>(quotient);
}

bool validUnit(int32_t unit) { return unit >= 0 && unit <= 3; }

}  // namespace

uint32_t ConvertMediaUnit(int32_t fromUnit, int32_t toUnit, uint32_t value) {
  if (!validUnit(fromUnit) || !validUnit(toUnit) || fromUnit == toUnit) return value;
  return scaleRounded(value, kFactors[fromUnit][toUnit]);
}

GUnitSize ConvertMediaUnits(int32_t fromUnit, int32_t toUnit, GUnitSize size) {
  return GUnitSize{ConvertMediaUnit(fromUnit, toUnit, size.width), ConvertMediaUnit(fromUnit, toUnit, size.height)};
}

int32_t NormalizeAngle(int32_t angle) {
  uint32_t bits = static_cast<uint32_t>(angle);
  // Whole turns that make a negative angle non-negative, in unsigned arithmetic so that even
  // the most negative angle cannot overflow.
  if (angle < 0) bits += 360u * ((359u - bits) / 360u);
  return static_cast<int32_t>(bits) % 360;
}
