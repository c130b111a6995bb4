// The graphics state as the PostScript generator writes it: pens and brushes with their colours,
// line caps, joins and dashes, the fill mode and the clips.  The handlers of the drawing state
// switch to driver space first; each clears the attribute's changed mark.
#include "engine/postscript/postscript.h"

#include "engine/core/enum_attribute.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/pdl_device.h"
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
#include "engine/postscript/pslib_graphics.h"

#include <vector>

namespace {

constexpr int32_t kPsSpaceGray = 0;
constexpr int32_t kPsSpaceRgb = 1;

// The standard procset's clip step without its initclip (AG is initclip then this), ending the
// line as an operator does.
constexpr char kPsClipAgain[] = "qxclip\r\n";

// The clip region operand: 1 keeps the outside of the figure, 0 its inside (also when not given).
int32_t clipRegion(const GClip& clip) { return clip.GetClipRegion() == kClipOutside ? 1 : 0; }

// The clip's fill rule, when it gives one, as the procset's clip mode (0 even-odd).
void writeClipMode(PslibWriter& writer, const GClip& clip) {
  const int32_t rule = clip.GetFillRule();
  if (rule == kClipFillEvenOdd || rule == kClipFillWinding) PslibClipMode(writer, rule);
}

}  // namespace

GGreyConverter GPostScript::GetGreyConverter() const {
  const GPdlDevice* device = GetDocumentDevice();
  const GGreyConverter converter = device ? device->GetGreyConverter() : nullptr;
  return converter ? converter : GrayFromRGB;
}

