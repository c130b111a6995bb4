// Code-page services.  iconv descriptors are opened once per page and direction and used
// under a lock, since a descriptor keeps conversion state.
#include "os/win32k/eng_code_page.h"

#include "os/win32k/cp1252.h"
#include "os/win32k/cp720.h"

#include <iconv.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr char kDefaultByte = '?';
constexpr char16_t kDefaultChar = u'?';

// The single-byte pages converted by tables of our own: 1252, the default, and 720, which
// the C library does not know.
struct BuiltInPage {
  UINT codePage;
  char16_t (*toUnicode)(unsigned char byte);
  int (*fromUnicode)(char16_t character);
};
constexpr BuiltInPage kBuiltInPages[] = {{1252, &Cp1252ToUnicode, &Cp1252FromUnicode},
                                         {720, &Cp720ToUnicode, &Cp720FromUnicode}};

const BuiltInPage* FindBuiltIn(UINT codePage) {
  for (const BuiltInPage& page : kBuiltInPages) {
    if (page.codePage == codePage) return &page;
  }
  return nullptr;
}

std::atomic<UINT>& AnsiPage() {
  static std::atomic<UINT> page{1252};
  return page;
}

std::atomic<UINT>& OemPage() {
  static std::atomic<UINT> page{437};
  return page;
}

UINT Resolve(UINT codePage) {
  if (codePage == CP_ACP) return AnsiPage().load();
  if (codePage == CP_OEMCP) return OemPage().load();
  return codePage;
}

// The iconv name of a Windows code page, or null for one we do not convert.
const char* IconvName(UINT codePage) {
  switch (codePage) {
    // The OEM pages of the ANSI pages below (737 Greek, 775 Baltic, 852 Central European, 855
    // and 866 Cyrillic, 857 Turkish, 862 Hebrew, 864 Arabic, the others Western); the Arabic
    // OEM page 720 has a table of our own.
    case 437:
      return "CP437";
    case 737:
      return "CP737";
    case 775:
      return "CP775";
    case 850:
      return "CP850";
    case 852:
      return "CP852";
    case 855:
      return "CP855";
    case 857:
      return "CP857";
    case 858:
      return "CP858";
    case 860:
      return "CP860";
    case 861:
      return "CP861";
    case 862:
      return "CP862";
    case 863:
      return "CP863";
    case 864:
      return "CP864";
    case 865:
      return "CP865";
    case 866:
      return "CP866";
    case 869:
      return "CP869";
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case 1361:
      return "JOHAB";
    default:
      return nullptr;
  }
}

class IconvCache {
 public:
  ~IconvCache() {
    for (auto& entry : descriptors_) iconv_close(entry.second);
  }
  // Runs `body` with the descriptor of the page and direction; false when none can be opened.
  template <class Body>
  bool With(UINT codePage, bool toUnicode, Body body) {
    std::lock_guard<std::mutex> guard(lock_);
    auto key = std::make_pair(codePage, toUnicode);
    auto found = descriptors_.find(key);
    if (found == descriptors_.end()) {
      const char* name = IconvName(codePage);
      if (!name) return false;
      iconv_t cd = toUnicode ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
      if (cd == reinterpret_cast<iconv_t>(-1)) return false;
      found = descriptors_.emplace(key, cd).first;
    }
    iconv(found->second, nullptr, nullptr, nullptr, nullptr);
    body(found->second);
    return true;
  }

 private:
  std::mutex lock_;
  std::map<std::pair<UINT, bool>, iconv_t> descriptors_;
};

IconvCache& Cache() {
  static IconvCache cache;
  return cache;
}

void AppendUtf16Le(const char* bytes, size_t count, std::u16string& out) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    out.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
}

bool IconvToUtf16(UINT codePage, const char* bytes, size_t count, std::u16string& out) {
  return Cache().With(codePage, true, [&](iconv_t cd) {
    char* in = const_cast<char*>(bytes);
    size_t inLeft = count;
    while (inLeft > 0) {
      char buffer[256];
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
      const int failure = errno;
      if (result != static_cast<size_t>(-1) || failure == E2BIG) {
        AppendUtf16Le(buffer, sizeof buffer - outLeft, out);
        continue;
      }
      // An invalid or truncated sequence: what the converter holds back goes out first, then
      // one default character stands for the sequence's first byte.
      iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
      AppendUtf16Le(buffer, sizeof buffer - outLeft, out);
      out.push_back(kDefaultChar);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The Vietnamese page 1258 holds each letter back until it knows no combining mark
    // follows: without this the last letter of every text was lost, and a text of one letter
    // (a probe, a one-letter name) came out empty.
    char buffer[16];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    AppendUtf16Le(buffer, sizeof buffer - outLeft, out);
  });
}

// Encodes one character (one unit, or a surrogate pair) so that output always ends on a
// character boundary.
bool IconvFromUtf16(UINT codePage, const char16_t* text, size_t count, std::string& out) {
  return Cache().With(codePage, false, [&](iconv_t cd) {
    size_t i = 0;
    while (i < count) {
      size_t units = 1;
      if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        units = 2;
      char input[4];
      for (size_t u = 0; u < units; ++u) {
        input[2 * u] = static_cast<char>(text[i + u] & 0xFF);
        input[2 * u + 1] = static_cast<char>(text[i + u] >> 8);
      }
      char buffer[16];
      char* in = input;
      size_t inLeft = 2 * units;
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
      if (result == static_cast<size_t>(-1) || inLeft != 0) {
        out.push_back(kDefaultByte);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      } else {
        out.append(buffer, sizeof buffer - outLeft);
      }
      i += units;
    }
  });
}

}  // namespace

