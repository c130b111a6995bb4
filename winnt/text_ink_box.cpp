// The box a string's glyphs ink on the device.
#include "winnt/text_ink_box.h"

#include <algorithm>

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

}  // namespace

RECTL StringInkBox(STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra) {
  RECTL box = {0, 0, 0, 0};
  for (const RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) Widen(&box, *r);
  if (pstro == nullptr) return box;
  Widen(&box, pstro->rclBkGround);
  if (pfo == nullptr || pstro->cGlyphs == 0) return box;
  ForEachGlyph(pstro, [&](HGLYPH hg, POINTL at) {
    Widen(&box, GlyphBox(pfo, hg, at));
    return true;
  });
  return box;
}
