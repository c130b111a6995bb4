// The document, page, band, escape and font entries: each finds the device behind the
// surface and hands the call to the device body, or to its surface variant when the surface
// is not the device's.
#include "winnt/ddi_entry.h"

#include "os/win32k/eng_objects.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/ddi_guard.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"

namespace {

// QUERYESCSUPPORT through DrvFontManagement without a surface, for this escape only.
constexpr ULONG kFontManagementQuery = 8;
constexpr ULONG kFontManagementQueriedEscape = 513;

// QUERYESCSUPPORT without a surface: only this escape is answered.
ULONG FontManagementQuery(ULONG iMode, ULONG cjIn, PVOID pvIn) {
  // The input is one ULONG, the number of the escape asked about, so its size and pointer are
  // checked before it is read. With iMode 8 and cjIn 4, a value of 513 gets the stored answer and
  // 514 gets 0.
  if (iMode != kFontManagementQuery || cjIn != 4 || !pvIn) return 0;
  if (*static_cast<const ULONG*>(pvIn) != kFontManagementQueriedEscape) return 0;
  // There is no surface here and so no device to ask: the answer is one value shared by the whole
  // process, loaded atomically because calls can come from several threads.
  return gFontManagementAnswer.load();
}

}  // namespace

// The control entries share this shape. The guard supplies the device, the surface and the route,
// and the body writes result only for RouteDevice and RouteEngine. On another route result keeps
// the value it came in with, so both guard values are FALSE: a document call that reached no body
// must not look done. KindControl is not among the kinds ClassifyDdiCall counts as drawing, so
// ignored drawing or an open form does not skip these calls.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.StartDoc(pwszDocName, dwJobId);
                                    if (route == RouteEngine)
                                      result = device.StartDocOnSurface(surface, pwszDocName, dwJobId);
                                  });
}

// GDI ends an abandoned job through this entry too, with ED_ABORTDOC in fl, so the flags go to
// either body unchanged.
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.EndDoc(fl);
                                    if (route == RouteEngine) result = device.EndDocOnSurface(surface, fl);
                                  });
}

BOOL DrvStartPage(SURFOBJ* pso) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.StartPage(surface);
                                    if (route == RouteEngine) result = device.StartPageOnSurface(surface);
                                  });
}

// The device body needs no surface, as it sends the page from the device's own state; the surface
// variant has to be told which surface is meant.
BOOL DrvSendPage(SURFOBJ* pso) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.SendPage();
                                    if (route == RouteEngine) result = device.SendPageOnSurface(surface);
                                  });
}

// pptl is an output: GDI reads the first band's origin from it and plays the page's drawing for
// that band, so a body that answers TRUE must have filled it in.
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.StartBanding(pptl);
                                    if (route == RouteEngine) result = device.StartBandingOnSurface(surface, pptl);
                                  });
}

// pptl is an output here as well. The end of the page is told through the point, not through the
// result: FALSE means failure, not that the bands have run out.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  return GuardedDeviceEntry<BOOL>(pso, KindControl, FALSE, FALSE,
                                  [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice) result = device.NextBand(pptl);
                                    if (route == RouteEngine) result = device.NextBandOnSurface(surface, pptl);
                                  });
}

// The guard values are 0 because GDI takes 0 from an escape as not supported; a route without a
// branch here therefore claims nothing.
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return GuardedDeviceEntry<ULONG>(pso, KindControl, 0, 0,
                                   [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, ULONG& result) {
                                     if (route == RouteDevice) result = device.Escape(iEsc, cjIn, pvIn, cjOut, pvOut);
                                     if (route == RouteEngine) {
                                       result = device.EscapeOnSurface(surface, iEsc, cjIn, pvIn, cjOut, pvOut);
                                     }
                                   });
}

// Although it draws, this is classed as KindControl, so the drawing checks in ClassifyDdiCall do
// not apply to it. A band route would have no branch and leave 0.
ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  return GuardedDeviceEntry<ULONG>(pso, KindControl, 0, 0,
                                   [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, ULONG& result) {
                                     if (route == RouteDevice) result = device.DrawEscape(iEsc, pco, prcl, cjIn, pvIn);
                                     if (route == RouteEngine) {
                                       result = device.DrawEscapeOnSurface(surface, iEsc, pco, prcl, cjIn, pvIn);
                                     }
                                   });
}

ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // This must come before the guard, which looks for the device behind the surface: a null surface
  // has none, and the support query would get the failure value instead of its answer.
  if (!pso) return FontManagementQuery(iMode, cjIn, pvIn);
  return GuardedDeviceEntry<ULONG>(
      pso, KindControl, 0, 0, [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, ULONG& result) {
        if (route == RouteDevice) {
          result = device.FontManagement(pfo, iMode, cjIn, pvIn, cjOut, pvOut);
        }
        if (route == RouteEngine) {
          result = device.FontManagementOnSurface(surface, pfo, iMode, cjIn, pvIn, cjOut, pvOut);
        }
      });
}

// GDI names no surface here, so the font is dropped for every device at once rather than through
// one device's route.
void DrvDestroyFont(FONTOBJ* pfo) {
  GuardedEntry([&] {
    if (!pfo) return;
    // Every device drops the fonts it made from the font object, under the key its cache keeps
    // them by.
    ReleaseFontObjectNT(FontObjectKey(pfo->iUniq));
    // The driver's record is destroyed last, so the two steps before it still see the font object
    // as the drawing calls left it.
    NoteFontDestroyed(pfo);
    // Only the driver's own record goes; the font file it points at is GDI's.
    DestroyFontConsumer(pfo);
  });
}

// DCR_HALFTONE leaves the colour to GDI's own halftoning, so the last parameter, where a dither
// pattern would go, is never written.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
