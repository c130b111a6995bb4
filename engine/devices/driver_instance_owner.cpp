// What the DEVMODE object asks of its driver instance: names, flags, the Windows forms and the
// trays of the printer, answered from the instance and its forms database.
#include "engine/core/attribute_composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/resource_mapping.h"
#include "engine/devices/driver_instance.h"

#include <memory>

// Answers the questions of the DEVMODE object by passing them to the driver instance that holds
// this owner. Names, flags and settings are plain forwards, while forms, media and trays are
// translated between Windows numbers and the engine's ids. The translating methods return 1 and
// fill their output, or return 0 and leave it untouched. Form answers read the forms database
// again on each call, so a number is good only while the database keeps its order.
GAttributeComposite* GDriverInstance::Owner::CreateDefaultSettings() { return instance_.CreateDefaultSettings(); }

MPersistentObject* GDriverInstance::Owner::GetPrinterAttributes() const { return instance_.GetPrinterAttributes(); }

RWWString GDriverInstance::Owner::GetPrinterName() const { return instance_.GetPrinterName(); }

RWWString GDriverInstance::Owner::GetDriverName() const { return instance_.GetDriverName(); }

int GDriverInstance::Owner::GetColorCapability() const { return instance_.GetColorCapability(); }

uint32_t GDriverInstance::Owner::GetApplicationFlags() const { return instance_.GetAppFlags(); }

// Media ids are 16-bit in the engine, so the wider value is narrowed first. Form number 0 means no
// form and becomes the failure result.
int GDriverInstance::Owner::FormFromMedia(int32_t media, int16_t& form) const {
  int16_t found = instance_.FormFromMediaId(static_cast<int16_t>(media));
  if (!found) return 0;
  form = found;
  return 1;
}

int GDriverInstance::Owner::MediaFromForm(int16_t form, int32_t& media) const {
  int16_t found = instance_.MediaIdFromForm(form);
  if (!found) return 0;
  media = found;
  return 1;
}

int32_t GDriverInstance::Owner::GetLocaleDefaultMedia() const { return instance_.GetLocaleMediaClass(); }

namespace {

// The OS tray map first, then the device's resource mappings.
GResourceMapping* TrayMapping(GDevice& device, bool bySource, int16_t id) {
  // The first hit wins, so an entry in the OS tray map hides one with the same id in the resource
  // mappings. Either list may be null.
  for (GResourceMappingList* list : {device.GetOSTrayMap(), device.GetResourceMappings()}) {
    if (!list) continue;
    if (GResourceMapping* mapping = bySource ? list->FindBySourceId(id) : list->FindByTargetId(id)) return mapping;
  }
  return nullptr;
}

}  // namespace

// The tray is the target side of a mapping and the paper source its source side; TrayFromSource
// reads the same maps the other way.
int GDriverInstance::Owner::SourceFromTray(int32_t tray, int16_t& source) const {
  GResourceMapping* mapping = TrayMapping(instance_, false, static_cast<int16_t>(tray));
  if (!mapping) return 0;
  source = mapping->GetSourceId();
  return 1;
}

int GDriverInstance::Owner::TrayFromSource(int16_t source, int32_t& tray) const {
  GResourceMapping* mapping = TrayMapping(instance_, true, source);
  if (!mapping) return 0;
  tray = mapping->GetTargetId();
  return 1;
}

// The outputs are set to the widest range first, so a missing resolution, pool or limit medium
// leaves its side open.
void GDriverInstance::Owner::GetCustomSizeLimits(int16_t& minWidth, int16_t& minLength, int16_t& maxWidth,
                                                 int16_t& maxLength) const {
  minWidth = minLength = 0;
  maxWidth = maxLength = 0x7FFF;
  int16_t x = 0, y = 0;
  int32_t orientation = 0;
  instance_.GetRequestGeometry(x, y, orientation);
  // The resolution divides in the conversion below, so 0 must not get past this point.
  if (x <= 0 || y <= 0) return;
  GMediaPool* pool = instance_.GetMediaPool();
  if (!pool) return;
  // Tenths of a millimetre from dots: size x 254 / dots per inch.
  auto tenths = [](int16_t dots, int16_t dpi) { return static_cast<int16_t>(static_cast<int32_t>(dots) * 254 / dpi); };
  // Looked up at orientation 0, so width and length are those of the upright sheet whatever the
  // request's orientation. The conversion drops fractions: 2550 dots at 300 dpi are 2550 x 254 /
  // 300 = 2159 tenths.
  if (GMedia* smallest =
          pool->FindByPaperId(kMinimumCustomPaperCode, 0, static_cast<uint16_t>(x), static_cast<uint16_t>(y))) {
    minWidth = tenths(smallest->GetPaperSize().x, x);
    minLength = tenths(smallest->GetPaperSize().y, y);
  }
  if (GMedia* largest =
          pool->FindByPaperId(kMaximumCustomPaperCode, 0, static_cast<uint16_t>(x), static_cast<uint16_t>(y))) {
    maxWidth = tenths(largest->GetPaperSize().x, x);
    maxLength = tenths(largest->GetPaperSize().y, y);
  }
}

int GDriverInstance::Owner::FormNameFromMedia(int32_t media, RWWString& name) const {
  int16_t form = instance_.FormFromMediaId(static_cast<int16_t>(media));
  std::vector<GFormRecord> forms;
  instance_.GetForms(forms);
  // FormFromMediaId can return a number the database does not hold, so the range is tested before
  // indexing.
  if (form < 1 || static_cast<size_t>(form) > forms.size()) return 0;
  name = forms[form - 1].name;
  return 1;
}

// The unnamed int is ignored. Names are compared exactly and the first equal one decides: if that
// form has no media id the search ends with 0.
int GDriverInstance::Owner::MediaFromFormName(const RWWString& name, int, int32_t& media) const {
  if (name.isNull()) return 0;
  std::vector<GFormRecord> forms;
  instance_.GetForms(forms);
  for (size_t i = 0; i < forms.size(); ++i) {
    if (forms[i].name != name) continue;
    int16_t id = instance_.MediaIdFromForm(static_cast<int16_t>(i + 1));
    if (!id) return 0;
    media = id;
    return 1;
  }
  return 0;
}

int GDriverInstance::Owner::IsPaperUsable(int16_t form, int32_t orientation, int16_t x, int16_t y,
                                          int checkLimits) const {
  // The custom size is checked by its width and length, not as a form of the database.
  if (form == kCustomFormNumber) return 1;
  // Tests the size limits alone; the form's tray assignments are not consulted.
  return instance_.FormFitsDevice(form, x, y, orientation, checkLimits);
}
