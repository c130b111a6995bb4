// Cutting a clip path to a rectangle.
#include "engine/graphics/path_cut.h"

#include "engine/graphics/path_graphic.h"
#include "engine/graphics/point_list.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

using Point = PathPoint;
using Figure = PathFigure;

// How far a flattened curve may stray from the true one, in dots.
constexpr double kTolerance = 0.25;
// The most lines one curve or ellipse becomes, whatever its size.
constexpr int kMostSteps = 1024;

// The figures of a path, in order; each is closed when the clip is made, as a fill closes it.
class Flattener {
 public:
  // False when a member is of a kind the cut does not know.
  bool Walk(GPathGraphic& path) {
    for (uint32_t i = 0; i < path.Members().Children().Count(); ++i) {
      MPersistentObject* member = path.Members().Children().ObjectAt(i);
      if (GPathGraphic* inner = DynCast<GPathGraphic>(member)) {
        if (inner == &path || !Walk(*inner)) return false;
        if (inner->IsClosed()) Close();
      } else if (!Member(member)) {
        return false;
      }
    }
    return true;
  }

  std::vector<Figure> Take() {
    Finish();
    return std::move(figures_);
  }

 private:
  bool Member(MPersistentObject* member) {
    if (auto* line = DynCast<GPolyLineGraphic>(member)) {
      Start(*line->GetStartPoint());
      for (uint32_t k = 0; k < line->GetPointCount(); ++k) LineTo(*line->GetPoint(k));
    } else if (auto* lineTo = DynCast<GPolyLineToGraphic>(member)) {
      for (uint32_t k = 0; k < lineTo->GetPointCount(); ++k) LineTo(*lineTo->GetPoint(k));
    } else if (auto* curve = DynCast<GPolyBezierGraphic>(member)) {
      Start(*curve->GetStartPoint());
      Curves(*curve);
    } else if (auto* curveTo = DynCast<GPolyBezierToGraphic>(member)) {
      Curves(*curveTo);
    } else if (auto* polygon = DynCast<GPolygonGraphic>(member)) {
      Finish();
      for (uint32_t k = 0; k < polygon->GetPointCount(); ++k) LineTo(*polygon->GetPoint(k));
      Finish();
    } else if (auto* rectangle = DynCast<GRectangleGraphic>(member)) {
      const GRect r = rectangle->GetBounds();
      Finish();
      figures_.push_back({{double(r.left), double(r.top)},
                          {double(r.right), double(r.top)},
                          {double(r.right), double(r.bottom)},
                          {double(r.left), double(r.bottom)}});
    } else if (auto* ellipse = DynCast<GEllipseGraphic>(member)) {
      Finish();
      Ellipse(ellipse->GetBounds(), ellipse->GetArcDirection() == kArcCounterClockwise);
    } else {
      return false;
    }
    return true;
  }

  void Start(const GPoint16& p) {
    Finish();
    open_.push_back({double(p.x), double(p.y)});
  }

  // A line from nowhere starts its figure where it is.
  void LineTo(const GPoint16& p) { open_.push_back({double(p.x), double(p.y)}); }

  // Closing leaves the position at the figure's start, where a line that follows begins anew.
  void Close() {
    if (open_.empty()) return;
    const Point start = open_.front();
    Finish();
    open_.push_back(start);
  }

  void Finish() {
    if (open_.size() >= 3) figures_.push_back(std::move(open_));
    open_.clear();
  }

  void Curves(const GShapeGraphic& shape) {
    for (uint32_t k = 0; k + 2 < shape.GetPointCount(); k += 3) {
      if (open_.empty()) return;  // a curve with no start has nowhere to go from
      const Point p0 = open_.back();
      const Point p1{double(shape.GetPoint(k)->x), double(shape.GetPoint(k)->y)};
      const Point p2{double(shape.GetPoint(k + 1)->x), double(shape.GetPoint(k + 1)->y)};
      const Point p3{double(shape.GetPoint(k + 2)->x), double(shape.GetPoint(k + 2)->y)};
      // The curve strays from its chords by at most 3/4 of its largest second difference over
      // the steps squared.
      const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                 std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
      const int steps = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / kTolerance))), 1, kMostSteps);
      for (int s = 1; s <= steps; ++s) {
        const double t = double(s) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        open_.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
      }
    }
  }

  void Ellipse(const GRect& box, bool counterClockwise) {
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    const double cx = box.left + rx, cy = box.top + ry;
    const double r = std::max(rx, ry);
    if (r <= 0) return;
    // A step of angle a strays r (1 - cos(a / 2)) from the curve.
    const double step = r > kTolerance ? 2 * std::acos(1 - kTolerance / r) : 1.0;
    const int steps = std::clamp(int(std::ceil(2 * M_PI / step)), 8, kMostSteps);
    Figure ring;
    ring.reserve(size_t(steps));
    for (int s = 0; s < steps; ++s) {
      // Angles grow clockwise on the page, whose y runs down.
      const double a = 2 * M_PI * s / steps * (counterClockwise ? -1 : 1);
      ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    figures_.push_back(std::move(ring));
  }

  std::vector<Figure> figures_;
  Figure open_;
};

