// Narrow and wide string conversions through the OS-services factory: text through its ANSI code
// page, paths through the host's file names.
#include "engine/services/string_convert.h"

#include "engine/services/osfactry.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Without a platform converter (no factory yet, or one that has none) bytes map to the units of
// the same value and units above 0xFF become '?': ASCII and Latin-1 text still come through.
void BytesToWide(const char* bytes, size_t count, std::u16string& out) {
  GOSFactory* factory = GOSFactory::Instance();
  out.clear();
  if (factory && factory->AnsiToWide(bytes, count, out)) return;
  out.clear();
  for (size_t i = 0; i < count; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
}

void WideToBytes(const char16_t* text, size_t count, std::string& out) {
  GOSFactory* factory = GOSFactory::Instance();
  out.clear();
  if (factory && factory->WideToAnsi(text, count, out)) return;
  out.clear();
  for (size_t i = 0; i < count; ++i) out += text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
}

}  // namespace

int NarrowToWide(const char* narrow, RWWString& wide) {
  std::u16string out;
  if (narrow) BytesToWide(narrow, std::strlen(narrow), out);
  wide = RWWString(out);
  return 1;
}

int NarrowToWide(const RWCString& narrow, RWWString& wide) {
  std::u16string out;
  BytesToWide(narrow.data(), narrow.length(), out);
  wide = RWWString(out);
  return 1;
}

int WideToNarrow(const RWWString& wide, RWCString& narrow) {
  if (wide.isAscii()) {
    narrow = RWCString(wide.toAscii());
    return 1;
  }
  std::string out;
  WideToBytes(wide.data(), wide.length(), out);
  narrow = RWCString(out);
  return 1;
}

int WideToNarrow(const char16_t* wide, RWCString& narrow) { return WideToNarrow(RWWString(wide ? wide : u""), narrow); }

int PathToHostName(const RWWString& path, RWCString& name) {
  std::string out;
  GOSFactory* factory = GOSFactory::Instance();
  if (factory && factory->PathToHostName(path.data(), path.length(), out)) {
    name = RWCString(out);
    return 1;
  }
  const bool ascii = path.isAscii();
  name = RWCString(ascii ? path.toAscii() : std::string());
  return ascii ? 1 : 0;
}

int HostNameToPath(const RWCString& name, RWWString& path) {
  std::u16string out;
  GOSFactory* factory = GOSFactory::Instance();
  if (factory && factory->HostNameToPath(name.data(), name.length(), out)) {
    path = RWWString(out);
    return 1;
  }
  const char* bytes = name.data();
  const bool ascii = std::all_of(bytes, bytes + name.length(), [](char c) { return (c & 0x80) == 0; });
  path = RWWString(ascii ? std::u16string(bytes, bytes + name.length()) : std::u16string());
  return ascii ? 1 : 0;
}

int CopyWide(const RWWString& from, RWWString& to) {
  to = from;
  return 1;
}

int CopyWide(const char16_t* from, RWWString& to) {
  to = RWWString(from ? from : u"");
  return 1;
}
