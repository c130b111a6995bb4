// The engine's path drawing: fills, strokes, paints and lines on bitmaps it can draw into.
// Geometric widths are taken in device units; the world transform is not applied to them, as
// the printer side does not apply it either.  A styled line's style state is left in the line
// attributes where the next stroke of the figure runs on from it.
#include "os/win32k/eng_draw.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "os/win32k/eng_dash.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_surface.h"

namespace engrast {

namespace {

// Everything a path or paint call needs before it can paint spans.
struct Setup {
  Target target;
  Pattern pattern;
  std::vector<RECTL> clip;
};

bool Prepare(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, Setup& setup) {
  if (!TargetOf(pso, setup.target)) return false;
  if (!PatternOf(pbo, pptlBrushOrg, setup.target, setup.pattern)) return false;
  setup.clip = engobj::ClipRectangles(pco, setup.target.Bounds());
  return true;
}

void PaintSpans(Setup& setup, MIX mix, const std::function<void(const std::function<void(LONG, LONG, LONG)>&)>& scan) {
  if (setup.clip.empty()) return;
  BYTE rop = MixToRop3(mix);
  RowPainter painter(setup.target, rop | (rop << 8), &setup.pattern);
  ClipRows rows(setup.clip);
  scan([&](LONG y, LONG x0, LONG x1) {
    rows.ForEachPiece(y, x0, x1, [&](LONG a, LONG b) { painter.Paint(y, a, b, nullptr, nullptr, 0); });
  });
}

void FillFigures(Setup& setup, const std::vector<engobj::Polyline>& figures, bool winding, MIX mix) {
  PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
    FillPolygons(figures, winding, setup.target.Bounds().top, setup.target.Bounds().bottom, span);
  });
}

bool IsWide(const LINEATTRS* pla) { return pla != nullptr && (pla->fl & LA_GEOMETRIC) && pla->elWidth.e > 1.0f; }

bool Stroke(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* pla, MIX mix) {
  engobj::PathObject* path = engobj::AsPath(ppo);
  Setup setup;
  if (path == nullptr || !Prepare(pso, pco, pbo, pptlBrushOrg, setup)) return false;
  std::vector<engobj::Polyline> figures = engobj::FlattenPath(*path);
  const LineStyle style = LineStyle::Of(pla);
  if (IsWide(pla)) {
    if (!style.Solid()) {
      const double offset = std::isfinite(pla->elStyleState.e) ? pla->elStyleState.e : 0.0;
      figures = DashFigures(figures, style, offset);
    }
    FillFigures(setup, WidenPath(figures, pla->elWidth.e, pla->iJoin, pla->iEndCap), true, mix);
    return true;
  }
  if (style.Solid()) {
    PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
      for (const engobj::Polyline& figure : figures) {
        const std::vector<POINTFIX>& p = figure.points;
        for (size_t i = 1; i < p.size(); ++i) CosmeticLine(p[i - 1], p[i], span);
        if (figure.closed && p.size() > 1) CosmeticLine(p.back(), p.front(), span);
      }
    });
    return true;
  }
  StyleSteps steps;
  if (!EngHostDeviceStyleSteps(pso->hdev, &steps.x, &steps.y, &steps.den)) steps = StyleSteps{};
  int64_t position = StylePositionOf(pla->elStyleState.l, style, steps);
  PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
    for (const engobj::Polyline& figure : figures) {
      const std::vector<POINTFIX>& p = figure.points;
      for (size_t i = 1; i < p.size(); ++i) StyledCosmeticLine(p[i - 1], p[i], style, steps, position, span);
      if (figure.closed && p.size() > 1) StyledCosmeticLine(p.back(), p.front(), style, steps, position, span);
    }
  });
  pla->elStyleState.l = StyleStateOf(position, steps);
  return true;
}

}  // namespace

}  // namespace engrast

BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return engrast::Guarded([&] {
    engobj::PathObject* path = engobj::AsPath(ppo);
    engrast::Setup setup;
    if (path == nullptr || !engrast::Prepare(pso, pco, pbo, pptlBrushOrg, setup)) return false;
    engrast::FillFigures(setup, engobj::FlattenPath(*path), (flOptions & FP_WINDINGMODE) != 0, mix);
    return true;
  });
}

BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return engrast::Guarded([&] { return engrast::Stroke(pso, ppo, pco, pbo, pptlBrushOrg, plineattrs, mix); });
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return engrast::Guarded([&] {
    engrast::Setup setup;
    if (!engrast::Prepare(pso, pco, pbo, pptlBrushOrg, setup)) return false;
    engrast::PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
      for (const RECTL& r : setup.clip) {
        for (LONG y = r.top; y < r.bottom; ++y) span(y, r.left, r.right);
      }
    });
    return true;
  });
}

BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, MIX mix) {
  return engrast::Guarded([&] {
    engrast::Setup setup;
    if (!engrast::Prepare(pso, pco, pbo, nullptr, setup)) return false;
    // Integer end points mean pixel centres.
    POINTFIX a{x1 * 16 + 8, y1 * 16 + 8}, b{x2 * 16 + 8, y2 * 16 + 8};
    engrast::PaintSpans(setup, mix,
                        [&](const std::function<void(LONG, LONG, LONG)>& span) { engrast::CosmeticLine(a, b, span); });
    return true;
  });
}

ROP4 EngHostRop4OfMix(MIX mix) {
  const ROP4 foreground = engrast::MixToRop3(mix & 0xFF);
  const ROP4 background = engrast::MixToRop3((mix >> 8) & 0xFF);
  return (background << 8) | foreground;
}
