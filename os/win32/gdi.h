// The gdi32 calls of the user-mode layer: device contexts over the engine's surfaces (a screen
// of the host's size, memory contexts with their bitmaps), pens, brushes and bitmaps, the DC's
// state and mapping, and drawing through the engine's Eng functions.  Every object is a handle
// of the layer's table, so a stale or forged handle is refused.
#pragma once

#include "os/win32/resources.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/gdi_info.h"

#include <cstdint>
#include <string>
#include <vector>

typedef DWORD COLORREF;
typedef HANDLE HGDIOBJ;
typedef struct HDC__* HDC;
typedef struct HPEN__* HPEN;
typedef struct HBRUSH__* HBRUSH;
typedef struct HFONT__* HFONT;
typedef struct HWND__* HWND;

typedef RECTL RECT;
typedef POINTL POINT;
typedef SIZEL SIZE;
typedef RECT* LPRECT;
typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
// A colour matched in the DC's palette: true-colour surfaces take it as it stands.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000 | RGB(r, g, b); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  PVOID bmBits;
};

// Pen styles.
constexpr INT PS_SOLID = 0;
constexpr INT PS_DASH = 1;
constexpr INT PS_DOT = 2;
constexpr INT PS_NULL = 5;

// Stock objects.
constexpr INT WHITE_BRUSH = 0;
constexpr INT BLACK_BRUSH = 4;
constexpr INT NULL_BRUSH = 5;
constexpr INT WHITE_PEN = 6;
constexpr INT BLACK_PEN = 7;
constexpr INT NULL_PEN = 8;
constexpr INT DEFAULT_GUI_FONT = 17;

// Raster operations of the blits (the ROP3 in bits 16-23).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Map modes and graphics modes.
constexpr INT MM_TEXT = 1;
constexpr INT MM_ISOTROPIC = 7;
constexpr INT GM_COMPATIBLE = 1;
constexpr INT GM_ADVANCED = 2;

// GetDeviceCaps.
constexpr INT HORZRES = 8;
constexpr INT VERTRES = 10;
constexpr INT BITSPIXEL = 12;
constexpr INT LOGPIXELSX = 88;
constexpr INT LOGPIXELSY = 90;

// Clip answers.
constexpr INT ERROR = 0;
constexpr INT NULLREGION = 1;
constexpr INT SIMPLEREGION = 2;

// Flood fill.
constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;

// System colours.
constexpr INT COLOR_WINDOW = 5;
constexpr INT COLOR_WINDOWTEXT = 8;
constexpr INT COLOR_BTNFACE = 15;
constexpr INT COLOR_HIGHLIGHT = 13;
constexpr INT COLOR_HIGHLIGHTTEXT = 14;
constexpr INT COLOR_BTNSHADOW = 16;
constexpr INT COLOR_GRAYTEXT = 17;
constexpr INT COLOR_BTNTEXT = 18;
constexpr INT COLOR_BTNHIGHLIGHT = 20;
constexpr INT COLOR_INFOTEXT = 23;
constexpr INT COLOR_INFOBK = 24;

// Background modes.
constexpr INT TRANSPARENT = 1;
constexpr INT OPAQUE = 2;

// ---------------------------------------------------------------------------------------------
// Host control

// The screen the layer draws for: its size in pixels and 32 or 8 bits per pixel (96 dpi).  Set
// before the first GetDC; FALSE for another depth or a size that is not positive.
BOOL GdiHostSetScreen(LONG width, LONG height, INT bitsPerPixel);
// The number of live GDI objects (pens, brushes, bitmaps, fonts, DCs); tests check leaks with it.
size_t GdiHostLiveObjects();

// ---------------------------------------------------------------------------------------------
// Device contexts

// The window layer tells where a window's pixels are: the bitmap that holds them and the
// window's client area in that bitmap's pixels.  It answers FALSE for a window it does not know.
typedef BOOL (*GdiWindowSurfaceProc)(HWND hWnd, HBITMAP* surface, RECT* client);
void GdiHostSetWindowSurfaceProc(GdiWindowSurfaceProc proc);
// A DC of the window over the client area of the bitmap: its device point (0, 0) is the area's
// top left corner and it draws nothing outside the area.  The bitmap may at the same time be
// selected in a memory DC, and it lives as long as the DC.  Released with ReleaseDC; null for an
// unknown bitmap or a client rectangle whose right or bottom lies before its left or top.  The
// device's capabilities are the screen's.
HDC GdiHostCreateWindowDc(HWND hWnd, HBITMAP surface, const RECT* client);

