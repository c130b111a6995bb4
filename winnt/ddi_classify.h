// The route of a DDI call on a device, with the band surface put in place of the caller's for
// the band routes.
#pragma once

#include "winnt/ddi_route.h"

class GDeviceNT;
struct SURFOBJ;

// For RouteBand and RouteBandOpaque the band manager's per-call state is cleared and *surface
// becomes the band surface; without a band surface the call is skipped (RouteSkip).
DdiRoute ClassifyDdiCall(GDeviceNT* device, SURFOBJ** surface, DdiCallKind kind);
