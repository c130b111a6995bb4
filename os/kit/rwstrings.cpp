// Narrow and wide strings of the kit.
#include "os/kit/rwcstring.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"
#include "os/kit/rwwstring.h"

#include <algorithm>
#include <cctype>

namespace {

// tolower is undefined for negative values other than EOF, hence the cast for bytes from 0x80 up.
// The result follows the current C locale.
char lowerOf(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Works on narrow and wide text alike, and ASCII text hashes the same in both. The product wraps
// modulo 2^32, and an empty string answers the starting value.
template <class S>
unsigned hashOf(const S& s) {
  // FNV-1a over the code units.
  unsigned h = 2166136261u;
  for (auto c : s) {
    // Where char is signed, a narrow byte 0xE9 enters as 0xFFE9, so it hashes differently from the
    // wide code 0x00E9.
    h ^= static_cast<unsigned>(static_cast<uint16_t>(c));
    h *= 16777619u;
  }
  return h;
}

}  // namespace

// A start at or past the end answers an empty string, where substr would throw past the end. A
// count that is too long is cut: start 3, count 10 of "hello" gives "lo".
RWCString RWCString::operator()(size_t start, size_t n) const {
  if (start >= text_.size()) return RWCString();
  return RWCString(text_.substr(start, n));
}

RWCString& RWCString::remove(size_t start, size_t n) {
  if (start < text_.size()) text_.erase(start, n);
  return *this;
}

RWCString& RWCString::replace(size_t start, size_t n, const RWCString& with) {
  // A start equal to the length is allowed and appends; one beyond it leaves the text unchanged.
  if (start <= text_.size()) text_.replace(start, n, with.text_);
  return *this;
}

// Answers RW_NPOS when nothing matches. An empty pattern matches at `start` itself in both modes,
// as long as that is not past the end.
size_t RWCString::index(const RWCString& pattern, size_t start, caseCompare cmp) const {
  if (cmp == exact) {
    size_t at = text_.find(pattern.text_, start);
    return at == std::string::npos ? RW_NPOS : at;
  }
  if (pattern.text_.size() > text_.size()) return RW_NPOS;
  // Tries each position in turn: for "abd" in "abcABD", position 0 fails at its third character
  // and position 3 matches.
  for (size_t i = start; i + pattern.text_.size() <= text_.size(); ++i) {
    size_t k = 0;
    while (k < pattern.text_.size() && lowerOf(text_[i + k]) == lowerOf(pattern.text_[k])) ++k;
    if (k == pattern.text_.size()) return i;
  }
  return RW_NPOS;
}

size_t RWCString::first(char c) const {
  size_t at = text_.find(c);
  return at == std::string::npos ? RW_NPOS : at;
}

size_t RWCString::last(char c) const {
  size_t at = text_.rfind(c);
  return at == std::string::npos ? RW_NPOS : at;
}

// Answers exactly -1, 0 or 1 in both modes.
int RWCString::compareTo(const RWCString& other, caseCompare cmp) const {
  if (cmp == exact) {
    int r = text_.compare(other.text_);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  size_t n = std::min(text_.size(), other.text_.size());
  for (size_t i = 0; i < n; ++i) {
    char a = lowerOf(text_[i]);
    char b = lowerOf(other.text_[i]);
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII, as they do in the exact mode.
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
  }
  // With the common part equal, the shorter text comes first: "Ab" against "abc" gives -1.
  if (text_.size() == other.text_.size()) return 0;
  return text_.size() < other.text_.size() ? -1 : 1;
}

unsigned RWCString::hash() const { return hashOf(text_); }

void RWCString::toLower() {
  for (char& c : text_) c = lowerOf(c);
}

void RWCString::toUpper() {
  for (char& c : text_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// `how` is tested as bits, so both ends can be stripped in one call. If the text is nothing but
// `c`, the two bounds meet and the result is empty.
RWCString RWCString::strip(stripType how, char c) const {
  size_t begin = 0;
  size_t end = text_.size();
  if (how & leading)
    while (begin < end && text_[begin] == c) ++begin;
  if (how & trailing)
    while (end > begin && text_[end - 1] == c) --end;
  return RWCString(text_.substr(begin, end - begin));
}

void RWCString::saveOn(RWvostream& stream) const { stream.putString(text_); }
void RWCString::restoreFrom(RWvistream& stream) { text_ = stream.getString(); }
void RWCString::saveOn(RWFile& file) const { file.Write(text_); }
void RWCString::restoreFrom(RWFile& file) { file.Read(text_); }

RWvostream& operator<<(RWvostream& stream, const RWCString& s) {
  s.saveOn(stream);
  return stream;
}
RWvistream& operator>>(RWvistream& stream, RWCString& s) {
  s.restoreFrom(stream);
  return stream;
}
RWFile& operator<<(RWFile& file, const RWCString& s) {
  s.saveOn(file);
  return file;
}
RWFile& operator>>(RWFile& file, RWCString& s) {
  s.restoreFrom(file);
  return file;
}

RWWString RWWString::fromAscii(const char* s) {
  RWWString w;
  if (!s) return w;
  // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would widen it to 0xFFE9.
  for (; *s; ++s) w.text_ += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return w;
}

RWWString RWWString::operator()(size_t start, size_t n) const {
  if (start >= text_.size()) return RWWString();
  return RWWString(text_.substr(start, n));
}

size_t RWWString::index(const RWWString& pattern, size_t start) const {
  size_t at = text_.find(pattern.text_, start);
  return at == std::u16string::npos ? RW_NPOS : at;
}

// Orders by code unit, not by character, so surrogates sort below the codes from 0xE000 up.
int RWWString::compareTo(const RWWString& other) const {
  int r = text_.compare(other.text_);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

unsigned RWWString::hash() const { return hashOf(text_); }

bool RWWString::isAscii() const {
  return std::all_of(text_.begin(), text_.end(), [](char16_t c) { return c < 0x80; });
}

std::string RWWString::toAscii() const {
  std::string s;
  s.reserve(text_.size());
  // Codes 0x80 to 0xFF become single Latin-1 bytes, not UTF-8. A surrogate pair is two codes and
  // so gives two question marks.
  for (char16_t c : text_) s += c < 0x100 ? static_cast<char>(c) : '?';
  return s;
}

void RWWString::saveOn(RWvostream& stream) const { stream.putWString(text_); }
void RWWString::restoreFrom(RWvistream& stream) { text_ = stream.getWString(); }

// Must stay in step with binaryStoreSize: "Hi" takes 4 bytes of count and 2 for each code, 8 in
// all.
void RWWString::saveOn(RWFile& file) const {
  file.Write(static_cast<uint32_t>(text_.size()));
  for (char16_t c : text_) file.Write(static_cast<uint16_t>(c));
}

void RWWString::restoreFrom(RWFile& file) {
  uint32_t length = 0;
  // Cleared before the count is read, so a failure at any point leaves an empty string rather than
  // the old or a partial text.
  text_.clear();
  if (!file.Read(length)) return;
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t code = 0;
    if (!file.Read(code)) {
      text_.clear();
      return;
    }
    text_ += static_cast<char16_t>(code);
  }
}

RWvostream& operator<<(RWvostream& stream, const RWWString& s) {
  s.saveOn(stream);
  return stream;
}
RWvistream& operator>>(RWvistream& stream, RWWString& s) {
  s.restoreFrom(stream);
  return stream;
}
RWFile& operator<<(RWFile& file, const RWWString& s) {
  s.saveOn(file);
  return file;
}
RWFile& operator>>(RWFile& file, RWWString& s) {
  s.restoreFrom(file);
  return file;
}
