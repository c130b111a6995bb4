// The PostScript generator's figures: rectangles, ellipses, arcs, chords, pies and rounded
// rectangles by their bounds, poly-lines, polygons and Bezier curves as point runs the procset
// reads from the file, paths of sub-paths, and scan lines.  Coordinates are driver space.
#include "engine/postscript/postscript.h"

#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/shape.h"
#include "engine/postscript/pslib_graphics.h"
#include "engine/postscript/pslib_procset.h"

GStatus GPostScript::Answer(GStatus status) {
  const GStatus output = TakeOutputStatus();
  return output != kStatusOk ? output : status;
}

void GPostScript::BeginFigure() {
  if (!IsBuildingPath()) PslibNewPath(*writer_);
}

void GPostScript::EndFigure() {
  if (!IsBuildingPath()) PslibPaintPath(*writer_);
}

GStatus GPostScript::DrawRectangle(GRectangleGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  // The procset's B paints the rectangle itself: a lone rectangle needs no P.
  PslibRectangle(*writer_, box.right - box.left, box.bottom - box.top, box.left, box.top, !IsBuildingPath());
  currentX_ = box.left;
  currentY_ = box.top;
  return TakeOutputStatus();
}

GStatus GPostScript::DrawEllipse(GEllipseGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibEllipse(*writer_, box);
  EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return TakeOutputStatus();
}

GStatus GPostScript::DrawRoundRectangle(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibRoundRect(*writer_, box, *command->GetCornerSize());
  EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return TakeOutputStatus();
}

// An arc is only a line: the current point stays where it was.
GStatus GPostScript::DrawArc(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibArc(*writer_, command->GetArcDirection(), *command->GetStartPoint(), *command->GetEndPoint(),
           command->GetBounds());
  EndFigure();
  return TakeOutputStatus();
}

// Chords and pies run from the start point for a non-zero arc direction, else from the end.
GStatus GPostScript::DrawChord(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  const bool forward = command->GetArcDirection() != 0;
  const GPoint16 from = forward ? *command->GetStartPoint() : *command->GetEndPoint();
  const GPoint16 to = forward ? *command->GetEndPoint() : *command->GetStartPoint();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibChord(*writer_, from, to, box);
  EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return TakeOutputStatus();
}

GStatus GPostScript::DrawPie(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  const bool forward = command->GetArcDirection() != 0;
  const GPoint16 from = forward ? *command->GetStartPoint() : *command->GetEndPoint();
  const GPoint16 to = forward ? *command->GetEndPoint() : *command->GetStartPoint();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibPie(*writer_, from, to, box);
  EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return TakeOutputStatus();
}

void GPostScript::WriteLineTo(const GShapeGraphic& command) {
  const uint32_t count = command.GetPointCount();
  if (count == 0) return;
  const GPoint16* points = command.GetPointList().Current();
  PslibPolyline(*writer_, points, count);
  currentX_ = points[count - 1].x;
  currentY_ = points[count - 1].y;
  EndFigure();
}

GStatus GPostScript::DrawPolyLineTo(GPolyLineToGraphic* command) {
  if (!command) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  WriteLineTo(*command);
  return TakeOutputStatus();
}

GStatus GPostScript::DrawPolyLine(GPolyLineGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GPoint16 start = *command->GetStartPoint();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  PslibMoveOrLine(*writer_, start.x, start.y);
  currentX_ = start.x;
  currentY_ = start.y;
  RaisePathDepth();
  WriteLineTo(*command);
  LowerPathDepth();
  EndFigure();
  return TakeOutputStatus();
}

// The first point is written twice, as the move and as the first of the run, so that the run
// draws every edge before N closes the figure.
GStatus GPostScript::DrawPolygon(GPolygonGraphic* command) {
  if (!command) return TakeOutputStatus();
  const uint32_t count = command->GetPointCount();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  if (count > 0) {
    const GPoint16* points = command->GetPointList().Current();
    PslibMoveOrLine(*writer_, points[0].x, points[0].y);
    PslibPolyline(*writer_, points, count);
    PslibClosePath(*writer_);
    currentX_ = points[count - 1].x;
    currentY_ = points[count - 1].y;
  }
  EndFigure();
  return TakeOutputStatus();
}

// Whole segments only: points beyond the last multiple of three are not a curve.
void GPostScript::WriteBezierTo(const GShapeGraphic& command) {
  const uint32_t segments = command.GetBezierCount();
  if (segments == 0) return;
  const GPoint16* points = command.GetPointList().Current();
  PslibBezier(*writer_, points, segments);
  currentX_ = points[segments * 3 - 1].x;
  currentY_ = points[segments * 3 - 1].y;
  EndFigure();
}

GStatus GPostScript::DrawPolyBezierTo(GPolyBezierToGraphic* command) {
  if (!command) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  WriteBezierTo(*command);
  return TakeOutputStatus();
}

GStatus GPostScript::DrawPolyBezier(GPolyBezierGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GPoint16 start = *command->GetStartPoint();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  if (command->GetBezierCount() > 0) {
    PslibMoveOrLine(*writer_, start.x, start.y);
    currentX_ = start.x;
    currentY_ = start.y;
    RaisePathDepth();
    WriteBezierTo(*command);
    LowerPathDepth();
    if (currentX_ == start.x && currentY_ == start.y) PslibClosePath(*writer_);
  }
  EndFigure();
  return TakeOutputStatus();
}

GStatus GPostScript::DrawPath(GPathGraphic* command) {
  if (!command) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  BeginFigure();
  RaisePathDepth();
  GStatus status = kStatusOk;
  for (uint32_t i = 0; status == kStatusOk && i < command->GetCount(); ++i) {
    GCommand* member = command->MemberAt(i);
    if (member) status = member->Execute(this);
  }
  LowerPathDepth();
  if (status != kStatusOk) return Answer(status);
  if (IsBuildingPath()) {
    if (command->IsClosed()) PslibClosePath(*writer_);
    return TakeOutputStatus();
  }
  // A clip path is not painted: the clip handler makes it the clip.
  if (!IsDefiningClipPath()) PslibPaintPath(*writer_);
  return TakeOutputStatus();
}

// The procset needs no operator around a run of scan lines: a zero byte, white space to the
// interpreter, marks each end.
GStatus GPostScript::BeginScanLines(GShapeGraphic*) {
  SelectCoordinateSpace(kPsSpaceDriver);
  SetScanLineFlag(1);
  PslibNoOperator(*writer_);
  return TakeOutputStatus();
}

GStatus GPostScript::EndScanLines(GShapeGraphic*) {
  SetScanLineFlag(0);
  PslibNoOperator(*writer_);
  return TakeOutputStatus();
}

GStatus GPostScript::DrawScanLine(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibScanlines(*writer_, command->GetPointList().Current(), command->GetPointCount());
  return TakeOutputStatus();
}
