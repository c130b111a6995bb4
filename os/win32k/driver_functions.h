// What a printer driver hands the GDI engine from DrvEnableDriver: the enable record, the
// function table entries with their published DDI indices, and the signatures GDI calls the
// entries with.
#pragma once

#include "os/win32k/wintypes.h"

// A driver fills DRVENABLEDATA with a count and a pointer to its DRVFN table, and FindDrvFunction
// searches that table for a DDI index. What comes back has no usable signature, so the caller must
// cast it to the PFN_Drv typedef that belongs to the same index before the call. The structs named
// here stay incomplete because the signatures pass them by pointer only.
struct BRUSHOBJ;
struct CLIPOBJ;
struct COLORADJUSTMENT;
struct DEVINFO;
struct DEVMODEW;
struct FONTOBJ;
struct LINEATTRS;
struct PATHOBJ;
struct STROBJ;
struct SURFOBJ;
struct XFORMOBJ;
struct XLATEOBJ;

// FLONG, MIX and ROP4 are all plain ULONG, so the compiler does not notice when one is passed for
// another.
typedef ULONG FLONG;
typedef ULONG MIX;
typedef ULONG ROP4;
// HSURF and DHPDEV point to different struct tags, so mixing them up does not compile without a
// cast.
typedef struct HSURF__* HSURF;
typedef struct DHPDEV__* DHPDEV;

// A table entry's function; GDI casts it back to the signature of its index.
typedef void (*PFN)();

// Pairs an index with its function. The index travels with the entry, so a table may list its
// entries in any order and leave out those the driver lacks.
struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};

// The table is referenced, not held, so it must outlive every lookup through this record. With
// 8-byte pointers the record takes 4 + 4 + 8 = 16 bytes, against 12 in the 32-bit layout.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  // Counts entries of pdrvfn, not bytes.
  ULONG c;
  DRVFN* pdrvfn;
};

// The DDI version the driver speaks and the lowest engine version it runs on.
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
// Bytes of DRVENABLEDATA in the engine's 32-bit layout (two 32-bit fields and a pointer).
constexpr ULONG kDrvEnableDataMinimumSize = 12;

// DDI function indices.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
// The numbering has gaps, here from 4 to 7, so an index must be searched for and not used as a
// subscript of the driver's table.
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvDestroyFont = 43;
constexpr ULONG INDEX_DrvFontManagement = 47;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;

// DrvEndDoc flag: the document was aborted.
constexpr FLONG ED_ABORTDOC = 1;

// Entry signatures.
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
// Both handles have the same type, so swapping old and new still compiles.
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
// Receives no HSURF, so the driver must find the surface to release through its own device data.
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
// BRUSHOBJ_pvGetRbrush makes this call with a null psoMask, and with HS_DDI_MAX as iHatch for a
// pattern brush. The driver must take its memory from BRUSHOBJ_pvAllocRbrush during the call;
// returning TRUE without it still leaves the brush unrealised.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                                FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                         LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                         FLONG flOptions);
typedef BOOL (*PFN_DrvPaint)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// The low byte of rop4 applies where the mask bit is 1, the next byte where it is 0: 0xAACC copies
// the source under 1 bits and keeps the target under 0 bits.
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                              ROP4 rop4);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                  POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                               RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef void (*PFN_DrvDestroyFont)(FONTOBJ* pfo);
typedef ULONG (*PFN_DrvFontManagement)(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                       PVOID pvOut);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef ULONG (*PFN_DrvDrawEscape)(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);

// The exported entry points, as the host finds them by name.
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)();

// The entry of index iFunc in a table of c entries, or null.
inline PFN FindDrvFunction(const DRVENABLEDATA& data, ULONG iFunc) {
  // The null test on pdrvfn makes a record with a count but no table behave as an empty one.
  for (ULONG i = 0; i < data.c && data.pdrvfn; ++i) {
    // The first match wins when an index is listed twice. An entry whose pfn is null looks the
    // same to the caller as a missing one.
    if (data.pdrvfn[i].iFunc == iFunc) return data.pdrvfn[i].pfn;
  }
  return nullptr;
}
