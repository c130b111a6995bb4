// The feature bases, the duplex binding the preview shows, the per-tray paper size check and
// the option-number string tables.
#include "ui/pages/framework/feature.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/code_list.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/tray.h"
#include "engine/devices/device_help.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <cstddef>
#include <utility>

namespace {

// Reads and writes settings for the page controls through cursors fetched from the UI context on
// each call, so the features hold no setting values of their own. The duplex feature builds on the
// plain setting feature, converts between the stored edge and the one the page shows, and clears
// the booklet setting when duplex goes off. The paper size check walks size lists, units and trays
// in the capabilities. The remaining functions translate numbers through fixed tables or the
// context's tray map and answer a marker value when nothing matches.
constexpr uint16_t kLastStandardPaperCode = 0x3FFF;

// Which printer edge the duplex mode binds on, seen from the page.
constexpr int16_t kDuplexOff = 0;
constexpr int16_t kDuplexFirstEdge = 1;
constexpr int16_t kDuplexSecondEdge = 2;

// The swap is its own inverse, so GetValue and SetValue can share it: on an upright page a stored
// 1 is shown as 2, and choosing 2 stores 1 again. Off and unknown values pass through unchanged.
int16_t SwapEdgeWhenUpright(int16_t value, bool upright) {
  if (value == kDuplexFirstEdge) return upright ? kDuplexSecondEdge : kDuplexFirstEdge;
  if (value == kDuplexSecondEdge) return upright ? kDuplexFirstEdge : kDuplexSecondEdge;
  return value;
}

uint16_t LookUp(const std::pair<uint16_t, uint16_t>* table, size_t count, uint16_t number) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].first == number) return table[i].second;
  }
  return kNoStringId;
}

template <size_t N>
uint16_t LookUp(const std::pair<uint16_t, uint16_t> (&table)[N], uint16_t number) {
  return LookUp(table, N, number);
}

}  // namespace

GFeature::~GFeature() = default;

// Without a context the access bits are 0, so bit 0 is clear and the feature does not count as
// read-only.
uint32_t GFeature::GetAccess() { return context_ ? context_->GetAccess() : 0; }

int16_t GFeature::GetUIStateValue(int32_t key) const {
  if (!context_) return 0;
  int16_t value = 0;
  context_->GetSettingsCursor().GetValue(key, &value);
  return value;
}

// A non-null context is a precondition here and in the other setting and range accessors; the null
// checks of the base class do not cover them.
int GSettingFeature::SetValue(int16_t value) { return GetContext()->GetSettingsCursor().SetValue(key_, value); }

int GSettingFeature::IsChanged() { return GetContext()->GetSettingsCursor().IsChanged(key_); }

int16_t GSettingFeature::GetValue() {
  int16_t value = 0;
  GetContext()->GetSettingsCursor().GetValue(key_, &value);
  return value;
}

int16_t GRangeSettingFeature::GetRangeMax() const {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeMax(rangeKey_, &value);
  return value;
}

int16_t GRangeSettingFeature::GetRangeMin() const {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeMin(rangeKey_, &value);
  return value;
}

int16_t GRangeSettingFeature::GetRangeStep() const {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeStep(rangeKey_, &value);
  return value;
}

int16_t GRangeSettingFeature::GetRangeValue() const {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeValue(rangeKey_, &value);
  return value;
}

GDuplexBindingFeature::GDuplexBindingFeature(GUIContext* context)
    : GSettingFeature(context, keys::document::kDuplex), booklet_(new GBookletFeature(context)) {}

GDuplexBindingFeature::~GDuplexBindingFeature() { delete booklet_; }

int16_t GDuplexBindingFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateDuplexBinding)); }

// A missing orientation leaves the angle at 0 and so counts as upright; 90 and 270 do not.
bool GDuplexBindingFeature::IsUpright() const {
  int16_t angle = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::document::kOrientation, &angle);
  return angle == 0 || angle == 180;
}

int16_t GDuplexBindingFeature::GetValue() { return SwapEdgeWhenUpright(GSettingFeature::GetValue(), IsUpright()); }

int GDuplexBindingFeature::SetValue(int16_t value) {
  // Turning duplex off also switches the booklet off; the result returned comes from the duplex
  // write alone.
  if (value == kDuplexOff) booklet_->SetValue(0);
  return GSettingFeature::SetValue(SwapEdgeWhenUpright(value, IsUpright()));
}

