// The different-first-page check box and the back-cover radio buttons of the Paper tab.
#include "ui/pages/document/first_page_features.h"

#include "engine/core/attribute_composite.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

const GControlEntry kDifferentFirstPageControls[] = {
    {kDifferentFirstPageControl, 0}, {kDifferentFirstPageNote, 0}, {0, 0}};
// The order is part of the logic: kAlternateRadioIndex is a position in this list, and the entry
// of zeros ends it.
const GControlEntry kBackCoverControls[] = {{kNoBackCoverRadio, 0},        {kBackCoverFirstSourceRadio, 0},
                                            {kBackCoverAlternateRadio, 0}, {kOtherPagesNote, 0},
                                            {kBackCoverNote, 0},           {0, 0}};
constexpr int kAlternateRadioIndex = 2;

// A source setting that cannot be read leaves the target as it was; no default is written over it.
// CopyString follows the same rule.
void CopyValue(GAttributeCursor& settings, int32_t from, int32_t to) {
  int16_t value = 0;
  if (settings.GetValue(from, &value)) settings.SetValue(to, value);
}

void CopyString(GAttributeCursor& settings, int32_t from, int32_t to) {
  RWCString text;
  if (settings.GetString(from, &text)) settings.SetString(to, text);
}

// The selector decides which controls appear: 0 brings the different-first-page box, 1 the note on
// the other pages, and 2 the back-cover note with its radio buttons.
int16_t SelectorPage(GFeature& feature) { return feature.GetUIStateValue(UIStateKey(kUIStatePageSelector)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// GDiffFirstPageFeature

GDiffFirstPageFeature::GDiffFirstPageFeature(GUIContext* context)
    : GSettingFeature(context, keys::job::kOwnFirstPageSource) {
  // Creating the feature can already change settings: with the option off, the other pages are
  // brought in line with the first page before any control is touched.
  if (GetValue() == 0) CopyFirstPageToOthers();
}

void GDiffFirstPageFeature::CopyFirstPageToOthers() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  CopyValue(settings, keys::job::kSource, keys::job::kLaterSource);
  CopyString(settings, keys::pages::kPaperTypeName, keys::pages::kOtherPaperTypeName);
  // The media type the job prints the other pages on goes with their type name: a type left
  // from a different first page would print them on it.
  CopyString(settings, keys::document::kFirstMediaType, keys::document::kLaterMediaType);
}

int16_t GDiffFirstPageFeature::GetState() { return SelectorPage(*this) != 0 ? kControlHidden : kControlShown; }

int GDiffFirstPageFeature::IsChanged() {
  return GetContext()->GetSettingsCursor().IsChanged(keys::job::kOwnFirstPageSource);
}

int16_t GDiffFirstPageFeature::GetValue() { return GSettingFeature::GetValue(); }

// Turning the option off overwrites the other pages' source and paper with those of the first
// page. Turning it on copies nothing, so the other pages keep their current values until the user
// changes them. The result is that of storing the option itself; the copying does not affect it.
int GDiffFirstPageFeature::SetValue(int16_t value) {
  int result = GSettingFeature::SetValue(value);
  if (value == 0) CopyFirstPageToOthers();
  return result;
}

GDiffFirstPageWrapper::GDiffFirstPageWrapper(GUIContext* context)
    : GSettingCheckBoxWrapper(new GDiffFirstPageFeature(context), kDifferentFirstPageControls) {}

int GDiffFirstPageWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != kDifferentFirstPageControl || HIWORD(wParam) != BN_CLICKED) return 0;
  Store();
  return 1;
}

// Requests to show the note are dropped while requests to hide it pass through, so showing the
// whole group does not bring the note up.
void GDiffFirstPageWrapper::ShowControl(int index, int show) {
  if (GetControlId(index) == kDifferentFirstPageNote && show) return;
  GSettingCheckBoxWrapper::ShowControl(index, show);
}

// ---------------------------------------------------------------------------------------------
// GBackCoverFeature

GBackCoverFeature::GBackCoverFeature(GUIContext* context) : GSettingFeature(context, keys::pages::kBackCover) {}

int16_t GBackCoverFeature::GetState() {
  const int16_t page = SelectorPage(*this);
  if (page == 0 || page == 1) return kControlHidden;
  // Past the page test, the level held in the UI state is used directly as the control state.
  return GetUIStateValue(UIStateKey(kUIStateBackCoverLevel));
}

int GBackCoverFeature::IsChanged() {
  return GetContext()->GetSettingsCursor().IsChanged(keys::job::kOwnFirstPageSource);
}

// The mode is stored before the copy because CopyFirstPage(0) reads it back and does nothing in
// another mode.
int GBackCoverFeature::SetValue(int16_t value) {
  int result = GSettingFeature::SetValue(value);
  if (value == kBackCoverFromFirstPageSource) CopyFirstPage(0);
  return result;
}

