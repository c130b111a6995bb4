// Glyph images as bitmap soft fonts take them.  The bitmap font manager hands images out with
// rows padded to 32 bits; printers take a character as rows of whole bytes, as wide as its ink.
#pragma once

#include <cstdint>
#include <vector>

namespace glyph_rows {

// The pixel width a character is sent with: the placement's width, widened to the rightmost
// ink column (a cached, scaled or emboldened image may be wider than it says) and cut to the
// row; at least 1.
int32_t SendWidth(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width);

// The image cut to rows of whole bytes `width` pixels wide; bits past the width are cleared and
// rows the image does not wholly hold stay blank.  Empty for an empty image or width.
std::vector<uint8_t> Pack(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width);

}  // namespace glyph_rows
