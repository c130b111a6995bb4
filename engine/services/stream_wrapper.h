// Stream wrappers: a kit virtual stream of one of the three kinds over a memory buffer or a
// file, with the buffer underneath so that callers can ask and set the position (the settings
// stream back-patches lengths).
#pragma once

#include "os/kit/rwvstream.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <streambuf>

// The kit's three virtual-stream encodings.
constexpr int kStreamPortable = 0;
constexpr int kStreamBinary = 1;
constexpr int kStreamEndian = 2;

// An output buffer over the caller's memory of fixed capacity that can be repositioned; a
// write that does not fit is refused (the stream fails) and remembered.
class GMemoryOutBuf : public std::streambuf {
 public:
  GMemoryOutBuf(void* data, size_t capacity);
  bool overflowed() const { return overflowed_; }
  // The furthest position ever written.
  size_t highWater() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  size_t highWater_ = 0;
  bool overflowed_ = false;
};

class GInputStreamWrapper {
 public:
  // A stream over bytes the wrapper does not own; `release` (when given) runs first in the
  // destructor and gives back whatever holds the bytes (a mapped file).  A kind other than
  // 0, 1 or 2 leaves the wrapper without a stream.
  GInputStreamWrapper(const void* bytes, size_t size, int kind, std::function<void()> release = {});
  // A wrapper without a stream (a file that could not be opened).
  GInputStreamWrapper();
  virtual ~GInputStreamWrapper();
  GInputStreamWrapper(const GInputStreamWrapper&) = delete;
  GInputStreamWrapper& operator=(const GInputStreamWrapper&) = delete;

  // The stream to read from, or null.
  virtual RWvistream* GetStream();
  // The read position in bytes.
  virtual size_t Tell() const;

 private:
  std::function<void()> release_;
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<RWvistream> stream_;
};

class GOutputStreamWrapper {
 public:
  // A stream over a buffer the wrapper owns (a memory or file buffer).
  GOutputStreamWrapper(std::unique_ptr<std::streambuf> buffer, int kind);
  virtual ~GOutputStreamWrapper();
  GOutputStreamWrapper(const GOutputStreamWrapper&) = delete;
  GOutputStreamWrapper& operator=(const GOutputStreamWrapper&) = delete;

  virtual RWvostream* GetStream();
  // The write position in bytes; -1 without a buffer or when the buffer cannot tell.
  virtual long Tell() const;
  // Moves the write position; 1 on success.
  virtual int Seek(long position);

  std::streambuf* Buffer() const { return buffer_.get(); }

 private:
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<RWvostream> stream_;
};

// The virtual stream of a kind over a buffer, or null for an unknown kind.  The endian output
// kind writes little-endian.
std::unique_ptr<RWvistream> MakeInputStream(std::streambuf* buffer, int kind);
std::unique_ptr<RWvostream> MakeOutputStream(std::streambuf* buffer, int kind);
