// The checks a glyph program read from a font's "glyf" table passes before it is handed on: the
// program is outside input that goes to a printer as it stands (a soft font's character, a
// Type 42 glyph string), and a printer rejects a whole job for one glyph it cannot read.
#pragma once

#include <cstdint>

// True when the program reads wholly inside its `length` bytes by the TrueType rules: a simple
// glyph's contour ends rise, and its instructions, flags and coordinates fit; a composite's
// component records fit, each names a glyph below `glyphCount` (0: the count is not known and
// any index passes), and its instructions fit.  An empty program (a glyph without outline) is
// well formed.
bool IsWellFormedGlyphProgram(const uint8_t* program, uint32_t length, uint32_t glyphCount);
