// PackBits and delta-row encoding.  Delta row scans eight bytes at a time for the end of an
// unchanged stretch (mostly blank pages repeat their previous row) and sixteen at a time for
// the end of a changed one (dithered rows change almost every byte).  PackBits marks, sixteen
// bytes at a time, which bytes equal their successor; from that mask, word by word, it marks
// where its tokens begin, as long as no token meets the 128-byte limit, and then writes the
// tokens from one start to the next.  Text and dithered rows hold many short tokens, and none
// of them waits for the scan of the one before; only around a token that the limit cuts are
// tokens found one by one.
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

// The bit masks of a row, position i at bit i % 64 of word i / 64: pairs, set where byte i
// equals byte i + 1; triples, set where bytes i, i + 1 and i + 2 are equal; and token starts,
// set where the PackBits tokens of the row would begin if no token had a length limit.  Pairs
// and triples hold zeros in spare words past the row, so that a scan may read on to where a
// 128-byte token from any position ends; token starts are read within the row only.
class GRepeatMask {
 public:
  void Build(const uint8_t* bytes, size_t length) {
    words_ = (length + 63) / 64;
    if (pairs_.size() < words_ + kSpareWords) {
      pairs_.resize(words_ + kSpareWords);
      triples_.resize(words_ + kSpareWords);
      starts_.resize(words_ + kSpareWords);
    }
    for (size_t w = 0; w < words_; ++w) {
      const size_t base = w * 64;
      // The last word of a row, which may not have its 65 bytes, reads a copy padded with
      // zeros, and its bits past the row are cleared.
      if (base + kWordReach <= length) {
        pairs_[w] = EqualToNext(bytes + base);
        continue;
      }
      uint8_t padded[kWordReach] = {};
      std::memcpy(padded, bytes + base, length - base);
      pairs_[w] = EqualToNext(padded) & LowBits(length - base - 1);  // byte i + 1 in the row
    }
    // Only the spare words after this row are read: words left by a longer row stay as they are.
    std::fill_n(pairs_.begin() + static_cast<std::ptrdiff_t>(words_), kSpareWords, 0);
    std::fill_n(triples_.begin() + static_cast<std::ptrdiff_t>(words_), kSpareWords, 0);
    // Three equal bytes from i: pairs at i and at i + 1.
    TokenState state;
    for (size_t w = 0; w < words_; ++w) {
      const uint64_t pairs = pairs_[w];
      const uint64_t triples = pairs & ((pairs >> 1) | (pairs_[w + 1] << 63));
      triples_[w] = triples;
      starts_[w] = state.Starts(pairs, triples, w == 0);
    }
    if (length % 64 != 0) starts_[words_ - 1] &= LowBits(length % 64);
  }

  // The 64 pair bits of positions 64 * word ... 64 * word + 63.
  uint64_t PairWord(size_t word) const { return pairs_[word]; }
  // The 64 triple bits of positions 64 * word ... 64 * word + 63.
  uint64_t TripleWord(size_t word) const { return triples_[word]; }
  // The 64 token-start bits of positions 64 * word ... 64 * word + 63.
  uint64_t StartWord(size_t word) const { return starts_[word]; }
  // Words that hold the row.
  size_t Words() const { return words_; }

 private:
  // Past the row: a token reaches 128 bytes on, two words, and a scan reads one word more.
  static constexpr size_t kSpareWords = 4;
  // The bytes one word's pair bits read: its 64 and the one after them.
  static constexpr size_t kWordReach = 65;

  // Low `count` bits set, count at most 64.
  static uint64_t LowBits(size_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

  // The pair bits of the 64 positions from bytes (kWordReach bytes are read).
  static uint64_t EqualToNext(const uint8_t* bytes) {
    uint64_t pairs = 0;
#if defined(__SSE2__)
    for (unsigned i = 0; i < 64; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      pairs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)))} << i;
    }
#else
    for (unsigned i = 0; i < 64; ++i) pairs |= uint64_t{bytes[i] == bytes[i + 1]} << i;
