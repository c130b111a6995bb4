// The NT device's drawing bodies.  The translation of GDI's paths, brushes, bitmaps and text
// into graphic commands comes with the graphics translation; until then the bodies draw
// nothing and report success, so that a job's document and page structure still prints.
#include "os/win32k/engdraw.h"
#include "winnt/devicent.h"

BOOL GDeviceNT::TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return TRUE;
}

int GDeviceNT::StrokePath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) { return 1; }

int GDeviceNT::FillPath(PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return 1; }

int GDeviceNT::StrokeAndFillPath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                                 FLONG) {
  return 1;
}

int GDeviceNT::Paint(CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return 1; }

BOOL GDeviceNT::BitBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  return TRUE;
}

BOOL GDeviceNT::StretchBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                           POINTL*, ULONG) {
  return TRUE;
}

BOOL GDeviceNT::CopyBits(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return TRUE; }

// No realised-brush record exists yet: GDI is told the brush was not realised.
BOOL GDeviceNT::RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }

// The surface variants: GDI draws on a surface that is not the device's (a band bitmap or
// another engine bitmap), so the engine does the work.
BOOL GDeviceNT::BitBltOnSurface(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                ROP4 rop4) {
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL GDeviceNT::StretchBltOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                    XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                    RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL GDeviceNT::CopyBitsOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                  POINTL* pptlSrc) {
  return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// The engine realises brushes for its own bitmaps.
BOOL GDeviceNT::RealizeBrushOnSurface(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

// The translations of clips, brushes, pens and line attributes come with the graphics
// translation; until then the bundles carry only their raster operation.
GClip* GDeviceNT::GetClip(CLIPOBJ*) { return nullptr; }
GBrush* GDeviceNT::MakeBrush(BRUSHOBJ*, POINTL*, MIX) { return nullptr; }
GBrush* GDeviceNT::MakeTextBrush(BRUSHOBJ*) { return nullptr; }
GPen* GDeviceNT::MakePen(BRUSHOBJ*, LINEATTRS*, XFORMOBJ*) { return nullptr; }
GJoint* GDeviceNT::MakeJoin(LINEATTRS*) { return nullptr; }
GCap* GDeviceNT::MakeCap(LINEATTRS*) { return nullptr; }
