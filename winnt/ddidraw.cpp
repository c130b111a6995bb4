// The drawing entries.  A drawing call whose device is found succeeds unless its route fails:
// the device body turns it into engine commands; a body that fails (or refuses, except text,
// which GDI must not draw twice) answers FALSE.  The engine and band routes of the path, paint
// and text calls draw with the GDI engine's drawing services; until those exist such calls
// answer FALSE rather than claim a drawing that did not happen.
#include "winnt/ddientry.h"

#include "os/win32k/engsurf.h"
#include "winnt/ddiclassify.h"
#include "winnt/devicent.h"

namespace {

BOOL PathResult(int answer) { return PathBodyResult(answer) ? TRUE : FALSE; }

constexpr ULONG kWhiteOnAnyFormat = 0xFFFFFFFF;

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    result = TRUE;
    switch (ClassifyDdiCall(device, &pso, KindText)) {
      case RouteDevice:
        result = device->TextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
        break;
      case RouteSkip:
        break;
      case RouteEngine:
      case RouteBand:
      case RouteBandOpaque:
        result = FALSE;
        break;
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
    if (route == RouteDevice) result = PathResult(device->StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix));
    if (route == RouteEngine || route == RouteBand) result = FALSE;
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
    if (route == RouteDevice) result = PathResult(device->FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions));
    if (route == RouteEngine || route == RouteBand) result = FALSE;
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
    if (route == RouteDevice) {
      result = PathResult(device->StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                                    mixFill, flOptions));
    }
    if (route == RouteEngine || route == RouteBand) result = FALSE;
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
    DdiRoute route = ClassifyDdiCall(device, &pso, KindPaint);
    if (route == RouteDevice) result = PathResult(device->Paint(pco, pbo, pptlBrushOrg, mix));
    if (route == RouteEngine || route == RouteBand) result = FALSE;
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
    if (route == RouteDevice) result = device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    if (route == RouteEngine) {
      result = device->BitBltOnSurface(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                       rop4);
    }
    if (route == RouteBand) result = FALSE;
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
      result = device->StretchBlt(psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    }
    if (route == RouteEngine) {
      result = device->StretchBltOnSurface(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                           pptlMask, iMode);
    }
    if (route == RouteBand) result = FALSE;
  } catch (...) {
  }
  return result;
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(psoDest);
    if (!device) {
      // GDI copies from the device into a bitmap of its own: the page holds nothing it could
      // read back, so the copy is white.
      if (psoDest && psoDest->iType != STYPE_DEVICE) result = EngEraseSurface(psoDest, prclDest, kWhiteOnAnyFormat);
      return result;
    }
    result = TRUE;
    DdiRoute route = ClassifyDdiCall(device, &psoDest, KindDraw);
    if (route == RouteDevice) result = device->CopyBits(psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (route == RouteEngine) result = device->CopyBitsOnSurface(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (route == RouteBand) result = FALSE;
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
    DdiRoute route = ClassifyDdiCall(device, &psoTarget, KindBrush);
    if (route == RouteDevice) result = device->RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
    if (route == RouteEngine || route == RouteBand) {
      result = device->RealizeBrushOnSurface(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
    }
    if (route == RouteBand) device->GetBandManager().EndCall();
  } catch (...) {
  }
  return result;
}
