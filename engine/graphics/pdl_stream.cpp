// The page-description output stream.
#include "engine/graphics/pdl_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Collects output bytes in a fixed buffer and hands them to a flush callback when the buffer is
// full. The write position and the free count always move together, so size minus free is the
// amount waiting. An error recorded on the stream, often by the callback itself, stops later
// writes. Bytes still waiting at the end need a flush before the stream is destroyed.
void ResetBuffer(PdlStream* stream) {
  stream->writePosition = stream->buffer;
  stream->free = stream->size;
}

}  // namespace

PdlFlushCallback::~PdlFlushCallback() = default;

PdlStream* PdlCreateStream(int32_t size, PdlFlushCallback* callback, void* argument, int16_t* status) {
  int16_t result = 0;
  if (size <= 0)
    result = kPdlStreamZeroSize;
  else if (!callback)
    result = kPdlStreamNoCallback;
  PdlStream* stream = nullptr;
  if (result == 0) {
    stream = new (std::nothrow) PdlStream{};
    // A failed stream allocation leaves the buffer null too, so the one test below covers both
    // failures; deleting a null stream does nothing.
    uint8_t* buffer = stream ? new (std::nothrow) uint8_t[size] : nullptr;
    if (!buffer) {
      delete stream;
      stream = nullptr;
      result = kPdlStreamNoMemory;
    } else {
      stream->buffer = buffer;
      stream->size = size;
      stream->end = buffer + size;
      stream->flushCallback = callback;
      stream->callbackArgument = argument;
      ResetBuffer(stream);
    }
  }
  if (status) *status = result;
  return stream;
}

int32_t PdlDestroyStream(PdlStream* stream) {
  if (!stream) return 0;
  int32_t total = stream->total;
  delete[] stream->buffer;
  delete stream;
  return total;
}

// The callback is expected to empty the buffer, but the stream does it again itself: a
// callback that forgot would otherwise let the next byte land past the buffer's end.
void PdlFlushStream(PdlStream* stream) {
  int32_t used = stream->size - stream->free;
  stream->flushCallback->Flush(stream, stream->callbackArgument, stream->buffer, used);
  ResetBuffer(stream);
}

void PdlWriteBytes(PdlStream* stream, const uint8_t* data, int32_t length) {
  while (length > 0 && !stream->error) {
    if (stream->free <= 0) {
      PdlFlushStream(stream);
      // Back to the loop test, because the callback may have set an error during the flush.
      continue;
    }
    // With 10 bytes free in a 20-byte stream, 25 bytes go out as 10, a flush, then 15 that stay
    // buffered.
    int32_t count = std::min(length, stream->free);
    std::memcpy(stream->writePosition, data, static_cast<size_t>(count));
    stream->writePosition += count;
    stream->free -= count;
    // Added as unsigned, so that the total wraps instead of overflowing a signed value.
    stream->total = static_cast<int32_t>(static_cast<uint32_t>(stream->total) + static_cast<uint32_t>(count));
    data += count;
    length -= count;
  }
}

void PdlSetStreamError(PdlStream* stream, int16_t error) {
  if (error == 0) return;
  // The count stops at 32767 rather than overflow.
  if (stream->errorCount < INT16_MAX) ++stream->errorCount;
  if (stream->error == 0) stream->error = error;
}
