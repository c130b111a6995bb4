// The built-in ANSI code page.
#pragma once

// The character of one byte.
char16_t Cp1252ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the page has none.
int Cp1252FromUnicode(char16_t character);
