// The codes of the PCL soft fonts: every character code that cannot be sent as it stands gets a
// code of its own on first use, the same code for the same input in every font.  With 16-bit
// soft fonts the codes from 128 up become 0x8000, 0x8001, ...; with 8-bit soft fonts the codes
// from 256 up become 256, 257, ..., whose high byte picks one of a record's 256 sub-fonts.
#pragma once

#include "engine/fonts/char_code_map.h"

#include <cstdint>
#include <memory>

class GSoftFontCodeMap : public GCharCodeMap {
 public:
  // What Map answers when no code is left or the table could not be made: never handed out as
  // a code, so the caller can tell that the character has no place in the soft fonts.
  static constexpr uint16_t kNoCode = 0xFFFF;
  static constexpr uint32_t kTablePageCount = 256;

  GSoftFontCodeMap() = default;
  ~GSoftFontCodeMap() override;

  // Wide 1 for 16-bit soft fonts; answers the lowest code that is mapped (128 or 256).
  uint16_t SetMode(int32_t wide);
  // The code to send for an input code.
  uint16_t Map(uint16_t code) override;
  // Forgets every code given; the next new code is numbered from the start again.
  void Reset() override;
  void Advance() override;

  int32_t IsWide() const { return wideCodes_; }
  uint16_t GetFirstMapped() const { return firstMapped_; }

 private:
  // The slot of an input code, made on first need; null when memory ran out.
  uint16_t* SlotOf(uint16_t code);
  // The next code not yet given under the current numbering, or kNoCode.
  uint16_t NewCode();

  int32_t wideCodes_ = 1;
  uint16_t firstMapped_ = 128;
  // 256 pages of 256 slots, indexed by the input code itself; 0 is a slot not yet assigned.
  std::unique_ptr<std::unique_ptr<uint16_t[]>[]> pages_;
  // One bit per output code already given: after a change of mode the two numberings overlap.
  std::unique_ptr<uint32_t[]> given_;
};
