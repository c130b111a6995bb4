// PackBits and delta-row encoding.  Delta row scans sixteen bytes at a time for the ends of
// unchanged stretches (mostly blank pages repeat their previous row) and of changed ones
// (dithered rows change almost every byte).  PackBits writes a row of one value (a blank row)
// straight away.  Other rows it marks, sixteen bytes at a time, where bytes equal their
// successor; from that mask, word by word, it marks where its tokens would begin if no token
// had a length limit.  Where no limit is met a literal is always followed by a run, so most of
// the row is written run by run: each step writes the literal before a run, if any, and the
// run, with no branch on which kinds follow each other.  Only a token that ends in a later
// mask word than it began can meet a limit; around a token that the limit cuts, and in the
// row's last bytes, tokens are written one at a time.
#include "engine/graphics/row_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// The hot loops are built twice on x86-64: for any such machine, and for those with the BMI and
// AVX2 instructions (x86-64-v3), the one taken being chosen when the library is loaded.  Not in
// a ThreadSanitizer build: the choosing function runs while the program is being loaded, before
// that runtime is up, and its instrumented entry would crash the program.
#define TRV_WIDE_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define TRV_WIDE_CLONES
#endif

namespace {

constexpr size_t kMaxRun = 128;
// Bytes of the row a token must have from its start for sixteen bytes to be copied whatever
// its length.  The output has room for them then as well: up to any token it is at most the
// input taken plus one byte for each full (128-byte) literal and one for the literal just
// before, since every other literal is followed by a run of three or more written in two.
constexpr size_t kCopySlack = 18;
constexpr size_t kMaxDeltaBytes = 8;
constexpr size_t kDeltaOffsetInCommand = 31;

uint64_t Load64(const uint8_t* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Index of the first non-zero byte of a non-zero little-endian word.
size_t FirstSetByte(uint64_t word) { return static_cast<size_t>(__builtin_ctzll(word)) / 8; }

// First position at or after start where the row differs from the seed, or length.  Rows of
// text repeat their previous row for most of their length, and blank rows wholly.
size_t FirstChange(const uint8_t* row, const uint8_t* seed, size_t start, size_t length) {
  size_t i = start;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + i));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    if (same != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~same));
  }
