// Scan conversion of a clip path into the rectangles of a band.
#include "winnt/band_path_region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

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

bool SameRuns(const std::vector<BandRegion::Run>& a, const std::vector<BandRegion::Run>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.left == y.left && x.right == y.right;
         });
}

}  // namespace

namespace {

using Runs = std::vector<BandRegion::Run>;

// The walk of a clip path's rows: `sink.Begin(y, runs)` starts rows whose runs differ from the
// row above, `sink.End(bottom)` sets where the rows begun last end.  False when told to stop.
template <class Sink>
bool WalkBandPath(const std::vector<PathFigure>& figures, double sx, double sy, bool winding, bool outside,
                  const RECTL& band, POINTL origin, POINTL bandTopLeft, const std::function<bool()>& stop, Sink& sink) {
  if (band.left >= band.right || band.top >= band.bottom) return true;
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
  Runs runs, previous;
  size_t nextEdge = 0;
  bool havePrevious = false;
  // Rows walked since the stop was last asked.
  constexpr int kRowsBetweenAsks = 64;
  int sinceAsked = 0;
  for (LONG y = band.top; y < band.bottom; ++y) {
    if (stop && ++sinceAsked == kRowsBetweenAsks) {
      sinceAsked = 0;
      if (stop()) return false;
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
          if (!runs.empty() && runs.back().right >= left) {
            runs.back().right = std::max(runs.back().right, right);
          } else {
            runs.push_back({left, right});
          }
        }
      }
    }
    if (outside) {
      Runs gaps;
      LONG at = band.left;
      for (const auto& run : runs) {
        if (run.left > at) gaps.push_back({at, run.left});
        at = std::max(at, run.right);
      }
      if (at < band.right) gaps.push_back({at, band.right});
      runs.swap(gaps);
    }
    if (!havePrevious || !SameRuns(runs, previous)) {
      sink.Begin(y, runs);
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
    sink.End(last + 1);
    y = last;
  }
  return true;
}

// The walk's rows as rectangles, a row's runs side by side.
struct RectangleSink {
  std::vector<RECTL>* rects;
  size_t rowStart = 0;
  void Begin(LONG y, const Runs& runs) {
    rowStart = rects->size();
    for (const auto& run : runs) rects->push_back(RECTL{run.left, y, run.right, y + 1});
  }
  void End(LONG bottom) {
    for (size_t i = rowStart; i < rects->size(); ++i) (*rects)[i].bottom = bottom;
  }
};

// The walk's rows as a region of rows.
struct RowSink {
  BandRegion* region;
  bool open = false;  // whether the rows begun last hold runs (and so a row of the region)
  void Begin(LONG y, const Runs& runs) {
    open = !runs.empty();
    if (open) region->AddRows(y, y + 1, runs.data(), runs.size());
  }
  void End(LONG bottom) {
    if (open) region->ExtendLastRow(bottom);
  }
};

}  // namespace

std::vector<RECTL> BandPathRegion(const std::vector<PathFigure>& figures, double sx, double sy, bool winding,
                                  bool outside, const RECTL& band, POINTL origin, POINTL bandTopLeft,
                                  const std::function<bool()>& stop) {
  std::vector<RECTL> rects;
  RectangleSink sink{&rects};
  if (!WalkBandPath(figures, sx, sy, winding, outside, band, origin, bandTopLeft, stop, sink)) return {};
  return rects;
}

bool BandPathRows(const std::vector<PathFigure>& figures, double sx, double sy, bool winding, bool outside,
                  const RECTL& band, POINTL origin, POINTL bandTopLeft, const std::function<bool()>& stop,
                  BandRegion* region) {
  *region = BandRegion();
  RowSink sink{region};
  if (!WalkBandPath(figures, sx, sy, winding, outside, band, origin, bandTopLeft, stop, sink)) {
    *region = BandRegion();
    return false;
  }
  return true;
}

void BandRegion::AddRows(LONG top, LONG bottom, const Run* runs, size_t count) {
  if (count == 0 || top >= bottom) return;
  if (!rows_.empty() && rows_.back().bottom == top && RunCount(rows_.size() - 1) == count &&
      std::equal(runs, runs + count, RunsBegin(rows_.size() - 1),
                 [](const Run& a, const Run& b) { return a.left == b.left && a.right == b.right; })) {
    rows_.back().bottom = bottom;
    return;
  }
  // A row's first run is counted in 32 bits.
  if (runs_.size() + count > UINT32_MAX) throw std::bad_alloc();
  rows_.push_back(Row{top, bottom, uint32_t(runs_.size())});
  runs_.insert(runs_.end(), runs, runs + count);
}

std::vector<RECTL> BandRegion::Rectangles() const {
  std::vector<RECTL> rects;
  rects.reserve(runs_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    for (const Run* r = RunsBegin(i); r != RunsEnd(i); ++r) {
      rects.push_back(RECTL{r->left, rows_[i].top, r->right, rows_[i].bottom});
    }
  }
  return rects;
}

BandRegion IntersectBandRegions(const BandRegion& a, const BandRegion& b) {
  BandRegion both;
  Runs runs;
  size_t i = 0, j = 0;
  while (i < a.RowCount() && j < b.RowCount()) {
    const BandRegion::Row& ra = a.RowAt(i);
    const BandRegion::Row& rb = b.RowAt(j);
    const LONG top = std::max(ra.top, rb.top), bottom = std::min(ra.bottom, rb.bottom);
    if (top < bottom) {
      // The runs of the two rows, merged as two sorted lists.
      runs.clear();
      const BandRegion::Run *p = a.RunsBegin(i), *pEnd = a.RunsEnd(i);
      const BandRegion::Run *q = b.RunsBegin(j), *qEnd = b.RunsEnd(j);
      while (p != pEnd && q != qEnd) {
        const LONG left = std::max(p->left, q->left), right = std::min(p->right, q->right);
        if (left < right) runs.push_back({left, right});
        if (p->right < q->right) {
          ++p;
        } else {
          ++q;
        }
      }
      both.AddRows(top, bottom, runs.data(), runs.size());
    }
    // The row that ends first gives way to the next.
    if (ra.bottom <= rb.bottom) {
      ++i;
    } else {
      ++j;
    }
  }
  return both;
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
