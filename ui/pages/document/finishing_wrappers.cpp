// The Finishing tab's wrappers.
#include "ui/pages/document/finishing_wrappers.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/document/finishing_features.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <string>

namespace {

// Control positions in the wrappers' lists.
constexpr int kDuplexBox = 0;
constexpr int kFlipBox = 1;
constexpr int kStraightPathBox = 2;
constexpr int kManualNote = 3;

// These index the control list given to the constructor, so they must follow its order. Position 2
// has no name because no code here addresses that entry.
constexpr int kPagesEdit = 0;
constexpr int kPagesUpDown = 1;
constexpr int kBordersBox = 3;
constexpr int kOrderLabel = 4;
constexpr int kOrderList = 5;

// The order matters: Update adds the current preset number to the first position to find the radio
// to check, so the three positions stay consecutive and in preset order.
constexpr int kBestQualityRadio = 0;
constexpr int kSecondPresetRadio = 1;
constexpr int kCustomRadio = 2;

constexpr size_t kMaxControlString = 128;
// Kept in ascending order, because Step takes the neighbouring entry as the next count up or down.
// Snap has its own thresholds, which must be changed together with this list.
constexpr int16_t kPageCounts[] = {1, 2, 4, 6, 9, 16};
constexpr int16_t kPageOrderCount = 4;

void Check(HWND dialog, int16_t control, bool checked) {
  CheckDlgButton(dialog, control, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool IsChecked(HWND dialog, int16_t control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }

// The result of the lookup is ignored: a key whose value is not delivered reads as the initial 0.
int16_t SettingOrZero(GUIContext* context, int32_t key) {
  int16_t value = 0;
  context->GetSettingsCursor().GetValue(key, &value);
  return value;
}

}  // namespace

void SetControlString(HWND dialog, int32_t control, uint16_t stringId) {
  RWWString text;
  LoadResourceString(stringId, text);
  std::u16string shown = text.std();
  // The limit counts UTF-16 units, so a text of 130 units loses its last two.
  if (shown.size() > kMaxControlString) shown.resize(kMaxControlString);
  SetControlText(dialog, control, RWWString(shown));
}

GFinishingGroupsWrapper::GFinishingGroupsWrapper(GFinishingGroupsFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), groups_(feature) {}

// Only the top edge of the group is replaced. The bottom stays where it was, so the frame grows or
// shrinks instead of moving as a whole.
void GFinishingGroupsWrapper::UpdateState() {
  HWND group = GetDlgItem(GetWindow(), GetControlId(0));
  if (group == nullptr) return;
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the structure's length to be filled in before the call.
  placement.length = sizeof placement;
  if (!GetWindowPlacement(group, &placement)) return;
  // The feature answers in dialog units, while the window placement is in pixels. MapDialogRect
  // converts with the dialog's own font, so the position fits at different font sizes.
  RECT top{0, groups_->GetGroupTop(), 0, 0};
  MapDialogRect(GetWindow(), &top);
  placement.rcNormalPosition.top = top.top;
  SetWindowPlacement(group, &placement);
  ShowWindow(group, SW_SHOW);
}

GDuplexWrapper::GDuplexWrapper(GDuplexFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), duplex_(feature) {}

// Starts from the value with both options and takes off what is not checked: 1 for no flip, 2 for
// no straight path. Flip alone gives 4 - 2 = 2, straight path alone 4 - 1 = 3, and neither 4 - 1 -
// 2 = 1. This depends on the numbering of the duplex constants.
void GDuplexWrapper::Store() {
  HWND dialog = GetWindow();
  int16_t value = kDuplexValueOff;
  if (IsChecked(dialog, GetControlId(kDuplexBox))) {
    value = kDuplexValueFlipStraight;
    if (!IsChecked(dialog, GetControlId(kFlipBox))) value -= 1;
    if (!IsChecked(dialog, GetControlId(kStraightPathBox))) value -= 2;
  }
  duplex_->SetValue(value);
}

void GDuplexWrapper::Update(int force) {
  HWND dialog = GetWindow();
  GUIContext* context = duplex_->GetContext();
  if (force || duplex_->IsChanged()) {
    int16_t value = duplex_->GetValue();
    Check(dialog, GetControlId(kDuplexBox), value != kDuplexValueOff);
    if (value != kDuplexValueOff) {
      EnableControl(kStraightPathBox, 1);
      Check(dialog, GetControlId(kStraightPathBox), value == kDuplexValueStraight || value == kDuplexValueFlipStraight);
      if (duplex_->GetBookletFeature()->GetValue() != kBookletOff) {
        // A booklet's sheets always turn on the edge that the orientation gives them.
        int16_t angle = SettingOrZero(context, keys::document::kOrientation);
        // The box is locked but still shows the edge in use: checked at 90 or 270, clear at 0 or
        // 180. Store reads the check mark without asking whether the box is enabled, so what is
        // shown here also goes into the next stored value.
        EnableControl(kFlipBox, 0);
        Check(dialog, GetControlId(kFlipBox), angle != 0 && angle != 180);
      } else {
        EnableControl(kFlipBox, 1);
        Check(dialog, GetControlId(kFlipBox), value == kDuplexValueFlip || value == kDuplexValueFlipStraight);
      }
    } else {
      // Clearing the boxes, not just disabling them, means that turning duplex on again starts
      // from the plain value 1, since Store reads both marks.
      Check(dialog, GetControlId(kFlipBox), false);
      Check(dialog, GetControlId(kStraightPathBox), false);
      EnableControl(kFlipBox, 0);
      EnableControl(kStraightPathBox, 0);
    }
  }
  // Worked out on every call, outside the change test, because the note depends on two settings of
  // its own. It appears only when manual duplex is on and no duplex unit is set.
  bool manual = SettingOrZero(context, keys::options::kManualDuplex) != 0 &&
                SettingOrZero(context, keys::options::kDuplexUnit) == 0;
  ShowControl(kManualNote, manual ? 1 : 0);
}

void GDuplexWrapper::UpdateState() { SetState(duplex_->GetState()); }

GBookletWrapper::GBookletWrapper(GBookletFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), booklet_(feature) {}

int GBookletWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != WORD(list_.GetControl()) || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GBookletWrapper::InitControls() {
  // The helper has to be bound to the list control before FillList uses it and before OnMessage
  // compares control numbers with it.
  list_.Set(GetWindow(), GetControlId(1));
  FillList();
}

void GBookletWrapper::FillList() {
  list_.ResetContent();
  std::vector<int16_t> choices;
  booklet_->FillChoices(choices);
  for (int16_t index : choices) {
    RWWString name;
    // Choices without a name in the string table are not offered.
    if (LoadResourceString(GBookletFeature::GetChoiceName(index), name) <= 0) continue;
    // The choice number travels as item data because skipped names shift the rows: if choices 0, 1
    // and 2 are offered and 1 has no name, row 1 holds choice 2. Selecting and storing therefore
    // go by data, not by row.
    list_.AddStringWithData(name, index);
  }
}

void GBookletWrapper::Update(int force) {
  if (!force && !booklet_->IsChanged()) return;
  // The choices are gathered anew each time, and emptying the list drops its selection, so the
  // stored value is selected only after the refill.
  FillList();
  list_.SelectByData(booklet_->GetValue());
}

void GBookletWrapper::Store() {
  LRESULT data = list_.GetSelectedData();
  booklet_->SetValue(data == -1 ? kBookletOff : int16_t(data));
}

void GBookletWrapper::UpdateState() { SetState(booklet_->GetState()); }

GPagesPerSheetWrapper::GPagesPerSheetWrapper(GPagesPerSheetFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), pages_(feature) {}

// Exact counts return from the loop, so the tests below see only the gaps: 3 gives 4, 5 and 7 give
// 6, 8 and 10 to 12 give 9, and 13 or more gives 16. Zero and negative numbers give 1.
int16_t GPagesPerSheetWrapper::Snap(int64_t value) {
  for (int16_t count : kPageCounts) {
    if (value == count) return count;
  }
  if (value <= 0) return 1;
  if (value < 4) return 4;
  if (value < 8) return 6;
  if (value > 12) return 16;
  return 9;
}

void GPagesPerSheetWrapper::InitControls() {
  HWND dialog = GetWindow();
  SendDlgItemMessageW(dialog, GetControlId(kPagesUpDown), UDM_SETRANGE, 0,
                      LPARAM(MAKELONG(WORD(maximum_), WORD(minimum_))));
  SendDlgItemMessageW(dialog, GetControlId(kPagesUpDown), UDM_SETPOS, 0, LPARAM(MAKELONG(WORD(minimum_), 0)));
  orderList_.Set(dialog, GetControlId(kOrderList));
  FillPageOrder();
}

void GPagesPerSheetWrapper::FillPageOrder() {
  orderList_.ResetContent();
  // The last two orders are offered only when the locale has more than two layouts.
  int16_t count = LocaleLayoutCount() > 2 ? kPageOrderCount : 2;
  for (int16_t order = 0; order < count; ++order) {
    RWWString name;
    LoadResourceString(PageOrderStringId(uint16_t(order)), name);
    orderList_.AddStringWithData(name, order);
  }
}

void GPagesPerSheetWrapper::Store() {
  HWND dialog = GetWindow();
  UINT typed = 0;
  // Without a readable number nothing is stored, not even the borders and order.
  if (!ReadTypedNumber(kPagesEdit, &typed)) return;
  // Widening keeps a very large typed number positive, so it snaps to 16 and not to 1.
  int16_t value = Snap(int64_t(typed));
  pages_->SetValue(value);
  // At one page per sheet the borders and order are not shown: what was stored stays.
  if (value <= minimum_) return;
  pages_->SetBorders(IsChecked(dialog, GetControlId(kBordersBox)) ? 1 : 0);
  LRESULT order = orderList_.GetSelectedData();
  pages_->SetPageOrder(order == -1 ? 0 : int16_t(order));
}

void GPagesPerSheetWrapper::Step(int up) {
  // A number typed but not yet stored becomes the starting point of the step: with 5 in the edit,
  // stepping up stores 6 and then moves to 9.
  Store();
  int16_t value = pages_->GetValue();
  constexpr int count = int(sizeof kPageCounts / sizeof kPageCounts[0]);
  int position = -1;
  for (int i = 0; i < count; ++i) {
    if (kPageCounts[i] == value) position = i;
  }
  // A stored count outside the list has no neighbour to move to, so it is written back unchanged.
  if (position < 0) {
    pages_->SetValue(value);
    return;
  }
  // Adding count - 1 steps back without a negative remainder. From 1 (position 0) down gives (0 +
  // 5) % 6 = 5, which is 16; from 16 up gives 6 % 6 = 0, which is 1.
  position = up ? (position + 1) % count : (position + count - 1) % count;
  pages_->SetValue(kPageCounts[position]);
}

void GPagesPerSheetWrapper::Update(int force) {
  if (!force && !pages_->IsChanged()) return;
  HWND dialog = GetWindow();
  int16_t value = pages_->GetValue();
  BOOL translated = FALSE;
  UINT shown = GetDlgItemInt(dialog, GetControlId(kPagesEdit), &translated, FALSE);
  // The edit is rewritten only when it is unreadable or differs, so that an update does not
  // disturb the caret or selection while the user is in it.
  if (!translated || shown != UINT(uint16_t(value)))
    SetDlgItemInt(dialog, GetControlId(kPagesEdit), UINT(uint16_t(value)), FALSE);
  if (value == 1) {
    Check(dialog, GetControlId(kBordersBox), false);
    EnableControl(kBordersBox, 0);
    EnableControl(kOrderList, 0);
  } else {
    EnableControl(kBordersBox, 1);
    Check(dialog, GetControlId(kBordersBox), pages_->GetBorders() != 0);
    EnableControl(kOrderList, 1);
  }
  EnableControl(kOrderLabel, value != 1);
  orderList_.SelectByData(pages_->GetPageOrder());
}

int GPagesPerSheetWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetWindow();
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) return 0;
    if (header->code == UDN_DELTAPOS && header->idFrom == UINT_PTR(uint16_t(GetControlId(kPagesUpDown)))) {
      Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0);
      return 1;
    }
    // Sent when the user leaves the page or confirms the sheet, so a number still being typed is
    // stored as well.
    if (header->code == PSN_KILLACTIVE) {
      Store();
      return 1;
    }
    return 0;
  }
  if (message == WM_COMMAND) {
    WORD control = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    if (control == WORD(GetControlId(kPagesEdit)) && code == EN_KILLFOCUS) {
      Store();
      // Forced, because the stored count may be unchanged while the edit still shows the raw
      // number: typing 5 over a stored 6 must turn back into 6.
      Update(1);
      return 1;
    }
    if ((control == WORD(GetControlId(kBordersBox)) && code == BN_CLICKED) ||
        (control == WORD(GetControlId(kOrderList)) && code == CBN_SELCHANGE)) {
      Store();
      return 1;
    }
    return 0;
  }
  if (message == WM_VSCROLL) SendDlgItemMessageW(dialog, GetControlId(kPagesEdit), EM_SETSEL, 0, 0);
  return 0;
}

