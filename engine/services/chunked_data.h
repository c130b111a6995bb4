// Binary printer data in chunks: one stored value has a size limit that settings streams and
// font lists pass, so a binary value is kept in chunks of at most kPrinterDataChunkBytes bytes
// under "name:index", with the chunk count under the plain name.  Both libraries keep it this
// way, byte for byte, so that each reads what the other wrote; each gives the codec its own
// route to the printer's values.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>

constexpr uint32_t kPrinterDataChunkBytes = 248;

// One printer's values as the codec reads and writes them; false for any failure, a wrong
// type included.
class GChunkedValueStore {
 public:
  virtual ~GChunkedValueStore() = default;
  virtual bool SetCount(const RWWString& name, uint32_t count) = 0;
  virtual bool SetChunk(const RWWString& name, const uint8_t* bytes, uint32_t size) = 0;
  virtual bool GetCount(const RWWString& name, uint32_t* count) = 0;
  // Reads at most `capacity` bytes into `buffer`; `read` gets the chunk's size.
  virtual bool GetChunk(const RWWString& name, uint8_t* buffer, uint32_t capacity, uint32_t* read) = 0;
};

// The name of chunk `index` of a chunked value.
RWWString PrinterDataChunkName(const RWWString& name, uint32_t index);

// 1 once the count and every chunk are stored; an empty value is one empty chunk.
int WriteChunkedPrinterData(GChunkedValueStore& store, const RWWString& name, const void* bytes, uint32_t size);
// Without a buffer (or with size 0) answers 1 and the room to give, the count times the chunk
// size; with a smaller buffer answers 0 and that room; otherwise reads every chunk and answers
// 1 with the bytes read.  0 when the value is missing or damaged.
int ReadChunkedPrinterData(GChunkedValueStore& store, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size);
