// Path translation.  GDI hands out the records of a path one by one; every record becomes one
// segment of the open sub-path, and sub-paths nest when a new one begins before the open one
// ended (which GDI does not do, but a path built by hand may).
#include "winnt/gdi_path.h"

#include "engine/core/counted.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/point_list.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

int16_t ClampDeviceCoordinate(int64_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return int16_t(value);
}

int16_t FixToDevice(FIX value) { return ClampDeviceCoordinate(int64_t(value) >> 4); }

GRect OrderedDeviceRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  GRect rect;
  rect.left = ClampDeviceCoordinate(left < right ? left : right);
  rect.right = ClampDeviceCoordinate(left < right ? right : left);
  rect.top = ClampDeviceCoordinate(top < bottom ? top : bottom);
  rect.bottom = ClampDeviceCoordinate(top < bottom ? bottom : top);
  return rect;
}

GRect OrderedDeviceRect(const RECTL& r) { return OrderedDeviceRect(r.left, r.top, r.right, r.bottom); }

namespace {

GRect PathBounds(PATHOBJ* path) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return OrderedDeviceRect(int64_t(bounds.xLeft) >> 4, int64_t(bounds.yTop) >> 4, int64_t(bounds.xRight) >> 4,
                           int64_t(bounds.yBottom) >> 4);
}

// Four points whose edges alternate horizontal and vertical and whose corners p0 and p2 span
// the path's bounds.
bool IsRectangle(PATHOBJ* path, const PATHDATA& record, const std::vector<GPoint16>& p) {
  if ((path->fl & PO_ELLIPSE) || (record.flags & PD_BEZIERS) || p.size() != 4) return false;
  bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  if (!verticalFirst && !horizontalFirst) return false;
  GRect spanned = OrderedDeviceRect(p[0].x, p[0].y, p[2].x, p[2].y);
  GRect bounds = PathBounds(path);
  return spanned.left == bounds.left && spanned.top == bounds.top && spanned.right == bounds.right &&
         spanned.bottom == bounds.bottom;
}

GGraphic* MakeSegment(const PATHDATA& record, const std::vector<GPoint16>& points, bool startsSubPath) {
  GPointList list = GPointList::Copy(points.data(), uint32_t(points.size()));
  if (list.Count() != points.size()) return nullptr;
  if (record.flags & PD_BEZIERS) {
    if (startsSubPath) return new (std::nothrow) GPolyBezierGraphic(list);
    return new (std::nothrow) GPolyBezierToGraphic(list);
  }
  if (startsSubPath) return new (std::nothrow) GPolyLineGraphic(list);
  return new (std::nothrow) GPolyLineToGraphic(list);
}

// Builds the sub-path tree; the handles keep every open graphic alive until it is attached.
class PathBuilder {
 public:
  explicit PathBuilder(GPathGraphic* result) : result_(result) {}

  bool Add(const PATHDATA& record, const std::vector<GPoint16>& points, bool moreFollow) {
    bool begins = (record.flags & PD_BEGINSUBPATH) != 0;
    if (begins || open_.IsNull()) {
      if (!open_.IsNull()) stack_.push_back(open_);
      GPathGraphic* sub = new (std::nothrow) GPathGraphic;
      if (!sub) return false;
      open_ = GCountedHandle(sub);
      segmentsInOpen_ = 0;
    }
    GGraphic* segment = MakeSegment(record, points, begins || segmentsInOpen_ == 0);
    if (!segment) return false;
    Open()->AddChild(segment);
    ++segmentsInOpen_;
    if (record.flags & PD_ENDSUBPATH) {
      if (record.flags & PD_CLOSEFIGURE) Open()->SetClosed(1);
      if (!stack_.empty()) {
        GCountedHandle outer = stack_.back();
        stack_.pop_back();
        static_cast<GPathGraphic*>(outer.Get())->AddChild(open_.Get());
        open_ = outer;
        segmentsInOpen_ = 1;
      } else if (moreFollow) {
        result_->AddChild(open_.Get());
        open_.Reset();
      }
    }
    return true;
  }

  void Finish() {
    while (!stack_.empty()) {
      GCountedHandle outer = stack_.back();
      stack_.pop_back();
      static_cast<GPathGraphic*>(outer.Get())->AddChild(open_.Get());
      open_ = outer;
    }
    if (!open_.IsNull()) result_->AddChild(open_.Get());
    open_.Reset();
  }

 private:
  GPathGraphic* Open() const { return static_cast<GPathGraphic*>(open_.Get()); }

  GPathGraphic* result_;
  GCountedHandle open_;
  std::vector<GCountedHandle> stack_;
  uint32_t segmentsInOpen_ = 0;
};

void ReadPoints(const PATHDATA& record, std::vector<GPoint16>& points) {
  points.resize(record.pptfx ? record.count : 0);
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].x = FixToDevice(record.pptfx[i].x);
    points[i].y = FixToDevice(record.pptfx[i].y);
  }
}

}  // namespace

