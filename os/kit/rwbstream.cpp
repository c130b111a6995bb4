// Binary and endian virtual streams.
#include "os/kit/rwbstream.h"

#include "os/kit/rwbyteorder.h"

#include <cstring>

namespace {

// These five bytes fill offsets 4 to 8 of the endian header. RWeistream compares all of them, so
// changing one makes it refuse streams written before the change.
const unsigned char kEndianSizes[5] = {2, 4, 4, 2, 4};

}  // namespace

// With a null buffer, the fail flag set here is what keeps write and flush from dereferencing it.
RWbostream::RWbostream(std::streambuf* buffer) : buffer_(buffer) {
  if (!buffer_) setFail();
}

void RWbostream::write(const void* p, size_t n) {
  if (fail() || n == 0) return;
  // A short write fails the stream, and later puts then send nothing. The part already taken by
  // the buffer is not withdrawn.
  std::streamsize written = buffer_->sputn(static_cast<const char*>(p), static_cast<std::streamsize>(n));
  if (written != static_cast<std::streamsize>(n)) setFail();
}

void RWbostream::putChar(char c) { write(&c, 1); }
void RWbostream::putChars(const char* p, size_t n) { write(p, n); }

void RWbostream::putUInt16(uint16_t v) {
  uint8_t b[2];
  if (order_ == RWByteOrder::big) {
    byteorder::StoreBig16(b, v);
  } else {
    byteorder::StoreLittle16(b, v);
  }
  write(b, 2);
}

void RWbostream::putUInt32(uint32_t v) {
  uint8_t b[4];
  if (order_ == RWByteOrder::big) {
    byteorder::StoreBig32(b, v);
  } else {
    byteorder::StoreLittle32(b, v);
  }
  write(b, 4);
}

void RWbostream::putFloat(float v) {
  uint32_t bits;
  // The bits go through putUInt32 so that they follow the stream's byte order: 1.0f is 0x3F800000,
  // stored little-endian as 00 00 80 3F.
  std::memcpy(&bits, &v, 4);
  putUInt32(bits);
}

void RWbostream::putString(const char* p, size_t n) {
  uint32_t length = static_cast<uint32_t>(n);
  // A length that does not fit 32 bits fails here, before any byte is written.
  if (length != n) {
    setFail();
    return;
  }
  // The length goes out twice because getString checks one copy against the other: "abc" takes 4 +
  // 4 + 3 = 11 bytes.
  putUInt32(length);
  putUInt32(length);
  write(p, n);
}

void RWbostream::putWString(const char16_t* p, size_t n) {
  uint32_t length = static_cast<uint32_t>(n);
  if (length != n) {
    setFail();
    return;
  }
  // The length counts UTF-16 units, not bytes, and is written once, unlike putString's.
  putUInt32(length);
  for (size_t i = 0; i < n; ++i) putUInt16(static_cast<uint16_t>(p[i]));
}

void RWbostream::flush() {
  if (!fail() && buffer_->pubsync() != 0) setFail();
}

RWbistream::RWbistream(std::streambuf* buffer) : buffer_(buffer) {
  if (!buffer_) setFail();
}

// Any failure zeroes the whole target, even if some bytes arrived, so the getters return zero.
// Only fail() tells that from a stored zero.
bool RWbistream::read(void* p, size_t n) {
  if (fail()) {
    std::memset(p, 0, n);
    return false;
  }
  std::streamsize got = buffer_->sgetn(static_cast<char*>(p), static_cast<std::streamsize>(n));
  if (got != static_cast<std::streamsize>(n)) {
    std::memset(p, 0, n);
    setFail();
    return false;
  }
  return true;
}

char RWbistream::getChar() {
  char c = 0;
  read(&c, 1);
  return c;
}

bool RWbistream::getChars(char* p, size_t n) { return n == 0 || read(p, n); }

uint16_t RWbistream::getUInt16() {
  uint8_t b[2];
  if (!read(b, 2)) return 0;
  return order_ == RWByteOrder::big ? byteorder::LoadBig16(b) : byteorder::LoadLittle16(b);
}

uint32_t RWbistream::getUInt32() {
  uint8_t b[4];
  if (!read(b, 4)) return 0;
  return order_ == RWByteOrder::big ? byteorder::LoadBig32(b) : byteorder::LoadLittle32(b);
}

float RWbistream::getFloat() {
  uint32_t bits = getUInt32();
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::string RWbistream::getString() {
  uint32_t length = getUInt32();
  uint32_t again = getUInt32();
  if (fail()) return std::string();
  if (length != again) {
    setFail();
    return std::string();
  }
  std::string s;
  size_t left = length;
  while (left > 0) {
    // The string grows a chunk at a time as bytes arrive, so a corrupt length near 4 GiB fails at
    // the end of the data instead of being allocated up front.
    size_t step = left < RW_READ_CHUNK ? left : RW_READ_CHUNK;
    size_t at = s.size();
    s.resize(at + step);
    if (!read(&s[at], step)) return std::string();
    left -= step;
  }
  return s;
}

std::u16string RWbistream::getWString() {
  uint32_t length = getUInt32();
  if (fail()) return std::u16string();
  std::u16string s;
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t code = getUInt16();
    if (fail()) return std::u16string();
    s.push_back(static_cast<char16_t>(code));
  }
  return s;
}

RWeostream::RWeostream(std::streambuf* buffer, RWByteOrder order) : RWbostream(buffer) {
  order_ = order;
  unsigned char header[9] = {'e', 's', 1, static_cast<unsigned char>(order), 0, 0, 0, 0, 0};
  std::memcpy(header + 4, kEndianSizes, 5);
  write(header, 9);
}

RWeistream::RWeistream(std::streambuf* buffer) : RWbistream(buffer) {
  unsigned char header[9];
  if (!read(header, 9)) return;
  // The order byte is checked to be 0 or 1 before it is cast below. A refused header leaves order_
  // at its little-endian default.
  if (header[0] != 'e' || header[1] != 's' || header[2] != 1 || header[3] > 1 ||
      std::memcmp(header + 4, kEndianSizes, 5) != 0) {
    setFail();
    return;
  }
  order_ = static_cast<RWByteOrder>(header[3]);
}
