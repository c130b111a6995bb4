/*
 * Splits a binary value into numbered chunks behind a chunk count, and joins them again. The
 * writer stores the count first, then the chunks in index order; the reader sizes its buffer check
 * from that count and appends the chunks in the same order. Both get chunk names from one helper,
 * and nothing is kept between calls.
 */
#include "engine/services/chunked_data.h"

#include <limits>
#include <string>

RWWString PrinterDataChunkName(const RWWString& name, uint32_t index) {
  std::u16string chunk = name.std();
  chunk += u':';
  for (char digit : std::to_string(index)) chunk += static_cast<char16_t>(digit);
  return RWWString(chunk);
}

int WriteChunkedPrinterData(GChunkedValueStore& store, const RWWString& name, const void* bytes, uint32_t size) {
  if (size && !bytes) return 0;
  // The added chunk holds the remainder, even when that is nothing: 500 bytes give 248, 248 and 4,
  // while exactly 248 give 248 and 0.
  uint32_t count = size / kPrinterDataChunkBytes + 1;
  if (!store.SetCount(name, count)) return 0;
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  uint32_t remaining = size;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t chunk = remaining < kPrinterDataChunkBytes ? remaining : kPrinterDataChunkBytes;
    if (!store.SetChunk(PrinterDataChunkName(name, i), next, chunk)) return 0;
    next += chunk;
    remaining -= chunk;
  }
  return 1;
}

int ReadChunkedPrinterData(GChunkedValueStore& store, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size) {
  uint32_t count = 0;
  if (!store.GetCount(name, &count) || count == 0) return 0;
  // A damaged count must not wrap the size the caller is told to allocate.
  if (count > std::numeric_limits<uint32_t>::max() / kPrinterDataChunkBytes) return 0;
  uint32_t needed = count * kPrinterDataChunkBytes;
  // The true length is unknown before the chunks are read, so 500 stored bytes ask for 3 * 248 =
  // 744.
  if (!buffer || bufferSize == 0 || bufferSize < needed) {
    if (size) *size = needed;
    return buffer && bufferSize != 0 ? 0 : 1;
  }
  uint8_t* next = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t read = 0;
    if (!store.GetChunk(PrinterDataChunkName(name, i), next, bufferSize - total, &read)) return 0;
    // A chunk longer than the room left cannot have been read whole.
    if (read > bufferSize - total) return 0;
    next += read;
    total += read;
  }
  if (size) *size = total;
  return 1;
}
