// The watermark controls of the Effects tab and of the Watermark Details dialog.
#include "ui/pages/document/watermark_wrappers.h"

#include "engine/core/media.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/preview_layout.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <cstdlib>
#include <string>

namespace {

// PageDiagonal uses it twice: when the settings hold no paper code, and when the capabilities have
// no media for the code they hold.
constexpr int16_t kFallbackPaper = 1;
// The character set stored with a face when no font could be chosen.
constexpr int16_t kUnknownCharacterSet = 1;
// The size edit reads at most this many characters.
constexpr int kSizeCharacters = 16;
// The permission constraint's level: the list is printer-wide data.

std::u16string DialogText(HWND dialog, int control, int characters) {
  // The extra element is for the terminator that GetDlgItemTextW writes. With 16 characters the
  // buffer holds 17, a longer text is cut to 16, and the resize drops the terminator and the
  // unused rest.
  std::u16string text(size_t(characters) + 1, u'\0');
  UINT length = GetDlgItemTextW(dialog, control, &text[0], characters + 1);
  text.resize(length);
  return text;
}

// A decimal number at the start of the text (after blanks), as the C library reads it.
bool ParseNumber(const std::u16string& text, long* value) {
  std::string narrow;
  // Characters beyond ASCII become '?' instead of being narrowed, so none can turn into a digit by
  // losing its high bits; parsing stops at them.
  for (char16_t c : text) narrow += c < 0x80 ? char(c) : '?';
  const char* start = narrow.c_str();
  char* end = nullptr;
  long parsed = std::strtol(start, &end, 10);
  // strtol leaves end at start when it finds no digits, which tells "" or "abc" from a real 0.
  // "12abc" still gives 12. A number too big for long comes back as the nearest limit, so callers
  // must check or clamp the range before narrowing it.
  if (end == start) return false;
  *value = parsed;
  return true;
}

// The no-watermark item shows under the " (none)" text.
RWWString EntryText(const RWCString& name) {
  return name.isNull() ? ResourceString(kNoWatermarkString) : watermarks::ToWide(name);
}

}  // namespace

GWatermarkSelectWrapper::GWatermarkSelectWrapper(GWatermarkSelectFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls) {}

void GWatermarkSelectWrapper::InitControls() { list_.Set(GetWindow(), GetControlId(0)); }

// Rebuilds the whole drop-down: the " (none)" text with data 0, then the named items with data
// from 1 in list order. The selection is lost, so Update selects again afterwards.
void GWatermarkSelectWrapper::Fill() {
  list_.ResetContent();
  list_.AddStringWithData(ResourceString(kNoWatermarkString), 0);
  LPARAM data = 1;
  Select()->EnumerateNames([&](const RWCString& name) { list_.AddStringWithData(watermarks::ToWide(name), data++); });
}

// The entries are rebuilt only when the watermark list itself changed, but the selection is
// renewed on a change of the current name too.
void GWatermarkSelectWrapper::Update(int force) {
  GWatermarkSelectFeature* select = Select();
  if (!force && !select->IsChanged()) return;
  if (force || select->GetContext()->GetSettingsCursor().IsChanged(keys::streamoptions::kWatermarks)) Fill();
  // This read can write: a current name that no item carries is replaced by the empty name, and
  // the box then falls back to its first entry.
  RWCString current = select->GetCurrentName();
  // Clearing the selection first keeps the previous entry from passing for a match in the
  // GetCurSel test below.
  list_.SetCurSel(-1);
  if (!current.isNull()) list_.SelectByText(current);
  if (list_.GetCurSel() < 0) list_.SetCurSel(0);
}

void GWatermarkSelectWrapper::Store() {
  RWCString text;
  if (!list_.GetSelectedText(text)) return;
  // The " (none)" text needs no special case here, because SetCurrent takes it as the choice of no
  // watermark.
  Select()->SetCurrent(text);
}

int GWatermarkSelectWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

// The tick depends on the page choice and on whether a watermark is chosen at all, so a change of
// either attribute counts.
int GWatermarkFirstPageFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::job::kPeripheralSource) || settings.IsChanged(keys::job::kPeripheralName) ? 1 : 0;
}

int GWatermarkFirstPageFeature::IsWatermarkChosen() { return watermarks::CurrentName(GetContext()).isNull() ? 0 : 1; }

