// The graphics-state attributes as the PCL 5e generator receives them: pens, brushes, caps,
// joins, dashes, fill mode, raster operation, clips and the page transform.  Each handler clears
// the attribute's changed mark; those that only record a value send nothing.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/attribute_composite.h"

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
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/transform.h"

namespace {

// Degrees in [0, 360).
int32_t normalDegrees(int32_t degrees) {
  int32_t normal = degrees % 360;
  return normal < 0 ? normal + 360 : normal;
}

// The first failure of two.
GStatus either(GStatus first, GStatus second) { return first != kStatusOk ? first : second; }

}  // namespace

GStatus GPcl5e::SetBrush(GBrush* attribute) {
  attribute->SetChanged(0);
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsBrushPaint(this) : kStatusOk;
  gl2_.penBrushMask |= kBrushSelected;
  return either(status, PendingWriteError());
}

GStatus GPcl5e::SetNoBrush(GNoBrush* attribute) {
  attribute->SetChanged(0);
  gl2_.penBrushMask &= ~kBrushSelected;
  return PendingWriteError();
}

GStatus GPcl5e::SetNoPen(GNoPen* attribute) {
  attribute->SetChanged(0);
  gl2_.penBrushMask &= ~kPenSelected;
  return PendingWriteError();
}

GStatus GPcl5e::SetPen(GPen* attribute) {
  attribute->SetChanged(0);
  gl2_.penBrushMask |= kPenSelected;
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  SetPenWidth((GReal(attribute->GetWidth()) * gl2_.pageScale.GetX()).ToLong());
  if (gl2_.dashed) {
    EnterGL2(0);
    writer_.Template("LT");
    gl2_.dashed = 0;
  }
  return either(status, PendingWriteError());
}

GStatus GPcl5e::SetDashedPen(GDashedPen* attribute) {
  // A dash pattern without entries would be a line type of length 0, which the printer does
  // not take: such a pen draws solid lines.
  if (attribute->GetDashCount() <= 0 || !attribute->GetDashes()) return SetPen(attribute);
  attribute->SetChanged(0);
  gl2_.penBrushMask |= kPenSelected;
  GPaint* paint = attribute->GetPaint();
  GStatus status = paint ? paint->SendAsPenPaint(this) : kStatusOk;
  SetPenWidth((GReal(attribute->GetWidth()) * gl2_.pageScale.GetX()).ToLong());
  EnterGL2(0);
  writer_.Template("UL1");
  int32_t length = 0;
  for (int32_t i = 0; i < attribute->GetDashCount(); ++i) {
    writer_.Template(",%fA%A0", {attribute->GetDashes()[i]});
    length += attribute->GetDashes()[i];
  }
  // The pattern length in millimetres, absolute, on the sheet: the page's scale shortens or
  // lengthens the dashes as it does the pen's width and every shape (in hundredths of a dot).
  // Millimetres at 25.4 to the inch, as the pen's width, to the nearest hundredth: at 25 (and
  // cut to hundredths) the dashes came out 1.6 % short and drifted off the places GDI gives
  // them, a dash every 1,300 dots or so.
  const int32_t scaledLength = (GReal(length * 100) * gl2_.pageScale.GetX()).ToLong();
  writer_.Template("LT1,%fA25.4*B/0.005+%F2,1", {scaledLength, (resolutionX_ + resolutionY_) / 2 * 100});
  gl2_.dashed = 1;
  return either(status, PendingWriteError());
}

GStatus GPcl5e::SetCap(GCap* attribute) {
  attribute->SetChanged(0);
  int32_t ends = 0;
  switch (attribute->GetStyle()) {
    case kCapRound:
      ends = 4;
      break;
    case kCapSquare:
      ends = 2;
      break;
    case kCapFlat:
      ends = 1;
      break;
    default:
      return PendingWriteError();
  }
  EnterGL2(0);
  writer_.Template("LA1,%fA%A0", {ends});
  return PendingWriteError();
}

GStatus GPcl5e::SetJoint(GJoint* attribute) {
  attribute->SetChanged(0);
  int32_t join = 0;
  switch (attribute->GetStyle()) {
    case kJointMiter:
      join = 1;
      break;
    case kJointRound:
      join = 4;
      break;
    case kJointBevel:
      join = 5;
      break;
    case kJointNone:
      join = 6;
      break;
    default:
      return PendingWriteError();
  }
  EnterGL2(0);
  writer_.Template("LA2,%fA%A0", {join});
  return PendingWriteError();
}

GStatus GPcl5e::SetMiterJoint(GMiterJoint* attribute) {
  attribute->SetChanged(0);
  EnterGL2(0);
  writer_.Template("LA2,1,3,%fA%A0", {uint16_t(attribute->GetMiterLimit().ToLong())});
  return PendingWriteError();
}

GStatus GPcl5e::SetFillMode(GFillMode* attribute) {
  attribute->SetChanged(0);
  if (attribute->GetMode() == kFillAlternate || attribute->GetMode() == kFillWinding)
    gl2_.fillMode = uint8_t(attribute->GetMode());
  return PendingWriteError();
}

