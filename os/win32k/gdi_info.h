// The two records a printer driver fills when GDI enables a PDEV: GDIINFO (the device's
// geometry, colours and halftoning) and DEVINFO (drawing capabilities, default fonts, dither
// format and default palette), with the constants their fields take.
#pragma once

#include "os/win32k/eng_palette.h"
#include "os/win32k/wintypes.h"

// Lays out the plain records in which a driver describes its device and drawing abilities, with
// values for their flag and selector fields. The records nest by value: chromaticities sit in
// COLORINFO, which GDIINFO embeds, and DEVINFO embeds three LOGFONTW. No member has a default, so
// a local record holds indeterminate values until it is filled or zeroed. Order and width of the
// members are the binary layout shared with GDI and must stay as they are.
typedef LONG LDECI4;  // fixed point, 10000 = 1.0

// Members use the LDECI4 scale, so 0.64 is written as 6400.
struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  // Gammas share the scale of the chromaticities: 2.2 is written as 22000.
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  ULONG ulHorzRes;  // pixels
  ULONG ulVertRes;
  // Colour depth is the product of this and cPlanes: 8 bits in 3 planes make 24 bits per pixel.
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  // These are bare pointers, so a copied GDIINFO shares the pattern bytes with the first.
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

// Counted in WCHARs with the terminating NUL, which leaves 31 for the name.
constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
  // In GDI a positive height means the character cell, a negative one the character height without
  // internal leading.
  LONG lfHeight;
  LONG lfWidth;
  // Tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

struct DEVINFO {
  ULONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  ULONG flGraphicsCaps2;
};

// ulTechnology.
constexpr ULONG DT_RASPRINTER = 2;

// flTextCaps.
constexpr ULONG TC_OP_CHARACTER = 0x0001;
// The TC_ values are single bits and combine with OR: 0x0001 | 0x0002 gives 0x0003.
constexpr ULONG TC_OP_STROKE = 0x0002;
constexpr ULONG TC_CP_STROKE = 0x0004;
constexpr ULONG TC_CR_90 = 0x0008;
constexpr ULONG TC_CR_ANY = 0x0010;
constexpr ULONG TC_SF_X_YINDEP = 0x0020;
constexpr ULONG TC_SA_DOUBLE = 0x0040;
constexpr ULONG TC_SA_INTEGER = 0x0080;
constexpr ULONG TC_SA_CONTIN = 0x0100;
constexpr ULONG TC_EA_DOUBLE = 0x0200;
constexpr ULONG TC_IA_ABLE = 0x0400;
constexpr ULONG TC_UA_ABLE = 0x0800;
constexpr ULONG TC_SO_ABLE = 0x1000;
constexpr ULONG TC_RA_ABLE = 0x2000;
constexpr ULONG TC_VA_ABLE = 0x4000;

// ulHTPatternSize.
constexpr ULONG HT_PATSIZE_6x6_M = 5;
constexpr ULONG HT_PATSIZE_16x16_M = 15;
// ulHTOutputFormat.
constexpr ULONG HT_FORMAT_1BPP = 0;
// Formats are selectors, not bits: OR-ing 2 and 4 gives 6, which is the 24 bpp format.
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_24BPP = 6;
// flHTFlags.
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x2;

// DEVINFO.flGraphicsCaps.
constexpr ULONG GCAPS_BEZIERS = 0x00000001;
// The GCAPS_ values are separate bits; the first four together make 0x0000000F.
constexpr ULONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr ULONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr ULONG GCAPS_WINDINGFILL = 0x00000008;
constexpr ULONG GCAPS_HALFTONE = 0x00000010;
constexpr ULONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr ULONG GCAPS_OPAQUERECT = 0x00000100;
constexpr ULONG GCAPS_MONO_DITHER = 0x00000400;
constexpr ULONG GCAPS_DONTJOURNAL = 0x00002000;
