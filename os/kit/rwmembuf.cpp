// Memory buffers for the virtual streams.
#include "os/kit/rwmembuf.h"

#include <cstring>

// Backs the virtual streams with memory by steering the get and put pointers of std::streambuf.
// The input buffer only moves its read pointer over the caller's bytes, which must outlive it. The
// growable buffer enlarges its storage when a write reaches the end, while the fixed one refuses
// and remembers that it did.
RWMemInBuf::RWMemInBuf(const void* data, size_t size) {
  char* p = const_cast<char*>(static_cast<const char*>(data));
  setg(p, p, p + size);
}

RWMemInBuf::pos_type RWMemInBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
  if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
  off_type base = 0;
  if (dir == std::ios_base::cur) base = gptr() - eback();
  if (dir == std::ios_base::end) base = egptr() - eback();
  off_type target = base + off;
  // The end itself is a valid target: in 10 bytes, end with -3 gives 7, end with 0 gives 10, and
  // 11 is refused without moving.
  if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
  setg(eback(), eback() + target, egptr());
  return pos_type(target);
}

RWMemInBuf::pos_type RWMemInBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

RWGrowOutBuf::RWGrowOutBuf() { reset(); }

void RWGrowOutBuf::reset() {
  buffer_.assign(256, 0);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

std::vector<unsigned char> RWGrowOutBuf::bytes() const { return std::vector<unsigned char>(data(), data() + size()); }

// Doubles until the free part holds `need`: with 250 of 256 used and 20 wanted, 512 is enough. The
// used count is taken first because setp puts the write pointer back to the start, and resize may
// move the storage.
void RWGrowOutBuf::grow(size_t need) {
  size_t used = size();
  size_t capacity = buffer_.size();
  while (capacity - used < need) capacity *= 2;
  buffer_.resize(capacity);
  setp(buffer_.data(), buffer_.data() + capacity);
  pbump(static_cast<int>(used));
}

RWGrowOutBuf::int_type RWGrowOutBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  grow(1);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize RWGrowOutBuf::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  size_t count = static_cast<size_t>(n);
  if (static_cast<size_t>(epptr() - pptr()) < count) grow(count);
  std::memcpy(pptr(), s, count);
  // pbump takes an int; chunk it so large writes stay correct.
  while (count > 0) {
    int step = count > 0x40000000 ? 0x40000000 : static_cast<int>(count);
    pbump(step);
    count -= static_cast<size_t>(step);
  }
  return n;
}

RWFixedOutBuf::RWFixedOutBuf(void* data, size_t capacity) {
  char* p = static_cast<char*>(data);
  setp(p, p + capacity);
}

RWFixedOutBuf::int_type RWFixedOutBuf::overflow(int_type) {
  // What fitted before this stays in the memory, so size() alone does not show that output was cut
  // short.
  overflowed_ = true;
  return traits_type::eof();
}
