// FLOATOBJ keeps the float's bits in its first word; the second word stays 0.
#include "os/win32k/float_object.h"

#include <cmath>
#include <cstring>

namespace {

// Does single-precision arithmetic and comparison on values held as raw bits in FLOATOBJ words.
// Arithmetic functions load their operands through Get, compute on plain floats and store through
// Set; comparisons only read, and Truth turns the answer into a BOOL. Both operands are read
// before the result is written, so pf and pf1 may be the same object.
float Get(const FLOATOBJ* pf) {
  float value;
  std::memcpy(&value, &pf->ul1, sizeof value);
  return value;
}

// Copying the bytes avoids reading a ULONG through a float pointer, which the aliasing rules
// forbid. ul2 is cleared on each store, so an uninitialised object becomes well formed.
void Set(PFLOATOBJ pf, float value) {
  std::memcpy(&pf->ul1, &value, sizeof value);
  pf->ul2 = 0;
}

BOOL Truth(bool b) { return b ? TRUE : FALSE; }

}  // namespace

void FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f) { Set(pf, f); }
// A float has 24 significant bits, so larger integers may round: 16777217 is stored as 16777216.
void FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l) { Set(pf, static_cast<float>(l)); }
FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf) { return Get(pf); }

LONG FLOATOBJ_GetLong(PFLOATOBJ pf) {
  float value = Get(pf);
  // NaN fails both range tests below and would reach the cast, whose result is then undefined.
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable; anything at or beyond it would overflow the conversion.
  if (value >= 2147483648.0f) return INT32_MAX;
  // -2^31 itself fits, and INT32_MIN is that very value, so including it here changes nothing.
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<LONG>(value);
}

void FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1) { Set(pf, Get(pf) + Get(pf1)); }
void FLOATOBJ_AddFloat(PFLOATOBJ pf, FLOATL f) { Set(pf, Get(pf) + f); }
void FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l) { Set(pf, Get(pf) + static_cast<float>(l)); }
void FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1) { Set(pf, Get(pf) - Get(pf1)); }
void FLOATOBJ_SubFloat(PFLOATOBJ pf, FLOATL f) { Set(pf, Get(pf) - f); }
void FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l) { Set(pf, Get(pf) - static_cast<float>(l)); }
void FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1) { Set(pf, Get(pf) * Get(pf1)); }
void FLOATOBJ_MulFloat(PFLOATOBJ pf, FLOATL f) { Set(pf, Get(pf) * f); }
void FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l) { Set(pf, Get(pf) * static_cast<float>(l)); }
void FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1) { Set(pf, Get(pf) / Get(pf1)); }
void FLOATOBJ_DivFloat(PFLOATOBJ pf, FLOATL f) { Set(pf, Get(pf) / f); }
void FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l) { Set(pf, Get(pf) / static_cast<float>(l)); }
void FLOATOBJ_Neg(PFLOATOBJ pf) { Set(pf, -Get(pf)); }

BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1) { return Truth(Get(pf) == Get(pf1)); }
// The integer is rounded to float first, so an object holding 16777216 also equals 16777217.
BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l) { return Truth(Get(pf) == static_cast<float>(l)); }
BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return Truth(Get(pf) > Get(pf1)); }
BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l) { return Truth(Get(pf) > static_cast<float>(l)); }
BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return Truth(Get(pf) < Get(pf1)); }
BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l) { return Truth(Get(pf) < static_cast<float>(l)); }
