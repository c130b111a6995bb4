// "% of Normal Size", "Print Document On" and the banner of the Effects tab.
#include "ui/pages/document/scaling.h"

#include "engine/core/media.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>

namespace {

// Ties the page-resizing controls to the document settings: features read and write the settings,
// and wrappers carry values between features and dialog controls. The percentage box and its
// scroll bar share one setting, and a number from either is clamped to the range, stored and shown
// again in both. While printing on another paper is on, the percentage shown is calculated from
// the two paper sizes instead. The paper list is filled through an enumeration callback, and a
// size that it does not offer falls back to the document's own paper.
constexpr int kEdit = 0;
constexpr int kScrollBar = 2;
// Positions in kFitControls, as ControlWindow and EnableControl take them; the CheckDlgButton
// calls use the control ids instead.
constexpr int kFitCheck = 0;
constexpr int kFitList = 1;
constexpr int kScaleToFit = 2;

constexpr int16_t kFullSize = 100;
// A page step is ten line steps, so a range step of 5 pages by 50.
constexpr uint16_t kPageSteps = 10;
// Without a range the percentage is bounded only by the 16-bit value.
constexpr uint16_t kUnboundedMaximum = 0x7FFF;

// Paper codes that the printer takes only as oversize paper scaled down ("Print Document On" is
// then forced): Tabloid, Ledger and the two large booklet papers.
constexpr int16_t kOversizeCodes[] = {21, 22, 39, 44};

// A missing setting reads as the fallback, so a caller cannot tell it from a setting that holds
// that value.
int16_t ReadSetting(GUIContext* context, int32_t key, int16_t fallback) {
  int16_t value = 0;
  return context->GetSettingsCursor().GetValue(key, &value) ? value : fallback;
}

// Both sides start at 0 and stay so after a failed look-up.
struct PaperDots {
  int32_t width = 0;
  int32_t height = 0;
};

// Read at once: a custom size's medium is replaced by the next lookup.
bool LookUpPaper(GUIContext* context, int16_t code, int32_t angle, uint16_t resolution, PaperDots& paper) {
  GMedia* media = context->GetCapabilitiesCursor().FindMedia(code, angle, resolution);
  if (!media) return false;
  paper.width = media->GetPaperSize().x;
  paper.height = media->GetPaperSize().y;
  return true;
}

}  // namespace

int16_t GScaleFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateScaleLevel)); }

int GScaleFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The fit keys count too, because Update shows a percentage calculated from them while the fit
  // is on.
  for (int32_t key : {keys::document::kScalePercent, keys::document::kFitPaperCode, keys::document::kScaleToFit,
                      keys::document::kFitToSize}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

int GScaleFeature::IsFitOn() { return ReadSetting(GetContext(), keys::document::kFitToSize, 0) == 1 ? 1 : 0; }

int16_t GScaleFeature::FitScale() {
  GUIContext* context = GetContext();
  int32_t angle = ReadSetting(context, keys::document::kOrientation, 0);
  uint16_t resolution = static_cast<uint16_t>(context->GetDefaultResolution());
  PaperDots paper, fit;
  bool found = LookUpPaper(context, ReadSetting(context, keys::document::kPaperCode, 0), angle, resolution, paper);
  // The look-up stands left of the && so that it runs even when the first one failed.
  found = LookUpPaper(context, ReadSetting(context, keys::document::kFitPaperCode, 0), angle, resolution, fit) && found;
  if (ReadSetting(context, keys::document::kScaleToFit, 0) != 1) return kFullSize;
  // A paper that cannot be measured gives no ratio: the page is printed at its size.
  if (!found || paper.width <= 0 || paper.height <= 0) return kFullSize;
  // Whole percentages, rounded down: a target 5100 dots wide for a document 6800 dots wide gives
  // 75. The 64-bit product keeps a large dot count times 100 from overflowing.
  int16_t height = static_cast<int16_t>(int64_t(fit.height) * 100 / paper.height);
  int16_t width = static_cast<int16_t>(int64_t(fit.width) * 100 / paper.width);
  // Only the smaller ratio lets both sides fit: with 90 for the height and 75 for the width, the
  // page is printed at 75.
  return std::min(height, width);
}

GScaleWrapper::GScaleWrapper(GScaleFeature* feature, const GControlEntry* controls) : GWrapper(feature, controls) {
  // Without a range the limits are 0 and 32767 and both steps are 0, so an arrow click moves
  // nothing and the value changes by typing or by the thumb.
  bool ranged = feature->GetContext()->GetCapabilitiesCursor().Exists(keys::ui::kScaleRange) != 0;
  maximum_ = ranged ? uint16_t(feature->GetRangeMax()) : kUnboundedMaximum;
  minimum_ = ranged ? uint16_t(feature->GetRangeMin()) : 0;
  step_ = ranged ? uint16_t(feature->GetRangeStep()) : 0;
  pageStep_ = uint16_t(step_ * kPageSteps);
  defaultValue_ = ranged ? feature->GetRangeValue() : 0;
}

void GScaleWrapper::InitControls() {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = minimum_;
  info.nMax = maximum_;
  // With a page size set, Windows stops the thumb at the maximum less the page plus 1. For a
  // maximum of 400 and a page of 10 that is 391, which is above kScaleSnapToMaximum, so OnMessage
  // turns it into 400.
  info.nPage = pageStep_;
  info.nPos = defaultValue_;
  SetScrollInfo(ControlWindow(kScrollBar), SB_CTL, &info, TRUE);
}

void GScaleWrapper::Update(int force) {
  GScaleFeature* scale = Scale();
  if (!force && !scale->IsChanged()) return;
  // The calculated percentage is only shown here; the stored one is left as it is.
  uint16_t value = uint16_t(scale->IsFitOn() ? scale->FitScale() : scale->GetValue());
  BOOL shown = FALSE;
  // Empty or non-numeric text leaves shown FALSE, so the box is rewritten even when the value is
  // 0.
  UINT showing = GetDlgItemInt(GetWindow(), GetControlId(kEdit), &shown, FALSE);
  // Rewriting the same number would move the caret and notify the page for nothing.
  if (!shown || showing != value) SetDlgItemInt(GetWindow(), GetControlId(kEdit), value, FALSE);
  // The position is set in each state, but the bar is asked to repaint only while the control is
  // in its normal shown state.
  SetScrollPos(ControlWindow(kScrollBar), SB_CTL, value, scale->GetState() == kControlShown ? TRUE : FALSE);
}

void GScaleWrapper::Write(int value) {
  // The limits are compared as int, so that paging down from 3 by 10 gives -7 and is raised to the
  // minimum; as a 16-bit unsigned value it would be 65529 and end at the maximum.
  if (value < int(minimum_)) value = minimum_;
  if (value > int(maximum_)) value = maximum_;
  Scale()->SetValue(int16_t(uint16_t(value)));
  // Forced, so that an out-of-range number is replaced in the box even when the clamped value
  // equals the one already stored.
  Update(1);
}

void GScaleWrapper::Store() {
  HWND edit = ControlWindow(kEdit);
  // A missing or disabled box stores nothing, so a number that it merely displays does not reach
  // the setting from here.
  if (!edit || !IsWindowEnabled(edit)) return;
  UINT typed = 0;
  // Text that is no number leaves the setting alone. A typed 70000 is cut to the maximum before it
  // is narrowed, where it would otherwise wrap to 4464.
  if (!ReadTypedNumber(kEdit, &typed)) return;
  // Read as unsigned: a typed number beyond 16 bits is simply too large.
  Write(int(std::min<UINT>(typed, maximum_)));
}

void GScaleWrapper::UpdateState() { SetState(Scale()->GetState()); }

// A typed number waits until the edit loses the focus or the page is left, while the scroll bar
// stores at once. The result is 1 for a message acted on and 0 for one passed over.
int GScaleWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Other notifications of the edit are ignored, among them the EN_CHANGE that Update's own
      // rewriting causes. A command of another control goes on to Store.
      if (LOWORD(wParam) == uint16_t(GetControlId(kEdit)) && HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Store();
      return 1;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != PSN_KILLACTIVE) return 0;
      // Leaving the page keeps a number typed but not yet confirmed.
      Store();
      return 1;
    }
    case WM_HSCROLL: {
      if (reinterpret_cast<HWND>(lParam) != ControlWindow(kScrollBar)) return 0;
      // A selection start of -1 removes the selection from the edit before scrolling changes its
      // number.
      SendDlgItemMessageW(GetWindow(), GetControlId(kEdit), EM_SETSEL, WPARAM(-1), 0);
      // Scrolling starts from the stored value, not from text still unconfirmed in the box.
      int value = uint16_t(Scale()->GetValue());
      WORD code = LOWORD(wParam);
      switch (code) {
        case SB_LINELEFT:
          value -= step_;
          break;
        case SB_LINERIGHT:
          value += step_;
          break;
        case SB_PAGELEFT:
          value -= pageStep_;
          break;
        case SB_PAGERIGHT:
          value += pageStep_;
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          // The message carries only 16 bits of the thumb position, which is enough because the
          // limits are 16-bit too.
          value = HIWORD(wParam);
          break;
        default:
          // The end of a scroll and the jumps to either end write nothing.
          return 0;
      }
      // Line steps are left out, so the arrows can still stop between the threshold and the
      // maximum. With a page of 10, paging right from 385 gives 395 and so lands on the maximum.
      if ((code == SB_PAGERIGHT || code == SB_THUMBPOSITION || code == SB_THUMBTRACK) && value > kScaleSnapToMaximum)
        value = maximum_;
      Write(value);
      return 1;
    }
    default:
      return 0;
  }
}

