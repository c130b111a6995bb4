// The PostScript generator's map from the 16-bit codes of a text to the codes of its
// downloaded fonts.  Codes below 256 keep their value; every other code gets the next free
// code on first use, and no code handed out has a low byte of 0 to 32, so that the first 33
// codes of every block above block 0 stay free like those of block 0.
#pragma once

#include "engine/fonts/char_code_map.h"

#include <cstdint>
#include <memory>

class GPostScriptCharCodeMap : public GCharCodeMap {
 public:
  // The answer for a code that no longer finds a free code (or no memory for its table):
  // never handed out to a code of 256 or more.
  static constexpr uint16_t kNoCode = 0;
  // Codes skipped at the start of each block.
  static constexpr uint16_t kSkippedCodes = 33;

  GPostScriptCharCodeMap() = default;
  ~GPostScriptCharCodeMap() override;

  uint16_t Map(uint16_t code) override;
  void Reset() override;
  // Moves the counter on by one.
  void Advance() override;

 private:
  std::unique_ptr<std::unique_ptr<uint16_t[]>[]> pages_;
  // Past the last code: every later code answers kNoCode.
  bool exhausted_ = false;
};