#endif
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
    const size_t words = (length + 63) / 64;
    words_ = words;
    if (pairs_.size() < words + kSpareWords) {
      pairs_.resize(words + kSpareWords);
      starts_.resize(words + kSpareWords);
    }
    // Filled through local pointers: mask words have the type of this object's sizes, so every
    // store through a member would have the loop read them (and the thread's mask) again.
    uint64_t* const pairWords = pairs_.data();
    uint64_t* const startWords = starts_.data();
    // Only the spare words after this row are read: words left by a longer row stay as they are.
    std::fill_n(pairWords + words, kSpareWords, 0);
    // Each word's pairs are found one word ahead of its triples and starts, which need the
    // pair bit after the word.
    TokenState state;
    uint64_t pairs = PairsOfWord(bytes, length, 0);
    for (size_t w = 0; w < words; ++w) {
      const uint64_t nextPairs = w + 1 < words ? PairsOfWord(bytes, length, w + 1) : 0;
      pairWords[w] = pairs;
      // Three equal bytes from i: pairs at i and at i + 1.
      const uint64_t triples = pairs & ((pairs >> 1) | (nextPairs << 63));
      startWords[w] = state.Starts(pairs, triples);
      pairs = nextPairs;
    }
    startWords[0] |= 1;  // the row's first token
    if (length % 64 != 0) startWords[words - 1] &= LowBits(length % 64);
  }

  const uint64_t* PairWords() const { return pairs_.data(); }
  const uint64_t* StartWords() const { return starts_.data(); }
  // The 64 pair bits of positions 64 * word ... 64 * word + 63.
  uint64_t PairWord(size_t word) const { return pairs_[word]; }
  // The 64 triple bits of positions 64 * word ... 64 * word + 63.
  uint64_t TripleWord(size_t word) const { return pairs_[word] & ((pairs_[word] >> 1) | (pairs_[word + 1] << 63)); }
  // The 64 token-start bits of positions 64 * word ... 64 * word + 63.
  uint64_t StartWord(size_t word) const { return starts_[word]; }
  // Words that hold the row.
  size_t Words() const { return words_; }
  // Whether a token begins at position at when no token has a length limit.
  bool IsStart(size_t at) const { return (starts_[at / 64] >> (at % 64) & 1) != 0; }

 private:
  // Past the row: a token reaches 128 bytes on, two words, and a scan reads one word more.
  static constexpr size_t kSpareWords = 4;
  // The bytes one word's pair bits read: its 64 and the one after them.
  static constexpr size_t kWordReach = 65;

  // Low `count` bits set, count at most 64.
  static uint64_t LowBits(size_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

  // The pair bits of word w of the row.  The last word of a row, which may not have its 65
  // bytes, reads a copy padded with zeros, and its bits past the row are cleared.
  static uint64_t PairsOfWord(const uint8_t* bytes, size_t length, size_t w) {
    const size_t base = w * 64;
    if (base + kWordReach <= length) return EqualToNext(bytes + base);
    uint8_t padded[kWordReach] = {};
    std::memcpy(padded, bytes + base, length - base);
    return EqualToNext(padded) & LowBits(length - base - 1);  // byte i + 1 in the row
  }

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
    uint64_t Starts(uint64_t pairs, uint64_t triples) {
      const uint64_t chainStarts = pairs & ~ShiftIn(pairs, previousPairs_, 1);
      const uint64_t longRuns = triples | ShiftIn(triples, previousTriples_, 1) | ShiftIn(triples, previousTriples_, 2);
      const uint64_t lonePairs = chainStarts & ~triples;
      const uint64_t loneBytes = lonePairs | ShiftIn(lonePairs, previousLonePairs_, 1);
      const uint64_t seeds = lonePairs & ShiftIn(longRuns, previousLongRuns_, 1);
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
      return (chainStarts & triples) | pairRuns | afterRuns;
    }

   private:
    // Bit i of the answer is bit i - n of the row's mask whose word is x after previous.
    static uint64_t ShiftIn(uint64_t x, uint64_t previous, unsigned n) { return (x << n) | (previous >> (64 - n)); }

    // The row begins as if after a long run: a pair there is a run.  (Its first token is
    // not marked here.)
    uint64_t previousPairs_ = 0, previousTriples_ = 0, previousLongRuns_ = uint64_t{1} << 63;
    uint64_t previousLonePairs_ = 0, previousPairRuns_ = 0, previousRunBytes_ = 0;
    uint64_t carry_ = 0;
  };

  size_t words_ = 0;
  std::vector<uint64_t> pairs_;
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

// Copies the bytes of a literal longer than sixteen whose first sixteen are copied: sixteen at
// a time, the last sixteen ending where the literal ends.
void CopyLiteralRest(uint8_t* to, const uint8_t* from, size_t count) {
  for (size_t i = 16; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16);
  std::memcpy(to + count - 16, from + count - 16, 16);
}

// A token written: the bytes of input it took, and where the output goes on.
struct TokenWritten {
  size_t taken;
  uint8_t* out;
};

// Writes the PackBits token of the row from at the plain way, with its length limits, from
// the pair and triple masks.
TokenWritten PackBitsTokenAt(const GRepeatMask& mask, const uint8_t* input, size_t length, size_t at, uint8_t* out) {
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
    return {run, out + 2};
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
  return {literal, out + 1 + literal};
}

// Bytes from the start of the row equal to its first byte.
size_t LeadingRepeats(const uint8_t* bytes, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(bytes[0]));
  for (; i + 16 <= length; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, first))) & 0xFFFF;
    if (differ != 0) return i + static_cast<size_t>(__builtin_ctz(differ));
  }
#endif
  while (i < length && bytes[i] == bytes[0]) ++i;
  return i;
}

// Where the token writer stands: the pending token begins at `at` (a run when runMask is all
// ones) and ends at the next start, the lowest bit of starts, in mask word `word`.
struct TokenCursor {
  size_t at;
  uint8_t* out;
  size_t runMask;
  size_t word;
  uint64_t starts;
};

