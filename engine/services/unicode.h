// The code-page converter: one character between a code page (named by the engine's encoding
// tag) and UTF-16.  The platform supplies the converter; one instance serves the whole driver,
// made on first use.
#pragma once

#include <cstdint>

class GUnicodeConverter {
 public:
  // The UTF-16 unit of a code in the encoding's code page.
  virtual char16_t ToUnicode(uint32_t code, uint32_t encoding) = 0;
  // The code of a character: one byte, lead x 256 + trail for two, 0 when it has none.
  virtual uint32_t FromUnicode(char16_t character, uint32_t encoding) = 0;
  virtual ~GUnicodeConverter();

  // The driver's converter, asked of the OS-services factory the first time under the creation
  // lock; null without a factory or memory.
  static GUnicodeConverter* GetInstance();
  // Deletes the converter and the creation lock (the runtime's exit list runs it at unload).
  static void DestroyInstance();
};

// Where this unit reports its lock failures.
constexpr const char* kUnicodeSource = "unicode";
constexpr int kUnicodeAcquireLine = 138;
constexpr int kUnicodeReleaseLine = 153;
