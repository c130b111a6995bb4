// Complex clips reshaped for a device that takes rectangles and paths only.
#include "winnt/ddi_draw_route.h"

#include "winnt/ddi_draw_clip.h"
#include "winnt/ddi_error.h"

namespace {

// A call the device cannot take with this clip: GDI is told to draw it another way.
BOOL Refuse() {
  SetLastErrorFromStatusCode(kStatusDrawingRefused);
  return FALSE;
}

BOOL OutOfMemory() {
  SetLastErrorFromStatusCode(kStatusNoMemory);
  return FALSE;
}

}  // namespace

BOOL StrokeThroughComplexClip(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla, const CosmeticStyleSteps& steps,
                              const StrokeBody& body) {
  if (ClippedAway(pco, PathReach(ppo, pla, true))) return TRUE;
  if (pla != nullptr && (pla->fl & LA_GEOMETRIC)) return Refuse();
  bool failed = false;
  PathOwner pieces{ClipLinesToPath(ppo, pco, pso, pla, steps, &failed)};
  if (failed) return OutOfMemory();
  if (pieces.path == nullptr) return TRUE;
  // The pieces of a styled line are its dashes already.
  LINEATTRS solid{};
  if (pla != nullptr) {
    solid = *pla;
    solid.fl &= ~FLONG(LA_STYLED | LA_STARTGAP);
    solid.cstyle = 0;
    solid.pstyle = nullptr;
  }
  return body(pieces.path, pla != nullptr ? &solid : nullptr) > 0 ? TRUE : FALSE;
}

BOOL FillThroughComplexClip(PATHOBJ* ppo, CLIPOBJ* pco, const PathBody& body) {
  RECTL rect;
  if (ClippedAway(pco, PathReach(ppo, nullptr, false))) return TRUE;
  if (!IsClosedRectanglePath(ppo, &rect)) return Refuse();
  // The roles change: the region is what is filled, the rectangle what it is clipped to.
  PathOwner outline{CLIPOBJ_ppoGetPath(pco)};
  ClipOwner clip{MakeRectangleClip(rect)};
  if (outline.path == nullptr || clip.clip == nullptr) return OutOfMemory();
  return body(outline.path, clip.clip) > 0 ? TRUE : FALSE;
}

bool BitBltAsFill(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                  POINTL* pptlMask, ROP4 rop4, Rop3ToRop2Fn rop3ToRop2, const FillBody& fill, BOOL* result) {
  if (psoSrc != nullptr || psoMask != nullptr || pptlSrc != nullptr || pptlMask != nullptr || pxlo != nullptr ||
      pco == nullptr || prclTrg == nullptr) {
    return false;
  }
  ULONG foreground = 0, background = 0;
  if (!rop3ToRop2(rop4 & 0xFF, &foreground) || !rop3ToRop2((rop4 >> 8) & 0xFF, &background)) {
    return false;
  }
  MIX mix = (background << 8) | foreground;
  // A region of rectangles must stack to make one outline; a path region is its own outline.
  PathOwner outline{pco->iMode == TC_RECTANGLES ? RegionToOutlinePath(pco) : CLIPOBJ_ppoGetPath(pco)};
  if (outline.path == nullptr) return false;
  // The region may reach beyond the target rectangle, so the outline is filled through it in
  // either case; a fill of the bare outline would paint outside the blit.
  ClipOwner clip{MakeRectangleClip(*prclTrg)};
  if (clip.clip == nullptr) return false;
  *result = fill(outline.path, clip.clip, mix, FP_WINDINGMODE) > 0 ? TRUE : FALSE;
  return true;
}
