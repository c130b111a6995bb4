// The GDI engine's drawing objects as a printer driver sees them: clip regions, paths, brushes,
// colour translations and line attributes, with the services that walk them.  The engine owns
// every object; a driver reads the public fields and calls the services below.
#pragma once

#include "os/win32k/eng_palette.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/float_object.h"
#include "os/win32k/wintypes.h"

typedef ULONG ROP4;
typedef ULONG MIX;
typedef ULONG HGLYPH;
typedef uintptr_t ULONG_PTR;

// 28.4 fixed point: device units times 16.
typedef LONG FIX;

struct POINTFIX {
  FIX x;
  FIX y;
};

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};

// A 32-bit value read either as a real or as an integer, as the line attributes carry widths.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

// ---------------------------------------------------------------------------------------------
// Clip regions

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};

// Complexity of the region as a whole.
constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;

// Shape of the region for the fill functions.
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;

// How the region is held.
constexpr BYTE TC_RECTANGLES = 4;
constexpr BYTE TC_PATHOBJ = 2;

constexpr BYTE OC_BANK_CLIP = 1;

// CLIPOBJ_cEnumStart: what to enumerate and in which order.
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

// Answer of CLIPOBJ_cEnumStart when the region holds more rectangles than the limit.
constexpr ULONG CLIPOBJ_TOO_MANY = 0xFFFFFFFF;

// The enumeration buffer: a count followed by that many rectangles.  Callers size it for the
// batch they want (4 + 16 x n bytes).
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// Runs of a line inside the region, in pixels counted along the line's major axis from A.
struct RUN {
  LONG iStart;
  LONG iStop;
};

struct CLIPLINE {
  POINTFIX ptfxA;
  POINTFIX ptfxB;
  LONG lStyleState;
  ULONG c;
  RUN arun[1];
};

// ---------------------------------------------------------------------------------------------
// Paths

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};

constexpr FLONG PO_BEZIERS = 0x1;
constexpr FLONG PO_ELLIPSE = 0x2;
constexpr FLONG PO_ALL_INTEGERS = 0x4;
constexpr FLONG PO_ENUM_AS_INTEGERS = 0x8;

struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};

constexpr FLONG PD_BEGINSUBPATH = 0x1;
constexpr FLONG PD_ENDSUBPATH = 0x2;
constexpr FLONG PD_RESETSTYLE = 0x4;
constexpr FLONG PD_CLOSEFIGURE = 0x8;
constexpr FLONG PD_BEZIERS = 0x10;
constexpr FLONG PD_ALL = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS;

// Fill rules of the fill functions.
constexpr FLONG FP_ALTERNATEMODE = 0x1;
constexpr FLONG FP_WINDINGMODE = 0x2;

// ---------------------------------------------------------------------------------------------
// Line attributes

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};

constexpr FLONG LA_GEOMETRIC = 0x1;
constexpr FLONG LA_ALTERNATE = 0x2;
constexpr FLONG LA_STARTGAP = 0x4;
constexpr FLONG LA_STYLED = 0x8;

constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;

constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// ---------------------------------------------------------------------------------------------
// Brushes

struct BRUSHOBJ {
  ULONG iSolidColor;  // device colour, or 0xFFFFFFFF for a brush that must be realised
  PVOID pvRbrush;     // the driver's realised brush once GDI has one
  FLONG flColorType;
};

constexpr ULONG BRUSHOBJ_NOT_SOLID = 0xFFFFFFFF;

// Hatch styles; a realisation with a style of HS_DDI_MAX or more is a pattern brush.
constexpr ULONG HS_HORIZONTAL = 0;
constexpr ULONG HS_VERTICAL = 1;
constexpr ULONG HS_FDIAGONAL = 2;
constexpr ULONG HS_BDIAGONAL = 3;
constexpr ULONG HS_CROSS = 4;
constexpr ULONG HS_DIAGCROSS = 5;
constexpr ULONG HS_DDI_MAX = 6;

// DrvDitherColor answers.
constexpr ULONG DCR_SOLID = 0;
constexpr ULONG DCR_DRIVER = 1;
constexpr ULONG DCR_HALFTONE = 2;
// Its modes: the device's own colours, or black and white only.
constexpr ULONG DM_DEFAULT = 0;
constexpr ULONG DM_MONOCHROME = 1;