GStatus GPcl5e::SetRasterOperation(GRasterOperation* attribute) {
  attribute->SetChanged(0);
  uint16_t rop = gl2_.rasterOperation;
  int32_t transparency = gl2_.patternTransparency;
  if (attribute->GetRopKind() == kRopTernary) rop = attribute->GetRop();
  if (attribute->GetRopKind() == kRopForeBack) {
    rop = attribute->GetRop() & 0xFF;
    transparency = (attribute->GetRop() >> 12) == 0xA ? 1 : 0;
  }
  if (gl2_.sourceTransparency != 0) {
    gl2_.pclPending ^= kPclPendingSourceTransparency;
    gl2_.sourceTransparency = 0;
  }
  if (transparency != gl2_.patternTransparency) {
    gl2_.pclPending ^= kPclPendingPatternTransparency;
    gl2_.gl2Pending ^= kGL2PendingTransparency;
    gl2_.patternTransparency = transparency;
  }
  if (rop != gl2_.rasterOperation) {
    if (HasCapability(capabilities::pcl5e::kGL2RasterOperations)) {
      gl2_.pclPending |= kPclPendingRasterOperation;
      gl2_.gl2Pending |= kGL2PendingRasterOperation;
    } else {
      // Without logical operations the pattern is all that can follow the operation.
      SetPatternIndependent((rop >> 4 & 0xF) == (rop & 0xF));
    }
    gl2_.rasterOperation = rop;
  }
  return PendingWriteError();
}

GStatus GPcl5e::SetClipToPage(GClipToPage* attribute) {
  attribute->SetChanged(0);
  gl2_.clipMode = kClipWindowPage;
  gl2_.gl2Pending |= kGL2PendingClipWindow;
  return PendingWriteError();
}

GStatus GPcl5e::SetClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  attribute->SetChanged(0);
  gl2_.clipMode = kClipWindowRectangle;
  gl2_.clip = attribute->GetRectangle();
  gl2_.gl2Pending |= kGL2PendingClipWindow;
  return PendingWriteError();
}

GStatus GPcl5e::SetClipToRectangle(GClipToRectangle* attribute) {
  attribute->SetChanged(0);
  if (attribute->Count() < 2) {
    gl2_.clipMode = kClipWindowRectangle;
    attribute->GetRectangle(gl2_.clip, 0);
  } else {
    // Several rectangles: the window is the page, and rectangles are drawn once per clip piece.
    gl2_.clipMode = kClipWindowComplex;
  }
  gl2_.gl2Pending |= kGL2PendingClipWindow;
  return PendingWriteError();
}

// Path clips are not passed to the printer.
GStatus GPcl5e::SetClipToPath(GClipToPath* attribute) {
  attribute->SetChanged(0);
  return PendingWriteError();
}

GStatus GPcl5e::SetTransform(GTransformAttribute* attribute) {
  attribute->SetChanged(0);
  if (!IsInPage()) return PendingWriteError();
  GRealPoint scale = attribute->GetScale();
  // A factor of 0 would put every mark at one point and divide by zero below; it counts 1, as
  // in the page scale the shapes use.
  if (scale.GetX() == GReal(0)) scale.SetX(1);
  if (scale.GetY() == GReal(0)) scale.SetY(1);
  gl2_.pageScale = scale;
  const int32_t ox = attribute->GetOffset().x;
  const int32_t oy = attribute->GetOffset().y;
  const int32_t rotation = attribute->GetRotation();

  LeaveGL2(0);
  gl2_.transformSet = 1;
  writer_.Template("#1B&a%fA%A0P", {rotation});
  EnterGL2(0);
  const int32_t factorX = (GReal(20320000) * scale.GetX() / GReal(int32_t(resolutionX_))).ToLong();
  const int32_t factorY = (GReal(20320000) * scale.GetY() / GReal(int32_t(resolutionY_))).ToLong();
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  if (currentMedia_) {
    left = currentMedia_->GetPrintableOrigin().x;
    top = currentMedia_->GetPrintableOrigin().y;
    width = currentMedia_->GetPrintableSize().x;
    height = currentMedia_->GetPrintableSize().y;
  }
  auto quotient = [](int32_t value, GReal factor) { return (GReal(value) / factor).ToLong(); };
  // Where the printable area's corner lies in the scaled, turned drawing.  A rotation other than
  // a quarter-turn multiple is placed as if unturned.
  int32_t originX = quotient(left - ox, scale.GetX());
  int32_t originY = quotient(top - oy, scale.GetY());
  switch (normalDegrees(rotation)) {
    case 90:
      originX = quotient(oy - top - height, scale.GetY());
      originY = quotient(left - ox, scale.GetX());
      break;
    case 180:
      originX = quotient(ox - left - width, scale.GetX());
      originY = quotient(oy - top - height, scale.GetY());
      break;
    case 270:
      originX = quotient(top - oy, scale.GetY());
      originY = quotient(ox - left - width, scale.GetX());
      break;
    default:
      break;
  }
  writer_.Template("SC%fE%A0,%fA 20000/%F7,%fF%A0,-%fB 20000/%F7,2", {factorX, factorY, 0, 0, originX, originY});
  SetGL2Rotation(rotation);
  writer_.Template("IR0,100,0,100");
  return PendingWriteError();
}
