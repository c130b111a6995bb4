// The escape lines of the variable-data forms (begin 22609, end 22610, place 22611, delete
// 22613), and a job with forms made ready for Ghostscript.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The 76-byte record: the form's name, intent 1, the box 0 0 612 792 and the matrix (six floats).
inline std::string FormEscape(int code, const std::string& name, const std::vector<float>& matrix, int out = 0) {
  std::vector<uint8_t> record(76, 0);
  record[0] = 76;
  std::memcpy(&record[4], name.data(), name.size() < 34 ? name.size() : 33);
  const uint16_t words[] = {1, 0, 0, 612, 792};
  for (size_t i = 0; i < 5; ++i) {
    record[38 + 2 * i] = uint8_t(words[i] & 0xFF);
    record[39 + 2 * i] = uint8_t(words[i] >> 8);
  }
  float kept[6] = {1, 0, 0, 1, 0, 0};
  for (size_t i = 0; i < 6 && i < matrix.size(); ++i) kept[i] = matrix[i];
  std::memcpy(&record[52], kept, sizeof kept);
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

// With the identity matrix, so that the form prints where it was drawn.
inline std::string FormEscape(int code, const std::string& name, int out = 0) {
  return FormEscape(code, name, {1, 0, 0, 1, 0, 0}, out);
}

// Ghostscript has no %disk0% device: the forms a job stores go to %ram%, which -dSAFER allows.
inline std::string ForGhostscript(std::string job) {
  for (size_t at = job.find("%disk0%"); at != std::string::npos; at = job.find("%disk0%", at)) {
    job.replace(at, 7, "%ram%");
  }
  return job;
}
