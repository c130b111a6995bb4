// Writes small PFM and PCM files for the import tests: the PFM header fields at their byte
// offsets (dfSize 2, dfType 66, dfItalic 80, dfWeight 83, dfCharSet 85, dfPixHeight 88, dfPitchAndFamily
// 90, dfFirstChar 95, dfLastChar 96, dfDevice 101, dfFace 105), the extension block at 117 or
// behind the width table of a proportional font with dfDriverInfo at 22, the driver information
// with the escape offset at 8; and a cartridge of a 16-byte header, a 512-byte title and PFMs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontfiletest {

inline void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = char(value);
  bytes[at + 1] = char(value >> 8);
}
inline void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value);
  Put16(bytes, at + 2, value >> 16);
}
inline uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

struct PfmFields {
  std::string face = "Tallow";
  std::string device = "PCL / Corvane";
  uint8_t charSet = 0;
  uint16_t weight = 400;
  uint8_t italic = 0;
  uint16_t pixHeight = 0x2c;
  uint16_t type = 0;           // dfType: bit 0 a vector (scalable) font, 0x80 a device font
  uint8_t pitchFamily = 0x30;  // bit 0 clear: fixed pitch
  uint8_t firstChar = 32;
  uint8_t lastChar = 255;
  // The bytes at the escape offset: the command, its NUL and whatever follows.
  std::string escape = std::string("\x1b(19U\x1b(s0p10h12v0s0b4099T") + '\0';
};

// Where the builder put each part, for tests that damage one.
struct PfmLayout {
  size_t extension = 0;
  size_t device = 0;
  size_t face = 0;
  size_t driverInfo = 0;
  size_t escape = 0;
};

inline std::string MakePfm(const PfmFields& f, PfmLayout* layout = nullptr) {
  PfmLayout at;
  const bool proportional = (f.pitchFamily & 1) && f.device != "PostScript";
  // A width table that runs backwards has no room: the block then stands where a fixed-pitch
  // font's would.
  const long behindTable = 121 + 2 * (long(f.lastChar) - long(f.firstChar));
  at.extension = proportional && behindTable >= 117 ? size_t(behindTable) : 117;
  std::string bytes(at.extension + 30, '\0');
  for (size_t i = 117; i < at.extension; ++i) bytes[i] = char(0x40 + i % 7);  // the width table
  Put16(bytes, 0, 0x100);
  Put16(bytes, 66, f.type);
  bytes[80] = char(f.italic);
  Put16(bytes, 83, f.weight);
  bytes[85] = char(f.charSet);
  Put16(bytes, 88, f.pixHeight);
  bytes[90] = char(f.pitchFamily);
  bytes[95] = char(f.firstChar);
  bytes[96] = char(f.lastChar);
  at.device = bytes.size();
  bytes += f.device + '\0';
  at.face = bytes.size();
  bytes += f.face + '\0';
  at.driverInfo = bytes.size();
  bytes += std::string(12, '\0');
  at.escape = bytes.size();
  bytes += f.escape;
  Put32(bytes, 101, uint32_t(at.device));
  Put32(bytes, 105, uint32_t(at.face));
  Put32(bytes, at.extension + 22, uint32_t(at.driverInfo));
  Put32(bytes, at.driverInfo + 8, uint32_t(at.escape));
  Put32(bytes, 2, uint32_t(bytes.size()));
  if (layout) *layout = at;
  return bytes;
}

// A cartridge with the title and the PFMs in order; the header's file size is the true one.
inline std::string MakePcm(const std::string& title, const std::vector<std::string>& pfms) {
  std::string bytes(16 + 512, '\0');
  bytes.replace(16, title.size(), title);
  Put32(bytes, 8, 16);
  Put32(bytes, 12, 16 + 512);
  for (const std::string& pfm : pfms) bytes += pfm;
  Put32(bytes, 4, uint32_t(bytes.size()));
  return bytes;
}

}  // namespace fontfiletest
