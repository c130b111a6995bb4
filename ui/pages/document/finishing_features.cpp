// The Finishing tab's document options: group layout, duplex value, pages per sheet, staple,
// toner saving.
#include "ui/pages/document/finishing_features.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// Dialog units of the group's top edge: the template's place, and the two lower ones.
constexpr int16_t kGroupTopInTemplate = 46;
constexpr int16_t kGroupTopWithoutDuplex = 115;
constexpr int16_t kGroupTopWithoutManualDuplex = 103;

// Two further device options that only the group's place depends on; a printer model that
// lacks them reads 0.
constexpr int32_t kFurtherDeviceOptionA = 613;
constexpr int32_t kFurtherDeviceOptionB = 981;

constexpr int16_t kTopBin = 1;
constexpr int16_t kStraightPathBin = 2;
constexpr int16_t kFirstBindingEdge = 1;
constexpr int16_t kSecondBindingEdge = 2;
constexpr int16_t kOnePagePerSheet = 1;

// A missing setting and a stored 0 look the same to callers.
int16_t SettingOrZero(GUIContext* context, int32_t key) {
  int16_t value = 0;
  context->GetSettingsCursor().GetValue(key, &value);
  return value;
}

}  // namespace

// Without any device option the group sits at 46 or 115, with one at 46 or 103. A stapler alone,
// with neither a duplex unit nor manual duplex, gives 103.
int16_t GFinishingGroupsFeature::GetGroupTop() {
  GUIContext* context = GetContext();
  // Only the presence of the capability counts here, not its value.
  bool manualDuplexOffered = context->GetCapabilitiesCursor().Exists(keys::options::kManualDuplex) != 0;
  int16_t duplexUnit = SettingOrZero(context, keys::options::kDuplexUnit);
  bool anyDevice = SettingOrZero(context, keys::options::kStapler) != 0 || duplexUnit != 0 ||
                   SettingOrZero(context, kFurtherDeviceOptionA) != 0 ||
                   SettingOrZero(context, kFurtherDeviceOptionB) != 0;
  if (!anyDevice) {
    bool hidden = GetUIStateValue(UIStateKey(kUIStateBookletLevel)) == kLevelHidden ||
                  GetUIStateValue(UIStateKey(kUIStateDuplexLevel)) == kLevelHidden;
    // The template's place is used only if manual duplex is offered and neither the booklet nor
    // the duplex level is hidden.
    return manualDuplexOffered && !hidden ? kGroupTopInTemplate : kGroupTopWithoutDuplex;
  }
  return duplexUnit == 1 || manualDuplexOffered ? kGroupTopInTemplate : kGroupTopWithoutManualDuplex;
}

GDuplexFeature::GDuplexFeature(GUIContext* context)
    : GSettingFeature(context, keys::document::kDuplex), booklet_(new GBookletFeature(context)) {}

// The constructor allocated booklet_, and this object is its owner.
GDuplexFeature::~GDuplexFeature() { delete booklet_; }

int16_t GDuplexFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateDuplexLevel)); }

// Booklet is watched too, because switching duplex off through SetValue also switches booklet off.
int GDuplexFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::document::kDuplex) || settings.IsChanged(keys::document::kBooklet) ? 1 : 0;
}

// A missing orientation reads as 0 and so counts as upright.
bool GDuplexFeature::IsUpright() const {
  int16_t angle = SettingOrZero(GetContext(), keys::document::kOrientation);
  return angle == 0 || angle == 180;
}

// The choice shown is worked out from the stored edge, the straight-path setting and the
// orientation. Edge 1 without the straight path reads as flip when upright but as plain at 90
// degrees, so turning the page changes the value without a new duplex setting.
int16_t GDuplexFeature::GetValue() {
  GUIContext* context = GetContext();
  int16_t mode = SettingOrZero(context, keys::document::kDuplex);
  bool straight = SettingOrZero(context, keys::pages::kStraightPaperPath) != 0;
  bool upright = IsUpright();
  if (mode == kFirstBindingEdge) {
    if (straight) return upright ? kDuplexValueFlipStraight : kDuplexValueStraight;
    return upright ? kDuplexValueFlip : kDuplexValuePlain;
  }
  if (mode == kSecondBindingEdge) {
    if (straight) return upright ? kDuplexValueStraight : kDuplexValueFlipStraight;
    return upright ? kDuplexValuePlain : kDuplexValueFlip;
  }
  // Other modes pass through unchanged, among them the 0 that SetValue stores for off.
  return mode;
}

