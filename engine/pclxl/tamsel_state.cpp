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
#include "engine/pclxl/xl_operators.h"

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

void GTamsel::SendPenWidth(GPen* attribute) { XLSetPenWidthUInt16(Stream(), uint16_t(attribute->GetWidth())); }

GStatus GTamsel::SetPen(GPen* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  XLSetLineDashSolid(Stream(), 0);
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
  if (!Stream()) return TakeWriteError();
  const uint16_t count = uint16_t(std::min<int32_t>(attribute->GetDashCount(), 0xFFFF));
  const std::vector<int16_t> lengths = DashLengthsForPrinter(attribute->GetDashes(), count);
  std::vector<uint16_t> dashes(lengths.begin(), lengths.end());
  XLSetLineDashOffset(Stream(), dashes.data(), count, uint16_t(attribute->GetDashOffset()));
  SendPenWidth(attribute);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  return either(status, TakeWriteError());
}

GStatus GTamsel::SetNoBrush(GNoBrush* attribute) {
  attribute->SetChanged(0);
  brushSourceKind_ = kXLSourceNone;
  if (Stream()) XLSetBrushSourceNull(Stream(), 0);
  return TakeWriteError();
}

GStatus GTamsel::SetNoPen(GNoPen* attribute) {
  attribute->SetChanged(0);
  penSourceKind_ = kXLSourceNone;
  if (Stream()) XLSetPenSourceNull(Stream(), 0);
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
  if (cap >= 0 && Stream()) XLSetLineCap(Stream(), uint8_t(cap));
  return TakeWriteError();
}

GStatus GTamsel::SetJoint(GJoint* attribute) {
  attribute->SetChanged(0);
  const int32_t join = attribute->GetStyle();
  if (join >= kJointMiter && join <= kJointNone && Stream()) XLSetLineJoin(Stream(), uint8_t(join));
  return TakeWriteError();
}

GStatus GTamsel::SetMiterJoint(GMiterJoint* attribute) {
  attribute->SetChanged(0);
  if (Stream()) {
    XLSetMiterLimitUInt16(Stream(), uint16_t(attribute->GetMiterLimit().ToLong()));
    XLSetLineJoin(Stream(), 0);
  }
  return TakeWriteError();
}

GStatus GTamsel::SetFillMode(GFillMode* attribute) {
  attribute->SetChanged(0);
  if (Stream() && attribute->GetMode() == kFillAlternate)
    XLSetFillMode(Stream(), 1);
  else if (Stream() && attribute->GetMode() == kFillWinding)
    XLSetFillMode(Stream(), 0);
  return TakeWriteError();
}

void GTamsel::SendClipMode(const GClip& clip) {
  if (clip.GetFillRule() == kClipFillEvenOdd)
    XLSetClipMode(Stream(), 1);
  else if (clip.GetFillRule() == kClipFillWinding)
    XLSetClipMode(Stream(), 0);
}

// The printer's page is its whole sheet to some interpreters: the page clip is cut to the
// printable area, as every raster of the page is, so that a shape crossing the edge stops there.
GStatus GTamsel::SetClipToPage(GClipToPage* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  XLSetClipToPage(Stream());
  if (pageMedia_) {
    const GRect area = RasterPrintableArea(GetStateFor(keys::peripheral::kGraphicsState), pageMedia_);
    XLSetClipRectangleSInt16(Stream(), area.left, area.top, area.right, area.bottom, 0);  // region 0: inside
  }
  return TakeWriteError();
}

GStatus GTamsel::SetClipToPath(GClipToPath* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  SetDefiningClipPath(1);
  SendClipMode(*attribute);
  GStatus status = kStatusOk;
  if (GPathGraphic* path = attribute->GetPath()) status = path->Execute(this);
  XLSetClipReplace(Stream(), clipRegion(*attribute));
  SetDefiningClipPath(0);
  return either(TakeWriteError(), status);
}

GStatus GTamsel::SetClipToRectangle(GClipToRectangle* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  const std::vector<GRect>& rectangles = attribute->GetRectangles();
  if (rectangles.empty()) return TakeWriteError();
  SendClipMode(*attribute);
  if (rectangles.size() == 1) {
    const GRect& r = rectangles.front();
    XLSetClipRectangleSInt16(Stream(), r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
    return TakeWriteError();
  }
  XLNewPath(Stream());
  for (const GRect& r : rectangles) XLRectanglePathSInt16(Stream(), r.left, r.top, r.right, r.bottom);
  XLSetClipReplace(Stream(), clipRegion(*attribute));
  return TakeWriteError();
}

GStatus GTamsel::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  SendClipMode(*attribute);
  const GRect& r = attribute->GetRectangle();
  XLSetClipRectangleSInt16(Stream(), r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
  return TakeWriteError();
}

GStatus GTamsel::SetRasterOperation(GRasterOperation* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  const uint16_t rop = attribute->GetRop();
  if (attribute->GetRopKind() == kRopTernary) {
    XLSetROP(Stream(), uint8_t(rop));
  } else if (attribute->GetRopKind() == kRopForeBack) {
    // A background of the form 0xAx leaves the destination alone: source and pattern are
    // transparent.
    transparency_ = (rop >> 12) == 0xA ? 1 : 0;
    SetTransparencyModes(uint8_t(transparency_));
    XLSetROP(Stream(), uint8_t(rop));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetHalftone(GHalftone* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  const GCountedHandle configuration(GetConfiguration());
  XLVendorUnique2002(Stream(), uint8_t(attribute->ResolveEntry(configuration)));
  return TakeWriteError();
}

GStatus GTamsel::SetColorMap(GColorMap* attribute) {
  attribute->SetChanged(0);
  if (!Stream()) return TakeWriteError();
  const GCountedHandle configuration(GetConfiguration());
  XLVendorUnique2001(Stream(), uint8_t(attribute->ResolveEntry(configuration)), kColorMapSecondAttribute);
  return TakeWriteError();
}

// Outside a page the transform stays marked, so that it goes out with the page's first graphic.
GStatus GTamsel::SetTransform(GTransformAttribute* attribute) {
  if (!IsInPage() || !Stream()) return TakeWriteError();
  const GPoint16 offset = attribute->GetOffset();
  const GRealPoint scale = attribute->GetScale();
  XLSetPageDefaultCTM(Stream());
  XLSetPageOriginSInt16(Stream(), offset.x, offset.y);
  XLSetPageRotationSInt16(Stream(), attribute->GetRotation());
  XLSetPageScale(Stream(), scale.GetX(), scale.GetY());
  attribute->SetChanged(0);
  return TakeWriteError();
}
