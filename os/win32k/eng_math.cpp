// EngMulDiv with a 64-bit product, so no input can overflow before the division.
#include "os/win32k/eng_math.h"

#include <cstdint>

INT EngMulDiv(INT a, INT b, INT c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  int64_t divisor = c;
  bool negative = (product < 0) != (divisor < 0);
  // |product| fits in 63 bits (at most 2^62), so negation cannot overflow.
  uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
  uint64_t absDivisor = static_cast<uint64_t>(divisor < 0 ? -divisor : divisor);
  uint64_t quotient = (magnitude + absDivisor / 2) / absDivisor;
  if (quotient > static_cast<uint64_t>(INT32_MAX) + (negative ? 1u : 0u)) return -1;
  return negative ? static_cast<INT>(-static_cast<int64_t>(quotient)) : static_cast<INT>(quotient);
}
