// Portable virtual streams.
#include "os/kit/rwpstream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Answers -1 for anything but a hex digit, EOF included, so callers can pass next() straight in.
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

RWpostream::RWpostream(std::streambuf* buffer) : buffer_(buffer) {
  if (!buffer_) setFail();
}

// The one way out to the buffer. After a failure nothing more is written, but the part of a short
// write that was taken stays there.
void RWpostream::write(const char* p, size_t n) {
  if (fail() || n == 0) return;
  if (buffer_->sputn(p, static_cast<std::streamsize>(n)) != static_cast<std::streamsize>(n)) setFail();
}

// Leaves only printable ASCII in the output. A space becomes \x20, since the reader skips raw
// white space before a value, and braces become \[ and \], so no raw brace comes from character
// data. Byte 0xE9 gives \xe9.
std::string RWpostream::escape(unsigned char c) {
  switch (c) {
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '{':
      return "\\[";
    case '}':
      return "\\]";
    default:
      break;
  }
  if (c >= 0x21 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  static const char digits[] = "0123456789abcdef";
  char out[4] = {'\\', 'x', digits[c >> 4], digits[c & 15]};
  return std::string(out, 4);
}

void RWpostream::putChar(char c) {
  std::string e = escape(static_cast<unsigned char>(c));
  write(e.data(), e.size());
}

// Gives the same bytes as putChar on each character, but gathers them so that the buffer sees a
// single write.
void RWpostream::putChars(const char* p, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out += escape(static_cast<unsigned char>(p[i]));
  write(out.data(), out.size());
}

void RWpostream::putUnsigned(uint32_t v) {
  // The longest value, 4294967295, takes 10 digits, a line feed and the closing zero, 12 bytes in
  // all.
  char text[16];
  int n = std::snprintf(text, sizeof text, "%u\n", v);
  write(text, static_cast<size_t>(n));
}

void RWpostream::putSigned(int32_t v) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d\n", v);
  write(text, static_cast<size_t>(n));
}

void RWpostream::putFloat(float v) {
  // Nine significant digits bring every single-precision value back exactly.
  char text[48];
  int n = std::snprintf(text, sizeof text, "%.9g\n", static_cast<double>(v));
  write(text, static_cast<size_t>(n));
}

// The count is of characters before escaping, not of bytes written: the three characters a, space,
// b come out as 3, a line feed, then "a\x20b" in quotes. A length beyond 32 bits fails before
// anything is written.
void RWpostream::putString(const char* p, size_t n) {
  if (static_cast<uint32_t>(n) != n) {
    setFail();
    return;
  }
  putUnsigned(static_cast<uint32_t>(n));
  write("\"", 1);
  putChars(p, n);
  write("\"", 1);
}

void RWpostream::putWString(const char16_t* p, size_t n) {
  if (static_cast<uint32_t>(n) != n) {
    setFail();
    return;
  }
  putUnsigned(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) putUnsigned(static_cast<uint16_t>(p[i]));
}

void RWpostream::flush() {
  if (!fail() && buffer_->pubsync() != 0) setFail();
}

RWpistream::RWpistream(std::streambuf* buffer) : buffer_(buffer) {
  if (!buffer_) setFail();
}

// Running out of data here is a failure, whereas peek leaves the state alone, so a number that
// ends exactly at the end of the data still reads as good.
int RWpistream::next() {
  if (fail()) return EOF;
  int c = buffer_->sbumpc();
  if (c == EOF) setFail();
  return c;
}

int RWpistream::peek() {
  if (fail()) return EOF;
  return buffer_->sgetc();
}

void RWpistream::skipSpace() {
  while (!fail()) {
    int c = peek();
    if (c == EOF || !isSpace(c)) return;
    buffer_->sbumpc();
  }
}

// Undoes RWpostream::escape. A character without a backslash is taken as it stands, raw white
// space included; an unknown code or the end of the data after a backslash sets the failed state.
bool RWpistream::getEscaped(char& c) {
  int first = next();
  if (first == EOF) return false;
  if (first != '\\') {
    c = static_cast<char>(first);
    return true;
  }
  int code = next();
  switch (code) {
    case 'b':
      c = '\b';
      return true;
    case 't':
      c = '\t';
      return true;
    case 'n':
      c = '\n';
      return true;
    case 'f':
      c = '\f';
      return true;
    case 'r':
      c = '\r';
      return true;
    case '"':
      c = '"';
      return true;
    case '\\':
      c = '\\';
      return true;
    case '[':
      c = '{';
      return true;
    case ']':
      c = '}';
      return true;
    case 'x': {
      // Two statements keep the digits in order: \x4a gives 4 and 10, hence 0x4a. A bad digit
      // leaves the switch for the setFail below.
      int high = hexValue(next());
      int low = hexValue(next());
      if (high < 0 || low < 0) break;
      c = static_cast<char>((high << 4) | low);
      return true;
    }
    default:
      break;
  }
  setFail();
  return false;
}

