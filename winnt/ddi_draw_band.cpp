// Drawing into the band bitmap with the engine's own functions.
#include "winnt/ddi_draw_band.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "os/win32k/eng_surface.h"
#include "winnt/band_hatch.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/device_nt.h"

namespace {

// Ends the band manager's per-call state however the call leaves.
struct BandCall {
  GBandManagerNT& band;
  ~BandCall() { band.EndCall(); }
};

// The path scaled into band coordinates when the band is scaled, else the path itself.
PATHOBJ* BandPath(GBandManagerNT& band, PATHOBJ* ppo, PathOwner& owner) {
  if (!band.IsScaling()) return ppo;
  owner.path = ScaledPath(ppo, band.GetScaleX().ToFloat(), band.GetScaleY().ToFloat());
  return owner.path;
}

// A geometric pen's width and dashes, which are in page pixels, at the scale the band is drawn
// at: the scaled page's lines keep the thickness the printer gives them when they go as
// vectors.  A cosmetic pen stays one pixel wide.
struct BandLine {
  LINEATTRS attributes{};
  std::vector<FLOAT_LONG> style;
};

LINEATTRS* BandLineAttributes(GBandManagerNT& band, LINEATTRS* given, BandLine& held) {
  if (given == nullptr || !band.IsScaling() || (given->fl & LA_GEOMETRIC) == 0) return given;
  const float scale = std::sqrt(band.GetScaleX().ToFloat() * band.GetScaleY().ToFloat());
  held.attributes = *given;
  held.attributes.elWidth.e = given->elWidth.e * scale;
  if (given->pstyle != nullptr && given->cstyle > 0) {
    held.style.assign(given->pstyle, given->pstyle + given->cstyle);
    for (FLOAT_LONG& length : held.style) length.e *= scale;
    held.attributes.pstyle = held.style.data();
  }
  return &held.attributes;
}

}  // namespace

BOOL ForEachBandClip(GBandManagerNT& band, CLIPOBJ* pco, const std::function<BOOL(CLIPOBJ*)>& draw) {
  BandCall call{band};
  try {
    GBandClipIterator pieces(band, pco);
    BOOL result = TRUE;
    while (CLIPOBJ* clip = pieces.Next()) {
      if (!draw(clip)) result = FALSE;
    }
    return pieces.Failed() ? FALSE : result;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

TextBlackScope::TextBlackScope(int textBlack, BRUSHOBJ* pboFore) {
  if (!textBlack || pboFore == nullptr) return;
  brush_ = pboFore;
  saved_ = pboFore->iSolidColor;
  if (saved_ != 0xFFFFFF) pboFore->iSolidColor = 0;
}

TextBlackScope::~TextBlackScope() {
  if (brush_ != nullptr) brush_->iSolidColor = saved_;
}

BOOL StrokePathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  BandLine line;
  LINEATTRS* attributes = BandLineAttributes(band, plineattrs, line);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return EngStrokePath(pso, path, clip, pxo, pbo, pptlBrushOrg, attributes, mix);
  });
}

BOOL FillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions, const BandHatch* hatch) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return hatch ? FillHatchInBand(*hatch, pso, path, clip, mix, flOptions)
                 : EngFillPath(pso, path, clip, pbo, pptlBrushOrg, mix, flOptions);
  });
}

BOOL StrokeAndFillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions, const BandHatch* hatch) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  BandLine line;
  LINEATTRS* attributes = BandLineAttributes(band, plineattrs, line);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    if (!hatch) {
      return EngStrokeAndFillPath(pso, path, clip, pxo, pboStroke, attributes, pboFill, pptlBrushOrg, mixFill,
                                  flOptions);
    }
    return FillHatchInBand(*hatch, pso, path, clip, mixFill, flOptions) &&
                   EngStrokePath(pso, path, clip, pxo, pboStroke, pptlBrushOrg, attributes, mixFill)
               ? TRUE
               : FALSE;
  });
}

// The brush is realised before the band's clip is set up: a realisation ends a band call.
BOOL FillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions) {
  BandHatch hatch;
  const bool hatched = BandHatchOf(device, pbo, pptlBrushOrg, &hatch);
  return FillPathInBand(device.GetBandManager(), pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions,
                        hatched ? &hatch : nullptr);
}

