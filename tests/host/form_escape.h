// The escape line of a variable-data form (begin 22609, end 22610, place 22611, delete 22613):
// the 76-byte record with the form's name, intent 1, the box 0 0 612 792 and the identity
// matrix, so that the form prints where it was drawn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline std::string FormEscape(int code, const std::string& name, int out = 0) {
  std::vector<uint8_t> record(76, 0);
  record[0] = 76;
  std::memcpy(&record[4], name.data(), name.size() < 34 ? name.size() : 33);
  const uint16_t words[] = {1, 0, 0, 612, 792};
  for (size_t i = 0; i < 5; ++i) {
    record[38 + 2 * i] = uint8_t(words[i] & 0xFF);
    record[39 + 2 * i] = uint8_t(words[i] >> 8);
  }
  const float matrix[] = {1, 0, 0, 1, 0, 0};
  std::memcpy(&record[52], matrix, sizeof matrix);
  std::string line = "escape code=" + std::to_string(code) + " data=\"";
  char hex[8];
  for (uint8_t byte : record) {
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    line += hex;
  }
  line += "\"";
  if (out) line += " out=" + std::to_string(out);
  return line + "\n";
}
