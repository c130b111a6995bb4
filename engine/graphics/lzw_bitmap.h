// Expansion of a bitmap held LZW-compressed (a 32-bit little-endian size, then the codes) into
// a plain bitmap, for the generators that read its rows.
#pragma once

#include "engine/graphics/bitmap.h"

// Expanded images larger than this are refused rather than allocated: no page holds one.
constexpr uint32_t kLargestExpandedImage = 256u << 20;

// Sets `expanded` to the bitmap with its data expanded and answers true; false, with
// `expanded` untouched, when the data does not expand to exactly the size it announces or
// memory runs out.  Everything but the data (bounds, depth, palette, layout) is kept.
[[nodiscard]] bool ExpandLzwBitmap(const GBitmap& bitmap, GBitmap& expanded);
