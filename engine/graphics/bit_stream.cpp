// The bit stream keeps one byte in hand: the byte being built while writing, the byte last
// read while reading; the mask marks the next bit of it.
#include "engine/graphics/bit_stream.h"

namespace {
// Packs bits into bytes and unpacks them, highest bit first, over a standard stream. The mask
// steps from 128 down to 1 and returns to 128 at a byte boundary, where reading fetches a new byte
// and Close has no partial byte to write. A failed put or get clears ok_, after which reading or
// writing a bit returns 0.
constexpr uint8_t kFirstBit = 128;
}  // namespace

int GBitStream::WriteBit(uint32_t bit) {
  if (ok_ == 0 || output_ == nullptr) return 0;
  if (bit != 0) current_ |= mask_;
  mask_ >>= 1;
  if (mask_ != 0) return ok_;
  output_->put(static_cast<char>(current_));
  if (!*output_) ok_ = 0;
  current_ = 0;
  mask_ = kFirstBit;
  return ok_;
}

int GBitStream::WriteBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (WriteBit((value >> i) & 1) == 0) return 0;
  }
  return ok_;
}

int GBitStream::ReadBit(uint32_t& bit) {
  bit = 0;
  if (ok_ == 0 || input_ == nullptr) return 0;
  if (mask_ == kFirstBit) {
    const std::istream::int_type next = input_->get();
    if (next == std::istream::traits_type::eof()) {
      ok_ = 0;
      return 0;
    }
    current_ = static_cast<uint8_t>(next);
  }
  bit = (current_ & mask_) != 0 ? 1 : 0;
  mask_ >>= 1;
  if (mask_ == 0) mask_ = kFirstBit;
  return ok_;
}

int GBitStream::ReadBits(uint32_t& value, int count) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t bit = 0;
    if (ReadBit(bit) == 0) return 0;
    value = value << 1 | bit;
  }
  return ok_;
}

int GBitStream::Close() {
  int good = 1;
  if (output_ != nullptr) {
    // The unused low bits of a partial byte go out as zeros: bits 1, 0, 1 give 0xA0.
    if (ok_ != 0 && mask_ != kFirstBit) output_->put(static_cast<char>(current_));
    output_->flush();
    good = static_cast<bool>(*output_) ? 1 : 0;
  } else if (input_ != nullptr) {
    // Reaching the end of input does not set badbit, so it still closes as good.
    good = input_->bad() ? 0 : 1;
  }
  input_ = nullptr;
  output_ = nullptr;
  current_ = 0;
  mask_ = kFirstBit;
  return good;
}
