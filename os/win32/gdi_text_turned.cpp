// Text along a turned or widened baseline (a font's escapement, orientation or width): each
// glyph's outline is turned and stretched as the font asks and filled through EngFillPath, so
// the glyphs keep their shape at any angle, where the engine's glyph bitmaps only stand upright.
// The background box and the underline and strike-out go the same way.
#include "os/win32/gdi_text.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace {

struct PathOwner {
  PATHOBJ* p = nullptr;
  ~PathOwner() {
    if (p) EngDeletePath(p);
  }
};

struct BrushOwner {
  BRUSHOBJ* p = nullptr;
  ~BrushOwner() {
    if (p) EngHostDeleteBrush(p);
  }
};

// Device points from 28.4 and back; points past what 28.4 holds are kept at its edge.
FIX ToFix(double v) {
  const double fixed = std::round(v * 16.0);
  if (fixed > 0x7FFFFFF0) return 0x7FFFFFF0;
  if (fixed < -0x7FFFFFF0) return -0x7FFFFFF0;
  return static_cast<FIX>(fixed);
}

struct Point {
  double x;
  double y;
};

// The line's own frame: u along the baseline from its start, v downwards across it.
Point OnLine(const GdiTextLine& line, double u, double v) {
  return Point{line.start.x + u * line.cosE + v * line.sinE, line.start.y - u * line.sinE + v * line.cosE};
}

bool AddFigure(PATHOBJ* path, const std::vector<Point>& corners) {
  POINTFIX first{ToFix(corners[0].x), ToFix(corners[0].y)};
  if (!PATHOBJ_bMoveTo(path, first)) return false;
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < corners.size(); ++i) rest.push_back(POINTFIX{ToFix(corners[i].x), ToFix(corners[i].y)});
  return PATHOBJ_bPolyLineTo(path, rest.data(), static_cast<ULONG>(rest.size())) && PATHOBJ_bCloseFigure(path);
}

// The rectangle from (u0, v0) to (u1, v1) of the line's frame.
bool AddBand(PATHOBJ* path, const GdiTextLine& line, double u0, double v0, double u1, double v1) {
  return AddFigure(path, {OnLine(line, u0, v0), OnLine(line, u1, v0), OnLine(line, u1, v1), OnLine(line, u0, v1)});
}

// The glyph's outline, whose points are 28.4 units from its origin with y downwards, turned by
// the orientation and widened, at the glyph's place on the line.
bool AddGlyph(PATHOBJ* path, const GdiTextLine& line, HGLYPH glyph, double u) {
  // The engine keeps one outline a font, which the next request replaces: it is asked for and
  // copied under the realisation's glyph lock.
  std::lock_guard<std::mutex> hold(*line.real->glyphLock);
  PVOID data = nullptr;
  if (FONTOBJ_cGetGlyphs(line.real->font, FO_PATHOBJ, 1, &glyph, &data) != 1 || !data) return true;  // no ink
  PATHOBJ* outline = static_cast<GLYPHDATA*>(data)->gdf.ppo;
  if (!outline) return true;
  const Point origin = OnLine(line, u, 0);
  auto place = [&](POINTFIX p) {
    const double gx = p.x / 16.0 * line.widthFactor, gy = p.y / 16.0;
    return POINTFIX{ToFix(origin.x + gx * line.cosO + gy * line.sinO),
                    ToFix(origin.y - gx * line.sinO + gy * line.cosO)};
  };
  PATHOBJ_vEnumStart(outline);
  PATHDATA pd{};
  BOOL more = TRUE;
  std::vector<POINTFIX> points;
  while (more) {
    more = PATHOBJ_bEnum(outline, &pd);
    if (pd.count == 0) continue;
    ULONG first = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      if (!PATHOBJ_bMoveTo(path, place(pd.pptfx[0]))) return false;
      first = 1;
    }
    points.clear();
    for (ULONG i = first; i < pd.count; ++i) points.push_back(place(pd.pptfx[i]));
    if (!points.empty()) {
      const ULONG n = static_cast<ULONG>(points.size());
      if (!((pd.flags & PD_BEZIERS) ? PATHOBJ_bPolyBezierTo(path, points.data(), n)
                                    : PATHOBJ_bPolyLineTo(path, points.data(), n))) {
        return false;
      }
    }
    if ((pd.flags & PD_CLOSEFIGURE) && !PATHOBJ_bCloseFigure(path)) return false;
  }
  return true;
}

bool Fill(GdiDc& dc, CLIPOBJ* clip, PATHOBJ* path, COLORREF color, FLONG mode) {
  BrushOwner brush;
  brush.p = EngHostCreateSolidBrush(dc.DeviceColor(color));
  if (!brush.p) return false;
  POINTL origin{0, 0};
  return EngFillPath(dc.bitmap->bits, path, clip, brush.p, &origin, R2_COPYPEN | (R2_COPYPEN << 8), mode) != FALSE;
}

}  // namespace

BOOL DrawTurnedText(GdiDc& dc, const GdiTextLine& line, CLIPOBJ* clip, const RECTL* opaque, bool boxOpaque,
                    const TextBands& bands) {
  if (opaque || boxOpaque) {
    PathOwner back;
    back.p = EngCreatePath();
    if (!back.p) return FALSE;
    const bool added = opaque ? AddFigure(back.p, {{double(opaque->left), double(opaque->top)},
                                                   {double(opaque->right), double(opaque->top)},
                                                   {double(opaque->right), double(opaque->bottom)},
                                                   {double(opaque->left), double(opaque->bottom)}})
                              : AddBand(back.p, line, 0, -line.real->ascent, line.width, line.real->descent);
    if (!added || !Fill(dc, clip, back.p, dc.state.backColor, FP_ALTERNATEMODE)) return FALSE;
  }
  PathOwner ink;
  ink.p = EngCreatePath();
  if (!ink.p) return FALSE;
  for (ULONG i = 0; i < line.str->cGlyphs; ++i) {
    if (!AddGlyph(ink.p, line, line.str->pgp[i].hg, line.str->pgp[i].ptl.x)) return FALSE;
  }
  // Outlines wind one way round their ink and the other round their holes.
  if (!Fill(dc, clip, ink.p, dc.state.textColor, FP_WINDINGMODE)) return FALSE;
  if (bands.count == 0) return TRUE;
  // The bands on their own, so that where they cross the glyphs neither cancels the other.
  PathOwner across;
  across.p = EngCreatePath();
  if (!across.p) return FALSE;
  for (int i = 0; i < bands.count; ++i) {
    const TextBand& band = bands.band[i];
    if (!AddBand(across.p, line, 0, band.top, line.width, band.top + band.thickness)) return FALSE;
  }
  return Fill(dc, clip, across.p, dc.state.textColor, FP_ALTERNATEMODE);
}
