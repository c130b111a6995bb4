// The characters of a text string on their way to the printer: collected in a small buffer and
// handed to the generator's writer in blocks, as runs of transparent print need their length
// before their bytes.
#pragma once

#include "engine/pcl5e/pcl_writer.h"

#include <cstddef>
#include <cstdint>

class GPclCharacterBuffer {
 public:
  static constexpr size_t kCapacity = 128;
  // Single characters go out once the buffer holds this many bytes; run blocks at kRunBlock.
  static constexpr size_t kCharacterFlush = 96;
  static constexpr size_t kRunBlock = 126;

  // Callers flush at kCharacterFlush or kRunBlock, well below the capacity; a full buffer is
  // handed on as it stands rather than lose a byte.
  void Put(GPclWriter& writer, uint8_t byte) {
    if (length_ == kCapacity) Flush(writer);
    bytes_[length_++] = byte;
  }
  // A 16-bit code, high byte first.
  void PutBigEndian16(GPclWriter& writer, uint16_t code) {
    uint8_t field[2];
    byteorder::StoreBig16(field, code);
    Put(writer, field[0]);
    Put(writer, field[1]);
  }
  void Put(GPclWriter& writer, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(writer, uint8_t(text[i]));
  }
  size_t Length() const { return length_; }
  // Hands the bytes to the writer and empties the buffer.
  void Flush(GPclWriter& writer) {
    if (length_ == 0) return;
    writer.Raw(bytes_, int32_t(length_));
    length_ = 0;
  }
  // A block of transparent print: ESC & p, the length, X, then the bytes.
  void FlushTransparent(GPclWriter& writer) {
    if (length_ == 0) return;
    writer.Command("&p", int32_t(length_), 'X');
    Flush(writer);
  }
  void Clear() { length_ = 0; }

 private:
  uint8_t bytes_[kCapacity] = {};
  size_t length_ = 0;
};
