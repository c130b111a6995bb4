// Engine paths: building them figure by figure, enumerating their records, their bounds, and
// flattening their curves for the clip-line walk and the rasteriser.
#include <algorithm>
#include <cmath>
#include <new>

#include "os/win32k/eng_objects_internal.h"

namespace engobj {

namespace {

// A path is a list of points in 28.4 units and a list of records, each naming a run of those
// points and its kind, lines or Beziers. A move only sets the current point; the next AddPoints
// opens a figure there, and a close or another move ends it. PATHOBJ_bEnum hands the records out
// one at a time, while FlattenPath turns them into polylines. Calls that take a PATHOBJ go through
// AsPath, which accepts only pointers registered in the live set.
LiveSet& LivePaths() {
  static LiveSet live;
  return live;
}

// Ends the open figure; a figure that never got past its start point is dropped, as it draws
// nothing and would only give consumers a record of one point.
void EndFigure(PathObject& path) {
  if (!path.figureOpen) return;
  if (path.kindPending) {
    path.points.resize(path.records.back().first);
    path.records.pop_back();
  }
  path.figureOpen = false;
  path.kindPending = false;
}

void StartFigure(PathObject& path, POINTFIX start) {
  path.figureStart = path.records.size();
  path.records.push_back({PD_BEGINSUBPATH, static_cast<uint32_t>(path.points.size()), 1});
  path.points.push_back(start);
  path.figureOpen = true;
  path.kindPending = true;
  path.current = start;
}

bool AddPoints(PathObject& path, const POINTFIX* pptfx, ULONG c, bool bezier) {
  if (c == 0) return true;
  if (pptfx == nullptr || (bezier && c % 3 != 0)) return false;
  if (!path.figureOpen) StartFigure(path, path.current);
  FLONG kind = bezier ? PD_BEZIERS : 0;
  PathRecord& last = path.records.back();
  if (path.kindPending) {
    last.flags |= kind;
    path.kindPending = false;
  } else if ((last.flags & PD_BEZIERS) != kind) {
    // A change of kind needs its own record, which does not repeat the point it starts from: two
    // line points and then three Bezier points in a new figure give two records of 3 points, the
    // first counting the start, and cCurves grows by 2 + 1.
    path.records.push_back({kind, static_cast<uint32_t>(path.points.size()), 0});
  }
  path.points.insert(path.points.end(), pptfx, pptfx + c);
  // Fetched anew, as the push_back above may have moved the records and left last dangling.
  path.records.back().count += c;
  path.current = pptfx[c - 1];
  path.cCurves += bezier ? c / 3 : c;
  if (bezier) path.fl |= PO_BEZIERS;
  return true;
}

bool IsLastOfFigure(const PathObject& path, size_t index) {
  return index + 1 == path.records.size() || (path.records[index + 1].flags & PD_BEGINSUBPATH);
}

// Enough line pieces that none strays more than about a quarter pixel from the curve.
void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>& out) {
  double ddx = std::max(std::fabs(p0.x - 2.0 * p1.x + p2.x), std::fabs(p1.x - 2.0 * p2.x + p3.x));
  double ddy = std::max(std::fabs(p0.y - 2.0 * p1.y + p2.y), std::fabs(p1.y - 2.0 * p2.y + p3.y));
  double bend = std::sqrt(ddx * ddx + ddy * ddy);  // 28.4 units
  // A cubic cut into n equal steps strays at most 0.75 * bend / n^2 from its chords; setting that
  // to 4 units, a quarter pixel, gives n. A bend of 160 gives the root of 30, about 5.5, so 6
  // steps.
  int steps = static_cast<int>(std::ceil(std::sqrt(bend * 0.75 / 4.0)));
  // A straight, evenly spaced curve has no bend and would get 0 steps; the cap bounds the output,
  // at the cost of accuracy on very large curves.
  steps = std::clamp(steps, 1, 256);
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    double u = 1.0 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({static_cast<FIX>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                   static_cast<FIX>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
  }
  // The exact end, free of rounding, since FlattenPath starts the next curve from it.
  out.back() = p3;
}

}  // namespace

PathObject* AsPath(PATHOBJ* ppo) { return LivePaths().Has(ppo) ? static_cast<PathObject*>(ppo) : nullptr; }

std::vector<Polyline> FlattenPath(PathObject& path) {
  std::vector<Polyline> figures;
  for (size_t i = 0; i < path.records.size(); ++i) {
    const PathRecord& record = path.records[i];
    const POINTFIX* pts = path.points.data() + record.first;
    uint32_t n = record.count;
    if ((record.flags & PD_BEGINSUBPATH) || figures.empty()) figures.emplace_back();
    Polyline& figure = figures.back();
    if (record.flags & PD_BEZIERS) {
      uint32_t k = 0;
      if (record.flags & PD_BEGINSUBPATH) figure.points.push_back(pts[k++]);
      for (; k + 3 <= n; k += 3) {
        POINTFIX start = figure.points.empty() ? pts[k] : figure.points.back();
        FlattenBezier(start, pts[k], pts[k + 1], pts[k + 2], figure.points);
      }
    } else {
      figure.points.insert(figure.points.end(), pts, pts + n);
    }
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
  }
  return figures;
}

// Only three corners follow the start point: the close flag stands for the fourth edge. Whole
// pixels become 28.4 units by * 16, so 10 becomes 160.
void AppendRectangle(PathObject& path, const RECTL& rcl) {
  POINTFIX corners[3] = {
      {rcl.right * 16, rcl.top * 16}, {rcl.right * 16, rcl.bottom * 16}, {rcl.left * 16, rcl.bottom * 16}};
  EndFigure(path);
  StartFigure(path, {rcl.left * 16, rcl.top * 16});
  AddPoints(path, corners, 3, false);
  path.records.back().flags |= PD_CLOSEFIGURE;
  path.figureOpen = false;
}

}  // namespace engobj

