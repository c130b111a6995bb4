// Code-page conversion services of the GDI engine.  The ANSI code page is 1252 and is built
// in; other Windows code pages (the double-byte 932, 936, 949, 950 and 1361, and the other
// single-byte ANSI pages) are converted with the C library's iconv.  Characters that a page
// cannot express, and bytes that are not valid in it, become '?'.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

constexpr UINT CP_ACP = 0;
constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 437;

// ANSI (1252) to UTF-16: converts as many whole characters as fit in the output; the bytes
// written go to *pcbWritten when it is not null.
void EngMultiByteToUnicodeN(LPWSTR unicode, ULONG maxBytesInUnicode, PULONG bytesInUnicode,
                            const CHAR* multiByte, ULONG bytesInMultiByte);
// UTF-16 to ANSI (1252), likewise.
void EngUnicodeToMultiByteN(CHAR* multiByte, ULONG maxBytesInMultiByte, PULONG bytesInMultiByte,
                            const WCHAR* unicode, ULONG bytesInUnicode);

// Converts with the given code page (CP_ACP is 1252).  Answers the bytes written, or -1 for
// an unknown code page, a negative size or an output buffer that is too small.
INT EngMultiByteToWideChar(UINT codePage, LPWSTR wideChar, INT bytesInWideChar,
                           const CHAR* multiByte, INT bytesInMultiByte);
INT EngWideCharToMultiByte(UINT codePage, const WCHAR* wideChar, INT bytesInWideChar,
                           LPSTR multiByte, INT bytesInMultiByte);

void EngGetCurrentCodePage(USHORT* oemCodePage, USHORT* ansiCodePage);

// The converters behind the services, for the platform layer's own use.  They answer false
// for a code page that cannot be converted.
bool CodePageToUtf16(UINT codePage, const char* bytes, size_t count, std::u16string& out);
bool CodePageFromUtf16(UINT codePage, const char16_t* text, size_t count, std::string& out);
