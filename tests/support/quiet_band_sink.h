// A band sink that takes every finished band and keeps nothing: for tests that read the band
// bitmap itself while a page is drawn.
#pragma once

#include "winnt/band_manager_nt.h"

class QuietBandSink : public GBandSink {
 public:
  int SendBand(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, ULONG) override { return 1; }
};
