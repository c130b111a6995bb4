// The character-code map of downloaded fonts.
#include "engine/fonts/char_code_map.h"

#include <new>

namespace {

// Codes that every downloaded font carries unchanged: the first 256, 0x2000-0x20FF and
// 0xFF00-0xFFFF.
bool MapsToItself(uint16_t code) { return code < 0x100 || (code >= 0x2000 && code <= 0x20FF) || code >= 0xFF00; }

}  // namespace

// Inside a destructor the virtual call resolves to this class's own Reset, so an override in a
// subclass does not run here.
GCharCodeMap::~GCharCodeMap() { Reset(); }

uint16_t GCharCodeMap::Map(uint16_t code) {
  if (MapsToItself(code)) return code;
  if (!pages_) {
    pages_ = new (std::nothrow) uint16_t*[kPageCount]();
    if (!pages_) return 0;
  }
  // Only codes 0x100 to 0xFEFF get this far, so the index runs from 0 to 253 and stays inside the
  // table: 0x0234 is page (564 - 256) / 256 = 1, entry 0x34.
  uint16_t*& page = pages_[(code - kFirstFreeCode) / kPageSize];
  if (!page) {
    page = new (std::nothrow) uint16_t[kPageSize]();
    if (!page) return 0;
  }
  uint16_t& entry = page[code % kPageSize];
  // Zero marks an entry that has no code yet, which is why new pages are made zeroed.
  if (entry != 0) return entry;
  entry = nextCode_;
  Advance();
  return entry;
}

void GCharCodeMap::Reset() {
  if (pages_) {
    for (uint32_t i = 0; i < kPageCount; ++i) delete[] pages_[i];
    delete[] pages_;
    pages_ = nullptr;
  }
  nextCode_ = kFirstFreeCode;
}

uint32_t GCharCodeMap::GetPageCount() const {
  if (!pages_) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < kPageCount; ++i) count += pages_[i] != nullptr;
  return count;
}
