// The graphics-state attributes as the PCL XL generator receives them: pens and brushes, line
// caps, joins and dashes, fill mode, clips, the raster operation with its transparency, halftone
// and colour map, and the page transform.  Each handler clears the attribute's changed mark
// (the transform only once it went out).
#include "engine/pclxl/tamsel.h"

#include "engine/core/configuration.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/dash_lengths.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_clip.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/transform.h"

#include <vector>

namespace {

// The colour map's second vendor attribute carries nothing: the entry is all the printer needs.
constexpr uint8_t kColorMapSecondAttribute = 0;

// The clip region of PCL XL: 1 outside, 0 inside.
uint8_t clipRegion(const GClip& clip) { return clip.GetClipRegion() == kClipOutside ? 1 : 0; }

// The first failure of two.
GStatus either(GStatus first, GStatus second) { return first != kStatusOk ? first : second; }

}  // namespace

// The grey level the device's mix-to-ROP maps ask for: entry (level - 1) & 15.
uint16_t GTamsel::GetGrayLevel(uint16_t level) {
  static constexpr uint16_t kLevels[16] = {204, 1, 2, 3, 84, 221, 86, 87, 168, 169, 170, 171, 252, 253, 252, 51};
  return kLevels[(level - 1) & 15];
}

GStatus GTamsel::SetBrush(GBrush* attribute) {
  attribute->SetChanged(0);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsBrushPaint(this) : kStatusOk;
  return either(status, TakeWriteError());
}

// A one-dot pen goes as width 0, the printer's thinnest line: our coordinates fall on the dots'
// edges, and a stroke one dot wide centred there touches two rows of dots, which the printer inks
// both, where GDI inks one.
void GTamsel::SendPenWidth(GPen* attribute) {
  const int32_t width = attribute->GetWidth();
  writer_.SetPenWidthUInt16(uint16_t(width == 1 ? 0 : width));
}

GStatus GTamsel::SetPen(GPen* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  writer_.SetLineDashSolid(0);
  SendPenWidth(attribute);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  return either(status, TakeWriteError());
}

// A pattern without dashes would be an empty array, which the printer refuses: such a pen draws
// solid lines.
GStatus GTamsel::SetDashedPen(GDashedPen* attribute) {
  if (DashesDrawSolid(attribute->GetDashes(), attribute->GetDashCount())) return SetPen(attribute);
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  const uint16_t count = uint16_t(std::min<int32_t>(attribute->GetDashCount(), 0xFFFF));
  const std::vector<int16_t> lengths = DashLengthsForPrinter(attribute->GetDashes(), count);
  std::vector<uint16_t> dashes(lengths.begin(), lengths.end());
  writer_.SetLineDashOffset(dashes.data(), count, uint16_t(attribute->GetDashOffset()));
  SendPenWidth(attribute);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  return either(status, TakeWriteError());
}

GStatus GTamsel::SetNoBrush(GNoBrush* attribute) {
  attribute->SetChanged(0);
  brushSourceKind_ = kXLSourceNone;
  writer_.SetBrushSourceNull(0);
  return TakeWriteError();
}

GStatus GTamsel::SetNoPen(GNoPen* attribute) {
  attribute->SetChanged(0);
  penSourceKind_ = kXLSourceNone;
  writer_.SetPenSourceNull(0);
  return TakeWriteError();
}

GStatus GTamsel::SetCap(GCap* attribute) {
  attribute->SetChanged(0);
  int cap = -1;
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
  if (cap >= 0) writer_.SetLineCap(uint8_t(cap));
  return TakeWriteError();
}

GStatus GTamsel::SetJoint(GJoint* attribute) {
  attribute->SetChanged(0);
  const int32_t join = attribute->GetStyle();
  if (join >= kJointMiter && join <= kJointNone) writer_.SetLineJoin(uint8_t(join));
  return TakeWriteError();
}

GStatus GTamsel::SetMiterJoint(GMiterJoint* attribute) {
  attribute->SetChanged(0);
  writer_.SetMiterLimitUInt16(uint16_t(attribute->GetMiterLimit().ToLong()));
  writer_.SetLineJoin(0);
  return TakeWriteError();
}

