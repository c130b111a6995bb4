// Shared parts of the virtual streams.
#include "os/kit/rwvstream.h"

// Supplies the stream defaults: runs of characters go one by one through putChar and getChar, and
// reading stops at the first failure.
RWvios::~RWvios() = default;

void RWvostream::putChars(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) putChar(p[i]);
}

bool RWvistream::getChars(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    p[i] = getChar();
    if (fail()) return false;
  }
  return true;
}
