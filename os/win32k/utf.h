// UTF-16 and UTF-8 conversion for paths and names that cross into the host's file system.
#pragma once

#include <string>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// The character that begins at text[*at] of a text of `length` units: a pair of surrogates is one
// character beyond the BMP, and *at is left on its second unit; a lone surrogate stands as it is.
char32_t CharacterAt(const char16_t* text, size_t length, size_t* at);
// The first unit of a character beyond the BMP as UTF-16 writes it.
char16_t HighSurrogate(char32_t character);
// The number of characters in a text, a pair of surrogates counting one.
size_t CharacterCount(const char16_t* text, size_t length);
// The length of a NUL-terminated wide string.
size_t WideLength(const char16_t* text);
// Compares ASCII letters without regard to case, as Windows compares value and form names.
bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b);
