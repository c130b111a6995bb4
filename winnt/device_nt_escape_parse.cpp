// Reading and answering the escape buffers.
#include "winnt/device_nt_escape.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/escape_record.h"
#include "os/kit/rwbyteorder.h"

#include <cstring>

namespace {

// The device query answers that do not depend on the device.
constexpr uint32_t kQueryAllMedia = 0xFFFF;
constexpr uint32_t kQueryVersionPair = 0x80008;
constexpr uint32_t kQueryPostScriptLevel = 3;
constexpr uint32_t kQueryPostScriptFull = 15;

}  // namespace

bool ReadEscapeWord16(const void* in, uint32_t cjIn, uint16_t* value) {
  return in && byteorder::ReadLittle16(static_cast<const uint8_t*>(in), cjIn, 0, value);
}

bool ReadEscapeWord32(const void* in, uint32_t cjIn, uint32_t* value) {
  return in && byteorder::ReadLittle32(static_cast<const uint8_t*>(in), cjIn, 0, value);
}

void WriteEscapeWord32(uint32_t value, void* out) {
  byteorder::StoreLittle32(static_cast<uint8_t*>(out), value);
}

int32_t NameEscapeKey(uint32_t code) {
  switch (code) {
    case kEscapeDomainName:
      return keys::document::kDomainName;
    case kEscapeComputerName:
      return keys::document::kComputerName;
    case kEscapeUserName:
      return keys::document::kUserName;
    default:
      return 0;
  }
}

uint32_t NameEscapeCap(uint32_t code) {
  switch (code) {
    case kEscapeDomainName:
      return kDomainNameCap;
    case kEscapeComputerName:
      return kComputerNameCap;
    case kEscapeUserName:
      return kUserNameCap;
    default:
      return 0;
  }
}

RWCString EscapeName(const void* in, uint32_t cjIn, uint32_t cap) {
  if (!in || cjIn == 0) return RWCString();
  const char* text = static_cast<const char*>(in);
  // The sender's size is length + 1; a name without its NUL inside that size is cut there
  // rather than read past the buffer.  Only the first cap bytes are ever looked at.
  const uint32_t looked = cjIn < cap ? cjIn : cap;
  const void* end = std::memchr(text, '\0', looked);
  size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : looked;
  return RWCString(std::string(text, length));
}

GEscapeBytes PassThroughBytes(const void* in, uint32_t cjIn) {
  GEscapeBytes bytes;
  if (!in || cjIn <= 2) return bytes;
  bytes.data = static_cast<const uint8_t*>(in) + 2;
  bytes.length = cjIn - 2;
  return bytes;
}

bool ParseWatermarkEscape(const void* in, uint32_t cjIn, uint32_t* on, uint32_t* color) {
  GPrivateEscapeRecord record;
  if (!DecodePrivateRecord(in, cjIn, &record) || record.marker != kWatermarkRecordMarker) return false;
  *on = record.value;
  *color = record.extra;
  return true;
}

bool IsManualDuplexFirstHalfRequest(const void* in, uint32_t cjIn) {
  if (!in) return true;
  GPrivateEscapeRecord record;
  return DecodePrivateRecord(in, cjIn, &record) && record.value == kManualDuplexFirstHalfDone;
}

bool ParseCopyCountEscape(const void* in, uint32_t cjIn, const void* out, uint32_t cjOut, int16_t* requested) {
  uint16_t word = 0;
  if (!out || cjIn != 4 || cjOut != 4 || !ReadEscapeWord16(in, cjIn, &word)) return false;
  *requested = static_cast<int16_t>(word);
  return true;
}

void WriteCopyCountAnswer(int16_t count, void* out) {
  WriteEscapeWord32(static_cast<uint32_t>(static_cast<int32_t>(count)), out);
}

uint32_t WriteTechnologyAnswer(const RWCString& technology, void* out, uint32_t cjOut) {
  const size_t length = technology.length();
  if (!out || length + 1 > cjOut) return static_cast<uint32_t>(length);
  std::memcpy(out, technology.data(), length);
  static_cast<char*>(out)[length] = '\0';
  return 1;
}

namespace {

GDeviceQueryAnswer Answered(uint32_t word) { return GDeviceQueryAnswer{1, true, word}; }

uint32_t MediaAnswer(const GDeviceQueryFacts& facts) {
  if (!facts.hasCapabilities || !facts.hasMediaBits) return kQueryAllMedia;
  uint32_t answer = 0;
  for (int bit = 0; bit < 16; ++bit) {
    if (facts.mediaBits & (1u << bit)) answer |= 1u << (bit + 1);
  }
  return answer;
}

uint32_t PostScriptAnswer(const GDeviceQueryFacts& facts) {
  if (!facts.hasCapabilities || !facts.isPostScript || !facts.postScriptFlag1) return 0;
  return facts.postScriptFlag2 ? kQueryPostScriptFull : kQueryPostScriptLevel;
}

}  // namespace

GDeviceQueryAnswer DeviceQueryAnswer(uint16_t number, const GDeviceQueryFacts& facts) {
  switch (number) {
    case 1:
      return Answered(MediaAnswer(facts));
    case 2:
      return Answered(kQueryVersionPair);
    case 3:
      return Answered(PostScriptAnswer(facts));
    case 4:
      return Answered(kQueryAllMedia);
    case 5:
      return Answered(1);
    case 6:
      return GDeviceQueryAnswer{0, false, 0};
    case 7:
      return Answered(7);
    default:
      return GDeviceQueryAnswer{0, true, 0};
  }
}

GEscapeSupportKind ClassifyEscapeQuery(uint32_t code) {
  switch (code & 0xFFFF) {
    case kEscapeQuerySupport:
    case kEscapeGetTechnology:
    case kEscapeDeviceQuery:
    case kEscapePclXlPassThrough:
      return GEscapeSupportKind::kSupported;
    case kEscapeSetCopyCount:
      return GEscapeSupportKind::kCopyCount;
    case kEscapePassThrough:
      return GEscapeSupportKind::kPassThrough;
    default:
      return GEscapeSupportKind::kPrivate;
  }
}

bool PageFlagsRefusePassThrough(uint32_t pageFlags, bool isPostScript) {
  return !isPostScript && (pageFlags & 0x6) != 0;
}
