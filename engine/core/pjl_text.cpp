// PJL text rules.
#include "engine/core/pjl_text.h"

#include <cstdio>

const char kPjlUel[] = "\x1b%-12345X";
const char kPjlLineEnd[] = "\r\n";
const char kPjlPrefix[] = "@PJL ";
const char kPjlCommentPrefix[] = "@PJL COMMENT ";
const char kPjlEnterLanguage[] = "@PJL ENTER LANGUAGE=";
const char kPjlJobAttribute[] = "@PJL SET JOBATTR=";

bool IsPjlSafe(const std::string& text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != 0x09) || byte == 0x22) return false;
  }
  return true;
}

std::string PjlSafe(const std::string& text) { return IsPjlSafe(text) ? text : std::string(); }

std::string PjlSetLine(const std::string& text) { return std::string(kPjlPrefix) + "SET " + text + kPjlLineEnd; }

namespace {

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
  return format4(clock.year) + format2(clock.month) + format2(clock.day) + format2(clock.hour) +
         format2(clock.minute) + format2(clock.second);
}

std::string PjlBiasOffset(int16_t bias) {
  int magnitude = bias < 0 ? -static_cast<int>(bias) : bias;
  std::string sign = bias > 0 ? "+" : "-";
  return sign + format2(magnitude / 60) + ":" + format2(magnitude % 60);
}

std::string PjlDateLines(const std::string& templates, const PjlClock& clock) {
  std::string lines;
  std::string rest = templates;
  for (;;) {
    size_t at = rest.rfind('@');
    if (at == std::string::npos) break;
    std::string line = rest.substr(at + 1);
    rest.resize(at);
    if (line.empty()) continue;
    replaceFirst(line, "#D", format2(clock.day));
    replaceFirst(line, "#MO", format2(clock.month));
    replaceFirst(line, "#Y", format4(clock.year));
    replaceFirst(line, "#H", format2(clock.hour));
    replaceFirst(line, "#MN", format2(clock.minute));
    replaceFirst(line, "#S", format2(clock.second));
    replaceFirst(line, "#G", PjlBiasOffset(clock.bias));
    lines += PjlSetLine(line);
  }
  return lines;
}

std::string PjlBinName(int16_t bin, bool found, uint16_t noted) {
  switch (bin) {
    case 1: return "UPPER";
    case 2: return found && noted == 2 ? "OPTIONALOUTBIN1" : "LOWER";
    case 3: return noted == 2 ? "OPTIONALOUTBIN7" : "OPTIONALOUTBIN2";
    case 4: return "OPTIONALOUTBIN2";
    case 5: return "HCO-D";
    case 6: return "HCO-U";
    default: break;
  }
  return "OPTIONALOUTBIN" + std::to_string(static_cast<int>(bin) - 11);
}

std::string PjlSystemSuffix(uint32_t kind, uint32_t third) {
  switch (kind) {
    case 1: return " (DOS)";
    case 2: return " (Win3x)";
    case 3: return " (WFW)";
    case 4: return " (Win3x)";
    case 5: return (third >> 16) <= 7 ? " (Win9x)" : " (WinMe)";
    case 6: return " (WinNT)";
    case 7: return " (WinNTAS)";
    case 8: return " (WinNT Kernel)";
    case 9: return " (OS2)";
    case 10: return " (Win2k)";
    default: return " (OS n/a)";
  }
}
