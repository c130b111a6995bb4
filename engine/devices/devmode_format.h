// The DEVMODE this driver hands out: the published 220-byte public part followed by the
// driver's private part, 1172 bytes, little-endian.  Offsets are from the buffer's start.
#pragma once

#include "os/kit/rwbyteorder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace devmode {

// Equal to kPublicSize plus kDriverExtra, 220 + 952. The sizes and offsets below are separate
// literals, so a change to one must be carried through the others by hand.
constexpr size_t kTotalSize = 1172;
constexpr size_t kPublicSize = 220;
constexpr size_t kPrivateHeaderSize = 46;
// Two 16-bit fields at 266 and 268 and then the blob: 4 + 902 bytes.
constexpr size_t kPrivateVariableSize = 906;
constexpr size_t kDriverExtra = kPrivateHeaderSize + kPrivateVariableSize;  // 952
// The blob starts at 270, so 270 + 902 ends exactly at kTotalSize.
constexpr size_t kBlobCapacity = 902;
constexpr size_t kSettingsRoom = 4096;  // the uncompressed settings stream
constexpr uint16_t kDriverVersion = 24;
constexpr uint16_t kPrivateVersion = 4;
constexpr uint16_t kPrivateConstant = 50;
// The major version is in the high byte and the minor in the low one, so 0x30A is 3.10. Validate
// refuses anything lower.
constexpr uint16_t kOldestSpecVersion = 0x30A;
// Counted in 16-bit units, so a name takes 64 bytes: the device name fills 0 to 63 and the form
// name 102 to 165.
constexpr size_t kNameUnits = 32;
constexpr size_t kNarrowNameBytes = 32;

// Public fields.
constexpr size_t kDeviceName = 0;
constexpr size_t kSpecVersion = 64;
constexpr size_t kDriverVersionAt = 66;
constexpr size_t kSize = 68;
constexpr size_t kDriverExtraAt = 70;
constexpr size_t kFields = 72;
constexpr size_t kOrientation = 76;
constexpr size_t kPaperSize = 78;
// Length comes before width, here and in the dmFields bits.
constexpr size_t kPaperLength = 80;
constexpr size_t kPaperWidth = 82;
constexpr size_t kScale = 84;
constexpr size_t kCopies = 86;
constexpr size_t kDefaultSource = 88;
constexpr size_t kPrintQuality = 90;
constexpr size_t kColor = 92;
constexpr size_t kDuplex = 94;
constexpr size_t kYResolution = 96;
constexpr size_t kTTOption = 98;
constexpr size_t kCollate = 100;
constexpr size_t kFormName = 102;
constexpr size_t kLogPixels = 166;
// Thirteen 32-bit fields run from here to 216, and the last ends at 220, where the private part
// begins.
constexpr size_t kBitsPerPel = 168;  // first of the 32-bit fields
constexpr size_t kICMMethod = 188;
constexpr size_t kICMIntent = 192;
constexpr size_t kPanningHeight = 216;  // last of the 32-bit fields

// Private fields.
constexpr size_t kPrivateTotal = 220;
constexpr size_t kPrivateHeader = 222;
constexpr size_t kNarrowName = 224;
constexpr size_t kAppFlags = 256;
constexpr size_t kTimeZoneBias = 260;
constexpr size_t kPrivateVersionAt = 262;
constexpr size_t kPrivateConstantAt = 264;
constexpr size_t kBlobLength = 266;
constexpr size_t kBlobCapacityAt = 268;
constexpr size_t kBlob = 270;

// dmFields bits.
constexpr uint32_t kOrientationBit = 0x1;
constexpr uint32_t kPaperSizeBit = 0x2;
constexpr uint32_t kPaperLengthBit = 0x4;
constexpr uint32_t kPaperWidthBit = 0x8;
constexpr uint32_t kCopiesBit = 0x100;
constexpr uint32_t kDefaultSourceBit = 0x200;
constexpr uint32_t kPrintQualityBit = 0x400;
constexpr uint32_t kColorBit = 0x800;
constexpr uint32_t kDuplexBit = 0x1000;
constexpr uint32_t kYResolutionBit = 0x2000;
constexpr uint32_t kCollateBit = 0x8000;
constexpr uint32_t kFormNameBit = 0x10000;
constexpr uint32_t kICMMethodBit = 0x00800000;
constexpr uint32_t kICMIntentBit = 0x01000000;

constexpr int16_t kFormSource = 15;  // dmDefaultSource: the tray follows the form
// The one paper code with which the width and length fields are written or read.
constexpr int32_t kCustomMedia = 0x4000;

inline uint16_t GetLittle16(const uint8_t* b, size_t at) { return byteorder::LoadLittle16(b + at); }
// Keeps the sign that some fields need: the bytes FC FF read as -4, a print quality rather than a
// dpi.
inline int16_t GetLittleS16(const uint8_t* b, size_t at) { return static_cast<int16_t>(GetLittle16(b, at)); }
inline uint32_t GetLittle32(const uint8_t* b, size_t at) { return byteorder::LoadLittle32(b + at); }
// Only the low 16 bits are stored, so a negative int16_t widened to uint32_t comes back unchanged
// through GetLittleS16.
inline void PutLittle16(uint8_t* b, size_t at, uint32_t v) {
  byteorder::StoreLittle16(b + at, static_cast<uint16_t>(v));
}
inline void PutLittle32(uint8_t* b, size_t at, uint32_t v) { byteorder::StoreLittle32(b + at, v); }

}  // namespace devmode