void GPagesPerSheetWrapper::UpdateState() {
  int16_t state = pages_->GetState();
  SetState(state);
  // In any other state the function stops here, so that a hidden or restricted group does not get
  // single controls enabled again.
  if (state != kControlShown) return;
  bool several = pages_->GetValue() != 1;
  EnableControl(kBordersBox, several);
  EnableControl(kOrderLabel, several);
  EnableControl(kOrderList, several);
}

GStapleWrapper::GStapleWrapper(GStapleFeature* feature, const GControlEntry* controls)
    : GSettingCheckBoxWrapper(feature, controls) {}

GSparnixWrapper::GSparnixWrapper(GSparnixFeature* feature, const GControlEntry* controls)
    : GSettingCheckBoxWrapper(feature, controls) {}

GPrintQualityWrapper::GPrintQualityWrapper(GPrintQualityFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), quality_(feature) {}

void GPrintQualityWrapper::Store() {
  HWND dialog = GetWindow();
  // Custom is the fallback, so it is also applied when no radio is checked.
  int16_t preset = kCustomQualityPreset;
  if (IsChecked(dialog, GetControlId(kBestQualityRadio))) {
    preset = kBestQualityPreset;
  } else if (IsChecked(dialog, GetControlId(kSecondPresetRadio))) {
    preset = kSecondQualityPreset;
  }
  quality_->ApplyPreset(preset);
}

void GPrintQualityWrapper::Update(int force) {
  HWND dialog = GetWindow();
  if (force || quality_->IsChanged()) {
    int16_t preset = quality_->GetCurrentPreset();
    // CheckRadioButton clears every control number between the first and last radio, so the three
    // need consecutive numbers. The preset must lie between 0 and 2 to reach one of them.
    CheckRadioButton(dialog, GetControlId(kBestQualityRadio), GetControlId(kCustomRadio),
                     GetControlId(kBestQualityRadio + preset));
  }
  // Refreshed even when the preset has not changed, since the label is asked for separately from
  // the preset.
  SetControlString(dialog, GetControlId(kSecondPresetRadio), uint16_t(quality_->GetSecondPresetLabel()));
}

void GPrintQualityWrapper::UpdateState() {
  SetState(quality_->GetState());
  EnableControl(kCustomRadio, quality_->GetUIStateValue(UIStateKey(kUIStateNoCustomQuality)) != 1);
}
