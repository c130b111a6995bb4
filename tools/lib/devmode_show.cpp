// A DEVMODE in words: public fields, private header and the settings tree of the blob.
#include "tools/lib/devmode_show.h"

#include "engine/devices/devmode_format.h"
#include "engine/services/zlib_codec.h"
#include "tools/lib/object_dump.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

using namespace devmode;

namespace {

struct FieldRow {
  const char* name;
  size_t offset;
  uint32_t bit;  // 0: always shown
};

// The published 16-bit fields with their dmFields bits.
const FieldRow kShortFields[] = {
    {"dmOrientation", kOrientation, kOrientationBit},
    {"dmPaperSize", kPaperSize, kPaperSizeBit},
    {"dmPaperLength", kPaperLength, kPaperLengthBit},
    {"dmPaperWidth", kPaperWidth, kPaperWidthBit},
    {"dmScale", kScale, 0x10},
    {"dmCopies", kCopies, kCopiesBit},
    {"dmDefaultSource", kDefaultSource, kDefaultSourceBit},
    {"dmPrintQuality", kPrintQuality, kPrintQualityBit},
    {"dmColor", kColor, kColorBit},
    {"dmDuplex", kDuplex, kDuplexBit},
    {"dmYResolution", kYResolution, kYResolutionBit},
    {"dmTTOption", kTTOption, 0x4000},
    {"dmCollate", kCollate, kCollateBit},
};

std::string WideText(const uint8_t* b, size_t at) {
  std::string text;
  for (size_t i = 0; i < kNameUnits; ++i) {
    uint16_t unit = GetLittle16(b, at + 2 * i);
    if (unit == 0) break;
    if (unit >= 0x20 && unit < 0x7F) {
      text += char(unit);
    } else {
      std::ostringstream escaped;
      escaped << "\\u" << std::hex << std::setw(4) << std::setfill('0') << unit;
      text += escaped.str();
    }
  }
  return text;
}

std::string NarrowText(const uint8_t* b, size_t at) {
  std::string text;
  for (size_t i = 0; i < kNarrowNameBytes && b[at + i]; ++i) {
    uint8_t c = b[at + i];
    text += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string("?");
  }
  return text;
}

// The DEVMODE versions and sizes Windows writes: 0x30A (Windows 3.1) to 0x401 (Windows 2000);
// the public part grew from 148 to 220 bytes over them.
constexpr uint16_t kNewestSpecVersion = 0x401;
constexpr size_t kSmallestPublicSize = 148;
// dmDeviceName to dmFields: what every DEVMODE has.
constexpr size_t kHeaderEnd = kFields + 4;

std::string Hex(unsigned value) {
  std::ostringstream text;
  text << std::hex << value;
  return text.str();
}

// The settings tree's lines as the dump printed them, each value followed by the names that
// choose it.  A line's depth is its indent (two spaces a level) and its key follows " key ".
void NameSettings(const std::string& tree, SettingNamer namer, std::ostream& out) {
  std::istringstream lines(tree);
  std::vector<int32_t> keys;
  for (std::string line; std::getline(lines, line);) {
    const size_t depth = line.find_first_not_of(' ') / 2;
    const size_t at = line.find(" key ");
    if (at == std::string::npos || depth > keys.size()) {
      out << line << '\n';
      continue;
    }
    keys.resize(depth);
    keys.push_back(static_cast<int32_t>(std::strtol(line.c_str() + at + 5, nullptr, 10)));
    out << line;
    // A value below the root: the names of trvsettings that choose it.
    if (depth > 0 && line.find(": = ", at) != std::string::npos) {
      const std::vector<int32_t> path(keys.begin() + 1, keys.end());
      std::string text;
      for (int32_t key : path) text += (text.empty() ? "" : "/") + std::to_string(key);
      const std::string name = namer(path);
      out << "  [" << (name.empty() ? text : name + ", " + text) << "]";
    }
    out << '\n';
  }
}

}  // namespace

