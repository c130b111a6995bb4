// PJL text rules.
#include "engine/core/pjl_text.h"

#include "engine/services/string_convert.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// Builds the pieces of text that go into PJL lines: names, literal lines passed through, dates,
// bin names and a system suffix. A name goes from the ANSI code page to wide characters and back
// one character at a time, and is then accepted or dropped whole. Literal text is split into
// lines, and each is judged by its length, prefix, bytes and command word. Date templates are
// filled in from a clock and wrapped as SET lines. The functions share only constants, so they can
// be called in any order.
const char kPjlUel[] = "\x1b%-12345X";
const char kPjlLineEnd[] = "\r\n";
const char kPjlPrefix[] = "@PJL ";
const char kPjlCommentPrefix[] = "@PJL COMMENT ";
const char kPjlEnterLanguage[] = "@PJL ENTER LANGUAGE=";
const char kPjlJobAttribute[] = "@PJL SET JOBATTR=";

// Tab is the one control code let through; a double quote is refused because it would end a quoted
// PJL value early. Empty text passes.
bool IsPjlSafe(const std::string& text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != 0x09) || byte == 0x22) return false;
  }
  return true;
}

// All or nothing: one refused byte empties the whole text instead of being cut out of it.
std::string PjlSafe(const std::string& text) { return IsPjlSafe(text) ? text : std::string(); }

std::string PrintableJobName(const RWWString& documentName) {
  const std::u16string& wide = documentName.std();
  std::string name;
  name.reserve(wide.size());
  for (size_t i = 0; i < wide.size();) {
    // A surrogate pair is taken as one character, so one that cannot be printed costs one '?', not
    // two.
    const bool pair =
        wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000;
    const size_t units = pair ? 2 : 1;
    // Converting one character at a time confines a failed conversion to its own '?'; the last
    // element stays zero to end the string.
    const char16_t character[3] = {wide[i], pair ? wide[i + 1] : u'\0', u'\0'};
    i += units;
    RWCString bytes;
    const bool converted = WideToNarrow(character, bytes) != 0;
    const unsigned char byte = bytes.std().empty() ? 0 : static_cast<unsigned char>(bytes.std()[0]);
    // A '?' the code page gives for a character it lacks is the '?' this rule gives too.
    const bool printable = converted && bytes.std().size() == 1 && ((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0);
    if (!printable) {
      name += '?';
      continue;
    }
    name += static_cast<char>(byte);
  }
  return name;
}

std::string PrintableName(const std::string& ansiName) {
  if (ansiName.empty()) return std::string();
  RWWString wide;
  NarrowToWide(RWCString(ansiName), wide);
  return PrintableJobName(wide);
}

namespace {

constexpr char kLiteralPrefix[] = "@PJL";

// Calls `take` with each non-empty line of the text, without its line end; stops at the first
// line for which it answers false.
template <class Take>
bool ForEachLiteralLine(const std::string& text, Take take) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // Only one carriage return before the line feed is dropped. "A\r\n\r\nB" yields "A" and "B";
    // the blank line between them is skipped.
    if (stop > start && text[stop - 1] == '\r') --stop;
    if (stop > start && !take(text.substr(start, stop - start))) return false;
    start = end + 1;
  }
  return true;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Compared with a word already put in upper case, so entries must be upper case too.
const char* const kLiteralPjlCommands[] = {"SET", "COMMENT"};
const size_t kLiteralPjlCommandCount = std::size(kLiteralPjlCommands);

// PrintableName has already turned control codes, tabs included, into '?', so only a double quote
// can still empty the result.
std::string PjlString(const std::string& ansiText) { return PjlSafe(PrintableName(ansiText)); }

namespace {

// The limit includes the line end; sizeof also counts the terminating zero, hence the minus 1.
bool FitsPjlLine(const std::string& line) { return line.size() + sizeof kPjlLineEnd - 1 <= kPjlLineLimit; }

}  // namespace

bool IsSafeLiteralPjlLine(const std::string& line) {
  if (!FitsPjlLine(line)) return false;
  const size_t prefix = sizeof kLiteralPrefix - 1;
  // Unlike the command word, the prefix must match in case: "@pjl" is refused.
  if (line.compare(0, prefix, kLiteralPrefix) != 0) return false;
  if (line.size() > prefix && line[prefix] != ' ' && line[prefix] != '\t') return false;
  // A tab separates words; inside a quoted string it is a control code like the others.
  bool quoted = false;
  for (char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"') quoted = !quoted;
    if ((byte < 0x20 && (c != '\t' || quoted)) || (byte >= 0x7F && byte <= 0x9F)) return false;
  }
  // The command word, as the printer reads it: case does not count.  A word with any byte but a
  // letter (a no-break space before LANGUAGE=, a digit) is no command of this job's: a printer
  // may read it up to that byte.
  size_t at = line.find_first_not_of(" \t", prefix);
  std::string word;
  while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
    const char c = Upper(line[at++]);
    if (c < 'A' || c > 'Z') return false;
    word += c;
  }
  // A bare "@PJL", with or without blanks after it, is accepted.
  if (word.empty()) return true;
  return std::any_of(std::begin(kLiteralPjlCommands), std::end(kLiteralPjlCommands),
                     [&word](const char* taken) { return word == taken; });
}

