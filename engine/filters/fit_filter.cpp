// The fit-to-size filter: the target medium of each page and the fit transform.
#include "engine/filters/fit_filter.h"
#include "engine/core/attribute_keys.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/core/media_unit.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/raster_graphic.h"

#include <algorithm>
#include <cmath>

TRV_DEFINE_CLASS(GFitToSizeFilter, GPeripheral);

namespace {

// The target medium when the job settings ask for fitting, else null.
const GMedia* RequestedTarget(const MPersistentObject* settings) {
  const GValueAttribute* on = SettingValue(settings, keys::document::kFitToSize);
  if (!on || on->GetValue() != 1) return nullptr;
  return DynCast<GMedia>(settings->FindByKey(keys::document::kFitTargetMedium));
}

int16_t Truncate(GReal value) { return static_cast<int16_t>(value.ToLong()); }

// What of a page put on the target shows: its own printable area, in its own units (from its
// printable origin), where it lies within the target's printable area.  The fit transform takes
// a point of the page's paper to the target's paper.  A page centred at its size on a smaller
// sheet shows its middle; one made smaller, or on a larger sheet, stops at its own edge.  Empty
// when nothing of the page shows.
GRect FittedArea(const GMedia& page, const GMedia& sheet, const GTransformAttribute& fit) {
  const double sx = fit.GetScale().GetX().ToFloat(), sy = fit.GetScale().GetY().ToFloat();
  const GPoint16 size = page.GetPrintableSize(), origin = page.GetPrintableOrigin();
  const GPoint16 sheetSize = sheet.GetPrintableSize(), sheetOrigin = sheet.GetPrintableOrigin();
  if (size.x <= 0 || size.y <= 0 || sheetSize.x <= 0 || sheetSize.y <= 0 || sx <= 0 || sy <= 0) {
    return GRect{0, 0, 0, 0};
  }
  const GPoint16 offset = fit.GetOffset();
  const auto within = [](double value, int32_t most) {
    return static_cast<int16_t>(std::clamp<double>(std::floor(value + 0.5), 0, most));
  };
  GRect area{within((sheetOrigin.x - offset.x) / sx - origin.x, size.x),
             within((sheetOrigin.y - offset.y) / sy - origin.y, size.y),
             within((sheetOrigin.x + sheetSize.x - offset.x) / sx - origin.x, size.x),
             within((sheetOrigin.y + sheetSize.y - offset.y) / sy - origin.y, size.y)};
  if (area.right <= area.left || area.bottom <= area.top) return GRect{0, 0, 0, 0};
  return area;
}

}  // namespace

GFitToSizeFilter::GFitToSizeFilter() : GFitToSizeFilter(RWCString("GFitToSizeFilter"), nullptr, nullptr, 0) {}

GFitToSizeFilter::GFitToSizeFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {
  target_.SetKey(keys::document::kMedium);
}

RWspace GFitToSizeFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + rwStoreSize(&target_) + 4; }

template <class Stream>
void GFitToSizeFilter::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, &target_);
}

template <class Stream>
void GFitToSizeFilter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  filterTransform_ = GTransformAttribute();
  source_ = GMedia();
  GMedia* restored = RestoreObjectAs<GMedia>(stream);
  if (!restored) return;
  GCountedHandle held(restored);
  target_ = *restored;
}

void GFitToSizeFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  SaveFields(stream);
}

void GFitToSizeFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  SaveFields(file);
}

void GFitToSizeFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GFitToSizeFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GTransformAttribute GFitToSizeFilter::ComputeFitTransform(const GMedia& target, const GMedia& source,
                                                          int32_t scaleToFit) {
  const int32_t tw = target.GetPaperSize().x, th = target.GetPaperSize().y;
  const int32_t sw = source.GetPaperSize().x, sh = source.GetPaperSize().y;
  const int32_t tx = target.GetPrintableOrigin().x, ty = target.GetPrintableOrigin().y;
  const int32_t sx = source.GetPrintableOrigin().x, sy = source.GetPrintableOrigin().y;
  const int32_t tpw = target.GetPrintableSize().x, tph = target.GetPrintableSize().y;
  const int32_t spw = source.GetPrintableSize().x, sph = source.GetPrintableSize().y;
  const GRealPoint unscaled(GReal(1), GReal(1));
  // The offset takes a point of the source paper to the target paper; the page's own transform
  // already carries its drawing from the printable origin to the paper, so neither origin counts
  // again here: centred, the two papers' middles meet.
  if (!scaleToFit) {
    const GPoint16 offset{static_cast<int16_t>((tw - sw) / 2), static_cast<int16_t>((th - sh) / 2)};
    return GTransformAttribute(0, offset, unscaled);
  }
  // A medium without a printable area (a custom size from a DEVMODE) would scale without bound:
  // the page prints as it is.
  if (spw <= 0 || sph <= 0 || tpw <= 0 || tph <= 0) return GTransformAttribute();
  // Along the side that does not fill the target: the scaled paper centred, its printable area
  // kept within the target's (the scaled paper may be larger than the target's, its margins
  // wider or narrower than the target's).  Where that printable area starts on the target paper.
  const auto centred = [](int32_t targetOrigin, int32_t targetPrintable, int32_t sourceOrigin, int32_t sourcePaper,
                          int32_t sourcePrintable, int32_t targetPaper, GReal scale) {
    const int32_t printable = Truncate(GReal(sourcePrintable) * scale);
    const int32_t half = (targetPaper - Truncate(GReal(sourcePaper) * scale)) >> 1;
    const GReal start = GReal(half) + GReal(sourceOrigin) * scale;
    const GReal first = GReal(targetOrigin);
    const GReal last = GReal(targetOrigin + std::max(targetPrintable - printable, 0));
    return start.ToFloat() < first.ToFloat() ? first : last.ToFloat() < start.ToFloat() ? last : start;
  };
  GReal s;
  GPoint16 offset;
  if (spw * tph < sph * tpw) {
    s = GReal(tph) / GReal(sph);
    offset.x = Truncate(centred(tx, tpw, sx, sw, spw, tw, s) - GReal(sx) * s);
    offset.y = Truncate(GReal(ty) - GReal(sy) * s);
  } else {
    s = GReal(tpw) / GReal(spw);
    offset.x = Truncate(GReal(tx) - GReal(sx) * s);
    offset.y = Truncate(centred(ty, tph, sy, sh, sph, th, s) - GReal(sy) * s);
  }
  return GTransformAttribute(0, offset, GRealPoint(s, s));
}

GMedia GFitToSizeFilter::TurnedTarget(const GMedia& target, int32_t orientation) const {
  GMedia turned(target);
  turned.SetKey(keys::document::kMedium);
  if (device_) static_cast<void>(device_->ReorientMedia(turned, orientation));
  return turned;
}

GRealPoint GFitToSizeFilter::GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings, uint32_t,
                                          int32_t& queryState) {
  if (queryState == 3) return GRealPoint(GReal(0), GReal(0));
  const GMedia* requested = RequestedTarget(jobSettings);
  const GMedia* page = pageSettings ? DynCast<GMedia>(pageSettings->FindByKey(keys::document::kMedium)) : nullptr;
  const GRealPoint unscaled(GReal(1), GReal(1));
  if (!requested || !page) return unscaled;
  GMedia target(*requested);
  target.SetKey(keys::document::kMedium);
  if (!target.IsNotEqualTo(page)) return unscaled;
  const GValueAttribute* orientation = SettingValue(pageSettings, keys::document::kOrientation);
  const GValueAttribute* scale = SettingValue(jobSettings, keys::document::kScaleToFit);
  return ComputeFitTransform(TurnedTarget(target, orientation ? orientation->GetValue() : 0), *page,
                             scale ? scale->GetValue() : 0)
      .GetScale();
}

GCountedHandle GFitToSizeFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      StartDocument(*command);
      break;
    case GPageStartId:
      StartPage(*command);
      break;
    default:
      OtherCommand(*command);
      break;
  }
  return handle;
}