bool DescribeDevMode(const std::vector<uint8_t>& bytes, std::ostream& out, std::string& error, SettingNamer namer) {
  // The header up to dmFields tells how long the public part is; an older DEVMODE's is shorter
  // than 220 bytes and ends the file.
  if (bytes.size() < kHeaderEnd) {
    error = "too short for a DEVMODE: " + std::to_string(bytes.size()) + " bytes, its header has " +
            std::to_string(kHeaderEnd);
    return false;
  }
  // Fields past the file's end read as 0; only those the public part holds are printed.
  std::vector<uint8_t> image(bytes);
  if (image.size() < kPublicSize) image.resize(kPublicSize, 0);
  const uint8_t* b = image.data();
  // Any file of 220 bytes or more would otherwise print as a DEVMODE: its header must read as
  // one (a specification version Windows writes and a public part of a DEVMODE's size) before
  // anything is printed.  A private part cut short is named below.
  const uint16_t spec = GetLittle16(b, kSpecVersion);
  const size_t publicSize = GetLittle16(b, kSize);
  if (spec < kOldestSpecVersion || spec > kNewestSpecVersion) {
    error = "not a DEVMODE: its specification version 0x" + Hex(spec) + " is none of 0x" + Hex(kOldestSpecVersion) +
            " to 0x" + Hex(kNewestSpecVersion);
    return false;
  }
  if (publicSize < kSmallestPublicSize || publicSize > kPublicSize) {
    error = "not a DEVMODE: its header declares a public part of " + std::to_string(publicSize) + " bytes, not " +
            std::to_string(kSmallestPublicSize) + " to " + std::to_string(kPublicSize);
    return false;
  }
  if (bytes.size() < publicSize) {
    error = "the public part is cut: the DEVMODE declares " + std::to_string(publicSize) + " bytes, the file has " +
            std::to_string(bytes.size());
    return false;
  }
  const uint32_t fields = GetLittle32(b, kFields);
  out << "dmDeviceName \"" << WideText(b, kDeviceName) << "\"\n";
  out << "dmSpecVersion 0x" << std::hex << GetLittle16(b, kSpecVersion) << std::dec << "  dmDriverVersion "
      << GetLittle16(b, kDriverVersionAt) << "  dmSize " << GetLittle16(b, kSize) << "  dmDriverExtra "
      << GetLittle16(b, kDriverExtraAt) << "\n";
  out << "dmFields 0x" << std::hex << std::setw(8) << std::setfill('0') << fields << std::dec << std::setfill(' ')
      << "\n";
  for (const FieldRow& row : kShortFields) {
    if (row.offset + 2 > publicSize) {
      out << row.name << " (not in this DEVMODE)\n";
      continue;
    }
    out << row.name << " " << GetLittleS16(b, row.offset);
    if (row.bit && !(fields & row.bit)) out << " (not set)";
    out << "\n";
  }
  if (kFormName + 2 * kNameUnits > publicSize) {
    out << "dmFormName (not in this DEVMODE)\n";
  } else {
    out << "dmFormName \"" << WideText(b, kFormName) << "\"";
    if (!(fields & kFormNameBit)) out << " (not set)";
    out << "\n";
  }

  const size_t declared = size_t(GetLittle16(b, kSize)) + GetLittle16(b, kDriverExtraAt);
  if (GetLittle16(b, kSize) != kPublicSize || GetLittle16(b, kDriverExtraAt) < kPrivateHeaderSize) {
    out << "no private part\n";
    return true;
  }
  if (bytes.size() < declared || declared < kTotalSize) {
    error = "the private part is cut: the DEVMODE declares " + std::to_string(declared) + " bytes, the file has " +
            std::to_string(bytes.size()) + " and this driver's part needs " + std::to_string(kTotalSize);
    return false;
  }
  out << "driver \"" << NarrowText(b, kNarrowName) << "\"  private version " << GetLittle16(b, kPrivateVersionAt)
      << "  application flags 0x" << std::hex << GetLittle32(b, kAppFlags) << std::dec << "  time-zone bias "
      << GetLittleS16(b, kTimeZoneBias) << "\n";
  const size_t length = GetLittle16(b, kBlobLength);
  const size_t capacity = GetLittle16(b, kBlobCapacityAt);
  out << "settings blob " << length << " of " << capacity << " bytes\n";
  if (capacity == 0 || length == 0 || b[kBlob] == 0) return true;
  if (length > kBlobCapacity || capacity > kBlobCapacity) {
    error = "the settings blob claims " + std::to_string(length) + " bytes in a room of " + std::to_string(capacity) +
            "; the DEVMODE has room for " + std::to_string(kBlobCapacity);
    return false;
  }
  std::vector<uint8_t> settings(kSettingsRoom);
  size_t written = 0;
  GZlibCodec codec;
  if (!codec.Uncompress(b + kBlob, length, settings.data(), settings.size(), written)) {
    error = "the settings blob is not a complete zlib stream of at most " + std::to_string(kSettingsRoom) + " bytes";
    return false;
  }
  settings.resize(written);
  std::string dumpError;
  std::ostringstream tree;
  if (!DumpObjectStream(settings, namer ? tree : out, dumpError)) {
    error = "the settings in the blob: " + dumpError;
    return false;
  }
  if (namer) NameSettings(tree.str(), namer, out);
  return true;
}
