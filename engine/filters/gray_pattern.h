// The 16 x 16 one-bit grey pattern of a colour: ink (palette entry 0) where the threshold
// matrix is at most the colour's darkness, white elsewhere.  The watermark brush of the NT
// device paints with it.
#pragma once

#include "engine/graphics/bitmap.h"

class GRGBColor;

// A bitmap that owns its 32 bytes (two per row, the first pixel in the high bit, rows top
// down) and its palette: entry 0 keeps the channels of the colour that are full (255) and
// clears the others, entry 1 is white.  A null bitmap when memory runs out.
GBitmap MakeGrayPatternBitmap(const GRGBColor& color);
