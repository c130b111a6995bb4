// Complex-clip conversions of the drawing entries.
#include "winnt/ddi_draw_clip.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// One run a call, as the entries enumerate clip lines.
struct OneRunClipLine {
  POINTFIX ptfxA;
  POINTFIX ptfxB;
  LONG lStyleState;
  ULONG c;
  RUN arun[1];
};
static_assert(sizeof(OneRunClipLine) == 32, "the entries' clip-line buffer");

POINTFIX Along(POINTFIX a, POINTFIX b, int64_t m, LONG pixel) {
  int64_t step = static_cast<int64_t>(pixel) * 16;
  return {static_cast<FIX>(a.x + (static_cast<int64_t>(b.x) - a.x) * step / m),
          static_cast<FIX>(a.y + (static_cast<int64_t>(b.y) - a.y) * step / m)};
}

// Rectangles of the region in stacking order, or false when there are too many to walk.
bool RegionRectangles(CLIPOBJ* pco, std::vector<RECTL>& rects) {
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct Batch {
    ULONG c;
    RECTL arcl[20];
  } batch;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    rects.insert(rects.end(), batch.arcl, batch.arcl + batch.c);
    if (rects.size() > 4096) return false;
  }
  return true;
}

}  // namespace

PATHOBJ* ClipLinesToPath(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla, const CosmeticStyleSteps& steps,
                         bool* failed) {
  if (failed != nullptr) *failed = false;
  PATHOBJ* pieces = nullptr;
  const bool styled = pla != nullptr && IsCosmeticStyled(pla);
  PATHOBJ_vEnumStartClipLines(ppo, pco, pso, pla);
  OneRunClipLine line;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnumClipLines(ppo, sizeof(line), reinterpret_cast<CLIPLINE*>(&line));
    if (line.c == 0) continue;
    const int64_t dx = std::llabs(static_cast<int64_t>(line.ptfxB.x) - line.ptfxA.x);
    const int64_t dy = std::llabs(static_cast<int64_t>(line.ptfxB.y) - line.ptfxA.y);
    int64_t m = std::max(dx, dy);
    // A line of no length has no direction to cut along.
    if (m == 0) continue;
    if (pieces == nullptr) pieces = EngCreatePath();
    bool ok = pieces != nullptr;
    auto piece = [&](LONG first, LONG last) {
      if (!ok) return;
      POINTFIX end = Along(line.ptfxA, line.ptfxB, m, last);
      ok = PATHOBJ_bMoveTo(pieces, Along(line.ptfxA, line.ptfxB, m, first)) && PATHOBJ_bPolyLineTo(pieces, &end, 1);
    };
    // A styled line's run is cut into the dashes GDI lays there: the style stands at the line's
    // state at its first pixel and moves on pixel by pixel, so the pattern runs on behind the
    // clip instead of starting again in each rectangle.
    if (!styled ||
        !CosmeticRunDashes(*pla, steps, line.lStyleState, dx >= dy, line.arun[0].iStart, line.arun[0].iStop, piece)) {
      piece(line.arun[0].iStart, line.arun[0].iStop);
    }
    if (!ok) {
      EngDeletePath(pieces);
      if (failed != nullptr) *failed = true;
      return nullptr;
    }
  }
  return pieces;
}

bool IsClosedRectanglePath(PATHOBJ* ppo, RECTL* rect) {
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  if (PATHOBJ_bEnum(ppo, &pd)) return false;  // more than one record
  if (!(pd.flags & PD_CLOSEFIGURE) || (pd.flags & PD_BEZIERS) || pd.pptfx == nullptr) return false;
  const POINTFIX* p = pd.pptfx;
  if (pd.count == 5) {
    if (p[4].x != p[0].x || p[4].y != p[0].y) return false;
  } else if (pd.count != 4) {
    return false;
  }
  bool across = p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x && p[1].x == p[2].x;
  bool down = p[0].y == p[3].y && p[1].y == p[2].y && p[0].x == p[1].x && p[2].x == p[3].x;
  if (!across && !down) return false;
  // Ordered, so that a rectangle given in either turning sense makes a usable clip.
  LONG x0 = p[0].x >> 4, y0 = p[0].y >> 4, x2 = p[2].x >> 4, y2 = p[2].y >> 4;
  *rect = {std::min(x0, x2), std::min(y0, y2), std::max(x0, x2), std::max(y0, y2)};
  return true;
}