bool IsSafeLiteralPjl(const std::string& text) {
  return ForEachLiteralLine(text, [](const std::string& line) { return IsSafeLiteralPjlLine(line); });
}

// Keeps the accepted lines, each ended anew with CR LF, and drops the others. A dropped line adds
// to the count when its length alone ruled it out; tooLong may be null.
std::string SafeLiteralPjl(const std::string& text, size_t* tooLong) {
  std::string safe;
  size_t long_ = 0;
  (void)ForEachLiteralLine(text, [&safe, &long_](const std::string& line) {
    if (IsSafeLiteralPjlLine(line)) {
      safe += line + kPjlLineEnd;
    } else if (!FitsPjlLine(line) && IsSafeLiteralPjlLine(line.substr(0, kPjlLineLimit - 2))) {
      ++long_;
    }
    return true;
  });
  if (tooLong) *tooLong = long_;
  return safe;
}

std::string PjlSetLine(const std::string& text) { return std::string(kPjlPrefix) + "SET " + text + kPjlLineEnd; }

namespace {

// Pads with zeros but never truncates: 7 gives "07", 123 stays "123".
std::string format2(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2.2d", value);
  return text;
}

std::string format4(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4.4d", value);
  return text;
}

void replaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string PjlAccountingTime(const PjlClock& clock) {
  return format4(clock.year) + format2(clock.month) + format2(clock.day) + format2(clock.hour) + format2(clock.minute) +
         format2(clock.second);
}

// Takes minutes: 90 gives "+01:30", -330 gives "-05:30", and 0 takes the minus sign, "-00:00".
std::string PjlBiasOffset(int16_t bias) {
  int magnitude = bias < 0 ? -static_cast<int>(bias) : bias;
  std::string sign = bias > 0 ? "+" : "-";
  return sign + format2(magnitude / 60) + ":" + format2(magnitude % 60);
}

// Works from the last '@' back to the first, so "@A@B" gives the line for B before the one for A.
// Text ahead of the first '@' is ignored, as are empty pieces.
std::string PjlDateLines(const std::string& templates, const PjlClock& clock, bool* cut) {
  std::string lines;
  std::string rest = templates;
  for (;;) {
    size_t at = rest.rfind('@');
    if (at == std::string::npos) break;
    std::string line = rest.substr(at + 1);
    rest.resize(at);
    if (line.empty()) continue;
    // Each placeholder is replaced once per line. The values hold only digits, signs and colons,
    // so none can form a new placeholder.
    replaceFirst(line, "#D", format2(clock.day));
    replaceFirst(line, "#MO", format2(clock.month));
    replaceFirst(line, "#Y", format4(clock.year));
    replaceFirst(line, "#H", format2(clock.hour));
    replaceFirst(line, "#MN", format2(clock.minute));
    replaceFirst(line, "#S", format2(clock.second));
    replaceFirst(line, "#G", PjlBiasOffset(clock.bias));
    // Measured after the replacements, which change the length: "#Y" grows from two characters to
    // four. The empty SET line gives the fixed cost, 11 bytes with its line end.
    const size_t room = PjlTextRoom(PjlSetLine(std::string()).size());
    if (line.size() > room) {
      line.resize(room);
      // Only ever set to true, so the caller must clear it beforehand.
      if (cut) *cut = true;
    }
    lines += PjlSetLine(line);
  }
  return lines;
}

// The noted value changes the name only for bins 2 and 3, and found counts only for bin 2.
std::string PjlBinName(int16_t bin, bool found, uint16_t noted) {
  switch (bin) {
    case 1:
      return "UPPER";
    case 2:
      return found && noted == 2 ? "OPTIONALOUTBIN1" : "LOWER";
    case 3:
      return noted == 2 ? "OPTIONALOUTBIN7" : "OPTIONALOUTBIN2";
    case 4:
      return "OPTIONALOUTBIN2";
    case 5:
      return "HCO-D";
    case 6:
      return "HCO-U";
    default:
      break;
  }
  // Higher bins are numbered from 12: bin 12 gives OPTIONALOUTBIN1, bin 15 gives OPTIONALOUTBIN4.
  return "OPTIONALOUTBIN" + std::to_string(static_cast<int>(bin) - 11);
}

// Each suffix starts with a space so that it can directly follow a name. Only kind 5 looks at
// third, comparing its upper 16 bits: 0x00070000 gives " (Win9x)", 0x00080000 gives " (WinMe)".
std::string PjlSystemSuffix(uint32_t kind, uint32_t third) {
  switch (kind) {
    case 1:
      return " (DOS)";
    case 2:
      return " (Win3x)";
    case 3:
      return " (WFW)";
    case 4:
      return " (Win3x)";
    case 5:
      return (third >> 16) <= 7 ? " (Win9x)" : " (WinMe)";
    case 6:
      return " (WinNT)";
    case 7:
      return " (WinNTAS)";
    case 8:
      return " (WinNT Kernel)";
    case 9:
      return " (OS2)";
    case 10:
      return " (Win2k)";
    default:
      return " (OS n/a)";
  }
}
