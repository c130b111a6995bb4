// Code-page conversion services of the GDI engine, which the user-mode layer shares.  Code pages
// 1252 and 720 are built in; other Windows code pages (the double-byte 932, 936, 949, 950 and
// 1361, the other single-byte ANSI pages and the OEM pages) are converted with the C library's
// iconv.  Characters that a page cannot express, and bytes that are not valid in
// it, become '?'.  The machine's ANSI and OEM code pages are host settings (1252 and 437 by
// default), so the kernel services and the user-mode calls always name the same pages.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;

// Host control: the machine's ANSI and OEM code pages.  False, changing nothing, when either
// page cannot be converted.
[[nodiscard]] bool EngHostSetCodePages(UINT ansiCodePage, UINT oemCodePage);
UINT EngHostAnsiCodePage();
UINT EngHostOemCodePage();

// ANSI to UTF-16: converts as many whole characters as fit in the output; the bytes
// written go to *pcbWritten when it is not null.
void EngMultiByteToUnicodeN(LPWSTR unicode, ULONG maxBytesInUnicode, PULONG bytesInUnicode, const CHAR* multiByte,
                            ULONG bytesInMultiByte);
// UTF-16 to ANSI, likewise.
void EngUnicodeToMultiByteN(CHAR* multiByte, ULONG maxBytesInMultiByte, PULONG bytesInMultiByte, const WCHAR* unicode,
                            ULONG bytesInUnicode);

// Converts with the given code page (CP_ACP and CP_OEMCP name the machine's pages).  Answers the bytes written, or -1
// for an unknown code page, a negative size or an output buffer that is too small.
INT EngMultiByteToWideChar(UINT codePage, LPWSTR wideChar, INT bytesInWideChar, const CHAR* multiByte,
                           INT bytesInMultiByte);
INT EngWideCharToMultiByte(UINT codePage, const WCHAR* wideChar, INT bytesInWideChar, LPSTR multiByte,
                           INT bytesInMultiByte);

void EngGetCurrentCodePage(USHORT* oemCodePage, USHORT* ansiCodePage);

// The converters behind the services, for the platform layer's own use.  They answer false
// for a code page that cannot be converted.
bool CodePageToUtf16(UINT codePage, const char* bytes, size_t count, std::u16string& out);
bool CodePageFromUtf16(UINT codePage, const char16_t* text, size_t count, std::string& out);