GGraphic* GdiPathToGraphic(PATHOBJ* path, MPersistentObject* attributes) {
  if (!path) return nullptr;
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = PATHOBJ_bEnum(path, &record);
  std::vector<GPoint16> points;
  ReadPoints(record, points);
  if (!more && IsRectangle(path, record, points)) {
    return new (std::nothrow) GRectangleGraphic(PathBounds(path), attributes);
  }
  GPathGraphic* result = new (std::nothrow) GPathGraphic(attributes);
  if (!result) return nullptr;
  bool any = false;
  bool failed = false;
  {
    PathBuilder builder(result);
    for (;;) {
      if (!points.empty()) {
        if (!builder.Add(record, points, more != FALSE)) {
          failed = true;
          break;
        }
        any = true;
      }
      if (!more) break;
      more = PATHOBJ_bEnum(path, &record);
      ReadPoints(record, points);
    }
    if (!failed) builder.Finish();
  }
  if (failed || !any) {
    delete result;
    return nullptr;
  }
  return result;
}

PATHOBJ* MappedPath(PATHOBJ* ppo, const std::function<POINTFIX(POINTFIX)>& map) {
  PATHOBJ* out = EngCreatePath();
  if (out == nullptr) return nullptr;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more = TRUE;
  bool startNext = true;
  bool ok = true;
  std::vector<POINTFIX> points;
  try {
    while (more && ok) {
      more = PATHOBJ_bEnum(ppo, &pd);
      if (pd.count == 0) continue;
      points.resize(pd.count);
      for (ULONG i = 0; i < pd.count; ++i) points[i] = map(pd.pptfx[i]);
      size_t first = 0;
      if ((pd.flags & PD_BEGINSUBPATH) || startNext) {
        ok = PATHOBJ_bMoveTo(out, points[0]) != FALSE;
        first = 1;
      }
      const ULONG rest = ULONG(points.size() - first);
      if (ok && rest != 0) {
        ok = ((pd.flags & PD_BEZIERS) ? PATHOBJ_bPolyBezierTo(out, points.data() + first, rest)
                                      : PATHOBJ_bPolyLineTo(out, points.data() + first, rest)) != FALSE;
      }
      if (ok && (pd.flags & PD_CLOSEFIGURE)) ok = PATHOBJ_bCloseFigure(out) != FALSE;
      startNext = (pd.flags & PD_ENDSUBPATH) != 0;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) return out;
  EngDeletePath(out);
  return nullptr;
}

namespace {

// A point of a figure being cut, in 28.4 units, with how the edge arriving at it came about.
enum class Arrival : uint8_t { kDrawn, kClosing, kCut };

struct CutPoint {
  double x;
  double y;
  Arrival arrival;
};

struct Figure {
  std::vector<CutPoint> points;
  bool closed = false;
};

// Appends a cubic curve from the figure's last point through three control points, in pieces
// short enough that the chords stay within a quarter pixel of the curve.
void AppendFlattened(std::vector<CutPoint>& points, const POINTFIX* control) {
  const CutPoint start = points.back();
  const double x[4] = {start.x, double(control[0].x), double(control[1].x), double(control[2].x)};
  const double y[4] = {start.y, double(control[0].y), double(control[1].y), double(control[2].y)};
  // The chords' distance from the curve is at most an eighth of the second derivative's bound
  // over the square of the pieces; the bound is six times the largest second difference.
  double bend = 0;
  for (int i = 0; i < 2; ++i) {
    bend = std::max(bend, std::fabs(x[i] - 2 * x[i + 1] + x[i + 2]) + std::fabs(y[i] - 2 * y[i + 1] + y[i + 2]));
  }
  const double tolerance = 4.0;  // a quarter pixel in 28.4
  const double wanted = std::ceil(std::sqrt(6.0 * bend / (8.0 * tolerance)));
  const int pieces = int(std::clamp(wanted, 1.0, 4096.0));
  for (int i = 1; i <= pieces; ++i) {
    const double t = double(i) / pieces;
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    points.push_back(
        {a * x[0] + b * x[1] + c * x[2] + d * x[3], a * y[0] + b * y[1] + c * y[2] + d * y[3], Arrival::kDrawn});
  }
}

// The path's figures with curves turned into lines.
std::vector<Figure> ReadFigures(PATHOBJ* path) {
  std::vector<Figure> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = TRUE;
  bool startNext = true;
  while (more) {
    more = PATHOBJ_bEnum(path, &record);
    if (record.count == 0 || !record.pptfx) continue;
    ULONG first = 0;
    if ((record.flags & PD_BEGINSUBPATH) || startNext || figures.empty()) {
      figures.emplace_back();
      figures.back().points.push_back({double(record.pptfx[0].x), double(record.pptfx[0].y), Arrival::kClosing});
      first = 1;
    }
    Figure& figure = figures.back();
    if (record.flags & PD_BEZIERS) {
      for (ULONG i = first; i + 3 <= record.count; i += 3) AppendFlattened(figure.points, record.pptfx + i);
    } else {
      for (ULONG i = first; i < record.count; ++i) {
        figure.points.push_back({double(record.pptfx[i].x), double(record.pptfx[i].y), Arrival::kDrawn});
      }
    }
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
    startNext = (record.flags & PD_ENDSUBPATH) != 0;
  }
  return figures;
}

// Cuts a loop to one side of a line: side(p) >= 0 keeps p, cross(a, b) is where the edge a-b
// meets the line.  Every part of an edge that stays keeps its arrival; the stretches where the
// loop ran beyond come back as edges along the line, marked cut.  What the loop encloses on
// the kept side is unchanged, under either fill rule.
template <typename Side, typename Cross>
std::vector<CutPoint> CutLoop(const std::vector<CutPoint>& loop, Side side, Cross cross) {
  std::vector<CutPoint> kept;
  if (loop.empty()) return kept;
  const CutPoint* s = &loop.back();
  for (const CutPoint& p : loop) {
    const bool sIn = side(*s) >= 0;
    const bool pIn = side(p) >= 0;
    if (sIn && pIn) {
      kept.push_back(p);
    } else if (sIn) {
      CutPoint at = cross(*s, p);
      at.arrival = p.arrival;
      kept.push_back(at);
    } else if (pIn) {
      CutPoint at = cross(*s, p);
      at.arrival = Arrival::kCut;
      kept.push_back(at);
      kept.push_back(p);
    }
    s = &p;
  }
  return kept;
}

std::vector<CutPoint> CutToRectangle(std::vector<CutPoint> loop, double left, double top, double right, double bottom) {
  auto atX = [](double edge) {
    return [edge](const CutPoint& a, const CutPoint& b) {
      const double t = (edge - a.x) / (b.x - a.x);
      return CutPoint{edge, a.y + (b.y - a.y) * t, Arrival::kDrawn};
    };
  };
  auto atY = [](double edge) {
    return [edge](const CutPoint& a, const CutPoint& b) {
      const double t = (edge - a.y) / (b.y - a.y);
      return CutPoint{a.x + (b.x - a.x) * t, edge, Arrival::kDrawn};
    };
  };
  loop = CutLoop(
      loop, [left](const CutPoint& p) { return p.x - left; }, atX(left));
  loop = CutLoop(
      loop, [right](const CutPoint& p) { return right - p.x; }, atX(right));
  loop = CutLoop(
      loop, [top](const CutPoint& p) { return p.y - top; }, atY(top));
  loop = CutLoop(
      loop, [bottom](const CutPoint& p) { return bottom - p.y; }, atY(bottom));
  return loop;
}

POINTFIX ToFix(const CutPoint& p) { return POINTFIX{FIX(std::lround(p.x)), FIX(std::lround(p.y))}; }

}  // namespace

bool PathLiesWithin(PATHOBJ* path, const RECTL& reach) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return (int64_t(bounds.xLeft) >> 4) >= reach.left && (int64_t(bounds.xRight) >> 4) < reach.right &&
         (int64_t(bounds.yTop) >> 4) >= reach.top && (int64_t(bounds.yBottom) >> 4) < reach.bottom;
}

