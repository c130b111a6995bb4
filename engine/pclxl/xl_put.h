// Byte placement shared by the writers of the PCL XL stream library: whole values and runs of
// elements put into the stream's buffer, flushing first when they do not fit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/real.h"
#include "engine/pclxl/xl_stream.h"
#include "os/kit/rwbyteorder.h"

namespace xlput {

// Unlike the first-error rule of the shared stream, an error is recorded even after an earlier
// one, and the field then holds the latest code.
inline void RecordError(XLStream* stream, int16_t code) {
  stream->error = code;
  stream->errorCount = static_cast<int16_t>(static_cast<uint16_t>(stream->errorCount) + 1u);
}

inline void Store(XLStream* stream, const uint8_t* bytes, int32_t count) {
  std::memcpy(stream->writePosition, bytes, static_cast<size_t>(count));
  stream->writePosition += count;
  stream->free -= count;
  stream->total = static_cast<int32_t>(static_cast<uint32_t>(stream->total) + static_cast<uint32_t>(count));
}

// One part of an item of count bytes (a tag, an id, a value): the buffer is flushed first when
// the part does not fit.  A part longer than the whole buffer goes out a byte at a time, so
// that no buffer size lets a value run past the buffer's end.
inline void Put(XLStream* stream, const uint8_t* bytes, int32_t count) {
  if (stream->error) return;
  if (stream->free < count) {
    XLFlushStream(stream);
    if (stream->error) return;
  }
  if (stream->free >= count) {
    Store(stream, bytes, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) PdlPutByte(stream, bytes[i]);
}

inline void PutByte(XLStream* stream, uint8_t byte) { Put(stream, &byte, 1); }

inline uint32_t RealBits(GReal v) {
  float f = v.ToFloat();
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

inline void PutLE16(XLStream* stream, uint16_t v) {
  uint8_t bytes[2];
  byteorder::StoreLittle16(bytes, v);
  Put(stream, bytes, 2);
}
inline void PutLE32(XLStream* stream, uint32_t v) {
  uint8_t bytes[4];
  byteorder::StoreLittle32(bytes, v);
  Put(stream, bytes, 4);
}

// Element encoders for PutElements: each writes one element of Size bytes.
struct Byte {
  static constexpr int32_t kSize = 1;
  template <typename T>
  static void Encode(uint8_t* out, T v) {
    out[0] = static_cast<uint8_t>(v);
  }
};
struct LE16 {
  static constexpr int32_t kSize = 2;
  template <typename T>
  static void Encode(uint8_t* out, T v) {
    byteorder::StoreLittle16(out, static_cast<uint16_t>(v));
  }
};
struct BE16 {
  static constexpr int32_t kSize = 2;
  template <typename T>
  static void Encode(uint8_t* out, T v) {
    byteorder::StoreBig16(out, static_cast<uint16_t>(v));
  }
};
struct LE32 {
  static constexpr int32_t kSize = 4;
  template <typename T>
  static void Encode(uint8_t* out, T v) {
    byteorder::StoreLittle32(out, static_cast<uint32_t>(v));
  }
  static void Encode(uint8_t* out, GReal v) { byteorder::StoreLittle32(out, RealBits(v)); }
};
struct BE32 {
  static constexpr int32_t kSize = 4;
  template <typename T>
  static void Encode(uint8_t* out, T v) {
    byteorder::StoreBig32(out, static_cast<uint32_t>(v));
  }
  static void Encode(uint8_t* out, GReal v) { byteorder::StoreBig32(out, RealBits(v)); }
};

// A run of elements in pieces: as many whole elements as the free space takes, flushing in
// between, so a run of any length passes through a buffer of any size and no element is split
// (unless the buffer is smaller than one element).
template <typename Encoding, typename T>
void PutElements(XLStream* stream, const T* values, uint32_t count) {
  constexpr int32_t kSize = Encoding::kSize;
  while (count > 0 && !stream->error) {
    if (stream->free < kSize) {
      XLFlushStream(stream);
      if (stream->error) return;
      if (stream->free < kSize) {
        uint8_t bytes[kSize];
        Encoding::Encode(bytes, *values);
        Put(stream, bytes, kSize);
        ++values;
        --count;
        continue;
      }
    }
    uint32_t fit = std::min<uint32_t>(count, static_cast<uint32_t>(stream->free / kSize));
    uint8_t* out = stream->writePosition;
    for (uint32_t i = 0; i < fit; ++i) Encoding::Encode(out + i * kSize, values[i]);
    int32_t bytes = static_cast<int32_t>(fit) * kSize;
    stream->writePosition += bytes;
    stream->free -= bytes;
    stream->total = static_cast<int32_t>(static_cast<uint32_t>(stream->total) + static_cast<uint32_t>(bytes));
    values += fit;
    count -= fit;
  }
}

}  // namespace xlput
