/*
 * Forwards user-mode calls for the last error, scaling and debug text to the GDI engine.
 */
#include "os/win32/basics.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_math.h"

#include <cstdarg>

void SetLastError(DWORD dwErrCode) { EngSetLastError(dwErrCode); }

DWORD GetLastError() { return EngGetLastError(); }

INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator) { return EngMulDiv(nNumber, nNumerator, nDenominator); }

namespace {

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EngDebugPrint("", format, args);
  va_end(args);
}

}  // namespace

void OutputDebugStringA(LPCSTR lpOutputString) {
  // The text is an argument, not the format, so percent signs print as they are.
  if (lpOutputString) DebugPrint("%s", lpOutputString);
}
