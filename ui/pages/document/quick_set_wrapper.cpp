// The Quick Sets box: its modes, its button's actions and the messages it asks with.
#include "ui/pages/document/quick_set_wrapper.h"

#include "engine/services/string_convert.h"
#include "ui/pages/framework/get_string_dialog.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <vector>

namespace {

// The order matters: kButtonIndex is the button's place in this table, so a row put before the
// button's must move that constant too. The zero row closes the table.
const GControlEntry kQuickSetControls[] = {{kQuickSetComboId, 902}, {kQuickSetButtonId, 903}, {0, 0}};
constexpr int kButtonIndex = 1;

// An exact comparison, case and spaces included: " Factory Defaults" with its leading space and
// "Factory Defaults" without it are two different names.
bool SameName(const RWCString& a, const RWCString& b) { return a.std() == b.std(); }

// An empty name counts as blank as well, because the search finds nothing in it. Only spaces are
// skipped; a tab makes a name non-blank.
bool BlankName(const RWCString& name) { return name.std().find_first_not_of(' ') == std::string::npos; }

RWWString Wide(const RWCString& text) {
  RWWString wide;
  NarrowToWide(text, wide);
  return wide;
}

int Ask(HWND owner, UINT text, UINT caption, UINT type) {
  return ShowMessageBox(owner, ResourceString(text), ResourceString(caption), type);
}

}  // namespace

// The feature is made in the initializer list because the block hangs on the state that the
// features share. The first box of a context allocates the block, and later ones only raise its
// count.
GQuickSetWrapper::GQuickSetWrapper(GUIContext* context) : GWrapper(new GQuickSetFeature(context), kQuickSetControls) {
  GQuickSetShared& shared = Feature()->Shared();
  if (shared.wrappers == nullptr) shared.wrappers = new GQuickSetWrapperBlock;
  block_ = shared.wrappers;
  ++block_->shareCount;
}

// The shared pointer is cleared before the block is freed, so a box made later in the same context
// allocates a new block instead of picking up the old one. This reaches the state through
// Feature(), which must still be alive here.
GQuickSetWrapper::~GQuickSetWrapper() {
  if (--block_->shareCount != 0) return;
  Feature()->Shared().wrappers = nullptr;
  delete block_;
}

// ---------------------------------------------------------------------------------------------
// Modes and the button

void GQuickSetWrapper::SetButtonText(uint16_t stringId) {
  // The id is kept even when this box has no window yet; Update later puts the stored text on the
  // button of each tab.
  block_->buttonTextId = stringId;
  if (GetWindow() != nullptr) SetControlText(GetWindow(), kQuickSetButtonId, ResourceString(stringId));
}

// The mode is stored first because EnableButton reads it. The edit state becomes 0 only in the two
// modes where the settings equal a named set, and InitControls relies on that 0 before it shows
// the current name again.
void GQuickSetWrapper::SetMode(int16_t mode, uint16_t textId) {
  block_->mode = mode;
  SetButtonText(textId);
  Feature()->SetEditState(mode == kQuickSetModeFactory || mode == kQuickSetModeSelected ? 0 : 1);
  EnableButton();
}

// The button text is the same as for a selected set, but EnableButton keeps the button disabled in
// this mode, so the factory set cannot be deleted from here.
void GQuickSetWrapper::SetModeSaved() { SetMode(kQuickSetModeFactory, kQuickSetDeleteString); }
void GQuickSetWrapper::SetModeSelected() { SetMode(kQuickSetModeSelected, kQuickSetDeleteString); }
void GQuickSetWrapper::SetModeUntitled() { SetMode(kQuickSetModeUntitled, kQuickSetSaveString); }
void GQuickSetWrapper::SetModeRename() { SetMode(kQuickSetModeRename, kQuickSetRenameString); }
void GQuickSetWrapper::SetModeSave() { SetMode(kQuickSetModeSave, kQuickSetSaveString); }

void GQuickSetWrapper::EnableButton() {
  if (GetWindow() == nullptr) return;
  GQuickSetFeature* feature = Feature();
  const int enable =
      feature->AccessAllowed() && block_->mode != kQuickSetModeFactory && feature->GetState() == kControlShown;
  HWND button = GetDlgItem(GetWindow(), kQuickSetButtonId);
  // EnableControl never enables a control of a disabled wrapper nor one of read-only settings.
  if (!enable && button != nullptr) {
    EnableWindow(button, FALSE);
    return;
  }
  EnableControl(kButtonIndex, 1);
}

