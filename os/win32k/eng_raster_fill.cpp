// Scan conversion: polygons filled by the alternate or non-zero rule at pixel centres, one-pixel
// lines, and the outlines of wide lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "os/win32k/eng_raster.h"

namespace engrast {

namespace {

struct Edge {
  int64_t x0, y0, x1, y1;  // y0 < y1, 28.4
  int dir;
};

struct Crossing {
  int64_t x;  // 28.4
  int dir;
};

// The first pixel whose centre lies at or right of a 28.4 x: centre of pixel p is 16p + 8.
LONG FirstCentreAtOrAfter(int64_t x) {
  int64_t v = x - 8;
  int64_t p = v >= 0 ? (v + 15) / 16 : -((-v) / 16);
  return static_cast<LONG>(std::clamp<int64_t>(p, -0x40000000, 0x40000000));
}

}  // namespace

void FillPolygons(const std::vector<engobj::Polyline>& figures, bool winding, LONG yMin, LONG yMax,
                  const std::function<void(LONG, LONG, LONG)>& span, const std::function<bool()>& stop) {
  if (yMin >= yMax) return;
  // Only edges over a row centre of [yMin, yMax) count: a fill limited to a few rows of many
  // (a stretch of a clip's rows) sorts and walks only the edges that reach them.
  const int64_t firstCentre = int64_t(yMin) * 16 + 8, lastCentre = int64_t(yMax - 1) * 16 + 8;
  std::vector<Edge> edges;
  for (const engobj::Polyline& figure : figures) {
    const std::vector<POINTFIX>& p = figure.points;
    for (size_t i = 0; i < p.size(); ++i) {
      const POINTFIX& a = p[i];
      const POINTFIX& b = p[(i + 1) % p.size()];
      if (a.y == b.y) continue;
      if (std::max<int64_t>(a.y, b.y) <= firstCentre || std::min<int64_t>(a.y, b.y) > lastCentre) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  int64_t top = edges.front().y0, bottom = top;
  for (const Edge& e : edges) bottom = std::max(bottom, e.y1);
  // Rows whose centre (16y + 8) lies in [top, bottom).
  LONG firstRow = std::max<LONG>(yMin, FirstCentreAtOrAfter(top));
  LONG endRow = std::min<LONG>(yMax, FirstCentreAtOrAfter(bottom));
  std::vector<size_t> active;
  std::vector<Crossing> crossings;
  size_t next = 0;
  // The work since the stop was last asked: a row counts as many edges, so that rows of few
  // edges ask every 64 rows and rows of thousands ask every few rows, each ask a few
  // milliseconds of work apart at most.  The first row asks: a drawing made once for each of
  // many stretches of a clip is not drawn on for rows once the job is stopped.
  constexpr size_t kRowWork = 1024, kWorkBetweenAsks = 64 * kRowWork;
  size_t work = kWorkBetweenAsks;
  for (LONG y = firstRow; y < endRow; ++y) {
    if (stop) {
      if (work >= kWorkBetweenAsks) {
        work = 0;
        if (stop()) return;
      }
      work += kRowWork + active.size();
    }
    int64_t yc = static_cast<int64_t>(y) * 16 + 8;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].y1 <= yc; }),
                 active.end());
    crossings.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      if (e.y0 > yc) continue;
      int64_t x = e.x0 + (e.x1 - e.x0) * (yc - e.y0) / (e.y1 - e.y0);
      crossings.push_back({x, e.dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      count += winding ? crossings[i].dir : 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      LONG x0 = FirstCentreAtOrAfter(crossings[i].x);
      LONG x1 = FirstCentreAtOrAfter(crossings[i + 1].x);
      if (x0 < x1) span(y, x0, x1);
    }
  }
}

LinePixels::Axis LinePixels::AxisOf(int64_t start, int64_t extent, int64_t major) {
  Axis axis;
  axis.start = start;
  axis.sign = extent < 0 ? -1 : 1;
  const int64_t step = (extent < 0 ? -extent : extent) * 16;
  axis.stepQuotient = step / major;
  axis.stepRest = step % major;
  return axis;
}

