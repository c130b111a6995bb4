// The colour-attributes filter: the six per-kind choices of item 295 and the halftone and
// colour map attached to each drawing command.
#include "engine/filters/tintwise_filter.h"

#include "engine/core/attribute_entry.h"
#include "engine/core/class_ids.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/shape.h"
#include "engine/graphics/text_graphic.h"

TRV_DEFINE_CLASS(GTintwiseFilter, GPeripheral);

namespace {

constexpr int kNoKind = -1;

// The kind of drawn object a command class is, or kNoKind.  Graphic composites and the group
// start count among the vector graphics by number, as do the shape classes, whose ids run from
// the shape base to the last polyline.
int KindOf(RWClassID id) {
  switch (id) {
    case GTextGraphicId:
    case GTextStringGraphicId:
      return kTintwiseText;
    case GRasterGraphicId:
      return kTintwiseRaster;
    case GPathGraphicId:
    case GGraphicCompositeId:
    case kGroupStartClassId:
      return kTintwiseGraphics;
    default:
      return id >= GShapeGraphicId && id <= GPolyLineToGraphicId ? kTintwiseGraphics : kNoKind;
  }
}

int32_t SignExtended(uint16_t setting) { return static_cast<int16_t>(setting); }

}  // namespace

GTintwiseFilter::GTintwiseFilter() : GTintwiseFilter(RWCString("GTintwiseFilter"), nullptr, nullptr, 0) {}

GTintwiseFilter::GTintwiseFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                 int32_t key, int32_t active)
    : GPeripheral(name, defaultState, configuration, key), attaching_(active) {}

GTintwiseFilter::GTintwiseFilter(const GTintwiseFilter& other) : GPeripheral(other) {}

RWspace GTintwiseFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 6; }

template <class Stream>
void GTintwiseFilter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 3)) return;
  int16_t active = 0;
  stream >> active;
  attaching_ = active;
}

void GTintwiseFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(3) << int16_t(attaching_);
}

void GTintwiseFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(3) << int16_t(attaching_);
}

void GTintwiseFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GTintwiseFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GCountedHandle GTintwiseFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
    case GDocumentEndId:
    case GManualDuplexFirstHalfId:
    case GJobAbortId:
      return GPeripheral::ExecuteCommand(handle);
    default:
      break;
  }
  const int kind = KindOf(command->isA());
  if (kind != kNoKind && attaching_) Attach(*command, kind);
  return handle;
}

void GTintwiseFilter::Attach(GCommand& command, int kind) {
  if (!command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* attributes = held.Get();
  bool added = false;
  if (!attributes->FindByClassId(GHalftoneId)) {
    attributes->AddChild(new GHalftone(halftones_[kind], 0));
    added = true;
  }
  if (!attributes->FindByClassId(GColorMapId)) {
    attributes->AddChild(new GColorMap(colorMaps_[kind], 0));
    added = true;
  }
  command.SetAttributes(attributes);
  if (added) command.SetModified(1);
}

GStatus GTintwiseFilter::StartDocument(GDocumentStart* command) {
  settingsRead_ = 0;
  device_ = command ? command->GetDevice() : nullptr;
  static_cast<void>(ReadSettings(command ? command->GetAttributesPointer() : nullptr));  // always 0
  if (!attaching_) Deactivate();
  return 0;
}

GStatus GTintwiseFilter::ReadSettings(const MPersistentObject* settings) {
  attaching_ = 0;
  if (!device_ || !settings || settingsRead_) return 0;
  settingsRead_ = 1;
  const int16_t capability = device_->GetColorCapability();
  if (capability != 0 && capability != 1) return 0;
  attaching_ = 1;
  halftones_[kTintwiseText] = SignExtended(GetTextHalftoneSetting(settings));
  halftones_[kTintwiseGraphics] = SignExtended(GetGraphicsHalftoneSetting(settings));
  halftones_[kTintwiseRaster] = SignExtended(GetRasterHalftoneSetting(settings));
  colorMaps_[kTintwiseText] = SignExtended(GetTextColorMapSetting(settings));
  colorMaps_[kTintwiseGraphics] = SignExtended(GetGraphicsColorMapSetting(settings));
  colorMaps_[kTintwiseRaster] = SignExtended(GetRasterColorMapSetting(settings));
  return 0;
}

GStatus GTintwiseFilter::ResetSettings() {
  settingsRead_ = 0;
  return 0;
}
