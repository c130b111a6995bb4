// Switching the printer between PCL and GL/2: the per-page GL/2 set-up, the transparency,
// logical-operation and clip-window settings that each language holds on its own and that are
// brought up to date when it is entered, the pen width, rotation and print mode, and the page
// transform the shapes, rasters and text are placed with.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/attribute_composite.h"
#include "engine/graphics/transform.h"

namespace {

// Variables a template does not read.
enum : int32_t { kUnused = 0 };

}  // namespace

void GPcl5e::EnterGL2(uint32_t mask) {
  if (mask & kPclPendingSourceTransparency) SetSourceTransparency(1);
  if (!gl2_.inGL2) {
    const bool setUp = gl2_.setUp;
    if (!setUp) {
      gl2_.DropCachedPolygon();
      SetPrintMode(2);
    }
    writer_.Template("#1B%%B");
    gl2_.inGL2 = 1;
    if (!setUp) {
      if (!gl2_.transformSet) {
        // One GL/2 unit per dot, the y axis pointing down the page.
        writer_.Template("SC0,%f1016A/1 10000/+%F6,0,-%f1016B/1 10000/+%F6,2", {resolutionX_, resolutionY_});
        SetGL2Rotation(0);
        writer_.Template("IR0,100,0,100");
      }
      // Fill patterns are anchored in phase with the dither matrix of the page.
      int32_t anchor = 0;
      if (ditherWidth_ > 0) {
        const int32_t left = currentMedia_ ? currentMedia_->GetPrintableOrigin().x : 0;
        int32_t phase = (left - 4) % ditherWidth_;
        if (phase < 0) phase += ditherWidth_;
        anchor = ditherWidth_ - phase;
      }
      writer_.Template(HasCapability(capabilities::pcl5e::kJobStartRasterReset) ? "WUAC%fC%A0,%fD%A0SP1PP1PW0TD1IW"
                                                                                : "WUAC%fC%A0,%fD%A0SP1PW0TD1IW",
                       {kUnused, kUnused, anchor, 4});
      gl2_.penNumberSent = 1;
      gl2_.penWidthSent = kGL2Unknown;
      // The set-up's IW opened the window to the whole page.
      gl2_.clipModeSent = kClipWindowPage;
      gl2_.setUp = 1;
    }
  }
  const uint32_t due = gl2_.gl2Pending & mask;
  if ((due & kGL2PendingRasterOperation) && HasCapability(capabilities::pcl5e::kGL2RasterOperations)) {
    writer_.Template("MC1,%fA%A0", {gl2_.rasterOperation});
    gl2_.gl2Pending &= ~kGL2PendingRasterOperation;
  }
  if (due & kGL2PendingTransparency) {
    writer_.Template("TR%fB%A0", {kUnused, gl2_.patternTransparency});
    gl2_.gl2Pending &= ~kGL2PendingTransparency;
    gl2_.resetLeft.gl2 = 0;
  }
  if (due & kGL2PendingClipWindow) {
    SendClipWindow();
    gl2_.gl2Pending &= ~kGL2PendingClipWindow;
  }
}

void GPcl5e::SendClipWindow() {
  gl2_.clipModeSent = gl2_.clipMode;
  if (gl2_.clipMode != kClipWindowRectangle) {
    writer_.Template("IW");
    return;
  }
  const GRect& clip = gl2_.clip;
  int32_t right = clip.right;
  const bool unscaled = gl2_.pageScale.GetX() == GReal(1) && gl2_.pageScale.GetY() == GReal(1);
  if (logicalPage_ && currentMedia_ && unscaled) {
    // On a logical page the window may not reach into the right margin.  The widening is in
    // dots: on a scaled page the window is in the page's units, and widened it would let lines
    // run past the page's edge where fills stop.
    const int32_t left = currentMedia_->GetPrintableOrigin().x;
    const int32_t width = currentMedia_->GetPrintableSize().x;
    const int32_t paper = currentMedia_->GetPaperSize().x;
    if (width <= right && right <= left + width && paper - left >= left + width) right = left + width;
  }
  writer_.Template("IW%fC1-%A0,%fD1-%A0,%fE%A0,%fF%A0", {kUnused, kUnused, clip.left, clip.top, right, clip.bottom});
}