// Writes the token from at, count bytes, and answers where the output goes on.  With room
// (the caller knows) sixteen bytes are copied whatever the token's length.
template <bool kRoom>
uint8_t* WriteToken(const uint8_t* input, size_t at, size_t count, size_t runMask, uint8_t* out) {
  // Runs and literals alternate at random in text and dithered rows: both are written the
  // same way, with the difference in a mask, so that no branch is mispredicted.
  const size_t minus = count - 1;
  out[0] = static_cast<uint8_t>((minus ^ runMask) - runMask);  // run: -(count - 1)
  const size_t copied = count - (minus & runMask);             // run: its one byte
  if constexpr (kRoom) {
    std::memcpy(out + 1, input + at, 16);
    if (__builtin_expect(copied > 16, 0)) CopyLiteralRest(out + 1, input + at, copied);
  } else {
    std::memcpy(out + 1, input + at, copied);
  }
  return out + 1 + copied;
}

// All ones when the token from position bit of a mask word is a run.
size_t RunMaskAt(uint64_t pairs, size_t bit) { return size_t{0} - (pairs >> bit & 1); }

// Writes the pending tokens, each up to the next start, until one is longer than its limit
// (answers false, the cursor on it) or no start is left (answers true).  Only the first token
// that ends in a word may have begun before it, so only that one can meet a limit.  Kept out of
// line: inside PackBitsEncode its loop lost its registers to the rest of the function.
__attribute__((noinline)) bool WriteTokensUpToStarts(const uint64_t* startWords, const uint64_t* pairWords,
                                                     size_t words, const uint8_t* input, size_t exactFrom,
                                                     TokenCursor& cursor) {
  size_t at = cursor.at;
  uint8_t* out = cursor.out;
  size_t runMask = cursor.runMask;
  size_t word = cursor.word;
  uint64_t starts = cursor.starts;
  bool allWritten = true;
  for (;;) {
    while (starts == 0 && ++word < words) starts = startWords[word];
    if (starts == 0) break;
    const uint64_t pairs = pairWords[word];
    const size_t base = word * 64;
    size_t bit = static_cast<unsigned>(__builtin_ctzll(starts));
    size_t start = base + bit;
    // A literal that three equal bytes end must leave them room inside its 128 bytes.
    if (start - at > kMaxRun - 3 + (runMask & 3)) {
      allWritten = false;
      break;
    }
    if (base + 64 <= exactFrom) {
      out = WriteToken<true>(input, at, start - at, runMask, out);
      at = start;
      runMask = RunMaskAt(pairs, bit);
      starts &= starts - 1;
      while (starts != 0) {
        const size_t next = base + static_cast<unsigned>(__builtin_ctzll(starts));
        out = WriteToken<true>(input, at, next - at, runMask, out);
        runMask = RunMaskAt(pairs, next - base);
        at = next;
        starts &= starts - 1;
      }
      continue;
    }
    for (;;) {
      out = at < exactFrom ? WriteToken<true>(input, at, start - at, runMask, out)
                           : WriteToken<false>(input, at, start - at, runMask, out);
      at = start;
      runMask = RunMaskAt(pairs, bit);
      starts &= starts - 1;
      if (starts == 0) break;
      bit = static_cast<unsigned>(__builtin_ctzll(starts));
      start = base + bit;
    }
  }
  cursor = {at, out, runMask, word, starts};
  return allWritten;
}

// Where the run-by-run writer stands: the pending token begins at from; with runOpen it is a
// run whose end lies in a later mask word.
struct RunStepCursor {
  const uint8_t* from;
  uint8_t* out;
  bool runOpen;
};

