// The code-page converter's abstract side: one character between a code page (named by the
// engine's encoding tag) and UTF-16.  The platform supplies the converter.
#pragma once

#include <cstdint>

class GUnicodeConverter {
 public:
  // The UTF-16 unit of a one-byte code (its low byte) in the encoding's code page.
  virtual char16_t ToUnicode(uint32_t code, uint32_t encoding) = 0;
  // The code of a character: one byte, lead x 256 + trail for two, 0 when it has none.
  virtual uint32_t FromUnicode(char16_t character, uint32_t encoding) = 0;
  virtual ~GUnicodeConverter();
};
