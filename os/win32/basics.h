// Small kernel32 calls that are the GDI engine's services under their user-mode names, so a
// process holding both libraries keeps one last error per thread and one rounding rule.
#pragma once

#include "os/win32k/wintypes.h"

void SetLastError(DWORD dwErrCode);
DWORD GetLastError();
// nNumber x nNumerator / nDenominator with a 64-bit product, rounded half away from zero;
// -1 for a zero denominator or a result outside 32 bits.
INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator);
// Text for a debugger: the GDI engine's debug output, which the host shows when it listens.
void OutputDebugStringA(LPCSTR lpOutputString);
