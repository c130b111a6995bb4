// The machine's code pages as the host tools take them (--code-pages ANSI,OEM), so that the
// sheets that write settings and the job that prints them read text alike.
#pragma once

#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"
#include "os/win32k/wintypes.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace hostcodepages {

// "ANSI,OEM": two code-page numbers from 1 to 65535; false for anything else.
inline bool Parse(const std::string& text, UINT* ansi, UINT* oem) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  UINT pages[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    errno = 0;
    const long long page = std::strtoll(parts[i].c_str(), &end, 10);
    if (errno != 0 || parts[i].empty() || *end != '\0' || page <= 0 || page > 0xFFFF) return false;
    pages[i] = UINT(page);
  }
  *ansi = pages[0];
  *oem = pages[1];
  return true;
}

// A text the driver wrote in the machine's ANSI code page (its debug output, a watermark's name
// in it) as the terminal shows it, in UTF-8.  The host's own file names reach the driver in
// UTF-8 already: a text that reads as UTF-8 is kept as it is.
inline std::string AnsiToUtf8(const std::string& text) {
  if (Utf16ToUtf8(Utf8ToUtf16(text)) == text) return text;
  std::u16string wide;
  if (!CodePageToUtf16(CP_ACP, text.data(), text.size(), wide)) return text;
  return Utf16ToUtf8(wide);
}

}  // namespace hostcodepages
