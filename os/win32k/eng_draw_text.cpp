// The engine's text output: the opaque rectangle, the glyphs of a string through their one-bit
// images as masks for the foreground brush, and the extra (underline and strike-out)
// rectangles.
#include <algorithm>
#include <new>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_font_internal.h"
#include "os/win32k/eng_raster.h"

namespace engrast {

namespace {

void FillRectangle(const Target& target, const std::vector<RECTL>& clip, const RECTL& r,
                   const Pattern& pattern, BYTE rop) {
  RowPainter painter(target, rop | (rop << 8), &pattern);
  ClipRows rows(clip);
  LONG top = std::max<LONG>(r.top, 0), bottom = std::min(r.bottom, target.cy);
  for (LONG y = top; y < bottom; ++y) {
    rows.ForEachPiece(y, r.left, r.right, [&](LONG a, LONG b) { painter.Paint(y, a, b, nullptr, nullptr, 0); });
  }
}

const GLYPHBITS* BitsOf(const GLYPHPOS& gp, FONTOBJ* pfo) {
  if (gp.pgdf != nullptr && gp.pgdf->pgb != nullptr) return gp.pgdf->pgb;
  HGLYPH hg = gp.hg;
  PVOID data = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || data == nullptr) return nullptr;
  return static_cast<GLYPHDATA*>(data)->gdf.pgb;
}

void DrawGlyph(RowPainter& painter, ClipRows& rows, const GLYPHBITS& gb, POINTL at) {
  LONG width = gb.sizlBitmap.cx, height = gb.sizlBitmap.cy;
  if (width <= 0 || height <= 0 || rows.Empty()) return;
  LONG rowBytes = (width + 7) / 8;
  LONG left = at.x + gb.ptlOrigin.x, top = at.y + gb.ptlOrigin.y;
  // Only the glyph's rows within the clip's bounds can be painted.  A banded page draws every
  // glyph of the page into each band, and most of them lie wholly outside it.
  const RECTL bounds = rows.Bounds();
  if (int64_t{left} >= bounds.right || int64_t{left} + width <= bounds.left) return;
  const LONG firstRow = static_cast<LONG>(std::clamp<int64_t>(int64_t{bounds.top} - top, 0, height));
  const LONG endRow = static_cast<LONG>(std::clamp<int64_t>(int64_t{bounds.bottom} - top, 0, height));
  if (rows.Rects().size() == 1) {
    // One rectangle (a band, a page): its bounds are the clip, and each row is one span, with
    // no walk of the clip per row.
    const LONG a = static_cast<LONG>(std::max<int64_t>(left, bounds.left));
    const LONG b = static_cast<LONG>(std::min<int64_t>(int64_t{left} + width, bounds.right));
    // The band was just erased and is far larger than the caches: the glyph's rows are asked
    // for all at once, so that their misses overlap instead of coming one row at a time.
    for (LONG r = firstRow; r < endRow; ++r) painter.Prefetch(top + r, a, b);
    for (LONG r = firstRow; r < endRow; ++r) {
      painter.Paint(top + r, a, b, nullptr, gb.aj + static_cast<ptrdiff_t>(rowBytes) * r, a - left);
    }
    return;
  }
  for (LONG r = firstRow; r < endRow; ++r) {
    const BYTE* bits = gb.aj + static_cast<ptrdiff_t>(rowBytes) * r;
    LONG y = top + r;
    rows.ForEachPiece(y, left, left + width,
                      [&](LONG a, LONG b) { painter.Paint(y, a, b, nullptr, bits, a - left); });
  }
}

// Whether a glyph whose images lie in `ink` around its origin can reach the clip's bounds.
bool MayMeet(const RECTL& ink, POINTL at, const RECTL& bounds) {
  return int64_t{at.x} + ink.right > bounds.left && int64_t{at.x} + ink.left < bounds.right &&
         int64_t{at.y} + ink.bottom > bounds.top && int64_t{at.y} + ink.top < bounds.bottom;
}

// Glyph positions of a batch: with a fixed advance only the first position is given.  With the
// font's ink box known, a glyph that cannot reach the clip is not even fetched: a banded page
// draws every string of the page into each band.
void DrawBatch(RowPainter& painter, ClipRows& rows, STROBJ* pstro, FONTOBJ* pfo,
               const GLYPHPOS* glyphs, ULONG count, const RECTL* ink) {
  POINTL at = count != 0 ? glyphs[0].ptl : POINTL{0, 0};
  const RECTL bounds = rows.Bounds();
  for (ULONG i = 0; i < count; ++i) {
    if (pstro->ulCharInc == 0) at = glyphs[i].ptl;
    if (ink == nullptr || (!rows.Empty() && MayMeet(*ink, at, bounds))) {
      const GLYPHBITS* gb = BitsOf(glyphs[i], pfo);
      if (gb != nullptr) DrawGlyph(painter, rows, *gb, at);
    }
    if (pstro->ulCharInc == 0) continue;
    LONG step = static_cast<LONG>(pstro->ulCharInc);
    if (pstro->flAccel & SO_REVERSED) step = -step;
    if (pstro->flAccel & SO_VERTICAL) {
      at.y += step;
    } else {
      at.x += step;
    }
  }
}

bool TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
             RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Target target;
  if (pstro == nullptr || !TargetOf(pso, target)) return false;
  std::vector<RECTL> clip = engobj::ClipRectangles(pco, target.Bounds());
  if (prclOpaque != nullptr && pboOpaque != nullptr) {
    Pattern opaque;
    if (!PatternOf(pboOpaque, pptlOrg, target, opaque)) return false;
    FillRectangle(target, clip, *prclOpaque, opaque, ROP3_PATCOPY);
  }
  Pattern fore;
  if (!PatternOf(pboFore, pptlOrg, target, fore)) return false;
  BYTE rop = MixToRop3(mix);
  RowPainter painter(target, rop | (0xAA << 8), &fore);  // glyph pixels only
  ClipRows rows(clip);
  RECTL inkBox = {};
  const RECTL* ink = engobj::GlyphInkBounds(pfo, &inkBox) ? &inkBox : nullptr;
  if (pstro->pgp != nullptr) {
    DrawBatch(painter, rows, pstro, pfo, pstro->pgp, pstro->cGlyphs, ink);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* glyphs = nullptr;
      more = STROBJ_bEnum(pstro, &count, &glyphs);
      if (glyphs != nullptr) DrawBatch(painter, rows, pstro, pfo, glyphs, count, ink);
    }
  }
  // The extra rectangles end with an empty one.
  for (RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) {
    FillRectangle(target, clip, *r, fore, rop);
  }
  return true;
}

}  // namespace

}  // namespace engrast

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix) {
  try {
    return engrast::TextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                            pptlOrg, mix)
               ? TRUE
               : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
