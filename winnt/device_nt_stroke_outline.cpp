// Strokes whose mix is not a copy, sent as the pixels of the stroke filled once.
//
// GDI combines a pen with the page through the mix, as it does a brush.  The PCL printers
// honour a raster operation on fills but paint a stroke's pen as a copy (an XOR or inverting
// pen over black ink comes out black), so on PCL 5e and PCL XL such a stroke goes as its
// outline: GDI's own stroke of the path is drawn into a one-bit mask, and the mask's runs are
// filled as one figure with the pen's colour and the mix.  One fill inks each pixel once, as
// GDI's stroke does, where an XOR stroke's overlapping pieces would cancel each other out.
// PostScript keeps its strokes: its raster operations are copies only.
#include "engine/devices/pdl_device.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/ddi_error.h"
#include "winnt/device_nt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kPenCopyRop3 = 0xF0;
constexpr ULONG kMaskInk = 1;
constexpr MIX kMaskMix = 0x0D0D;  // R2_COPYPEN

// Memory ran out before the outline was made: the call fails, and says why.
int FailForMemoryOf() {
  SetLastErrorFromStatusCode(kStatusNoMemory);
  return 0;
}

struct MaskSurface {
  HBITMAP bitmap = nullptr;
  SURFOBJ* surface = nullptr;
  ~MaskSurface() {
    if (surface) EngUnlockSurface(surface);
    if (bitmap) EngDeleteSurface(bitmap);
  }
};

// Whether every point of the path moved by (-dx, -dy) whole pixels (dx, dy not negative) stays
// within 28.4: a point toward the low end of the range would pass it and wrap round.
bool MovesWithinRange(PATHOBJ* ppo, LONG dx, LONG dy) {
  RECTFX bounds = {};
  PATHOBJ_vGetBounds(ppo, &bounds);
  return int64_t(bounds.xLeft) - int64_t(dx) * 16 >= INT32_MIN && int64_t(bounds.yTop) - int64_t(dy) * 16 >= INT32_MIN;
}

// The path moved by (-dx, -dy) whole pixels, so that its stroke lands in a mask of its own
// size; whole pixels keep every pixel the stroke marks.  Null without memory.  The move must
// keep the points within 28.4 (MovesWithinRange).
PATHOBJ* MovedPath(PATHOBJ* ppo, LONG dx, LONG dy) {
  PATHOBJ* moved = EngCreatePath();
  if (!moved) return nullptr;
  const FIX fx = dx * 16;
  const FIX fy = dy * 16;
  std::vector<POINTFIX> points;
  PATHDATA data;
  PATHOBJ_vEnumStart(ppo);
  BOOL more = TRUE;
  bool ok = true;
  while (more && ok) {
    more = PATHOBJ_bEnum(ppo, &data);
    if (data.count == 0) continue;
    points.assign(data.pptfx, data.pptfx + data.count);
    for (POINTFIX& p : points) {
      p.x -= fx;
      p.y -= fy;
    }
    size_t first = 0;
    if (data.flags & PD_BEGINSUBPATH) {
      ok = PATHOBJ_bMoveTo(moved, points[0]) != FALSE;
      first = 1;
    }
    if (ok && points.size() > first) {
      POINTFIX* rest = points.data() + first;
      const ULONG count = ULONG(points.size() - first);
      ok = (data.flags & PD_BEZIERS) ? PATHOBJ_bPolyBezierTo(moved, rest, count) != FALSE
                                     : PATHOBJ_bPolyLineTo(moved, rest, count) != FALSE;
    }
    if (ok && (data.flags & PD_CLOSEFIGURE)) ok = PATHOBJ_bCloseFigure(moved) != FALSE;
  }
  PATHOBJ_vEnumStart(ppo);
  if (!ok) {
    EngDeletePath(moved);
    return nullptr;
  }
  return moved;
}

struct Run {
  LONG x0;
  LONG x1;
  LONG top;
};

