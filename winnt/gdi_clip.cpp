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

constexpr ULONG kBatch = 8;

struct RectBatch {
  ULONG c;
  RECTL arcl[kBatch];
};

}  // namespace

GClip* MakeGdiPathClip(CLIPOBJ* clip) {
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
  if (!outline) return nullptr;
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
  if (!result) delete path;
  return result;
}

GClip* MakeGdiRectangleClip(CLIPOBJ* clip, ULONG limit) {
  ULONG count = CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, limit);
  if (limit != 0 && count == CLIPOBJ_TOO_MANY) return MakeGdiPathClip(clip);
  std::vector<GRect> rectangles;
  RectBatch batch;
  BOOL more = TRUE;
  while (more) {
    batch.c = 0;
    more = CLIPOBJ_bEnum(clip, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    ULONG n = batch.c < kBatch ? batch.c : kBatch;
    for (ULONG i = 0; i < n; ++i) rectangles.push_back(OrderedDeviceRect(batch.arcl[i]));
  }
  return new (std::nothrow) GClipToRectangle(rectangles, kClipInside, kClipFillEvenOdd, keys::bundle::kClip);
}

GClip* MakeGdiClip(CLIPOBJ* clip, int complexClip) {
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return new (std::nothrow) GClipToPage(keys::bundle::kClip);
  if (clip->iDComplexity == DC_RECT) {
    return new (std::nothrow)
        GClipToRectangle(OrderedDeviceRect(clip->rclBounds), kClipInside, kClipFillEvenOdd, keys::bundle::kClip);
  }
  if (clip->iDComplexity != DC_COMPLEX) return nullptr;
  if (complexClip == 0) return MakeGdiRectangleClip(clip, 0);
  if (clip->iMode == TC_RECTANGLES) return MakeGdiRectangleClip(clip, kClipRectangleLimit);
  if (clip->iMode == TC_PATHOBJ) return MakeGdiPathClip(clip);
  return nullptr;
}
