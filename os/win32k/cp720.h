// The Arabic OEM code page 720, which the C library's converters do not know: a table of our
// own, so that a machine of the Arabic pages (1256 with 720) converts both its pages.
#pragma once

// The character of one byte.
char16_t Cp720ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the page has none.
int Cp720FromUnicode(char16_t character);
