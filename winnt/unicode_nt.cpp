// The kernel code-page converter.
#include "winnt/unicode_nt.h"

#include "os/win32k/eng_code_page.h"
#include "winnt/kernel_start.h"

namespace {

// The driver's converter goes with the other statics at unload.
void StartConverter() { kmrt::atexit(&GUnicodeConverter::DestroyInstance); }
kmrt::RuntimeInitialiser converterInitialiser(&StartConverter);

// Tags whose code pages have two-byte characters.
bool IsDoubleByteEncoding(uint32_t encoding) { return encoding >= 17 && encoding <= 23; }

}  // namespace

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
  // A two-byte code of a double-byte page is its lead and trail byte; converting only the low
  // byte would turn it into an unrelated character.
  CHAR bytes[2] = {static_cast<CHAR>(code & 0xFF), 0};
  INT count = 1;
  if (IsDoubleByteEncoding(encoding) && (code & 0xFFFF) > 0xFF) {
    bytes[0] = static_cast<CHAR>((code >> 8) & 0xFF);
    bytes[1] = static_cast<CHAR>(code & 0xFF);
    count = 2;
  }
  WCHAR wide[2] = {0, 0};
  INT written = EngMultiByteToWideChar(CodePageOfEncoding(encoding), wide, sizeof wide, bytes, count);
  return written >= 2 ? wide[0] : 0;
}

uint32_t GUnicodeConverterNT::FromUnicode(char16_t character, uint32_t encoding) {
  WCHAR wide = character;
  unsigned char bytes[2] = {0, 0};
  INT written = EngWideCharToMultiByte(CodePageOfEncoding(encoding), &wide, sizeof wide, reinterpret_cast<LPSTR>(bytes),
                                       sizeof bytes);
  if (written == 1) return bytes[0];
  if (written == 2) return bytes[0] * 256u + bytes[1];
  return 0;
}
