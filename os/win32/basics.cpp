#include "os/win32/basics.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_math.h"

void SetLastError(DWORD dwErrCode) { EngSetLastError(dwErrCode); }

DWORD GetLastError() { return EngGetLastError(); }

INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator) { return EngMulDiv(nNumber, nNumerator, nDenominator); }
