// The graphics state as the PostScript generator writes it: pens and brushes with their colours,
// line caps, joins and dashes, the fill mode and the clips.  The handlers of the drawing state
// switch to driver space first; each clears the attribute's changed mark.
#include "engine/postscript/postscript.h"

#include "engine/core/enum_attribute.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/dash_lengths.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_clip.h"
#include "engine/devices/pdl_device.h"
#include "engine/postscript/pslib_graphics.h"

#include <vector>

namespace {

constexpr int32_t kPsSpaceGray = 0;
constexpr int32_t kPsSpaceRgb = 1;

// The clip region operand: 1 keeps the outside of the figure, 0 its inside (also when not given).
int32_t clipRegion(const GClip& clip) { return clip.GetClipRegion() == kClipOutside ? 1 : 0; }

// The clip's fill rule, when it gives one, as the procset's clip mode (0 even-odd).
GStatus writeClipMode(PslibWriter& writer, const GClip& clip) {
  const int32_t rule = clip.GetFillRule();
  if (rule != kClipFillEvenOdd && rule != kClipFillWinding) return kStatusOk;
  return PslibClipMode(writer, rule);
}

}  // namespace

GGreyConverter GPostScript::GetGreyConverter() const {
  const GPdlDevice* device = GetDocumentDevice();
  const GGreyConverter converter = device ? device->GetGreyConverter() : nullptr;
  return converter ? converter : GrayFromRGB;
}

