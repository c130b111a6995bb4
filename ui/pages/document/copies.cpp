// The copies wrapper: the edit and its up-down control within the printer's range.
#include "ui/pages/document/copies.h"

namespace {

// Keeps the copies edit, its up-down control and the stored setting in step. A typed number is
// stored when the edit loses the focus, an arrow click goes through Spin, and both stay within the
// range the constructor read. Update carries the setting back to the edit and picks the label. The
// values here are positions in the control list, not control ids.
constexpr int kEdit = 0;
constexpr int kUpDown = 1;
constexpr int kCopyLabel = 2;
constexpr int kCopiesLabel = 3;

}  // namespace

GCopiesWrapper::GCopiesWrapper(GCopiesFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls),
      copies_(feature),
      maximum_(uint16_t(feature->GetRangeMax())),
      minimum_(uint16_t(feature->GetRangeMin())),
      step_(uint16_t(feature->GetRangeStep())) {}

void GCopiesWrapper::InitControls() {
  HWND page = GetWindow();
  // UDM_SETRANGE expects the maximum in the low word and the minimum in the high word.
  SendDlgItemMessageW(page, GetControlId(kUpDown), UDM_SETRANGE, 0, MAKELPARAM(maximum_, minimum_));
  SendDlgItemMessageW(page, GetControlId(kUpDown), UDM_SETPOS, 0, MAKELPARAM(WORD(copies_->GetRangeValue()), 0));
}

void GCopiesWrapper::Update(int force) {
  if (!force && !copies_->IsChanged()) return;
  UINT copies = uint16_t(copies_->GetValue());
  BOOL shown = FALSE;
  UINT showing = GetDlgItemInt(GetWindow(), GetControlId(kEdit), &shown, FALSE);
  // Rewriting the same number would move the caret and notify the page for nothing.
  if (!shown || showing != copies) SetDlgItemInt(GetWindow(), GetControlId(kEdit), copies, FALSE);
  ShowControl(kCopyLabel, copies == 1 ? 1 : 0);
  ShowControl(kCopiesLabel, copies == 1 ? 0 : 1);
}

uint16_t GCopiesWrapper::Clamp(UINT value) const {
  if (value < minimum_) return minimum_;
  if (value > maximum_) return maximum_;
  return uint16_t(value);
}

void GCopiesWrapper::Store() {
  UINT typed = 0;
  if (!ReadTypedNumber(kEdit, &typed)) return;
  copies_->SetValue(int16_t(Clamp(typed)));
}

void GCopiesWrapper::Spin(int delta) {
  // The typed number is the starting point: 12 typed over a stored 5 becomes 13 with a step of 1.
  Store();
  // Going through uint16_t undoes the sign of counts above 32767, and long lets 1 - 5 be -4, which
  // is then raised to the minimum instead of wrapping.
  long value = long(uint16_t(copies_->GetValue())) + delta;
  if (value < long(minimum_)) value = minimum_;
  if (value > long(maximum_)) value = maximum_;
  copies_->SetValue(int16_t(uint16_t(value)));
}

int GCopiesWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != uint16_t(GetControlId(kEdit)) || HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Store();
      // The edit shows the stored number again: the clamped one, or the old one for text
      // that was no number.
      Update(1);
      return 1;
    case WM_VSCROLL:
      SendDlgItemMessageW(GetWindow(), GetControlId(kEdit), EM_SETSEL, 0, 0);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || uint16_t(header->idFrom) != uint16_t(GetControlId(kUpDown))) return 0;
      if (header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Only the sign of iDelta counts; the distance is the printer's step.
        Spin(change->iDelta < 1 ? -int(step_) : int(step_));
      }
      return 1;
    }
    default:
      return 0;
  }
}

void GCopiesWrapper::UpdateState() { SetState(copies_->GetState()); }