// SetValue can write the booklet setting too, so a change to either key marks this control as
// changed.
int GDuplexBindingFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::document::kDuplex) || settings.IsChanged(keys::document::kBooklet) ? 1 : 0;
}

int GTraySizeSupport::IsPaperSizeAllowed(int16_t paperSizeCode) const {
  MPersistentObject* capabilities = context_ ? context_->GetCapabilities() : nullptr;
  MPersistentObject* lists = capabilities ? capabilities->FindByKey(keys::ui::kTraySizeLists) : nullptr;
  if (!lists) return 1;
  MPersistentObject* units = capabilities->FindByKey(keys::printer::kPaperHandlingDevices);
  if (!units) return 0;
  // The unsigned cast puts negative codes among the custom ones: 0x3FFF is still standard, while
  // 0x4000 and -1 (0xFFFF) are custom.
  bool custom = static_cast<uint16_t>(paperSizeCode) > kLastStandardPaperCode;
  bool allowed = false;
  // Each list is matched by tray id against the trays of installed input units. The callbacks
  // answer true to go on and false once a tray has accepted the size, and the two outer ones hand
  // that answer on.
  deviceutil::ForEachChild(lists, [&](MPersistentObject* child) {
    const GOptMediaComposite* list = DynCast<GOptMediaComposite>(child);
    if (!list) return true;
    deviceutil::ForEachChild(units, [&](MPersistentObject* unitObject) {
      const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(unitObject);
      if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) return true;
      deviceutil::ForEachChild(unit, [&](MPersistentObject* trayObject) {
        const GTray* tray = DynCast<GTray>(trayObject);
        if (!tray || tray->GetId() != list->GetTrayId()) return true;
        uint32_t count = list->GetCount();
        if (count == 0) return true;
        // A custom size is not looked up among the entries: a matching tray with a non-empty list
        // is enough.
        if (custom) allowed = true;
        for (uint32_t i = 0; i < count && !allowed; ++i)
          allowed = list->GetEntry(static_cast<int32_t>(i)) == paperSizeCode;
        return !allowed;
      });
      return !allowed;
    });
    return !allowed;
  });
  return allowed ? 1 : 0;
}

uint16_t PrinterModelStringId(uint16_t number) {
  static const std::pair<uint16_t, uint16_t> table[] = {{7, 13000},  {8, 13001},  {9, 13002},
                                                        {10, 13003}, {11, 13004}, {12, 13005}};
  return LookUp(table, number);
}

uint16_t OutputAccessoryStringId(uint16_t number) {
  static const std::pair<uint16_t, uint16_t> table[] = {{0, 11150}, {2, 11155}, {3, 11159}, {4, 11158}, {5, 11157}};
  return LookUp(table, number);
}

uint16_t ResolutionStringId(uint16_t number) {
  // The ids are not consecutive (3 gives 12123, 4 gives 12130), so the number cannot simply be
  // added to a base id.
  static const std::pair<uint16_t, uint16_t> table[] = {{0, 12120}, {1, 12121}, {2, 12122}, {3, 12123},
                                                        {4, 12130}, {5, 12131}, {6, 12132}};
  return LookUp(table, number);
}

uint16_t BookletBindingStringId(uint16_t number) {
  static const std::pair<uint16_t, uint16_t> table[] = {
      {0, 11032}, {1, 11033}, {2, 11034},  {3, 11035},  {4, 11036},  {5, 11037},  {6, 11038}, {7, 11039},
      {8, 11040}, {9, 13524}, {10, 13525}, {11, 13625}, {12, 13626}, {13, 13623}, {14, 13624}};
  return LookUp(table, number);
}

uint16_t PageOrderStringId(uint16_t number) {
  static const std::pair<uint16_t, uint16_t> table[] = {{0, 11047}, {1, 11048}, {2, 11049}, {3, 11050}};
  return LookUp(table, number);
}

// A null context, a missing map and an unmapped tray all end in kNoOSTrayNumber.
uint16_t OSTrayNumber(GUIContext* context, int16_t trayId) {
  GResourceMappingList* map = context ? context->GetOSTrayMap() : nullptr;
  GResourceMapping* mapping = map ? map->FindByTargetId(trayId) : nullptr;
  return mapping ? static_cast<uint16_t>(mapping->GetDatum()) : kNoOSTrayNumber;
}
