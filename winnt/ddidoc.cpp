// The document, page, band, escape and font entries: each finds the device behind the
// surface and hands the call to the device body, or to its surface variant when the surface
// is not the device's.
#include "winnt/ddientry.h"

#include "os/win32k/engobj.h"
#include "winnt/ddiclassify.h"
#include "winnt/ddidrawfont.h"
#include "winnt/devicent.h"

namespace {

// QUERYESCSUPPORT through DrvFontManagement without a surface, for this escape only.
constexpr ULONG kFontManagementQuery = 8;
// The answer for this escape comes from a global rather than a device, which is why it can be
// given before a surface exists.
constexpr ULONG kFontManagementQueriedEscape = 513;

}  // namespace

// The device is looked up before ClassifyDdiCall, which takes the address of pso and may put
// another surface there. ClassifyRoute gives a control call either the device or the engine route,
// so the two tests below cover it. FALSE stands when no device is found or a body throws. The
// other surface entries in this file keep the same order.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->StartDoc(pwszDocName, dwJobId);
    if (route == RouteEngine) result = device->StartDocOnSurface(pso, pwszDocName, dwJobId);
  } catch (...) {
  }
  // The empty catch above lets control arrive here after an exception, since GDI cannot take a C++
  // exception from a driver entry.
  return result;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->EndDoc(fl);
    if (route == RouteEngine) result = device->EndDocOnSurface(pso, fl);
  } catch (...) {
  }
  return result;
}

// Unlike the other control bodies, StartPage is also handed the surface, as it stands after
// classification.
BOOL DrvStartPage(SURFOBJ* pso) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->StartPage(pso);
    if (route == RouteEngine) result = device->StartPageOnSurface(pso);
  } catch (...) {
  }
  return result;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->SendPage();
    if (route == RouteEngine) result = device->SendPageOnSurface(pso);
  } catch (...) {
  }
  return result;
}

// This entry does not touch pptl itself: without a device, or with an exception before the body
// runs, the caller's point stays as it was.
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->StartBanding(pptl);
    if (route == RouteEngine) result = device->StartBandingOnSurface(pso, pptl);
  } catch (...) {
  }
  return result;
}

// FALSE means that no body succeeded, and pptl then holds whatever the body left in it.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  BOOL result = FALSE;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->NextBand(pptl);
    if (route == RouteEngine) result = device->NextBandOnSurface(pso, pptl);
  } catch (...) {
  }
  return result;
}

// Here the failure value is 0, which for an escape query also reads as not supported, so a surface
// without a device claims no escapes.
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  ULONG result = 0;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->Escape(iEsc, cjIn, pvIn, cjOut, pvOut);
    if (route == RouteEngine) result = device->EscapeOnSurface(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  } catch (...) {
  }
  return result;
}

ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  ULONG result = 0;
  try {
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->DrawEscape(iEsc, pco, prcl, cjIn, pvIn);
    if (route == RouteEngine) result = device->DrawEscapeOnSurface(pso, iEsc, pco, prcl, cjIn, pvIn);
  } catch (...) {
  }
  return result;
}

ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                        PVOID pvOut) {
  ULONG result = 0;
  try {
    // This has to come before the device lookup, because DeviceOfSurface answers null for a null
    // surface and the query would end with 0.
    if (!pso) {
      // The length and null tests guard the read on the next line: the input must be exactly one
      // 4-byte ULONG.
      if (iMode != kFontManagementQuery || cjIn != 4 || !pvIn) return result;
      if (*static_cast<const ULONG*>(pvIn) != kFontManagementQueriedEscape) return result;
      // The global is read as it stands at the time of the call. A query for another escape has
      // already left with 0.
      result = gFontManagementAnswer;
      return result;
    }
    GDeviceNT* device = DeviceOfSurface(pso);
    if (!device) return result;
    DdiRoute route = ClassifyDdiCall(device, &pso, KindControl);
    if (route == RouteDevice) result = device->FontManagement(pfo, iMode, cjIn, pvIn, cjOut, pvOut);
    if (route == RouteEngine) result = device->FontManagementOnSurface(pso, pfo, iMode, cjIn, pvIn, cjOut, pvOut);
  } catch (...) {
  }
  return result;
}

// A font is destroyed without a surface, so there is no device to find and no route to choose; the
// font object alone leads to the record.
void DrvDestroyFont(FONTOBJ* pfo) {
  try {
    // Only the driver's own record goes; the font file it points at is GDI's.
    DestroyFontConsumer(pfo);
  } catch (...) {
  }
}

// The answer leaves the dithering to GDI's own halftoning, so the arguments go unused and no
// pattern is written through the last pointer.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