BOOL StrokeAndFillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions) {
  BandHatch hatch;
  const bool hatched = BandHatchOf(device, pboFill, pptlBrushOrg, &hatch);
  return StrokeAndFillPathInBand(device.GetBandManager(), pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                 pptlBrushOrg, mixFill, flOptions, hatched ? &hatch : nullptr);
}

BOOL PaintInBand(GBandManagerNT& band, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  bool solid = pbo != nullptr && pbo->iSolidColor != 0xFFFFFFFF;
  if (!band.IsScaling() || !solid || pco == nullptr) {
    return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) { return EngPaint(pso, clip, pbo, pptlBrushOrg, mix); });
  }
  // A solid paint of a scaled page: the region's outline, scaled, filled through its bounds.
  RECTL bounds = pco->rclBounds;
  band.ScaleRect(&bounds);
  if (!band.ClampToBand(&bounds)) return TRUE;
  PathOwner outline{CLIPOBJ_ppoGetPath(pco)};
  if (outline.path == nullptr) return FALSE;
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, outline.path, scaled);
  ClipOwner clip{MakeRectangleClip(bounds)};
  if (path == nullptr || clip.clip == nullptr) return FALSE;
  BOOL result = EngFillPath(pso, path, clip.clip, pbo, pptlBrushOrg, mix, FP_ALTERNATEMODE);
  band.EndCall();
  return result;
}

namespace {

// Text on a scaled page: the glyphs are drawn black on white at their own size into a bitmap
// of the string's box, which is then blitted (scaled) as a stencil: where it is black the
// foreground brush is painted, elsewhere the band stays as it is.
BOOL TextAsStencil(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg) {
  RECTL box = pstro->rclBkGround;
  SIZEL size = {box.right - box.left, box.bottom - box.top};
  if (prclOpaque != nullptr) {
    BitBltInBand(device, pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg, 0xF0F0);
  }
  if (size.cx <= 0 || size.cy <= 0) return TRUE;
  HSURF stencil = EngCreateBitmap(size, 0, pso->iBitmapFormat, BMF_TOPDOWN, nullptr);
  SURFOBJ* locked = stencil ? EngLockSurface(stencil) : nullptr;
  if (locked == nullptr) {
    if (stencil) EngDeleteSurface(stencil);
    return FALSE;
  }
  std::fill_n(static_cast<BYTE*>(locked->pvBits), locked->cjBits, BYTE{0xFF});  // white in every format
  std::vector<GLYPHPOS> glyphs;
  auto shifted = [&](const GLYPHPOS* from, ULONG count) {
    glyphs.assign(from, from + count);
    for (GLYPHPOS& g : glyphs) g.ptl = {g.ptl.x - box.left, g.ptl.y - box.top};
  };
  std::vector<RECTL> extra;
  for (RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) {
    extra.push_back({r->left - box.left, r->top - box.top, r->right - box.left, r->bottom - box.top});
  }
  extra.push_back({0, 0, 0, 0});
  BRUSHOBJ black = {0, nullptr, 0};
  BOOL drawn = TRUE;
  auto draw = [&](const GLYPHPOS* from, ULONG count, bool withExtra) {
    shifted(from, count);
    STROBJ batch = *pstro;
    batch.cGlyphs = count;
    batch.pgp = glyphs.data();
    if (!EngTextOut(locked, &batch, pfo, nullptr, withExtra ? extra.data() : nullptr, nullptr, &black, nullptr, nullptr,
                    0x0D0D)) {
      drawn = FALSE;
    }
  };
  if (pstro->pgp != nullptr) {
    draw(pstro->pgp, pstro->cGlyphs, true);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    bool first = true;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(pstro, &count, &batch);
      if (batch != nullptr) draw(batch, count, first);
      first = false;
    }
  }
  POINTL from = {0, 0};
  POINTL brushOrigin = {0, 0};
  BOOL blitted =
      BitBltInBand(device, pso, locked, nullptr, pco, nullptr, &box, &from, nullptr, pboFore, &brushOrigin, 0xB8B8);
  EngUnlockSurface(locked);
  EngDeleteSurface(stencil);
  return drawn && blitted;
}

}  // namespace