using engobj::AsPath;
using engobj::PathObject;

PATHOBJ* EngCreatePath() {
  auto* path = new (std::nothrow) PathObject();
  if (path == nullptr) return nullptr;
  path->fl = 0;
  path->cCurves = 0;
  engobj::LivePaths().Add(static_cast<PATHOBJ*>(path));
  return path;
}

void EngDeletePath(PATHOBJ* ppo) {
  PathObject* path = AsPath(ppo);
  if (path == nullptr) return;
  // Taken off the live set before it is freed, so AsPath no longer accepts the old address.
  engobj::LivePaths().Remove(ppo);
  delete path;
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
  PathObject* path = AsPath(ppo);
  if (path == nullptr) return FALSE;
  engobj::EndFigure(*path);
  path->current = ptfx;
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
  PathObject* path = AsPath(ppo);
  return path != nullptr && engobj::AddPoints(*path, pptfx, cptfx, false);
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
  PathObject* path = AsPath(ppo);
  return path != nullptr && engobj::AddPoints(*path, pptfx, cptfx, true);
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
  PathObject* path = AsPath(ppo);
  if (path == nullptr) return FALSE;
  if (!path->figureOpen || path->kindPending) return TRUE;
  path->records.back().flags |= PD_CLOSEFIGURE;
  // Points added after a close open a new figure at the closed one's start point.
  path->current = path->points[path->records[path->figureStart].first];
  path->figureOpen = false;
  return TRUE;
}

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  PathObject* path = AsPath(ppo);
  if (path != nullptr) path->enumNext = 0;
}

// The answer tells whether more records follow, so the last record comes with FALSE and must still
// be used; a count of 0 marks no record. pptfx points into the path's own points and is good only
// until points are added or the path is deleted.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppd == nullptr) return FALSE;
  ppd->flags = 0;
  ppd->count = 0;
  ppd->pptfx = nullptr;
  PathObject* path = AsPath(ppo);
  if (path == nullptr) return FALSE;
  // A figure still open when the caller enumerates ends here; its lone start point is no record.
  size_t usable = path->records.size();
  if (path->figureOpen && path->kindPending) --usable;
  if (path->enumNext >= usable) return FALSE;
  size_t index = path->enumNext++;
  const engobj::PathRecord& record = path->records[index];
  ppd->flags = record.flags;
  // The end flag is worked out here and not stored, as a later AddPoints may still extend the
  // figure.
  if (index + 1 == usable || engobj::IsLastOfFigure(*path, index)) ppd->flags |= PD_ENDSUBPATH;
  ppd->count = record.count;
  ppd->pptfx = path->points.data() + record.first;
  return path->enumNext < usable ? TRUE : FALSE;
}

// Bezier control points are taken in as well, so the box holds the curves but may be larger than
// they are.
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = {0, 0, 0, 0};
  PathObject* path = AsPath(ppo);
  if (path == nullptr || path->points.empty()) return;
  *prectfx = {path->points[0].x, path->points[0].y, path->points[0].x, path->points[0].y};
  for (const POINTFIX& p : path->points) {
    prectfx->xLeft = std::min(prectfx->xLeft, p.x);
    prectfx->xRight = std::max(prectfx->xRight, p.x);
    prectfx->yTop = std::min(prectfx->yTop, p.y);
    prectfx->yBottom = std::max(prectfx->yBottom, p.y);
  }
}
