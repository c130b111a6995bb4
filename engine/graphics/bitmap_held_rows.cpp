// Held pixels as rows: counted repeats of the row above, and rows kept as their difference from
// the row above in runs and literal bytes.
#include "engine/graphics/bitmap_held_rows.h"
#include "engine/graphics/varint.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Row codes.
constexpr uint8_t kRepeatRows = 0;  // a count of rows equal to the row above
constexpr uint8_t kChangedRow = 1;  // the row's difference from the row above, in runs
constexpr uint8_t kPlainRow = 2;    // the row's own bytes, in runs (the first row)
// Equal bytes fewer than this stay in the literal bytes around them: a run costs its length and
// its byte, and the literal stretch after it its own length.
constexpr size_t kShortestRun = 4;
// No held raster comes near this; a damaged size asking for more is refused.
constexpr uint32_t kLargestPixels = 1u << 30;

uint64_t load(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The length of the stretch at the start where the row is the row above, at most n.  Most of a
// changed row is still the row above (a line of text changes a few spans of a page's width), and
// coding a page raster was mostly this search: it goes 64 bytes a step where it can, after two
// steps of 16 (the stretches between the glyphs of a line are mostly shorter than 64 bytes).
size_t sameLength(const uint8_t* row, const uint8_t* above, size_t n) {
  size_t length = 0;
#if defined(__SSE2__)
  auto equalBytes = [&](size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + at)));
  };
  for (int step = 0; step < 2 && length + 16 <= n; ++step) {
    const unsigned unequal = ~static_cast<unsigned>(_mm_movemask_epi8(equalBytes(length))) & 0xFFFFu;
    if (unequal != 0) return length + static_cast<size_t>(__builtin_ctz(unequal));
    length += 16;
  }
  while (length + 64 <= n) {
    const __m128i all = _mm_and_si128(_mm_and_si128(equalBytes(length), equalBytes(length + 16)),
                                      _mm_and_si128(equalBytes(length + 32), equalBytes(length + 48)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
    length += 64;
  }
  while (length + 16 <= n) {
    const unsigned unequal = ~static_cast<unsigned>(_mm_movemask_epi8(equalBytes(length))) & 0xFFFFu;
    if (unequal != 0) return length + static_cast<size_t>(__builtin_ctz(unequal));
    length += 16;
  }
#endif
  while (length + 8 <= n) {
    const uint64_t word = load(row + length) ^ load(above + length);
    if (word != 0) return length + static_cast<size_t>(__builtin_ctzll(word) / 8);
    length += 8;
  }
  while (length < n && row[length] == above[length]) ++length;
  return length;
}

// The length of the run of equal differences (row[i] xor above[i]) at the start, at most n.
size_t runLength(const uint8_t* row, const uint8_t* above, size_t n) {
  const uint8_t first = row[0] ^ above[0];
  if (first == 0) return 1 + sameLength(row + 1, above + 1, n - 1);
  const uint64_t pattern = 0x0101010101010101ull * first;
  size_t length = 1;
  // Most of a page's rows are unchanged: the run is followed 32 bytes at a time first.
  while (length + 32 <= n) {
    const uint64_t a = load(row + length) ^ load(above + length);
    const uint64_t b = load(row + length + 8) ^ load(above + length + 8);
    const uint64_t c = load(row + length + 16) ^ load(above + length + 16);
    const uint64_t d = load(row + length + 24) ^ load(above + length + 24);
    if (((a ^ pattern) | (b ^ pattern) | (c ^ pattern) | (d ^ pattern)) != 0) break;
    length += 32;
  }
  while (length + 8 <= n) {
    const uint64_t word = load(row + length) ^ load(above + length);
    if (word != pattern) {
      // The equal bytes at the start of the word still belong to the run.
      return length + static_cast<size_t>(__builtin_ctzll(word ^ pattern) / 8);
    }
    length += 8;
  }
  while (length < n && (row[length] ^ above[length]) == first) ++length;
  return length;
}

uint8_t* putVarint(uint8_t* out, uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

uint8_t* putDifference(uint8_t* out, const uint8_t* row, const uint8_t* above, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = row[i] ^ above[i];
  return out + n;
}

// The most a row of n bytes takes coded: every run takes 4 bytes or more and is written in at
// most 11 (its length, its byte and the next literal length).
size_t mostCoded(size_t n) { return 3 * n + 16; }

// The first place at or after `at` where kShortestRun equal differences (row[i] xor above[i])
// start, or n when none does.  Where a line of text changes a row, the differences are mostly
// short stretches of unequal bytes between long equal ones: the stretches are passed over 16
// places a step where they can.
size_t runStart(const uint8_t* row, const uint8_t* above, size_t at, size_t n) {
  static_assert(kShortestRun == 4, "the search compares each difference with the next three");
#if defined(__SSE2__)
  auto differences = [&](size_t from) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + from)));
  };
  // A step reads the 16 places and the 3 bytes after them.
  while (at + 19 <= n) {
    const __m128i d0 = differences(at);
    const __m128i d1 = differences(at + 1);
    const __m128i d2 = differences(at + 2);
    const __m128i d3 = differences(at + 3);
    const __m128i equal =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(d0, d1), _mm_cmpeq_epi8(d1, d2)), _mm_cmpeq_epi8(d2, d3));
    const unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(equal));
    if (starts != 0) return at + static_cast<size_t>(__builtin_ctz(starts));
    at += 16;
  }
