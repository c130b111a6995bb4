// The host's side of the drawing objects: where GDI would build clips, brushes, translations,
// fonts and strings from an application's calls, the host (trvhost, the tests) builds them
// from its own data and hands them to the driver.  Every object made here is freed by its
// delete function; the services of eng_objects.h and eng_font_objects.h accept them.
#pragma once

#include "os/win32k/eng_font_objects.h"

// A region of rectangles.  One rectangle gives DC_RECT; more give DC_COMPLEX in TC_RECTANGLES
// mode, enumerated in the order given (callers give them top to bottom, left to right);
// none gives an empty DC_RECT region.  Empty rectangles are dropped.  FALSE when out of memory.
BOOL EngHostSetClipRegion(CLIPOBJ* pco, const RECTL* prcl, ULONG c);

// The region GDI makes of a path when a driver refuses to draw it: the pixels its fill (the
// rule of flOptions) covers, or with line attributes its stroke (geometric widths in device
// units) with its style, as the engine strokes it (a cosmetic style in the style steps of the
// device hdev names, one a pixel without one), cut to the clip (null or trivial: anywhere).  A
// new clip object of rectangles, top to bottom, to be freed with EngDeleteClip; null without
// memory.
CLIPOBJ* EngHostCreatePathRegion(PATHOBJ* ppo, CLIPOBJ* pco, const LINEATTRS* pla, FLONG flOptions,
                                 HDEV hdev = nullptr);

// The ROP4 of a blit that paints as the mix does: each ROP2 of the mix (background in the high
// byte) as the ROP3 that combines the pattern with the destination the same way.
ROP4 EngHostRop4OfMix(MIX mix);

// The driver's brush realisation, as GDI finds it in the driver's function table.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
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
XLATEOBJ* EngHostCreateXlate(FLONG flXlate, USHORT iSrcType, USHORT iDstType, const ULONG* pulTable, ULONG c);
void EngHostDeleteXlate(XLATEOBJ* pxlo);

XFORMOBJ* EngHostCreateXform(const XFORML* pxform);
void EngHostDeleteXform(XFORMOBJ* pxo);

// A TrueType font realised at an em height in device pixels, read from a file; null when the
// file cannot be read or is not a font FreeType accepts.  iUniq 0 gives the font a fresh id.
FONTOBJ* EngHostCreateFont(const char* pszPath, ULONG emPixels, ULONG iUniq);
// The same from a file image in memory (copied).
FONTOBJ* EngHostCreateFontFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG emPixels, ULONG iUniq);
// The same for face iFace of a TrueType collection (0 for a plain font).  The font's file view
// stays the whole collection, as GDI's does.
FONTOBJ* EngHostCreateFontFace(const char* pszPath, ULONG iFace, ULONG emPixels, ULONG iUniq);
FONTOBJ* EngHostCreateFontFaceFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG iFace, ULONG emPixels, ULONG iUniq);
void EngHostDeleteFont(FONTOBJ* pfo);

// How the host realises a TrueType font, as GDI does from a logical font: the face of a
// collection (0 for a plain font), the em height in device pixels, the matrix in ems that turns
// notional space onto the device (eM11 ... eM22; eDx and eDy are not used; the zero matrix
// stands for upright text, else a rotation, unequal scales or a mirror), the simulations GDI
// adds (FO_SIM_BOLD, FO_SIM_ITALIC; other bits are refused) and the font's id (0 for a fresh
// one).  Both spaces have y growing downwards, so the unit matrix is upright text.
struct ENGHOSTFONT {
  ULONG iFace;
  ULONG emPixels;
  XFORML mxEm;
  FLONG flSim;
  ULONG iUniq;
};
// The font's transform (FONTOBJ_pxoGetXform) is the em matrix scaled from design units to
// pixels; glyph images, outlines and advances come out turned and stretched by it, emboldened
// and slanted as the simulations ask.  Null when the file is no font FreeType accepts, or the
// matrix is not finite, is singular or stretches an em beyond 16 times.
FONTOBJ* EngHostRealizeFont(const char* pszPath, const ENGHOSTFONT* pdesc);
FONTOBJ* EngHostRealizeFontFromMemory(const BYTE* pjFile, ULONG cjFile, const ENGHOSTFONT* pdesc);
// The resolution of the device the font is realised for (FONTOBJ::sizLogResPpi), as GDI takes it
// from the device's GDIINFO; a font the host makes claims 600 x 600 until it is told.  FALSE for
// an unknown font or a resolution that is not 1 to 32767 both ways.
BOOL EngHostSetFontResolution(FONTOBJ* pfo, LONG cx, LONG cy);
// The em matrix of text turned counter-clockwise on the page by lEscapement tenths of a degree
// and stretched horizontally by eWidthScale (1 for the face's own width).
XFORML EngHostEmMatrix(LONG lEscapement, FLOATL eWidthScale);
// How many times FONTOBJ_cGetGlyphs was called for the font, whatever it answered; 0 for an
// unknown font.  The engine keeps its own renders, so a driver's caching shows only in calls.
ULONG EngHostGlyphRequests(FONTOBJ* pfo);
// Of those, the calls for glyph images (FO_GLYPHBITS): what a driver had the engine render.
ULONG EngHostGlyphImageRequests(FONTOBJ* pfo);

// A string of c characters laid out along the baseline from ptlOrigin with the font's
// advances.  With bPositions FALSE the driver must enumerate the positions (pgp is null).
STROBJ* EngHostCreateString(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin, BOOL bPositions);
// The same with the code page GDI tells the driver the text came from (STROBJ_dwGetCodePage;
// 0 when the application gave none) and the options SO_GLYPHINDEX_TEXTOUT (pwsz holds glyph
// indices, which pwszOrg then shows too) and SO_DO_NOT_SUBSTITUTE_DEVICE_FONT; other option
// bits are refused.  A string along a turned baseline is laid out along it; SO_HORIZONTAL and
// SO_VERTICAL (with SO_REVERSED for leftwards or upwards text) tell the axis-aligned ones.
STROBJ* EngHostCreateStringEx(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin, BOOL bPositions,
                              DWORD dwCodePage, FLONG flOptions);
void EngHostDeleteString(STROBJ* pstro);
// Where the pen stands after the string's last glyph (the origin of text that follows it in the
// same line), on the device; FALSE for a string the host did not make.
BOOL EngHostGetStringEnd(STROBJ* pstro, POINTL* pptlEnd);
