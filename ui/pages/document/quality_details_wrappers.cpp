// The Print Quality Details dialog's wrappers.
#include "ui/pages/document/quality_details_wrappers.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/document/finishing_wrappers.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_features.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

#include <vector>

namespace {

// Moves values between the dialog's controls and the feature objects: Update shows a setting,
// Store reads the control back into it, and UpdateState hands the feature's state to SetState. An
// Update that is not forced refreshes a control's value only when its feature reports a change.
// Controls are addressed by their position in the wrapper's control table, so the index constants
// here must match that table's order. The resolution list also handles its own selection message
// and stores at once, which puts the new resolution where the smoothing and lighter-image features
// read it.
constexpr uint16_t kBestQualityDescription = 11903;
constexpr uint16_t kCustomDescription = 11908;

constexpr int kVorlixRadio = 0;
constexpr int kMoreMemoryRadio = 1;
// Control 0 of the mode group is its label.
constexpr int kAutomaticRadio = 1;
// Modes 0 to 2 belong to controls 1 to 3; this control stands for mode 3.
constexpr int kPageAsRasterRadio = 4;
// Counts the label as well as the four radios, so hiding by this count leaves no lone label.
constexpr int kModeControls = 5;
constexpr int kSmoothingOnRadio = 0;
constexpr int kSmoothingOffRadio = 1;
// Control 0 is the list's label.
constexpr int kResolutionList = 1;

bool IsChecked(HWND dialog, int16_t control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }

}  // namespace

GQualityDescriptionWrapper::GQualityDescriptionWrapper(GPrintQualityFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), quality_(feature) {}

void GQualityDescriptionWrapper::Update(int force) {
  if (!force && !quality_->IsChanged()) return;
  // Any preset other than the two handled below is described as custom.
  uint16_t text = kCustomDescription;
  switch (quality_->GetCurrentPreset()) {
    case kBestQualityPreset:
      text = kBestQualityDescription;
      break;
    case kSecondQualityPreset:
      text = uint16_t(quality_->GetSecondPresetDescription());
      break;
    default:
      break;
  }
  SetControlString(GetWindow(), GetControlId(0), text);
}

void GQualityDescriptionWrapper::UpdateState() { SetState(quality_->GetState()); }

GImagesLighterWrapper::GImagesLighterWrapper(GImagesLighterFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), lighter_(feature) {}

void GImagesLighterWrapper::Update(int force) {
  if (!force && !lighter_->IsChanged()) return;
  // Only 18 ticks the box. Any other halftone shows as clear, and a Store from that clear box
  // writes 22.
  CheckDlgButton(GetWindow(), GetControlId(0), lighter_->GetValue() == kHalftoneLighter ? BST_CHECKED : BST_UNCHECKED);
}

void GImagesLighterWrapper::Store() {
  lighter_->SetValue(IsChecked(GetWindow(), GetControlId(0)) ? kHalftoneLighter : kHalftoneNormal);
}

void GImagesLighterWrapper::UpdateState() {
  int16_t state = lighter_->GetState();
  // This writes the setting, not just the control. Where 953 is 1, moving from a 141 screen to 600
  // dpi sets the screen to 0, the box becomes disabled and the halftone goes to 22; returning to
  // the 141 screen does not bring the tick back.
  if (state != kControlShown) lighter_->SetValue(kHalftoneNormal);
  SetState(state);
}

GTrueTypeAsBitmapWrapper::GTrueTypeAsBitmapWrapper(GTrueTypeAsBitmapFeature* feature, const GControlEntry* controls)
    : GSettingCheckBoxWrapper(feature, controls) {}

GScalePatternsWrapper::GScalePatternsWrapper(GScalePatternsFeature* feature, const GControlEntry* controls)
    : GSettingCheckBoxWrapper(feature, controls) {}

GTextAsBlackWrapper::GTextAsBlackWrapper(GTextAsBlackFeature* feature, const GControlEntry* controls)
    : GSettingCheckBoxWrapper(feature, controls) {}

GComplexGraphicsWrapper::GComplexGraphicsWrapper(GComplexGraphicsFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), graphics_(feature) {}

void GComplexGraphicsWrapper::Update(int force) {
  if (!force && !graphics_->IsChanged()) return;
  int16_t radio = graphics_->GetValue() == 1 ? GetControlId(kVorlixRadio) : GetControlId(kMoreMemoryRadio);
  // CheckRadioButton clears every button between the first and last id before checking one, so the
  // two ids must enclose just this group.
  CheckRadioButton(GetWindow(), GetControlId(kVorlixRadio), GetControlId(kMoreMemoryRadio), radio);
}

void GComplexGraphicsWrapper::Store() {
  graphics_->SetValue(IsChecked(GetWindow(), GetControlId(kVorlixRadio)) ? 1 : 0);
}