// Position of the lowest set bit of a non-zero word.
size_t LowestBit(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// Writes the tokens of mask words [word, endWord): every byte there has sixteen more after it,
// and the output room for a sixteen-byte copy.  Runs are found from their starts.  As long as no
// token meets a limit, no literal follows another, so the bytes from the end of one run to the
// start of the next are one literal or none: each step writes that literal (over nothing when
// it is empty, the output moving on by its length and one byte for a header only when it has
// bytes) and then the run, in two bytes.  Text rows (short runs of blank bytes between short
// literals) take half as many steps as tokens.  Only a token from an earlier word can meet a
// limit: answers false there with the cursor on it, true when the words are written.
// firstMask keeps the starts of the first word from the cursor on.  Where the machine has them,
// it runs with the BMI and AVX2 instructions, chosen when the library is loaded (and so, like
// the token writer, out of line).
TRV_WIDE_CLONES bool WriteRunSteps(const uint64_t* startWords, const uint64_t* pairWords, const uint8_t* input,
                                   size_t word, size_t endWord, uint64_t firstMask, RunStepCursor& cursor) {
  const uint8_t* from = cursor.from;
  uint8_t* out = cursor.out;
  bool runOpen = cursor.runOpen;
  bool allWritten = true;
  for (; word < endWord; ++word, firstMask = ~uint64_t{0}) {
    const uint8_t* const wordBytes = input + word * 64;
    uint64_t starts = startWords[word] & firstMask;
    uint64_t runs = starts & pairWords[word];
    if (runOpen) {
      // A run from an earlier word ends at the word's first start.
      if (starts == 0) continue;
      const uint8_t* const runEnd = wordBytes + LowestBit(starts);
      const size_t run = static_cast<size_t>(runEnd - from);
      if (run > kMaxRun) {
        allWritten = false;
        break;
      }
      out[0] = static_cast<uint8_t>(1 - run);  // -(run - 1)
      out[1] = *from;
      out += 2;
      from = runEnd;
      runOpen = false;
    } else if (from < wordBytes) {
      // A literal from an earlier word ends at the word's first run, whose three equal bytes
      // must fit inside the literal's 128.
      if (runs == 0) continue;
      if (static_cast<size_t>(wordBytes + LowestBit(runs) - from) > kMaxRun - 3) {
        allWritten = false;
        break;
      }
    }
    while (runs != 0) {
      const uint64_t runBit = runs & (0 - runs);
      const uint8_t* const runStart = wordBytes + LowestBit(runs);
      const size_t literal = static_cast<size_t>(runStart - from);
      out[0] = static_cast<uint8_t>(literal - 1);
      std::memcpy(out + 1, from, 16);
      if (__builtin_expect(literal > 16, 0)) CopyLiteralRest(out + 1, from, literal);
      out += literal + (literal != 0 ? 1 : 0);
      // The run ends at the next start after it: in a later word when none is left in this one.
      starts &= 0 - (runBit << 1);
      runs &= runs - 1;
      from = runStart;
      if (starts == 0) {
        runOpen = true;
        break;
      }
      const uint8_t* const runEnd = wordBytes + LowestBit(starts);
      out[0] = static_cast<uint8_t>(1 - static_cast<size_t>(runEnd - runStart));
      out[1] = *runStart;
      out += 2;
      from = runEnd;
    }
  }
  cursor = {from, out, runOpen};
  return allWritten;
}

// Writes the tokens of a limited row one by one from at, where a token begins, until one
// begins where an unlimited token would (the two agree from there on) or the row ends; answers
// that position.
size_t WriteCutTokens(const GRepeatMask& mask, const uint8_t* input, size_t length, size_t at, uint8_t*& out) {
  do {
    const TokenWritten written = PackBitsTokenAt(mask, input, length, at, out);
    at += written.taken;
    out = written.out;
  } while (at < length && !mask.IsStart(at));
  return at;
}

// Writes the tokens from at, where an unlimited token begins, to the end of the row, token by
// token; answers where the output ends.
uint8_t* WriteTokensFrom(const GRepeatMask& mask, const uint8_t* input, size_t length, size_t exactFrom, size_t at,
                         uint8_t* out) {
  const uint64_t* const pairWords = mask.PairWords();
  const uint64_t* const startWords = mask.StartWords();
  TokenCursor cursor = {at, out, 0, 0, 0};
  for (;;) {
    cursor.runMask = size_t{0} - (pairWords[cursor.at / 64] >> (cursor.at % 64) & 1);
    cursor.word = cursor.at / 64;
    cursor.starts = startWords[cursor.word] & (~uint64_t{1} << (cursor.at % 64));
    if (!WriteTokensUpToStarts(startWords, pairWords, mask.Words(), input, exactFrom, cursor)) {
      cursor.at = WriteCutTokens(mask, input, length, cursor.at, cursor.out);
      if (cursor.at >= length) return cursor.out;
      continue;
    }
    // The last token ends with the row.
    const size_t count = length - cursor.at;
    if (count > kMaxRun) {
      // No start lies after the cut, so the tokens found one by one end the row.
      WriteCutTokens(mask, input, length, cursor.at, cursor.out);
      return cursor.out;
    }
    return WriteToken<false>(input, cursor.at, count, cursor.runMask, cursor.out);
  }
}

}  // namespace

