// The kernel code-page converter.
#include "winnt/unicvtnt.h"

#include "os/win32k/engcpage.h"

// Converts one character at a time between a tagged code page and UTF-16 through the GDI engine,
// both directions taking their page from the same switch.
uint32_t CodePageOfEncoding(uint32_t encoding) {
  switch (encoding) {
    case 4:
      return 1252;
    case 5:
      return 1250;
    case 6:
      return 1254;
    case 7:
      return 1253;
    case 8:
      return 1255;
    case 9:
      return 1256;
    case 12:
      return 1257;
    case 14:
      return 1251;
    case 15:
      return 874;
    case 17:
      return 932;
    case 18:
    case 19:
      return 936;
    case 20:
    case 21:
      return 949;
    case 22:
      return 1361;
    case 23:
      return 950;
    default:
      return 0;
  }
}

char16_t GUnicodeConverterNT::ToUnicode(uint32_t code, uint32_t encoding) {
  CHAR byte = static_cast<CHAR>(code & 0xFF);
  WCHAR wide[2] = {0, 0};
  INT written = EngMultiByteToWideChar(CodePageOfEncoding(encoding), wide, sizeof wide, &byte, 1);
  // The result is a byte count, as the buffer size passed in is, so 2 means one whole WCHAR; a
  // smaller result gives 0.
  return written >= 2 ? wide[0] : 0;
}

uint32_t GUnicodeConverterNT::FromUnicode(char16_t character, uint32_t encoding) {
  WCHAR wide = character;
  unsigned char bytes[2] = {0, 0};
  INT written = EngWideCharToMultiByte(CodePageOfEncoding(encoding), &wide, sizeof wide,
                                       reinterpret_cast<LPSTR>(bytes), sizeof bytes);
  if (written == 1) return bytes[0];
  // The first byte becomes the high one: 0x82 and 0xA0 give 0x82 * 256 + 0xA0 = 0x82A0.
  if (written == 2) return bytes[0] * 256u + bytes[1];
  return 0;
}
