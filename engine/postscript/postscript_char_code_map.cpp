// The PostScript character-code map.
#include "engine/postscript/postscript_char_code_map.h"

#include <new>

// Gives each code from kFirstFreeCode up a replacement on first use and the same one afterwards.
// Replacements sit in pages allocated only when touched, where zero marks a slot not yet assigned.
GPostScriptCharCodeMap::~GPostScriptCharCodeMap() = default;

uint16_t GPostScriptCharCodeMap::Map(uint16_t code) {
  if (code < kFirstFreeCode) return code;
  if (!pages_) {
    pages_.reset(new (std::nothrow) std::unique_ptr<uint16_t[]>[kPageCount]);
    if (!pages_) return kNoCode;
  }
  const uint32_t offset = uint32_t(code) - kFirstFreeCode;
  std::unique_ptr<uint16_t[]>& page = pages_[offset / kPageSize];
  if (!page) {
    page.reset(new (std::nothrow) uint16_t[kPageSize]());
    if (!page) return kNoCode;
  }
  uint16_t& entry = page[offset % kPageSize];
  if (entry != 0 || exhausted_) return entry;
  uint16_t next = GetNextCode();
  // A counter at 0x0200 becomes 0x0221, passing over 33 codes.
  if ((next & 0xFF) == 0) next = uint16_t(next + kSkippedCodes);
  // Advance reads the stored counter, so the skip must be stored first.
  SetNextCode(next);
  entry = next;
  Advance();
  return entry;
}

void GPostScriptCharCodeMap::Reset() {
  pages_.reset();
  exhausted_ = false;
  GCharCodeMap::Reset();
}

void GPostScriptCharCodeMap::Advance() {
  if (GetNextCode() == 0xFFFF) {
    exhausted_ = true;
    return;
  }
  SetNextCode(uint16_t(GetNextCode() + 1));
}
