// Reading PCL 5 jobs in tests: the job cut into its commands as a printer's parser cuts it, and
// the printer-language part of a PJL-framed job.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace pclcommands {

// Splits a PCL 5 byte stream into its commands as a PCL interpreter's parser would: the
// two-character escapes (ESC and one character from 0x30 to 0x7E), the parameterised escapes
// (ESC, a character from 0x21 to 0x2F, a group character from 0x60 to 0x7E unless the first
// value follows at once, as in ESC ( 1 9 U, then values, which may be empty, each closed by a
// parameter character, lower case to go on and upper case to end, W taking the value as a count
// of data bytes), form feeds, GL/2 passages (from ESC % # B to ESC % # A, kept whole) and runs
// of text bytes, which the printer prints in the current font.  Answers false at the first byte
// that is none of them; the commands come back in their text form.
inline bool SplitPcl(const std::string& bytes, std::vector<std::string>* commands) {
  size_t i = 0;
  auto in = [](char c, int low, int high) {
    return static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high;
  };
  while (i < bytes.size()) {
    if (bytes[i] == '\f') {
      commands->push_back("\f");
      ++i;
      continue;
    }
    if (bytes[i] != '\x1b') {
      size_t end = bytes.find_first_of("\x1b\f", i);
      if (end == std::string::npos) end = bytes.size();
      commands->push_back(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    if (i + 1 >= bytes.size()) return false;
    size_t start = i++;
    if (in(bytes[i], 0x30, 0x7E)) {
      commands->push_back(bytes.substr(start, 2));
      ++i;
      continue;
    }
    if (!in(bytes[i], 0x21, 0x2F) || i + 1 >= bytes.size()) return false;
    bool gl2 = bytes[i] == '%';
    ++i;
    if (in(bytes[i], 0x60, 0x7E)) {
      ++i;
    } else if (!in(bytes[i], '0', '9') && bytes[i] != '+' && bytes[i] != '-' && bytes[i] != '.' &&
               !in(bytes[i], 0x40, 0x5E)) {
      return false;
    }
    char last = 0;
    while (true) {
      size_t valueStart = i;
      if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) ++i;
      while (i < bytes.size() && (in(bytes[i], '0', '9') || bytes[i] == '.')) ++i;
      if (i >= bytes.size()) return false;
      char parameter = bytes[i++];
      if (parameter == 'W' || parameter == 'w')
        i += std::strtoul(bytes.substr(valueStart, i - 1 - valueStart).c_str(), nullptr, 10);
      last = parameter;
      if (in(parameter, 0x40, 0x5E)) break;
      if (!in(parameter, 0x60, 0x7E)) return false;
    }
    if (i > bytes.size()) return false;
    if (gl2 && last == 'B') {
      // GL/2 runs to the escape that enters PCL again.
      size_t leave = i;
      while ((leave = bytes.find("\x1b%", leave)) != std::string::npos) {
        size_t digits = leave + 2;
        while (digits < bytes.size() && in(bytes[digits], '0', '9')) ++digits;
        if (digits < bytes.size() && bytes[digits] == 'A') break;
        leave += 2;
      }
      if (leave == std::string::npos) return false;
      i = bytes.find('A', leave + 2) + 1;
    }
    commands->push_back(bytes.substr(start, i - start));
  }
  return true;
}

// The printer-language part of a PCL job: from after the language switch to the trailer.
inline std::string PclOf(const std::string& job) {
  const std::string languageSwitch = "@PJL ENTER LANGUAGE=PCL\r\n";
  size_t start = job.find(languageSwitch);
  size_t end = job.rfind("\x1b%-12345X@PJL EOJ");
  if (start == std::string::npos || end == std::string::npos || end < start) return std::string();
  start += languageSwitch.size();
  return job.substr(start, end - start);
}

inline bool IsText(const std::string& command) { return command[0] != '\x1b' && command != "\f"; }

}  // namespace pclcommands