LinePixels::LinePixels(POINTFIX a, POINTFIX b) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  major_ = std::max(std::llabs(dx), std::llabs(dy));
  alongX_ = std::llabs(dx) >= std::llabs(dy);
  if (major_ == 0) return;
  count_ = (major_ + 15) / 16;
  x_ = AxisOf(a.x, dx, major_);
  y_ = AxisOf(a.y, dy, major_);
}

void LinePixels::AxisWithin(const Axis& axis, int64_t major, int64_t low, int64_t high, int64_t* from, int64_t* to) {
  // The first step in [*from, *to) at which the monotone axis has reached v (or passed it).
  auto first = [&](int64_t lo, int64_t hi, auto reached) {
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (reached(axis.PixelAt(mid, major))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  const int64_t lo = *from, hi = *to;
  if (axis.sign > 0) {
    *from = first(lo, hi, [&](int64_t p) { return p >= low; });
    *to = first(lo, hi, [&](int64_t p) { return p >= high; });
  } else {
    *from = first(lo, hi, [&](int64_t p) { return p < high; });
    *to = first(lo, hi, [&](int64_t p) { return p < low; });
  }
  if (*to < *from) *to = *from;
}

void LinePixels::Within(const RECTL& r, int64_t* from, int64_t* to) const {
  *from = 0;
  *to = count_;
  if (count_ == 0 || r.left >= r.right || r.top >= r.bottom) {
    *to = 0;
    return;
  }
  int64_t xFrom = 0, xTo = count_, yFrom = 0, yTo = count_;
  AxisWithin(x_, major_, r.left, r.right, &xFrom, &xTo);
  AxisWithin(y_, major_, r.top, r.bottom, &yFrom, &yTo);
  *from = std::max(xFrom, yFrom);
  *to = std::max(*from, std::min(xTo, yTo));
}

void CosmeticLine(POINTFIX a, POINTFIX b, const std::function<void(LONG, LONG, LONG)>& span, const RECTL* within) {
  LinePixels line(a, b);
  int64_t from = 0, to = line.Count();
  if (within) line.Within(*within, &from, &to);
  line.Skip(from);
  SpanMerger merged(span);
  for (int64_t i = from; i < to; ++i, line.Next()) merged.Add(line.X(), line.Y());
}

namespace {

// The widened outline's points are held in 28.4 as every polyline is, but a pen's reach past
// a point at the end of GDI's range would overflow it.  Each piece is cut to a square well
// inside that range (and far beyond any surface), which keeps every edge within it as it was.
constexpr double kWidenedEnd = double(1 << 30);

void AddPiece(std::vector<engobj::Polyline>& out, std::vector<std::array<double, 2>> piece) {
  for (int axis = 0; axis < 2; ++axis) {
    for (double sign : {1.0, -1.0}) {
      if (piece.empty()) return;
      std::vector<std::array<double, 2>> kept;
      const std::array<double, 2>* s = &piece.back();
      for (const std::array<double, 2>& p : piece) {
        const bool sIn = sign * (*s)[axis] <= kWidenedEnd;
        const bool pIn = sign * p[axis] <= kWidenedEnd;
        if (sIn != pIn) {
          const double t = (sign * kWidenedEnd - (*s)[axis]) / (p[axis] - (*s)[axis]);
          std::array<double, 2> at;
          at[axis] = sign * kWidenedEnd;
          at[1 - axis] = (*s)[1 - axis] + (p[1 - axis] - (*s)[1 - axis]) * t;
          kept.push_back(at);
        }
        if (pIn) kept.push_back(p);
        s = &p;
      }
      piece.swap(kept);
    }
  }
  if (piece.size() < 3) return;
  engobj::Polyline polygon;
  polygon.closed = true;
  for (const std::array<double, 2>& c : piece) {
    polygon.points.push_back({static_cast<FIX>(std::lround(c[0])), static_cast<FIX>(std::lround(c[1]))});
  }
  out.push_back(std::move(polygon));
}

void AddDisc(std::vector<engobj::Polyline>& out, double cx, double cy, double r) {
  // Sides enough that the flat between two corners stays within a quarter pixel (4 in 28.4) of
  // the circle: a wide pen's round end reaches as far as its width says.
  const double sagitta = std::min(4.0, r);
  const double step = r > 0 ? std::acos(1.0 - sagitta / r) : M_PI;
  const int sides = int(std::clamp(std::ceil(M_PI / std::max(step, 1e-6)), 16.0, 1024.0));
  std::vector<std::array<double, 2>> disc;
  // Corners on a circle a little larger, so that the sides' middles lie on the true one.
  const double outer = r / std::cos(M_PI / sides);
  for (int k = 0; k < sides; ++k) {
    double t = 2 * M_PI * k / sides;
    disc.push_back({cx + outer * std::cos(t), cy + outer * std::sin(t)});
  }
  AddPiece(out, std::move(disc));
}

void AddSquare(std::vector<engobj::Polyline>& out, double cx, double cy, double ux, double uy, double r) {
  // A square of side 2r turned along the unit direction (ux, uy).
  double px = -uy * r, py = ux * r, qx = ux * r, qy = uy * r;
  AddPiece(out, {{cx - qx - px, cy - qy - py},
                 {cx + qx - px, cy + qy - py},
                 {cx + qx + px, cy + qy + py},
                 {cx - qx + px, cy - qy + py}});
}

}  // namespace

std::vector<engobj::Polyline> WidenPath(const std::vector<engobj::Polyline>& figures, double width, ULONG join,
                                        ULONG cap, size_t batch, const PieceSink& sink, LONG yMin, LONG yMax) {
  std::vector<engobj::Polyline> out;
  double r = width * 16.0 / 2.0;  // half width in 28.4
  // Every piece lies within r times the square root of 2 (a square's corner, a disc's polygon)
  // of its segment or point; with a pixel to spare, one further from the rows' centres than
  // this paints none of them.
  const double reach = 2 * r + 16;
  const double firstCentre = double(yMin) * 16 + 8, lastCentre = double(yMax) * 16 - 8;
  auto away = [&](double y0, double y1) {
    return std::max(y0, y1) + reach < firstCentre || std::min(y0, y1) - reach > lastCentre;
  };
  for (const engobj::Polyline& figure : figures) {
    const std::vector<POINTFIX>& p = figure.points;
    size_t n = p.size();
    size_t segments = figure.closed ? n : (n == 0 ? 0 : n - 1);
    for (size_t i = 0; i < segments; ++i) {
      const POINTFIX& a = p[i];
      const POINTFIX& b = p[(i + 1) % n];
      // In double before the subtraction: two points at the ends of GDI's range lie further
      // apart than 28.4 holds, and a difference wrapped round turns the piece the other way.
      double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y), len = std::hypot(dx, dy);
      if (len == 0 || away(a.y, b.y)) continue;
      double nx = -dy / len * r, ny = dx / len * r;
      // Always the same turning sense, so that overlapping pieces add up under the non-zero rule.
      AddPiece(out, {{a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}, {a.x + nx, a.y + ny}});
      bool isJoint = figure.closed || i + 1 < segments;
      if (isJoint) {
        if (join == JOIN_ROUND) {
          AddDisc(out, b.x, b.y, r);
        } else {
          AddSquare(out, b.x, b.y, dx / len, dy / len, r);
        }
      }
      if (sink && out.size() >= batch) {
        if (!sink(out)) return {};
        out.clear();
      }
    }
    if (figure.closed || n == 0) continue;
    // A figure of no length: a round pen still leaves its dot, as GDI draws it.
    if (cap == ENDCAP_ROUND &&
        std::all_of(p.begin(), p.end(), [&](const POINTFIX& q) { return q.x == p[0].x && q.y == p[0].y; })) {
      AddDisc(out, p[0].x, p[0].y, r);
      continue;
    }
    if (n < 2) continue;
    for (int end = 0; end < 2; ++end) {
      const POINTFIX& at = end == 0 ? p[0] : p[n - 1];
      const POINTFIX& from = end == 0 ? p[1] : p[n - 2];
      double dx = double(at.x) - double(from.x), dy = double(at.y) - double(from.y), len = std::hypot(dx, dy);
      if (len == 0 || away(at.y, at.y)) continue;
      if (cap == ENDCAP_ROUND) {
        AddDisc(out, at.x, at.y, r);
      } else if (cap == ENDCAP_SQUARE) {
        AddSquare(out, at.x, at.y, dx / len, dy / len, r);
      }
    }
  }
  return out;
}

}  // namespace engrast
