// The device's facts for the route table, and the switch to the band surface.
#include "winnt/ddi_classify.h"

#include "winnt/device_nt.h"

DdiRoute ClassifyDdiCall(GDeviceNT* device, SURFOBJ** surface, DdiCallKind kind) {
  RouteFacts facts;
  facts.deviceSurface = *surface && (*surface)->iType == STYPE_DEVICE;
  facts.hasDevice = device != nullptr;
  if (device) {
    GBandManagerNT& bands = device->GetBandManager();
    facts.renderMode = device->GetRenderMode();
    facts.bandsInProgress = bands.IsBandingNeeded() != 0;
    facts.bandIndex = bands.GetBandIndex();
    facts.watermark = device->GetWatermarkMode() != 0;
  }
  DdiRoute route = ClassifyRoute(facts, kind);
  const bool drawing = kind == KindText || kind == KindDraw || kind == KindPaint;
  if (device && drawing && facts.deviceSurface && device->IsBanding(0) && !facts.watermark) {
    // POSTSCRIPT_IGNORE: the application's own PostScript draws this part, on a banded page as
    // on one sent as vectors.
    if (device->GetIgnoreDrawing()) return RouteSkip;
    // A form's drawing goes into the form's file, as vectors, once: in the first band GDI plays.
    if (device->VdpIsFormOpen()) return device->IsReplayingBand() ? RouteSkip : RouteDevice;
  }
  if (route != RouteBand && route != RouteBandOpaque) return route;
  GBandManagerNT& bands = device->GetBandManager();
  bands.EndCall();
  SURFOBJ* band = bands.GetBandSurface();
  if (!band) return RouteSkip;
  *surface = band;
  return route;
}
