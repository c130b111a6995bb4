// Integer arithmetic service of the GDI engine.
#pragma once

#include "os/win32k/wintypes.h"

// a x b / c with a 64-bit intermediate, rounded to the nearest integer (halves away from
// zero); -1 when c is 0 or the result does not fit in 32 bits.
INT EngMulDiv(INT a, INT b, INT c);
