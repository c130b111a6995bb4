// Whole-buffer zlib compression for the DEVMODE's settings blob.  Both directions work between
// caller-sized memory, so a hostile blob can neither grow past the room it is given nor make
// the codec read beyond its input.
#pragma once

#include <cstddef>

class GZlibCodec {
 public:
  // Compresses all `size` input bytes; 1 when the result fits in `room` bytes at `output`
  // (its length in `written`), else 0 with nothing written.
  int Compress(const void* input, size_t size, void* output, size_t room, size_t& written);
  // Expands a zlib stream; 1 when it was complete and its expansion fits in `room` bytes, else
  // 0.  On 0 the output bytes are unspecified and `written` is 0.
  int Uncompress(const void* input, size_t size, void* output, size_t room, size_t& written);
};
