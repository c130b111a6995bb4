// Rectangles and ellipses.
#include "engine/graphics/rectangle_graphic.h"

#include "engine/core/peripheral.h"

// Each shape's Execute hands the shape itself to the peripheral's matching draw call and returns
// that call's status unchanged.
TRV_DEFINE_CLASS(GRectangleGraphic, GShapeGraphic);
TRV_DEFINE_CLASS(GEllipseGraphic, GShapeGraphic);

GStatus GRectangleGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawRectangle(this); }

GStatus GEllipseGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawEllipse(this); }