void GPcl5e::LeaveGL2(uint32_t mask, int reinitialise) {
  if (reinitialise) gl2_.setUp = 0;
  if (gl2_.inGL2) {
    // Back to PCL at the cursor PCL last had; the GL/2 pen moved it.
    writer_.Template("#1B%%0A");
    gl2_.inGL2 = 0;
    cursorXUnknown_ = 1;
    cursorYUnknown_ = 1;
  }
  // A picture's white pixels cover what lies beneath only through an opaque source, and the job's
  // reset left the source transparent: the first picture of a job states it whatever came first.
  if (mask & kPclPendingSourceTransparency)
    TrustResetTransparency(&gl2_.resetLeft.pclSource, &gl2_.pclPending, kPclPendingSourceTransparency,
                           gl2_.sourceTransparency);
  const uint32_t due = gl2_.pclPending & mask;
  if ((due & kPclPendingRasterOperation) && HasCapability(capabilities::pcl5e::kGL2RasterOperations)) {
    writer_.Template("#1B*l%fA%A0O", {gl2_.rasterOperation});
    gl2_.pclPending &= ~kPclPendingRasterOperation;
  }
  if (due & kPclPendingSourceTransparency) {
    writer_.Template("#1B*v%f1B-%A0N", {kUnused, gl2_.sourceTransparency});
    gl2_.pclPending &= ~kPclPendingSourceTransparency;
    gl2_.resetLeft.pclSource = 0;
  }
  if (due & kPclPendingPatternTransparency) {
    writer_.Template("#1B*v%f1C-%A0O", {kUnused, kUnused, gl2_.patternTransparency});
    gl2_.pclPending &= ~kPclPendingPatternTransparency;
    gl2_.resetLeft.pclPattern = 0;
  }
}

void GPcl5e::SetGL2Mode(int mode) {
  if (mode == 1 && !gl2_.inGL2) EnterGL2(0);
  if (mode == 0 && gl2_.inGL2) LeaveGL2(0);
}

// A pending bit says that the printer's setting differs from the stored value, so bringing the
// printer to a value other than the stored one sets it, and back clears it.
void GPcl5e::SetPatternTransparency(int32_t value) {
  const bool changed = value != gl2_.patternTransparency;
  uint32_t& side = gl2_.inGL2 ? gl2_.gl2Pending : gl2_.pclPending;
  const uint32_t bit = gl2_.inGL2 ? kGL2PendingTransparency : kPclPendingPatternTransparency;
  if (side & bit) {
    if (changed) return;  // the printer already has the value
    side &= ~bit;
  } else {
    if (!changed) return;
    side |= bit;
  }
  if (gl2_.inGL2) {
    writer_.Template(value == 1 ? "TR1" : "TR0");
    gl2_.resetLeft.gl2 = 0;
    return;
  }
  writer_.Template(value == 1 ? "#1B*v0O" : "#1B*v1O");
  gl2_.resetLeft.pclPattern = 0;
}

void GPcl5e::TrustPatternTransparency(bool pen) {
  const bool gl2 = gl2_.inGL2 != 0;
  const int32_t hasWhite = gl2 ? (pen ? gl2_.gl2PenHasWhite : gl2_.gl2FillHasWhite) : gl2_.pclFillHasWhite;
  if (!hasWhite) return;
  if (gl2) {
    TrustResetTransparency(&gl2_.resetLeft.gl2, &gl2_.gl2Pending, kGL2PendingTransparency, gl2_.patternTransparency);
    return;
  }
  TrustResetTransparency(&gl2_.resetLeft.pclPattern, &gl2_.pclPending, kPclPendingPatternTransparency,
                         gl2_.patternTransparency);
}

void GPcl5e::TrustResetTransparency(int32_t* left, uint32_t* side, uint32_t bit, int32_t stored) {
  if (!*left) return;
  // The printer holds the reset's transparency, whatever the pending bit was kept against.
  if (stored == kResetTransparency) {
    *side &= ~bit;
  } else {
    *side |= bit;
  }
  *left = 0;
}

