// The letterhead filter: the activation rules at each document start and the half turn of
// every page.
#include "engine/filters/letterhead_filter.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"

// Edits the settings of passing commands and returns each command in the handle it came in. A
// document start decides from its medium, duplex and order settings whether the filter is active,
// and page starts are changed only while it is. The active state is all that links the two steps,
// so a document's start has to come before its pages.
TRV_DEFINE_CLASS(GLetterheadFilter, GPeripheral);

namespace {

// Gives null for absent settings as well as for a missing key, so callers test the result once.
const GValueAttribute* ValueAt(const MPersistentObject* settings, int32_t key) {
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

// Puts a new value in place of the setting: the old one may be shared with the device's own
// settings, which must keep what the job chose.
void ReplaceValue(MPersistentObject& settings, int32_t key, int16_t value) {
  DestroyIfUnreferenced(settings.RemoveDescendantByKey(key));
  settings.AddChild(new GValueAttribute(value, key));
}

bool HasDuplexUnit(const GDocumentStart& start) {
  const GPdlDevice* device = start.GetDevice();
  const GValueAttribute* unit = device ? ValueAt(device->GetPrinterAttributes(), keys::options::kDuplexUnit) : nullptr;
  return unit && unit->GetValue() != 0;
}

}  // namespace

GLetterheadFilter::GLetterheadFilter() : GLetterheadFilter(RWCString("GLetterheadFilter"), nullptr, nullptr, 0) {}

GLetterheadFilter::GLetterheadFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                     int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

// The 4 bytes are the version number that saveGuts writes after the base's data; the two must
// change together.
RWspace GLetterheadFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

void GLetterheadFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(1);
}

void GLetterheadFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(1);
}

void GLetterheadFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  static_cast<void>(ReadVersion(stream, 1));  // no fields follow
}

void GLetterheadFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  static_cast<void>(ReadVersion(file, 1));  // no fields follow
}

int16_t GLetterheadFilter::TurnedOrientation(int16_t degrees) {
  switch (degrees) {
    case 0:
      return 180;
    case 90:
      return 270;
    case 180:
      return 0;
    case 270:
      return 90;
    default:
      return degrees;
  }
}

GCountedHandle GLetterheadFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  // The document start is handled before IsActive is asked, and the exact class is compared, which
  // makes the cast in StartDocument valid.
  if (command->isA() == GDocumentStartId) StartDocument(*command);
  if (command->isA() == GPageStartId && IsActive()) StartPage(*command);
  return handle;
}

void GLetterheadFilter::StartDocument(GCommand& command) {
  // Clears the previous document's decision first, so that a start without settings also leaves
  // the filter inactive.
  Deactivate();
  if (!command.GetAttributesPointer()) return;
  // The handle keeps the detached settings alive while the raw pointers below are in use.
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* settings = held.Get();
  const GMedia* medium = DynCast<GMedia>(settings->FindByKey(keys::document::kMedium));
  const GValueAttribute* duplex = ValueAt(settings, keys::document::kDuplex);
  const GValueAttribute* manual = ValueAt(settings, keys::document::kManualDuplexRequest);
  const GValueAttribute* reverse = ValueAt(settings, keys::document::kReverseOrder);
  const bool letterhead = medium && medium->GetMediaType() == RWCString(kLetterheadMediaType);
  // A missing manual request counts as none, but duplex and reverse order must both be present.
  // With duplex 1 and reverse order 0 the filter activates; with reverse order already 1 it stays
  // inactive and no page is turned.
  if (HasDuplexUnit(static_cast<GDocumentStart&>(command)) && letterhead && duplex && duplex->GetValue() != 0 &&
      (!manual || manual->GetValue() == 0) && reverse && reverse->GetValue() != 1) {
    // The old value may be destroyed here, so reverse must not be read afterwards.
    ReplaceValue(*settings, keys::document::kReverseOrder, 1);
    Activate();
  }
  // Reached whether or not the filter activated, since the command would otherwise go on without
  // its settings.
  command.SetAttributes(settings);
}

void GLetterheadFilter::StartPage(GCommand& command) {
  if (!command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* settings = held.Get();
  // A page start that carries no orientation is left unturned. The new angle is worked out before
  // the old value is removed, so 90 is read and 270 stored.
  if (const GValueAttribute* orientation = ValueAt(settings, keys::document::kOrientation)) {
    ReplaceValue(*settings, keys::document::kOrientation, TurnedOrientation(orientation->GetValue()));
  }
  command.SetAttributes(settings);
}
