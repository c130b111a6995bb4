// Print-quality presets: applying, recognising and saving them.
#include "ui/pages/document/print_quality_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "ui/pages/framework/ui_context.h"

#include <optional>

namespace {

using namespace keys;

constexpr int32_t kHalftoneKey = document::kGreyConversion;   // 910
constexpr int32_t kScreenFrequencyKey = document::kDitherId;  // 911, inside the resolution
constexpr int32_t kPresetHalftone = 913;
constexpr int32_t kPresetScreenFrequency = 912;  // inside the preset's resolution
constexpr int32_t kCleaningSetting = 703;
constexpr int32_t kCleaningModeSetting = 702;
constexpr int16_t kEdgeToEdgeUnknown = -1;
constexpr int16_t kEdgeSmoothingOn = 4;

enum class When {
  kAlways,
  kNever,
  kCapabilityNonZero,  // the capability holds a value other than 0
  kCapabilityExists,
  kHoldsHalftone,  // the settings held 910 when the feature was made
};

struct Condition {
  When when;
  int32_t capability;
};

constexpr Condition kAlways{When::kAlways, 0};
constexpr Condition kNever{When::kNever, 0};
constexpr Condition kHalftone{When::kHoldsHalftone, 0};
constexpr Condition Exists(int32_t capability) { return Condition{When::kCapabilityExists, capability}; }
constexpr Condition NonZero(int32_t capability) { return Condition{When::kCapabilityNonZero, capability}; }

// One row: the preset's key, the setting's key, whether both sit in the resolution
// sub-composites (222 in a preset, 249 in the settings), and when the row is applied, compared
// and saved.
struct PresetRow {
  int32_t presetKey;
  int32_t settingKey;
  bool inResolution;
  Condition apply;
  Condition compare;
  Condition save;
};

constexpr PresetRow kRows[] = {
    {preset::kEdgeSmoothing, document::kEdgeSmoothing, false, kAlways, kAlways, kAlways},
    {preset::kScalePatterns, document::kScalePatterns, false, kAlways, kAlways, kAlways},
    {preset::kEdgeToEdge, document::kEdgeToEdge, false, kAlways, kAlways, kAlways},
    {preset::kComplexGraphics, document::kPageProtection, false, kAlways, kAlways, kAlways},
    {preset::kRenderingMode, document::kRenderMode, false, kAlways, kAlways, kAlways},
    {preset::kTrueTypeAsBitmaps, document::kTrueTypeAsBitmaps, false, kAlways, kAlways, kAlways},
    {586, postscript::kHalftoneOff, false, NonZero(ui::kHalftonePresets), NonZero(ui::kHalftonePresets),
     NonZero(ui::kHalftonePresets)},
    {587, postscript::kScreenFrequency, false, NonZero(ui::kHalftonePresets), NonZero(ui::kHalftonePresets),
     NonZero(ui::kHalftonePresets)},
    {588, postscript::kScreenAngle, false, NonZero(ui::kHalftonePresets), NonZero(ui::kHalftonePresets),
     NonZero(ui::kHalftonePresets)},
    {preset::kTextAsBlack, document::kAllTextBlack, false, kAlways, kAlways, kAlways},
    // "Custom" keeps manual duplexing when the printer offers it (capability 245), while the
    // printer presets carry it when they have the row (capability 402).
    {ui::kManualDuplexPreset, options::kManualDuplex, false, Exists(ui::kManualDuplexPreset),
     Exists(ui::kManualDuplexPreset), Exists(options::kManualDuplex)},
    {kPresetHalftone, kHalftoneKey, false, kHalftone, kHalftone, kNever},
    {ui::kCleaningModeCompare, kCleaningSetting, false, Exists(ui::kCleaningPreset), Exists(ui::kCleaningModeCompare),
     Exists(ui::kCleaningPreset)},
    {ui::kCleaningCompare, kCleaningModeSetting, false, kNever, Exists(ui::kCleaningCompare), kNever},
    {ui::kBindingPreset, document::kBinding, false, Exists(ui::kBindingPreset), Exists(ui::kBindingPreset),
     Exists(ui::kBindingPreset)},
    {preset::kResolutionX, resolution::kX, true, kAlways, kAlways, kAlways},
    {preset::kResolutionY, resolution::kY, true, kAlways, kAlways, kAlways},
    {preset::kResolutionDepth, resolution::kDepth, true, kAlways, kAlways, kAlways},
    {kPresetScreenFrequency, kScreenFrequencyKey, true, kHalftone, kHalftone, kHalftone},
};

// The settings whose change may change the current preset, with the condition they count under.
struct WatchedKey {
  int32_t key;
  Condition when;
};

constexpr WatchedKey kWatched[] = {
    {document::kEdgeSmoothing, kAlways},
    {document::kPageProtection, kAlways},
    {document::kRenderMode, kAlways},
    {document::kScalePatterns, kAlways},
    {document::kTrueTypeAsBitmaps, kAlways},
    {resolution::kX, kAlways},
    {resolution::kY, kAlways},
    {resolution::kDepth, kAlways},
    {document::kEdgeToEdge, kAlways},
    {document::kAllTextBlack, kAlways},
    {postscript::kHalftoneOff, NonZero(ui::kHalftonePresets)},
    {postscript::kScreenFrequency, NonZero(ui::kHalftonePresets)},
    {postscript::kScreenAngle, NonZero(ui::kHalftonePresets)},
    {document::kBinding, Exists(ui::kBindingPreset)},
    {kHalftoneKey, kHalftone},
    {kScreenFrequencyKey, kHalftone},
    {options::kManualDuplex, Exists(options::kManualDuplex)},
    {kCleaningSetting, Exists(kCleaningSetting)},
    {kCleaningModeSetting, Exists(kCleaningModeSetting)},
};

// The composite a preset index names, with cursors on its rows and on its resolution rows.
struct PresetCursors {
  std::optional<GAttributeCursor> rows;
  std::optional<GAttributeCursor> resolution;
};

PresetCursors OpenPreset(GUIContext* context, int16_t index) {
  PresetCursors cursors;
  GAttributeCursor cursor =
      index == kCustomQualityPreset ? context->GetSettingsCursor() : context->GetCapabilitiesCursor();
  int32_t key = index == kBestQualityPreset     ? ui::kBestQualityPreset
                : index == kSecondQualityPreset ? ui::kSecondPreset
                                                : pages::kCustomPreset;
  // A cursor that failed to enter would search the whole tree instead of the preset.
  if (!cursor.EnterComposite(key)) return cursors;
  cursors.rows = cursor;
  if (cursor.EnterComposite(preset::kResolution)) cursors.resolution = cursor;
  return cursors;
}

// Cursors on the settings and on their resolution.
PresetCursors OpenSettings(GUIContext* context) {
  PresetCursors cursors;
  GAttributeCursor cursor = context->GetSettingsCursor();
  cursors.rows = cursor;
  if (cursor.EnterComposite(document::kResolution)) cursors.resolution = cursor;
  return cursors;
}

std::optional<GAttributeCursor>& Side(PresetCursors& cursors, const PresetRow& row) {
  return row.inResolution ? cursors.resolution : cursors.rows;
}

int16_t ReadOrZero(const std::optional<GAttributeCursor>& cursor, int32_t key) {
  int16_t value = 0;
  if (cursor) cursor->GetValue(key, &value);
  return value;
}

int16_t CountedEdgeSmoothing(int16_t value) { return value > 0 ? kEdgeSmoothingOn : value; }

}  // namespace