bool CodePageToUtf16(UINT codePage, const char* bytes, size_t count, std::u16string& out) {
  out.clear();
  codePage = Resolve(codePage);
  const BuiltInPage* page = FindBuiltIn(codePage);
  if (!page) return IconvToUtf16(codePage, bytes, count, out);
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(page->toUnicode(static_cast<unsigned char>(bytes[i])));
  return true;
}

bool CodePageFromUtf16(UINT codePage, const char16_t* text, size_t count, std::string& out) {
  out.clear();
  codePage = Resolve(codePage);
  const BuiltInPage* page = FindBuiltIn(codePage);
  if (!page) return IconvFromUtf16(codePage, text, count, out);
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    int byte = page->fromUnicode(text[i]);
    out.push_back(byte < 0 ? kDefaultByte : static_cast<char>(byte));
  }
  return true;
}

void EngMultiByteToUnicodeN(LPWSTR unicode, ULONG maxBytesInUnicode, PULONG bytesInUnicode, const CHAR* multiByte,
                            ULONG bytesInMultiByte) {
  std::u16string text;
  if (multiByte) CodePageToUtf16(CP_ACP, multiByte, bytesInMultiByte, text);
  size_t units = unicode ? std::min<size_t>(text.size(), maxBytesInUnicode / 2) : 0;
  if (units) std::memcpy(unicode, text.data(), units * 2);
  if (bytesInUnicode) *bytesInUnicode = static_cast<ULONG>(units * 2);
}

void EngUnicodeToMultiByteN(CHAR* multiByte, ULONG maxBytesInMultiByte, PULONG bytesInMultiByte, const WCHAR* unicode,
                            ULONG bytesInUnicode) {
  std::string bytes;
  if (unicode) CodePageFromUtf16(CP_ACP, unicode, bytesInUnicode / 2, bytes);
  size_t count = multiByte ? std::min<size_t>(bytes.size(), maxBytesInMultiByte) : 0;
  if (count) std::memcpy(multiByte, bytes.data(), count);
  if (bytesInMultiByte) *bytesInMultiByte = static_cast<ULONG>(count);
}

INT EngMultiByteToWideChar(UINT codePage, LPWSTR wideChar, INT bytesInWideChar, const CHAR* multiByte,
                           INT bytesInMultiByte) {
  if (bytesInWideChar < 0 || bytesInMultiByte < 0 || (bytesInMultiByte > 0 && !multiByte)) return -1;
  std::u16string text;
  if (!CodePageToUtf16(codePage, multiByte, static_cast<size_t>(bytesInMultiByte), text)) return -1;
  size_t bytes = text.size() * 2;
  if (bytes > static_cast<size_t>(bytesInWideChar) || (bytes > 0 && !wideChar)) return -1;
  if (bytes) std::memcpy(wideChar, text.data(), bytes);
  return static_cast<INT>(bytes);
}

INT EngWideCharToMultiByte(UINT codePage, const WCHAR* wideChar, INT bytesInWideChar, LPSTR multiByte,
                           INT bytesInMultiByte) {
  if (bytesInWideChar < 0 || bytesInMultiByte < 0 || (bytesInWideChar > 1 && !wideChar)) return -1;
  std::string bytes;
  if (!CodePageFromUtf16(codePage, wideChar, static_cast<size_t>(bytesInWideChar) / 2, bytes)) return -1;
  if (bytes.size() > static_cast<size_t>(bytesInMultiByte) || (!bytes.empty() && !multiByte)) return -1;
  if (!bytes.empty()) std::memcpy(multiByte, bytes.data(), bytes.size());
  return static_cast<INT>(bytes.size());
}

void EngGetCurrentCodePage(USHORT* oemCodePage, USHORT* ansiCodePage) {
  if (oemCodePage) *oemCodePage = static_cast<USHORT>(OemPage().load());
  if (ansiCodePage) *ansiCodePage = static_cast<USHORT>(AnsiPage().load());
}

bool EngHostSetCodePages(UINT ansiCodePage, UINT oemCodePage) {
  // A converter that opens but gives back nothing of a plain letter is no converter.
  std::u16string probe;
  for (UINT page : {ansiCodePage, oemCodePage}) {
    if (page == CP_ACP || page == CP_OEMCP || !CodePageToUtf16(page, "A", 1, probe) || probe != u"A") return false;
  }
  AnsiPage().store(ansiCodePage);
  OemPage().store(oemCodePage);
  return true;
}

UINT EngHostAnsiCodePage() { return AnsiPage().load(); }

UINT EngHostOemCodePage() { return OemPage().load(); }
