// The engine's text output: the opaque rectangle, the glyphs of a string through their one-bit
// images as masks for the foreground brush, and the extra (underline and strike-out)
// rectangles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_font_internal.h"
#include "os/win32k/eng_raster.h"

namespace engrast {

namespace {

void FillRectangle(const Target& target, const std::vector<RECTL>& clip, const RECTL& r, const Pattern& pattern,
                   BYTE rop) {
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

// A glyph of a string placed on the target: its image, where the image's rows start, and the
// columns and rows of it that the clip's bounds let through.
struct PlacedGlyph {
  const BYTE* bits = nullptr;
  LONG rowBytes = 0;
  LONG left = 0;
  LONG right = 0;
  LONG top = 0;
  LONG firstY = 0;  // the first row painted
  LONG endY = 0;    // the row after the last painted
};

// Whether any row of the glyph at `at` can be painted within the clip's bounds; `placed` gets
// where it lands.
bool Place(const GLYPHBITS& gb, POINTL at, const RECTL& bounds, PlacedGlyph& placed) {
  const LONG width = gb.sizlBitmap.cx, height = gb.sizlBitmap.cy;
  if (width <= 0 || height <= 0) return false;
  const int64_t left = int64_t{at.x} + gb.ptlOrigin.x, top = int64_t{at.y} + gb.ptlOrigin.y;
  // Only the glyph's rows and columns within the clip's bounds can be painted.  A banded page
  // draws every glyph of the page into each band, and most of them lie wholly outside it.
  if (left >= bounds.right || left + width <= bounds.left) return false;
  if (top >= bounds.bottom || top + height <= bounds.top) return false;
  placed.bits = gb.aj;
  placed.rowBytes = (width + 7) / 8;
  placed.left = static_cast<LONG>(left);
  placed.right = static_cast<LONG>(left + width);
  placed.top = static_cast<LONG>(top);
  placed.firstY = static_cast<LONG>(std::max<int64_t>(top, bounds.top));
  placed.endY = static_cast<LONG>(std::min<int64_t>(top + height, bounds.bottom));
  return true;
}

// Paints the placed glyphs one after another.  A band is far larger than the caches, and
// each row of a glyph lies in a line of memory of its own: the rows of the next glyph are asked
// for while this one is painted, so that their fetches overlap the painting instead of each
// glyph waiting for its own.  (Painting the string a target row at a time through every glyph
// was tried and measured slower: the rows of one glyph share fewer fetches.)
void PaintGlyphs(RowPainter& painter, ClipRows& rows, const std::vector<PlacedGlyph>& glyphs) {
  const bool oneRectangle = rows.Rects().size() == 1;
  const RECTL bounds = rows.Bounds();
  const auto columns = [&](const PlacedGlyph& g, LONG& a, LONG& b) {
    a = std::max(g.left, bounds.left);
    b = std::min(g.right, bounds.right);
  };
  const auto prefetch = [&](const PlacedGlyph& g) {
    LONG a = 0, b = 0;
    columns(g, a, b);
    for (LONG y = g.firstY; y < g.endY; ++y) painter.Prefetch(y, a, b);
  };
  if (!glyphs.empty()) prefetch(glyphs[0]);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (i + 1 < glyphs.size()) prefetch(glyphs[i + 1]);
    const PlacedGlyph& g = glyphs[i];
    if (oneRectangle) {
      // One rectangle (a band, a page): its bounds are the clip, one span a row.
      LONG a = 0, b = 0;
      columns(g, a, b);
      painter.PaintMaskRows(g.firstY, g.endY, a, b, g.bits + static_cast<ptrdiff_t>(g.rowBytes) * (g.firstY - g.top),
                            g.rowBytes, a - g.left);
      continue;
    }
    for (LONG y = g.firstY; y < g.endY; ++y) {
      const BYTE* bits = g.bits + static_cast<ptrdiff_t>(g.rowBytes) * (y - g.top);
      rows.ForEachPiece(y, g.left, g.right, [&](LONG a, LONG b) { painter.Paint(y, a, b, nullptr, bits, a - g.left); });
    }
  }
}

// Whether a glyph whose images lie in `ink` around its origin can reach the clip's bounds.
bool MayMeet(const RECTL& ink, POINTL at, const RECTL& bounds) {
  return int64_t{at.x} + ink.right > bounds.left && int64_t{at.x} + ink.left < bounds.right &&
         int64_t{at.y} + ink.bottom > bounds.top && int64_t{at.y} + ink.top < bounds.bottom;
}

// The glyphs of a batch that can reach the clip, placed.  With a fixed advance only the first
// position is given.  With the font's ink box known, a glyph that cannot reach the clip is not
// even fetched: a banded page draws every string of the page into each band.  The images stay
// where the font's glyph cache put them for the font's life, so they are painted after all of
// the batch is fetched.
void PlaceBatch(const ClipRows& rows, STROBJ* pstro, FONTOBJ* pfo, const GLYPHPOS* glyphs, ULONG count,
                const RECTL* ink, std::vector<PlacedGlyph>& placed) {
  placed.clear();
  if (rows.Empty()) return;
  POINTL at = count != 0 ? glyphs[0].ptl : POINTL{0, 0};
  const RECTL bounds = rows.Bounds();
  for (ULONG i = 0; i < count; ++i) {
    if (pstro->ulCharInc == 0) at = glyphs[i].ptl;
    if (ink == nullptr || MayMeet(*ink, at, bounds)) {
      const GLYPHBITS* gb = BitsOf(glyphs[i], pfo);
      PlacedGlyph glyph;
      if (gb != nullptr && Place(*gb, at, bounds, glyph)) placed.push_back(glyph);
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

bool TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
             BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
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
  std::vector<PlacedGlyph> placed;
  if (pstro->pgp != nullptr) {
    PlaceBatch(rows, pstro, pfo, pstro->pgp, pstro->cGlyphs, ink, placed);
    PaintGlyphs(painter, rows, placed);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* glyphs = nullptr;
      more = STROBJ_bEnum(pstro, &count, &glyphs);
      if (glyphs == nullptr) continue;
      PlaceBatch(rows, pstro, pfo, glyphs, count, ink, placed);
      PaintGlyphs(painter, rows, placed);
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

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  try {
    return engrast::TextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix) ? TRUE
                                                                                                           : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