GPrintQualityFeature::GPrintQualityFeature(GUIContext* context)
    : GFeature(context), holdsHalftone_(context && context->GetSettingsCursor().Exists(kHalftoneKey)) {}

namespace {

// A capability of the printer itself: a direct child of the capabilities.  The presets
// inside them carry rows under the same numbers (402, 404, 704, 705), and a preset's own row
// must not switch that row on.
MPersistentObject* Capability(GUIContext* context, int32_t key) {
  MPersistentObject* found = nullptr;
  deviceutil::ForEachChild(context->GetCapabilities(), [&](MPersistentObject* child) {
    if (child->GetKey() == key) found = child;
    return found == nullptr;
  });
  return found;
}

bool Holds(GUIContext* context, bool holdsHalftone, const Condition& condition) {
  switch (condition.when) {
    case When::kAlways:
      return true;
    case When::kNever:
      return false;
    case When::kHoldsHalftone:
      return holdsHalftone;
    case When::kCapabilityExists:
      return Capability(context, condition.capability) != nullptr;
    case When::kCapabilityNonZero: {
      auto* value = DynCast<GValueAttribute>(Capability(context, condition.capability));
      return value && value->GetValue() != 0;
    }
  }
  return false;
}

}  // namespace

void GPrintQualityFeature::ApplyPreset(int16_t index) {
  if (index < kBestQualityPreset || index > kCustomQualityPreset) return;
  GUIContext* context = GetContext();
  PresetCursors source = OpenPreset(context, index);
  if (!source.rows) return;
  PresetCursors target = OpenSettings(context);
  for (const PresetRow& row : kRows) {
    if (!Holds(context, holdsHalftone_, row.apply)) continue;
    std::optional<GAttributeCursor>& from = Side(source, row);
    std::optional<GAttributeCursor>& to = Side(target, row);
    int16_t value = 0;
    // A row the preset lacks leaves the setting as it is.
    if (!from || !to || !from->GetValue(row.presetKey, &value)) continue;
    to->SetValue(row.settingKey, value);
  }
}

