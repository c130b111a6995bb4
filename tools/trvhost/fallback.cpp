// GDI's fallbacks for refused fills and strokes.
#include "tools/trvhost/fallback.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "tools/trvhost/draw_play.h"

#include <vector>

namespace trvhost {

namespace {

// Deletes the region on every way out of PaintPathRegion. A copy would delete the same region
// twice, so keep one owner.
struct RegionOwner {
  CLIPOBJ* p = nullptr;
  ~RegionOwner() { EngDeleteClip(p); }
};

// The engine's paint of a device surface: each rectangle of the region as a pattern blit.
bool PaintByBlits(const DrawEntries& e, SURFOBJ* surface, CLIPOBJ* region, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                  const char** call) {
  *call = "DrvBitBlt";
  const ROP4 rop4 = EngHostRop4OfMix(mix);
  CLIPOBJ_cEnumStart(region, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // Laid out as ENUMRECTS, a count followed by its rectangles, with room for 16: a region of 40
  // needs at least three rounds.
  struct Batch {
    ULONG c;
    RECTL arcl[16];
  } batch;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(region, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    // The batch is drawn before more is tested, because the round that answers FALSE can still
    // carry the last rectangles.
    for (ULONG i = 0; i < batch.c; ++i) {
      EngSetLastError(0);
      if (!e.bitBlt(surface, nullptr, nullptr, nullptr, nullptr, &batch.arcl[i], nullptr, nullptr, brush, origin,
                    rop4)) {
        // Rectangles already blitted stay on the surface.
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Meaningful only straight after a call answered FALSE, with the last error cleared before that
// call; otherwise an older error could pass for a refusal.
bool WasRefused() { return EngGetLastError() == ERROR_NOT_SUPPORTED; }

bool PaintPathRegion(const DrawEntries& e, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                     const LINEATTRS* lineAttributes, FLONG options, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                     const char** call, std::string* how) {
  RegionOwner region{EngHostCreatePathRegion(path, clip, lineAttributes, options, surface ? surface->hdev : nullptr)};
  if (!region.p) {
    // *call keeps the caller's value here, as no driver entry has been tried yet.
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // An empty region has nothing to paint.
  if (region.p->rclBounds.left >= region.p->rclBounds.right || region.p->rclBounds.top >= region.p->rclBounds.bottom) {
    *how = "nothing of it is visible";
    return true;
  }
  *call = "DrvPaint";
  EngSetLastError(0);
  if (e.paint(surface, region.p, brush, origin, mix)) {
    *how = "painted through DrvPaint";
    return true;
  }
  // Any error but a refusal ends the attempt, leaving DrvPaint named in *call.
  if (!WasRefused()) return false;
  if (!PaintByBlits(e, surface, region.p, brush, origin, mix, call)) return false;
  *how = "painted through DrvPaint, refused too, then by the engine as DrvBitBlt rectangles";
  return true;
}

}  // namespace trvhost
