// Virtual streams of the collection kit: typed values in and out, in one of three encodings.
#pragma once

#include "os/kit/rwdefs.h"

#include <memory>
#include <string>

class RWCollectable;
struct RWSaveTable;
struct RWRestoreTable;

// Good/failed state shared by every stream; a short read or write, or a framing error, sets
// the failed state, and nothing clears it but clear().
class RWvios {
 public:
  virtual ~RWvios();
  bool good() const { return !failed_; }
  bool fail() const { return failed_; }
  void setFail() { failed_ = true; }
  void clear() { failed_ = false; }

  // Numbering tables of the polymorphic save or restore that is running on this stream: made
  // by the outermost call and shared by the nested ones.
  RWSaveTable* saveTable = nullptr;
  RWRestoreTable* restoreTable = nullptr;

 private:
  bool failed_ = false;
};

class RWvostream : public virtual RWvios {
 public:
  virtual void putChar(char c) = 0;
  // A run of bytes written as characters (byte buffers).
  virtual void putChars(const char* p, size_t n);
  virtual void putUInt16(uint16_t v) = 0;
  virtual void putInt16(int16_t v) = 0;
  virtual void putInt32(int32_t v) = 0;
  virtual void putUInt32(uint32_t v) = 0;
  virtual void putFloat(float v) = 0;
  virtual void putString(const char* p, size_t n) = 0;
  virtual void putWString(const char16_t* p, size_t n) = 0;
  virtual void flush() {}

  void putString(const std::string& s) { putString(s.data(), s.size()); }
  void putWString(const std::u16string& s) { putWString(s.data(), s.size()); }
  RWvostream& operator<<(char c) {
    putChar(c);
    return *this;
  }
  RWvostream& operator<<(uint8_t v) {
    putChar(static_cast<char>(v));
    return *this;
  }
  RWvostream& operator<<(int16_t v) {
    putInt16(v);
    return *this;
  }
  RWvostream& operator<<(uint16_t v) {
    putUInt16(v);
    return *this;
  }
  RWvostream& operator<<(int32_t v) {
    putInt32(v);
    return *this;
  }
  RWvostream& operator<<(uint32_t v) {
    putUInt32(v);
    return *this;
  }
  RWvostream& operator<<(float v) {
    putFloat(v);
    return *this;
  }
};

class RWvistream : public virtual RWvios {
 public:
  // Each get answers 0 (or the empty string) and sets the failed state when the value is not
  // there; once failed, every further get answers 0 too.
  virtual char getChar() = 0;
  virtual bool getChars(char* p, size_t n);
  virtual uint16_t getUInt16() = 0;
  virtual int16_t getInt16() = 0;
  virtual int32_t getInt32() = 0;
  virtual uint32_t getUInt32() = 0;
  virtual float getFloat() = 0;
  virtual std::string getString() = 0;
  virtual std::u16string getWString() = 0;

  RWvistream& operator>>(char& c) {
    c = getChar();
    return *this;
  }
  RWvistream& operator>>(uint8_t& v) {
    v = static_cast<uint8_t>(getChar());
    return *this;
  }
  RWvistream& operator>>(int16_t& v) {
    v = getInt16();
    return *this;
  }
  RWvistream& operator>>(uint16_t& v) {
    v = getUInt16();
    return *this;
  }
  RWvistream& operator>>(int32_t& v) {
    v = getInt32();
    return *this;
  }
  RWvistream& operator>>(uint32_t& v) {
    v = getUInt32();
    return *this;
  }
  RWvistream& operator>>(float& v) {
    v = getFloat();
    return *this;
  }
};

// Strings read from a stream are taken in pieces of this size, so that a damaged length
// never makes the reader allocate more than the stream really holds.
constexpr size_t RW_READ_CHUNK = 64 * 1024;
