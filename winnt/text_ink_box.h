// The box a string's glyphs ink on the device.
#pragma once

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_font_objects.h"

// The string's background box together with every glyph's image where it lies on the device,
// and the extra rectangles (its bars, ended by an empty one) when given.  GDI's background box
// runs from the font's ascent to its descent along the advances, but a glyph may reach past it:
// marks stacked above a Thai or Hebrew letter, an italic's overhang, a side bearing below
// zero.  Drawing that copies, erases or cuts the string's pixels by a box needs this one, or
// the ink outside is lost or left behind.  The string's enumeration is started again after.
RECTL StringInkBox(STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra);

// Calls take(glyph, origin) for each glyph of the string, with the origin GDI gives it (with a
// fixed advance only the first is given; the others follow along the axis); stops at the first
// false, and answers whether every call went on.  The string's enumeration is started again after.
template <typename Take>
bool ForEachGlyph(STROBJ* pstro, Take take) {
  POINTL first = {0, 0};
  ULONG index = 0;
  auto run = [&](const GLYPHPOS* glyphs, ULONG count) {
    for (ULONG i = 0; i < count && index < pstro->cGlyphs; ++i, ++index) {
      POINTL at = glyphs[i].ptl;
      if (index == 0) first = at;
      if (pstro->ulCharInc != 0 && index != 0) {
        const LONG step = LONG(pstro->ulCharInc) * LONG(index) * ((pstro->flAccel & SO_REVERSED) ? -1 : 1);
        at = (pstro->flAccel & SO_VERTICAL) ? POINTL{first.x, first.y + step} : POINTL{first.x + step, first.y};
      }
      if (!take(glyphs[i].hg, at)) return false;
    }
    return true;
  };
  if (pstro->pgp != nullptr) return run(pstro->pgp, pstro->cGlyphs);
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  bool ok = true;
  while (more && ok && index < pstro->cGlyphs) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &count, &glyphs);
    if (glyphs == nullptr) break;
    ok = run(glyphs, count);
  }
  STROBJ_vEnumStart(pstro);
  return ok;
}
