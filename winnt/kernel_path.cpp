// Narrow names go through the ANSI conversion as the GDI engine would convert them.
#include "winnt/kernel_path.h"

#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"

#include <cstring>

namespace kmrt {

std::u16string WidenFileName(const char* name) {
  if (!name) return std::u16string();
  size_t length = std::strlen(name);
  std::u16string wide(length, u'\0');
  ULONG written = 0;
  EngMultiByteToUnicodeN(&wide[0], static_cast<ULONG>(length * 2), &written, name, static_cast<ULONG>(length));
  wide.resize(written / 2);
  return wide;
}

std::string HostFileName(const char16_t* name) {
  if (!name) return std::string();
  return Utf16ToUtf8(std::u16string(name, WideLength(name)));
}

}  // namespace kmrt