bool ClippedAway(const CLIPOBJ* pco, const RECTL& bounds) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return false;
  const RECTL& c = pco->rclBounds;
  const RECTL visible = {std::max(c.left, bounds.left), std::max(c.top, bounds.top), std::min(c.right, bounds.right),
                         std::min(c.bottom, bounds.bottom)};
  auto empty = [](const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; };
  return empty(c) || empty(visible);
}

RECTL PathReach(PATHOBJ* ppo, const LINEATTRS* line, bool stroked) {
  RECTFX bounds = {};
  PATHOBJ_vGetBounds(ppo, &bounds);
  int64_t margin = 1;
  if (stroked && line) {
    const double width = (line->fl & LA_GEOMETRIC) ? double(line->elWidth.e) : 1.0;
    margin += int64_t(std::min(width, double(0x7FFFFFF)) / 2) + 1;
  }
  auto clamp = [](int64_t v) { return LONG(std::max<int64_t>(-0x7FFFFFFF, std::min<int64_t>(0x7FFFFFFF, v))); };
  return {clamp((int64_t(bounds.xLeft) >> 4) - margin), clamp((int64_t(bounds.yTop) >> 4) - margin),
          clamp((int64_t(bounds.xRight) >> 4) + margin + 1), clamp((int64_t(bounds.yBottom) >> 4) + margin + 1)};
}

bool AddRectangle(PATHOBJ* path, LONG x0, LONG y0, LONG x1, LONG y1) {
  POINTFIX corners[3] = {{x1 * 16, y0 * 16}, {x1 * 16, y1 * 16}, {x0 * 16, y1 * 16}};
  return PATHOBJ_bMoveTo(path, POINTFIX{x0 * 16, y0 * 16}) && PATHOBJ_bPolyLineTo(path, corners, 3) &&
         PATHOBJ_bCloseFigure(path);
}

CLIPOBJ* MakeRectangleClip(const RECTL& bounds) {
  CLIPOBJ* clip = EngCreateClip();
  if (clip == nullptr) return nullptr;
  clip->rclBounds = bounds;
  clip->iDComplexity = DC_RECT;
  clip->iFComplexity = FC_RECT;
  clip->iMode = TC_RECTANGLES;
  return clip;
}

namespace {

PATHOBJ* OutlineOfStack(CLIPOBJ* pco) {
  std::vector<RECTL> rects;
  if (pco == nullptr || !RegionRectangles(pco, rects) || rects.empty()) return nullptr;
  // The left side runs down from the first rectangle's top-left corner, the right side down
  // from its top-right corner; each holds at most 509 points.
  constexpr size_t kSideLimit = 509;
  std::vector<POINTFIX> left, right;
  const RECTL& first = rects[0];
  left.push_back({first.left * 16, first.top * 16});
  right.push_back({first.right * 16, first.top * 16});
  left.push_back({first.left * 16, first.bottom * 16});
  right.push_back({first.right * 16, first.bottom * 16});
  for (size_t i = 1; i < rects.size(); ++i) {
    const RECTL& prev = rects[i - 1];
    const RECTL& r = rects[i];
    bool stacked = r.top == prev.bottom && r.left < prev.right && prev.left < r.right;
    if (!stacked) return nullptr;
    if (r.left != prev.left) left.push_back({r.left * 16, r.top * 16});
    left.push_back({r.left * 16, r.bottom * 16});
    if (r.right != prev.right) right.push_back({r.right * 16, r.top * 16});
    right.push_back({r.right * 16, r.bottom * 16});
    if (left.size() > kSideLimit + 1 || right.size() > kSideLimit + 1) return nullptr;
  }
  // Around the region: up the left side from the bottom, across the top, down the right side.
  std::vector<POINTFIX> ring(left.rbegin(), left.rend());
  ring.insert(ring.end(), right.begin(), right.end());
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  if (!PATHOBJ_bMoveTo(path, ring[0]) ||
      !PATHOBJ_bPolyLineTo(path, ring.data() + 1, static_cast<ULONG>(ring.size() - 1)) || !PATHOBJ_bCloseFigure(path)) {
    EngDeletePath(path);
    return nullptr;
  }
  return path;
}

}  // namespace

PATHOBJ* RegionToOutlinePath(CLIPOBJ* pco) {
  try {
    return OutlineOfStack(pco);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
