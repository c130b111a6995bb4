// Paths made into clip regions, as GDI makes them for a driver that refused to fill or stroke a
// path: the pixels the figure covers, cut to the call's clip, as rectangles.  Rows whose pieces
// are the same as the row above grow that row's rectangles instead of adding new ones.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "os/win32k/eng_dash.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_surface.h"

namespace {

using Pieces = std::vector<std::pair<LONG, LONG>>;

// Sorted, with overlapping and touching pieces joined.
void Normalise(Pieces& pieces) {
  std::sort(pieces.begin(), pieces.end());
  Pieces joined;
  for (const auto& piece : pieces) {
    if (!joined.empty() && piece.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, piece.second);
    } else {
      joined.push_back(piece);
    }
  }
  pieces.swap(joined);
}

// The pixels the path's stroke or fill may touch, from its bounds.
RECTL Reach(PATHOBJ* ppo, double halfWidth) {
  RECTFX bounds = {};
  PATHOBJ_vGetBounds(ppo, &bounds);
  const int64_t margin = int64_t(halfWidth) + 2;
  auto clamp = [](int64_t v) { return LONG(std::max<int64_t>(-0x7FFFFFF, std::min<int64_t>(0x7FFFFFF, v))); };
  return {clamp((int64_t(bounds.xLeft) >> 4) - margin), clamp((int64_t(bounds.yTop) >> 4) - margin),
          clamp((int64_t(bounds.xRight) >> 4) + margin), clamp((int64_t(bounds.yBottom) >> 4) + margin)};
}

std::vector<RECTL> CoveredRectangles(PATHOBJ* ppo, CLIPOBJ* pco, const LINEATTRS* pla, FLONG flOptions, HDEV hdev) {
  engobj::PathObject* path = engobj::AsPath(ppo);
  if (path == nullptr) return {};
  const bool wide = pla != nullptr && (pla->fl & LA_GEOMETRIC) && pla->elWidth.e > 1.0f;
  const RECTL reach = Reach(ppo, wide ? pla->elWidth.e / 2.0 : 1.0);
  std::vector<RECTL> clip = engobj::ClipRectangles(pco, reach);
  if (clip.empty()) return {};
  std::map<LONG, Pieces> rows;
  engrast::ClipRows visible(clip);
  const RECTL bounds = visible.Bounds();
  auto span = [&](LONG y, LONG x0, LONG x1) {
    visible.ForEachPiece(y, x0, x1, [&](LONG a, LONG b) { rows[y].emplace_back(a, b); });
  };
  std::vector<engobj::Polyline> figures = engobj::FlattenPath(*path);
  // The stroke's style, as the engine strokes the line: a wide line is cut into its dashes
  // before it is widened, a thin one keeps the pixels its style is on for.
  const engrast::LineStyle style = engrast::LineStyle::Of(pla);
  if (pla == nullptr) {
    engrast::FillPolygons(figures, (flOptions & FP_WINDINGMODE) != 0, bounds.top, bounds.bottom, span);
  } else if (wide) {
    if (!style.Solid()) {
      const double offset = std::isfinite(pla->elStyleState.e) ? pla->elStyleState.e : 0.0;
      figures = engrast::DashFigures(figures, style, offset);
    }
    engrast::FillPolygons(engrast::WidenPath(figures, pla->elWidth.e, pla->iJoin, pla->iEndCap), true, bounds.top,
                          bounds.bottom, span);
  } else if (!style.Solid()) {
    engrast::StyleSteps steps;
    if (hdev == nullptr || !EngHostDeviceStyleSteps(hdev, &steps.x, &steps.y, &steps.den)) steps = {};
    int64_t position = engrast::StylePositionOf(pla->elStyleState.l, style, steps);
    for (const engobj::Polyline& figure : figures) {
      const std::vector<POINTFIX>& p = figure.points;
      for (size_t i = 1; i < p.size(); ++i)
        engrast::StyledCosmeticLine(p[i - 1], p[i], style, steps, position, span, &bounds);
      if (figure.closed && p.size() > 1)
        engrast::StyledCosmeticLine(p.back(), p.front(), style, steps, position, span, &bounds);
    }
  } else {
    for (const engobj::Polyline& figure : figures) {
      const std::vector<POINTFIX>& p = figure.points;
      for (size_t i = 1; i < p.size(); ++i) engrast::CosmeticLine(p[i - 1], p[i], span, &bounds);
      if (figure.closed && p.size() > 1) engrast::CosmeticLine(p.back(), p.front(), span, &bounds);
    }
  }
  // Rectangles still growing downwards are the last ones of the list, one per piece of the
  // row above.
  std::vector<RECTL> region;
  Pieces above;
  LONG aboveRow = 0;
  size_t growing = 0;
  for (auto& [y, pieces] : rows) {
    Normalise(pieces);
    if (!above.empty() && y == aboveRow + 1 && pieces == above) {
      for (size_t i = growing; i < region.size(); ++i) region[i].bottom = y + 1;
    } else {
      growing = region.size();
      for (const auto& piece : pieces) region.push_back({piece.first, y, piece.second, y + 1});
    }
    above = pieces;
    aboveRow = y;
  }
  return region;
}

}  // namespace

CLIPOBJ* EngHostCreatePathRegion(PATHOBJ* ppo, CLIPOBJ* pco, const LINEATTRS* pla, FLONG flOptions, HDEV hdev) {
  try {
    std::vector<RECTL> region = CoveredRectangles(ppo, pco, pla, flOptions, hdev);
    CLIPOBJ* clip = EngCreateClip();
    if (clip == nullptr) return nullptr;
    if (!EngHostSetClipRegion(clip, region.data(), static_cast<ULONG>(region.size()))) {
      EngDeleteClip(clip);
      return nullptr;
    }
    return clip;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