// The screen's DC for a null window, else the window's DC over the surface its layer names.
HDC GetDC(HWND hWnd);
// The screen's or a window's DC, given with the window it was made for.
INT ReleaseDC(HWND hWnd, HDC hdc);
// A memory DC holding a 1 x 1 monochrome bitmap until another is selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
INT SaveDC(HDC hdc);
// A negative level counts back from the newest saved state.
BOOL RestoreDC(HDC hdc, INT nSavedDC);
INT SetGraphicsMode(HDC hdc, INT iMode);
INT SetMapMode(HDC hdc, INT iMode);
BOOL SetWindowOrgEx(HDC hdc, INT x, INT y, LPPOINT lppt);
BOOL SetWindowExtEx(HDC hdc, INT x, INT y, LPSIZE lpsz);
BOOL SetViewportOrgEx(HDC hdc, INT x, INT y, LPPOINT lppt);
BOOL SetViewportExtEx(HDC hdc, INT x, INT y, LPSIZE lpsz);
BOOL DPtoLP(HDC hdc, LPPOINT lppt, INT c);
BOOL LPtoDP(HDC hdc, LPPOINT lppt, INT c);
// Narrows the clip to the logical rectangle; answers the kind of region left.
INT IntersectClipRect(HDC hdc, INT left, INT top, INT right, INT bottom);
INT GetDeviceCaps(HDC hdc, INT index);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
INT SetBkMode(HDC hdc, INT mode);
INT GetBkMode(HDC hdc);

// ---------------------------------------------------------------------------------------------
// Objects

HPEN CreatePen(INT iStyle, INT cWidth, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(INT i);
// Bits given are rows padded to 16 bits, as the system lays them out; only 1 bpp is made.
HBITMAP CreateBitmap(INT nWidth, INT nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBITMAP CreateCompatibleBitmap(HDC hdc, INT cx, INT cy);
INT GetObjectW(HANDLE h, INT c, PVOID pv);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Pens, brushes, bitmaps and fonts; stock objects and objects still selected stay.
BOOL DeleteObject(HGDIOBJ hObject);
DWORD GetSysColor(INT nIndex);

// ---------------------------------------------------------------------------------------------
// Drawing

INT FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
INT FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom);
BOOL Polygon(HDC hdc, const POINT* apt, INT cpt);
BOOL MoveToEx(HDC hdc, INT x, INT y, LPPOINT lppt);
BOOL LineTo(HDC hdc, INT x, INT y);
BOOL DrawFocusRect(HDC hdc, const RECT* lprc);
BOOL PatBlt(HDC hdc, INT x, INT y, INT w, INT h, DWORD rop);
BOOL BitBlt(HDC hdc, INT x, INT y, INT cx, INT cy, HDC hdcSrc, INT x1, INT y1, DWORD rop);
// A negative width or height mirrors the image.
BOOL StretchBlt(HDC hdcDest, INT xDest, INT yDest, INT wDest, INT hDest, HDC hdcSrc, INT xSrc, INT ySrc, INT wSrc,
                INT hSrc, DWORD rop);
COLORREF GetPixel(HDC hdc, INT x, INT y);
COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF color);
// Fills with the selected brush from (x, y): FLOODFILLSURFACE the area of the colour given,
// FLOODFILLBORDER the area bounded by it.
BOOL ExtFloodFill(HDC hdc, INT x, INT y, COLORREF color, UINT type);

// ---------------------------------------------------------------------------------------------
// PNG files

// Writes the bitmap (not selected, or selected: its pixels as they are) as an 8-bit RGB PNG.
BOOL SaveBitmapPng(HBITMAP hbm, const char* path);
// A 32-bpp bitmap of a PNG file; null for a file that is not a whole PNG image.
HBITMAP LoadBitmapPng(const char* path);

// ---------------------------------------------------------------------------------------------
// Text

typedef intptr_t LPARAM;

// Text alignment: one horizontal and one vertical choice.  With TA_UPDATECP text is drawn at the
// current position, which then moves to the end of the text (TA_LEFT), to its start (TA_RIGHT) or
// stays (TA_CENTER); the coordinates given are not used.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOutW options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE OUT_TT_PRECIS = 4;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

typedef INT (*FONTENUMPROCW)(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam);

