// The scale-page filter: the percentage, the two-sided fit and the page transform.
#include "engine/filters/scale_filter.h"
#include "engine/core/attribute_keys.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/command.h"
#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/media_unit.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/raster_graphic.h"

#include <algorithm>
#include <cmath>

TRV_DEFINE_CLASS(GScalePageFilter, GPeripheral);

namespace {

int16_t Truncate(GReal value) { return static_cast<int16_t>(value.ToLong()); }

// What of the page shows on the sheet, in the page's own units: its printable area where the
// scale and the offset put it within the sheet's printable area, which for this filter is the
// page's own (the paper does not change).  Reduced, the page stops at its own edge; enlarged, it
// is cut at the sheet's, as the printer would cut it.  Empty when nothing of the page shows.
GRect ShownArea(const GPoint16& size, GReal scale, GPoint16 offset) {
  const double s = scale.ToFloat();
  if (s <= 0) return GRect{0, 0, 0, 0};
  // Whole pixels of the page within the sheet: the first one at or after the sheet's edge, the
  // last one before its far edge.
  const auto from = [](double value, int32_t most) {
    return static_cast<int16_t>(std::clamp<double>(std::ceil(value - 1e-6), 0, most));
  };
  const auto to = [](double value, int32_t most) {
    return static_cast<int16_t>(std::clamp<double>(std::floor(value + 1e-6), 0, most));
  };
  GRect area{from(-offset.x / s, size.x), from(-offset.y / s, size.y), to((size.x - offset.x) / s, size.x),
             to((size.y - offset.y) / s, size.y)};
  if (area.right <= area.left || area.bottom <= area.top) return GRect{0, 0, 0, 0};
  return area;
}

}  // namespace

GScalePageFilter::GScalePageFilter() : GScalePageFilter(RWCString("GScalePageFilter"), nullptr, nullptr, 0) {}

GScalePageFilter::GScalePageFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

RWspace GScalePageFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GScalePageFilter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  filterTransform_ = GTransformAttribute();
  scale_ = GReal(1);
  offset_ = GPoint16{0, 0};
}

void GScalePageFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(1);
}

void GScalePageFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(1);
}

void GScalePageFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GScalePageFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

int GScalePageFilter::ComputeDuplexFit(GTransformAttribute& transform, const MPersistentObject* jobSettings) {
  const GValueAttribute* duplex = SettingValue(jobSettings, keys::document::kDuplex);
  const GValueAttribute* fit = SettingValue(jobSettings, keys::document::kDuplexFit);
  const GMedia* medium = jobSettings ? DynCast<GMedia>(jobSettings->FindByKey(keys::document::kMedium)) : nullptr;
  if (!duplex || duplex->GetValue() == 0 || !fit || fit->GetValue() != 0 || !medium) return 0;
  const int32_t w = medium->GetPaperSize().x, h = medium->GetPaperSize().y;
  const int32_t ox = medium->GetPrintableOrigin().x, oy = medium->GetPrintableOrigin().y;
  const int32_t pw = medium->GetPrintableSize().x, ph = medium->GetPrintableSize().y;
  // A medium without a printable area (a custom size from a DEVMODE) has no margins to balance.
  if (pw <= 0 || ph <= 0) return 0;
  const int32_t top = std::max(oy, h - oy - ph);
  const int32_t left = std::max(ox, w - ox - pw);
  const GReal vertical = GReal(h - 2 * top) / GReal(ph);
  const GReal horizontal = GReal(w - 2 * left) / GReal(pw);
  const GRealPoint scale = transform.GetScale();
  const GReal m = vertical < horizontal ? vertical * scale.GetY() : horizontal * scale.GetX();
  const int32_t down = Truncate(GReal(ph) * m);
  const int32_t across = Truncate(GReal(pw) * m);
  transform.SetScale(GRealPoint(m, m));
  transform.SetOffset(GPoint16{static_cast<int16_t>((w - across) / 2 - ox), static_cast<int16_t>((h - down) / 2 - oy)});
  return 1;
}

GTransformAttribute GScalePageFilter::DocumentTransform(const MPersistentObject* jobSettings) {
  GTransformAttribute transform;
  const GValueAttribute* percent = SettingValue(jobSettings, keys::document::kScalePercent);
  // A percentage of 0 or below would shrink every page to nothing or mirror it off the paper: it
  // counts as no percentage.
  if (percent && percent->GetValue() > 0) {
    const GReal factor = GReal(int32_t(percent->GetValue())) / GReal(100);
    transform.SetScale(GRealPoint(factor, factor));
  }
  static_cast<void>(ComputeDuplexFit(transform, jobSettings));
  return transform;
}