void GWatermarkFirstPageWrapper::Update(int force) {
  GWatermarkFirstPageFeature* pages = Pages();
  if (!force && !pages->IsChanged()) return;
  bool ticked = pages->IsWatermarkChosen() && pages->GetValue() == kWatermarkOnFirstPage;
  CheckDlgButton(GetWindow(), GetControlId(0), ticked ? BST_CHECKED : BST_UNCHECKED);
}

// Stores one of three page choices: 2 (no page) without a watermark, whatever the box shows;
// otherwise 1 (first page) when ticked and 0 (all pages) when not.
void GWatermarkFirstPageWrapper::Store() {
  GWatermarkFirstPageFeature* pages = Pages();
  if (!pages->IsWatermarkChosen()) {
    pages->SetValue(kWatermarkOnNoPage);
    return;
  }
  bool ticked = IsDlgButtonChecked(GetWindow(), GetControlId(0)) == BST_CHECKED;
  pages->SetValue(ticked ? kWatermarkOnFirstPage : kWatermarkOnAllPages);
}

void GWatermarkFirstPageWrapper::UpdateState() {
  int16_t state = Pages()->GetState();
  // Only the shown state is lowered to disabled; another state from GetState passes through as it
  // is.
  if (state == kControlShown && !Pages()->IsWatermarkChosen()) state = kControlDisabled;
  SetState(state);
}

GWatermarkEditButtonWrapper::GWatermarkEditButtonWrapper(GWatermarkFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls) {}

GWatermarkEditButtonWrapper::~GWatermarkEditButtonWrapper() = default;

// Touches no control: it fills an empty list with the default watermarks, so that the dialog this
// button opens has entries to offer.
void GWatermarkEditButtonWrapper::InitControls() { Watermark()->EnsureDefaults(); }

void GWatermarkEditButtonWrapper::UpdateState() {
  SetState(Watermark()->GetUIStateValue(UIStateKey(kUIStateAccessLevel)) == kLevelNone ? kControlShown
                                                                                       : kControlDisabled);
}

// Runs the dialog on a click. Every wrapper in it works on the same shared editing block, so after
// DoModal this button's own feature can commit or reset what was edited there.
int GWatermarkEditButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  GWatermarkFeature* watermark = Watermark();
  GUIContext* context = watermark->GetContext();
  watermark->BeginEdit();
  // Read before the dialog opens, because selecting an entry in its list changes the current name
  // at once.
  RWCString remembered = watermark->GetCurrentName();
  // The dialog is made at the first click and kept for later ones.
  if (!dialog_) dialog_.reset(NewWatermarkDialog(*context));
  // Commits and deletions reach the list at once; Cancel does not take them back.
  INT_PTR result = dialog_->DoModal(GetWindow(), 0);
  if (result == IDOK) {
    watermark->Commit();
    return 1;
  }
  // After Cancel the earlier choice comes back only if its item still exists, since it may have
  // been deleted in the dialog.
  if (watermark->Find(remembered)) watermark->SetCurrent(remembered);
  // The edit state lives in the shared block and outlasts the dialog. Leaving it at "new" or
  // "changed" would let a later Commit add the cancelled watermark to the list.
  watermark->SetEditState(remembered.isNull() ? kEditNoWatermark : kEditExisting);
  return 1;
}

namespace {
const GControlEntry kListControls[] = {{kWatermarkListControl, 510},
                                       {kNewWatermarkControl, 511},
                                       {kDeleteWatermarkControl, 512},
                                       {kWatermarkMessageControl, 521},
                                       {0, 0}};
// Positions in kListControls, which EnableControl and ControlWindow take instead of control ids.
// Reordering that table means changing these too.
constexpr int kNewButton = 1;
constexpr int kDeleteButton = 2;
constexpr int kMessageEdit = 3;
}  // namespace

GWatermarkListWrapper::GWatermarkListWrapper(GUIContext* context)
    : GWrapper(new GWatermarkFeature(context), kListControls) {}

void GWatermarkListWrapper::InitControls() { list_.Set(GetWindow(), kWatermarkListControl); }

// Shows the stored items plus the working watermark while that is new or changed. If "Draft" is
// being changed to "Final", the list still holds "Draft" and the current name is still "Draft";
// its row is removed and "Final" is appended with the next free data number.
void GWatermarkListWrapper::Fill() {
  GWatermarkFeature* watermark = Watermark();
  list_.ResetContent();
  LPARAM data = 0;
  watermarks::ForEachItem(watermark->GetContext(), [&](GAttributeComposite& item) {
    list_.AddStringWithData(EntryText(watermarks::ItemName(&item)), data++);
  });
  int16_t state = watermark->GetEditState();
  // A changed watermark shows under its working name only.
  if (state == kEditExistingChanged) list_.RemoveByText(watermarks::ToWide(watermark->GetCurrentName()));
  RWCString working = watermark->GetName();
  if ((state == kEditNewStarted || state == kEditNewTyped || state == kEditExistingChanged) && !working.isNull())
    list_.AddStringWithData(watermarks::ToWide(working), data);
}

