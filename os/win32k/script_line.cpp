// Splitting of script lines, shared by the host programs so that both read quotes, escapes and
// arguments alike.
#include "os/win32k/script_line.h"

#include <limits>

namespace {

// Cuts a script line into tokens and turns number words into integers. SplitScriptLine walks the
// line with one position, which ReadQuoted and ReadBare move on only when they succeed; on failure
// they set the error text and the split stops. Tokens are appended as they are completed, so the
// vector is not cleared first and keeps the earlier tokens of a line that fails later.
// ParseScriptInteger works apart from this on a single word.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The -1 for a non-digit lets callers test the sign; ParseScriptInteger also refuses digits not
// below its base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The body of a quoted string after its opening quote; `pos` ends after the closing quote.
bool ReadQuoted(const std::string& line, const ScriptSyntax& syntax, size_t* pos, std::string* out,
                std::string* error) {
  size_t i = *pos;
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      *pos = i;
      return true;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // A backslash that ends the line has nothing to escape and is reported as an unterminated
    // string.
    if (i >= line.size()) break;
    char e = line[i++];
    switch (e) {
      case '\\':
        out->push_back('\\');
        continue;
      case '"':
        out->push_back('"');
        continue;
      case 'n':
        out->push_back('\n');
        continue;
      case 't':
        out->push_back('\t');
        continue;
      case 'x': {
        // Each index is checked before it is read, so a line ending in \x4 gives -1 for the second
        // digit.
        int high = i < line.size() ? HexDigit(line[i]) : -1;
        int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (high < 0 || low < 0) {
          *error = "\\x needs two hex digits";
          return false;
        }
        // Exactly two digits are taken: \x41 is 4 * 16 + 1 = 65, 'A', and a third digit is
        // ordinary text.
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
      default:
        break;
    }
    if (syntax.controlEscapes && (e == 'r' || e == '0')) {
      out->push_back(e == 'r' ? '\r' : '\0');
      continue;
    }
    *error = std::string("unknown escape \\") + e + " in a quoted string";
    return false;
  }
  *error = "unterminated quoted string";
  return false;
}

// A bare word: up to a space, a comment, an '=' (when it may name an argument) or the end.
bool ReadBare(const std::string& line, size_t* pos, std::string* out, bool stopAtEquals, std::string* error) {
  size_t i = *pos;
  // '#' ends a word even without a space before it: abc#d yields abc.
  while (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
    char c = line[i];
    if (c == '"') {
      *error = "a quote inside a word";
      return false;
    }
    // The position stays on the '=', which is how the caller recognises a named argument.
    if (c == '=' && stopAtEquals) break;
    out->push_back(c);
    ++i;
  }
  *pos = i;
  return true;
}

}  // namespace

bool SplitScriptLine(const std::string& line, const ScriptSyntax& syntax, std::vector<ScriptToken>* tokens,
                     std::string* error) {
  for (char c : line) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      *error = "a control character in the line (write it as \\xHH in a quoted string)";
      return false;
    }
  }
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] == '#') return true;
    ScriptToken token;
    if (line[pos] == '"') {
      ++pos;
      if (!ReadQuoted(line, syntax, &pos, &token.value, error)) return false;
      token.quoted = true;
    } else {
      std::string word;
      if (!ReadBare(line, &pos, &word, true, error)) return false;
      if (pos < line.size() && line[pos] == '=') {
        if (word.empty()) {
          *error = "'=' without an argument name";
          return false;
        }
        token.key = word;
        ++pos;
        // A quoted value may be empty, so name="" is accepted while name= is an error.
        if (pos < line.size() && line[pos] == '"') {
          ++pos;
          if (!ReadQuoted(line, syntax, &pos, &token.value, error)) return false;
          token.quoted = true;
        } else {
          // Further equals signs belong to the value: a=b=c gives key a and value b=c.
          if (!ReadBare(line, &pos, &token.value, false, error)) return false;
          if (token.value.empty()) {
            *error = "argument " + token.key + " has no value";
            return false;
          }
        }
      } else {
        token.value = word;
      }
    }
    // Catches text stuck to a closing quote, as in "a"b.
    if (pos < line.size() && !IsSpace(line[pos]) && line[pos] != '#') {
      *error = "arguments must be separated by spaces";
      return false;
    }
    tokens->push_back(token);
  }
}

bool ParseScriptInteger(const std::string& text, const ScriptSyntax& syntax, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (syntax.hexIntegers && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty text, a lone sign and a bare 0x.
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    // Tested before multiplying, as unsigned arithmetic would wrap silently.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  // Negative numbers reach one further: -9223372036854775808 passes, the same digits without the
  // sign do not. Negating in unsigned arithmetic avoids signed overflow for that value.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}
