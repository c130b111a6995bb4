// The control wrapper base: ownership of controls, states, showing and enabling.
#include "ui/pages/framework/wrapper.h"

#include "ui/pages/framework/feature.h"

#include <limits>
#include <string>

// Keeps one option's dialog controls in step with its feature. The constructor copies the control
// list and appends its own ending entry, so a null list still leaves a valid, empty one. Attach
// must bind a window before controls can be reached; after that Refresh runs the subclass's
// UpdateState and then Update, while a WM_COMMAND goes to Store. SetState works through ShowAll
// and EnableAll, which remember the last request and pass each control to ShowControl and
// EnableControl.
GWrapper::GWrapper(GFeature* feature, const GControlEntry* controls) : feature_(feature) {
  if (controls != nullptr) {
    for (const GControlEntry* entry = controls; entry->controlId != 0; ++entry) controls_.push_back(*entry);
  }
  controls_.push_back(GControlEntry{0, 0});
}

GWrapper::~GWrapper() { delete feature_; }

void GWrapper::Refresh(int force) {
  UpdateState();
  Update(force);
}

int GWrapper::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != WM_COMMAND) return 0;
  Store();
  return 1;
}

int GWrapper::OwnsWindow(HWND window) const {
  if (window == nullptr) return 0;
  for (int i = 0; i < GetControlCount(); ++i) {
    if (ControlWindow(i) == window) return 1;
  }
  return 0;
}

// Compares only the low 16 bits, so an id that was sign-extended on its way through int16_t still
// matches.
int GWrapper::OwnsControl(int32_t controlId) const {
  for (int i = 0; i < GetControlCount(); ++i) {
    if (uint16_t(controls_[size_t(i)].controlId) == uint16_t(controlId)) return 1;
  }
  return 0;
}

void GWrapper::SetState(int16_t state) {
  switch (state) {
    case kControlShown:
      ShowAll(1);
      EnableAll(1);
      return;
    case kControlDisabled:
      ShowAll(1);
      EnableAll(0);
      return;
    case kControlHidden:
      ShowAll(0);
      return;
    default:
      return;
  }
}

// The request is remembered before the loop because EnableControl consults it. A repeated request
// returns early, so it does not undo a single control's own change made in between.
void GWrapper::EnableAll(int enable) {
  if (enabledSet_ && enable == enabled_) return;
  enabledSet_ = 1;
  enabled_ = enable;
  for (int i = 0; i < GetControlCount(); ++i) EnableControl(i, enable);
}

void GWrapper::EnableControl(int index, int enable) {
  // Read-only access keeps every control disabled whatever the constraints ask.
  if (feature_ != nullptr && (feature_->GetAccess() & 1) != 0) enable = 0;
  // A single control cannot be enabled while the whole wrapper is disabled, but disabling one
  // always goes through.
  if (enable && !enabled_) return;
  HWND control = ControlWindow(index);
  if (control != nullptr) EnableWindow(control, enable ? TRUE : FALSE);
}

void GWrapper::ShowAll(int show) {
  if (shownSet_ && show == shown_) return;
  shownSet_ = 1;
  shown_ = show;
  for (int i = 0; i < GetControlCount(); ++i) ShowControl(i, show);
}

void GWrapper::ShowControl(int index, int show) {
  if (show && !shown_) return;
  HWND control = ControlWindow(index);
  if (control != nullptr) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

// Clearing the set flags makes the next ShowAll and EnableAll act even if they ask for the assumed
// initial state.
void GWrapper::Attach(HWND window) {
  window_ = window;
  shown_ = 1;
  enabled_ = 1;
  shownSet_ = 0;
  enabledSet_ = 0;
  InitControls();
}

int16_t GWrapper::GetControlId(int index) const {
  if (index < 0 || index >= GetControlCount()) return 0;
  return int16_t(controls_[size_t(index)].controlId);
}

HWND GWrapper::ControlWindow(int index) const {
  if (window_ == nullptr || index < 0 || index >= GetControlCount()) return nullptr;
  return GetDlgItem(window_, GetControlId(index));
}

bool GWrapper::ReadTypedNumber(int index, UINT* value) const {
  BOOL translated = FALSE;
  *value = GetDlgItemInt(window_, GetControlId(index), &translated, FALSE);
  if (translated) return true;
  // GetDlgItemInt refuses a number that overflows; digits alone (between blanks) still say
  // "as many as possible".
  HWND edit = ControlWindow(index);
  if (!edit) return false;
  // The extra character is room for the terminator; the resize below then trims to what was really
  // copied.
  std::u16string text(size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(edit, &text[0], INT(text.size()))));
  size_t first = text.find_first_not_of(u' ');
  size_t last = text.find_last_not_of(u' ');
  if (first == std::u16string::npos) return false;
  // "99999999999" passes and reads as 4294967295, while "-5" or "1 2" stops at a non-digit and
  // fails.
  for (size_t at = first; at <= last; ++at) {
    if (text[at] < u'0' || text[at] > u'9') return false;
  }
  *value = std::numeric_limits<UINT>::max();
  return true;
}
