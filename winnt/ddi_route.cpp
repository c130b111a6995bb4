// The route table.  Text is special in render mode 2: it reaches the printer as text once,
// while its opaque background goes into every band; the entry sends it on the band that holds
// its last row, over the raster beneath it.  The watermark's text goes to the device on the
// first band in both banding modes.
#include "winnt/ddi_route.h"

namespace {

constexpr int16_t kBandWhenNeeded = 2;
constexpr int16_t kAlwaysBand = 3;

bool BandsStrictly(int16_t mode) { return mode == kAlwaysBand; }
bool BandsLeniently(int16_t mode) { return mode == kBandWhenNeeded || mode == kAlwaysBand; }

DdiRoute ClassifyText(const RouteFacts& facts) {
  // The watermark goes to the device on the first band whatever the mode: drawn into a band in
  // its light grey, a one-bit band would take it for white and punch it out of what lies
  // beneath.  The device draws it with its see-through pattern, once.
  if (facts.watermark && BandsLeniently(facts.renderMode)) {
    return !facts.bandsInProgress || facts.bandIndex <= 1 ? RouteDevice : RouteSkip;
  }
  if (BandsStrictly(facts.renderMode)) return RouteBand;
  if (!facts.bandsInProgress || facts.bandIndex <= 1) return RouteDevice;
  return facts.renderMode == kBandWhenNeeded ? RouteBandOpaque : RouteSkip;
}

}  // namespace

DdiRoute ClassifyRoute(const RouteFacts& facts, DdiCallKind kind) {
  if (!facts.deviceSurface) return RouteEngine;
  if (!facts.hasDevice || kind == KindControl) return RouteDevice;
  switch (kind) {
    case KindStrict:
      return BandsStrictly(facts.renderMode) ? RouteBand : RouteDevice;
    case KindBrush:
    case KindDraw:
    case KindPaint:
      return BandsLeniently(facts.renderMode) ? RouteBand : RouteDevice;
    case KindText:
      return ClassifyText(facts);
    case KindControl:
      return RouteDevice;
  }
  return RouteDevice;
}