size_t PackBitsEncode(const uint8_t* input, size_t length, uint8_t* output) {
  if (length == 0) return 0;
  uint8_t* out = output;
  // A row of one value (a blank row above all) is full runs, and a literal for a last byte
  // left alone.
  if (LeadingRepeats(input, length) == length) {
    size_t left = length;
    for (; left >= 2; left -= std::min(left, kMaxRun)) {
      out[0] = static_cast<uint8_t>(257 - std::min(left, kMaxRun));
      out[1] = input[0];
      out += 2;
    }
    if (left == 1) {
      out[0] = 0;
      out[1] = input[0];
      out += 2;
    }
    return static_cast<size_t>(out - output);
  }
  // One mask per thread, kept between rows so that a page's rows make no allocation.
  static thread_local GRepeatMask threadMask;
  GRepeatMask& mask = threadMask;
  mask.Build(input, length);
  // Tokens from here on copy their bytes exactly; before it, sixteen bytes are copied
  // whatever the token's length, for the following tokens to write over.
  const size_t exactFrom = length > kCopySlack ? length - kCopySlack : 0;
  // The mask words wholly before it are written run by run, the rest token by token.
  const size_t runStepWords = exactFrom / 64;
  RunStepCursor cursor = {input, out, false};
  size_t word = 0;
  uint64_t firstMask = ~uint64_t{0};
  while (word < runStepWords &&
         !WriteRunSteps(mask.StartWords(), mask.PairWords(), input, word, runStepWords, firstMask, cursor)) {
    // A limit cuts the token at the cursor.
    const size_t at = WriteCutTokens(mask, input, length, static_cast<size_t>(cursor.from - input), cursor.out);
    if (at >= length) return static_cast<size_t>(cursor.out - output);
    cursor.from = input + at;
    cursor.runOpen = false;
    word = at / 64;
    firstMask = ~uint64_t{0} << (at % 64);
  }
  out = WriteTokensFrom(mask, input, length, exactFrom, static_cast<size_t>(cursor.from - input), cursor.out);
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

#if defined(__SSE2__)
// The sum of sixteen byte counters.
size_t SumByteCounters(__m128i counters) {
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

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
    equal += SumByteCounters(counters);
  }
#endif
  for (; i < count; ++i) equal += a[i] == b[i];
  return equal;
}

}  // namespace

GRowLikeness CountLikeness(const uint8_t* row, const uint8_t* seed, size_t length) {
  GRowLikeness likeness = {0, 0};
  if (length == 0) return likeness;
  // Position i is compared with the seed for i < length, and with its successor for
  // i < length - 1: one pass over the row for both.
  const size_t pairs = length - 1;
  size_t i = 0;
#if defined(__SSE2__)
  // Each equal byte subtracts -1 from a byte counter; the counters are summed before any can
  // pass 255.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= pairs) {
    __m128i seedCounters = zero;
    __m128i previousCounters = zero;
    const size_t end = i + std::min<size_t>((pairs - i) / 16, 255) * 16;
    for (; i < end; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 1));
      const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + i));
      seedCounters = _mm_sub_epi8(seedCounters, _mm_cmpeq_epi8(here, above));
      previousCounters = _mm_sub_epi8(previousCounters, _mm_cmpeq_epi8(here, next));
    }
    likeness.equalToSeed += SumByteCounters(seedCounters);
    likeness.equalToPrevious += SumByteCounters(previousCounters);
  }
#endif
  for (; i < pairs; ++i) {
    likeness.equalToSeed += row[i] == seed[i];
    likeness.equalToPrevious += row[i] == row[i + 1];
  }
  likeness.equalToSeed += row[pairs] == seed[pairs];
  return likeness;
}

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