PATHOBJ* PathWithinReach(PATHOBJ* path, const RECTL& reach, bool* failed) {
  *failed = false;
  if (!path || PathLiesWithin(path, reach)) return nullptr;
  PATHOBJ* out = nullptr;
  try {
    const std::vector<Figure> figures = ReadFigures(path);
    out = EngCreatePath();
    if (!out) {
      *failed = true;
      return nullptr;
    }
    bool ok = true;
    for (const Figure& figure : figures) {
      std::vector<CutPoint> loop = CutToRectangle(figure.points, double(reach.left) * 16, double(reach.top) * 16,
                                                  double(reach.right - 1) * 16, double(reach.bottom - 1) * 16);
      if (loop.empty()) continue;
      if (!figure.closed) {
        // An open figure is filled as if closed but stroked only along the edges drawn: the
        // edge that closes it, or where it is gone the one along the cut, must stay the
        // implicit one from the last point to the first.
        auto closing =
            std::find_if(loop.begin(), loop.end(), [](const CutPoint& p) { return p.arrival == Arrival::kClosing; });
        if (closing == loop.end()) {
          closing =
              std::find_if(loop.begin(), loop.end(), [](const CutPoint& p) { return p.arrival == Arrival::kCut; });
        }
        if (closing != loop.end()) std::rotate(loop.begin(), closing, loop.end());
      }
      std::vector<POINTFIX> fixed(loop.size());
      std::transform(loop.begin(), loop.end(), fixed.begin(), ToFix);
      // A figure of one point is a line of no length; it keeps a second point so that its
      // pen still marks it.
      if (fixed.size() == 1) fixed.push_back(fixed[0]);
      ok = PATHOBJ_bMoveTo(out, fixed[0]) && PATHOBJ_bPolyLineTo(out, fixed.data() + 1, ULONG(fixed.size() - 1)) &&
           (!figure.closed || PATHOBJ_bCloseFigure(out));
      if (!ok) break;
    }
    if (ok) return out;
  } catch (const std::bad_alloc&) {
  }
  if (out) EngDeletePath(out);
  *failed = true;
  return nullptr;
}
