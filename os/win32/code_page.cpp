/*
 * Puts the engine's code-page converters behind the Win32 calling conventions. Both conversions
 * keep one order: refuse bad flags, then bad arguments, convert the whole input into a local
 * string, and only then answer the size, refuse a short buffer or copy. The caller's text buffer
 * is therefore untouched on failure. Converting to bytes goes character by character only when the
 * caller gives a default character or asks whether one was used; otherwise the engine takes the
 * text in one call.
 */
#include "os/win32/code_page.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <cstring>
#include <string>

namespace {

INT Fail(DWORD error) {
  EngSetLastError(error);
  return 0;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Converts one character at a time so that each one the page lacks can be told apart from a
// real '?' and given the caller's default byte.
bool FromUtf16Marking(UINT codePage, const char16_t* text, size_t count, char defaultByte, std::string& out,
                      bool& usedDefault) {
  out.clear();
  usedDefault = false;
  size_t i = 0;
  while (i < count) {
    // A surrogate without its partner, or cut off by the end of the input, goes alone as one unit;
    // testing i + 1 < count first keeps the look-ahead inside the input.
    size_t units = IsHighSurrogate(text[i]) && i + 1 < count && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    std::string bytes;
    if (!CodePageFromUtf16(codePage, text + i, units, bytes)) return false;
    // A page without the character gives '?' for each of its units: a pair beyond the BMP it
    // lacks is one character the default byte stands for once.
    const bool lacking = !bytes.empty() && bytes.size() <= units && bytes.find_first_not_of('?') == std::string::npos;
    if (lacking && !(units == 1 && text[i] == u'?')) {
      bytes.assign(1, defaultByte);
      usedDefault = true;
    }
    out += bytes;
    i += units;
  }
  return true;
}

}  // namespace

UINT GetACP() { return EngHostAnsiCodePage(); }

UINT GetOEMCP() { return EngHostOemCodePage(); }

INT MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr,
                        INT cchWideChar) {
  if (dwFlags & ~MB_PRECOMPOSED) return Fail(ERROR_INVALID_FLAGS);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // The + 1 takes in the NUL: "AB" with a count of -1 converts 3 bytes. With an explicit count no
  // NUL is added.
  size_t count = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string text;
  if (!CodePageToUtf16(CodePage, lpMultiByteStr, count, text)) return Fail(ERROR_INVALID_PARAMETER);
  if (cchWideChar == 0) return static_cast<INT>(text.size());
  if (text.size() > static_cast<size_t>(cchWideChar)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpWideCharStr, text.data(), text.size() * sizeof(char16_t));
  return static_cast<INT>(text.size());
}

INT WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, LPSTR lpMultiByteStr,
                        INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (dwFlags != 0) return Fail(ERROR_INVALID_FLAGS);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  size_t count = cchWideChar == -1 ? WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string bytes;
  bool usedDefault = false;
  // An empty default string acts like a null one and gives '?'.
  char defaultByte = lpDefaultChar && *lpDefaultChar ? *lpDefaultChar : '?';
  bool converted = lpDefaultChar || lpUsedDefaultChar
                       ? FromUtf16Marking(CodePage, lpWideCharStr, count, defaultByte, bytes, usedDefault)
                       : CodePageFromUtf16(CodePage, lpWideCharStr, count, bytes);
  if (!converted) return Fail(ERROR_INVALID_PARAMETER);
  // Stored before the size checks, so a size query and a short buffer report it too.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cbMultiByte == 0) return static_cast<INT>(bytes.size());
  if (bytes.size() > static_cast<size_t>(cbMultiByte)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return static_cast<INT>(bytes.size());
}
