// Point figures.
#include "engine/graphics/polygon_graphic.h"

#include "engine/core/peripheral.h"

#include <algorithm>
#include <new>

// Builds the figures that are given by points and hands them to a peripheral for drawing. The
// constructors here edit the list that the base constructor has filled: a polygon gets closed,
// while a polyline or Bezier figure gives its first point to the start point. The two figures that
// continue from the current position leave their list alone. Execute then passes the figure itself
// to the peripheral's drawing call for its kind.
TRV_DEFINE_CLASS(GPolygonGraphic, GShapeGraphic);
TRV_DEFINE_CLASS(GPolyLineGraphic, GShapeGraphic);
TRV_DEFINE_CLASS(GPolyLineToGraphic, GShapeGraphic);
TRV_DEFINE_CLASS(GPolyBezierGraphic, GShapeGraphic);
TRV_DEFINE_CLASS(GPolyBezierToGraphic, GShapeGraphic);

namespace {

// Moves the first point into the start point; the figure's points begin after it.
void SplitOffStart(GShapeGraphic& shape, GPointList& points) {
  // An empty list has no first point to read, so the start point stays as it was.
  if (points.Count() == 0) return;
  // The point has to be taken before DropFirst, after which At(0) is the second point given.
  shape.SetStartPoint(*points.At(0));
  points.DropFirst();
}

}  // namespace

// When the closed list cannot be had (no memory, or one point too many to store) the outline
// stays as given.
GPolygonGraphic::GPolygonGraphic(const GPointList& points, MPersistentObject* attributes, int32_t key)
    : GFigureGraphic(points, attributes, key) {
  GPointList& own = MutablePoints();
  const uint32_t count = own.Count();
  // A single point already ends where it starts, and closing adds one point, so count + 1 must
  // still fit the list.
  if (count < 2 || count >= GPointList::kMaxPoints) return;
  const GPoint16 first = *own.At(0);
  const GPoint16 last = *own.At(count - 1);
  if (first.x == last.x && first.y == last.y) return;
  std::unique_ptr<GPoint16[]> closed(new (std::nothrow) GPoint16[count + 1]);
  if (!closed) return;
  // The points A, B, C become C, A, B, C: four points, the last equal to the first.
  closed[0] = last;
  std::copy(own.Current(), own.Current() + count, closed.get() + 1);
  own = GPointList::Adopt(std::move(closed), count + 1);
}

GPolyLineGraphic::GPolyLineGraphic(const GPointList& points, MPersistentObject* attributes, int32_t key)
    : GFigureGraphic(points, attributes, key) {
  SplitOffStart(*this, MutablePoints());
}

GPolyBezierGraphic::GPolyBezierGraphic(const GPointList& points, MPersistentObject* attributes, int32_t key)
    : GFigureGraphic(points, attributes, key) {
  SplitOffStart(*this, MutablePoints());
}

GStatus GPolygonGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPolygon(this); }

GStatus GPolyLineGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPolyLine(this); }

GStatus GPolyLineToGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPolyLineTo(this); }

GStatus GPolyBezierGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPolyBezier(this); }

GStatus GPolyBezierToGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPolyBezierTo(this); }
