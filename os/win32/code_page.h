// Code-page calls of the user-mode layer over the GDI engine's converters (os/win32k/eng_code_page),
// so both libraries convert alike and name the same ANSI and OEM pages.
#pragma once

#include "os/win32k/eng_code_page.h"
#include "os/win32k/wintypes.h"

constexpr DWORD MB_PRECOMPOSED = 0x00000001;

UINT GetACP();
UINT GetOEMCP();

// A count of -1 converts the NUL-terminated input with its NUL.  An output size of 0 asks for
// the size; a short output fails with ERROR_INSUFFICIENT_BUFFER.  Answers the characters (or
// bytes) written, 0 on failure with the last error set: ERROR_INVALID_PARAMETER for a code
// page that cannot be converted or an empty input, ERROR_INVALID_FLAGS for other flags than
// MB_PRECOMPOSED (multi-byte) or none (wide).
INT MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr,
                        INT cchWideChar);
// Characters the page cannot express become lpDefaultChar's first byte ('?' without one);
// *lpUsedDefaultChar tells whether that happened.
INT WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, LPSTR lpMultiByteStr,
                        INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
