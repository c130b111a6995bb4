// The shapes given by a rectangle alone: rectangles and ellipses.
#pragma once

#include "engine/graphics/shape.h"

constexpr RWClassID GRectangleGraphicId = 659;
constexpr RWClassID GEllipseGraphicId = 655;

class GRectangleGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GRectangleGraphic);
  GRectangleGraphic() = default;
  // The rectangle is the shape's bounds.
  explicit GRectangleGraphic(const GRect& rectangle, MPersistentObject* attributes = nullptr, int32_t key = 0)
      : GFigureGraphic(rectangle, attributes, key) {}
  GRectangleGraphic(const GRectangleGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

class GEllipseGraphic : public GFigureGraphic {
 public:
  TRV_DECLARE_CLASS(GEllipseGraphic);
  GEllipseGraphic() = default;
  // The bounding rectangle is the shape's bounds.
  GEllipseGraphic(const GRect& rectangle, int32_t direction, MPersistentObject* attributes = nullptr, int32_t key = 0)
      : GFigureGraphic(rectangle, direction, attributes, key) {}
  GEllipseGraphic(const GEllipseGraphic& other) = default;

  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};