// Inverse of GetValue; the two must change together. The range test and the straight test below
// rely on the order of the constants: off first, the straight values last.
int GDuplexFeature::SetValue(int16_t value) {
  if (value < kDuplexValueOff || value > kDuplexValueFlipStraight) return 0;
  int16_t straight = 0;
  int16_t mode = 0;
  if (value == kDuplexValueOff) {
    // Straight and mode stay 0 on this path, so the writes below also clear the straight path and
    // select the top bin.
    booklet_->SetValue(kBookletOff);
  } else {
    straight = value >= kDuplexValueStraight ? 1 : 0;
    bool flip = value == kDuplexValueFlip || value == kDuplexValueFlipStraight;
    // The same upright test as GetValue: testing 265 for 0 alone would store the wrong edge at
    // 180 degrees, and "Flip Pages Up" would read back the other way.
    bool upright = IsUpright();
    if (flip) {
      // Upright flip stores edge 1, which GetValue reads back as flip while the page stays
      // upright.
      mode = upright ? kFirstBindingEdge : kSecondBindingEdge;
    } else {
      mode = upright ? kSecondBindingEdge : kFirstBindingEdge;
    }
  }
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  settings.SetValue(keys::pages::kStraightPaperPath, straight);
  // The bin follows the straight path in both directions, so leaving a straight value also returns
  // the output to the top bin.
  settings.SetValue(keys::document::kOutputBin, straight ? kStraightPathBin : kTopBin);
  // The caller gets the result of this last write only.
  return settings.SetValue(keys::document::kDuplex, mode);
}

GPagesPerSheetFeature::GPagesPerSheetFeature(GUIContext* context)
    : GSettingFeature(context, keys::document::kPagesPerSheet) {}

// The layout values are kept inside a group, so the getters and setters below start from a cursor
// that has entered it.
GAttributeCursor GPagesPerSheetFeature::LayoutCursor() {
  GAttributeCursor cursor = GetContext()->GetSettingsCursor();
  cursor.EnterComposite(keys::document::kPagesPerSheetGroup);
  return cursor;
}

int16_t GPagesPerSheetFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateLayoutLevel)); }

int GPagesPerSheetFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::document::kPagesPerSheet) || settings.IsChanged(keys::document::kPageBorders) ||
                 settings.IsChanged(keys::document::kPageOrder)
             ? 1
             : 0;
}

// The fallback is one page per sheet, not 0, when the layout has no value.
int16_t GPagesPerSheetFeature::GetValue() {
  int16_t value = kOnePagePerSheet;
  if (!LayoutCursor().GetValue(keys::document::kPagesPerSheet, &value)) return kOnePagePerSheet;
  return value;
}

int GPagesPerSheetFeature::SetValue(int16_t value) {
  return LayoutCursor().SetValue(keys::document::kPagesPerSheet, value);
}

int GPagesPerSheetFeature::GetBorders() {
  int16_t value = 0;
  LayoutCursor().GetValue(keys::document::kPageBorders, &value);
  // Anything but 1 reads as no borders, a missing value included.
  return value == 1 ? 1 : 0;
}

int GPagesPerSheetFeature::SetBorders(int16_t value) {
  return LayoutCursor().SetValue(keys::document::kPageBorders, value);
}

int16_t GPagesPerSheetFeature::GetPageOrder() {
  int16_t value = 0;
  LayoutCursor().GetValue(keys::document::kPageOrder, &value);
  return value;
}

int GPagesPerSheetFeature::SetPageOrder(int16_t value) {
  return LayoutCursor().SetValue(keys::document::kPageOrder, value);
}

GStapleFeature::GStapleFeature(GUIContext* context) : GSettingFeature(context, keys::pages::kStaple) {}

int16_t GStapleFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateStapleLevel)); }

GSparnixFeature::GSparnixFeature(GUIContext* context) : GSettingFeature(context, keys::document::kTonerSaving) {}

// As with the other states here, the level comes from the UI state; the stored setting plays no
// part in it.
int16_t GSparnixFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateTonerSaving)); }
