// Whole-buffer zlib compression.
#include "engine/services/zlib_codec.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

int GZlibCodec::Compress(const void* input, size_t size, void* output, size_t room, size_t& written) {
  written = 0;
  uLongf bound = compressBound(static_cast<uLong>(size));
  // zlib's own buffer first: a result that does not fit must leave the output untouched.
  std::unique_ptr<Bytef[]> scratch(new (std::nothrow) Bytef[bound]);
  if (!scratch) return 0;
  uLongf length = bound;
  if (compress(scratch.get(), &length, static_cast<const Bytef*>(input), static_cast<uLong>(size)) != Z_OK) return 0;
  if (length > room) return 0;
  std::memcpy(output, scratch.get(), length);
  written = length;
  return 1;
}

int GZlibCodec::Uncompress(const void* input, size_t size, void* output, size_t room, size_t& written) {
  written = 0;
  uLongf length = static_cast<uLongf>(room);
  uLong consumed = static_cast<uLong>(size);
  // uncompress2 stops at the end of the input and at the end of the room.
  if (uncompress2(static_cast<Bytef*>(output), &length, static_cast<const Bytef*>(input), &consumed) != Z_OK) return 0;
  written = length;
  return 1;
}
