// What DrvDeviceCapabilities answers: the capability indices, the paper list the instance keeps
// between queries and the private record through which outside programs find the driver family
// and its help file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capabilities {

constexpr uint16_t kFields = 1;
constexpr uint16_t kPapers = 2;
constexpr uint16_t kPaperSize = 3;
constexpr uint16_t kMinExtent = 4;
constexpr uint16_t kMaxExtent = 5;
constexpr uint16_t kBins = 6;
constexpr uint16_t kDuplex = 7;
constexpr uint16_t kSize = 8;
constexpr uint16_t kExtra = 9;
constexpr uint16_t kVersion = 10;
constexpr uint16_t kDriver = 11;
constexpr uint16_t kBinNames = 12;
constexpr uint16_t kEnumResolutions = 13;
constexpr uint16_t kFileDependencies = 14;
constexpr uint16_t kTrueType = 15;
constexpr uint16_t kPaperNames = 16;
constexpr uint16_t kOrientation = 17;
constexpr uint16_t kCopies = 18;
constexpr uint16_t kCollate = 22;
constexpr uint16_t kPersonality = 25;
constexpr uint16_t kPrintRate = 26;
constexpr uint16_t kPrintRateUnit = 27;
constexpr uint16_t kPrinterMemory = 28;
constexpr uint16_t kMediaReady = 29;
constexpr uint16_t kStaple = 30;
constexpr uint16_t kPrintRatePpm = 31;
constexpr uint16_t kColorDevice = 32;
constexpr uint16_t kNup = 33;
constexpr uint16_t kPrivateRecord = 22609;

constexpr uint32_t kError = 0xFFFFFFFF;  // GDI_ERROR

// Wide characters per entry of the outputs that hold names.
constexpr size_t kPaperNameUnits = 64;
constexpr size_t kBinNameUnits = 24;
constexpr size_t kPersonalityUnits = 32;

constexpr uint16_t kCustomPaperNumber = 256;  // DMPAPER_USER, always the list's last entry
constexpr uint16_t kFormSourceBin = 15;       // DMBIN_FORMSOURCE
constexpr uint16_t kCustomSizeString = 10120;

// The private record: a code, then three NUL-terminated narrow strings in 512-byte fields.
constexpr uint32_t kPrivateRecordSize = 1538;
constexpr uint16_t kPrivateRecordCode = 22610;
constexpr size_t kPrivateFamilyAt = 2;
constexpr size_t kPrivateHelpFileAt = 514;
constexpr size_t kPrivateHelpMacroAt = 1026;
constexpr size_t kPrivateFieldSize = 512;

}  // namespace capabilities

// The usable forms of the printer and the custom size after them, in the shapes the paper
// indices hand out: names of 64 wide characters each (not terminated when a name fills its
// field), paper numbers (form number, 256 for the custom size) and sizes in tenths of a
// millimetre.
struct GPaperList {
  std::vector<char16_t> names;
  std::vector<uint16_t> numbers;
  std::vector<int32_t> sizes;  // width, length per entry

  size_t Count() const { return numbers.size(); }
  void Clear() {
    names.clear();
    numbers.clear();
    sizes.clear();
  }
};
