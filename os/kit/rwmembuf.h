// Byte buffers under the virtual streams: a read-only view of memory, a growable output
// buffer and an output buffer of fixed capacity that fails instead of growing.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

class RWMemInBuf : public std::streambuf {
 public:
  RWMemInBuf(const void* data, size_t size);
  // Bytes not read yet.
  size_t remaining() const { return static_cast<size_t>(egptr() - gptr()); }
  size_t position() const { return static_cast<size_t>(gptr() - eback()); }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

class RWGrowOutBuf : public std::streambuf {
 public:
  RWGrowOutBuf();
  const char* data() const { return buffer_.data(); }
  size_t size() const { return static_cast<size_t>(pptr() - pbase()); }
  std::string str() const { return std::string(data(), size()); }
  std::vector<unsigned char> bytes() const;
  void reset();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void grow(size_t need);
  std::vector<char> buffer_;
};

class RWFixedOutBuf : public std::streambuf {
 public:
  RWFixedOutBuf(void* data, size_t capacity);
  size_t size() const { return static_cast<size_t>(pptr() - pbase()); }
  // True once a write did not fit.
  bool overflowed() const { return overflowed_; }

 protected:
  int_type overflow(int_type c) override;

 private:
  bool overflowed_ = false;
};
