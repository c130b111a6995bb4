// The engine's path drawing: fills, strokes, paints and lines on bitmaps it can draw into.
// Geometric widths are taken in device units; the world transform is not applied to them, as
// the printer side does not apply it either.  A styled line's style state is left in the line
// attributes where the next stroke of the figure runs on from it.
#include "os/win32k/eng_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "os/win32k/eng_dash.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_surface.h"

namespace engrast {

namespace {

// Everything a path or paint call needs before it can paint spans.  The clip's rectangles are
// held once, by the row walk: a clip of many rows is not copied again.
struct Setup {
  Target target;
  Pattern pattern;
  std::unique_ptr<ClipRows> clip;
  SURFOBJ* surface = nullptr;

  // Whether the job is being stopped (SIGTERM, a cancel): a long fill ends early then.
  std::function<bool()> Stop() const {
    SURFOBJ* pso = surface;
    return [pso] { return EngCheckAbort(pso) != FALSE; };
  }
  // The rows a fill walks: the clip's, within the target.
  void Rows(LONG* top, LONG* bottom) const {
    const RECTL bounds = target.Bounds(), region = clip->Bounds();
    *top = std::max(bounds.top, region.top);
    *bottom = std::min(bounds.bottom, region.bottom);
  }
};

bool Prepare(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, Setup& setup) {
  if (!TargetOf(pso, setup.target)) return false;
  if (!PatternOf(pbo, pptlBrushOrg, setup.target, setup.pattern)) return false;
  setup.clip = std::make_unique<ClipRows>(engobj::ClipRectangles(pco, setup.target.Bounds()));
  setup.surface = pso;
  return true;
}

void PaintSpans(Setup& setup, MIX mix, const std::function<void(const std::function<void(LONG, LONG, LONG)>&)>& scan) {
  if (setup.clip->Empty()) return;
  BYTE rop = MixToRop3(mix);
  RowPainter painter(setup.target, rop | (rop << 8), &setup.pattern);
  ClipRows& rows = *setup.clip;
  scan([&](LONG y, LONG x0, LONG x1) {
    rows.ForEachPiece(y, x0, x1, [&](LONG a, LONG b) { painter.Paint(y, a, b, nullptr, nullptr, 0); });
  });
}

void FillFigures(Setup& setup, const std::vector<engobj::Polyline>& figures, bool winding, MIX mix) {
  // Rows outside the clip paint nothing: a drawing made once for each of several stretches of
  // a clip's rows walks each stretch's rows only.
  LONG top = 0, bottom = 0;
  setup.Rows(&top, &bottom);
  PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
    FillPolygons(figures, winding, top, bottom, span, setup.Stop());
  });
}

// A wide line of more pieces than this is filled a batch at a time into a coverage mask of the
// target, so that what it holds at once is the mask (a bit a pixel) and one batch, whatever the
// path's length; shorter lines fill their pieces directly.
constexpr size_t kPiecesAtOnce = 4096;

// One bit a pixel of the target's rows.  The pieces of a wide line all turn the same way, so a
// pixel is inside their union under the non-zero rule exactly when it is inside one of them:
// the union of the batches' spans is the spans of all the pieces filled together, and each
// pixel is still painted once, whatever the raster operation.
class CoverageMask {
 public:
  explicit CoverageMask(const RECTL& bounds)
      : bounds_(bounds),
        wordsPerRow_((static_cast<size_t>(std::max<LONG>(bounds.right - bounds.left, 0)) + 63) / 64),
        words_(wordsPerRow_ * static_cast<size_t>(std::max<LONG>(bounds.bottom - bounds.top, 0))) {}