void GPcl5e::SetSourceTransparency(int32_t value) {
  const bool changed = value != gl2_.sourceTransparency;
  uint32_t& side = gl2_.pclPending;
  if (side & kPclPendingSourceTransparency) {
    if (changed) return;
    side &= ~kPclPendingSourceTransparency;
  } else {
    if (!changed) return;
    side |= kPclPendingSourceTransparency;
  }
  LeaveGL2(0);
  writer_.Template(value == 1 ? "#1B*v0N" : "#1B*v1N");
  gl2_.resetLeft.pclSource = 0;
}

void GPcl5e::SetPenWidth(int32_t dots) {
  if (dots == gl2_.penWidthSent) return;
  EnterGL2(0);
  // The pen width is in millimetres whatever the scaling, so the dots are converted at the job's
  // resolution, 25.4 millimetres to the inch: a 1,000-dot pen drawn at 25 would come out 16
  // dots narrow.  The pen is a dot wider than the line asked for, less a hair, so that a line
  // of whole dots never reaches one dot centre more.
  writer_.Template("PW%fA25.4*B/3 10000/-%F3", {(dots == 0 ? 1 : dots) + 1, resolutionX_});
  gl2_.penWidthSent = dots;
}

void GPcl5e::SetGL2Rotation(int32_t degrees) {
  if (degrees == gl2_.rotationSent) return;
  writer_.Template("RO%fA%A0", {degrees});
  gl2_.rotationSent = degrees;
}

void GPcl5e::SetPrintMode(uint8_t mode) {
  if ((colourMode_ != 0 && colourMode_ != 1) || mode == gl2_.printModeSent) return;
  const bool wasInGL2 = gl2_.inGL2;
  if (wasInGL2) LeaveGL2(0);
  gl2_.printModeSent = mode;
  writer_.Template("#1B&p%fE%A0S", {kUnused, kUnused, kUnused, kUnused, mode});
  if (mode != 2) gl2_.penNumberSent = kPenNumberUnknown;
  gl2_.ClearFillSent();
  if (wasInGL2) EnterGL2(0);
}

GRealPoint GPcl5e::GetPageScale() {
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GTransformAttribute* transform =
      graphics ? DynCast<GTransformAttribute>(graphics->FindByClassId(GTransformAttributeId)) : nullptr;
  if (!transform) return GRealPoint(1, 1);
  const GRealPoint scale = transform->GetScale();
  return GRealPoint(scale.GetX() == GReal(0) ? GReal(1) : scale.GetX(),
                    scale.GetY() == GReal(0) ? GReal(1) : scale.GetY());
}

GPcl5ePageTransform GPcl5e::GetPageTransform() {
  GPcl5ePageTransform result;
  result.scale = GetPageScale();
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GTransformAttribute* transform =
      graphics ? DynCast<GTransformAttribute>(graphics->FindByClassId(GTransformAttributeId)) : nullptr;
  if (!transform) return result;
  result.rotation = transform->GetRotation();
  result.offset = TurnedPagePoint(result.rotation, transform->GetOffset());
  return result;
}

GPoint16 GPcl5e::TurnedPagePoint(int32_t rotation, GPoint16 point) {
  if (!currentMedia_) return point;
  const int16_t left = currentMedia_->GetPrintableOrigin().x;
  const int16_t top = currentMedia_->GetPrintableOrigin().y;
  const int16_t width = currentMedia_->GetPrintableSize().x;
  const int16_t height = currentMedia_->GetPrintableSize().y;
  const int16_t paperWidth = currentMedia_->GetPaperSize().x;
  const int16_t paperHeight = currentMedia_->GetPaperSize().y;
  // A quarter turn takes the printer's coordinates round the logical page, which starts at the
  // paper's corner: measured from the printable origin instead, the page's text and pictures
  // would land a margin's width from its shapes, which GL/2 places from the raw offset.
  switch (rotation) {
    case 90:
      return {int16_t(paperHeight - point.y + 1), point.x};
    case 180:
      return {int16_t(2 * left + width - point.x), int16_t(height - top - point.y)};
    case 270:
      return {point.y, int16_t(paperWidth - point.x)};
    default:
      return point;
  }
}
