// The box a string's glyphs ink on the device.
#pragma once

#include "os/win32k/eng_draw.h"

// The string's background box together with every glyph's image where it lies on the device,
// and the extra rectangles (its bars, ended by an empty one) when given.  GDI's background box
// runs from the font's ascent to its descent along the advances, but a glyph may reach past it:
// marks stacked above a Thai or Hebrew letter, an italic's overhang, a side bearing below
// zero.  Drawing that copies, erases or cuts the string's pixels by a box needs this one, or
// the ink outside is lost or left behind.  The string's enumeration is started again after.
RECTL StringInkBox(STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra);
