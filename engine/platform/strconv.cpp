// Narrow and wide string conversions.
#include "engine/platform/strconv.h"

#include "os/win32k/engcpage.h"

#include <cstring>

// Converts text between narrow strings in the ANSI code page (CP_ACP) and UTF-16, replacing the
// target's old contents and returning 1 on every path.
int NarrowToWide(const char* narrow, RWWString& wide) {
  std::u16string out;
  if (narrow) CodePageToUtf16(CP_ACP, narrow, std::strlen(narrow), out);
  wide = RWWString(out);
  return 1;
}

int NarrowToWide(const RWCString& narrow, RWWString& wide) {
  std::u16string out;
  // The stored length is passed, so an embedded NUL does not end the text as strlen would.
  CodePageToUtf16(CP_ACP, narrow.data(), narrow.length(), out);
  wide = RWWString(out);
  return 1;
}

int WideToNarrow(const RWWString& wide, RWCString& narrow) {
  if (wide.isAscii()) {
    narrow = RWCString(wide.toAscii());
    return 1;
  }
  std::string out;
  CodePageFromUtf16(CP_ACP, wide.data(), wide.length(), out);
  narrow = RWCString(out);
  return 1;
}

int WideToNarrow(const char16_t* wide, RWCString& narrow) {
  // The RWWString argument selects the overload above, so this does not recurse; null empties the
  // target.
  return WideToNarrow(RWWString(wide ? wide : u""), narrow);
}

int CopyWide(const RWWString& from, RWWString& to) {
  to = from;
  return 1;
}

int CopyWide(const char16_t* from, RWWString& to) {
  to = RWWString(from ? from : u"");
  return 1;
}
