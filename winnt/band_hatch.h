// Hatch brushes on the band bitmap.  The engine paints GDI's own 8 x 8 hatch one band pixel a
// pattern pixel, which at a printer's resolution reads as a flat tint, while the page sent as
// vectors draws the driver's hatch pattern enlarged to the printer's pattern size ("Scale
// Patterns").  A band draws the driver's pattern at that size too, so that one brush looks the
// same in every render mode: the pattern is laid over the fill's box and painted through a
// mask of the fill.
#pragma once

#include <cstdint>

#include "os/win32k/eng_draw.h"

class GDeviceNT;

struct BandHatch {
  const uint8_t* rows = nullptr;  // the eight pattern bytes, top row first; 0 bits draw the lines
  ULONG colours[2] = {0, 0};      // the lines and the background, as the band holds colours
  double cell = 1;                // band pixels a pattern pixel takes, each way (at least 1)
  POINTL origin = {0, 0};         // the band pixel where a pattern repeat starts
};

// Band pixels a pattern pixel takes at a resolution in dots per inch: with Scale Patterns the
// pattern's 8 x 8 pixels are laid at 150 dpi times the page's scale (and never shrunk below one
// pixel), without it one band pixel each.  On a page at another size a cell need not be a whole
// number of pixels.
double HatchCell(LONG resolution, bool scalePatterns, float pageScale = 1.0f);

// The hatch of a brush that the device realised for the band, with its cell at the job's
// resolution and Scale Patterns, and its repeat laid from the brush origin on the page (the
// band's rows continue its neighbour's).  False when the brush is no hatch the device realised.
bool BandHatchOf(GDeviceNT& device, BRUSHOBJ* pbo, const POINTL* pptlBrushOrg, BandHatch* hatch);

// Fills the path (band coordinates) with the hatch through the clip: the mix's foreground
// operation combines the lines with the band, its background operation the gaps between them
// (R2_NOP, GDI's transparent background mode, leaves the band there).  FALSE without memory.
BOOL FillHatchInBand(const BandHatch& hatch, SURFOBJ* band, PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG flOptions);
