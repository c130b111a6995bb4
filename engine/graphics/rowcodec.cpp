// PackBits and delta-row encoding.  Both scan eight bytes at a time where they look for the
// end of a run or of an unchanged stretch: mostly blank pages are long runs of one byte and
// rows that repeat their predecessor, and byte-wise scans would cap them far below memory speed.
#include "engine/graphics/rowcodec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxRun = 128;
constexpr size_t kMaxDeltaBytes = 8;
constexpr size_t kDeltaOffsetInCommand = 31;
constexpr uint64_t kByteOnes = 0x0101010101010101ULL;

uint64_t Load64(const uint8_t* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Index of the first non-zero byte of a non-zero little-endian word.
size_t FirstSetByte(uint64_t word) { return static_cast<size_t>(__builtin_ctzll(word)) / 8; }

// How many bytes from the start equal the first one, counting at most limit (>= 1).
size_t RunLength(const uint8_t* bytes, size_t limit) {
  const uint64_t pattern = bytes[0] * kByteOnes;
  size_t count = 0;
  while (count + 8 <= limit) {
    const uint64_t diff = Load64(bytes + count) ^ pattern;
    if (diff != 0) return count + FirstSetByte(diff);
    count += 8;
  }
  while (count < limit && bytes[count] == bytes[0]) ++count;
  return count;
}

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

// Length of the literal that starts at the input's first byte (whose successor differs from
// it): it ends where three equal bytes begin, keeping at least its first byte, or at 128.
// Eight positions are tested at once: a zero byte in (w0 ^ w1) | (w1 ^ w2) marks a byte equal
// to the two before it, and the lowest marked byte of the zero-byte test is exact.
size_t LiteralLength(const uint8_t* bytes, size_t available) {
  const size_t limit = std::min(available, kMaxRun);
  // Literals in text rows are mostly a few bytes long: look at those bytes one by one first.
  const size_t nearLimit = std::min<size_t>(limit, 11);
  size_t j = 3;
  for (; j < nearLimit; ++j) {
    if (bytes[j] == bytes[j - 1] && bytes[j - 1] == bytes[j - 2]) return j - 2;
  }
  for (; j + 8 <= limit; j += 8) {
    const uint64_t w0 = Load64(bytes + j);
    const uint64_t w1 = Load64(bytes + j - 1);
    const uint64_t w2 = Load64(bytes + j - 2);
    const uint64_t differs = (w0 ^ w1) | (w1 ^ w2);
    const uint64_t zeroBytes = (differs - kByteOnes) & ~differs & (kByteOnes << 7);
    if (zeroBytes != 0) return j + FirstSetByte(zeroBytes) - 2;
  }
  for (; j < limit; ++j) {
    if (bytes[j] == bytes[j - 1] && bytes[j - 1] == bytes[j - 2]) return j - 2;
  }
  return limit;
}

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
  uint8_t* out = output;
  size_t at = 0;
  while (at < length) {
    const size_t available = length - at;
    if (available >= 2 && input[at + 1] == input[at]) {
      const size_t run = RunLength(input + at, std::min(available, kMaxRun));
      *out++ = static_cast<uint8_t>(257 - run);  // -(run - 1) as a signed byte
      *out++ = input[at];
      at += run;
      continue;
    }
    const size_t literal = LiteralLength(input + at, available);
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

size_t CountEqualToSeed(const uint8_t* row, const uint8_t* seed, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) count += row[i] == seed[i];
  return count;
}

size_t CountEqualToPrevious(const uint8_t* row, size_t length) {
  size_t count = 0;
  for (size_t i = 1; i < length; ++i) count += row[i] == row[i - 1];
  return count;
}

GAdaptiveMethod ChooseAdaptiveMethod(size_t equalToSeed, size_t equalToPrevious, size_t threshold) {
  if (equalToPrevious < threshold && equalToSeed < threshold) return kAdaptiveUnencoded;
  if (equalToSeed < equalToPrevious) return kAdaptivePackBits;
  return kAdaptiveDeltaRow;
}