// Every face is drawn with a DejaVu font of fonts-dejavu-core: faces the layer does not know
// take DejaVu Sans.  lfHeight below zero is the em height, above zero the cell height, in
// logical units; lfWidth, when not 0, the average character width the glyphs are stretched to;
// bold from a weight of 600 up, italic as the family's slanted face.  lfEscapement turns the
// baseline counterclockwise in tenths of a degree, and the glyphs with it on a GM_COMPATIBLE DC;
// a GM_ADVANCED DC turns the glyphs by lfOrientation.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// The DejaVu file that draws the logical font's face, weight and slant.
std::string GdiHostFontFilePath(const LOGFONTW& lf);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
// Logical units added after every character.
INT SetTextCharacterExtra(HDC hdc, INT extra);
INT GetTextCharacterExtra(HDC hdc);
BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* lpString, INT c, LPSIZE psizl);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
BOOL TextOutW(HDC hdc, INT x, INT y, const WCHAR* lpString, INT c);
// lpDx (may be null) gives each character's advance in logical units.
BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* lprect, const WCHAR* lpString, UINT c,
                 const INT* lpDx);
// The families the layer draws (the DejaVu families and the faces it maps onto them), or only
// the one named; stops when the procedure answers 0 and answers what it answered last.
INT EnumFontFamiliesW(HDC hdc, const WCHAR* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);

// ---------------------------------------------------------------------------------------------
// The recording printer DC

// One call made on a printer DC, in the order made.  Coordinates are the page's pixels; the font,
// colours, alignment and clip are those the call drew with.
struct GdiPrinterCall {
  // The gdi32 call: "ExtEscape", "TextOutW", "ExtTextOutW", "FillRect", "FrameRect", "Rectangle",
  // "Polygon", "LineTo", "DrawFocusRect", "PatBlt", "BitBlt", "StretchBlt", "SetPixel" or
  // "ExtFloodFill".
  std::string name;
  // ExtEscape: the code, the input bytes and the output buffer's size.
  INT escape = 0;
  std::vector<BYTE> input;
  INT outputSize = 0;
  // A figure's points, a line's two ends, a pixel or a flood fill's seed; text: the reference
  // point, then the start of the baseline that the alignment put there.
  std::vector<POINT> points;
  // A fill's or transfer's target, ExtTextOutW's rectangle.
  RECT rect{0, 0, 0, 0};
  UINT options = 0;  // ExtTextOutW's options
  DWORD rop = 0;     // a transfer's raster operation
  std::basic_string<WCHAR> text;
  std::vector<INT> dx;  // ExtTextOutW's advances, in the page's pixels
  // The font selected, its lfHeight and lfWidth in the page's pixels.
  LOGFONTW font{};
  // Text: the file of the face that draws it when that is not the font's own face (letters the
  // face lacks are drawn, each stretch in a call of its own, in an installed face that holds
  // them); empty for the font's own.
  std::string fontFile;
  unsigned fontFace = 0;  // the index in its file of the face that draws it (a collection holds several)
  COLORREF textColor = 0;
  COLORREF backColor = 0;
  INT backMode = 0;
  UINT textAlign = 0;
  // The pen's colour and the brush's (FillRect's and FrameRect's own brush, SetPixel's colour);
  // CLR_INVALID for the null pen and the null brush.
  COLORREF penColor = 0;
  COLORREF brushColor = 0;
  RECT clip{0, 0, 0, 0};  // where the call could draw
  // The DC's state around the call: its graphics mode, origins and the number of states saved.
  INT graphicsMode = 0;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  INT savedStates = 0;
};

// What a host does with the calls of a printer DC besides recording them: the outlet sees every
// recorded call as it is made, and its answer is what ExtEscape answers (other calls ignore it).
typedef INT (*GdiPrinterOutlet)(void* context, const GdiPrinterCall& call);

// A printer's DC over a white page of width x height pixels at dpi dots per inch (GetDeviceCaps
// answers them), of 1 or 32 bits per pixel: it draws on the page as any DC draws on its bitmap
// and records every escape and every drawing and text call.  Deleted with DeleteDC.
HDC GdiHostCreatePrinterDc(LONG width, LONG height, INT dpi, INT bitsPerPixel);
// What ExtEscape answers for the code on the printer DC; codes not set answer 0.
BOOL GdiHostSetEscapeAnswer(HDC hdc, INT escape, INT answer);
// Sets the DC's outlet (null: none); with an outlet the escape answers set for codes are not used.
BOOL GdiHostSetPrinterOutlet(HDC hdc, GdiPrinterOutlet outlet, void* context);
// With `fail` set, SaveDC on the printer DC answers 0 and saves nothing.
BOOL GdiHostFailSaveDc(HDC hdc, BOOL fail);
// A copy of the calls recorded so far.
BOOL GdiHostGetPrinterCalls(HDC hdc, std::vector<GdiPrinterCall>* calls);
BOOL GdiHostSavePrinterPagePng(HDC hdc, const char* path);
// Escapes reach printer DCs only: other DCs answer 0, and bad buffers -1.
INT ExtEscape(HDC hdc, INT iEscape, INT cjInput, LPCSTR lpInData, INT cjOutput, LPSTR lpOutData);
