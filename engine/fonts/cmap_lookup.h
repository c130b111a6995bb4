// Look-ups in the character-map and glyph-substitution tables of a TrueType font: the choice of
// a "cmap" subtable for a text encoding, the high-byte (format 2) and segment (format 4) maps,
// and the vertical forms of a glyph through Apple "mort" or OpenType "GSUB" "vert".  The bytes
// come from the font, so every count and offset is tested against the table before use; what
// does not fit gives glyph 0 (maps) or the glyph unchanged (vertical forms).
#pragma once

#include <cstdint>

// The subtable chosen for a text encoding.
struct GCmapChoice {
  int32_t found = 0;
  uint16_t format = 0;
  // From the start of "cmap".
  uint32_t offset = 0;
  uint16_t platform = 0;
  uint16_t encoding = 0;
};

namespace cmaplookup {

// The platform-3 subtable preferred for the text encoding; `out->found` 0 when there is none.
void SelectSubtable(const uint8_t* cmap, uint32_t length, uint32_t encoding, GCmapChoice* out);
// The glyph of a code in the subtable at `offset`, by its format (2 or 4; any other gives 0).
uint16_t LookUp(const uint8_t* cmap, uint32_t length, uint32_t offset, uint32_t code);
uint16_t LookUpHighByte(const uint8_t* cmap, uint32_t length, uint32_t offset, uint32_t code);
uint16_t LookUpSegments(const uint8_t* cmap, uint32_t length, uint32_t offset, uint32_t code);

// The vertical form of a glyph; the glyph itself when the table has none or is not usable.
uint16_t VerticalFromMort(const uint8_t* mort, uint32_t length, uint16_t glyph);
uint16_t VerticalFromGsub(const uint8_t* gsub, uint32_t length, uint16_t glyph);

}  // namespace cmaplookup