GStatus GTamsel::SetFillMode(GFillMode* attribute) {
  attribute->SetChanged(0);
  if (attribute->GetMode() == kFillAlternate)
    writer_.SetFillMode(1);
  else if (attribute->GetMode() == kFillWinding)
    writer_.SetFillMode(0);
  return TakeWriteError();
}

void GTamsel::SendClipMode(const GClip& clip) {
  if (clip.GetFillRule() == kClipFillEvenOdd)
    writer_.SetClipMode(1);
  else if (clip.GetFillRule() == kClipFillWinding)
    writer_.SetClipMode(0);
}

// The printer's page is its whole sheet to some interpreters: the page clip is cut to the
// printable area, as every raster of the page is, so that a shape crossing the edge stops there.
GStatus GTamsel::SetClipToPage(GClipToPage* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  writer_.SetClipToPage();
  if (pageMedia_) {
    const GRect area = RasterPrintableArea(GetStateFor(keys::peripheral::kGraphicsState), pageMedia_);
    writer_.SetClipRectangleSInt16(area.left, area.top, area.right, area.bottom, 0);  // region 0: inside
  }
  return TakeWriteError();
}

GStatus GTamsel::SetClipToPath(GClipToPath* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  SetDefiningClipPath(1);
  SendClipMode(*attribute);
  GStatus status = kStatusOk;
  if (GPathGraphic* path = attribute->GetPath()) status = path->Execute(this);
  writer_.SetClipReplace(clipRegion(*attribute));
  SetDefiningClipPath(0);
  return either(TakeWriteError(), status);
}

GStatus GTamsel::SetClipToRectangle(GClipToRectangle* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  const std::vector<GRect>& rectangles = attribute->GetRectangles();
  if (rectangles.empty()) return TakeWriteError();
  SendClipMode(*attribute);
  if (rectangles.size() == 1) {
    const GRect& r = rectangles.front();
    writer_.SetClipRectangleSInt16(r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
    return TakeWriteError();
  }
  writer_.NewPath();
  for (const GRect& r : rectangles) writer_.RectanglePathSInt16(r.left, r.top, r.right, r.bottom);
  writer_.SetClipReplace(clipRegion(*attribute));
  return TakeWriteError();
}

GStatus GTamsel::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  SendClipMode(*attribute);
  const GRect& r = attribute->GetRectangle();
  writer_.SetClipRectangleSInt16(r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
  return TakeWriteError();
}

GStatus GTamsel::SetRasterOperation(GRasterOperation* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  const uint16_t rop = attribute->GetRop();
  if (attribute->GetRopKind() == kRopTernary) {
    writer_.SetROP(uint8_t(rop));
  } else if (attribute->GetRopKind() == kRopForeBack) {
    // A background of the form 0xAx leaves the destination alone: source and pattern are
    // transparent.
    transparency_ = (rop >> 12) == 0xA ? 1 : 0;
    SetTransparencyModes(uint8_t(transparency_));
    writer_.SetROP(uint8_t(rop));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetHalftone(GHalftone* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  const GCountedHandle configuration(GetConfiguration());
  writer_.VendorUnique2002(uint8_t(attribute->ResolveEntry(configuration)));
  return TakeWriteError();
}

GStatus GTamsel::SetColorMap(GColorMap* attribute) {
  attribute->SetChanged(0);
  if (!writer_.HasStream()) return TakeWriteError();
  const GCountedHandle configuration(GetConfiguration());
  writer_.VendorUnique2001(uint8_t(attribute->ResolveEntry(configuration)), kColorMapSecondAttribute);
  return TakeWriteError();
}

// Outside a page the transform stays marked, so that it goes out with the page's first graphic.
GStatus GTamsel::SetTransform(GTransformAttribute* attribute) {
  if (!IsInPage() || !writer_.HasStream()) return TakeWriteError();
  const GPoint16 offset = attribute->GetOffset();
  const GRealPoint scale = attribute->GetScale();
  writer_.SetPageDefaultCTM();
  writer_.SetPageOriginSInt16(offset.x, offset.y);
  writer_.SetPageRotationSInt16(attribute->GetRotation());
  writer_.SetPageScale(scale.GetX(), scale.GetY());
  attribute->SetChanged(0);
  return TakeWriteError();
}