// Finds the row by text, so Fill must have added the working name before. A working watermark
// without a name is looked up by its message.
void GWatermarkListWrapper::SelectWorking() {
  GWatermarkFeature* watermark = Watermark();
  RWCString shown = watermark->GetName().isNull() ? watermark->GetMessage() : watermark->GetName();
  list_.SetCurSel(-1);
  list_.SelectByText(watermarks::ToWide(shown));
}

// Refills the list and then selects in it; the selection relies on the rows already being there.
void GWatermarkListWrapper::Update(int force) {
  GWatermarkFeature* watermark = Watermark();
  GAttributeCursor settings = watermark->GetContext()->GetSettingsCursor();
  if (force || settings.IsChanged(keys::streamoptions::kWatermarks)) Fill();
  HWND dialog = GetWindow();
  if (force || settings.IsChanged(keys::job::kPeripheralName)) {
    SelectWorking();
    SetControlText(dialog, kWatermarkMessageControl, watermarks::ToWide(watermark->GetMessage()));
  }
  int16_t state = watermark->GetEditState();
  // With nothing changed and no pending edit, the whole message is selected and focused, so that
  // typing replaces it.
  if (!watermark->AnyChanged() && (state == kEditNoWatermark || state == kEditExisting)) {
    SendDlgItemMessageW(dialog, kWatermarkMessageControl, EM_SETSEL, 0, -1);
    SetFocus(ControlWindow(kMessageEdit));
  }
}

// IsListFull is more than a test: it also sets the tip pair shown beside the New button, so it has
// to run on each pass.
void GWatermarkListWrapper::UpdateState() {
  GWatermarkFeature* watermark = Watermark();
  int16_t state = watermark->GetEditState();
  EnableControl(kDeleteButton, state != kEditNoWatermark ? 1 : 0);
  if (watermark->IsListFull()) {
    EnableControl(kNewButton, 0);
    // Typing with no watermark chosen starts a new one (see MessageChanged), which a full list
    // cannot take. Editing an existing one needs no further entry, so the edit stays enabled then.
    EnableControl(kMessageEdit, state != kEditNoWatermark ? 1 : 0);
    return;
  }
  EnableControl(kNewButton, 1);
  EnableControl(kMessageEdit, 1);
}

// SetCurrent has to come before BeginEdit, which copies the current item into the working
// watermark. The text may be the " (none)" entry, which chooses no watermark.
void GWatermarkListWrapper::EditSelected(const RWWString& text) {
  GWatermarkFeature* watermark = Watermark();
  watermark->SetCurrent(watermarks::ToAnsi(text));
  watermark->BeginEdit();
  watermark->GetContext()->SetRefreshAll(1);
  Update(1);
}

void GWatermarkListWrapper::New() {
  GWatermarkFeature* watermark = Watermark();
  // Saves a pending new or changed watermark first, because the working one is about to be reused
  // for the new entry.
  watermark->Commit();
  // Must be set before Update, as Fill appends the working name only in the new and changed
  // states.
  watermark->SetEditState(kEditNewStarted);
  watermark->SetMessage(watermarks::ToAnsi(ResourceString(kUntitledString)));
  watermark->SetName();
  watermark->GetContext()->SetRefreshAll(1);
  Update(1);
}

void GWatermarkListWrapper::Delete() {
  int answer = ShowMessageBox(GetWindow(), ResourceString(kDeleteQuestionString), ResourceString(kWarningCaptionString),
                              MB_OKCANCEL | MB_ICONEXCLAMATION);
  if (answer != IDOK) return;
  GWatermarkFeature* watermark = Watermark();
  watermark->RemoveCurrent();
  // Drops a pending edit, so that no later Commit adds the deleted watermark again. BeginEdit then
  // loads whatever is current after the removal.
  watermark->SetEditState(kEditNoWatermark);
  watermark->BeginEdit();
  watermark->GetContext()->SetRefreshAll(1);
  Update(1);
}