void GFitToSizeFilter::StartDocument(GCommand& command) {
  filterTransform_ = GTransformAttribute();
  source_ = GMedia();
  fittedArea_ = GRect{0, 0, 0, 0};
  target_ = GMedia();
  target_.SetKey(keys::document::kMedium);
  device_ = static_cast<GDocumentStart&>(command).GetDevice();
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* settings = held.Get();
  const GMedia* requested = RequestedTarget(settings);
  if (!requested) {
    Deactivate();
    if (settings) command.SetAttributes(settings);
    return;
  }
  target_ = *requested;
  target_.SetKey(keys::document::kMedium);
  DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kMedium));
  settings->AddChild(new GMedia(target_));
  const GValueAttribute* scale = SettingValue(settings, keys::document::kScaleToFit);
  scaleToFit_ = scale ? scale->GetValue() : 0;
  Activate();
  command.SetAttributes(settings);
}

void GFitToSizeFilter::StartPage(GCommand& command) {
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* settings = held.Get();
  if (!settings) return;
  const GMedia* medium = DynCast<GMedia>(settings->FindByKey(keys::document::kMedium));
  source_ = medium ? *medium : GMedia();
  fittedArea_ = GRect{0, 0, 0, 0};
  if (medium && !source_.IsNotEqualTo(&target_)) {
    // A page already on the target prints as it is, whatever the page before it needed.
    filterTransform_ = GTransformAttribute();
    command.SetAttributes(settings);
    return;
  }
  const GValueAttribute* orientation = SettingValue(settings, keys::document::kOrientation);
  GMedia* turned = new GMedia(TurnedTarget(target_, orientation ? orientation->GetValue() : 0));
  filterTransform_ = ComputeFitTransform(*turned, source_, scaleToFit_);
  if (medium) {
    GMedia page(source_);
    if (device_) static_cast<void>(device_->ReorientMedia(page, orientation ? orientation->GetValue() : 0));
    fittedArea_ = FittedArea(page, *turned, filterTransform_);
  }
  DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kMedium));
  settings->AddChild(turned);
  GTransformAttribute page(0, source_.GetPrintableOrigin(), GRealPoint(GReal(1), GReal(1)));
  if (const GTransformAttribute* own = DynCast<GTransformAttribute>(settings->FindByClassId(GTransformAttributeId))) {
    page = *own;
  }
  GTransformAttribute* composed = new GTransformAttribute;
  GTransformAttribute::Compose(*composed, filterTransform_, page);
  composed->SetKey(page.GetKey());
  settings->AddChild(composed);
  command.SetAttributes(settings);
}

void GFitToSizeFilter::OtherCommand(GCommand& command) {
  if (!command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* attributes = held.Get();
  MPersistentObject* own = attributes->RemoveDescendantByClassId(GTransformAttributeId);
  if (const GTransformAttribute* transform = DynCast<GTransformAttribute>(own)) {
    GTransformAttribute* composed = new GTransformAttribute;
    GTransformAttribute::Compose(*composed, filterTransform_, *transform);
    composed->SetKey(transform->GetKey());
    attributes->AddChild(composed);
  }
  DestroyIfUnreferenced(own);
  // Clipped to the page, a drawing stops at the page's printable edge: put on a larger target,
  // or made smaller to fit it, the page leaves sheet around it where what the drawing has beyond
  // the page's edge would otherwise print.  The rectangle is in the page's own units, which the
  // fit transform carries onto the sheet with the drawing.  The drawing's own clip, made for the
  // page, stops there too: a page centred at its size on a smaller sheet puts it past the sheet's
  // printable edge.  A band the device drew at the scaled size carries its clip in those units.
  if (fittedArea_.right > fittedArea_.left) {
    const auto* raster = DynCast<GRasterGraphic>(&command);
    static_cast<void>(ClipToPageArea(*attributes, fittedArea_, !raster || !raster->IsPreScaled()));
  }
  command.SetAttributes(attributes);
}