GStatus GPostScript::SetBrush(GBrush* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  GPaint* paint = attribute->GetPaint();
  if (status == kStatusOk && paint) status = paint->SendAsBrushPaint(this);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetNoBrush(GNoBrush* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibBrushNull(*writer_);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetPen(GPen* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibSolidLine(*writer_);
  if (status == kStatusOk) status = PslibLineWidth(*writer_, attribute->GetWidth());
  GPaint* paint = attribute->GetPaint();
  if (status == kStatusOk && paint) status = paint->SendAsPenPaint(this);
  attribute->SetChanged(0);
  return Answer(status);
}

// The dash offset is not sent: every dashed line starts with a dash.
GStatus GPostScript::SetDashedPen(GDashedPen* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  const std::vector<int16_t> dashes =
      DashesDrawSolid(attribute->GetDashes(), attribute->GetDashCount())
          ? std::vector<int16_t>()
          : DashLengthsForPrinter(attribute->GetDashes(), attribute->GetDashCount());
  if (status == kStatusOk) status = PslibDash(*writer_, dashes.data(), int32_t(dashes.size()));
  if (status == kStatusOk) status = PslibLineWidth(*writer_, attribute->GetWidth());
  GPaint* paint = attribute->GetPaint();
  if (status == kStatusOk && paint) status = paint->SendAsPenPaint(this);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetNoPen(GNoPen* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibPenNull(*writer_);
  attribute->SetChanged(0);
  return Answer(status);
}

// The engine's round, square and flat caps are PostScript's line caps 1, 2 and 0.
GStatus GPostScript::SetCap(GCap* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  int32_t cap = -1;
  switch (attribute->GetStyle()) {
    case kCapRound:
      cap = 1;
      break;
    case kCapSquare:
      cap = 2;
      break;
    case kCapFlat:
      cap = 0;
      break;
    default:
      break;
  }
  if (status == kStatusOk && cap >= 0) status = PslibLineCap(*writer_, cap);
  attribute->SetChanged(0);
  return Answer(status);
}

// The engine's miter, round and bevel joins are PostScript's line joins 0 to 2; "none" is sent
// as it stands.
GStatus GPostScript::SetJoint(GJoint* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  const int32_t join = attribute->GetStyle();
  if (status == kStatusOk && join >= kJointMiter && join <= kJointNone) status = PslibLineJoin(*writer_, join);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetMiterJoint(GMiterJoint* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibMiterLimit(*writer_, int32_t(attribute->GetMiterLimit().ToLong()));
  if (status == kStatusOk) status = PslibLineJoin(*writer_, kJointMiter);
  attribute->SetChanged(0);
  return Answer(status);
}

// The procset's fill flag is 1 for even-odd.
GStatus GPostScript::SetFillMode(GFillMode* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk && attribute->GetMode() == kFillAlternate) status = PslibFillMode(*writer_, 1);
  if (status == kStatusOk && attribute->GetMode() == kFillWinding) status = PslibFillMode(*writer_, 0);
  attribute->SetChanged(0);
  return Answer(status);
}

// The interpreter's page may be the whole sheet: the page clip is cut to the printable area, as
// every image of the page is, so that a shape crossing the edge stops there.
GStatus GPostScript::SetClipToPage(GClipToPage* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = PslibInitClip(*writer_);
  if (status == kStatusOk && currentMedium_) {
    const GRect area = RasterPrintableArea(GetStateFor(keys::peripheral::kGraphicsState), currentMedium_);
    status = PslibClipRect(*writer_, 0, area.right - area.left, area.bottom - area.top, area.left, area.top);
  }
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToPath(GClipToPath* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  SetDefiningClipPath(1);
  if (status == kStatusOk) status = writeClipMode(*writer_, *attribute);
  GPathGraphic* path = attribute->GetPath();
  if (status == kStatusOk && path) status = path->Execute(this);
  if (status == kStatusOk) status = PslibClipPath(*writer_, clipRegion(*attribute));
  SetDefiningClipPath(0);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToRectangle(GClipToRectangle* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = writeClipMode(*writer_, *attribute);
  const std::vector<GRect>& rectangles = attribute->GetRectangles();
  const int32_t region = clipRegion(*attribute);
  if (status == kStatusOk && rectangles.size() == 1) {
    const GRect& r = rectangles.front();
    status = PslibClipRect(*writer_, region, r.right - r.left, r.bottom - r.top, r.left, r.top);
  } else if (status == kStatusOk && rectangles.size() > 1) {
    status = PslibNewPath(*writer_);
    for (size_t i = 0; status == kStatusOk && i < rectangles.size(); ++i) {
      const GRect& r = rectangles[i];
      status = PslibRectangle(*writer_, r.right - r.left, r.bottom - r.top, r.left, r.top, false);
    }
    if (status == kStatusOk) status = PslibClipPath(*writer_, region);
  }
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  if (status == kStatusOk) status = writeClipMode(*writer_, *attribute);
  const GRect& r = attribute->GetRectangle();
  if (status == kStatusOk) {
    status = PslibClipRect(*writer_, clipRegion(*attribute), r.right - r.left, r.bottom - r.top, r.left, r.top);
  }
  attribute->SetChanged(0);
  return Answer(status);
}

// The printer keeps its own colour mapping and halftone: only the coordinate space is owed.
GStatus GPostScript::SetColorMap(GColorMap* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetHalftone(GHalftone* attribute) {
  GStatus status = SelectCoordinateSpace(kPsSpaceDriver);
  attribute->SetChanged(0);
  return Answer(status);
}

// Pens select the RGB colour space in either mode; their grey goes with J.
GStatus GPostScript::SetPenColorPaint(GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  if (!colour) return TakeOutputStatus();
  const uint8_t red = colour->GetRed();
  const uint8_t green = colour->GetGreen();
  const uint8_t blue = colour->GetBlue();
  GStatus status = PslibColorSpace(*writer_, kPsSpaceRgb);
  if (status == kStatusOk && colour_ == 1) status = PslibPenRgb(*writer_, red, green, blue);
  else if (status == kStatusOk) status = PslibPenGray(*writer_, GetGreyConverter()(red, green, blue));
  return Answer(status);
}

// Grey brushes switch the image colour space to grey as well.
GStatus GPostScript::SetBrushColorPaint(GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  if (!colour) return TakeOutputStatus();
  const uint8_t red = colour->GetRed();
  const uint8_t green = colour->GetGreen();
  const uint8_t blue = colour->GetBlue();
  if (colour_ == 1) {
    GStatus status = PslibColorSpace(*writer_, kPsSpaceRgb);
    if (status == kStatusOk) status = PslibBrushRgb(*writer_, red, green, blue);
    return Answer(status);
  }
  GStatus status = PslibColorSpace(*writer_, kPsSpaceGray);
  if (status == kStatusOk) status = PslibBrushGray(*writer_, GetGreyConverter()(red, green, blue));
  return Answer(status);
}