  void Set(LONG y, LONG x0, LONG x1) {
    if (y < bounds_.top || y >= bounds_.bottom) return;
    x0 = std::max(x0, bounds_.left) - bounds_.left;
    x1 = std::min(x1, bounds_.right) - bounds_.left;
    uint64_t* row = &words_[static_cast<size_t>(y - bounds_.top) * wordsPerRow_];
    for (LONG x = x0; x < x1;) {
      const LONG bit = x & 63;
      const LONG count = std::min<LONG>(64 - bit, x1 - x);
      const uint64_t bits = count == 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1) << bit;
      row[x >> 6] |= bits;
      x += count;
    }
  }

  // The runs of set pixels, row by row from the top and left to right, as (y, x0, x1).
  void ForEachRun(const std::function<void(LONG, LONG, LONG)>& span) const {
    const LONG width = bounds_.right - bounds_.left;
    for (LONG y = bounds_.top; y < bounds_.bottom; ++y) {
      const uint64_t* row = &words_[static_cast<size_t>(y - bounds_.top) * wordsPerRow_];
      LONG x = 0;
      while (x < width) {
        const uint64_t word = row[x >> 6] >> (x & 63);
        if (word == 0) {
          x = (x | 63) + 1;
          continue;
        }
        x += __builtin_ctzll(word);
        const LONG start = x;
        // To the first clear bit; the bits past the row's width are never set.
        while (x < width) {
          const LONG shift = x & 63;
          const uint64_t clear = ~(row[x >> 6] >> shift);
          if (clear == 0) {
            x += 64;
            continue;
          }
          const LONG ones = __builtin_ctzll(clear);
          x += ones;
          if (ones < 64 - shift) break;
        }
        x = std::min(x, width);
        span(y, start + bounds_.left, x + bounds_.left);
      }
    }
  }

 private:
  RECTL bounds_;
  size_t wordsPerRow_;
  std::vector<uint64_t> words_;
};

// Fills the pieces of a wide line: directly when they are few, else batch by batch into a
// coverage mask that is painted at the end.
void FillWideLine(Setup& setup, const std::vector<engobj::Polyline>& figures, const LINEATTRS& line, MIX mix) {
  const RECTL bounds = setup.target.Bounds();
  std::unique_ptr<CoverageMask> mask;
  LONG top = 0, bottom = 0;
  setup.Rows(&top, &bottom);
  const std::function<bool()> stop = setup.Stop();
  bool stopped = false;
  // False once the job is being stopped: the widening ends with the batch.
  auto intoMask = [&](const std::vector<engobj::Polyline>& pieces) {
    if (!mask) mask = std::make_unique<CoverageMask>(bounds);
    FillPolygons(
        pieces, true, top, bottom, [&](LONG y, LONG x0, LONG x1) { mask->Set(y, x0, x1); },
        [&] { return stopped = stopped || stop(); });
    return !stopped;
  };
  const std::vector<engobj::Polyline> last =
      WidenPath(figures, line.elWidth.e, line.iJoin, line.iEndCap, kPiecesAtOnce, intoMask, top, bottom);
  if (stopped) return;
  if (!mask) {
    FillFigures(setup, last, true, mix);
    return;
  }
  intoMask(last);
  PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) { mask->ForEachRun(span); });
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
    FillWideLine(setup, figures, *pla, mix);
    return true;
  }
  // A thin line is walked only where it crosses the surface and the clip's rows: one from the
  // far end of the range costs what its part on the page costs, and a line drawn once for each
  // of several stretches of a clip's rows walks each stretch's part.
  RECTL within = setup.target.Bounds();
  setup.Rows(&within.top, &within.bottom);
  // A line of many segments asks whether the job is being stopped now and then: every 64
  // segments, or sooner along long ones.
  const std::function<bool()> stop = setup.Stop();
  constexpr int64_t kWorkBetweenAsks = 64 * 1024;
  int64_t work = kWorkBetweenAsks;
  auto stopped = [&](POINTFIX a, POINTFIX b) {
    if (work >= kWorkBetweenAsks) {
      work = 0;
      if (stop()) return true;
    }
    work += 1024 + std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y)) / 16;
    return false;
  };
  if (style.Solid()) {
    PaintSpans(setup, mix, [&](const std::function<void(LONG, LONG, LONG)>& span) {
      for (const engobj::Polyline& figure : figures) {
        const std::vector<POINTFIX>& p = figure.points;
        for (size_t i = 1; i < p.size(); ++i) {
          if (stopped(p[i - 1], p[i])) return;
          CosmeticLine(p[i - 1], p[i], span, &within);
        }
        if (figure.closed && p.size() > 1) CosmeticLine(p.back(), p.front(), span, &within);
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
      for (size_t i = 1; i < p.size(); ++i) {
        if (stopped(p[i - 1], p[i])) return;
        StyledCosmeticLine(p[i - 1], p[i], style, steps, position, span, &within);
      }
      if (figure.closed && p.size() > 1) StyledCosmeticLine(p.back(), p.front(), style, steps, position, span, &within);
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
      for (const RECTL& r : setup.clip->Rects()) {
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