char RWpistream::getChar() {
  // Raw white space can only be a separator, such as the line feed after a number, because the
  // writer escapes white space that is data.
  skipSpace();
  char c = 0;
  if (!getEscaped(c)) return 0;
  return c;
}

// Leaves the character after the last digit unread. The value may still be too large for the
// caller's type, so each caller checks its own range.
bool RWpistream::getNumber(bool allowSign, long long& value) {
  skipSpace();
  bool negative = false;
  if (allowSign && peek() == '-') {
    negative = true;
    buffer_->sbumpc();
  }
  int digits = 0;
  unsigned long long v = 0;
  while (!fail()) {
    int c = peek();
    if (c < '0' || c > '9') break;
    buffer_->sbumpc();
    // Tested before the multiplication, so v stays at most 42949672959 and neither the arithmetic
    // nor the cast to long long can overflow.
    if (v > 0xFFFFFFFFull) {
      setFail();
      return false;
    }
    v = v * 10 + static_cast<unsigned>(c - '0');
    ++digits;
  }
  // A lone minus sign, or a minus where allowSign is false, ends up here with no digits.
  if (digits == 0 || fail()) {
    setFail();
    return false;
  }
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

uint16_t RWpistream::getUInt16() {
  long long v;
  if (!getNumber(false, v)) return 0;
  if (v > 0xFFFF) {
    setFail();
    return 0;
  }
  return static_cast<uint16_t>(v);
}

int16_t RWpistream::getInt16() {
  long long v;
  if (!getNumber(true, v)) return 0;
  if (v < -32768 || v > 32767) {
    setFail();
    return 0;
  }
  return static_cast<int16_t>(v);
}

int32_t RWpistream::getInt32() {
  long long v;
  if (!getNumber(true, v)) return 0;
  if (v < -2147483648LL || v > 2147483647LL) {
    setFail();
    return 0;
  }
  return static_cast<int32_t>(v);
}

uint32_t RWpistream::getUInt32() {
  long long v;
  if (!getNumber(false, v)) return 0;
  if (v > 0xFFFFFFFFLL) {
    setFail();
    return 0;
  }
  return static_cast<uint32_t>(v);
}

float RWpistream::getFloat() {
  skipSpace();
  char text[64];
  size_t n = 0;
  // Keeps one byte of the 64 for the closing zero.
  while (!fail() && n + 1 < sizeof text) {
    int c = peek();
    if (c == EOF || isSpace(c)) break;
    text[n++] = static_cast<char>(c);
    buffer_->sbumpc();
  }
  text[n] = 0;
  char* end = nullptr;
  float v = std::strtof(text, &end);
  // strtof must consume the whole token: 1.5x stops at the x and fails instead of answering 1.5.
  if (n == 0 || end != text + n) {
    setFail();
    return 0;
  }
  return v;
}

// The count decides where the string ends, not the next quote, and the closing quote then confirms
// it. A failure part way gives an empty string, never the part already read.
std::string RWpistream::getString() {
  uint32_t length = getUInt32();
  skipSpace();
  if (fail() || next() != '"') {
    setFail();
    return std::string();
  }
  std::string s;
  // The count is not yet proven by data, so it reserves at most one chunk; beyond that the string
  // grows as characters really arrive.
  s.reserve(length < RW_READ_CHUNK ? length : RW_READ_CHUNK);
  for (uint32_t i = 0; i < length; ++i) {
    char c;
    if (!getEscaped(c)) return std::string();
    s.push_back(c);
  }
  if (next() != '"') {
    setFail();
    return std::string();
  }
  return s;
}

std::u16string RWpistream::getWString() {
  uint32_t length = getUInt32();
  if (fail()) return std::u16string();
  std::u16string s;
  // A count larger than the data ends at the first code that cannot be read, and the codes
  // gathered so far are dropped.
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t code = getUInt16();
    if (fail()) return std::u16string();
    s.push_back(static_cast<char16_t>(code));
  }
  return s;
}