GRealPoint GScalePageFilter::GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite*, uint32_t,
                                          int32_t& queryState) {
  if (queryState == 3) return GRealPoint(GReal(0), GReal(0));
  return DocumentTransform(jobSettings).GetScale();
}

GCountedHandle GScalePageFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      StartDocument(*command);
      return handle;
    case GPageStartId:
      return StartPage(handle);
    default:
      OtherCommand(*command);
      return handle;
  }
}

void GScalePageFilter::TakePageGeometry(const MPersistentObject* settings) {
  if (!settings) return;
  if (const GValueAttribute* value = DynCast<GValueAttribute>(settings->FindByKey(keys::document::kOrientation))) {
    pageOrientation_ = NormalizeAngle(value->GetValue());
  }
  if (const GMedia* medium = DynCast<GMedia>(settings->FindByKey(keys::document::kMedium))) {
    pageMedium_ = *medium;
    pageMediumKnown_ = true;
  }
  if (pageMediumKnown_ && device_) static_cast<void>(device_->ReorientMedia(pageMedium_, pageOrientation_));
}

void GScalePageFilter::StartDocument(GCommand& command) {
  device_ = static_cast<GDocumentStart&>(command).GetDevice();
  pageMediumKnown_ = false;
  pageOrientation_ = 0;
  TakePageGeometry(command.GetAttributesPointer());
  filterTransform_ = DocumentTransform(command.GetAttributesPointer());
  scale_ = filterTransform_.GetScale().GetY();
  offset_ = filterTransform_.GetOffset();
  if (scale_.ToFloat() == 1.0f) {
    Deactivate();
    return;
  }
  effect_ = 1;
  Activate();
}

GCountedHandle GScalePageFilter::StartPage(GCountedHandle& handle) {
  GCommand* command = static_cast<GCommand*>(handle.Get());
  TakePageGeometry(command->GetAttributesPointer());
  filterTransform_.SetScale(GRealPoint(scale_, scale_));
  filterTransform_.SetOffset(offset_);
  GTransformAttribute* carried = nullptr;
  if (MPersistentObject* settings = command->GetAttributesPointer()) {
    GTransformAttribute* own = DynCast<GTransformAttribute>(settings->FindByClassId(GTransformAttributeId));
    if (own) {
      GTransformAttribute composed;
      GTransformAttribute::Compose(composed, *own, filterTransform_);
      composed.SetKey(own->GetKey());
      *own = composed;
      carried = new GTransformAttribute(composed);
    } else {
      settings->AddChild(new GTransformAttribute(filterTransform_));
      carried = new GTransformAttribute(filterTransform_);
    }
  } else {
    carried = new GTransformAttribute(filterTransform_);
  }
  command->Prepare();
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(carried);
  GCommandComposite* result = new GCommandComposite;
  GCountedHandle answer(result);
  result->AddChild(command);
  result->AddChild(new GNullCommand(bundle, 0));
  return answer;
}

void GScalePageFilter::OtherCommand(GCommand& command) {
  if (!command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* attributes = held.Get();
  MPersistentObject* own = attributes->RemoveDescendantByClassId(GTransformAttributeId);
  if (const GTransformAttribute* transform = DynCast<GTransformAttribute>(own)) {
    GTransformAttribute* composed = new GTransformAttribute;
    GTransformAttribute::Compose(*composed, *transform, filterTransform_);
    composed->SetKey(transform->GetKey());
    attributes->AddChild(composed);
  }
  DestroyIfUnreferenced(own);
  // Clipped to the page, a drawing stops at the nearer of the page's printable edge and the
  // sheet's: the reduced page leaves the rest of the sheet's printable area, where what the
  // drawing has beyond the page's edge would otherwise print, and the enlarged page reaches past
  // the sheet's printable area into its margin.  The rectangle is in the page's own units, which
  // the page transform carries onto the sheet with the drawing.
  // A medium without a printable area (a custom size from a DEVMODE) gives the drawing no page
  // rectangle to stop at: its clip stays the printer's.
  // The drawing's own clip stops there too: enlarged, its rectangles reach past the sheet's
  // printable edge as the page does.  A band the device drew at the scaled size already carries
  // its clip in the scaled page's units and was cut to the sheet when it was drawn.
  const GPoint16 size = pageMedium_.GetPrintableSize();
  if (pageMediumKnown_ && size.x > 0 && size.y > 0) {
    const auto* raster = DynCast<GRasterGraphic>(&command);
    static_cast<void>(ClipToPageArea(*attributes, ShownArea(size, scale_, offset_), !raster || !raster->IsPreScaled()));
  }
  command.SetAttributes(attributes);
}
