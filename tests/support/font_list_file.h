// Builds font-list files for tests, laid out as the font-storage installer lays them out: the
// header, the offset table, then each record followed by its further symbol-set codes, its name
// and its select string.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Turns a list of plain entry descriptions into the bytes of a font-list file, with every number
// stored low byte first. Build grows one buffer record by record, filling in the offset table as
// each start becomes known. Table offsets count from the start of the file, while the name and
// select offsets count from their own record.
struct FontListEntrySpec {
  std::string name;
  std::string select;
  std::vector<uint16_t> codes;
  uint16_t typeface = 400;
  int16_t style = 0;
  uint8_t flags = 0;
  uint8_t format = 2;
  int16_t height = 0;
};

class FontListFileBuilder {
 public:
  typedef std::vector<unsigned char> Bytes;

  // Overwrites in place, so the buffer must already reach past the value.
  static void Put16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
  }
  static void Put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  }

  // The file, and where each record starts in it.
  static Bytes Build(uint32_t timeStamp, const std::vector<FontListEntrySpec>& entries,
                     std::vector<size_t>* recordOffsets = nullptr) {
    const size_t headerLength = 32 + 4 * entries.size();
    Bytes bytes(headerLength, 0);
    Put32(bytes, 4, static_cast<uint32_t>(headerLength));
    Put32(bytes, 8, timeStamp);
    Put32(bytes, 28, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const FontListEntrySpec& e = entries[i];
      const size_t at = bytes.size();
      // Appended without clearing, so a reused vector keeps its earlier offsets.
      if (recordOffsets) recordOffsets->push_back(at);
      Put32(bytes, 32 + 4 * i, static_cast<uint32_t>(at));
      // The first code sits inside the 28-byte record. With no codes, the unsigned subtraction
      // would wrap and put the name at 26.
      const size_t further = e.codes.empty() ? 0 : 2 * (e.codes.size() - 1);
      const size_t nameOffset = 28 + further;
      const size_t selectOffset = nameOffset + e.name.size() + 1;
      // Zero fill supplies both terminators. Three codes and the name "Arial" give name offset 32
      // and select offset 38.
      bytes.resize(at + selectOffset + e.select.size() + 1, 0);
      Put16(bytes, at + 4, static_cast<uint16_t>(e.name.size() + 1));
      Put32(bytes, at + 6, static_cast<uint32_t>(nameOffset));
      Put16(bytes, at + 10, static_cast<uint16_t>(e.select.size() + 1));
      Put32(bytes, at + 12, static_cast<uint32_t>(selectOffset));
      Put16(bytes, at + 16, e.typeface);
      Put16(bytes, at + 18, static_cast<uint16_t>(e.style));
      bytes[at + 20] = e.flags;
      bytes[at + 21] = e.format;
      Put16(bytes, at + 22, static_cast<uint16_t>(e.height));
      Put16(bytes, at + 24, static_cast<uint16_t>(e.codes.size()));
      // Codes land at 26, 28, 30 and so on.
      for (size_t k = 0; k < e.codes.size(); ++k) Put16(bytes, at + (k == 0 ? 26 : 28 + 2 * (k - 1)), e.codes[k]);
      std::copy(e.name.begin(), e.name.end(), bytes.begin() + at + nameOffset);
      std::copy(e.select.begin(), e.select.end(), bytes.begin() + at + selectOffset);
    }
    return bytes;
  }
};