#endif
  for (; at + kShortestRun <= n; ++at) {
    const uint8_t difference = row[at] ^ above[at];
    if ((row[at + 1] ^ above[at + 1]) == difference && (row[at + 2] ^ above[at + 2]) == difference &&
        (row[at + 3] ^ above[at + 3]) == difference) {
      return at;
    }
  }
  return n;
}

// One row (n bytes) as its difference from the row above: literal stretches and runs in turn,
// the literal length and its bytes, then the run's length and byte; the row ends where its
// bytes do.  A run is the longest stretch of equal differences from the first place where
// kShortestRun of them start.  Answers the end of what it wrote, at most mostCoded(n) bytes.
uint8_t* putRow(uint8_t* out, const uint8_t* row, const uint8_t* above, size_t n) {
  size_t literal = 0;
  for (;;) {
    const size_t at = runStart(row, above, literal, n);
    if (at >= n) break;
    const size_t run = runLength(row + at, above + at, n - at);
    out = putVarint(out, at - literal);
    out = putDifference(out, row + literal, above + literal, at - literal);
    out = putVarint(out, run);
    *out++ = row[at] ^ above[at];
    literal = at + run;
  }
  if (literal < n) {
    out = putVarint(out, n - literal);
    out = putDifference(out, row + literal, above + literal, n - literal);
  }
  return out;
}

// row[i] ^= bytes[i] for n bytes, a word at a time: the literal stretches of a changed row are
// most of what reading it back costs.
void xorBytes(uint8_t* row, const uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t word = load(row + i) ^ load(bytes + i);
    std::memcpy(row + i, &word, 8);
  }
  for (; i < n; ++i) row[i] ^= bytes[i];
}

// One length of a coded row: almost every stretch and run of a page raster's row is shorter
// than 128 bytes, and its length one byte.
inline bool readLength(const uint8_t*& at, const uint8_t* end, uint64_t& value) {
  if (at < end && *at < 0x80) {
    value = *at++;
    return true;
  }
  return ReadVarint(at, end, value);
}

// Applies one coded row (n bytes) to the row above, which `row` holds; without kWrite only
// reads past it.  Checking a form and reading it are one walk, so that what the check lets
// through is what reading takes.
template <bool kWrite>
bool walkRow(const uint8_t*& at, const uint8_t* end, uint8_t* row, size_t n) {
  size_t done = 0;
  for (;;) {
    uint64_t literal = 0;
    if (!readLength(at, end, literal) || literal > n - done || literal > static_cast<uint64_t>(end - at)) return false;
    if (kWrite) xorBytes(row + done, at, literal);
    at += literal;
    done += literal;
    if (done == n) return true;
    uint64_t run = 0;
    if (!readLength(at, end, run) || run == 0 || run > n - done || at >= end) return false;
    const uint8_t value = *at++;
    if (kWrite && value != 0) {
      for (size_t i = 0; i < run; ++i) row[done + i] ^= value;
    }
    done += run;
    if (done == n) return true;
  }
}

