// The portable kind of virtual stream: numbers in decimal closed by a line feed, characters
// escaped, strings counted and quoted.
#pragma once

#include "os/kit/rwvstream.h"

#include <streambuf>

class RWpostream : public RWvostream {
 public:
  explicit RWpostream(std::streambuf* buffer);
  void putChar(char c) override;
  void putChars(const char* p, size_t n) override;
  void putUInt16(uint16_t v) override { putUnsigned(v); }
  void putInt16(int16_t v) override { putSigned(v); }
  void putInt32(int32_t v) override { putSigned(v); }
  void putUInt32(uint32_t v) override { putUnsigned(v); }
  void putFloat(float v) override;
  void putString(const char* p, size_t n) override;
  void putWString(const char16_t* p, size_t n) override;
  void flush() override;
  using RWvostream::putString;
  using RWvostream::putWString;

  // The escaped form of one character, as the portable kind writes it (1 to 4 bytes).
  static std::string escape(unsigned char c);

 private:
  void putUnsigned(uint32_t v);
  void putSigned(int32_t v);
  void write(const char* p, size_t n);
  std::streambuf* buffer_;
};

class RWpistream : public RWvistream {
 public:
  explicit RWpistream(std::streambuf* buffer);
  char getChar() override;
  uint16_t getUInt16() override;
  int16_t getInt16() override;
  int32_t getInt32() override;
  uint32_t getUInt32() override;
  float getFloat() override;
  std::string getString() override;
  std::u16string getWString() override;

 private:
  int next();
  int peek();
  void skipSpace();
  // Reads one escaped character without skipping white space first.
  bool getEscaped(char& c);
  // Reads an optionally signed decimal number closed by anything that is not a digit.
  bool getNumber(bool allowSign, long long& value);
  std::streambuf* buffer_;
};