#endif
    return pairs;
  }

  // Without the limit, the tokens are these.  Every stretch of three or more equal bytes is a
  // run (a literal ends where one begins).  A pair of equal bytes is a run when a token begins
  // there, which is when it starts the row or follows a run directly, pair after pair; any
  // other pair stays inside a literal.  Literals fill the rest, from the end of a run to the
  // next run.  In masks: "long runs" marks the bytes of runs of three or more, "lone pairs"
  // the first bytes of pairs of equal bytes that stand alone; pairs that touch, one after the
  // other, make blocks of ones in their byte mask, and a block becomes runs when its first
  // pair follows a long run or starts the row: adding a one at that first bit clears the
  // block, so the bits the addition cleared are the pairs that are runs.  Word by word, with
  // what crosses from one word to the next kept here.
  class TokenState {
   public:
    uint64_t Starts(uint64_t pairs, uint64_t triples, bool first) {
      const uint64_t rowStart = first ? 1 : 0;
      const uint64_t chainStarts = pairs & ~ShiftIn(pairs, previousPairs_, 1);
      const uint64_t longRuns = triples | ShiftIn(triples, previousTriples_, 1) | ShiftIn(triples, previousTriples_, 2);
      const uint64_t lonePairs = chainStarts & ~triples;
      const uint64_t loneBytes = lonePairs | ShiftIn(lonePairs, previousLonePairs_, 1);
      const uint64_t seeds = lonePairs & (ShiftIn(longRuns, previousLongRuns_, 1) | rowStart);
      uint64_t sum = 0;
      const bool overflow = __builtin_add_overflow(loneBytes, seeds, &sum);
      const bool carried = __builtin_add_overflow(sum, carry_, &sum);
      carry_ = overflow || carried ? 1 : 0;
      const uint64_t pairRuns = lonePairs & ~sum;
      const uint64_t runBytes = longRuns | pairRuns | ShiftIn(pairRuns, previousPairRuns_, 1);
      const uint64_t afterRuns = ShiftIn(runBytes, previousRunBytes_, 1) & ~runBytes;
      previousPairs_ = pairs;
      previousTriples_ = triples;
      previousLongRuns_ = longRuns;
      previousLonePairs_ = lonePairs;
      previousPairRuns_ = pairRuns;
      previousRunBytes_ = runBytes;
      return (chainStarts & triples) | pairRuns | afterRuns | rowStart;
    }

   private:
    // Bit i of the answer is bit i - n of the row's mask whose word is x after previous.
    static uint64_t ShiftIn(uint64_t x, uint64_t previous, unsigned n) { return (x << n) | (previous >> (64 - n)); }

    uint64_t previousPairs_ = 0, previousTriples_ = 0, previousLongRuns_ = 0;
    uint64_t previousLonePairs_ = 0, previousPairRuns_ = 0, previousRunBytes_ = 0;
    uint64_t carry_ = 0;
  };

  size_t words_ = 0;
  std::vector<uint64_t> pairs_;
  std::vector<uint64_t> triples_;
  std::vector<uint64_t> starts_;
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

namespace {

size_t TrailingOnes(uint64_t bits) { return ~bits == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(~bits)); }

