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

GStatus GPostScript::BeginFigure() { return IsBuildingPath() ? kStatusOk : PslibNewPath(*writer_); }

GStatus GPostScript::EndFigure() { return IsBuildingPath() ? kStatusOk : PslibPaintPath(*writer_); }

GStatus GPostScript::DrawRectangle(GRectangleGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  // The procset's B paints the rectangle itself: a lone rectangle needs no P.
  if (status == kStatusOk) {
    status = PslibRectangle(*writer_, box.right - box.left, box.bottom - box.top, box.left, box.top, !IsBuildingPath());
  }
  currentX_ = box.left;
  currentY_ = box.top;
  return Answer(status);
}

GStatus GPostScript::DrawEllipse(GEllipseGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) status = PslibEllipse(*writer_, box);
  if (status == kStatusOk) status = EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return Answer(status);
}

GStatus GPostScript::DrawRoundRectangle(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) status = PslibRoundRect(*writer_, box, *command->GetCornerSize());
  if (status == kStatusOk) status = EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return Answer(status);
}

// An arc is only a line: the current point stays where it was.
GStatus GPostScript::DrawArc(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) {
    status = PslibArc(*writer_, command->GetArcDirection(), *command->GetStartPoint(), *command->GetEndPoint(),
                      command->GetBounds());
  }
  if (status == kStatusOk) status = EndFigure();
  return Answer(status);
}

// Chords and pies run from the start point for a non-zero arc direction, else from the end.
GStatus GPostScript::DrawChord(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  const bool forward = command->GetArcDirection() != 0;
  const GPoint16 from = forward ? *command->GetStartPoint() : *command->GetEndPoint();
  const GPoint16 to = forward ? *command->GetEndPoint() : *command->GetStartPoint();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) status = PslibChord(*writer_, from, to, box);
  if (status == kStatusOk) status = EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return Answer(status);
}

GStatus GPostScript::DrawPie(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GRect box = command->GetBounds();
  const bool forward = command->GetArcDirection() != 0;
  const GPoint16 from = forward ? *command->GetStartPoint() : *command->GetEndPoint();
  const GPoint16 to = forward ? *command->GetEndPoint() : *command->GetStartPoint();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) status = PslibPie(*writer_, from, to, box);
  if (status == kStatusOk) status = EndFigure();
  currentX_ = box.left;
  currentY_ = box.top;
  return Answer(status);
}

GStatus GPostScript::WriteLineTo(const GShapeGraphic& command) {
  const uint32_t count = command.GetPointCount();
  if (count == 0) return kStatusOk;
  const GPoint16* points = command.GetPointList().Current();
  GStatus status = PslibPolyline(*writer_, points, count);
  currentX_ = points[count - 1].x;
  currentY_ = points[count - 1].y;
  if (status != kStatusOk) return status;
  return EndFigure();
}

GStatus GPostScript::DrawPolyLineTo(GPolyLineToGraphic* command) {
  if (!command) return TakeOutputStatus();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = WriteLineTo(*command);
  return Answer(status);
}

GStatus GPostScript::DrawPolyLine(GPolyLineGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GPoint16 start = *command->GetStartPoint();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk) status = PslibMoveOrLine(*writer_, start.x, start.y);
  currentX_ = start.x;
  currentY_ = start.y;
  if (status == kStatusOk) {
    RaisePathDepth();
    status = WriteLineTo(*command);
    LowerPathDepth();
  }
  if (status == kStatusOk) status = EndFigure();
  return Answer(status);
}

// The first point is written twice, as the move and as the first of the run, so that the run
// draws every edge before N closes the figure.
GStatus GPostScript::DrawPolygon(GPolygonGraphic* command) {
  if (!command) return TakeOutputStatus();
  const uint32_t count = command->GetPointCount();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk && count > 0) {
    const GPoint16* points = command->GetPointList().Current();
    status = PslibMoveOrLine(*writer_, points[0].x, points[0].y);
    if (status == kStatusOk) status = PslibPolyline(*writer_, points, count);
    if (status == kStatusOk) status = PslibClosePath(*writer_);
    currentX_ = points[count - 1].x;
    currentY_ = points[count - 1].y;
  }
  if (status == kStatusOk) status = EndFigure();
  return Answer(status);
}

// Whole segments only: points beyond the last multiple of three are not a curve.
GStatus GPostScript::WriteBezierTo(const GShapeGraphic& command) {
  const uint32_t segments = command.GetBezierCount();
  if (segments == 0) return kStatusOk;
  const GPoint16* points = command.GetPointList().Current();
  GStatus status = PslibBezier(*writer_, points, segments);
  currentX_ = points[segments * 3 - 1].x;
  currentY_ = points[segments * 3 - 1].y;
  if (status != kStatusOk) return status;
  return EndFigure();
}

GStatus GPostScript::DrawPolyBezierTo(GPolyBezierToGraphic* command) {
  if (!command) return TakeOutputStatus();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = WriteBezierTo(*command);
  return Answer(status);
}

GStatus GPostScript::DrawPolyBezier(GPolyBezierGraphic* command) {
  if (!command) return TakeOutputStatus();
  const GPoint16 start = *command->GetStartPoint();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  if (status == kStatusOk && command->GetBezierCount() > 0) {
    status = PslibMoveOrLine(*writer_, start.x, start.y);
    currentX_ = start.x;
    currentY_ = start.y;
    if (status == kStatusOk) {
      RaisePathDepth();
      status = WriteBezierTo(*command);
      LowerPathDepth();
    }
    if (status == kStatusOk && currentX_ == start.x && currentY_ == start.y) status = PslibClosePath(*writer_);
  }
  if (status == kStatusOk) status = EndFigure();
  return Answer(status);
}

GStatus GPostScript::DrawPath(GPathGraphic* command) {
  if (!command) return TakeOutputStatus();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = BeginFigure();
  RaisePathDepth();
  for (uint32_t i = 0; status == kStatusOk && i < command->GetCount(); ++i) {
    GCommand* member = command->MemberAt(i);
    if (member) status = member->Execute(this);
  }
  LowerPathDepth();
  if (status != kStatusOk) return Answer(status);
  if (IsBuildingPath()) {
    if (command->IsClosed()) status = PslibClosePath(*writer_);
    return Answer(status);
  }
  // A clip path is not painted: the clip handler makes it the clip.
  if (!IsDefiningClipPath()) status = PslibPaintPath(*writer_);
  return Answer(status);
}

// The procset needs no operator around a run of scan lines: a zero byte, white space to the
// interpreter, marks each end.
GStatus GPostScript::BeginScanLines(GShapeGraphic*) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  SetScanLineFlag(1);
  if (status == kStatusOk) status = PslibNoOperator(*writer_);
  return Answer(status);
}

GStatus GPostScript::EndScanLines(GShapeGraphic*) {
  SetScanLineFlag(0);
  return Answer(PslibNoOperator(*writer_));
}

GStatus GPostScript::DrawScanLine(GShapeGraphic* command) {
  if (!command) return TakeOutputStatus();
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibScanlines(*writer_, command->GetPointList().Current(), command->GetPointCount());
  return Answer(status);
}
