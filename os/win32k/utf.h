// UTF-16 and UTF-8 conversion for paths and names that cross into the host's file system.
#pragma once

#include <string>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// The length of a NUL-terminated wide string.
size_t WideLength(const char16_t* text);
// Compares ASCII letters without regard to case, as Windows compares value and form names.
bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b);
