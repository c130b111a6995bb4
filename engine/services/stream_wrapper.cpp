// Stream wrappers and the seekable fixed memory output buffer.
#include "engine/services/stream_wrapper.h"

#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <algorithm>
#include <cstring>

// Puts the kit's virtual streams over memory or a given buffer, and supplies a fixed output buffer
// that can seek back over written bytes. Each wrapper owns its buffer and the stream that points
// into it, so the stream is dropped first. Positions are asked of the buffer, not the stream. Null
// memory gets capacity 0.
GMemoryOutBuf::GMemoryOutBuf(void* data, size_t capacity) {
  char* base = static_cast<char*>(data);
  setp(base, base + (base ? capacity : 0));
}

// The stored mark is only brought up to date by a seek, so the current position is compared too.
// After 100 bytes, a seek to 4 and 4 more bytes, the position is 8 and the result 100.
size_t GMemoryOutBuf::highWater() const { return std::max(highWater_, static_cast<size_t>(pptr() - pbase())); }

GMemoryOutBuf::int_type GMemoryOutBuf::overflow(int_type) {
  overflowed_ = true;
  return traits_type::eof();
}

std::streamsize GMemoryOutBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize room = epptr() - pptr();
  // A write is taken whole or not at all: 4 bytes with room for 3 store nothing and return 0.
  if (n > room) {
    overflowed_ = true;
    return 0;
  }
  std::memcpy(pptr(), s, static_cast<size_t>(n));
  // pbump takes an int; the room check keeps n within the buffer.
  for (std::streamsize left = n; left > 0;) {
    int step = static_cast<int>(std::min<std::streamsize>(left, 1 << 30));
    pbump(step);
    left -= step;
  }
  return n;
}

GMemoryOutBuf::pos_type GMemoryOutBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                               std::ios_base::openmode which) {
  if (!(which & std::ios_base::out)) return pos_type(off_type(-1));
  off_type base = 0;
  if (dir == std::ios_base::cur) base = pptr() - pbase();
  if (dir == std::ios_base::end) base = static_cast<off_type>(highWater());
  return seekpos(pos_type(base + off), which);
}

GMemoryOutBuf::pos_type GMemoryOutBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  off_type target = off_type(pos);
  // The end itself is a valid target: with capacity 16, position 16 is accepted and 17 refused.
  if (!(which & std::ios_base::out) || target < 0 || target > epptr() - pbase()) {
    return pos_type(off_type(-1));
  }
  // Must come before setp, which moves the position back to the start and would lose how far the
  // writing had come.
  highWater_ = highWater();
  char* base = pbase();
  char* end = epptr();
  setp(base, end);
  off_type left = target;
  while (left > 0) {
    int step = static_cast<int>(std::min<off_type>(left, 1 << 30));
    pbump(step);
    left -= step;
  }
  return pos;
}

std::unique_ptr<RWvistream> MakeInputStream(std::streambuf* buffer, int kind) {
  switch (kind) {
    case kStreamPortable:
      return std::make_unique<RWpistream>(buffer);
    case kStreamBinary:
      return std::make_unique<RWbistream>(buffer);
    case kStreamEndian:
      return std::make_unique<RWeistream>(buffer);
    default:
      return nullptr;
  }
}

std::unique_ptr<RWvostream> MakeOutputStream(std::streambuf* buffer, int kind) {
  switch (kind) {
    case kStreamPortable:
      return std::make_unique<RWpostream>(buffer);
    case kStreamBinary:
      return std::make_unique<RWbostream>(buffer);
    case kStreamEndian:
      return std::make_unique<RWeostream>(buffer, RWByteOrder::little);
    default:
      return nullptr;
  }
}

GInputStreamWrapper::GInputStreamWrapper() = default;

GInputStreamWrapper::GInputStreamWrapper(const void* bytes, size_t size, int kind, std::function<void()> release)
    : release_(std::move(release)) {
  if (kind < kStreamPortable || kind > kStreamEndian) return;
  buffer_ = std::make_unique<RWMemInBuf>(bytes, bytes ? size : 0);
  stream_ = MakeInputStream(buffer_.get(), kind);
}

GInputStreamWrapper::~GInputStreamWrapper() {
  // The mapped bytes go first, as the stream above them is never read again.
  if (release_) release_();
  stream_.reset();
  buffer_.reset();
}

RWvistream* GInputStreamWrapper::GetStream() { return stream_.get(); }

size_t GInputStreamWrapper::Tell() const {
  if (!buffer_) return 0;
  // The cast holds because the constructor puts nothing but an RWMemInBuf into buffer_.
  return static_cast<const RWMemInBuf*>(buffer_.get())->position();
}

GOutputStreamWrapper::GOutputStreamWrapper(std::unique_ptr<std::streambuf> buffer, int kind)
    : buffer_(std::move(buffer)) {
  // An unknown kind leaves the stream null but keeps the buffer, so Tell and Seek still work.
  if (buffer_) stream_ = MakeOutputStream(buffer_.get(), kind);
}

GOutputStreamWrapper::~GOutputStreamWrapper() {
  // Flushed while the buffer still exists, since the stream writes into it.
  if (stream_) stream_->flush();
  stream_.reset();
  buffer_.reset();
}

RWvostream* GOutputStreamWrapper::GetStream() { return stream_.get(); }

long GOutputStreamWrapper::Tell() const {
  if (!buffer_) return -1;
  return static_cast<long>(buffer_->pubseekoff(0, std::ios_base::cur, std::ios_base::out));
}

int GOutputStreamWrapper::Seek(long position) {
  if (!buffer_ || position < 0) return 0;
  // Success means the buffer reports exactly the position asked for; a refused seek reports -1 and
  // gives 0.
  return buffer_->pubseekpos(position, std::ios_base::out) == std::streampos(position) ? 1 : 0;
}