BOOL TextOutInBand(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  GBandManagerNT& band = device.GetBandManager();
  if (band.IsScaling() && pstro != nullptr) {
    return TextAsStencil(device, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg);
  }
  BandCall call{band};
  CLIPOBJ* clip = pco;
  if (!band.ClipToBand(&clip)) return TRUE;
  return EngTextOut(pso, pstro, pfo, clip, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

namespace {

// A source stretched to the scaled size of its transfer, in the band's format, so that the
// blit reads it one to one.  The translation is applied in the stretch.
struct ScaledSource {
  HSURF surface = nullptr;
  SURFOBJ* locked = nullptr;
  ~ScaledSource() {
    if (locked) EngUnlockSurface(locked);
    if (surface) EngDeleteSurface(surface);
  }
};

// The foreground operation of a ROP4 that puts the source on the band as it is.
constexpr ROP4 kSourceCopy = 0xCC;

// With `average`, a source reduced to fewer pixels averages the pixels each band pixel covers,
// as a picture sent to the printer on a reduced page is averaged down to the sheet's pixels: a
// pixel picked from each few would keep one of every two of a fine checkerboard, all black.
bool StretchSource(SURFOBJ* band, SURFOBJ* source, XLATEOBJ* pxlo, const RECTL& unscaled, POINTL from,
                   const RECTL& scaled, bool average, ScaledSource* copy) {
  SIZEL size = {scaled.right - scaled.left, scaled.bottom - scaled.top};
  if (size.cx <= 0 || size.cy <= 0) return false;
  copy->surface = EngCreateBitmap(size, 0, band->iBitmapFormat, BMF_TOPDOWN, nullptr);
  copy->locked = copy->surface ? EngLockSurface(copy->surface) : nullptr;
  if (!copy->locked) return false;
  RECTL whole = {0, 0, size.cx, size.cy};
  RECTL read = {from.x, from.y, from.x + unscaled.right - unscaled.left, from.y + unscaled.bottom - unscaled.top};
  const bool reduced = size.cx < read.right - read.left || size.cy < read.bottom - read.top;
  return EngStretchBlt(copy->locked, source, nullptr, nullptr, pxlo, nullptr, nullptr, &whole, &read, nullptr,
                       average && reduced ? HALFTONE : COLORONCOLOR) != FALSE;
}

}  // namespace

BOOL BitBltInBand(GDeviceNT& device, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclTrg == nullptr) return FALSE;
  RECTL target = *prclTrg;
  bool scaled = band.ScaleRect(&target) != 0;
  ScaledSource copy;
  if (scaled && psoSrc != nullptr && pptlSrc != nullptr) {
    // On a scaled page the source is stretched first; a mask cannot follow it and is dropped.
    if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF)) rop4 = (rop4 & 0xFF) * 0x101;
    // A picture copied onto the band is averaged down; a source that only steers the operation
    // (a stencil of text, a mask) keeps its pixels as they are.
    const bool picture = (rop4 & 0xFF) == kSourceCopy;
    if (!StretchSource(psoTrg, psoSrc, pxlo, *prclTrg, *pptlSrc, target, picture, &copy)) return TRUE;
    psoSrc = copy.locked;
    pxlo = nullptr;
    psoMask = nullptr;
    pptlMask = nullptr;
  }
  POINTL origin = {0, 0};
  POINTL* sourcePoint = copy.locked ? &origin : pptlSrc;
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return device.BitBltOnSurface(psoTrg, psoSrc, psoMask, clip, pxlo, &target, sourcePoint, pptlMask, pbo, pptlBrush,
                                  rop4);
  });
}

BOOL StretchBltInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclDest == nullptr) return FALSE;
  RECTL dest = *prclDest;
  band.ScaleRect(&dest);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return device.StretchBltOnSurface(psoDest, psoSrc, psoMask, clip, pxlo, pca, pptlHTOrg, &dest, prclSrc, pptlMask,
                                      HALFTONE);
  });
}

BOOL CopyBitsInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    POINTL* pptlSrc) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclDest == nullptr) return FALSE;
  // On a scaled band the copy is a picture drawn smaller or larger: it goes as a source copy,
  // stretched (and averaged when reduced) to the rectangle it covers in the band.
  if (band.IsScaling() && psoSrc != nullptr && pptlSrc != nullptr) {
    return BitBltInBand(device, psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                        0xCCCC);
  }
  RECTL dest = *prclDest;
  band.ScaleRect(&dest);
  return ForEachBandClip(
      band, pco, [&](CLIPOBJ* clip) { return device.CopyBitsOnSurface(psoDest, psoSrc, clip, pxlo, &dest, pptlSrc); });
}
