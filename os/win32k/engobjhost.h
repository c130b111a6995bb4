// The host's side of the drawing objects: where GDI would build clips, brushes, translations,
// fonts and strings from an application's calls, the host (trvhost, the tests) builds them
// from its own data and hands them to the driver.  Every object made here is freed by its
// delete function; the services of engobj.h and engobjfont.h accept them.
#pragma once

#include "os/win32k/engobjfont.h"

// A region of rectangles.  One rectangle gives DC_RECT; more give DC_COMPLEX in TC_RECTANGLES
// mode, enumerated in the order given (callers give them top to bottom, left to right);
// none gives an empty DC_RECT region.  Empty rectangles are dropped.  FALSE when out of memory.
BOOL EngHostSetClipRegion(CLIPOBJ* pco, const RECTL* prcl, ULONG c);

// The region GDI makes of a path when a driver refuses to draw it: the pixels its fill (the
// rule of flOptions) covers, or with line attributes its stroke (geometric widths in device
// units, drawn solid), cut to the clip (null or trivial: anywhere).  A new clip object of
// rectangles, top to bottom, to be freed with EngDeleteClip; null without memory.
CLIPOBJ* EngHostCreatePathRegion(PATHOBJ* ppo, CLIPOBJ* pco, const LINEATTRS* pla, FLONG flOptions);

// The ROP4 of a blit that paints as the mix does: each ROP2 of the mix (background in the high
// byte) as the ROP3 that combines the pattern with the destination the same way.
ROP4 EngHostRop4OfMix(MIX mix);

// The driver's brush realisation, as GDI finds it in the driver's function table.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                    SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
// The realisation that BRUSHOBJ_pvGetRbrush calls; null removes it.
void EngHostSetRealizeBrush(PFN_DrvRealizeBrush pfn);

// A solid brush of a device colour.
BRUSHOBJ* EngHostCreateSolidBrush(ULONG iSolidColor);
// A hatch brush (HS_HORIZONTAL ... HS_DIAGCROSS) drawn in fore on back (device colours);
// target is the surface GDI would realise the brush for (a driver finds its PDEV by it).
BRUSHOBJ* EngHostCreateHatchBrush(ULONG iHatch, ULONG fore, ULONG back, SURFOBJ* psoTarget);
// A pattern brush over a surface the caller keeps alive as long as the brush.  The translation
// (may be null) maps the pattern's colours to the target's; target is what GDI would realise
// the brush for.
BRUSHOBJ* EngHostCreatePatternBrush(SURFOBJ* psoPattern, XLATEOBJ* pxlo, SURFOBJ* psoTarget);
// The brush GDI paints an RGB colour with when the driver's DrvDitherColor answers
// DCR_HALFTONE: on a target of 1 or 4 bits a 16 x 16 pattern of the colour's grey dithered
// through the host's threshold matrix (laid from the brush origin, as any pattern is); on deeper
// targets, which hold every grey, a solid brush of the colour as the target holds it.
// target is what GDI would realise the brush for.  Null without memory.
BRUSHOBJ* EngHostCreateHalftoneBrush(ULONG rgb, SURFOBJ* psoTarget);
void EngHostDeleteBrush(BRUSHOBJ* pbo);

// A colour translation; the table (c entries) is copied.  With no table and XO_TRIVIAL the
// translation passes colours unchanged.
XLATEOBJ* EngHostCreateXlate(FLONG flXlate, USHORT iSrcType, USHORT iDstType,
                             const ULONG* pulTable, ULONG c);
void EngHostDeleteXlate(XLATEOBJ* pxlo);

XFORMOBJ* EngHostCreateXform(const XFORML* pxform);
void EngHostDeleteXform(XFORMOBJ* pxo);

// A TrueType font realised at an em height in device pixels, read from a file; null when the
// file cannot be read or is not a font FreeType accepts.  iUniq 0 gives the font a fresh id.
FONTOBJ* EngHostCreateFont(const char* pszPath, ULONG emPixels, ULONG iUniq);
// The same from a file image in memory (copied).
FONTOBJ* EngHostCreateFontFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG emPixels,
                                     ULONG iUniq);
// The same for face iFace of a TrueType collection (0 for a plain font).  The font's file view
// stays the whole collection, as GDI's does.
FONTOBJ* EngHostCreateFontFace(const char* pszPath, ULONG iFace, ULONG emPixels, ULONG iUniq);
FONTOBJ* EngHostCreateFontFaceFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG iFace, ULONG emPixels,
                                         ULONG iUniq);
void EngHostDeleteFont(FONTOBJ* pfo);
// How many times FONTOBJ_cGetGlyphs was called for the font, whatever it answered; 0 for an
// unknown font.  The engine keeps its own renders, so a driver's caching shows only in calls.
ULONG EngHostGlyphRequests(FONTOBJ* pfo);

// A string of c characters laid out along the baseline from ptlOrigin with the font's
// advances.  With bPositions FALSE the driver must enumerate the positions (pgp is null).
STROBJ* EngHostCreateString(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin,
                            BOOL bPositions);
void EngHostDeleteString(STROBJ* pstro);
