// The glyph-coverage table the generator returns for a font (from the printer's font lists):
// {word count, range count n, search range, entry selector, range shift}, n end codes, a
// reserved word, n start codes, in 16-bit words of this machine.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether a table of `bytes` bytes holds all that its word count and range count claim; a table
// that does not is not kept.  The bytes need no alignment.
bool GlyphSetFits(const void* set, size_t bytes);

// A copy of a table that fits, in driver memory the font's record frees; null when it does not
// fit or no memory is left.
uint16_t* CopyGlyphSet(const void* set, size_t bytes);

// Whether the range of the first end code at or above the code starts at or below it.  Tables
// of more than 15 ranges are searched by halves; only a table that fits may be asked.
bool GlyphSetCovers(const uint16_t* set, uint16_t code);
