// The drawing entries.  A drawing call whose device is found succeeds unless its route fails:
// the device body turns it into engine commands (a complex clip the device does not take is
// first reshaped, or the call refused); a call on another surface goes to the GDI engine's own
// drawing function; a banded page is drawn into the band bitmap with the engine's functions.
// A body that fails (or refuses, except text, which GDI must not draw twice) answers FALSE.
#include "winnt/ddientry.h"

#include "os/win32k/engdraw.h"
#include "os/win32k/engsurf.h"
#include "winnt/ddiclassify.h"
#include "winnt/ddidrawclip.h"
#include "winnt/ddidrawband.h"
#include "winnt/ddidrawroute.h"
#include "winnt/ddierror.h"
#include "winnt/devicent.h"

namespace {

// Returned directly as a BOOL, a body's -1 would be nonzero and read as TRUE; here 1 gives TRUE
// while 0 and -1 give FALSE.
BOOL PathResult(int answer) { return PathBodyResult(answer) ? TRUE : FALSE; }

// With all bits set the low bits are ones at whatever depth the bitmap has: 1 in a 1-bit pixel,
// FFFFFF in a 24-bit one.
constexpr ULONG kWhiteOnAnyFormat = 0xFFFFFFFF;
// A ROP4 holds two ROP3 codes, one for each mask value. Both are F0 here, which copies the brush,
// so the result needs neither a source nor a mask.
constexpr ROP4 kPatternCopy = 0xF0F0;

// True means that the clip must be converted before the device body may see it. The callers ask
// this on the device route alone; the engine and band routes pass the clip on unchanged.
bool TakesNoComplexClip(GDeviceNT* device, CLIPOBJ* pco) {
  return NeedsClipConversion(pco, device->GetComplexClipFlag());
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    // From here on TRUE is the standing answer: a skipped route, or an exception before a body has
    // answered, reports success, so GDI does not draw the text a second time.
    result = TRUE;
    // Classification may replace pso with the band surface. The opaque blit below needs the
    // original one, since DrvBitBlt finds its device through a surface of type STYPE_DEVICE.
    SURFOBJ* callerSurface = pso;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindText);
    if (route == RouteDevice) {
      return device->TextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    }
    // Nothing is left to draw in this band, for example watermark text in band 2 of a banded page,
    // which went to the device in band 1.
    if (route == RouteSkip) return result;
    // Declared at this level, the scope covers the engine, band and opaque-box branches alike and
    // ends when the try block is left, also through an exception.
    TextBlackScope black(device->IsTextBlack(), pboFore);
    if (route == RouteEngine) {
      result = EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    } else if (route == RouteBand) {
      result = TextOutInBand(*device, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                             pboOpaque, pptlOrg, mix);
    } else if (prclOpaque != nullptr) {
      // Later bands of a page whose text went to the device: only the opaque box, drawn as a
      // blit that is itself routed into the band.
      device->GetBandManager().EndCall();
      // In render mode 2 with band 3 current, ordinary text gets RouteBandOpaque and arrives here.
      // The nested entry classifies the caller's surface afresh as KindDraw, which in mode 2 gives
      // RouteBand, so this call's use of the band is ended first. The blit's answer becomes the
      // text's answer; without an opaque rectangle TRUE stands.
      result = DrvBitBlt(callerSurface, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque,
                         pptlOrg, kPatternCopy);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindDraw);
    if (route == RouteDevice && TakesNoComplexClip(device, pco)) {
      // The helper calls the lambda with the path and clip to use in place of the caller's, while
      // the brush, transform, line attributes and mix stay the same. The lambda hands back the
      // body's raw 1, 0 or -1, and turning that into the entry's BOOL is left to the helper.
      result = StrokeThroughComplexClip(ppo, pco, pso, plineattrs, [&](PATHOBJ* pieces, CLIPOBJ* clip) {
        return device->StrokePath(pieces, clip, pxo, pbo, pptlBrushOrg, plineattrs, mix);
      });
    } else if (route == RouteDevice) {
      // A clip the device takes needs no reshaping, so the caller's path and clip go straight to
      // the body.
      result = PathResult(device->StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix));
    } else if (route == RouteEngine) {
      result = EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    } else if (route == RouteBand) {
      // By now pso is the band surface. A route matching none of these branches leaves the TRUE
      // set above.
      result = StrokePathInBand(device->GetBandManager(), pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindDraw);
    if (route == RouteDevice && TakesNoComplexClip(device, pco)) {
      // This works like the stroke case, but the helper needs no line attributes or surface: the
      // area of a fill follows from the path alone.
      result = FillThroughComplexClip(ppo, pco, [&](PATHOBJ* outline, CLIPOBJ* clip) {
        return device->FillPath(outline, clip, pbo, pptlBrushOrg, mix, flOptions);
      });
    } else if (route == RouteDevice) {
      result = PathResult(device->FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions));
    } else if (route == RouteEngine) {
      // The engine's own functions already answer a BOOL, so their result does not go through
      // PathResult.
      result = EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    } else if (route == RouteBand) {
      result = FillPathInBand(device->GetBandManager(), pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindDraw);
    if (route == RouteDevice && TakesNoComplexClip(device, pco)) {
      // Two figures through one complex clip: GDI draws them another way, unless the clip hides
      // both.
      if (!ClippedAway(pco, PathReach(ppo, plineattrs, true))) {
        // The refusal reaches GDI as FALSE with ERROR_NOT_SUPPORTED, the error mapped to this
        // status. When the clip hides everything the path and its line can reach, there is nothing
        // to draw and TRUE stands.
        SetLastErrorFromStatusCode(kStatusDrawingRefused);
        result = FALSE;
      }
    } else if (route == RouteDevice) {
      result = PathResult(device->StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                                    mixFill, flOptions));
    } else if (route == RouteEngine) {
      result = EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    flOptions);
    } else if (route == RouteBand) {
      // One helper draws both figures, so a failure of either has to come back in this single
      // answer.
      result = StrokeAndFillPathInBand(device->GetBandManager(), pso, ppo, pco, pxo, pboStroke, plineattrs,
                                       pboFill, pptlBrushOrg, mixFill, flOptions);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    result = TRUE;
    // This case comes before the ordinary classification because it classifies the call itself, as
    // KindBrush. A watermark on a page that is not banded falls through to the normal paint below.
    if (device->GetWatermarkMode() && device->IsBanding(0)) {
      // The watermark is painted by the device in its own colour, and only into the band.
      if (ClassifyDdiCall(device, &pso, KindBrush) != RouteBand || pbo == nullptr) return result;
      // The brush belongs to GDI and is only borrowed: its colour is replaced for the one Paint
      // call and put back as soon as that returns.
      ULONG saved = pbo->iSolidColor;
      pbo->iSolidColor = device->GetWatermarkColor();
      result = PathResult(device->Paint(pco, pbo, pptlBrushOrg, mix));
      pbo->iSolidColor = saved;
      // This branch was entered on RouteBand, so the use of the band has to be ended before
      // returning.
      device->GetBandManager().EndCall();
      return result;
    }
    DdiRoute route = ClassifyDdiCall(device, &pso, KindPaint);
    // The routes exclude one another, so at most one of these three lines runs; RouteSkip would
    // leave TRUE.
    if (route == RouteDevice) result = PathResult(device->Paint(pco, pbo, pptlBrushOrg, mix));
    if (route == RouteEngine) result = EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
    if (route == RouteBand) result = PaintInBand(device->GetBandManager(), pso, pco, pbo, pptlBrushOrg, mix);
  } catch (...) {
  }
  return result;
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(psoTrg);
    if (!device) return result;
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &psoTrg, KindDraw);
    if (route == RouteDevice && TakesNoComplexClip(device, pco)) {
      // BitBltAsFill supplies the outline, clip, mix and options; the brush and its origin are
      // captured from the blit, so the fill uses the same pattern at the same alignment.
      auto fill = [&](PATHOBJ* outline, CLIPOBJ* clip, MIX mix, FLONG options) {
        return device->FillPath(outline, clip, pbo, pptlBrush, mix, options);
      };
      // The return value says whether the blit could be done as a fill. If so, its outcome is
      // already in result; if not, the device body gets the blit with the clip as GDI gave it.
      if (!BitBltAsFill(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, rop4, &GDeviceNT::Rop3ToRop2, fill,
                        &result)) {
        result = device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
      }
    } else if (route == RouteDevice) {
      result = device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    } else if (route == RouteEngine) {
      // The device has its own variant for blits to another surface, where the path entries call
      // the Eng function directly.
      result = device->BitBltOnSurface(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                       rop4);
    } else if (route == RouteBand && device->GetWatermarkMode()) {
      // This test must stand before the plain band branch, which matches the same route. In
      // watermark mode the device body draws the blit even though the page is banded, and the use
      // of the band is ended afterwards.
      result = device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
      device->GetBandManager().EndCall();
    } else if (route == RouteBand) {
      result = BitBltInBand(*device, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                            rop4);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(psoDest);
    if (!device) return result;
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &psoDest, KindDraw);
    if (route == RouteDevice) {
      // There is no complex-clip step here, unlike in DrvBitBlt: the body receives pco unchanged
      // and has to deal with any clip shape itself.
      result = device->StretchBlt(psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    if (route == RouteEngine) {
      result = device->StretchBltOnSurface(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                           pptlMask, iMode);
    }
    if (route == RouteBand) {
      // The band helper receives the device rather than its band manager, and is not given iMode.
      result = StretchBltInBand(*device, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                pptlMask);
    }
  } catch (...) {
  }
  return result;
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(psoDest);
    // No device means one of two things here. A destination of another surface type is the
    // read-back case and is answered by the erase. A null destination, or a device surface without
    // a PDEV, keeps FALSE.
    if (!device) {
      // GDI copies from the device into a bitmap of its own: the page holds nothing it could
      // read back, so the copy is white.
      if (psoDest && psoDest->iType != STYPE_DEVICE) result = EngEraseSurface(psoDest, prclDest, kWhiteOnAnyFormat);
      return result;
    }
    // The destination is a device surface from here on, so the usual rule holds: success unless
    // the chosen body says otherwise.
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &psoDest, KindDraw);
    if (route == RouteDevice) result = device->CopyBits(psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (route == RouteEngine) result = device->CopyBitsOnSurface(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (route == RouteBand) result = CopyBitsInBand(*device, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  } catch (...) {
  }
  return result;
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(psoTarget);
    if (!device) return result;
    // Unlike the drawing entries, this one does not set TRUE beforehand. If no body runs or one
    // throws, GDI is told that the brush was not realized.
    DdiRoute route = ClassifyDdiCall(device, &psoTarget, KindBrush);
    if (route == RouteDevice) result = device->RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
    // In render modes 2 and 3 a brush gets RouteBand and is realized by the same variant as for a
    // foreign surface, with psoTarget by then being the band surface.
    if (route == RouteEngine || route == RouteBand) {
      result = device->RealizeBrushOnSurface(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
    }
    // The use of the band is ended after the realization, which still works on the band surface;
    // the engine route has none to end.
    if (route == RouteBand) device->GetBandManager().EndCall();
  } catch (...) {
  }
  return result;
}
