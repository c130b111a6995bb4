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
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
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
  return either(status, TakeChannelError());
}

void GTamsel::SendPenWidth(GPen* attribute) {
  XLSetPenWidthUInt16(stream_, uint16_t(attribute->GetWidth()));
}

GStatus GTamsel::SetPen(GPen* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  XLSetLineDashSolid(stream_, 0);
  SendPenWidth(attribute);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  return either(status, TakeChannelError());
}

// A pattern without dashes would be an empty array, which the printer refuses: such a pen draws
// solid lines.
GStatus GTamsel::SetDashedPen(GDashedPen* attribute) {
  if (attribute->GetDashCount() <= 0 || !attribute->GetDashes()) return SetPen(attribute);
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  const uint16_t count = uint16_t(std::min<int32_t>(attribute->GetDashCount(), 0xFFFF));
  std::vector<uint16_t> dashes(attribute->GetDashes(), attribute->GetDashes() + count);
  XLSetLineDashOffset(stream_, dashes.data(), count, uint16_t(attribute->GetDashOffset()));
  SendPenWidth(attribute);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  return either(status, TakeChannelError());
}

GStatus GTamsel::SetNoBrush(GNoBrush* attribute) {
  attribute->SetChanged(0);
  brushSourceKind_ = kXLSourceNone;
  if (stream_) XLSetBrushSourceNull(stream_, 0);
  return TakeChannelError();
}

GStatus GTamsel::SetNoPen(GNoPen* attribute) {
  attribute->SetChanged(0);
  penSourceKind_ = kXLSourceNone;
  if (stream_) XLSetPenSourceNull(stream_, 0);
  return TakeChannelError();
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
  if (cap >= 0 && stream_) XLSetLineCap(stream_, uint8_t(cap));
  return TakeChannelError();
}

GStatus GTamsel::SetJoint(GJoint* attribute) {
  attribute->SetChanged(0);
  const int32_t join = attribute->GetStyle();
  if (join >= kJointMiter && join <= kJointNone && stream_) XLSetLineJoin(stream_, uint8_t(join));
  return TakeChannelError();
}

GStatus GTamsel::SetMiterJoint(GMiterJoint* attribute) {
  attribute->SetChanged(0);
  if (stream_) {
    XLSetMiterLimitUInt16(stream_, uint16_t(attribute->GetMiterLimit().ToLong()));
    XLSetLineJoin(stream_, 0);
  }
  return TakeChannelError();
}

GStatus GTamsel::SetFillMode(GFillMode* attribute) {
  attribute->SetChanged(0);
  if (stream_ && attribute->GetMode() == kFillAlternate) XLSetFillMode(stream_, 1);
  else if (stream_ && attribute->GetMode() == kFillWinding) XLSetFillMode(stream_, 0);
  return TakeChannelError();
}

void GTamsel::SendClipMode(const GClip& clip) {
  if (clip.GetFillRule() == kClipFillEvenOdd) XLSetClipMode(stream_, 1);
  else if (clip.GetFillRule() == kClipFillWinding) XLSetClipMode(stream_, 0);
}

GStatus GTamsel::SetClipToPage(GClipToPage* attribute) {
  attribute->SetChanged(0);
  if (stream_) XLSetClipToPage(stream_);
  return TakeChannelError();
}

GStatus GTamsel::SetClipToPath(GClipToPath* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  SetDefiningClipPath(1);
  SendClipMode(*attribute);
  GStatus status = kStatusOk;
  if (GPathGraphic* path = attribute->GetPath()) status = path->Execute(this);
  XLSetClipReplace(stream_, clipRegion(*attribute));
  SetDefiningClipPath(0);
  return either(TakeChannelError(), status);
}

GStatus GTamsel::SetClipToRectangle(GClipToRectangle* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  const std::vector<GRect>& rectangles = attribute->GetRectangles();
  if (rectangles.empty()) return TakeChannelError();
  SendClipMode(*attribute);
  if (rectangles.size() == 1) {
    const GRect& r = rectangles.front();
    XLSetClipRectangleSInt16(stream_, r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
    return TakeChannelError();
  }
  XLNewPath(stream_);
  for (const GRect& r : rectangles) XLRectanglePathSInt16(stream_, r.left, r.top, r.right, r.bottom);
  XLSetClipReplace(stream_, clipRegion(*attribute));
  return TakeChannelError();
}

GStatus GTamsel::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  SendClipMode(*attribute);
  const GRect& r = attribute->GetRectangle();
  XLSetClipRectangleSInt16(stream_, r.left, r.top, r.right, r.bottom, clipRegion(*attribute));
  return TakeChannelError();
}

GStatus GTamsel::SetRasterOperation(GRasterOperation* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  const uint16_t rop = attribute->GetRop();
  if (attribute->GetRopKind() == kRopTernary) {
    XLSetROP(stream_, uint8_t(rop));
  } else if (attribute->GetRopKind() == kRopForeBack) {
    // A background of the form 0xAx leaves the destination alone: source and pattern are
    // transparent.
    transparency_ = (rop >> 12) == 0xA ? 1 : 0;
    SetTransparencyModes(uint8_t(transparency_));
    XLSetROP(stream_, uint8_t(rop));
  }
  return TakeChannelError();
}

GStatus GTamsel::SetHalftone(GHalftone* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  const GCountedHandle configuration(GetConfiguration());
  XLVendorUnique2002(stream_, uint8_t(attribute->ResolveEntry(configuration)));
  return TakeChannelError();
}

GStatus GTamsel::SetColorMap(GColorMap* attribute) {
  attribute->SetChanged(0);
  if (!stream_) return TakeChannelError();
  const GCountedHandle configuration(GetConfiguration());
  XLVendorUnique2001(stream_, uint8_t(attribute->ResolveEntry(configuration)), kColorMapSecondAttribute);
  return TakeChannelError();
}

// Outside a page the transform stays marked, so that it goes out with the page's first graphic.
GStatus GTamsel::SetTransform(GTransformAttribute* attribute) {
  if (!IsInPage() || !stream_) return TakeChannelError();
  const GPoint16 offset = attribute->GetOffset();
  const GRealPoint scale = attribute->GetScale();
  XLSetPageDefaultCTM(stream_);
  XLSetPageOriginSInt16(stream_, offset.x, offset.y);
  XLSetPageRotationSInt16(stream_, attribute->GetRotation());
  XLSetPageScale(stream_, scale.GetX(), scale.GetY());
  attribute->SetChanged(0);
  return TakeChannelError();
}

GStatus GTamsel::SetValueAttribute(GValueAttribute* attribute) {
  attribute->SetChanged(0);
  return TakeChannelError();
}

GStatus GTamsel::SetStringAttribute(GStringAttribute* attribute) {
  attribute->SetChanged(0);
  return TakeChannelError();
}

GStatus GTamsel::SetRangeAttribute(GRangeAttribute* attribute) {
  attribute->SetChanged(0);
  return TakeChannelError();
}

GStatus GTamsel::SetEnumAttribute(GEnumAttribute* attribute) {
  attribute->ClearAllChanged();
  return TakeChannelError();
}