// Runs at each change of the message edit and carries the text into the working watermark, its
// name, the edit state and the list row. The list in the settings is not written here; that waits
// for Commit.
void GWatermarkListWrapper::MessageChanged() {
  GWatermarkFeature* watermark = Watermark();
  HWND dialog = GetWindow();
  RWWString typed(DialogText(dialog, kWatermarkMessageControl, kMessageCharacters));
  RWWString working = watermarks::ToWide(watermark->GetMessage());
  int16_t state = watermark->GetEditState();
  // Setting an edit's text from code also raises EN_CHANGE, so this is reached after Update and
  // after a refused text is put back. Equal texts must change nothing, or merely showing a
  // watermark would mark it as changed.
  if (typed.std() == working.std()) {
    // New has just put the untitled text into the edit: it is selected whole, so that the first
    // key typed replaces it.
    if (state == kEditNewStarted) {
      SendDlgItemMessageW(dialog, kWatermarkMessageControl, EM_SETSEL, 0, -1);
      SetFocus(ControlWindow(kMessageEdit));
    }
    return;
  }
  // A watermark with this name could never be chosen, because SetCurrent reads the text as "no
  // watermark".
  const bool reserved = typed.std() == ResourceString(kNoWatermarkString).std();
  // A character the code page lacks would be stored, listed and printed as '?': the text is
  // refused as a name the list cannot store, not changed behind the user's back.
  if (reserved || !watermarks::FitsAnsi(typed)) {
    ShowMessageBox(dialog, ResourceString(reserved ? kReservedNameString : kBeyondCodePageString),
                   ResourceString(kWarningCaptionString), MB_OK | MB_ICONEXCLAMATION);
    // The edit shows the message again, which the refused text would otherwise seem to replace.
    SetControlText(dialog, kWatermarkMessageControl, working);
    return;
  }
  watermark->SetMessage(watermarks::ToAnsi(typed));
  watermark->SetName();
  // Uses the state read before the setters ran. No watermark (0) and a started one (1) become
  // typed (2), an existing one (3) becomes changed (4); 2 and 4 stay as they are.
  if (state == kEditNoWatermark || state == kEditNewStarted) watermark->SetEditState(kEditNewTyped);
  if (state == kEditExisting) watermark->SetEditState(kEditExistingChanged);
  // The row carries the name, so the list is rebuilt before the working name can be selected in
  // it.
  Fill();
  SelectWorking();
}

int GWatermarkListWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VKEYTOITEM) {
    if (reinterpret_cast<HWND>(lParam) != ControlWindow(0)) return 0;
    WORD key = LOWORD(wParam);
    if (key != VK_UP && key != VK_DOWN) return 0;
    int16_t count = list_.GetCount();
    if (count <= 0) return 0;
    int16_t selected = list_.GetCurSel();
    int16_t next = 0;
    // Up stops at the first entry. With 5 entries, 3 goes to 2, 0 stays 0, and no selection goes
    // to 4.
    if (key == VK_UP) next = selected < 0 ? int16_t(count - 1) : int16_t(selected > 0 ? selected - 1 : 0);
    // Down wraps round. With 5 entries, 3 goes to 4 and 4 goes to 0; no selection goes to 1, or to
    // 0 when there is a single entry.
    if (key == VK_DOWN) next = selected < 0 ? int16_t(count > 1 ? 1 : 0) : int16_t((selected + 1) % count);
    // Setting the selection from code sends no LBN_SELCHANGE, hence the direct call of
    // EditSelected below.
    list_.SetCurSel(next);
    RWWString text;
    if (!list_.GetSelectedText(text)) return 0;
    EditSelected(text);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  WORD control = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  GWatermarkFeature* watermark = Watermark();
  switch (control) {
    case kWatermarkListControl: {
      if (code != LBN_SELCHANGE) return 0;
      RWWString selected;
      // The selected text is taken before Commit, which can change the list the row belongs to.
      if (!list_.GetSelectedText(selected)) return 0;
      int16_t state = watermark->GetEditState();
      // A pending edit is saved before another entry replaces the working watermark. With an empty
      // message it is not saved, and BeginEdit overwrites it.
      if ((state == kEditNewStarted || state == kEditNewTyped || state == kEditExistingChanged) &&
          !DialogText(GetWindow(), kWatermarkMessageControl, kMessageCharacters).empty())
        watermark->Commit();
      EditSelected(selected);
      return 1;
    }
    case kNewWatermarkControl:
      if (code != BN_CLICKED) return 0;
      New();
      return 1;
    case kDeleteWatermarkControl:
      if (code != BN_CLICKED) return 0;
      Delete();
      return 1;
    case kWatermarkMessageControl:
      if (code != EN_CHANGE) return 0;
      MessageChanged();
      return 1;
    default:
      return 0;
  }
}

