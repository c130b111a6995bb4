// Bit writer and reader over a byte stream, most significant bit first: the packing of the
// LZW codec's variable-width codes.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

class GBitStream {
 public:
  // No stream: every operation answers 0.
  GBitStream() = default;
  explicit GBitStream(std::istream& input) : input_(&input) {}
  explicit GBitStream(std::ostream& output) : output_(&output) {}
  ~GBitStream() { Close(); }
  GBitStream(const GBitStream&) = delete;
  GBitStream& operator=(const GBitStream&) = delete;

  // Each answers the ok flag: 0 once the stream failed (or, reading, ended) and ever after.
  int WriteBit(uint32_t bit);
  // The low count bits of value (count at most 32), most significant first.
  int WriteBits(uint32_t value, int count);
  int ReadBit(uint32_t& bit);
  // count bits (at most 32), most significant first, into the low bits of value.
  int ReadBits(uint32_t& value, int count);
  // Writes a partly filled byte (its remaining low bits 0), flushes, and lets the stream go;
  // answers whether the stream is still good.
  int Close();

  int IsOk() const { return ok_; }

 private:
  std::istream* input_ = nullptr;
  std::ostream* output_ = nullptr;
  uint8_t mask_ = 128;
  uint8_t current_ = 0;
  int ok_ = 1;
};