bool applyRow(const uint8_t*& at, const uint8_t* end, uint8_t* row, size_t n) {
  return row ? walkRow<true>(at, end, row, n) : walkRow<false>(at, end, nullptr, n);
}

// Writes the row (n bytes) that the coded difference from the row above makes.
bool getRow(const uint8_t*& at, const uint8_t* end, uint8_t* out, const uint8_t* above, size_t n) {
  std::memcpy(out, above, n);
  return applyRow(at, end, out, n);
}

}  // namespace

namespace {
thread_local uint64_t codedRasters = 0;
}  // namespace

uint64_t HeldRowsCoded() { return codedRasters; }

GHeldBytes EncodeHeldRows(const uint8_t* pixels, uint32_t size, uint32_t rowBytes) {
  if (!pixels || size == 0 || rowBytes == 0 || size > kLargestPixels) return GHeldBytes();
  // The first row is its difference from a row of zeros: its own bytes.
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[rowBytes]());
  // Written through a cursor into room made ahead of each row, and never cleared first: a page
  // raster codes to about a tenth of its pixels, and clearing the room cost what coding did.
  size_t room = std::max<size_t>(size / 8, mostCoded(rowBytes)) + 32;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[room]);
  if (!zeros || !out) return GHeldBytes();
  size_t used = static_cast<size_t>(putVarint(putVarint(out.get(), size), rowBytes) - out.get());
  // Room for `more` bytes past the used ones; false when memory runs out.
  auto makeRoom = [&](size_t more) {
    if (room - used >= more) return true;
    const size_t larger = std::max(room * 2, used + more);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[larger]);
    if (!grown) return false;
    std::memcpy(grown.get(), out.get(), used);
    out = std::move(grown);
    room = larger;
    return true;
  };
  uint64_t repeats = 0;
  const uint8_t* above = zeros.get();
  for (uint32_t start = 0; start < size; start += rowBytes) {
    const uint8_t* row = pixels + start;
    const size_t n = std::min<size_t>(rowBytes, size - start);
    // A whole row equal to the one above is counted (blank paper, a picture drawn taller).
    if (start != 0 && n == rowBytes && std::memcmp(row, above, n) == 0) {
      ++repeats;
      above = row;
      continue;
    }
    if (!makeRoom(mostCoded(n) + 16)) return GHeldBytes();
    uint8_t* at = out.get() + used;
    if (repeats) {
      *at++ = kRepeatRows;
      at = putVarint(at, repeats);
      repeats = 0;
    }
    *at++ = start == 0 ? kPlainRow : kChangedRow;
    used = static_cast<size_t>(putRow(at, row, above, n) - out.get());
    // Pixels that do not code (a photograph) are given up early and kept as they are.
    const size_t done = start + n;
    if (done >= kSmallestHeldRows / 4 && used > done - done / 8) return GHeldBytes();
    above = row;
  }
  if (repeats) {
    if (!makeRoom(16)) return GHeldBytes();
    uint8_t* at = out.get() + used;
    *at++ = kRepeatRows;
    used = static_cast<size_t>(putVarint(at, repeats) - out.get());
  }
  if (used > size - size / 8) return GHeldBytes();
  ++codedRasters;
  return GHeldBytes{std::shared_ptr<const uint8_t[]>(std::move(out)), static_cast<uint32_t>(used)};
}

