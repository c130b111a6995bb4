// Route 0 of the path and blit entries when the clip is complex and the device does not take
// complex clips: the call is reshaped into one the device can draw, or refused.  The device
// body is passed in as a callable, so that the entries hand over their device and tests a
// recorder.
#pragma once

#include <functional>

#include "os/win32k/eng_objects.h"
#include "winnt/cosmetic_dashes.h"

// A path body: the path and clip it should draw with; answers 1 drawn, 0 refused, -1 failed.
using PathBody = std::function<int(PATHOBJ* ppo, CLIPOBJ* pco)>;
// A stroke body for the visible pieces of a stroke: the pieces and the line attributes to draw
// them with (no clip); answers as a path body.
using StrokeBody = std::function<int(PATHOBJ* ppo, LINEATTRS* pla)>;
// A fill body for a blit turned into a fill: path, clip, mix and fill options.
using FillBody = std::function<int(PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG flOptions)>;
// The device's ROP3-to-ROP2 map: 1 and the R2_* code when the ROP3 has one, else 0.
using Rop3ToRop2Fn = int (*)(ULONG rop3, ULONG* rop2);

// Whether the clip is complex and the device (by its complex-clip setting) cannot take it.
inline bool NeedsClipConversion(CLIPOBJ* pco, int complexClipFlag) {
  return pco != nullptr && pco->iDComplexity == DC_COMPLEX && complexClipFlag == 0;
}

// A stroke cut into its visible pieces and drawn without a clip: a cosmetic styled line into its
// visible dashes (in the device's style steps), drawn without the style.  FALSE for a geometric
// pen (its width would be cut wrongly; refused with ERROR_NOT_SUPPORTED so that GDI draws it
// another way); TRUE without calling the body when nothing is visible.
BOOL StrokeThroughComplexClip(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla, const CosmeticStyleSteps& steps,
                              const StrokeBody& body);

// A fill of one closed rectangle: the clip's outline is filled through a clip of the
// rectangle.  Any other path is refused (FALSE, ERROR_NOT_SUPPORTED).
BOOL FillThroughComplexClip(PATHOBJ* ppo, CLIPOBJ* pco, const PathBody& body);

// A blit without source, mask or translation whose ROP3s both have ROP2 equivalents becomes a
// fill of the clip's outline, through a clip of the target rectangle, with mix
// (background ROP2 << 8) | foreground ROP2 and the winding rule.  Answers false (and *result untouched) when the blit
// cannot become a fill; the caller then hands the blit to the device with its complex clip.
bool BitBltAsFill(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                  POINTL* pptlMask, ROP4 rop4, Rop3ToRop2Fn rop3ToRop2, const FillBody& fill, BOOL* result);
