// Glyph-coverage tables: the check of their size, the kept copy and the per-code test.
#include "winnt/glyph_set.h"

#include "os/win32k/eng_memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Checks, copies and queries a table of 16-bit words that states its own word count and range
// count. CopyGlyphSet refuses what GlyphSetFits refuses; GlyphSetCovers checks no bounds, so the
// fit must be established first.
constexpr size_t kHeaderWords = 5;
constexpr size_t kScanLimit = 15;
constexpr ULONG kGlyphSetTag = 0x73796C67;  // 'glys'

size_t WordsFor(size_t ranges) { return kHeaderWords + 2 * ranges + 1; }

uint16_t HeaderWord(const void* set, size_t index) {
  uint16_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(set) + 2 * index, sizeof(word));
  return word;
}

}  // namespace

bool GlyphSetFits(const void* set, size_t bytes) {
  if (set == nullptr || bytes < 2 * kHeaderWords) return false;
  const size_t words = HeaderWord(set, 0);
  // With 2 ranges WordsFor gives 5 + 4 + 1 = 10, so a word count of 9 is refused.
  return words * 2 <= bytes && WordsFor(HeaderWord(set, 1)) <= words;
}

uint16_t* CopyGlyphSet(const void* set, size_t bytes) {
  if (!GlyphSetFits(set, bytes)) return nullptr;
  const size_t size = size_t{HeaderWord(set, 0)} * 2;
  auto* copy = static_cast<uint16_t*>(EngAllocMem(0, static_cast<ULONG>(size), kGlyphSetTag));
  if (copy != nullptr) std::memcpy(copy, set, size);
  return copy;
}

bool GlyphSetCovers(const uint16_t* set, uint16_t code) {
  const size_t ranges = set[1];
  const uint16_t* ends = set + kHeaderWords;
  const uint16_t* starts = ends + ranges + 1;
  size_t at = 0;
  if (ranges > kScanLimit) {
    at = static_cast<size_t>(std::lower_bound(ends, ends + ranges, code) - ends);
  } else {
    while (at < ranges && ends[at] < code) ++at;
  }
  // For ends 10, 20 and starts 5, 15, code 12 stops at index 1 and fails, since 15 > 12.
  return at < ranges && starts[at] <= code;
}