std::unique_ptr<uint8_t[]> DecodeHeldRows(const uint8_t* coded, uint32_t codedSize, uint32_t* size) {
  const uint8_t* at = coded;
  const uint8_t* end = coded + codedSize;
  uint64_t total = 0, rowBytes = 0;
  if (!coded || !ReadVarint(at, end, total) || !ReadVarint(at, end, rowBytes) || total == 0 || total > kLargestPixels ||
      rowBytes == 0 || rowBytes > total) {
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[rowBytes]());
  // Written row by row below: no byte is cleared first.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[total]);
  if (!pixels || !zeros) return nullptr;
  uint8_t* out = pixels.get();
  uint64_t done = 0;
  while (done < total) {
    if (at >= end) return nullptr;
    const uint8_t code = *at++;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(rowBytes, total - done));
    if (code == kRepeatRows) {
      uint64_t count = 0;
      // Only whole rows repeat, and only a row that has one above it.
      if (!ReadVarint(at, end, count) || count == 0 || done == 0 || n != rowBytes ||
          count > (total - done) / rowBytes) {
        return nullptr;
      }
      // Blank paper is most of a page raster: rows of one byte (each byte the one after it) go
      // down at once.
      const uint8_t* above = out + done - rowBytes;
      if (count > 1 && std::memcmp(above, above + 1, rowBytes - 1) == 0) {
        std::memset(out + done, above[0], count * rowBytes);
        done += count * rowBytes;
        continue;
      }
      for (; count > 0; --count, done += rowBytes) std::memcpy(out + done, out + done - rowBytes, rowBytes);
      continue;
    }
    if ((code != kChangedRow && code != kPlainRow) || (code == kChangedRow) != (done != 0)) return nullptr;
    if (!getRow(at, end, out + done, done ? out + done - rowBytes : zeros.get(), n)) return nullptr;
    done += n;
  }
  if (at != end) return nullptr;
  *size = static_cast<uint32_t>(total);
  return pixels;
}

bool GHeldRowsReader::Open(const uint8_t* coded, uint32_t codedSize) {
  *this = GHeldRowsReader();
  const uint8_t* at = coded;
  const uint8_t* end = coded + codedSize;
  uint64_t total = 0, rowBytes = 0;
  if (!coded || !ReadVarint(at, end, total) || !ReadVarint(at, end, rowBytes) || total == 0 || total > kLargestPixels ||
      rowBytes == 0 || rowBytes > total) {
    return false;
  }
  at_ = at;
  end_ = end;
  total_ = total;
  rowBytes_ = rowBytes;
  return true;
}

uint32_t GHeldRowsReader::NextRowLength() const {
  return done_ < total_ ? static_cast<uint32_t>(std::min(rowBytes_, total_ - done_)) : 0;
}

bool GHeldRowsReader::Next(uint8_t* row) {
  if (done_ >= total_) return false;
  const size_t n = NextRowLength();
  if (pendingRepeats_ > 0) {
    // The row above is the row: the caller's buffer already holds it.
    --pendingRepeats_;
    done_ += rowBytes_;
    return true;
  }
  if (at_ >= end_) return false;
  const uint8_t code = *at_++;
  if (code == kRepeatRows) {
    uint64_t count = 0;
    // Only whole rows repeat, and only a row that has one above it.
    if (!ReadVarint(at_, end_, count) || count == 0 || done_ == 0 || n != rowBytes_ ||
        count > (total_ - done_) / rowBytes_) {
      return false;
    }
    pendingRepeats_ = count - 1;
    done_ += rowBytes_;
    return true;
  }
  if ((code != kChangedRow && code != kPlainRow) || (code == kChangedRow) != (done_ != 0)) return false;
  // The first row is its difference from a row of zeros.
  if (row && code == kPlainRow) std::memset(row, 0, n);
  if (!applyRow(at_, end_, row, n)) return false;
  done_ += n;
  return true;
}

bool GHeldRowsReader::CheckRest() {
  while (done_ < total_) {
    if (pendingRepeats_ > 0) {
      done_ += pendingRepeats_ * rowBytes_;
      pendingRepeats_ = 0;
      continue;
    }
    if (!Next(nullptr)) return false;
  }
  return at_ == end_;
}

bool CheckHeldRows(const uint8_t* coded, uint32_t codedSize, uint32_t* size) {
  GHeldRowsReader reader;
  if (!reader.Open(coded, codedSize) || !reader.CheckRest()) return false;
  *size = reader.GetSize();
  return true;
}
