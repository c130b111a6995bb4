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
  if (route != RouteBand && route != RouteBandOpaque) return route;
  GBandManagerNT& bands = device->GetBandManager();
  bands.EndCall();
  SURFOBJ* band = bands.GetBandSurface();
  if (!band) return RouteSkip;
  *surface = band;
  return route;
}
