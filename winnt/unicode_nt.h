// The rendering library's code-page converter over the GDI engine's conversions.
#pragma once

#include "engine/services/unicode.h"

// The Windows code page of an engine encoding tag; 0 for a tag without one.
uint32_t CodePageOfEncoding(uint32_t encoding);

class GUnicodeConverterNT : public GUnicodeConverter {
 public:
  char16_t ToUnicode(uint32_t code, uint32_t encoding) override;
  uint32_t FromUnicode(char16_t character, uint32_t encoding) override;
};
