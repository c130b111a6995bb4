// The binary kind of virtual stream (raw little-endian values, no header) and the endian kind
// (a 9-byte header naming byte order and sizes, then binary values in that order).
#pragma once

#include "os/kit/rwvstream.h"

#include <streambuf>

enum class RWByteOrder : uint8_t { little = 0, big = 1 };

class RWbostream : public RWvostream {
 public:
  explicit RWbostream(std::streambuf* buffer);
  void putChar(char c) override;
  void putChars(const char* p, size_t n) override;
  void putUInt16(uint16_t v) override;
  void putInt16(int16_t v) override { putUInt16(static_cast<uint16_t>(v)); }
  void putInt32(int32_t v) override { putUInt32(static_cast<uint32_t>(v)); }
  void putUInt32(uint32_t v) override;
  void putFloat(float v) override;
  void putString(const char* p, size_t n) override;
  void putWString(const char16_t* p, size_t n) override;
  void flush() override;
  using RWvostream::putString;
  using RWvostream::putWString;

 protected:
  void write(const void* p, size_t n);
  std::streambuf* buffer_;
  RWByteOrder order_ = RWByteOrder::little;
};

class RWbistream : public RWvistream {
 public:
  explicit RWbistream(std::streambuf* buffer);
  char getChar() override;
  bool getChars(char* p, size_t n) override;
  uint16_t getUInt16() override;
  int16_t getInt16() override { return static_cast<int16_t>(getUInt16()); }
  int32_t getInt32() override { return static_cast<int32_t>(getUInt32()); }
  uint32_t getUInt32() override;
  float getFloat() override;
  std::string getString() override;
  std::u16string getWString() override;

 protected:
  bool read(void* p, size_t n);
  std::streambuf* buffer_;
  RWByteOrder order_ = RWByteOrder::little;
};

// The endian kind writes its header at construction.
class RWeostream : public RWbostream {
 public:
  explicit RWeostream(std::streambuf* buffer, RWByteOrder order = RWByteOrder::little);
};

// The endian kind reads and checks the header at construction; a missing or foreign header
// (other sizes, unknown byte order or format version) leaves the stream failed.
class RWeistream : public RWbistream {
 public:
  explicit RWeistream(std::streambuf* buffer);
  RWByteOrder byteOrder() const { return order_; }
};