int16_t GFitToPaperFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateFitLevel)); }

int GFitToPaperFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The paper code counts because the list shows the document's own paper while the fit is off.
  for (int32_t key : {keys::document::kFitToSize, keys::document::kFitPaperCode, keys::document::kPaperCode}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

int16_t GFitToPaperFeature::GetFitSize() { return ReadSetting(GetContext(), keys::document::kFitPaperCode, 0); }

void GFitToPaperFeature::SetFitSize(int16_t code) {
  GetContext()->GetSettingsCursor().SetValue(keys::document::kFitPaperCode, code);
}

int GFitToPaperFeature::IsScaleToFit() {
  return ReadSetting(GetContext(), keys::document::kScaleToFit, 0) == 1 ? 1 : 0;
}

void GFitToPaperFeature::SetScaleToFit(int on) {
  GetContext()->GetSettingsCursor().SetValue(keys::document::kScaleToFit, on ? 1 : 0);
}

int16_t GFitToPaperFeature::GetPaperSize() { return ReadSetting(GetContext(), keys::document::kPaperCode, 0); }

int GFitToPaperFeature::AllowsLargePaper() { return ReadSetting(GetContext(), keys::options::kLargePaperScaling, 0); }

// Both conditions are needed: paper code 22 gives 1 while large paper scaling is 1 and 0
// otherwise, and a code outside the table gives 0 in either case.
int GFitToPaperFeature::IsForcedOn() {
  const int16_t paper = GetPaperSize();
  return AllowsLargePaper() == 1 &&
                 std::find(std::begin(kOversizeCodes), std::end(kOversizeCodes), paper) != std::end(kOversizeCodes)
             ? 1
             : 0;
}

int GFitToPaperFeature::Enumerate(int (*callback)(GResourceMapping*, int32_t, int16_t, const RWWString&, void*),
                                  void* user) {
  return GetContext()->EnumUsableForms(callback, user, 1);
}

namespace {
// The order must match kFitCheck, kFitList and kScaleToFit, which index this list; the zero pair
// closes it.
const GControlEntry kFitControls[] = {
    {kFitCheckControl, 507}, {kFitListControl, 508}, {kScaleToFitControl, 509}, {0, 0}};
}  // namespace

// This wrapper owns custom_ and uses it to notice changed custom sizes, which call for a new list.
GFitToLetterWrapper::GFitToLetterWrapper(GUIContext* context)
    : GWrapper(new GFitToPaperFeature(context), kFitControls), custom_(new GCustomPaperSizeFeature(context)) {}

GFitToLetterWrapper::~GFitToLetterWrapper() { delete custom_; }

void GFitToLetterWrapper::InitControls() { list_.Set(GetWindow(), kFitListControl); }

// The enumeration takes a plain function, so Fill passes the wrapper through the user pointer. The
// result is 1 even for a form that AddMedia leaves out.
int GFitToLetterWrapper::MediaNameCallback(GResourceMapping*, int32_t, int16_t code, const RWWString& name,
                                           void* user) {
  if (user) static_cast<GFitToLetterWrapper*>(user)->AddMedia(code, name);
  return 1;
}

void GFitToLetterWrapper::AddMedia(int16_t code, const RWWString& name) {
  GUIContext* context = Fit()->GetContext();
  GTraySizeSupport trays(context);
  // The trays are asked about the mapped code, while the entry keeps the form's own code, which
  // Store later writes to the setting.
  if (!trays.IsPaperSizeAllowed(MapCustomSizeToCode(context, code))) return;
  list_.AddStringWithData(name, code);
}

void GFitToLetterWrapper::Fill() {
  // Emptying first keeps a refill from doubling the entries. It also drops the selection, which
  // Update therefore has to make again.
  list_.ResetContent();
  Fit()->Enumerate(&GFitToLetterWrapper::MediaNameCallback, this);
}

void GFitToLetterWrapper::Update(int force) {
  GFitToPaperFeature* fit = Fit();
  // Kept because it is needed twice: it lets an unforced refresh through and then makes the list
  // refill.
  const int customChanged = custom_->IsChanged();
  if (!force && !fit->IsChanged() && !customChanged) return;
  HWND page = GetWindow();
  RWWString label;
  LoadResourceString(kPrintDocumentOnString, label);
  SetControlText(page, kFitCheckControl, label);
  const bool on = fit->GetValue() == 1;
  CheckDlgButton(page, kFitCheckControl, on ? BST_CHECKED : BST_UNCHECKED);
  // A list never filled yet (a first refresh that is not forced) would select nothing and so
  // overwrite the print-on size.
  if (force || customChanged || list_.GetCount() <= 0) Fill();
  CheckDlgButton(page, kScaleToFitControl, fit->IsScaleToFit() ? BST_CHECKED : BST_UNCHECKED);
  // Cleared first, so that a code without an entry leaves no selection instead of the earlier one.
  list_.SetCurSel(-1);
  // While the fit is off the list mirrors the document's own paper.
  list_.SelectByData(on ? fit->GetFitSize() : fit->GetPaperSize());
  // No selection means that the list does not offer the size, for example because AddMedia
  // rejected it. The target then becomes the document's paper, and the list stays without a
  // selection in this refresh.
  if (list_.GetCurSel() < 0) fit->SetFitSize(fit->GetPaperSize());
}

void GFitToLetterWrapper::Store() {
  GFitToPaperFeature* fit = Fit();
  HWND page = GetWindow();
  LRESULT selected = list_.GetSelectedData();
  // A negative result stands for no selection. Since the list shows the document's paper while the
  // fit is off, ticking the box first stores that same paper as the target.
  fit->SetFitSize(selected < 0 ? fit->GetPaperSize() : static_cast<int16_t>(selected));
  fit->SetValue(IsDlgButtonChecked(page, kFitCheckControl) == BST_CHECKED ? 1 : 0);
  HWND scaleToFit = ControlWindow(kScaleToFit);
  // A disabled box keeps the stored choice.
  if (scaleToFit && IsWindowEnabled(scaleToFit))
    fit->SetScaleToFit(IsDlgButtonChecked(page, kScaleToFitControl) == BST_CHECKED ? 1 : 0);
}

void GFitToLetterWrapper::UpdateState() {
  GFitToPaperFeature* fit = Fit();
  int16_t state = fit->GetState();
  // A state outside the known range leaves the controls as they are.
  if (state < 0 || state > kControlHidden) return;
  if (state == kControlHidden) {
    ShowAll(0);
    return;
  }
  ShowAll(1);
  const bool forced = fit->IsForcedOn() == 1;
  EnableControl(kFitCheck, state == kControlShown && !forced ? 1 : 0);
  // The list and the scaling box follow the fit setting itself, so both stay usable while a forced
  // check box is locked on.
  const int on = fit->GetValue() == 1 ? 1 : 0;
  EnableControl(kFitList, on);
  EnableControl(kScaleToFit, on);
}

int GFitToLetterWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  WORD control = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  // Only the user's choices store: the notifications the list sends while it is refilled come
  // before the selection is back and would write a size nobody chose.
  bool chosen = control == kFitListControl ? code == CBN_SELCHANGE : code == BN_CLICKED;
  if (!chosen) return 0;
  Store();
  return 1;
}

int GStaticBitmapWrapper::OnMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Only a full redraw paints; changes of focus or selection do not alter the picture.
  if (!item || item->itemAction != ODA_DRAWENTIRE) return 0;
  DrawControlBitmap(item->hwndItem, kBannerBitmapId, kBannerMaskId, kAlignVerticalCentre, kDrawTransparent);
  return 0;
}
