// The PCL XL stream library: creation, flushing and destruction of a stream, error codes and
// their texts, the validity tables, the stream header and the operator and attribute writers.
#include "engine/pclxl/xl_stream.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/pclxl/xl_put.h"

namespace {

// Opens, flushes and closes streams by way of the page-description stream beneath, and writes the
// parts that give the output its structure: the header line, operator tags and attribute ids. Two
// 256-entry tables, built from lists of inclusive ranges such as this one, decide which tags and
// ids may go out. The operator and attribute writers look a value up before they put a byte, and a
// refused value leaves an error code in the stream instead of output.
struct Range {
  uint8_t first;
  uint8_t last;
};

// Entries outside the ranges stay 0, which is why 0 can mean invalid. The range 0x41 to 0x44 fills
// four entries with their own index, while 0x45, in no range, stays 0.
template <size_t N>
constexpr std::array<uint8_t, 256> MakeTable(const Range (&ranges)[N]) {
  std::array<uint8_t, 256> table{};
  for (const Range& range : ranges) {
    // The counter is wider than a byte so that a range ending at 255 would still end the loop.
    for (unsigned v = range.first; v <= range.last; ++v) table[v] = static_cast<uint8_t>(v);
  }
  return table;
}

constexpr Range kOperatorRanges[] = {{0x41, 0x44}, {0x46, 0x4C}, {0x4F, 0x56}, {0x5B, 0x82}, {0x84, 0x86},
                                     {0x91, 0x91}, {0x93, 0x93}, {0x95, 0x99}, {0x9B, 0x9B}, {0x9D, 0xA3},
                                     {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF}};
constexpr Range kAttributeRanges[] = {{1, 28},    {33, 45},   {47, 54},   {65, 84},   {97, 105},  {107, 115},
                                      {129, 130}, {134, 134}, {136, 140}, {143, 143}, {145, 173}, {175, 177}};

// The binding literal and the comment keyword of the stream header.
constexpr char kHeaderBinding[] = ") QX-PCL XL";
constexpr char kHeaderComment[] = ";Comment";

// The length is given by the caller, so no terminating zero is looked for or written.
void PutText(XLStream* stream, const char* text, size_t length) {
  xlput::PutElements<xlput::Byte>(stream, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length));
}

}  // namespace

const char kXLLibraryIdentification[] = "PCL XL Stream Creator Library.  Revision: 4.0 ";

const std::array<uint8_t, 256> kXLOperatorTable = MakeTable(kOperatorRanges);
const std::array<uint8_t, 256> kXLAttributeTable = MakeTable(kAttributeRanges);

XLStream* XLCreateStream(int32_t size, XLFlushCallback* callback, void* argument) {
  return PdlCreateStream(size, callback, argument);
}

uint32_t XLDestroyStream(XLStream* stream) { return static_cast<uint32_t>(PdlDestroyStream(stream)); }

void XLFlushStream(XLStream* stream) {
  if (!stream->flushCallback) return;
  PdlFlushStream(stream);
}

// The texts are string literals: the caller must not free or change them.
const char* XLErrorText(int32_t code) {
  switch (code) {
    case kXLNoError:
      return "XL Library: No Errors Detected";
    case kXLInitializationFailed:
      return "XL Library: Initialization Failed";
    case kXLOperatorUndefined:
      return "XL Library: Operator Number Undefined";
    case kXLOutOfMemory:
      return "XL Library: Out of Memory";
    case kXLZeroBufferSize:
      return "XL Library: A Stream Buffer Size of Zero Was Requested";
    case kXLBufferOverflowed:
      return "XL Library: Stream Output Buffer Overflowed";
    case kXLFlushFailed:
      return "XL Library: Attempt to Flush Output Buffer Failed";
    default:
      return "XL Library: Number of Error Reported is Undefined";
  }
}

void XLWriteStreamHeader(XLStream* stream, uint16_t protocolClass, uint16_t protocolRevision, const char* comment,
                         uint16_t commentLength) {
  char level[16];
  // The longest result, ";65535;65535", has 12 characters and fits the 16 bytes with its
  // terminator, so the returned length is exactly what was stored.
  int length = std::snprintf(level, sizeof level, ";%u;%u", unsigned{protocolClass}, unsigned{protocolRevision});
  // The array size includes the terminating zero, which must not reach the stream.
  PutText(stream, kHeaderBinding, sizeof kHeaderBinding - 1);
  PutText(stream, level, static_cast<size_t>(length));
  PutText(stream, kHeaderComment, sizeof kHeaderComment - 1);
  // Without a comment the header still carries the keyword, followed directly by the line feed.
  if (comment) PutText(stream, comment, commentLength);
  xlput::PutByte(stream, 0x0A);
}

void XLWriteOperator(XLStream* stream, uint32_t tag) {
  // The range test comes first because the table has only 256 entries. Tag 0x41 passes, 0x45 finds
  // a 0 and is refused.
  if (tag >= 256 || kXLOperatorTable[tag] == 0) {
    xlput::RecordError(stream, kXLOperatorUndefined);
    return;
  }
  xlput::PutByte(stream, static_cast<uint8_t>(tag));
}

void XLWriteAttribute(XLStream* stream, uint32_t id) {
  // The check precedes the prefix, so a refused id such as 46 leaves no lone prefix byte behind.
  if (id >= 256 || kXLAttributeTable[id] == 0) {
    xlput::RecordError(stream, kXLAttributeUndefined);
    return;
  }
  xlput::PutByte(stream, kXLAttributePrefix);
  xlput::PutByte(stream, static_cast<uint8_t>(id));
}

uint16_t XLStringLength(const char* text) {
  size_t length = std::strlen(text);
  // Clamping before the cast matters: a length of 70000 would otherwise wrap to 4464. The text
  // must not be null, since strlen reads it.
  return static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}