namespace {
const GControlEntry kFontControls[] = {
    {kFontNameControl, 515}, {kShadingControl, 516}, {kStyleControl, 517}, {kColourControl, 523}, {0, 0}};
// The style strings have consecutive ids, 11061 to 11064, so InitControls computes each one from
// kRegularString.
constexpr uint16_t kStyleCount = 4;
}  // namespace

GWMFontWrapper::GWMFontWrapper(GUIContext* context) : GWrapper(new GWatermarkFeature(context), kFontControls) {}

// Called by GDI once per font family, with the wrapper passed through lParam. Returning 0 ends the
// enumeration and 1 continues it, so fonts that are not TrueType are skipped, not treated as the
// end.
INT GWMFontWrapper::EnumMethodWrapper(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM lParam) {
  auto* wrapper = reinterpret_cast<GWMFontWrapper*>(lParam);
  if (!wrapper || !font) return 0;
  if ((fontType & TRUETYPE_FONTTYPE) == 0) return 1;
  std::u16string face;
  for (size_t i = 0; i < LF_FACESIZE && font->lfFaceName[i] != 0; ++i) face += char16_t(font->lfFaceName[i]);
  // The character set travels as the entry's data, so that choosing a face also yields the
  // character set to store with it.
  wrapper->fonts_.AddStringWithData(RWWString(face), font->lfCharSet);
  return 1;
}

void GWMFontWrapper::InitControls() {
  HWND dialog = GetWindow();
  fonts_.Set(dialog, kFontNameControl);
  shadings_.Set(dialog, kShadingControl);
  styles_.Set(dialog, kStyleControl);
  colours_.Set(dialog, kColourControl);
  fonts_.ResetContent();
  HDC screen = GetDC(nullptr);
  // Without a screen DC the font list stays empty; Update then finds no selection and stores
  // kUnknownCharacterSet.
  if (screen) {
    EnumFontFamiliesW(screen, nullptr, &GWMFontWrapper::EnumMethodWrapper, reinterpret_cast<LPARAM>(this));
    ReleaseDC(nullptr, screen);
  }
  shadings_.ResetContent();
  // Each entry carries its string id as data. Selections are matched and stored by that id, so
  // they do not depend on the language of the texts.
  for (int i = 0; i < kShadingCount; ++i)
    shadings_.AddStringWithData(ResourceString(ShadingStringAt(i)), ShadingStringAt(i));
  colours_.ResetContent();
  // Without colour only the first entry, Gray, is offered; Update relies on this when it selects
  // index 0.
  const int colours = Watermark()->HasColour() ? kColourCount : 1;
  for (int i = 0; i < colours; ++i) colours_.AddStringWithData(ResourceString(ColourStringAt(i)), ColourStringAt(i));
  styles_.ResetContent();
  for (uint16_t i = 0; i < kStyleCount; ++i)
    styles_.AddStringWithData(ResourceString(kRegularString + i), kRegularString + i);
}

// Shows the working watermark's font, style, shading and colour, and also writes to it: the face
// that ends up selected is stored back.
void GWMFontWrapper::Update(int force) {
  GWatermarkFeature* watermark = Watermark();
  if (!force && !watermark->AnyChanged()) return;
  fonts_.SetCurSel(-1);
  fonts_.SelectByText(watermark->GetFace());
  // A face that is not in the list is replaced by Arial, and if that is missing too by the first
  // font listed.
  if (fonts_.GetCurSel() < 0) fonts_.SelectByText(RWCString("Arial"));
  if (fonts_.GetCurSel() < 0 && fonts_.GetCount() > 0) fonts_.SetCurSel(0);
  RWCString face;
  fonts_.GetSelectedText(face);
  LRESULT characterSet = fonts_.GetSelectedData();
  // When a fallback was taken this changes the face, and SetFace then turns an unchanged existing
  // watermark into a changed one.
  watermark->SetFace(face);
  watermark->SetCharacterSet(characterSet < 0 ? kUnknownCharacterSet : int16_t(characterSet));
  styles_.SelectByData(StyleStringOf(watermark->GetStyle()));
  shadings_.SelectByData(ShadingStringOf(watermark->GetShading()));
  if (watermark->HasColour()) {
    colours_.SelectByData(watermark->GetColourString());
    return;
  }
  colours_.SetCurSel(0);
}

int GWMFontWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    // The dialog gets WM_DRAWITEM for any owner-drawn control in it, so the control id has to be
    // checked.
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item && item->CtlID == UINT(kColourControl)) DrawColourItem(*item);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  GWatermarkFeature* watermark = Watermark();
  switch (LOWORD(wParam)) {
    case kFontNameControl: {
      RWCString face;
      if (!fonts_.GetSelectedText(face)) return 0;
      watermark->SetFace(face);
      watermark->SetCharacterSet(int16_t(fonts_.GetSelectedData()));
      return 1;
    }
    case kShadingControl: {
      LRESULT id = shadings_.GetSelectedData();
      int16_t shading = ShadingOfString(uint16_t(id));
      // With nothing selected the data is negative; ShadingOfString answers -1 for an id that is
      // no shading. Neither may reach the watermark.
      if (id < 0 || shading < 0) return 0;
      watermark->SetShading(shading);
      return 1;
    }
    case kColourControl: {
      LRESULT id = colours_.GetSelectedData();
      if (id < 0 || !watermark->HasColour()) return 0;
      watermark->SetColourString(uint16_t(id));
      return 1;
    }
    case kStyleControl: {
      LRESULT id = styles_.GetSelectedData();
      if (id < 0) return 0;
      watermark->SetStyleString(uint16_t(id));
      return 1;
    }
    default:
      return 0;
  }
}

void GWMFontWrapper::DrawColourItem(const DRAWITEMSTRUCT& item) const {
  // An owner-drawn combo box without a selection asks for item -1, which has no colour or text to
  // draw.
  if (!item.hDC || int(item.itemID) < 0) return;
  const RECT& box = item.rcItem;
  HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HBRUSH background = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(dc, &box, background);
  DeleteObject(background);
  const LONG width = box.right - box.left;
  // The swatch fills the left quarter of the row, less a margin. In a row from 0 to 100 it spans 2
  // to 23, its frame 1 to 24, and the text starts at 23 + 100 / 8 = 35.
  RECT swatch{box.left + 2, box.top + 3, box.left + width / 4 - 2, box.bottom - 3};
  uint16_t colourId = uint16_t(item.itemData);
  HBRUSH fill = CreateSolidBrush(SwatchColourOf(colourId));
  FillRect(dc, &swatch, fill);
  DeleteObject(fill);
  RECT frame{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1};
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RWWString name = ResourceString(colourId);
  const std::u16string& text = name.std();
  // The font must be selected before the text is measured, since the height found centres the
  // line: 13 pixels in a row of 20 start 3 below the top. The earlier font is put back at the end.
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(text.data()), INT(text.size()), &extent);
  INT x = swatch.right + width / 8;
  INT y = box.top + (box.bottom - box.top - extent.cy) / 2;
  TextOutW(dc, x, y, reinterpret_cast<const WCHAR*>(text.data()), INT(text.size()));
  if (oldFont) SelectObject(dc, oldFont);
}

namespace {
const GControlEntry kSizeControls[] = {{kSizeEditControl, 0}, {kSizeUpDownControl, 0}, {0, 0}};
}  // namespace

GWatermarkSizeWrapper::GWatermarkSizeWrapper(GUIContext* context)
    : GWrapper(new GWatermarkFeature(context), kSizeControls) {
  // The limits are read once, here; Store and Step keep using these copies.
  minimum_ = Watermark()->GetSizeMin();
  maximum_ = Watermark()->GetSizeMax();
}

