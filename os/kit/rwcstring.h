// The kit's narrow string: a byte string with the kit's operations, stored in the virtual
// streams as a counted string.
#pragma once

#include "os/kit/rwdefs.h"

#include <string>

// Wraps a single std::string in the kit's string interface. Changing operations edit that text in
// place, and most of them return the object so that calls can be chained; searches answer byte
// positions, with RW_NPOS for no match. Lengths are counted in bytes, so embedded zeros are part
// of the text. A null C string counts as empty in construction, comparison and concatenation.
class RWvistream;
class RWvostream;
class RWFile;

class RWCString {
 public:
  enum caseCompare { exact, ignoreCase };

  RWCString() = default;
  RWCString(const char* s) : text_(s ? s : "") {}  // NOLINT: the kit converts implicitly
  // The count decides the length, so zero bytes inside the range are kept. The pointer must cover
  // n bytes; when it is null the result is empty whatever n says.
  RWCString(const char* s, size_t n) : text_(s ? std::string(s, n) : std::string()) {}
  RWCString(const std::string& s) : text_(s) {}  // NOLINT
  RWCString(char c, size_t n) : text_(n, c) {}

  const char* data() const { return text_.c_str(); }
  // The pointer belongs to this object and holds only until the text is next changed or destroyed.
  // C functions reading through it stop at the first zero byte, while length() counts past it.
  operator const char*() const { return text_.c_str(); }  // NOLINT
  size_t length() const { return text_.size(); }
  bool isNull() const { return text_.empty(); }
  const std::string& std() const { return text_; }
  std::string& std() { return text_; }

  // The index is not checked against the length: callers keep i below length().
  char& operator[](size_t i) { return text_[i]; }
  char operator[](size_t i) const { return text_[i]; }
  char& operator()(size_t i) { return text_[i]; }
  char operator()(size_t i) const { return text_[i]; }
  // The substring of n bytes from start; clipped at the end of the string.
  RWCString operator()(size_t start, size_t n) const;

  RWCString& operator+=(const RWCString& s) {
    text_ += s.text_;
    return *this;
  }
  RWCString& operator+=(const char* s) {
    if (s) text_ += s;
    return *this;
  }
  RWCString& operator+=(char c) {
    text_ += c;
    return *this;
  }
  RWCString& append(const char* s, size_t n) {
    text_.append(s, n);
    return *this;
  }
  RWCString& prepend(const RWCString& s) {
    text_.insert(0, s.text_);
    return *this;
  }
  RWCString& remove(size_t start, size_t n = RW_NPOS);
  RWCString& replace(size_t start, size_t n, const RWCString& with);
  // Inserting at length() appends; a position beyond it makes std::string throw std::out_of_range.
  RWCString& insert(size_t at, const RWCString& s) {
    text_.insert(at, s.text_);
    return *this;
  }
  // Growing pads with zero bytes, which then count in length() and in the stored size.
  void resize(size_t n) { text_.resize(n); }

  // First position of the pattern from start, or RW_NPOS.
  size_t index(const RWCString& pattern, size_t start = 0, caseCompare cmp = exact) const;
  size_t first(char c) const;
  size_t last(char c) const;
  bool contains(const RWCString& pattern, caseCompare cmp = exact) const { return index(pattern, 0, cmp) != RW_NPOS; }
  int compareTo(const RWCString& other, caseCompare cmp = exact) const;
  unsigned hash() const;

  void toLower();
  void toUpper();
  // The values are bits: 1 | 2 gives 3, so both covers each end.
  enum stripType { leading = 1, trailing = 2, both = 3 };
  RWCString strip(stripType how = trailing, char c = ' ') const;

  void saveOn(RWvostream& stream) const;
  void restoreFrom(RWvistream& stream);
  void saveOn(RWFile& file) const;
  void restoreFrom(RWFile& file);
  // Stored size in the kit-file form: a 32-bit length and the bytes.
  RWspace binaryStoreSize() const { return static_cast<RWspace>(4 + text_.size()); }

  friend bool operator==(const RWCString& a, const RWCString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const RWCString& a, const RWCString& b) { return a.text_ != b.text_; }
  // Ordering goes by byte value, so "Z" sorts before "a".
  friend bool operator<(const RWCString& a, const RWCString& b) { return a.text_ < b.text_; }
  // Here b ends at its first zero byte, so a string with a zero inside equals no C string.
  friend bool operator==(const RWCString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend bool operator!=(const RWCString& a, const char* b) { return !(a == b); }
  friend RWCString operator+(const RWCString& a, const RWCString& b) { return RWCString(a.text_ + b.text_); }
  friend RWCString operator+(const RWCString& a, const char* b) { return RWCString(a.text_ + (b ? b : "")); }

 private:
  std::string text_;
};

RWvostream& operator<<(RWvostream& stream, const RWCString& s);
RWvistream& operator>>(RWvistream& stream, RWCString& s);
RWFile& operator<<(RWFile& file, const RWCString& s);
RWFile& operator>>(RWFile& file, RWCString& s);
