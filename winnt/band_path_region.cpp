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
  const Edge* edge;
};

// Insertion sort, which a row's crossings (in the order of the row above) need little of; past
// a few moves an edge (edges that cross in numbers, a batch starting) a full sort.
void SortByCrossing(std::vector<Crossing>* crossings) {
  std::vector<Crossing>& c = *crossings;
  size_t budget = 4 * c.size() + 64;
  for (size_t i = 1; i < c.size(); ++i) {
    const Crossing moving = c[i];
    size_t j = i;
    while (j > 0 && c[j - 1].x > moving.x) {
      if (budget-- == 0) {
        c[j] = moving;
        std::sort(c.begin(), c.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        return;
      }
      c[j] = c[j - 1];
      --j;
    }
    c[j] = moving;
  }
}

// The first pixel whose centre lies at or right of x.
LONG FirstColumnFrom(double x) { return LONG(std::ceil(x - 0.5)); }

}  // namespace

std::vector<RECTL> BandPathRegion(const std::vector<PathFigure>& figures, double sx, double sy, bool winding,
                                  bool outside, const RECTL& band, POINTL origin, POINTL bandTopLeft,
                                  const std::function<bool()>& stop) {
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

  std::vector<Crossing> active;  // the edges over the row, by where they cross it
  std::vector<std::pair<LONG, LONG>> runs, previous;
  size_t rowStart = 0;  // where the rectangles of the previous row's runs begin in rects
  size_t nextEdge = 0;
  bool havePrevious = false;
  // Rows walked since the stop was last asked.
  constexpr int kRowsBetweenAsks = 64;
  int sinceAsked = 0;
  for (LONG y = band.top; y < band.bottom; ++y) {
    if (stop && ++sinceAsked == kRowsBetweenAsks) {
      sinceAsked = 0;
      if (stop()) return {};
    }
    const double centre = y + 0.5;
    // An edge covers the centres from its upper end up to, not including, its lower one: one
    // that starts and ends between two row centres crosses neither.
    while (nextEdge < edges.size() && edges[nextEdge].y0 <= centre) active.push_back({0, &edges[nextEdge++]});
    active.erase(
        std::remove_if(active.begin(), active.end(), [centre](const Crossing& c) { return c.edge->y1 <= centre; }),
        active.end());
    for (Crossing& c : active) {
      const Edge& e = *c.edge;
      c.x = e.x0 + (e.x1 - e.x0) * ((centre - e.y0) / (e.y1 - e.y0));
    }
    // The edges keep their order from row to row but where they cross or start: the last row's
    // order is sorted again in about a step an edge.
    SortByCrossing(&active);
    const std::vector<Crossing>& crossings = active;
    // The runs inside the fill, in columns of the band.
    runs.clear();
    int count = 0;
    double from = 0;
    for (const Crossing& c : crossings) {
      const bool wasInside = winding ? count != 0 : (count & 1) != 0;
      count += c.edge->dir;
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
    if (!havePrevious || runs != previous) {
      rowStart = rects.size();
      for (const auto& run : runs) rects.push_back(RECTL{run.first, y, run.second, y + 1});
      previous = runs;
      havePrevious = true;
    }
    // While only upright edges cross the rows and none starts or ends, the rows below hold the
    // same runs: a rectangle's side or the rows between figures cost one step, not one a row.
    double until = nextEdge < edges.size() ? edges[nextEdge].y0 : HUGE_VAL;
    bool upright = true;
    for (const Crossing& c : active) {
      upright = upright && c.edge->x0 == c.edge->x1;
      until = std::min(until, c.edge->y1);
    }
    LONG last = y;
    if (upright) {
      // The last row whose centre lies before the next change.
      const double row = std::ceil(std::min(until, double(band.bottom)) - 0.5) - 1;
      last = LONG(std::clamp<double>(row, y, band.bottom - 1));
    }
    for (size_t i = rowStart; i < rects.size(); ++i) rects[i].bottom = last + 1;
    y = last;
  }
  return rects;
}

std::vector<RECTL> IntersectBandRegions(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  std::vector<RECTL> both;
  // The end of the row that starts at i: the rectangles that share its top and bottom.
  auto rowEnd = [](const std::vector<RECTL>& r, size_t i) {
    size_t j = i + 1;
    while (j < r.size() && r[j].top == r[i].top && r[j].bottom == r[i].bottom) ++j;
    return j;
  };
  size_t i = 0, j = 0;
  size_t iEnd = i < a.size() ? rowEnd(a, i) : i, jEnd = j < b.size() ? rowEnd(b, j) : j;
  while (i < a.size() && j < b.size()) {
    const LONG top = std::max(a[i].top, b[j].top), bottom = std::min(a[i].bottom, b[j].bottom);
    if (top < bottom) {
      // The runs of the two rows, merged as two sorted lists.
      size_t p = i, q = j;
      while (p < iEnd && q < jEnd) {
        const LONG left = std::max(a[p].left, b[q].left), right = std::min(a[p].right, b[q].right);
        if (left < right) both.push_back(RECTL{left, top, right, bottom});
        if (a[p].right < b[q].right) {
          ++p;
        } else {
          ++q;
        }
      }
    }
    // The row that ends first gives way to the next.
    if (a[i].bottom <= b[j].bottom) {
      i = iEnd;
      if (i < a.size()) iEnd = rowEnd(a, i);
    } else {
      j = jEnd;
      if (j < b.size()) jEnd = rowEnd(b, j);
    }
  }
  return both;
}