void GWatermarkSizeWrapper::InitControls() {
  // The up-down only reports clicks; the size itself lives in the edit and the watermark.
  SendDlgItemMessageW(GetWindow(), kSizeUpDownControl, UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

void GWatermarkSizeWrapper::Show() {
  std::string digits = std::to_string(uint16_t(Watermark()->GetSize()));
  SetControlText(GetWindow(), kSizeEditControl, RWWString(std::u16string(digits.begin(), digits.end())));
}

void GWatermarkSizeWrapper::Update(int force) {
  if (!force && !Watermark()->AnyChanged()) return;
  Show();
}

// Takes the typed size only when it is a number within the limits; otherwise the watermark keeps
// its size. Callers run Show afterwards, which replaces a refused text with the size in force.
void GWatermarkSizeWrapper::Store() {
  long typed = 0;
  if (!ParseNumber(DialogText(GetWindow(), kSizeEditControl, kSizeCharacters), &typed)) return;
  // Tested on the long value: cast to int16_t first, 65546 would pass as 10.
  if (typed < minimum_ || typed > maximum_) return;
  Watermark()->SetSize(int16_t(typed));
}

// Store comes first, so that a number typed but not yet taken over is the base of the step. With
// limits 8 and 72, a typed 71 steps up to 72 and stays there at the next step.
void GWatermarkSizeWrapper::Step(int delta) {
  Store();
  int value = Watermark()->GetSize() + delta;
  if (value < minimum_) value = minimum_;
  if (value > maximum_) value = maximum_;
  Watermark()->SetSize(int16_t(value));
  Show();
}

int GWatermarkSizeWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != kSizeEditControl || HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Store();
      Show();
      return 1;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
      if (!change || change->hdr.code != UDN_DELTAPOS || change->hdr.idFrom != UINT_PTR(kSizeUpDownControl)) return 0;
      // Only the sign of the delta counts, so a click moves the size by one point even when the
      // up-down accelerates.
      Step(change->iDelta > 0 ? 1 : -1);
      return 1;
    }
    case WM_VSCROLL:
      // An up-down's own WM_VSCROLL carries SB_THUMBPOSITION or SB_ENDSCROLL and falls through to
      // 0, so a click already handled by UDN_DELTAPOS is not counted twice.
      if (LOWORD(wParam) == SB_LINEUP)
        Step(1);
      else if (LOWORD(wParam) == SB_LINEDOWN)
        Step(-1);
      else
        return 0;
      return 1;
    default:
      return 0;
  }
}

namespace {
const GControlEntry kAngleControls[] = {{kDiagonalControl, 513},    {kHorizontalControl, 528},
                                        {kCustomAngleControl, 527}, {kAngleEditControl, 525},
                                        {kAngleUpDownControl, 524}, {0, 0}};
constexpr int kAngleEdit = 3;
constexpr int kAngleUpDown = 4;

// Takes a long, so that a large typed number is limited before it is narrowed: -5 gives 0, and
// 70000 gives kMaximumAngle.
int16_t ClampAngle(long angle) {
  if (angle < 0) return 0;
  if (angle > kMaximumAngle) return kMaximumAngle;
  return int16_t(angle);
}
}  // namespace

GWatermarkAngleWrapper::GWatermarkAngleWrapper(GUIContext* context)
    : GWrapper(new GWatermarkFeature(context), kAngleControls) {}

void GWatermarkAngleWrapper::InitControls() {
  SendDlgItemMessageW(GetWindow(), kAngleUpDownControl, UDM_SETRANGE, 0, MAKELPARAM(kMaximumAngle, 0));
}

// Works out the diagonal from the size of the chosen paper in the current orientation, looked up
// in the capabilities at the default resolution. An unknown paper falls back to kFallbackPaper,
// and with no media at all the angle is 0.
int16_t GWatermarkAngleWrapper::PageDiagonal() const {
  GUIContext* context = Watermark()->GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  int16_t paper = kFallbackPaper, angle = 0;
  if (!settings.GetValue(keys::document::kPaperCode, &paper)) paper = kFallbackPaper;
  settings.GetValue(keys::document::kOrientation, &angle);
  uint16_t resolution = uint16_t(context->GetDefaultResolution());
  GAttributeCursor capabilities = context->GetCapabilitiesCursor();
  GMedia* media = capabilities.FindMedia(paper, angle, resolution);
  if (!media) media = capabilities.FindMedia(kFallbackPaper, angle, resolution);
  if (!media) return 0;
  return static_cast<int16_t>(DiagonalAngle(media->GetPaperSize().x, media->GetPaperSize().y));
}

// Takes mode and angle from the radio buttons, so these must already show the new choice. With
// none checked nothing is stored.
void GWatermarkAngleWrapper::Store() {
  GWatermarkFeature* watermark = Watermark();
  HWND dialog = GetWindow();
  if (IsDlgButtonChecked(dialog, kDiagonalControl) == BST_CHECKED) {
    watermark->SetAngleMode(kAngleDiagonal);
    watermark->SetAngle(PageDiagonal());
    return;
  }
  if (IsDlgButtonChecked(dialog, kHorizontalControl) == BST_CHECKED) {
    watermark->SetAngleMode(kAngleHorizontal);
    watermark->SetAngle(0);
    return;
  }
  if (IsDlgButtonChecked(dialog, kCustomAngleControl) != BST_CHECKED) return;
  long typed = 0;
  // A text that is no number keeps the angle already stored; a number is clamped to the range.
  int16_t angle = ParseNumber(DialogText(dialog, kAngleEditControl, kSizeCharacters), &typed) ? ClampAngle(typed)
                                                                                              : watermark->GetAngle();
  watermark->SetAngleMode(kAngleCustom);
  watermark->SetAngle(angle);
}