void GQuickSetWrapper::MakeOkDefault() {
  if (GetWindow() == nullptr) return;
  // Typing in the combo box makes the button the dialog's default, so that Enter acts on the name.
  // This takes that back: the style message redraws it as a plain button and DM_SETDEFID hands
  // Enter to OK.
  SendDlgItemMessageW(GetWindow(), kQuickSetButtonId, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageW(GetWindow(), DM_SETDEFID, IDOK, 0);
}

void GQuickSetWrapper::FocusCombo() {
  if (HWND combo = GetDlgItem(GetWindow(), kQuickSetComboId)) SetFocus(combo);
}

// ---------------------------------------------------------------------------------------------
// The list and what the combo box shows

void GQuickSetWrapper::FillList() {
  combo_.ResetContent();
  GQuickSetFeature* feature = Feature();
  // The reserved names are loaded once, before the walk through the pool, and stay empty when the
  // feature lets them be shown.
  std::vector<RWCString> reserved;
  if (!feature->ShowReservedNames()) {
    for (UINT id = kFirstReservedNameString; id <= kLastReservedNameString; ++id) {
      RWCString text = ResourceStringAnsi(id);
      // A missing string hides nothing (an unnamed set would match it).
      if (!text.isNull()) reserved.push_back(text);
    }
  }
  RWCString name;
  LPARAM position = 0;
  // The position advances for hidden sets too, so an entry's data is its place in the pool and not
  // in the list. With three sets and the second one hidden, the entries carry 0 and 2.
  for (int more = feature->FirstName(name); more; more = feature->NextName(name), ++position) {
    bool hidden = false;
    for (const RWCString& text : reserved) hidden = hidden || SameName(text, name);
    if (!hidden) combo_.AddStringWithData(Wide(name), position);
  }
  ShowInCombo();
}

void GQuickSetWrapper::ShowInCombo() {
  if (GetWindow() == nullptr) return;
  RWCString text;
  switch (block_->mode) {
    case kQuickSetModeFactory:
    case kQuickSetModeSelected: {
      RWCString name = block_->factoryName;
      if (block_->mode == kQuickSetModeSelected) Feature()->GetCurrentName(name);
      // The selection is read back because the name may have no entry, for example when it is a
      // hidden one. Only an exact match ends here; otherwise the name is written into the edit
      // field below.
      combo_.SelectByText(name);
      RWCString selected;
      if (combo_.GetSelectedText(selected) && SameName(selected, name)) return;
      text = name;
      break;
    }
    case kQuickSetModeUntitled:
      // Dropping the selection also empties the edit field, so it has to come before the text is
      // set.
      if (combo_.GetCurSel() >= 0) combo_.SetCurSel(-1);
      text = block_->untitledName;
      break;
    default:
      // The typed text lives in the shared block, so the boxes of the other tabs show the same
      // unfinished name.
      text = block_->editText;
      break;
  }
  RWCString shown;
  combo_.GetEditText(shown);
  // Setting the same text again would move the caret of a name being typed.
  if (!SameName(shown, text)) combo_.SetText(Wide(text));
}

// ---------------------------------------------------------------------------------------------
// Wrapper operations

void GQuickSetWrapper::InitControls() {
  combo_.Set(GetWindow(), kQuickSetComboId);
  SendDlgItemMessageW(GetWindow(), kQuickSetComboId, CB_LIMITTEXT, WPARAM(kQuickSetNameLimit), 0);
  GQuickSetFeature* feature = Feature();
  // The block is shared, so this runs for the first tab opened and again only when the output
  // switch changed. Later tabs take over the mode as it stands and just fill their own list.
  if (block_->firstUse || feature->GetContext()->GetSettingsCursor().IsChanged(keys::pages::kQuickSetOutputSwitch)) {
    block_->firstUse = 0;
    block_->untitledName = ResourceStringAnsi(kQuickSetUntitledString);
    block_->factoryName = ResourceStringAnsi(kQuickSetFactoryString);
    // The factory set must exist before the comparison below, since Matches gives 0 for a name
    // without a set.
    feature->CreateFactoryDefaults(block_->factoryName);
    RWCString shown = block_->factoryName;
    RWCString current;
    // The stored name wins only if it was not being edited and its set still equals the settings.
    // Otherwise the factory set is tried, and if that differs too, the box starts as untitled.
    if (feature->GetCurrentName(current) && feature->GetEditState() == 0 && feature->Matches(current)) shown = current;
    if (feature->Matches(shown)) {
      feature->SetCurrentName(shown);
      if (SameName(shown, block_->factoryName)) {
        SetModeSaved();
      } else {
        SetModeSelected();
      }
    } else {
      SetModeUntitled();
    }
  }
  FillList();
}

void GQuickSetWrapper::UpdateState() {
  // The button is handled after the wrapper's state, so that the mode has the last word on it.
  SetState(Feature()->GetState());
  EnableButton();
}

void GQuickSetWrapper::Update(int force) {
  GQuickSetFeature* feature = Feature();
  GAttributeCursor settings = feature->GetContext()->GetSettingsCursor();
  const int outputChanged = settings.IsChanged(keys::pages::kQuickSetOutputSwitch);
  // The factory name is empty until InitControls has run once, and no set may be made under an
  // empty name.
  if (outputChanged && !block_->factoryName.isNull()) feature->CreateFactoryDefaults(block_->factoryName);
  if (force || outputChanged || settings.IsChanged(UIStateKey(kUIStateQuicksetPool))) {
    feature->RefreshFactoryBins();
    FillList();
  }
  const int16_t mode = block_->mode;
  // Untitled and Save are left out because they claim no match with a set. A rename turns into a
  // save and keeps the typed name, since the changed settings no longer belong to the set being
  // renamed. Nothing here leads back to Selected when the settings match again.
  if ((mode == kQuickSetModeFactory || mode == kQuickSetModeSelected || mode == kQuickSetModeRename) &&
      feature->IsUnsaved()) {
    if (mode == kQuickSetModeRename) {
      SetModeSave();
    } else {
      SetModeUntitled();
    }
  }
  // The mode is read again from the block because the step above may have changed it. The button
  // stays the default only while a name is being typed in this tab's combo box and the update is
  // not forced.
  const bool editing = block_->mode == kQuickSetModeRename || block_->mode == kQuickSetModeSave;
  const bool comboFocused = GetWindow() != nullptr && GetFocus() == GetDlgItem(GetWindow(), kQuickSetComboId);
  if (!editing || force || !comboFocused) MakeOkDefault();
  // Another tab may have changed the shared mode; this brings the button here in line with it.
  if (force || feature->IsChanged()) SetButtonText(block_->buttonTextId);
  ShowInCombo();
}

int GQuickSetWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const WORD control = LOWORD(wParam);
  if (control == kQuickSetComboId) return OnComboCommand(HIWORD(wParam));
  if (control != kQuickSetButtonId) return 0;
  switch (block_->mode) {
    case kQuickSetModeSelected:
      if (Ask(GetWindow(), kQuickSetDeleteQuestion, kQuickSetWarningCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
        DeleteQuickSet();
      break;
    case kQuickSetModeUntitled:
    case kQuickSetModeSave:
      SaveQuickSet();
      break;
    case kQuickSetModeRename:
      RenameQuickSet();
      break;
    default:
      break;
  }
  MakeOkDefault();
  return 1;
}

int GQuickSetWrapper::OnComboCommand(WORD code) {
  GQuickSetFeature* feature = Feature();
  switch (code) {
    case CBN_SELCHANGE: {
      RWCString name;
      if (!combo_.GetSelectedText(name)) return 0;
      if (SameName(name, block_->factoryName)) {
        SetModeSaved();
      } else {
        RWCString followsDefaults;
        feature->GetContext()->GetSettingsCursor().GetString(keys::pages::kFactoryFollowsDefaults, &followsDefaults);
        // The bin is refreshed before the set is applied below, so that the settings receive the
        // new value.
        if (!followsDefaults.isNull() && SameName(name, followsDefaults)) feature->RefreshBin(name);
        SetModeSelected();
      }
      feature->ApplyQuickSet(name);
      return 1;
    }
    case CBN_EDITCHANGE: {
      RWCString typed;
      combo_.GetEditText(typed);
      block_->editText = typed;
      // Typing over the factory or untitled name starts a new set, while typing over a saved set's
      // name starts a rename. Once in Save or Rename, further typing keeps the mode.
      if (block_->mode == kQuickSetModeFactory || block_->mode == kQuickSetModeUntitled) SetModeSave();
      if (block_->mode == kQuickSetModeSelected) SetModeRename();
      if (feature->AccessAllowed()) SendMessageW(GetWindow(), DM_SETDEFID, kQuickSetButtonId, 0);
      return 0;
    }
    case CBN_KILLFOCUS:
      if (block_->mode == kQuickSetModeRename) {
        RWCString typed;
        combo_.GetEditText(typed);
        block_->editText = typed;
      }
      MakeOkDefault();
      return 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// The button's actions

bool GQuickSetWrapper::AskName(RWCString& name) {
  GGetStringDialog dialog(GetWindow(), kQuickSetNamePrompt);
  dialog.SetLimit(kQuickSetNameLimit);
  if (dialog.Run() != IDOK) return false;
  // The name is checked while still wide, because characters the code page lacks are lost in the
  // conversion.
  if (!AcceptName(dialog.GetText())) return false;
  WideToNarrow(dialog.GetText(), name);
  block_->editText = name;
  combo_.SetText(Wide(name));
  return true;
}

void GQuickSetWrapper::RefuseName() {
  Ask(GetWindow(), kQuickSetNameRefused, kQuickSetCaption, MB_OK | MB_ICONSTOP);
  FocusCombo();
}

bool GQuickSetWrapper::ConfirmReplace() {
  if (Ask(GetWindow(), kQuickSetReplaceQuestion, kQuickSetCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
  FocusCombo();
  return false;
}

bool GQuickSetWrapper::AcceptName(const RWWString& name) {
  if (FitsCodePage(name)) return true;
  RefuseBeyondCodePage(GetWindow());
  FocusCombo();
  return false;
}

bool GQuickSetWrapper::ReadEditName(RWCString& name) {
  // The edit field holds at most the limit when typed into; a text set by a program is cut
  // here, so no longer name reaches the pool.
  std::u16string wide(kQuickSetNameLimit + 1, u'\0');
  // The call returns the number of characters copied, without the terminator, so the resize trims
  // the buffer to the text. A 70-character text gives 64, and an empty field gives 0.
  wide.resize(size_t(GetDlgItemTextW(GetWindow(), kQuickSetComboId, &wide[0], INT(wide.size()))));
  // If the cut falls inside a surrogate pair, the 64th unit is a high half without its partner; it
  // is dropped and 63 units remain.
  if (wide.size() == kQuickSetNameLimit && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  name = RWCString();
  if (!AcceptName(RWWString(wide))) return false;
  if (!wide.empty()) WideToNarrow(RWWString(wide), name);
  return true;
}

void GQuickSetWrapper::SaveQuickSet() {
  GQuickSetFeature* feature = Feature();
  RWCString name;
  if (!ReadEditName(name)) return;
  block_->editText = name;
  // The untitled text is only a placeholder, so pressing Save on it, or on a blank field, asks for
  // a real name.
  if (SameName(name, block_->untitledName) || BlankName(name)) {
    if (!AskName(name)) return;
  }
  if (feature->Exists(name)) {
    if (SameName(name, block_->factoryName)) {
      RefuseName();
      return;
    }
    if (!ConfirmReplace()) return;
  }
  feature->SetCurrentName(name);
  // When the pool is full the save returns 0 and the box stays in its mode, with the name still in
  // editText.
  if (feature->SaveQuickSet(name)) SetModeSelected();
}

void GQuickSetWrapper::RenameQuickSet() {
  GQuickSetFeature* feature = Feature();
  RWCString name;
  if (!ReadEditName(name)) return;
  block_->editText = name;
  if (BlankName(name) && !AskName(name)) return;
  RWCString current;
  feature->GetCurrentName(current);
  // An unchanged name ends the edit here. Further on, Exists would find the current set itself and
  // ask whether to replace it.
  if (SameName(name, current)) {
    SetModeSelected();
    return;
  }
  // The factory set is made afresh and dropped when the sheet closes: a set renamed to its
  // name would be lost with it.
  if (SameName(name, block_->factoryName)) {
    RefuseName();
    return;
  }
  if (feature->Exists(name) && !ConfirmReplace()) return;
  if (feature->RenameCurrent(name)) SetModeSelected();
}

void GQuickSetWrapper::DeleteQuickSet() {
  RWCString current;
  Feature()->GetCurrentName(current);
  // The mode changes only when a set was really deleted; its name must then no longer be shown as
  // selected.
  if (Feature()->DeleteQuickSet(current)) SetModeUntitled();
}

GWrapper* NewQuickSetWrapper(GUIContext& context) { return new GQuickSetWrapper(&context); }
