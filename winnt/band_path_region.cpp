// Scan conversion of a clip path into the rectangles of a band.
#include "winnt/band_path_region.h"

#include <algorithm>
#include <cmath>

namespace {

// One edge of a figure, from its upper to its lower end; dir is +1 when the figure runs down it.
struct Edge {
  double x0, y0, x1, y1;
  int dir;
};

struct Crossing {
  double x;
  int dir;
};

// The first pixel whose centre lies at or right of x.
LONG FirstColumnFrom(double x) { return LONG(std::ceil(x - 0.5)); }

}  // namespace

std::vector<RECTL> BandPathRegion(const std::vector<PathFigure>& figures, double sx, double sy, bool winding,
                                  bool outside, const RECTL& band, POINTL origin, POINTL bandTopLeft) {
  std::vector<RECTL> rects;
  if (band.left >= band.right || band.top >= band.bottom) return rects;
  std::vector<Edge> edges;
  for (const PathFigure& figure : figures) {
    for (size_t i = 0; i < figure.size(); ++i) {
      const PathPoint& a = figure[i];
      const PathPoint& b = figure[(i + 1) % figure.size()];
      const double ay = (a.y + origin.y) * sy - bandTopLeft.y, by = (b.y + origin.y) * sy - bandTopLeft.y;
      if (ay == by || !std::isfinite(ay) || !std::isfinite(by)) continue;  // level edges cross no row centre
      const double ax = (a.x + origin.x) * sx - bandTopLeft.x, bx = (b.x + origin.x) * sx - bandTopLeft.x;
      Edge e = ay < by ? Edge{ax, ay, bx, by, 1} : Edge{bx, by, ax, ay, -1};
      // Only edges that reach a row centre of the band matter.
      if (e.y1 <= band.top + 0.5 || e.y0 > band.bottom - 0.5) continue;
      edges.push_back(e);
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<std::pair<LONG, LONG>> runs, previous;
  size_t rowStart = 0;  // where the rectangles of the previous row's runs begin in rects
  size_t nextEdge = 0;
  bool havePrevious = false;
  for (LONG y = band.top; y < band.bottom; ++y) {
    const double centre = y + 0.5;
    while (nextEdge < edges.size() && edges[nextEdge].y0 <= centre) active.push_back(&edges[nextEdge++]);
    // An edge covers the centres from its upper end up to, not including, its lower one.
    active.erase(std::remove_if(active.begin(), active.end(), [centre](const Edge* e) { return e->y1 <= centre; }),
                 active.end());
    crossings.clear();
    for (const Edge* e : active) {
      if (e->y0 > centre) continue;
      const double t = (centre - e->y0) / (e->y1 - e->y0);
      crossings.push_back({e->x0 + (e->x1 - e->x0) * t, e->dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    // The runs inside the fill, in columns of the band.
    runs.clear();
    int count = 0;
    double from = 0;
    for (const Crossing& c : crossings) {
      const bool wasInside = winding ? count != 0 : (count & 1) != 0;
      count += c.dir;
      const bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!wasInside && inside) from = c.x;
      if (wasInside && !inside) {
        const LONG left = std::max(FirstColumnFrom(from), band.left);
        const LONG right = std::min(FirstColumnFrom(c.x), band.right);
        if (left < right) {
          if (!runs.empty() && runs.back().second >= left) {
            runs.back().second = std::max(runs.back().second, right);
          } else {
            runs.push_back({left, right});
          }
        }
      }
    }
    if (outside) {
      std::vector<std::pair<LONG, LONG>> gaps;
      LONG at = band.left;
      for (const auto& run : runs) {
        if (run.first > at) gaps.push_back({at, run.first});
        at = std::max(at, run.second);
      }
      if (at < band.right) gaps.push_back({at, band.right});
      runs.swap(gaps);
    }
    if (havePrevious && runs == previous) {
      for (size_t i = rowStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    rowStart = rects.size();
    for (const auto& run : runs) rects.push_back(RECTL{run.first, y, run.second, y + 1});
    previous = runs;
    havePrevious = true;
  }
  return rects;
}
