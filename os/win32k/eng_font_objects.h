// The GDI engine's text objects as a printer driver sees them: the realised font, its
// metrics and transform, the string of glyphs with their positions, and the glyph images.
#pragma once

#include "os/win32k/eng_objects.h"

typedef SHORT FWORD;

// ---------------------------------------------------------------------------------------------
// Transforms

struct XFORMOBJ {
  ULONG ulReserved;
};

struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};

// The same matrix and offset as engine reals.
struct FLOATOBJ_XFORM {
  FLOATOBJ eM11;
  FLOATOBJ eM12;
  FLOATOBJ eM21;
  FLOATOBJ eM22;
  FLOATOBJ eDx;
  FLOATOBJ eDy;
};

// Kind of transform answered by XFORMOBJ_iGetXform and XFORMOBJ_iGetFloatObjXform.
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;

// XFORMOBJ_bApplyXform modes.
constexpr ULONG XF_LTOL = 0;
constexpr ULONG XF_INV_LTOL = 1;
constexpr ULONG XF_LTOFX = 2;
constexpr ULONG XF_INV_FXTOL = 3;

// ---------------------------------------------------------------------------------------------
// Font metrics

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// Offsets named dp... count bytes from the start of the record; the strings they point at are
// NUL-terminated UTF-16 and follow the record in the same block.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  LONG dpwszFamilyName;
  LONG dpwszStyleName;
  LONG dpwszFaceName;
  LONG dpwszUniqueName;
  LONG dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  LONG dpCharSets;  // 16 character-set bytes, 0 when the font lists none
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};

// fsSelection bits.
constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
constexpr USHORT FM_SEL_OUTLINED = 0x0008;
constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;

// flInfo bits.
constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000004;
constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
constexpr ULONG FM_INFO_1BPP = 0x00000020;
constexpr ULONG FM_INFO_RETURNS_OUTLINES = 0x00000200;
constexpr ULONG FM_INFO_RETURNS_BITMAPS = 0x00000400;
constexpr ULONG FM_INFO_RIGHT_HANDED = 0x00001000;
constexpr ULONG FM_INFO_INTEGRAL_SCALING = 0x00002000;
constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00008000;
constexpr ULONG FM_INFO_NONNEGATIVE_AC = 0x00010000;
constexpr ULONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00040000;

// Pitch and family byte.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGEUL_CHARSET = 129;
constexpr BYTE JOHAB_CHARSET = 130;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;

// ---------------------------------------------------------------------------------------------
// Realised fonts

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZEL sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's own per-font data; the driver frees it in DrvDestroyFont
  PVOID pvProducer;
};

constexpr FLONG FO_TYPE_RASTER = 0x1;
constexpr FLONG FO_TYPE_DEVICE = 0x2;
constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
constexpr FLONG FO_SIM_BOLD = 0x2000;
constexpr FLONG FO_SIM_ITALIC = 0x4000;
constexpr FLONG FO_EM_HEIGHT = 0x8000;
constexpr FLONG FO_GRAY16 = 0x10000;
constexpr FLONG FO_NOGRAY16 = 0x20000;
constexpr FLONG FO_NOHINTS = 0x40000;
constexpr FLONG FO_NO_CHOICE = 0x80000;

// Glyph images.  A bitmap has rows padded to whole bytes, most significant bit leftmost;
// ptlOrigin is the top-left pixel relative to the character origin.
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct POINTQF {
  int64_t x;
  int64_t y;
};

// Metrics of one glyph in 28.4 device units: advance, ink extents and box.
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;  // the character origin on the device
};

// What FONTOBJ_cGetGlyphs hands back.
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

// ---------------------------------------------------------------------------------------------
// Strings of glyphs

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;  // fixed advance, or 0 when every glyph carries its own position
  RECTL rclBkGround;
  GLYPHPOS* pgp;  // null when the driver must enumerate
  LPWSTR pwszOrg;
};

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x1;
constexpr FLONG SO_HORIZONTAL = 0x2;
constexpr FLONG SO_VERTICAL = 0x4;
constexpr FLONG SO_REVERSED = 0x8;
constexpr FLONG SO_ZERO_BEARINGS = 0x10;
constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x20;
constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x40;
constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x80;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x100;

// ---------------------------------------------------------------------------------------------
// Services for the driver

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
// The font file image (GDI's view; the driver never frees it) and its size in bytes.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// One glyph's data a call: *ppvGlyph receives a GLYPHDATA whose gdf holds the bitmap
// (FO_GLYPHBITS) or the outline (FO_PATHOBJ).  Answers the count delivered (0 or 1).
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);

void STROBJ_vEnumStart(STROBJ* pstro);
// A batch of glyph positions; answers TRUE while more batches follow.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
BOOL STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
DWORD STROBJ_dwGetCodePage(STROBJ* pstro);