// Writes the PackBits token of the row from at the plain way, with its length limits, from
// the pair and triple masks; answers the bytes of input it took.
size_t PackBitsTokenAt(const GRepeatMask& mask, const uint8_t* input, size_t length, size_t at, uint8_t*& out) {
  const size_t word = at / 64;
  const unsigned shift = at % 64;
  const size_t toWordEnd = 64 - shift;
  const uint64_t pairs = mask.PairWord(word) >> shift;
  if ((pairs & 1) != 0) {
    // Equal successors from at, counted until one is not or the run is full (127 of them);
    // the masks' zeros past the row end the count there.  The shift's zeros stand for the
    // words after this one: a count that reaches the word's end goes on in them.
    size_t equal = TrailingOnes(pairs);
    if (equal == toWordEnd) {
      for (size_t next = word + 1; equal < kMaxRun - 1; ++next) {
        const size_t more = TrailingOnes(mask.PairWord(next));
        equal += more;
        if (more < 64) break;
      }
    }
    const size_t run = 1 + std::min(equal, kMaxRun - 1);
    out[0] = static_cast<uint8_t>(257 - run);  // -(run - 1)
    out[1] = input[at];
    out += 2;
    return run;
  }
  // A literal is full at 128 bytes or the row's end; three equal bytes end it sooner when they
  // fit wholly inside it (they begin at most 125 bytes on).
  constexpr size_t kLastTripleStart = kMaxRun - 3;
  size_t literal = kMaxRun;
  const uint64_t triples = (mask.TripleWord(word) >> shift) & ~uint64_t{1};
  if (triples != 0) {
    literal = static_cast<size_t>(__builtin_ctzll(triples));
  } else {
    for (size_t next = word + 1, scanned = toWordEnd; scanned <= kLastTripleStart; ++next, scanned += 64) {
      const uint64_t later = mask.TripleWord(next);
      if (later != 0) {
        const size_t start = scanned + static_cast<size_t>(__builtin_ctzll(later));
        if (start <= kLastTripleStart) literal = start;
        break;
      }
    }
  }
  literal = std::min(literal, length - at);
  out[0] = static_cast<uint8_t>(literal - 1);
  std::memcpy(out + 1, input + at, literal);
  out += 1 + literal;
  return literal;
}

}  // namespace

size_t PackBitsEncode(const uint8_t* input, size_t length, uint8_t* output) {
  // One mask per thread, kept between rows so that a page's rows make no allocation.
  static thread_local GRepeatMask mask;
  mask.Build(input, length);
  // The caller's buffer holds the bound: sixteen bytes may be written past a short literal
  // there, for the following tokens to write over.
  const uint8_t* const outputEnd = output + PackBitsBound(length);
  uint8_t* out = output;
  size_t at = 0;
  // Writes the token from at to end when the limits leave it as it is; false otherwise.
  // Text and dithered rows alternate short runs and literals at random: both are written the
  // same way, so the choice between them costs no mispredicted branch.
  const GRepeatMask& masks = mask;
  const auto writeToken = [&](size_t end) {
    const size_t count = end - at;
    const bool isRun = (masks.PairWord(at / 64) >> (at % 64) & 1) != 0;
    // A literal that three equal bytes end must leave them room inside its 128 bytes.
    const size_t longest = isRun || end == length ? kMaxRun : kMaxRun - 3;
    if (count > longest) return false;
    out[0] = isRun ? static_cast<uint8_t>(257 - count) : static_cast<uint8_t>(count - 1);  // run: -(count - 1)
    const size_t copied = isRun ? 1 : count;
    if (at + 16 <= length && out + 17 <= outputEnd) {
      std::memcpy(out + 1, input + at, 16);
      if (copied > 16) std::memcpy(out + 17, input + at + 16, copied - 16);
    } else {
      std::memcpy(out + 1, input + at, copied);
    }
    out += 1 + copied;
    at = end;
    return true;
  };
  // Where a limit cuts a token, the tokens are found one by one until one begins where an
  // unlimited token would: from there on they are the same again.
  const auto tokensUpToStart = [&]() {
    do {
      at += PackBitsTokenAt(mask, input, length, at, out);
    } while (at < length && (mask.StartWord(at / 64) >> (at % 64) & 1) == 0);
  };
  for (size_t word = 0; word < mask.Words(); ++word) {
    uint64_t starts = mask.StartWord(word);
    while (starts != 0) {
      const size_t start = word * 64 + static_cast<size_t>(__builtin_ctzll(starts));
      starts &= starts - 1;
      if (start <= at) continue;
      // Starts that tokens found one by one have passed are skipped above.
      if (!writeToken(start)) tokensUpToStart();
    }
  }
  while (at < length) {
    if (writeToken(length)) break;
    tokensUpToStart();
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