GStatus GPostScript::SetBrush(GBrush* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  GPaint* paint = attribute->GetPaint();
  const GStatus status = paint ? paint->SendAsBrushPaint(this) : kStatusOk;
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetNoBrush(GNoBrush* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibBrushNull(*writer_);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

GStatus GPostScript::SetPen(GPen* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibSolidLine(*writer_);
  PslibLineWidth(*writer_, attribute->GetWidth());
  GPaint* paint = attribute->GetPaint();
  const GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  attribute->SetChanged(0);
  return Answer(status);
}

// The dash offset is not sent: every dashed line starts with a dash.
GStatus GPostScript::SetDashedPen(GDashedPen* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  const std::vector<int16_t> dashes = DashesDrawSolid(attribute->GetDashes(), attribute->GetDashCount())
                                          ? std::vector<int16_t>()
                                          : DashLengthsForPrinter(attribute->GetDashes(), attribute->GetDashCount());
  PslibDash(*writer_, dashes.data(), int32_t(dashes.size()));
  PslibLineWidth(*writer_, attribute->GetWidth());
  GPaint* paint = attribute->GetPaint();
  const GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetNoPen(GNoPen* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibPenNull(*writer_);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// The engine's round, square and flat caps are PostScript's line caps 1, 2 and 0.
GStatus GPostScript::SetCap(GCap* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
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
  if (cap >= 0) PslibLineCap(*writer_, cap);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// The engine's miter, round and bevel joins are PostScript's line joins 0 to 2; "none" is sent
// as it stands.
GStatus GPostScript::SetJoint(GJoint* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  const int32_t join = attribute->GetStyle();
  if (join >= kJointMiter && join <= kJointNone) PslibLineJoin(*writer_, join);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

GStatus GPostScript::SetMiterJoint(GMiterJoint* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibMiterLimit(*writer_, int32_t(attribute->GetMiterLimit().ToLong()));
  PslibLineJoin(*writer_, kJointMiter);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// The procset's fill flag is 1 for even-odd.
GStatus GPostScript::SetFillMode(GFillMode* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  if (attribute->GetMode() == kFillAlternate) PslibFillMode(*writer_, 1);
  if (attribute->GetMode() == kFillWinding) PslibFillMode(*writer_, 0);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// The interpreter's page may be the whole sheet: the page clip is cut to the printable area, as
// every image of the page is, so that a shape crossing the edge stops there.
GStatus GPostScript::SetClipToPage(GClipToPage* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibInitClip(*writer_);
  if (currentMedium_) {
    const GRect area = RasterPrintableArea(GetStateFor(keys::peripheral::kGraphicsState), currentMedium_);
    PslibClipRect(*writer_, 0, area.right - area.left, area.bottom - area.top, area.left, area.top);
  }
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

void GPostScript::ClipToCurrentPath(int32_t region) {
  if (!clipNested_) {
    PslibClipPath(*writer_, region);
    return;
  }
  // The procset's own clip step without its initclip: what the clips before let through is
  // cut again, which is how the printer keeps a drawing within several clips at once.
  PslibWriteOperands(*writer_, {region}, "e");
  PslibWriteString(*writer_, kPsClipAgain);
}

GStatus GPostScript::SetClipWithin(GClipWithin* attribute) {
  GStatus status = kStatusOk;
  for (size_t i = 0; i < attribute->GetOuterCount() && status == kStatusOk; ++i) {
    clipNested_ = i > 0;
    status = attribute->GetOuter(i)->SendToHandler(this);
  }
  clipNested_ = attribute->GetOuterCount() > 0;
  SetDefiningClipPath(1);
  writeClipMode(*writer_, *attribute);
  GPathGraphic* path = attribute->GetPath();
  if (status == kStatusOk && path) status = path->Execute(this);
  if (status == kStatusOk) ClipToCurrentPath(clipRegion(*attribute));
  SetDefiningClipPath(0);
  clipNested_ = false;
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToPath(GClipToPath* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  if (auto* within = DynCast<GClipWithin>(attribute)) return SetClipWithin(within);
  SetDefiningClipPath(1);
  writeClipMode(*writer_, *attribute);
  GPathGraphic* path = attribute->GetPath();
  const GStatus status = path ? path->Execute(this) : kStatusOk;
  if (status == kStatusOk) ClipToCurrentPath(clipRegion(*attribute));
  SetDefiningClipPath(0);
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToRectangle(GClipToRectangle* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  writeClipMode(*writer_, *attribute);
  const std::vector<GRect>& rectangles = attribute->GetRectangles();
  const int32_t region = clipRegion(*attribute);
  if (rectangles.size() == 1 && !clipNested_) {
    const GRect& r = rectangles.front();
    PslibClipRect(*writer_, region, r.right - r.left, r.bottom - r.top, r.left, r.top);
  } else if (!rectangles.empty()) {
    PslibNewPath(*writer_);
    for (const GRect& r : rectangles) {
      PslibRectangle(*writer_, r.right - r.left, r.bottom - r.top, r.left, r.top, false);
    }
    ClipToCurrentPath(region);
  }
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

GStatus GPostScript::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  writeClipMode(*writer_, *attribute);
  const GRect& r = attribute->GetRectangle();
  if (clipNested_) {
    PslibNewPath(*writer_);
    PslibRectangle(*writer_, r.right - r.left, r.bottom - r.top, r.left, r.top, false);
    ClipToCurrentPath(clipRegion(*attribute));
  } else {
    PslibClipRect(*writer_, clipRegion(*attribute), r.right - r.left, r.bottom - r.top, r.left, r.top);
  }
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// The printer keeps its own colour mapping and halftone: only the coordinate space is owed.
GStatus GPostScript::SetColorMap(GColorMap* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

GStatus GPostScript::SetHalftone(GHalftone* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

// Pens select the RGB colour space in either mode; their grey goes with J.
GStatus GPostScript::SetPenColorPaint(GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  if (!colour) return TakeOutputStatus();
  const uint8_t red = colour->GetRed();
  const uint8_t green = colour->GetGreen();
  const uint8_t blue = colour->GetBlue();
  PslibColorSpace(*writer_, kPsSpaceRgb);
  if (colour_ == 1)
    PslibPenRgb(*writer_, red, green, blue);
  else
    PslibPenGray(*writer_, GetGreyConverter()(red, green, blue));
  return TakeOutputStatus();
}

// Grey brushes switch the image colour space to grey as well.
GStatus GPostScript::SetBrushColorPaint(GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  if (!colour) return TakeOutputStatus();
  const uint8_t red = colour->GetRed();
  const uint8_t green = colour->GetGreen();
  const uint8_t blue = colour->GetBlue();
  if (colour_ == 1) {
    PslibColorSpace(*writer_, kPsSpaceRgb);
    PslibBrushRgb(*writer_, red, green, blue);
    return TakeOutputStatus();
  }
  PslibColorSpace(*writer_, kPsSpaceGray);
  PslibBrushGray(*writer_, GetGreyConverter()(red, green, blue));
  return TakeOutputStatus();
}
