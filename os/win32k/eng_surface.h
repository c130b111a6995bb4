// GDI engine surfaces: engine-managed bitmaps and device-managed surfaces, their association
// with a GDI device, locking, erasing and deletion, and the SURFOBJ through which drivers see
// them.  Handles are checked: an unknown handle or surface object is refused, never read.
#pragma once

#include "os/win32k/wintypes.h"

typedef ULONG FLONG;
typedef struct HSURF__* HSURF;
typedef HSURF HBITMAP;
typedef struct DHSURF__* DHSURF;
typedef struct DHPDEV__* DHPDEV;

// Bitmap formats (SURFOBJ.iBitmapFormat).
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr ULONG BMF_4RLE = 7;
constexpr ULONG BMF_8RLE = 8;

// EngCreateBitmap flags and SURFOBJ.fjBitmap bits.
constexpr FLONG BMF_TOPDOWN = 0x0001;
constexpr FLONG BMF_NOZEROINIT = 0x0002;
constexpr FLONG BMF_DONTCACHE = 0x0004;
constexpr FLONG BMF_USERMEM = 0x0008;

// Surface types (SURFOBJ.iType).
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

// Drawing calls a driver hooks on a surface it associates (EngAssociateSurface).
constexpr FLONG HOOK_BITBLT = 0x00000001;
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;

struct SURFOBJ {
  DHSURF dhsurf;  // the driver's own handle of a device surface
  HSURF hsurf;
  DHPDEV dhpdev;  // the PDEV of the device the surface is associated with
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;   // bytes of the bits (0 for a device surface)
  PVOID pvBits;   // the first byte of the bits as allocated
  PVOID pvScan0;  // the first byte of the top row
  LONG lDelta;    // bytes from one row to the next below it (negative for bottom-up)
  ULONG iUniq;    // changes whenever the bits may have changed
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

// A bitmap of sizl pixels in format iFormat (BMF_1BPP ... BMF_32BPP).  Rows are padded to 32
// bits.  With pvBits the caller's memory holds the bits, lWidth bytes a row (at least the
// padded row); without, the engine allocates and zeroes them (user memory with BMF_USERMEM).
// Null for a bad size or format, an overflowing size, or when no memory is left.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A device-managed surface: GDI keeps no bits; the driver draws it through its hooks.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Binds the surface to the GDI device: hdev and dhpdev of its SURFOBJ are set and the hooked
// calls recorded.  FALSE for an unknown surface or device.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Tells GDI that the device surface is drawn in bands (DrvStartBanding/DrvNextBand).
BOOL EngMarkBandingSurface(HSURF hsurf);
// The surface's SURFOBJ, valid until the matching EngUnlockSurface; locks nest.  Null for an
// unknown handle.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
// Deletes the surface and its engine-allocated bits.  The handle is gone at once; a surface
// still locked keeps its SURFOBJ (and bits) until the last EngUnlockSurface.
BOOL EngDeleteSurface(HSURF hsurf);
// Fills the rectangle (clipped to the bitmap) with the colour index of the surface's format;
// a null rectangle means the whole bitmap.  FALSE for a surface without bits.
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// A run-length-encoded bitmap (BMF_4RLE, BMF_8RLE) as GDI hands one to a driver: pvBits holds a
// copy of the cjData bytes of compressed rows, bottom row first, lDelta is 0.  The engine's
// transfers read it as a source only.  Null for a bad size or format, or without memory.
HBITMAP EngHostCreateRunLengthBitmap(SIZEL sizl, ULONG iFormat, const void* pvData, ULONG cjData);

// Bits per pixel of a bitmap format, 0 for an unknown or run-length format.
ULONG EngBitsPerPixel(ULONG iFormat);

// Host control.  GDI knows the PDEV behind each of its devices; the host that plays GDI tells
// the surface services, so that associated surfaces carry it in SURFOBJ.dhpdev.
void EngHostSetDevicePdev(HDEV hdev, DHPDEV dhpdev);
DHPDEV EngHostDevicePdev(HDEV hdev);
// The style steps of a device's GDIINFO, which measure its cosmetic line styles: a style unit is
// den steps, a pixel along x or y advances x or y steps.  A device not told (or told steps that
// are not positive) has one pixel per unit.
void EngHostSetDeviceStyleSteps(HDEV hdev, LONG xStep, LONG yStep, LONG denStep);
bool EngHostDeviceStyleSteps(HDEV hdev, LONG* xStep, LONG* yStep, LONG* denStep);
// What GDI keeps of a surface: the hooks given at association and the banding mark.  0 for an
// unknown surface.
FLONG EngHostSurfaceHooks(HSURF hsurf);
BOOL EngHostIsBandingSurface(HSURF hsurf);
// The number of surfaces that exist; tests check for leaks with it.
size_t EngHostLiveSurfaces();
// Whether the SURFOBJ is one the surface services handed out and that still exists.
BOOL EngHostIsSurface(const SURFOBJ* pso);
