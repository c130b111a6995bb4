// Vector figures as GL/2: the polygon-mode protocol that fills and edges closed figures (PM0,
// PM1, PM2, FP, EP), paths, poly-lines in polyline-encoded form (PE) and Bezier curves (BZ).
// Coordinates are device dots; the GL/2 scaling makes one unit one dot.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/attribute_composite.h"

#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"

#include <algorithm>

void GPcl5e::ClosePolygon() {
  if (gl2_.polygonState & kPolygonModeOpen) writer_.Template("PM1");
}

void GPcl5e::BeginPath(int fill) {
  if (fill) gl2_.polygonState |= kPolygonFill;
  if (gl2_.polygonState & kPolygonFill) {
    // Polygon mode overwrites the printer's polygon buffer.
    gl2_.DropCachedPolygon();
    if (gl2_.polygonState & kPolygonModeOpen) return;
    writer_.Template("PM0");
    gl2_.polygonState |= kPolygonModeOpen;
    return;
  }
  // Stroked directly with the pen: a plain pen paint draws opaque, as GDI's pen does, the white
  // dots of a grey's screen covering what lies beneath.
  const bool plainPen = gl2_.penBrushMask == kPenSelected &&
                        (gl2_.penPaintKind == kPaintColour || gl2_.penPaintKind == kPaintRasterPlain);
  TrustPatternTransparency(true);
  SetPatternTransparency(plainPen ? 0 : gl2_.patternTransparency);
  SelectPaint(gl2_.penPaintKind, kPaintRolePen);
}

void GPcl5e::EndPath(uint8_t savedState) {
  if ((savedState & kPolygonFill) == (gl2_.polygonState & kPolygonFill)) return;
  writer_.Template("PM2");
  FillAndEdge();
  gl2_.polygonState = savedState;
}

void GPcl5e::FillAndEdge() {
  if (gl2_.penBrushMask & kBrushSelected) {
    SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
    writer_.Template("FP%fA%A0", {gl2_.fillMode});
  }
  if (gl2_.penBrushMask & kPenSelected) {
    SelectPaint(gl2_.penPaintKind, kPaintRolePen);
    writer_.Template("EP");
  }
}

void GPcl5e::MoveTo(GPoint16 point) {
  writer_.Template("PE=<%fA%G0%fB%G0;", {point.x, point.y});
  cursorX_ = point.x;
  cursorY_ = point.y;
}

// Each pair relative to the one before; the last ends the PE command.
void GPcl5e::SendRelativePoints(const GPoint16* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    writer_.Template(last ? "%fA%G0%fB%G0;" : "%fA%G0%fB%G0", {points[i].x - cursorX_, points[i].y - cursorY_});
    cursorX_ = points[i].x;
    cursorY_ = points[i].y;
  }
}

void GPcl5e::LineTo(const GPoint16* points, uint32_t count) {
  if (count == 0) return;
  BeginPath(0);
  writer_.Template("PE");
  SendRelativePoints(points, count);
  EndPath(gl2_.polygonState);
}

void GPcl5e::BezierTo(const GPoint16* points, uint32_t count) {
  const uint32_t used = count / 3 * 3;
  if (used == 0) return;
  BeginPath(0);
  SendBezierPoints(points, used);
}

void GPcl5e::SendBezierPoints(const GPoint16* points, uint32_t count) {
  writer_.Template("PDBZ");
  for (uint32_t i = 0; i < count; ++i)
    writer_.Template(i + 1 == count ? "%fA%A0,%fB%A0" : "%fA%A0,%fB%A0,", {points[i].x, points[i].y});
  cursorX_ = points[count - 1].x;
  cursorY_ = points[count - 1].y;
}

namespace {

// Whether a figure of the path is left open: its fill closes it, its stroke does not.
bool HasOpenFigure(GPathGraphic* path) {
  bool figures = false;
  for (uint32_t i = 0; i < path->GetCount(); ++i) {
    GPathGraphic* member = DynCast<GPathGraphic>(path->MemberAt(i));
    if (!member) continue;
    figures = true;
    if (HasOpenFigure(member)) return true;
  }
  // A path of segments is itself a figure.
  return !figures && !path->IsClosed();
}

}  // namespace

