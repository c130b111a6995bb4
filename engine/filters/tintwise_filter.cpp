// The colour-attributes filter: the six per-kind choices of item 295 and the halftone and
// colour map attached to each drawing command.
#include "engine/filters/tintwise_filter.h"

#include "engine/core/attribute_entry.h"
#include "engine/core/class_ids.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/shape.h"
#include "engine/graphics/text_graphic.h"

#include <memory>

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

// Reading a page file here would give this filter copies of the members, which the printer
// never sees unless each is written back into the file; the later stages read the page anyway,
// so the members get their entries as they read them, with no write.  The entries are copied:
// the document end resets the filter before the printer reads the pages.
GCommand* GTintwiseFilter::ProcessCommand(GCommand* command) {
  auto* page = DynCast<GCommandCompositeOnDisk>(command);
  if (!page || !IsActive() || !attaching_) return GPeripheral::ProcessCommand(command);
  const Entries entries = entries_;
  page->SetMemberHook(this, [entries](GCommand& member) { AttachThroughout(member, entries); });
  return command;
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
  if (attaching_) Attach(*command, entries_);
  return handle;
}

void GTintwiseFilter::Attach(GCommand& command, const Entries& entries) {
  const int kind = KindOf(command.isA());
  if (kind == kNoKind || !command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* attributes = held.Get();
  if (!attributes->FindByClassId(GHalftoneId)) attributes->AddChild(new GHalftone(entries.halftones[kind], 0));
  if (!attributes->FindByClassId(GColorMapId)) attributes->AddChild(new GColorMap(entries.colorMaps[kind], 0));
  command.SetAttributes(attributes);
}

void GTintwiseFilter::AttachThroughout(GCommand& command, const Entries& entries) {
  if (!command.IsComposite()) {
    Attach(command, entries);
    return;
  }
  // A composite's members get the entries, as the walk of a composite gives them.
  std::unique_ptr<MPersistentIterator> members(command.CreateIterator());
  while (members && members->Next()) {
    if (auto* member = DynCast<GCommand>(members->Current())) AttachThroughout(*member, entries);
  }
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
  entries_.halftones[kTintwiseText] = SignExtended(GetTextHalftoneSetting(settings));
  entries_.halftones[kTintwiseGraphics] = SignExtended(GetGraphicsHalftoneSetting(settings));
  entries_.halftones[kTintwiseRaster] = SignExtended(GetRasterHalftoneSetting(settings));
  entries_.colorMaps[kTintwiseText] = SignExtended(GetTextColorMapSetting(settings));
  entries_.colorMaps[kTintwiseGraphics] = SignExtended(GetGraphicsColorMapSetting(settings));
  entries_.colorMaps[kTintwiseRaster] = SignExtended(GetRasterColorMapSetting(settings));
  return 0;
}

GStatus GTintwiseFilter::ResetSettings() {
  settingsRead_ = 0;
  return 0;
}