int16_t GPrintQualityFeature::GetCurrentPreset() {
  GUIContext* context = GetContext();
  PresetCursors current = OpenSettings(context);
  for (int16_t index : {kBestQualityPreset, kSecondQualityPreset}) {
    PresetCursors preset = OpenPreset(context, index);
    // A printer without the preset never matches it.
    if (!preset.rows) continue;
    bool matches = true;
    for (const PresetRow& row : kRows) {
      if (!Holds(context, holdsHalftone_, row.compare)) continue;
      int16_t setting = ReadOrZero(Side(current, row), row.settingKey);
      int16_t wanted = ReadOrZero(Side(preset, row), row.presetKey);
      if (row.settingKey == document::kEdgeToEdge && setting == kEdgeToEdgeUnknown) continue;
      if (row.settingKey == document::kEdgeSmoothing) {
        setting = CountedEdgeSmoothing(setting);
        wanted = CountedEdgeSmoothing(wanted);
      }
      if (setting != wanted) {
        matches = false;
        break;
      }
    }
    if (matches) return index;
  }
  return kCustomQualityPreset;
}

void GPrintQualityFeature::SaveCustomPreset() {
  GUIContext* context = GetContext();
  PresetCursors target = OpenPreset(context, kCustomQualityPreset);
  if (!target.rows) return;
  if (!target.resolution) {
    // "Custom" gets a resolution of its own, so that the resolution rows can be kept.
    MPersistentObject* custom = target.rows->GetComposite();
    custom->AddChild(new GAttributeComposite(preset::kResolution));
    target = OpenPreset(context, kCustomQualityPreset);
    if (!target.rows) return;
  }
  PresetCursors source = OpenSettings(context);
  for (const PresetRow& row : kRows) {
    if (!Holds(context, holdsHalftone_, row.save)) continue;
    std::optional<GAttributeCursor>& from = Side(source, row);
    std::optional<GAttributeCursor>& to = Side(target, row);
    int16_t value = 0;
    if (!from || !to || !from->GetValue(row.settingKey, &value)) continue;
    // A row "Custom" does not hold yet is added with the value.
    if (!to->Exists(row.presetKey)) {
      to->AddValue(value, row.presetKey);
      continue;
    }
    to->SetValue(row.presetKey, value);
  }
}

int GPrintQualityFeature::IsChanged() {
  GUIContext* context = GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  for (const WatchedKey& watched : kWatched) {
    if (settings.IsChanged(watched.key) && Holds(context, holdsHalftone_, watched.when)) return 1;
  }
  return 0;
}

int16_t GPrintQualityFeature::GetSecondPresetLabel() {
  PresetCursors preset = OpenPreset(GetContext(), kSecondQualityPreset);
  return ReadOrZero(preset.rows, ui::kPresetLabel);
}

int16_t GPrintQualityFeature::GetSecondPresetDescription() {
  PresetCursors preset = OpenPreset(GetContext(), kSecondQualityPreset);
  return ReadOrZero(preset.rows, ui::kPresetDescription);
}
