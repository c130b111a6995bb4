/*
 * Answers profile reads from a table in memory that the host fills through
 * Win32HostSetProfileString. Names are folded by Upper both when stored and when looked up, so
 * ASCII letters match in either case. Lookup copies the value out under the table's lock, so
 * numbers are parsed and text converted without holding it. The narrow calls widen their names
 * first and then share the same lookup.
 */
#include "os/win32/profile.h"

#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Folds a to z alone; other letters, accented ones included, must match exactly.
std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

struct Profile {
  std::mutex lock;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> values;  // upper-cased names
};

Profile& Ini() {
  static Profile profile;
  return profile;
}

// No value means the key is missing and the caller's default applies; a key stored with an empty
// value is found, and reads as 0 or "".
std::optional<std::u16string> Lookup(const std::u16string& section, const std::u16string& key) {
  Profile& ini = Ini();
  std::lock_guard<std::mutex> guard(ini.lock);
  auto found = ini.values.find({Upper(section), Upper(key)});
  if (found == ini.values.end()) return std::nullopt;
  return found->second;
}

std::u16string Widen(LPCSTR text) {
  std::u16string wide;
  if (text && !CodePageToUtf16(CP_ACP, text, std::strlen(text), wide)) wide.clear();
  return wide;
}

// "  +0x1Fz" skips the blanks and the sign, takes base 16, computes 1 * 16 + 15 = 31 and stops at
// the z.
UINT LeadingNumber(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i < text.size() && text[i] == u'-') return 0;
  if (i < text.size() && text[i] == u'+') ++i;
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * base + digit;  // wraps like the 32-bit answer it becomes
  }
  return value;
}

UINT ProfileInt(const std::u16string& section, const std::u16string& key, INT nDefault) {
  std::optional<std::u16string> value = Lookup(section, key);
  return value ? LeadingNumber(*value) : static_cast<UINT>(nDefault);
}

}  // namespace

UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  return ProfileInt(Widen(lpAppName), Widen(lpKeyName), nDefault);
}

UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  return ProfileInt(std::u16string(lpAppName, WideLength(lpAppName)), std::u16string(lpKeyName, WideLength(lpKeyName)),
                    nDefault);
}

DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::string text = lpDefault ? lpDefault : "";
  std::optional<std::u16string> value;
  if (lpAppName && lpKeyName) value = Lookup(Widen(lpAppName), Widen(lpKeyName));
  // The converted value replaces the default held in text; a failed conversion answers "" and not
  // the default.
  if (value && !CodePageFromUtf16(CP_ACP, value->data(), value->size(), text)) text.clear();
  // nSize is at least 1 here, so the subtraction cannot wrap. With nSize 4, "Arial" is copied as
  // "Ari" and the answer is 3.
  size_t count = std::min<size_t>(text.size(), nSize - 1);
  std::memcpy(lpReturnedString, text.data(), count);
  lpReturnedString[count] = '\0';
  return static_cast<DWORD>(count);
}

void Win32HostSetProfileString(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
  Profile& ini = Ini();
  std::lock_guard<std::mutex> guard(ini.lock);
  ini.values[{Upper(section), Upper(key)}] = value;
}

void Win32HostClearProfile() {
  Profile& ini = Ini();
  std::lock_guard<std::mutex> guard(ini.lock);
  ini.values.clear();
}