// Without force this acts only while the back cover follows the first page's source. With force
// the source and paper type name are copied whatever the mode, so a caller must rule out the
// alternate source itself, as Update does.
void GBackCoverFeature::CopyFirstPage(int force) {
  if (GetValue() != kBackCoverFromFirstPageSource && !force) return;
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  CopyValue(settings, keys::job::kSource, keys::pages::kBackCoverSource);
  CopyString(settings, keys::pages::kPaperTypeName, keys::pages::kBackCoverPaperTypeName);
}

int GBackCoverFeature::HasAssignments() { return IsFormToTrayTableEmpty(GetContext()) ? 0 : 1; }

// ---------------------------------------------------------------------------------------------
// GBackCoverWrapper

GBackCoverWrapper::GBackCoverWrapper(GUIContext* context)
    : GWrapper(new GBackCoverFeature(context), kBackCoverControls) {}

// The cast relies on the constructor, which hands the base class a GBackCoverFeature.
GBackCoverFeature* GBackCoverWrapper::Feature() const { return static_cast<GBackCoverFeature*>(GetFeature()); }

void GBackCoverWrapper::InitControls() {
  // Forms assigned to trays leave no alternate source to choose.
  if (Feature()->HasAssignments() && Feature()->GetValue() == kBackCoverFromAlternateSource) {
    // Going through SetValue also copies the first page's source and paper type, so opening the
    // page can change the back-cover settings here. The forced update that follows then shows the
    // corrected mode.
    Feature()->SetValue(kBackCoverFromFirstPageSource);
  }
  Update(1);
}

void GBackCoverWrapper::Update(int force) {
  GBackCoverFeature* feature = Feature();
  // Kept apart from force: a forced redraw alone sets the radio buttons but must not rewrite the
  // back-cover settings.
  const int changed = feature->IsChanged();
  if (force || changed) {
    const int16_t mode = feature->GetValue();
    HWND dialog = GetWindow();
    // Any mode other than the two sources, including an unknown one, shows as no back cover.
    const int32_t on = mode == kBackCoverFromFirstPageSource   ? kBackCoverFirstSourceRadio
                       : mode == kBackCoverFromAlternateSource ? kBackCoverAlternateRadio
                                                               : kNoBackCoverRadio;
    for (int32_t radio : {kNoBackCoverRadio, kBackCoverFirstSourceRadio, kBackCoverAlternateRadio}) {
      CheckDlgButton(dialog, radio, radio == on ? BST_CHECKED : BST_UNCHECKED);
    }
    // The alternate source is left out because the copy would replace it with the first page's.
    // With force set, the copy is made even when no back cover is chosen.
    if (changed && mode != kBackCoverFromAlternateSource) feature->CopyFirstPage(force);
  }
  // Runs on every call, since the notes follow the page selector and the alternate radio follows
  // the tray assignments, neither of which the change test above covers.
  UpdateTexts();
}

void GBackCoverWrapper::UpdateTexts() {
  HWND dialog = GetWindow();
  const int16_t page = SelectorPage(*Feature());
  // Shown directly and not through the group state, because on page 1 GetState hides the group
  // this note belongs to.
  ShowWindow(GetDlgItem(dialog, kOtherPagesNote), page == 1 ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kBackCoverNote), page == 2 ? SW_SHOW : SW_HIDE);
  if (page != 2) return;
  // The wrapper's own enabling remembers the whole group's state; the alternate source alone
  // follows the assignments, both ways.
  EnableControl(kAlternateRadioIndex, Feature()->HasAssignments() ? 0 : 1);
}

void GBackCoverWrapper::Store() {
  HWND dialog = GetWindow();
  // -1 marks that no radio was found on, which keeps that case apart from the real choice of no
  // back cover.
  int16_t mode = -1;
  if (IsDlgButtonChecked(dialog, kNoBackCoverRadio) == BST_CHECKED) mode = kNoBackCover;
  if (IsDlgButtonChecked(dialog, kBackCoverFirstSourceRadio) == BST_CHECKED) mode = kBackCoverFromFirstPageSource;
  if (IsDlgButtonChecked(dialog, kBackCoverAlternateRadio) == BST_CHECKED) mode = kBackCoverFromAlternateSource;
  // With no radio on there is no mode to store: 920 keeps a mode the back-cover filter knows.
  if (mode < 0) return;
  Feature()->SetValue(mode);
  if (mode == kBackCoverFromFirstPageSource) Feature()->CopyFirstPage(0);
}

void GBackCoverWrapper::UpdateState() { SetState(Feature()->GetState()); }

int GBackCoverWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const int32_t control = LOWORD(wParam);
  if (control != kNoBackCoverRadio && control != kBackCoverFirstSourceRadio && control != kBackCoverAlternateRadio) {
    return 0;
  }
  // With read-only access the click is left unhandled and nothing is stored.
  if ((Feature()->GetAccess() & kUIAccessReadOnly) != 0) return 0;
  Store();
  // Forced so that the radio buttons are set again from the stored mode, whether or not the change
  // test reports anything.
  Update(1);
  return 1;
}