// One edge of the area: the side of it a point is on, and where a line crosses it.
struct Edge {
  int axis;        // 0 x, 1 y
  double at;       // the edge's coordinate
  bool keepsLess;  // the area lies where the coordinate is below the edge's
};

bool Inside(const Point& p, const Edge& e) {
  const double v = e.axis == 0 ? p.x : p.y;
  return e.keepsLess ? v <= e.at : v >= e.at;
}

Point Crossing(const Point& a, const Point& b, const Edge& e) {
  const double va = e.axis == 0 ? a.x : a.y, vb = e.axis == 0 ? b.x : b.y;
  const double t = (e.at - va) / (vb - va);
  if (e.axis == 0) return {e.at, a.y + (b.y - a.y) * t};
  return {a.x + (b.x - a.x) * t, e.at};
}

// The figure cut by one edge: the runs outside become runs along the edge.  Every closed run
// outside, with the piece of the edge that replaces it, lies on the far side of the edge, and
// so winds around no point of the area: the count of turns about every point inside is kept.
Figure CutByEdge(const Figure& figure, const Edge& edge) {
  Figure cut;
  if (figure.empty()) return cut;
  cut.reserve(figure.size() + 4);
  Point previous = figure.back();
  bool previousInside = Inside(previous, edge);
  for (const Point& p : figure) {
    const bool inside = Inside(p, edge);
    if (inside != previousInside) cut.push_back(Crossing(previous, p, edge));
    if (inside) cut.push_back(p);
    previous = p;
    previousInside = inside;
  }
  return cut;
}

int16_t Dot(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }

// The figures as the tree a path from GDI has: each a closed figure holding one line through
// its points, at whole dots.  Null when no figure is left; *failed without memory.
GPathGraphic* PathOfFigures(const std::vector<Figure>& figures, bool* failed) {
  GPathGraphic* result = nullptr;
  for (const Figure& figure : figures) {
    std::vector<GPoint16> dots;
    dots.reserve(figure.size());
    for (const Point& p : figure) {
      const GPoint16 d{Dot(p.x), Dot(p.y)};
      if (dots.empty() || dots.back().x != d.x || dots.back().y != d.y) dots.push_back(d);
    }
    while (dots.size() > 1 && dots.back().x == dots.front().x && dots.back().y == dots.front().y) dots.pop_back();
    if (dots.size() < 3) continue;
    if (!result) result = new (std::nothrow) GPathGraphic;
    GPathGraphic* sub = result ? new (std::nothrow) GPathGraphic : nullptr;
    GPolyLineGraphic* line =
        sub ? new (std::nothrow) GPolyLineGraphic(GPointList::Copy(dots.data(), uint32_t(dots.size()))) : nullptr;
    if (!line || line->GetPointCount() + 1 != dots.size()) {
      delete line;
      delete sub;
      delete result;
      *failed = true;
      return nullptr;
    }
    sub->AddChild(line);
    sub->SetClosed(1);
    result->AddChild(sub);
  }
  return result;
}

}  // namespace

bool FlattenPath(GPathGraphic& path, std::vector<PathFigure>* figures) {
  Flattener flattener;
  if (!flattener.Walk(path)) return false;
  *figures = flattener.Take();
  return true;
}

PathCut CutPathToArea(GPathGraphic& path, const GRect& area, GPathGraphic** cut) {
  *cut = nullptr;
  const GRect bounds = path.GetBounds();
  if (bounds.left >= area.left && bounds.top >= area.top && bounds.right <= area.right &&
      bounds.bottom <= area.bottom) {
    return PathCut::kWithin;
  }
  Flattener flattener;
  if (!flattener.Walk(path)) return PathCut::kUncuttable;
  const Edge edges[] = {{0, double(area.left), false},
                        {0, double(area.right), true},
                        {1, double(area.top), false},
                        {1, double(area.bottom), true}};
  std::vector<Figure> figures = flattener.Take();
  for (Figure& figure : figures) {
    for (const Edge& edge : edges) figure = CutByEdge(figure, edge);
  }
  bool failed = false;
  GPathGraphic* result = PathOfFigures(figures, &failed);
  if (failed) return PathCut::kUncuttable;
  if (!result) return PathCut::kOutside;
  *cut = result;
  return PathCut::kCut;
}

GPathGraphic* MovedPath(GPathGraphic& path, int32_t dx, int32_t dy) {
  std::vector<Figure> figures;
  if (!FlattenPath(path, &figures)) return nullptr;
  for (Figure& figure : figures) {
    for (Point& p : figure) {
      p.x += dx;
      p.y += dy;
    }
  }
  bool failed = false;
  GPathGraphic* moved = PathOfFigures(figures, &failed);
  if (!moved && !failed) moved = new (std::nothrow) GPathGraphic;
  return moved;
}
