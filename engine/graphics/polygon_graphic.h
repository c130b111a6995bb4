// The figures given by points: closed polygons, lines and Bezier curves, either starting a
// figure at their first point or continuing from the current position.
#pragma once

#include "engine/graphics/shape.h"

constexpr RWClassID GPolygonGraphicId = 657;
constexpr RWClassID GPolyLineGraphicId = 658;
constexpr RWClassID GPolyLineToGraphicId = 663;
constexpr RWClassID GPolyBezierGraphicId = 653;
constexpr RWClassID GPolyBezierToGraphicId = 662;

// An outline that ends where it starts: when the last point differs from the first, the last
// point is put in front, so that the outline is closed.
class GPolygonGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GPolygonGraphic);
  GPolygonGraphic() = default;
  explicit GPolygonGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0);
  GPolygonGraphic(const GPolygonGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

// Lines from the start point (the first point given) through the remaining points.
class GPolyLineGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GPolyLineGraphic);
  GPolyLineGraphic() = default;
  explicit GPolyLineGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0);
  GPolyLineGraphic(const GPolyLineGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

 protected:
  bool HasStartPoint() const override { return true; }
};

// Lines from the current position through the points.
class GPolyLineToGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GPolyLineToGraphic);
  GPolyLineToGraphic() = default;
  explicit GPolyLineToGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0)
      : GFigureGraphic(points, attributes, key) {}
  GPolyLineToGraphic(const GPolyLineToGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

// Bezier segments from the start point (the first point given); the remaining points come in
// threes: two control points and the segment's end.
class GPolyBezierGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GPolyBezierGraphic);
  GPolyBezierGraphic() = default;
  explicit GPolyBezierGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0);
  GPolyBezierGraphic(const GPolyBezierGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

 protected:
  bool HasStartPoint() const override { return true; }
};

// Bezier segments from the current position, in threes as above.
class GPolyBezierToGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GPolyBezierToGraphic);
  GPolyBezierToGraphic() = default;
  explicit GPolyBezierToGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0)
      : GFigureGraphic(points, attributes, key) {}
  GPolyBezierToGraphic(const GPolyBezierToGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};
