// PackBits and delta-row encoding.  Delta row scans eight bytes at a time for the end of an
// unchanged stretch (mostly blank pages repeat their previous row) and sixteen at a time for
// the end of a changed one (dithered rows change almost every byte).  PackBits first marks,
// sixteen bytes at a time, which bytes equal their successor and which begin three equal
// bytes; runs and literal ends are then found by bit scans over 64-bit windows of those masks,
// so dithered rows of short runs and literals cost no branch per byte.
#include "engine/graphics/row_codec.h"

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

// First position at or after start where the row equals the seed, or length.  Dithered rows
// change almost every byte, so the changed stretches are long and worth scanning by sixteen.
size_t FirstSame(const uint8_t* row, const uint8_t* seed, size_t start, size_t length) {
  size_t i = start;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + i));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    if (same != 0) return i + static_cast<size_t>(__builtin_ctz(same));
  }
#endif
  while (i < length && row[i] != seed[i]) ++i;
  return i;
}

// Two bit masks over a row (bit i in word i / 64, bit i % 64): pairs, set when byte i equals
// byte i + 1, and triples, set when bytes i, i + 1 and i + 2 are equal.  Both hold zeros past
// the row and two spare words, so that a 64-bit window may start anywhere up to its end.
class GRepeatMask {
 public:
  void Build(const uint8_t* bytes, size_t length) {
    const size_t words = length / 64 + 3;
    if (pairs_.size() < words) {
      pairs_.resize(words);
      triples_.resize(words);
    }
    std::fill(pairs_.begin(), pairs_.begin() + static_cast<std::ptrdiff_t>(words), 0);
    std::fill(triples_.begin(), triples_.begin() + static_cast<std::ptrdiff_t>(words), 0);
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen positions at a time while byte i + 17 lies inside the row.
    for (; i + 17 < length; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 2));
      const __m128i pair = _mm_cmpeq_epi8(here, next);
      const __m128i triple = _mm_and_si128(pair, _mm_cmpeq_epi8(next, after));
      pairs_[i / 64] |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(pair))} << (i % 64);
      triples_[i / 64] |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(triple))} << (i % 64);
    }
#endif
    for (; i + 1 < length; ++i) {
      if (bytes[i] != bytes[i + 1]) continue;
      pairs_[i / 64] |= uint64_t{1} << (i % 64);
      if (i + 2 < length && bytes[i + 1] == bytes[i + 2]) triples_[i / 64] |= uint64_t{1} << (i % 64);
    }
  }

  // The 64 pair bits from position at.
  uint64_t Pairs(size_t at) const { return Window(pairs_, at); }
  // The 64 triple bits from position at.
  uint64_t Triples(size_t at) const { return Window(triples_, at); }

 private:
  static uint64_t Window(const std::vector<uint64_t>& words, size_t at) {
    const size_t word = at / 64;
    const unsigned shift = at % 64;
    if (shift == 0) return words[word];
    return (words[word] >> shift) | (words[word + 1] << (64 - shift));
  }

  std::vector<uint64_t> pairs_;
  std::vector<uint64_t> triples_;
};

// Low `count` bits set, count at most 64.
uint64_t LowBits(size_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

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
  // The caller's buffer holds the bound: sixteen bytes may be written past a short token there,
  // for the following tokens to write over.
  const uint8_t* const outputEnd = output + PackBitsBound(length);
  uint8_t* out = output;
  size_t at = 0;
  while (at < length) {
    const size_t limit = std::min(length - at, kMaxRun);
    // A run: equal successors in a row from at, as far as the run may reach (limit - 1).
    const uint64_t pairs = mask.Pairs(at);
    size_t equal = 64;
    if (~pairs != 0) {
      equal = static_cast<size_t>(__builtin_ctzll(~pairs));
    } else {
      const uint64_t unequal = ~mask.Pairs(at + 64);
      equal += unequal != 0 ? static_cast<size_t>(__builtin_ctzll(unequal)) : 64;
    }
    const size_t run = 1 + std::min(equal, limit - 1);
    // A literal ends where three equal bytes begin, keeping at least its first byte, or when it
    // is full; a triple must lie wholly inside the literal's room to end it.
    const size_t candidates = limit >= 4 ? limit - 3 : 0;  // positions at + 1 ... at + limit - 3
    size_t literal = limit;
    const uint64_t triples = mask.Triples(at + 1) & LowBits(candidates);
    if (triples != 0) {
      literal = 1 + static_cast<size_t>(__builtin_ctzll(triples));
    } else if (candidates > 64) {
      const uint64_t later = mask.Triples(at + 65) & LowBits(candidates - 64);
      if (later != 0) literal = 65 + static_cast<size_t>(__builtin_ctzll(later));
    }
    // Text and dithered rows alternate short runs and literals at random: both are written
    // the same way, so the choice between them costs no mispredicted branch.
    const bool isRun = (pairs & 1) != 0;
    out[0] = isRun ? static_cast<uint8_t>(257 - run) : static_cast<uint8_t>(literal - 1);  // run: -(run - 1)
    const size_t copied = isRun ? 1 : literal;
    if (at + 16 <= length && out + 17 <= outputEnd) {
      std::memcpy(out + 1, input + at, 16);
      if (copied > 16) std::memcpy(out + 17, input + at + 16, copied - 16);
    } else {
      std::memcpy(out + 1, input + at, copied);
    }
    out += 1 + copied;
    at += isRun ? run : literal;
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