void GComplexGraphicsWrapper::UpdateState() { SetState(graphics_->GetState()); }

GRenderingModeWrapper::GRenderingModeWrapper(GRenderingModeFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), mode_(feature) {}

void GRenderingModeWrapper::Update(int force) {
  // This stands before the change test so that the controls are hidden even in a pass where the
  // mode did not change.
  if (!mode_->IsOffered()) {
    for (int i = 0; i < kModeControls; ++i) ShowControl(i, 0);
  }
  if (!force && !mode_->IsChanged()) return;
  int16_t value = mode_->GetValue();
  // Value 2 selects control 1 + 2 = 3, while 3 and anything out of range, such as -1, select
  // control 4.
  int radio = value >= 0 && value <= 2 ? kAutomaticRadio + value : kPageAsRasterRadio;
  CheckRadioButton(GetWindow(), GetControlId(kAutomaticRadio), GetControlId(kPageAsRasterRadio), GetControlId(radio));
}

void GRenderingModeWrapper::Store() {
  HWND dialog = GetWindow();
  // The loop tests only the first three radios, so 3 stands both for the fourth radio and for none
  // being checked.
  int16_t value = 3;
  for (int16_t mode = 0; mode < 3; ++mode) {
    if (!IsChecked(dialog, GetControlId(kAutomaticRadio + mode))) continue;
    value = mode;
    break;
  }
  mode_->SetValue(value);
}

void GRenderingModeWrapper::UpdateState() { SetState(mode_->GetState()); }

GVelmarWrapper::GVelmarWrapper(GVelmarFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), velmar_(feature) {}

void GVelmarWrapper::Update(int force) {
  // IsChanged also covers the resolution, so moving to or from 1200 x 1200 redraws these radios
  // although the smoothing level may be the same.
  if (!force && !velmar_->IsChanged()) return;
  // Every smoothing level the job sends (LIGHT 1 to ON 4; the presets use MEDIUM) is "On": the
  // box shows what the printer does.  At 1200 x 1200 the printer smooths no edges, whatever the
  // setting says.
  const int16_t level = velmar_->GetValue();
  bool on = level >= 1 && level <= kEdgeSmoothingOn && velmar_->GetResolutionClass() != kResolutionTruedot;
  CheckRadioButton(GetWindow(), GetControlId(kSmoothingOnRadio), GetControlId(kSmoothingOffRadio),
                   GetControlId(on ? kSmoothingOnRadio : kSmoothingOffRadio));
}

void GVelmarWrapper::Store() {
  const bool on = IsChecked(GetWindow(), GetControlId(kSmoothingOnRadio)) != 0;
  // "On" over a level that already smooths keeps that level: looking at the dialog changes no job.
  const int16_t level = velmar_->GetValue();
  // Level 2 with "On" checked stays 2, whereas 0 or -1 with "On" checked goes on to become 4.
  if (on && level >= 1 && level <= kEdgeSmoothingOn) return;
  velmar_->SetValue(on ? kEdgeSmoothingOn : kEdgeSmoothingOff);
}

void GVelmarWrapper::UpdateState() { SetState(velmar_->GetState()); }

GResolutionWrapper::GResolutionWrapper(GResolutionFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), resolution_(feature) {}

int GResolutionWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // Only a selection change of this wrapper's own list is taken; every other message answers 0.
  if (message != WM_COMMAND || LOWORD(wParam) != WORD(list_.GetControl()) || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GResolutionWrapper::InitControls() {
  // The helper must be bound to its window and control before FillList uses it.
  list_.Set(GetWindow(), GetControlId(kResolutionList));
  FillList();
}

void GResolutionWrapper::FillList() {
  // Emptying first lets Update refill the list any number of times without repeating entries.
  list_.ResetContent();
  std::vector<int16_t> indices;
  resolution_->FillList(indices);
  for (int16_t index : indices) {
    RWWString name;
    // A resolution without a name in the string table is not offered.
    if (LoadResourceString(GResolutionFeature::GetResolutionName(index), name) <= 0) continue;
    // The index travels as item data, so names skipped above do not shift the meaning of the
    // entries that follow.
    list_.AddStringWithData(name, index);
  }
}

void GResolutionWrapper::Update(int force) {
  if (!force && !resolution_->IsChanged()) return;
  // Refilling discards the selection, so the current index has to be selected afterwards, not
  // before.
  FillList();
  list_.SelectByData(resolution_->GetResolution());
}

void GResolutionWrapper::Store() {
  LRESULT index = list_.GetSelectedData();
  // Nothing selected is no choice: the resolution stays.
  if (index == -1) return;
  resolution_->SetResolution(int16_t(index));
}

void GResolutionWrapper::UpdateState() { SetState(resolution_->GetState()); }
