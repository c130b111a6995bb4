// The PCL soft-font code map.
//
// The table is indexed by the input code, not by its distance from the lowest mapped code:
// that lowest code moves with the mode, and an index relative to it would hand the code of
// one character to another once the mode changed.  Output codes already given are marked, so
// that after a change of mode, where the 8-bit numbering (next) can reach codes the 16-bit one
// (next + 0x7F00) gave earlier, no code is given twice.
#include "engine/pcl5e/soft_font_code_map.h"

#include <new>

namespace {

constexpr uint32_t kSlotsPerPage = 256;
constexpr uint32_t kGivenWords = 0x10000 / 32;
// The 16-bit numbering starts at 0x8000 from the first free code, 256.
constexpr uint32_t kWideOffset = 0x7F00;

}  // namespace

GSoftFontCodeMap::~GSoftFontCodeMap() { Reset(); }

uint16_t GSoftFontCodeMap::SetMode(int32_t wide) {
  wideCodes_ = wide;
  firstMapped_ = wide == 1 ? 128 : 256;
  return firstMapped_;
}

uint16_t GSoftFontCodeMap::Map(uint16_t code) {
  if (code < firstMapped_) return code;
  uint16_t* slot = SlotOf(code);
  if (!slot) return kNoCode;
  if (*slot != 0) return *slot;
  const uint16_t assigned = NewCode();
  if (assigned != kNoCode) *slot = assigned;
  return assigned;
}

uint16_t* GSoftFontCodeMap::SlotOf(uint16_t code) {
  if (!pages_) {
    pages_.reset(new (std::nothrow) std::unique_ptr<uint16_t[]>[kTablePageCount]);
    if (!pages_) return nullptr;
  }
  std::unique_ptr<uint16_t[]>& page = pages_[code / kSlotsPerPage];
  if (!page) {
    page.reset(new (std::nothrow) uint16_t[kSlotsPerPage]());
    if (!page) return nullptr;
  }
  return &page[code % kSlotsPerPage];
}

uint16_t GSoftFontCodeMap::NewCode() {
  if (!given_) {
    given_.reset(new (std::nothrow) uint32_t[kGivenWords]());
    if (!given_) return kNoCode;
  }
  // Each pass uses up one value of the next code, so the walk ends within 65,536 passes over
  // the map's whole life.
  for (;;) {
    const uint32_t next = GetNextCode();
    const uint32_t candidate = wideCodes_ ? next + kWideOffset : next + firstMapped_ - 256u;
    if (candidate >= kNoCode) return kNoCode;
    Advance();
    const uint32_t bit = 1u << (candidate % 32);
    uint32_t& word = given_[candidate / 32];
    if (word & bit) continue;
    word |= bit;
    return uint16_t(candidate);
  }
}

void GSoftFontCodeMap::Reset() {
  pages_.reset();
  given_.reset();
  GCharCodeMap::Reset();
}

void GSoftFontCodeMap::Advance() { SetNextCode(uint16_t(GetNextCode() + 1)); }
