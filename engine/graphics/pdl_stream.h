// The output stream of the page-description generators (PCL 5e and PCL XL): a fixed buffer
// handed to a flush callback when full.
#pragma once

#include <cstdint>

struct PdlStream;

// Empties a stream's buffer.  The callback may set the stream's error to stop further output;
// the stream resets its own write position after every call.
class PdlFlushCallback {
 public:
  virtual ~PdlFlushCallback();
  virtual void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) = 0;
};

// Statuses of stream creation.
constexpr int16_t kPdlStreamNoMemory = -4;
constexpr int16_t kPdlStreamZeroSize = -5;
constexpr int16_t kPdlStreamNoCallback = -8;

// The size each generator gives its stream.
constexpr int32_t kPdlStreamSize = 8192;

struct PdlStream {
  uint8_t* buffer;
  int32_t size;
  int32_t free;
  uint8_t* writePosition;
  uint8_t* end;
  int32_t total;  // bytes accepted since creation (wraps after 2^32)
  int16_t error;  // once set, nothing more is written
  int16_t errorCount;
  PdlFlushCallback* flushCallback;
  void* callbackArgument;
};

// Null when memory is short, the size is not positive or no callback is given; the reason goes
// to *status when status is given (0 on success).
PdlStream* PdlCreateStream(int32_t size, PdlFlushCallback* callback, void* argument, int16_t* status = nullptr);
// Frees the stream (null is ignored) without flushing; answers the total.
int32_t PdlDestroyStream(PdlStream* stream);
// Hands the used part of the buffer to the callback and empties the buffer.
void PdlFlushStream(PdlStream* stream);
void PdlWriteBytes(PdlStream* stream, const uint8_t* data, int32_t length);
// Records an error on the stream; the first one stays.
void PdlSetStreamError(PdlStream* stream, int16_t error);

// Called once per output byte, so the common case stays inline.
inline void PdlPutByte(PdlStream* stream, uint8_t byte) {
  if (stream->error) return;
  if (stream->free <= 0) {
    PdlFlushStream(stream);
    if (stream->error) return;
  }
  *stream->writePosition++ = byte;
  --stream->free;
  stream->total = static_cast<int32_t>(static_cast<uint32_t>(stream->total) + 1u);
}