GStatus GPcl5e::DrawPath(GPathGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  const uint32_t mask = gl2_.penBrushMask;
  // Polygon mode edges every figure it filled as a closed one; an open figure both filled and
  // stroked is filled first, then its drawn edges stroked on their own.
  if (mask == (kPenSelected | kBrushSelected) && !(gl2_.polygonState & kPolygonFill) && HasOpenFigure(command)) {
    gl2_.penBrushMask = kBrushSelected;
    GStatus status = DrawPath(command);
    gl2_.penBrushMask = kPenSelected;
    if (status == kStatusOk) status = DrawPath(command);
    gl2_.penBrushMask = mask;
    return status;
  }
  const bool filled = mask == kBrushSelected || mask == (kPenSelected | kBrushSelected) ||
                      (mask <= kPenSelected && command->IsClosed());
  const uint8_t saved = gl2_.polygonState;
  if (filled) gl2_.polygonState |= kPolygonFill;
  GStatus status = kStatusOk;
  RaisePathDepth();
  for (uint32_t i = 0; status == kStatusOk && i < command->GetCount(); ++i) {
    GCommand* member = command->MemberAt(i);
    if (member) status = member->Execute(this);
  }
  LowerPathDepth();
  EndPath(saved);
  GStatus error = TakeWriteError();
  return error != kStatusOk ? error : status;
}

// The start point is kept apart from the points that continue from it.
GStatus GPcl5e::DrawPolyLine(GPolyLineGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  ClosePolygon();
  MoveTo(*command->GetStartPoint());
  RaisePathDepth();
  LineTo(command->GetPointList().Current(), command->GetPointCount());
  LowerPathDepth();
  return TakeWriteError();
}

GStatus GPcl5e::DrawPolyLineTo(GPolyLineToGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  LineTo(command->GetPointList().Current(), command->GetPointCount());
  return TakeWriteError();
}

GStatus GPcl5e::DrawPolyBezier(GPolyBezierGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  if (command->GetBezierCount() == 0) return TakeWriteError();
  const GPoint16 start = *command->GetStartPoint();
  ClosePolygon();
  writer_.Template("PU%fA%A0,%fB%A0", {start.x, start.y});
  const uint8_t saved = gl2_.polygonState;
  BeginPath(0);
  cursorX_ = start.x;
  cursorY_ = start.y;
  RaisePathDepth();
  BezierTo(command->GetPointList().Current(), command->GetPointCount());
  LowerPathDepth();
  EndPath(saved);
  return TakeWriteError();
}

GStatus GPcl5e::DrawPolyBezierTo(GPolyBezierToGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  BezierTo(command->GetPointList().Current(), command->GetPointCount());
  return TakeWriteError();
}

GStatus GPcl5e::DrawPolygon(GPolygonGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  const GPointList& list = command->GetPointList();
  const GPoint16* points = list.Current();
  const uint32_t count = list.Count();
  if (!(gl2_.polygonState & kPolygonFill) && gl2_.hasCachedPolygon && gl2_.cachedPolygon.size() == count &&
      std::equal(points, points + count, gl2_.cachedPolygon.begin(),
                 [](const GPoint16& a, const GPoint16& b) { return a.x == b.x && a.y == b.y; })) {
    // The printer's polygon buffer still holds this very outline.
    FillAndEdge();
    return TakeWriteError();
  }
  gl2_.DropCachedPolygon();
  if (count == 0) return TakeWriteError();
  ClosePolygon();
  MoveTo(points[0]);
  const uint8_t saved = gl2_.polygonState;
  BeginPath(1);
  writer_.Template("PE");
  for (uint32_t i = 0; i < count; ++i) {
    writer_.Template("%fA%G0%fB%G0", {points[i].x - cursorX_, points[i].y - cursorY_});
    cursorX_ = points[i].x;
    cursorY_ = points[i].y;
  }
  writer_.Template("%fA%G0%fB%G0;", {points[0].x - cursorX_, points[0].y - cursorY_});
  EndPath(saved);
  if (!(gl2_.polygonState & kPolygonFill)) {
    gl2_.cachedPolygon.assign(points, points + count);
    gl2_.hasCachedPolygon = 1;
  }
  return TakeWriteError();
}
