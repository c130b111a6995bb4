// The box a string's glyphs ink on the device.
#include "winnt/text_ink_box.h"

#include <algorithm>

#include "os/win32k/eng_font_objects.h"

namespace {

bool IsEmptyBox(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

void Widen(RECTL* into, const RECTL& r) {
  if (IsEmptyBox(r)) return;
  if (IsEmptyBox(*into)) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// The glyph's image at its origin: the bits GDI draws.  A glyph it gives no image of (a space,
// or one larger than any page, which it leaves undrawn) inks nothing here.  Its metrics are not
// taken in its place: a composite whose parts a font sets the coordinate range apart has a box
// of the whole page, and every string of it would copy, send and keep the page's raster.
RECTL GlyphBox(FONTOBJ* pfo, HGLYPH hg, POINTL at) {
  PVOID answer = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &answer) != 1 || answer == nullptr) return RECTL{0, 0, 0, 0};
  const GLYPHBITS* bits = static_cast<const GLYPHDATA*>(answer)->gdf.pgb;
  if (bits == nullptr || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return RECTL{0, 0, 0, 0};
  const LONG left = at.x + bits->ptlOrigin.x, top = at.y + bits->ptlOrigin.y;
  return RECTL{left, top, left + bits->sizlBitmap.cx, top + bits->sizlBitmap.cy};
}

// With a fixed advance only the first position is given; the others follow along the axis.
POINTL PlacedAt(const STROBJ* pstro, POINTL first, ULONG index, POINTL given) {
  if (pstro->ulCharInc == 0 || index == 0) return given;
  const LONG step = LONG(pstro->ulCharInc) * LONG(index) * ((pstro->flAccel & SO_REVERSED) ? -1 : 1);
  if (pstro->flAccel & SO_VERTICAL) return POINTL{first.x, first.y + step};
  return POINTL{first.x + step, first.y};
}

}  // namespace

RECTL StringInkBox(STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra) {
  RECTL box = {0, 0, 0, 0};
  for (const RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) Widen(&box, *r);
  if (pstro == nullptr) return box;
  Widen(&box, pstro->rclBkGround);
  if (pfo == nullptr || pstro->cGlyphs == 0) return box;
  POINTL first = {0, 0};
  ULONG index = 0;
  auto take = [&](const GLYPHPOS* run, ULONG count) {
    for (ULONG i = 0; i < count && index < pstro->cGlyphs; ++i, ++index) {
      if (index == 0) first = run[i].ptl;
      Widen(&box, GlyphBox(pfo, run[i].hg, PlacedAt(pstro, first, index, run[i].ptl)));
    }
  };
  if (pstro->pgp != nullptr) {
    take(pstro->pgp, pstro->cGlyphs);
    return box;
  }
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && index < pstro->cGlyphs) {
    ULONG count = 0;
    GLYPHPOS* run = nullptr;
    more = STROBJ_bEnum(pstro, &count, &run);
    if (run == nullptr) break;
    take(run, count);
  }
  STROBJ_vEnumStart(pstro);
  return box;
}
