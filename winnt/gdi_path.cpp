// Path translation.  GDI hands out the records of a path one by one; every record becomes one
// segment of the open sub-path, and sub-paths nest when a new one begins before the open one
// ended (which GDI does not do, but a path built by hand may).
#include "winnt/gdi_path.h"

#include "engine/core/counted.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/point_list.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"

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
