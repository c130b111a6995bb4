// Clip translation.  Rectangles are read in batches of eight, as the enumeration buffer GDI
// callers usually give holds.
#include "winnt/gdi_clip.h"

#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/shape.h"
#include "winnt/gdi_path.h"

#include <new>
#include <vector>

namespace {

// Turns a GDI clip object into an engine clip. MakeGdiClip chooses by complexity and mode between
// the whole page, the bounding rectangle, an enumerated rectangle list and an outline path. The
// rectangle route hands over to the path route when the region has more rectangles than its limit.
// Except for the whole page, the pixel shift is applied before the engine clip is built. The
// caller owns the result; null means no clip was made.
constexpr ULONG kBatch = 8;

struct RectBatch {
  ULONG c;
  RECTL arcl[kBatch];
};

RECTL Moved(const RECTL& r, POINTL shift) {
  return RECTL{r.left + shift.x, r.top + shift.y, r.right + shift.x, r.bottom + shift.y};
}

// A copy of the path moved by shift (pixels); null without memory.
PATHOBJ* MovedPath(PATHOBJ* ppo, POINTL shift) {
  // Path coordinates are 28.4 fixed point, so a shift of 3 pixels becomes 48.
  const FIX dx = FIX(shift.x * 16);
  const FIX dy = FIX(shift.y * 16);
  return MappedPath(ppo, [dx, dy](POINTFIX p) { return POINTFIX{p.x + dx, p.y + dy}; });
}

}  // namespace

GClip* MakeGdiPathClip(CLIPOBJ* clip, POINTL shift) {
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
  if (!outline) return nullptr;
  if (shift.x != 0 || shift.y != 0) {
    PATHOBJ* moved = MovedPath(outline, shift);
    // The outline from CLIPOBJ_ppoGetPath is the caller's to free, so it goes before the null
    // check, whether or not the move succeeded.
    EngDeletePath(outline);
    if (!moved) return nullptr;
    outline = moved;
  }
  GGraphic* graphic = GdiPathToGraphic(outline, nullptr);
  EngDeletePath(outline);
  GPathGraphic* path = DynCast<GPathGraphic>(graphic);
  if (!path) {
    // A region outline that reads as one rectangle still clips as a path.
    if (graphic) {
      GRect bounds = static_cast<GShapeGraphic*>(graphic)->GetBounds();
      delete graphic;
      return new (std::nothrow) GClipToRectangle(bounds, kClipInside, kClipFillEvenOdd, keys::bundle::kClip);
    }
    return nullptr;
  }
  GClip* result = new (std::nothrow) GClipToPath(path, kClipInside, kClipFillEvenOdd, keys::bundle::kClip);
  // Without a clip to take it over, the path is still owned here.
  if (!result) delete path;
  return result;
}

GClip* MakeGdiRectangleClip(CLIPOBJ* clip, ULONG limit, POINTL shift) {
  ULONG count = CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, limit);
  if (limit != 0 && count == CLIPOBJ_TOO_MANY) return MakeGdiPathClip(clip, shift);
  std::vector<GRect> rectangles;
  RectBatch batch;
  BOOL more = TRUE;
  while (more) {
    // Zeroed so that a call that fills nothing adds no rectangles. The batch is read even when no
    // more follow: 19 rectangles arrive as 8, 8 and 3.
    batch.c = 0;
    more = CLIPOBJ_bEnum(clip, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    ULONG n = batch.c < kBatch ? batch.c : kBatch;
    for (ULONG i = 0; i < n; ++i) rectangles.push_back(OrderedDeviceRect(Moved(batch.arcl[i], shift)));
  }
  return new (std::nothrow) GClipToRectangle(rectangles, kClipInside, kClipFillEvenOdd, keys::bundle::kClip);
}

GClip* MakeGdiClip(CLIPOBJ* clip, int complexClip, POINTL shift) {
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return new (std::nothrow) GClipToPage(keys::bundle::kClip);
  if (clip->iDComplexity == DC_RECT) {
    return new (std::nothrow) GClipToRectangle(OrderedDeviceRect(Moved(clip->rclBounds, shift)), kClipInside,
                                               kClipFillEvenOdd, keys::bundle::kClip);
  }
  if (clip->iDComplexity != DC_COMPLEX) return nullptr;
  // Limit 0 rules out the path fallback, however many rectangles there are.
  if (complexClip == 0) return MakeGdiRectangleClip(clip, 0, shift);
  if (clip->iMode == TC_RECTANGLES) return MakeGdiRectangleClip(clip, kClipRectangleLimit, shift);
  if (clip->iMode == TC_PATHOBJ) return MakeGdiPathClip(clip, shift);
  return nullptr;
}
