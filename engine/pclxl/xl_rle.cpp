// Run-length encoding of rows into a PCL XL stream.
#include "engine/pclxl/xl_rle.h"

namespace {

constexpr uint32_t kLongestRun = 127;
constexpr uint32_t kRowMultiple = 4;

// Walks the row's runs in order: literal(first, count), repeat(byte, count), then the padding
// as repeat(0, n) or, for a single byte, literal of one zero.
template <class Visitor>
void walkRuns(const uint8_t* data, uint32_t length, Visitor& visit) {
  uint32_t at = 0;
  while (at < length) {
    uint32_t same = 1;
    while (at + same < length && same < kLongestRun && data[at + same] == data[at]) ++same;
    if (same >= 2) {
      visit.Repeat(data[at], same);
      at += same;
      continue;
    }
    // A literal run stops before two equal bytes, which start the next repeat run.
    uint32_t count = 1;
    while (at + count < length && count < kLongestRun &&
           !(at + count + 1 < length && data[at + count] == data[at + count + 1]))
      ++count;
    visit.Literal(data + at, count);
    at += count;
  }
  const uint32_t padding = (kRowMultiple - length % kRowMultiple) % kRowMultiple;
  static const uint8_t kZero = 0;
  if (padding == 1) visit.Literal(&kZero, 1);
  if (padding > 1) visit.Repeat(0, padding);
}

struct SizeCounter {
  void Literal(const uint8_t*, uint32_t count) { size += count + 1; }
  void Repeat(uint8_t, uint32_t) { size += 2; }
  uint32_t size = 0;
};

struct StreamWriter {
  void Literal(const uint8_t* bytes, uint32_t count) {
    XLWriteRawUByte(stream, uint8_t(count - 1));
    XLWriteRawBytes(stream, bytes, count);
  }
  void Repeat(uint8_t byte, uint32_t count) {
    XLWriteRawUByte(stream, uint8_t(1 - int32_t(count)));
    XLWriteRawUByte(stream, byte);
  }
  XLStream* stream;
};

}  // namespace

void XLRLESize(const uint8_t* data, uint32_t length, uint32_t* size) {
  SizeCounter counter;
  if (data || length == 0) walkRuns(data, length, counter);
  if (size) *size = counter.size;
}

// The size is worked out before anything is written, so a row that does not fit leaves no part
// of itself in the stream.
void XLEncodeRLE(XLStream* stream, uint32_t limit, const uint8_t* data, uint32_t length, uint32_t* written) {
  uint32_t size = 0;
  XLRLESize(data, length, &size);
  if (!stream || (length != 0 && !data) || (limit != 0 && size >= limit)) {
    if (written) *written = 0;
    return;
  }
  StreamWriter writer{stream};
  walkRuns(data, length, writer);
  if (written) *written = size;
}
