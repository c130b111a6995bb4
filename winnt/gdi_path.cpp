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

// Four points of a closed figure whose edges alternate horizontal and vertical and whose
// corners p0 and p2 span the path's bounds.  An open one is three sides of a box, which a pen
// strokes without the fourth.  A dashed pen starts its dashes at the figure's first point and
// runs them its way round, which a rectangle, drawn from a corner of its own, would not keep.
bool IsRectangle(PATHOBJ* path, const PATHDATA& record, const std::vector<GPoint16>& p, bool dashed) {
  if (dashed || (path->fl & PO_ELLIPSE) || (record.flags & PD_BEZIERS) || p.size() != 4) return false;
  if (!(record.flags & PD_CLOSEFIGURE)) return false;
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

GGraphic* GdiPathToGraphic(PATHOBJ* path, MPersistentObject* attributes, bool dashed) {
  if (!path) return nullptr;
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = PATHOBJ_bEnum(path, &record);
  std::vector<GPoint16> points;
  ReadPoints(record, points);
  if (!more && IsRectangle(path, record, points, dashed)) {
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
  if (AppendMappedPath(out, ppo, map)) return out;
  EngDeletePath(out);
  return nullptr;
}

bool AppendMappedPath(PATHOBJ* out, PATHOBJ* ppo, const std::function<POINTFIX(POINTFIX)>& map) {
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
  return ok;
}

namespace {

// A point of a figure being cut, in 28.4 units, with how the edge arriving at it came about and
// how far along the figure's drawn edges a pen walks to it: along as the pen leaves the point,
// arrive as it reaches it (they differ only at a closed figure's first point, which its
// closing edge reaches at the figure's whole length).
enum class Arrival : uint8_t { kDrawn, kClosing, kCut };

struct CutPoint {
  double x;
  double y;
  Arrival arrival;
  double along = 0;
  double arrive = 0;
};

struct Figure {
  std::vector<CutPoint> points;
  bool closed = false;
};

// The reach in 28.4 units, both ends included.
struct Reach {
  double left, top, right, bottom;
};

constexpr double kPixel = 16.0;     // a pixel in 28.4
constexpr double kTolerance = 4.0;  // a quarter pixel in 28.4
// Halving a curve this often takes any piece of the 28.4 range below a unit.
constexpr int kDeepest = 40;
// Pieces one curve may be cut into, whatever its size: the reach holds few enough of them.
constexpr int kMostPieces = 1 << 16;

struct Curve {
  double x[4];
  double y[4];
  int depth;
};

void Halve(const Curve& c, Curve* first, Curve* second) {
  auto split = [](const double* v, double* a, double* b) {
    const double m01 = (v[0] + v[1]) / 2, m12 = (v[1] + v[2]) / 2, m23 = (v[2] + v[3]) / 2;
    const double m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, mid = (m012 + m123) / 2;
    a[0] = v[0], a[1] = m01, a[2] = m012, a[3] = mid;
    b[0] = mid, b[1] = m123, b[2] = m23, b[3] = v[3];
  };
  split(c.x, first->x, second->x);
  split(c.y, first->y, second->y);
  first->depth = second->depth = c.depth + 1;
}

// How far the chord may stray from the curve: three quarters of the largest second difference.
double Bend(const Curve& c) {
  double bend = 0;
  for (int i = 0; i < 2; ++i) {
    bend = std::max(bend,
                    std::fabs(c.x[i] - 2 * c.x[i + 1] + c.x[i + 2]) + std::fabs(c.y[i] - 2 * c.y[i + 1] + c.y[i + 2]));
  }
  return 0.75 * bend;
}

double Chord(const Curve& c) { return std::hypot(c.x[3] - c.x[0], c.y[3] - c.y[0]); }

double Polygon(const Curve& c) {
  double length = 0;
  for (int i = 0; i < 3; ++i) length += std::hypot(c.x[i + 1] - c.x[i], c.y[i + 1] - c.y[i]);
  return length;
}

// Every control point beyond one side of the reach: so is the whole piece, and its chord.
bool Beyond(const Curve& c, const Reach& reach) {
  auto all = [&](const double* v, auto test) { return test(v[0]) && test(v[1]) && test(v[2]) && test(v[3]); };
  return all(c.x, [&](double v) { return v < reach.left; }) || all(c.x, [&](double v) { return v > reach.right; }) ||
         all(c.y, [&](double v) { return v < reach.top; }) || all(c.y, [&](double v) { return v > reach.bottom; });
}

// The length of a piece, to about a unit: between its chord and its control polygon, halved
// until those agree.
double CurveLength(const Curve& whole, int* budget) {
  double length = 0;
  std::vector<Curve> stack{whole};
  while (!stack.empty()) {
    const Curve c = stack.back();
    stack.pop_back();
    const double chord = Chord(c), polygon = Polygon(c);
    if (polygon - chord <= kTolerance || c.depth >= kDeepest || *budget <= 0) {
      length += (chord + polygon) / 2;
      continue;
    }
    --*budget;
    Curve a, b;
    Halve(c, &a, &b);
    stack.push_back(b);
    stack.push_back(a);
  }
  return length;
}

// Appends a cubic curve from the figure's last point through three control points as lines
// within a quarter pixel of it where it may reach the page.  A piece lying wholly beyond the
// reach becomes its chord, which the cut takes away, so that a curve spanning the whole 28.4
// range costs no more than the part within the reach needs; for a dashed pen (measure) the
// chord counts the piece's own length, for the dashes after it.
void AppendFlattened(std::vector<CutPoint>& points, const POINTFIX* control, const Reach& reach, bool measure) {
  const CutPoint start = points.back();
  double along = start.arrive;
  int budget = kMostPieces;
  std::vector<Curve> stack{Curve{{start.x, double(control[0].x), double(control[1].x), double(control[2].x)},
                                 {start.y, double(control[0].y), double(control[1].y), double(control[2].y)},
                                 0}};
  while (!stack.empty()) {
    const Curve c = stack.back();
    stack.pop_back();
    const bool beyond = Beyond(c, reach);
    if (beyond || Bend(c) <= kTolerance || c.depth >= kDeepest || budget <= 0) {
      along += beyond && measure ? CurveLength(c, &budget) : Chord(c);
      points.push_back({c.x[3], c.y[3], Arrival::kDrawn, along, along});
      continue;
    }
    --budget;
    Curve a, b;
    Halve(c, &a, &b);
    stack.push_back(b);
    stack.push_back(a);
  }
}

void AppendLine(Figure& figure, double x, double y) {
  const CutPoint& last = figure.points.back();
  const double along = last.arrive + std::hypot(x - last.x, y - last.y);
  figure.points.push_back({x, y, Arrival::kDrawn, along, along});
}

// The path's figures with curves turned into lines.
std::vector<Figure> ReadFigures(PATHOBJ* path, const Reach& reach, bool measure) {
  std::vector<Figure> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = TRUE;
  bool startNext = true;
  auto closeFigure = [&] {
    if (figures.empty()) return;
    // The closing edge reaches the first point at the figure's whole length.
    Figure& figure = figures.back();
    const CutPoint& first = figure.points.front();
    const CutPoint& last = figure.points.back();
    figure.points.front().arrive = last.arrive + std::hypot(first.x - last.x, first.y - last.y);
  };
  while (more) {
    more = PATHOBJ_bEnum(path, &record);
    if (record.count == 0 || !record.pptfx) continue;
    ULONG first = 0;
    if ((record.flags & PD_BEGINSUBPATH) || startNext || figures.empty()) {
      closeFigure();
      figures.emplace_back();
      figures.back().points.push_back({double(record.pptfx[0].x), double(record.pptfx[0].y), Arrival::kClosing});
      first = 1;
    }
    Figure& figure = figures.back();
    if (record.flags & PD_BEZIERS) {
      for (ULONG i = first; i + 3 <= record.count; i += 3)
        AppendFlattened(figure.points, record.pptfx + i, reach, measure);
    } else {
      for (ULONG i = first; i < record.count; ++i)
        AppendLine(figure, double(record.pptfx[i].x), double(record.pptfx[i].y));
    }
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
    startNext = (record.flags & PD_ENDSUBPATH) != 0;
  }
  closeFigure();
  return figures;
}

// Cuts a loop to one side of a line: side(p) >= 0 keeps p, cross(a, b) is where the edge a-b
// meets the line.  Every part of an edge that stays keeps its arrival and how far along the
// figure it lies; the stretches where the loop ran beyond come back as edges along the line,
// marked cut.  What the loop encloses on the kept side is unchanged, under either fill rule.
template <typename Side, typename Cross>
std::vector<CutPoint> CutLoop(const std::vector<CutPoint>& loop, Side side, Cross cross) {
  std::vector<CutPoint> kept;
  if (loop.empty()) return kept;
  // A point where the edge arriving at p is cut lies that much short of p along it.  It lies
  // on a whole pixel: the generators get whole pixels, and a dashed pen walks the edge from the
  // point they get.
  auto at = [&](const CutPoint& s, const CutPoint& p, Arrival arrival) {
    CutPoint point = cross(s, p);
    point.x = std::round(point.x / kPixel) * kPixel;
    point.y = std::round(point.y / kPixel) * kPixel;
    point.arrival = arrival;
    point.along = point.arrive = p.arrive - std::hypot(p.x - point.x, p.y - point.y);
    return point;
  };
  const CutPoint* s = &loop.back();
  for (const CutPoint& p : loop) {
    const bool sIn = side(*s) >= 0;
    const bool pIn = side(p) >= 0;
    if (sIn && pIn) {
      kept.push_back(p);
    } else if (sIn) {
      kept.push_back(at(*s, p, p.arrival));
    } else if (pIn) {
      kept.push_back(at(*s, p, Arrival::kCut));
      kept.push_back(p);
    }
    s = &p;
  }
  return kept;
}

std::vector<CutPoint> CutToRectangle(std::vector<CutPoint> loop, const Reach& reach) {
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
  const double left = reach.left, right = reach.right, top = reach.top, bottom = reach.bottom;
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

// The cut loop as a pen walks it, its dashes falling on the drawn edges where they fell on the
// whole figure.  Every edge arriving cut lies along the reach's edge, beyond what the pen can
// mark on the page; where such an edge leads into a drawn one, the walk goes out of its way
// there until its length matches the figure's, to within whole dash periods.  The generators
// get whole pixels, so the detour is made of whole pixels too: back and forth along the reach's
// edge (which encloses nothing), and to finish, out along it by a, beyond it by b and back,
// a + b + hypot(a, b) long, which comes within a few hundredths of a pixel of any length; the
// sliver that encloses lies beyond the reach, off the page.
std::vector<CutPoint> WithDashPhase(const std::vector<CutPoint>& loop, const Reach& reach, double period) {
  if (period <= 0 || loop.size() < 2) return loop;
  std::vector<CutPoint> walked;
  walked.reserve(loop.size());
  double length = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const CutPoint& p = loop[i];
    if (i > 0) length += std::hypot(p.x - walked.back().x, p.y - walked.back().y);
    walked.push_back(p);
    const bool runStarts = i + 1 < loop.size() && loop[i + 1].arrival != Arrival::kCut;
    if (p.arrival != Arrival::kCut || !runStarts) continue;
    double missing = std::fmod(p.along - length, period);
    if (missing < 0) missing += period;
    // Along the side of the reach the point lies on, towards its middle, which leaves at least
    // half that side to go to and fro in; beyond the reach away from the page.
    const bool onLeft = std::fabs(p.x - reach.left) < 0.5, onRight = std::fabs(p.x - reach.right) < 0.5;
    const bool onSide = onLeft || onRight;
    const double from = onSide ? p.y : p.x;
    const double low = onSide ? reach.top : reach.left, high = onSide ? reach.bottom : reach.right;
    const double toward = high - from >= from - low ? 1 : -1;
    const double room = std::max(1.0, std::floor((toward > 0 ? high - from : from - low) / kPixel));
    const double away = onSide ? (onLeft ? -1 : 1) : (std::fabs(p.y - reach.top) < 0.5 ? -1 : 1);
    auto detour = [&](double out, double beyond) {
      CutPoint turn = p;
      (onSide ? turn.y : turn.x) += toward * out * kPixel;
      if (out > 0) walked.push_back(turn);
      turn = p;
      (onSide ? turn.x : turn.y) += away * beyond * kPixel;
      if (beyond > 0) walked.push_back(turn);
      walked.push_back(p);
      length += (out + beyond + std::hypot(out, beyond)) * kPixel;
    };
    constexpr double kMostBeyond = 64;
    // Pixels the walk owes; b at most 64 pixels beyond the reach.
    double owed = missing / kPixel;
    while (owed >= 2 * room + kMostBeyond) {
      detour(room, 0);
      owed -= 2 * room;
    }
    // For each b the a that fits best solves a + hypot(a, b) = owed - b: a = (r^2 - b^2) / 2r.
    double bestOut = 0, bestBeyond = 0, bestError = owed;
    for (double beyond = 0; beyond <= kMostBeyond && beyond <= owed + 1; ++beyond) {
      const double r = owed - beyond;
      const double exact = r > 0 ? (r * r - beyond * beyond) / (2 * r) : 0;
      for (const double out : {std::floor(exact), std::floor(exact) + 1}) {
        if (out < 0 || out > room) continue;
        const double error = std::fabs(out + beyond + std::hypot(out, beyond) - owed);
        if (error < bestError) bestError = error, bestOut = out, bestBeyond = beyond;
      }
    }
    if (bestOut > 0 || bestBeyond > 0) detour(bestOut, bestBeyond);
  }
  return walked;
}

POINTFIX ToFix(const CutPoint& p) { return POINTFIX{FIX(std::lround(p.x)), FIX(std::lround(p.y))}; }

}  // namespace

bool PathLiesWithin(PATHOBJ* path, const RECTL& reach) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return (int64_t(bounds.xLeft) >> 4) >= reach.left && (int64_t(bounds.xRight) >> 4) < reach.right &&
         (int64_t(bounds.yTop) >> 4) >= reach.top && (int64_t(bounds.yBottom) >> 4) < reach.bottom;
}

PATHOBJ* PathWithinReach(PATHOBJ* path, const RECTL& reach, bool* failed, double dashPeriod) {
  *failed = false;
  if (!path || PathLiesWithin(path, reach)) return nullptr;
  PATHOBJ* out = nullptr;
  try {
    const Reach within = {double(reach.left) * 16, double(reach.top) * 16, double(reach.right - 1) * 16,
                          double(reach.bottom - 1) * 16};
    const std::vector<Figure> figures = ReadFigures(path, within, dashPeriod > 0);
    out = EngCreatePath();
    if (!out) {
      *failed = true;
      return nullptr;
    }
    const double period = dashPeriod > 0 ? dashPeriod * 16 : 0;
    bool ok = true;
    for (const Figure& figure : figures) {
      std::vector<CutPoint> loop = CutToRectangle(figure.points, within);
      if (loop.empty()) continue;
      if (!figure.closed || period > 0) {
        // An open figure is filled as if closed but stroked only along the edges drawn: the
        // edge that closes it, or where it is gone the one along the cut, must stay the
        // implicit one from the last point to the first.  A dashed figure starts where its
        // dashes do, or on the cut.
        auto closing =
            std::find_if(loop.begin(), loop.end(), [](const CutPoint& p) { return p.arrival == Arrival::kClosing; });
        if (closing == loop.end()) {
          closing =
              std::find_if(loop.begin(), loop.end(), [](const CutPoint& p) { return p.arrival == Arrival::kCut; });
        }
        if (closing != loop.end()) std::rotate(loop.begin(), closing, loop.end());
      }
      if (figure.closed && period > 0 && loop.size() > 1 && loop.back().arrival == Arrival::kCut &&
          loop.front().arrival == Arrival::kClosing) {
        // The closing edge comes back from beyond the reach: its dashes fall where they fell
        // on the whole figure only when the edge is drawn to the first point, not left to the
        // close, whose phase the walk along the cut cannot set.
        CutPoint back = loop.front();
        back.along = back.arrive;
        loop.push_back(back);
      }
      loop = WithDashPhase(loop, within, period);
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

int BezierSteps(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3) {
  const double ddx = std::max(std::fabs(p0.x - 2.0 * p1.x + p2.x), std::fabs(p1.x - 2.0 * p2.x + p3.x));
  const double ddy = std::max(std::fabs(p0.y - 2.0 * p1.y + p2.y), std::fabs(p1.y - 2.0 * p2.y + p3.y));
  const double bend = std::sqrt(ddx * ddx + ddy * ddy);  // 28.4 units
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(bend * 0.75 / 4.0))), 1, 256);
}

double BezierPoint(double p0, double p1, double p2, double p3, int step, int steps) {
  const double t = static_cast<double>(step) / steps;
  const double u = 1.0 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return a * p0 + b * p1 + c * p2 + d * p3;
}

void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>* out) {
  const int steps = BezierSteps(p0, p1, p2, p3);
  for (int i = 1; i <= steps; ++i) {
    out->push_back({static_cast<FIX>(std::lround(BezierPoint(p0.x, p1.x, p2.x, p3.x, i, steps))),
                    static_cast<FIX>(std::lround(BezierPoint(p0.y, p1.y, p2.y, p3.y, i, steps)))});
  }
  out->back() = p3;
}
