// PackBits and delta-row encoding.  Delta row scans eight bytes at a time for the end of an
// unchanged stretch: mostly blank pages repeat their previous row, and byte-wise scans would
// cap them far below memory speed.  PackBits first marks, sixteen bytes at a time, which bytes
// equal their successor; runs and literal ends are then found by bit scans over that mask, so
// dithered rows of short runs and literals cost no branch per byte.
#include "engine/graphics/rowcodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kMaxRun = 128;
constexpr size_t kMaxDeltaBytes = 8;
constexpr size_t kDeltaOffsetInCommand = 31;

uint64_t Load64(const uint8_t* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Index of the first non-zero byte of a non-zero little-endian word.
size_t FirstSetByte(uint64_t word) { return static_cast<size_t>(__builtin_ctzll(word)) / 8; }

// First position at or after start where the row differs from the seed, or length.
size_t FirstChange(const uint8_t* row, const uint8_t* seed, size_t start, size_t length) {
  size_t i = start;
  while (i + 8 <= length) {
    const uint64_t diff = Load64(row + i) ^ Load64(seed + i);
    if (diff != 0) return i + FirstSetByte(diff);
    i += 8;
  }
  while (i < length && row[i] == seed[i]) ++i;
  return i;
}

// First position at or after start where the row equals the seed, or length.
size_t FirstSame(const uint8_t* row, const uint8_t* seed, size_t start, size_t length) {
  size_t i = start;
  while (i < length && row[i] != seed[i]) ++i;
  return i;
}

// Bit i (word i / 64, bit i % 64) set when byte i equals byte i + 1.  The mask has one
// spare zero word past the row so that readers may look one word ahead.
class GRepeatMask {
 public:
  void Build(const uint8_t* bytes, size_t length) {
    const size_t words = length / 64 + 2;
    if (words_.size() < words) words_.resize(words);
    std::fill(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(words), 0);
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen comparisons at a time while byte i + 16 lies inside the row.
    for (; i + 16 < length; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      const uint64_t equal =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
      words_[i / 64] |= equal << (i % 64);
    }
#endif
    for (; i + 1 < length; ++i) {
      if (bytes[i] == bytes[i + 1]) words_[i / 64] |= uint64_t{1} << (i % 64);
    }
  }

  bool Test(size_t at) const { return (words_[at / 64] >> (at % 64)) & 1; }

  // Set bits in a row from at, counting at most limit.
  size_t OnesFrom(size_t at, size_t limit) const {
    size_t count = 0;
    while (count < limit) {
      const size_t bit = at + count;
      const unsigned shift = bit % 64;
      const uint64_t clear = ~(words_[bit / 64] >> shift);
      // Past the word's top bit the shifted-in zeros read as clear: cap at the word's end.
      const size_t inWord =
          clear == 0 ? 64 : std::min<size_t>(static_cast<size_t>(__builtin_ctzll(clear)), 64 - shift);
      count += inWord;
      if (inWord < 64 - shift) break;
    }
    return std::min(count, limit);
  }

  static constexpr size_t kNone = SIZE_MAX;

  // The first position p in [from, to] where bytes p, p + 1 and p + 2 are equal, or kNone.
  size_t FirstTriple(size_t from, size_t to) const {
    for (size_t word = from / 64; word * 64 <= to; ++word) {
      uint64_t triples = words_[word] & ((words_[word] >> 1) | (words_[word + 1] << 63));
      if (word == from / 64) triples &= ~uint64_t{0} << (from % 64);
      if (triples == 0) continue;
      const size_t p = word * 64 + static_cast<size_t>(__builtin_ctzll(triples));
      return p <= to ? p : kNone;
    }
    return kNone;
  }

 private:
  std::vector<uint64_t> words_;
};

uint8_t* WriteDeltaCommand(uint8_t* out, size_t count, size_t offset) {
  const uint8_t countBits = static_cast<uint8_t>((count - 1) << 5);
  if (offset < kDeltaOffsetInCommand) {
    *out++ = static_cast<uint8_t>(countBits | offset);
    return out;
  }
  *out++ = static_cast<uint8_t>(countBits | kDeltaOffsetInCommand);
  size_t rest = offset - kDeltaOffsetInCommand;
  for (; rest >= 255; rest -= 255) *out++ = 255;
  *out++ = static_cast<uint8_t>(rest);
  return out;
}

}  // namespace

size_t PackBitsEncode(const uint8_t* input, size_t length, uint8_t* output) {
  // One mask per thread, kept between rows so that a page's rows make no allocation.
  static thread_local GRepeatMask mask;
  mask.Build(input, length);
  uint8_t* out = output;
  size_t at = 0;
  while (at < length) {
    const size_t limit = std::min(length - at, kMaxRun);
    if (mask.Test(at)) {
      const size_t run = 1 + mask.OnesFrom(at, limit - 1);
      *out++ = static_cast<uint8_t>(257 - run);  // -(run - 1) as a signed byte
      *out++ = input[at];
      at += run;
      continue;
    }
    // The literal ends where three equal bytes begin, keeping at least its first byte, or
    // when it is full; a triple must lie wholly inside the literal's room to end it.
    const size_t triple = limit >= 4 ? mask.FirstTriple(at + 1, at + limit - 3) : GRepeatMask::kNone;
    const size_t literal = triple == GRepeatMask::kNone ? limit : triple - at;
    *out++ = static_cast<uint8_t>(literal - 1);
    std::memcpy(out, input + at, literal);
    out += literal;
    at += literal;
  }
  return static_cast<size_t>(out - output);
}

size_t DeltaRowEncode(const uint8_t* row, uint8_t* seed, size_t length, uint8_t* output) {
  uint8_t* out = output;
  size_t previousEnd = 0;
  size_t at = FirstChange(row, seed, 0, length);
  while (at < length) {
    const size_t end = FirstSame(row, seed, at + 1, length);
    std::memcpy(seed + at, row + at, end - at);
    size_t offset = at - previousEnd;
    while (at < end) {
      const size_t count = std::min(end - at, kMaxDeltaBytes);
      out = WriteDeltaCommand(out, count, offset);
      std::memcpy(out, row + at, count);
      out += count;
      at += count;
      offset = 0;
    }
    previousEnd = end;
    at = FirstChange(row, seed, end, length);
  }
  return static_cast<size_t>(out - output);
}

namespace {

// Bytes where a[i] == b[i] over count bytes.
size_t CountEqualBytes(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t equal = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Each equal byte subtracts -1 from a byte counter; the counters are summed before any can
  // pass 255.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= count) {
    __m128i counters = zero;
    const size_t end = i + std::min<size_t>((count - i) / 16, 255) * 16;
    for (; i < end; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(x, y));
    }
    const __m128i sums = _mm_sad_epu8(counters, zero);
    equal += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < count; ++i) equal += a[i] == b[i];
  return equal;
}

}  // namespace

size_t CountEqualToSeed(const uint8_t* row, const uint8_t* seed, size_t length) {
  return CountEqualBytes(row, seed, length);
}

size_t CountEqualToPrevious(const uint8_t* row, size_t length) {
  return length < 2 ? 0 : CountEqualBytes(row, row + 1, length - 1);
}

GAdaptiveMethod ChooseAdaptiveMethod(size_t equalToSeed, size_t equalToPrevious, size_t threshold) {
  if (equalToPrevious < threshold && equalToSeed < threshold) return kAdaptiveUnencoded;
  if (equalToSeed < equalToPrevious) return kAdaptivePackBits;
  return kAdaptiveDeltaRow;
}