// The set pixels of the mask as rectangles in device pixels (the mask's origin at origin): runs
// of a row, each carried down while the next row repeats it exactly.
bool MaskToPath(const SURFOBJ* mask, POINTL origin, PATHOBJ* path, size_t* rectangles) {
  const auto* scan0 = static_cast<const BYTE*>(mask->pvScan0);
  const LONG width = mask->sizlBitmap.cx;
  const LONG height = mask->sizlBitmap.cy;
  std::vector<Run> open;
  std::vector<Run> next;
  auto close = [&](const Run& run, LONG bottom) {
    ++*rectangles;
    return AddRectangle(path, origin.x + run.x0, origin.y + run.top, origin.x + run.x1, origin.y + bottom);
  };
  for (LONG y = 0; y <= height; ++y) {
    next.clear();
    size_t k = 0;  // open runs before k are carried on or closed
    if (y < height) {
      const BYTE* row = scan0 + ptrdiff_t(mask->lDelta) * y;
      LONG x = 0;
      while (x < width) {
        const BYTE byte = row[x >> 3];
        if (byte == 0 && (x & 7) == 0) {
          x += 8;
          continue;
        }
        if (!(byte & (0x80 >> (x & 7)))) {
          ++x;
          continue;
        }
        const LONG start = x;
        while (x < width && (row[x >> 3] & (0x80 >> (x & 7)))) ++x;
        const LONG end = std::min(x, width);
        while (k < open.size() && open[k].x0 < start) {
          if (!close(open[k], y)) return false;
          ++k;
        }
        if (k < open.size() && open[k].x0 == start && open[k].x1 == end) {
          next.push_back(open[k++]);
        } else {
          next.push_back(Run{start, end, y});
        }
      }
    }
    for (; k < open.size(); ++k) {
      if (!close(open[k], y)) return false;
    }
    open.swap(next);
  }
  return true;
}

}  // namespace

bool GDeviceNT::StrokesAsOutline(BRUSHOBJ* pen, MIX mix) {
  if (!pen || watermarkMode_ || GetPathDepth() > 0) return false;
  if (GetRenderMode() != kRenderDirect || IsBanding(0) || IsPostScript()) return false;
  return Rop2ToRop3(mix & 0xFF) != kPenCopyRop3;
}

int GDeviceNT::StrokeAsOutline(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                               MIX mix) {
  if (!ppo) return 1;
  // Where the stroke may mark: the path's reach, and a miter joint's point beyond it.
  RECTL reach = PathReach(ppo, plineattrs, true);
  double width = 1.0;
  if (plineattrs && (plineattrs->fl & LA_GEOMETRIC)) width = std::max(1.0, double(plineattrs->elWidth.e));
  double miter = plineattrs ? double(plineattrs->eMiterLimit) : 1.0;
  if (!(miter >= 1.0) || miter > 64.0) miter = 64.0;
  const double extra = std::min(1.0e6, width * miter / 2 + 2);
  const SIZEL page = GetSurfaceSize();
  RECTL area = {std::max<LONG>(0, LONG(std::max(-1.0e9, double(reach.left) - extra))),
                std::max<LONG>(0, LONG(std::max(-1.0e9, double(reach.top) - extra))),
                std::min<LONG>(page.cx, LONG(std::min(1.0e9, double(reach.right) + extra))),
                std::min<LONG>(page.cy, LONG(std::min(1.0e9, double(reach.bottom) + extra)))};
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    area.left = std::max(area.left, pco->rclBounds.left);
    area.top = std::max(area.top, pco->rclBounds.top);
    area.right = std::min(area.right, pco->rclBounds.right);
    area.bottom = std::min(area.bottom, pco->rclBounds.bottom);
  }
  if (area.left >= area.right || area.top >= area.bottom) return 1;

  // The mask starts at the area's corner, unless moving the path there would carry a point past
  // the low end of the coordinate range: the mask then starts at the page's edge on that axis,
  // and the path keeps its place.  The stroke is clipped to the area either way.
  POINTL corner = {area.left, area.top};
  if (!MovesWithinRange(ppo, corner.x, 0)) corner.x = 0;
  if (!MovesWithinRange(ppo, 0, corner.y)) corner.y = 0;
  MaskSurface mask;
  mask.bitmap =
      EngCreateBitmap(SIZEL{area.right - corner.x, area.bottom - corner.y}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  // Associated with the device, the mask measures cosmetic dashes in the device's style steps.
  if (mask.bitmap && EngAssociateSurface(HSURF(mask.bitmap), GetEngineDevice(), 0))
    mask.surface = EngLockSurface(HSURF(mask.bitmap));
  if (!mask.surface) return FailForMemoryOf();
  PathOwner moved{MovedPath(ppo, corner.x, corner.y)};
  ClipOwner within{MakeRectangleClip(
      RECTL{area.left - corner.x, area.top - corner.y, area.right - corner.x, area.bottom - corner.y})};
  if (!moved.path || !within.clip) return FailForMemoryOf();
  BRUSHOBJ ink = {};
  ink.iSolidColor = kMaskInk;
  POINTL origin = {0, 0};
  // A stroke the engine cannot draw into the mask goes as the stroke it is.
  if (!EngStrokePath(mask.surface, moved.path, within.clip, nullptr, &ink, &origin, plineattrs, kMaskMix))
    return DrawPath(ppo, pco, nullptr, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0);
  PathOwner outline{EngCreatePath()};
  size_t rectangles = 0;
  if (!outline.path || !MaskToPath(mask.surface, corner, outline.path, &rectangles)) return FailForMemoryOf();
  if (rectangles == 0) return 1;
  return DrawPath(outline.path, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, FP_WINDINGMODE);
}
