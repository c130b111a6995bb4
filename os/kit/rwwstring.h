// The kit's wide string: 16-bit code units on every build.
#pragma once

#include "os/kit/rwdefs.h"

#include <string>

class RWvistream;
class RWvostream;
class RWFile;

class RWWString {
 public:
  RWWString() = default;
  RWWString(const char16_t* s) : text_(s ? s : u"") {}  // NOLINT: the kit converts implicitly
  RWWString(const char16_t* s, size_t n) : text_(s ? std::u16string(s, n) : std::u16string()) {}
  RWWString(const std::u16string& s) : text_(s) {}  // NOLINT
  // Widens each byte as a Latin-1 character (the kit's "ascii" widening).
  static RWWString fromAscii(const char* s);

  const char16_t* data() const { return text_.c_str(); }
  size_t length() const { return text_.size(); }
  bool isNull() const { return text_.empty(); }
  const std::u16string& std() const { return text_; }
  std::u16string& std() { return text_; }
  char16_t& operator[](size_t i) { return text_[i]; }
  char16_t operator[](size_t i) const { return text_[i]; }
  RWWString operator()(size_t start, size_t n) const;
  RWWString& operator+=(const RWWString& s) {
    text_ += s.text_;
    return *this;
  }
  RWWString& operator+=(char16_t c) {
    text_ += c;
    return *this;
  }
  size_t index(const RWWString& pattern, size_t start = 0) const;
  int compareTo(const RWWString& other) const;
  unsigned hash() const;
  // True when every code is below 0x80.
  bool isAscii() const;
  // Narrows codes below 0x100 byte for byte; others become '?'.
  std::string toAscii() const;

  void saveOn(RWvostream& stream) const;
  void restoreFrom(RWvistream& stream);
  void saveOn(RWFile& file) const;
  void restoreFrom(RWFile& file);
  // Stored size in the kit-file form: a 32-bit length and two bytes per code.
  RWspace binaryStoreSize() const { return static_cast<RWspace>(4 + 2 * text_.size()); }

  friend bool operator==(const RWWString& a, const RWWString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const RWWString& a, const RWWString& b) { return a.text_ != b.text_; }
  friend bool operator<(const RWWString& a, const RWWString& b) { return a.text_ < b.text_; }
  friend RWWString operator+(const RWWString& a, const RWWString& b) { return RWWString(a.text_ + b.text_); }

 private:
  std::u16string text_;
};

RWvostream& operator<<(RWvostream& stream, const RWWString& s);
RWvistream& operator>>(RWvistream& stream, RWWString& s);
RWFile& operator<<(RWFile& file, const RWWString& s);
RWFile& operator>>(RWFile& file, RWWString& s);
