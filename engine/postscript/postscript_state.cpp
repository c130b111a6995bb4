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

#include <algorithm>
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
  CloseClipLevel();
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

// A path clip goes as its path within the clip in force; any other kind as it goes alone, after
// the page's clip when it starts the clip over.
GStatus GPostScript::SendClipLayer(GClip& clip, bool nested) {
  auto* pathClip = DynCast<GClipToPath>(&clip);
  GStatus status = kStatusOk;
  if (pathClip && !IsA<GClipWithin>(&clip) && pathClip->GetPath()) {
    clipNested_ = nested;
    SetDefiningClipPath(1);
    writeClipMode(*writer_, clip);
    status = pathClip->GetPath()->Execute(this);
    if (status == kStatusOk) ClipToCurrentPath(clipRegion(clip));
    SetDefiningClipPath(0);
  } else {
    if (!nested) PslibInitClip(*writer_);
    clipNested_ = true;
    status = clip.SendToHandler(this);
  }
  clipNested_ = false;
  return status;
}

void GPostScript::ForgetKeptClipLayers() {
  keptClipChain_ = GClipChain();
  keptClipPath_ = KeptClipLayer();
  clipLayersKept_ = false;
  clipsInLevel_.clear();
}

void GPostScript::CloseClipLevel() {
  ForgetKeptClipLayers();
  if (!clipLevelOpen_) return;
  clipLevelOpen_ = false;
  PslibGrestore(*writer_);
  ResendGraphicsStateToPrinter();
}

namespace {

// The same path, or an equal one: a page held before it prints reads each drawing's clip and
// each shared link back as objects of their own, so the path a drawing was clipped to and the
// link that later holds it are no longer one object.
bool IsSamePath(const GPathGraphic* mine, const GCountedHandle& kept) {
  const auto* theirs = static_cast<const GPathGraphic*>(kept.Get());
  return mine == theirs || (mine && theirs && mine->IsEqualTo(theirs));
}

bool IsKeptLayer(const GClip* clip, const GCountedHandle& path, int32_t region, int32_t rule) {
  const auto* pathClip = DynCast<GClipToPath>(clip);
  return pathClip && pathClip->GetPath() && IsSamePath(pathClip->GetPath(), path) && clip->GetClipRegion() == region &&
         clip->GetFillRule() == rule;
}

}  // namespace

// An application's clips set one within another, each with drawings under it, would cost the
// whole list of clips at every drawing if each went out whole.  The printer keeps them instead:
// the shared list's clips and the nested clip's own path stay in force below a gsave, and a
// later nested clip whose list grew from them adds only what is new; the drawing's own outer
// clips (GDI's rectangles) go within the gsave, which a grestore takes back when they change.
// Intersection does not care for order, so the drawing keeps to the same area.  A list that
// did not grow from the kept one (a restore, a clip to another path) starts over.
GStatus GPostScript::SetClipWithin(GClipWithin* attribute) {
  const GClipChain& shared = attribute->GetSharedOuter();
  const KeptClipLayer own{GCountedHandle(attribute->GetPath()), attribute->GetClipRegion(), attribute->GetFillRule()};
  const bool samePath = IsSamePath(attribute->GetPath(), keptClipPath_.path) && own.region == keptClipPath_.region &&
                        own.rule == keptClipPath_.rule;
  if (clipLevelOpen_ && clipLayersKept_ && samePath && shared.IsSameAs(keptClipChain_) &&
      clipsInLevel_.size() == attribute->GetOwnOuterCount()) {
    bool same = true;
    for (size_t i = 0; same && i < clipsInLevel_.size(); ++i) {
      const GClip* mine = attribute->GetOwnOuter(i);
      same = clipsInLevel_[i].Get() == mine || clipsInLevel_[i]->IsEqualTo(mine);
    }
    if (same) {
      // Already in force (sent again around a picture): it adds nothing.
      attribute->SetChanged(0);
      return TakeOutputStatus();
    }
  }
  // The shared list's clips to send, newest first, when the list grew from the kept one.
  std::vector<GClip*> added;
  bool grown = false;
  if (clipLevelOpen_ && clipLayersKept_) {
    if (shared.IsSameAs(keptClipChain_)) {
      grown = samePath;
    } else if (!keptClipPath_.path.IsNull() && shared.GetLength() > keptClipChain_.GetLength()) {
      // The clip the kept path was set by comes right after the kept list.
      GClipChain link = shared;
      while (link.GetLength() > keptClipChain_.GetLength() + 1) {
        added.push_back(static_cast<GClip*>(link.Newest()->Get()));
        link = link.Parent();
      }
      grown = link.Parent().IsSameAs(keptClipChain_) &&
              IsKeptLayer(DynCast<GClip>(link.Newest()->Get()), keptClipPath_.path, keptClipPath_.region,
                          keptClipPath_.rule);
    }
  }
  if (clipLevelOpen_) {
    clipLevelOpen_ = false;
    PslibGrestore(*writer_);
    ResendGraphicsStateToPrinter();
  }
  const bool newPath = !grown || !shared.IsSameAs(keptClipChain_);
  ForgetKeptClipLayers();
  GStatus status = kStatusOk;
  bool nested = grown;
  if (!grown) {
    added.clear();
    for (const GCountedHandle& clip : shared.OldestFirst()) added.push_back(static_cast<GClip*>(clip.Get()));
    std::reverse(added.begin(), added.end());
  }
  for (auto clip = added.rbegin(); clip != added.rend() && status == kStatusOk; ++clip) {
    status = SendClipLayer(**clip, nested);
    nested = true;
  }
  if (status == kStatusOk && newPath && attribute->GetPath()) {
    clipNested_ = nested;
    SetDefiningClipPath(1);
    writeClipMode(*writer_, *attribute);
    status = attribute->GetPath()->Execute(this);
    if (status == kStatusOk) ClipToCurrentPath(clipRegion(*attribute));
    SetDefiningClipPath(0);
    clipNested_ = false;
    nested = true;
  }
  if (status == kStatusOk && !nested) PslibInitClip(*writer_);
  if (status == kStatusOk) {
    PslibGsave(*writer_);
    clipLevelOpen_ = true;
    keptClipChain_ = shared;
    keptClipPath_ = own;
    clipLayersKept_ = true;
  }
  for (size_t i = 0; i < attribute->GetOwnOuterCount() && status == kStatusOk; ++i) {
    clipNested_ = true;
    GClip* outer = attribute->GetOwnOuter(i);
    status = outer->SendToHandler(this);
    clipsInLevel_.emplace_back(outer);
  }
  clipNested_ = false;
  // What the printer holds is no longer known: the next nested clip starts over.
  if (status != kStatusOk) ForgetKeptClipLayers();
  attribute->SetChanged(0);
  return Answer(status);
}

GStatus GPostScript::SetClipToPath(GClipToPath* attribute) {
  SelectCoordinateSpace(kPsSpaceDriver);
  if (auto* within = DynCast<GClipWithin>(attribute)) return SetClipWithin(within);
  if (!clipNested_) CloseClipLevel();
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
  if (!clipNested_) CloseClipLevel();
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
  if (!clipNested_) CloseClipLevel();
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
