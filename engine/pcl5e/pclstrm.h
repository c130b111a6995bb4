// The PCL generator's output stream: a fixed buffer handed to a flush callback when full.
#pragma once

#include <cstdint>

struct PclStream;

// Empties a stream's buffer.  The callback may set the stream's error to stop further output;
// the stream resets its own write position after every call.
class PclFlushCallback {
 public:
  virtual ~PclFlushCallback();
  virtual void Flush(PclStream* stream, void* argument, const uint8_t* data, int32_t length) = 0;
};

// Statuses of stream creation.
constexpr int16_t kPclStreamNoMemory = -4;
constexpr int16_t kPclStreamZeroSize = -5;
constexpr int16_t kPclStreamNoCallback = -8;

// The size the generator gives its stream.
constexpr int32_t kPclStreamSize = 8192;

struct PclStream {
  uint8_t* buffer;
  int32_t size;
  int32_t free;
  uint8_t* writePosition;
  uint8_t* end;
  int32_t total;        // bytes accepted since creation (wraps after 2^32)
  int16_t error;        // once set, nothing more is written
  int16_t errorCount;
  PclFlushCallback* flushCallback;
  void* callbackArgument;
};

// Null when memory is short, the size is not positive or no callback is given; the reason goes
// to *status when status is given (0 on success).
PclStream* PclCreateStream(int32_t size, PclFlushCallback* callback, void* argument,
                           int16_t* status = nullptr);
// Frees the stream (null is ignored) without flushing; answers the total.
int32_t PclDestroyStream(PclStream* stream);
// Hands the used part of the buffer to the callback and empties the buffer.
void PclFlushStream(PclStream* stream);
void PclWriteBytes(PclStream* stream, const uint8_t* data, int32_t length);
// Records an error on the stream; the first one stays.
void PclSetStreamError(PclStream* stream, int16_t error);

// Called once per output byte, so the common case stays inline.
inline void PclPutByte(PclStream* stream, uint8_t byte) {
  if (stream->error) return;
  if (stream->free <= 0) {
    PclFlushStream(stream);
    if (stream->error) return;
  }
  *stream->writePosition++ = byte;
  --stream->free;
  stream->total = static_cast<int32_t>(static_cast<uint32_t>(stream->total) + 1u);
}