// ---------------------------------------------------------------------------------------------
// Colour translation

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};

constexpr FLONG XO_TRIVIAL = 0x1;
constexpr FLONG XO_TABLE = 0x2;
constexpr FLONG XO_TO_MONO = 0x4;

// iSrcType and iDstType hold the palette kinds of the palette services (PAL_INDEXED ...).

// Which palette XLATEOBJ_cGetPalette reads.
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;

// ---------------------------------------------------------------------------------------------
// Raster operations and stretching modes

// ROP3 codes (the ROP4's low byte is the foreground ROP3, its high byte the background one).
constexpr BYTE ROP3_BLACKNESS = 0x00;
constexpr BYTE ROP3_NOTSRCERASE = 0x11;
constexpr BYTE ROP3_NOTSRCCOPY = 0x33;
constexpr BYTE ROP3_SRCERASE = 0x44;
constexpr BYTE ROP3_DSTINVERT = 0x55;
constexpr BYTE ROP3_PATINVERT = 0x5A;
constexpr BYTE ROP3_SRCINVERT = 0x66;
constexpr BYTE ROP3_SRCAND = 0x88;
constexpr BYTE ROP3_MERGEPAINT = 0xBB;
constexpr BYTE ROP3_MERGECOPY = 0xC0;
constexpr BYTE ROP3_SRCCOPY = 0xCC;
constexpr BYTE ROP3_SRCPAINT = 0xEE;
constexpr BYTE ROP3_PATCOPY = 0xF0;
constexpr BYTE ROP3_PATPAINT = 0xFB;
constexpr BYTE ROP3_WHITENESS = 0xFF;

// ROP2 codes of a mix (foreground in the low byte, background in the next).
constexpr ULONG R2_BLACK = 1;
constexpr ULONG R2_NOTMERGEPEN = 2;
constexpr ULONG R2_MASKNOTPEN = 3;
constexpr ULONG R2_NOTCOPYPEN = 4;
constexpr ULONG R2_MASKPENNOT = 5;
constexpr ULONG R2_NOT = 6;
constexpr ULONG R2_XORPEN = 7;
constexpr ULONG R2_NOTMASKPEN = 8;
constexpr ULONG R2_MASKPEN = 9;
constexpr ULONG R2_NOTXORPEN = 10;
constexpr ULONG R2_NOP = 11;
constexpr ULONG R2_MERGENOTPEN = 12;
constexpr ULONG R2_COPYPEN = 13;
constexpr ULONG R2_MERGEPENNOT = 14;
constexpr ULONG R2_MERGEPEN = 15;
constexpr ULONG R2_WHITE = 16;

// The ROP3 that a ROP2 code stands for, pattern in place of the pen (0 for codes outside 1-16).
BYTE Rop2ToRop3(ULONG rop2);

// Colour adjustment handed through the stretching functions (read by halftoning only).
struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};

constexpr ULONG BLACKONWHITE = 1;
constexpr ULONG WHITEONBLACK = 2;
constexpr ULONG COLORONCOLOR = 3;
constexpr ULONG HALFTONE = 4;

// ---------------------------------------------------------------------------------------------
// Services for the driver

// Clip regions.  Limit 0 means no limit; above a limit the answer is CLIPOBJ_TOO_MANY and the
// enumeration still starts.  Rectangles come back in batches as large as the buffer (cj bytes).
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The region's outline as a new path; the caller frees it with EngDeletePath.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
CLIPOBJ* EngCreateClip();
void EngDeleteClip(CLIPOBJ* pco);

// Paths.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo);
// The path's lines cut by the region: one CLIPLINE a call, holding as many runs as cb allows.
// Curves are flattened first; lines of zero length are skipped.
void PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla);
BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl);
PATHOBJ* EngCreatePath();
void EngDeletePath(PATHOBJ* ppo);

// Brushes.  The realised brush's memory belongs to the brush object and goes with it.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The realised brush; the first call asks the driver to realise it.  Null when it cannot.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Colour translation.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
