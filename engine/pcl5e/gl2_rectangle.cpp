// Rectangles and ellipses as GL/2: a brush-only rectangle is one RR (or RQ) fill, any other is
// a four-sided polygon; an ellipse is four Bezier quarter arcs in polygon mode.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/attribute_composite.h"

#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/pcl5e/gl2_trigonometry.h"

#include <algorithm>

namespace {

// The overlap of two rectangles. Where they do not meet, the far edge is pulled back to the near
// one: spans 0 to 100 and 150 to 200 give left 150 and right 100, and right becomes 150. Callers
// can therefore detect an empty result by comparing edges for equality.
GRect intersect(const GRect& a, const GRect& b) {
  GRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (result.right < result.left) result.right = result.left;
  if (result.bottom < result.top) result.bottom = result.top;
  return result;
}

}  // namespace

GStatus GPcl5e::DrawRectangle(GRectangleGraphic* command) {
  const GRect bounds = command->GetBounds();
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GClipToRectangle* clip =
      graphics ? DynCast<GClipToRectangle>(graphics->FindByKey(keys::bundle::kClip)) : nullptr;
  // Splitting needs both the complex clip mode and a clip of two or more rectangles in the
  // graphics state; otherwise one call draws the whole rectangle.
  if (gl2_.clipMode != kClipWindowComplex || !clip || clip->Count() < 2)
    return DrawRectangleArea(bounds.left, bounds.top, bounds.right, bounds.bottom);
  // The printer's window is the page: the rectangle is drawn once per piece of the clip, each
  // time only where the piece and the rectangle overlap.
  for (const GRect& piece : clip->GetRectangles()) {
    const GRect area = intersect(piece, bounds);
    GStatus status = DrawRectangleArea(area.left, area.top, area.right, area.bottom);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// With a pen selected or a path being built, the rectangle is sent as a polygon; with only a
// brush, as a fill already cut to the clip rectangle. With neither, no shape is sent, but the
// cursor is still recorded at the corner.
GStatus GPcl5e::DrawRectangleArea(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (left == right || top == bottom) return TakeWriteError();
  const uint32_t mask = gl2_.penBrushMask;
  if (IsBuildingPath() || (mask & kPenSelected)) {
    EnterGL2(kGL2DrawingMask);
    ClosePolygon();
    MoveTo(GPoint16{left, top});
    // Read before BeginPath, so that EndPath is given the state from before this rectangle.
    const uint8_t saved = gl2_.polygonState;
    BeginPath(1);
    // The relative moves (C, 0), (0, D), (-C, 0), (0, -D).
    writer_.Template("PE%fC%G0%f0%G0%f0%G0%fD%G0%f0C-%G0%f0%G0%f0%G0%f0D-%G0;", {0, 0, right - left, bottom - top});
    EndPath(saved);
  } else if (mask == kBrushSelected) {
    GRect area{left, top, right, bottom};
    if (gl2_.clipMode == kClipWindowRectangle) area = intersect(area, gl2_.clip);
    if (area.left != area.right && area.top != area.bottom) {
      // The window is not needed: the area was clipped here.
      EnterGL2(kGL2DrawingMaskNoWindow);
      const bool relative = HasCapability(capabilities::pcl5e::kQuickRectangles);
      // RR uses the printer's polygon buffer, so a polygon remembered from earlier can't be
      // counted on after it.
      if (!relative) gl2_.DropCachedPolygon();
      SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
      // The last two values are a width and a height, not a corner: left 100 and right 300 send
      // 200.
      const std::initializer_list<int32_t> values = {area.left, area.top, int16_t(area.right - area.left),
                                                     int16_t(area.bottom - area.top)};
      // The printer still has a clip rectangle in force, perhaps an outdated one, so IW first
      // opens the window to the page. If a rectangle is still the wanted clip, it is marked
      // pending again for the next drawing that needs the window; for the other modes a bare IW is
      // already what SendClipWindow would send, so the mark is cleared.
      if (gl2_.clipModeSent == kClipWindowRectangle) {
        writer_.Template(relative ? "IWPU%fA%A0,%fB%A0RQ%fC%A0,%fD%A0" : "IWPU%fA%A0,%fB%A0RR%fC%A0,%fD%A0", values);
        gl2_.clipModeSent = kClipWindowPage;
        if (gl2_.clipMode == kClipWindowRectangle)
          gl2_.gl2Pending |= kGL2PendingClipWindow;
        else
          gl2_.gl2Pending &= ~kGL2PendingClipWindow;
      } else {
        writer_.Template(relative ? "PU%fA%A0,%fB%A0RQ%fC%A0,%fD%A0" : "PU%fA%A0,%fB%A0RR%fC%A0,%fD%A0", values);
      }
    }
  }
  cursorX_ = left;
  cursorY_ = top;
  return TakeWriteError();
}

GStatus GPcl5e::DrawEllipse(GEllipseGraphic* command) {
  EnterGL2(kGL2DrawingMask);
  const GRect bounds = command->GetBounds();
  // The same point serves as start and end of the arc, which makes it the full ellipse.
  const GPoint16 topCentre{int16_t((bounds.left + bounds.right) / 2), bounds.top};
  GPoint16 points[kPclArcPointCapacity];
  const int32_t count =
      ArcToBezier(bounds, topCentre, topCentre, command->GetArcDirection(), points, kPclArcPointCapacity);
  // One Bezier curve takes a start point and three more, so fewer than four points leave nothing
  // to draw.
  if (count < 4) return TakeWriteError();
  ClosePolygon();
  writer_.Template("PU%fA%A0,%fB%A0", {points[0].x, points[0].y});
  const uint8_t saved = gl2_.polygonState;
  BeginPath(1);
  // The first point was already reached by the PU move; only the points after it belong to the
  // curves.
  SendBezierPoints(points + 1, uint32_t(count - 1));
  EndPath(saved);
  return TakeWriteError();
}