void GWatermarkAngleWrapper::Update(int force) {
  GWatermarkFeature* watermark = Watermark();
  if (!force && !watermark->AnyChanged()) return;
  HWND dialog = GetWindow();
  int16_t mode = watermark->GetAngleMode();
  int16_t shown = watermark->GetAngle();
  int checked = kCustomAngleControl;
  if (mode == kAngleDiagonal) {
    checked = kDiagonalControl;
    // Computed for the paper now chosen, not read from the watermark, whose stored angle may date
    // from another paper.
    shown = PageDiagonal();
  } else if (mode == kAngleHorizontal) {
    checked = kHorizontalControl;
    shown = 0;
  }
  // Clears every button whose id lies between the first and the last given, so the three radio ids
  // must stay in one range with the diagonal and custom ones at its ends.
  CheckRadioButton(dialog, kDiagonalControl, kCustomAngleControl, checked);
  const int custom = checked == kCustomAngleControl ? 1 : 0;
  EnableControl(kAngleEdit, custom);
  EnableControl(kAngleUpDown, custom);
  if (custom) SendDlgItemMessageW(dialog, kAngleUpDownControl, UDM_SETPOS, 0, MAKELPARAM(shown, 0));
  std::string digits = std::to_string(shown);
  SetControlText(dialog, kAngleEditControl, RWWString(std::u16string(digits.begin(), digits.end())));
}

int GWatermarkAngleWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND: {
      WORD control = LOWORD(wParam);
      WORD code = HIWORD(wParam);
      bool radio = control == kDiagonalControl || control == kHorizontalControl || control == kCustomAngleControl;
      if (radio && code == BN_CLICKED) {
        // The clicked button is checked before Store runs, since Store reads the choice from the
        // buttons.
        CheckRadioButton(GetWindow(), kDiagonalControl, kCustomAngleControl, control);
      } else if (control != kAngleEditControl || code != EN_KILLFOCUS) {
        return 0;
      }
      Store();
      // Forced, so that the edit shows the angle as stored: a custom angle typed as -5 turns into
      // 0.
      Update(1);
      return 1;
    }
    case WM_VSCROLL: {
      LRESULT position = SendDlgItemMessageW(GetWindow(), kAngleUpDownControl, UDM_GETPOS, 0, 0);
      // With SB_THUMBPOSITION the message itself carries the position in its high word. UDM_GETPOS
      // returns it in the low word with an error flag above, hence the LOWORD below.
      if (LOWORD(wParam) == SB_THUMBPOSITION) position = HIWORD(wParam);
      GWatermarkFeature* watermark = Watermark();
      watermark->SetAngleMode(kAngleCustom);
      watermark->SetAngle(ClampAngle(long(int16_t(LOWORD(position)))));
      Update(1);
      return 1;
    }
    default:
      return 0;
  }
}

namespace {
const GControlEntry kNewTipControls[] = {{kNewWatermarkTipControl, -1}, {0, 0}};
}  // namespace

// The caller owns the dialog returned. The wrappers for list, angle, font and size each make their
// own GWatermarkFeature, yet all edit one working watermark through the context's shared block.
// The tip wrapper shows the pair of state values that IsListFull sets when the list wrapper
// updates its state.
GModalDialog* NewWatermarkDialog(GUIContext& context) {
  auto* dialog = new GModalDialog(&context, kWatermarkDialogId);
  dialog->AddWrapper(new GWatermarkListWrapper(&context));
  dialog->AddWrapper(new GFeatureTipWrapper(
      new GFeatureTipFeature(&context, UIStateKey(kUIStateNewWatermarkLevel), UIStateKey(kUIStateNewWatermarkMessage)),
      kNewTipControls, kTipIconBulb));
  dialog->AddWrapper(new GWatermarkAngleWrapper(&context));
  dialog->AddWrapper(new GWMFontWrapper(&context));
  dialog->AddWrapper(new GWatermarkSizeWrapper(&context));
  dialog->AddWrapper(NewPreviewWrapper(context));
  return dialog;
}
