// The Custom Paper Size dialog's wrappers.
#include "ui/pages/document/custom_size_wrappers.h"

#include "engine/core/custom_size.h"
#include "engine/services/string_convert.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Lets the user edit one custom paper size through separate dialog controls. Each wrapper makes
// its own feature, but these features work on the same edited size, so what one control writes
// reaches the others when their Update runs. The name wrapper is a small state machine: its button
// saves, renames or deletes, and a measure that no longer matches the saved size sends it back to
// saving. The dimension wrapper parses text, clamps it to the printer's limits and writes it; the
// units wrapper switches the unit all of them show.
constexpr UINT kUntitledString = 11029;
constexpr UINT kUseInchesString = 11002;
constexpr UINT kUseMillimetresString = 11003;
constexpr UINT kNameExistsQuestion = 11008;
constexpr UINT kNameExistsNotice = 11009;
constexpr UINT kTooManyCustomSizes = 11010;
constexpr UINT kCustomPaperProblem = 11011;
constexpr UINT kDeleteQuestion = 13600;
constexpr UINT kWarningCaption = 13601;
// The longest text the size fields read.
constexpr size_t kMaxFieldCharacters = 16;
// Steps are in the edited size's own units: 10 hundredths of an inch, or 1000 thousandths of a
// millimetre.
constexpr uint32_t kInchStep = 10;          // a tenth of an inch
constexpr uint32_t kMillimetreStep = 1000;  // a millimetre

RWWString Wide(const RWCString& text) {
  RWWString wide;
  NarrowToWide(text, wide);
  return wide;
}

// The text of the name field as typed, before the code page has seen it.
RWWString FieldText(HWND dialog) {
  HWND field = GetDlgItem(dialog, kCustomNameControl);
  const INT length = field ? GetWindowTextLengthW(field) : 0;
  if (length <= 0) return RWWString();
  // One extra place for the terminator; the resize below then trims the string to the count
  // actually copied, which leaves the terminator out.
  std::u16string wide(size_t(length) + 1, u'\0');
  wide.resize(size_t(GetWindowTextW(field, &wide[0], INT(wide.size()))));
  return RWWString(wide);
}

int Ask(HWND owner, UINT text, UINT caption, UINT type) {
  return ShowMessageBox(owner, ResourceString(text), ResourceString(caption), type);
}

// No count is passed along with these tables, so the zero entry has to stay last.
const GControlEntry kNameControls[] = {
    {kCustomNameControl, 0}, {kCustomActionButton, 0}, {kCustomCloseButton, 0}, {0, 0}};
const GControlEntry kWidthControls[] = {{kCustomWidthEdit, 0},
                                        {kCustomWidthUpDown, 0},
                                        {kCustomWidthInchesLabel, 0},
                                        {kCustomWidthMillimetresLabel, 0},
                                        {0, 0}};
const GControlEntry kHeightControls[] = {{kCustomHeightEdit, 0},
                                         {kCustomHeightUpDown, 0},
                                         {kCustomHeightInchesLabel, 0},
                                         {kCustomHeightMillimetresLabel, 0},
                                         {0, 0}};
const GControlEntry kUnitsControls[] = {{kCustomUnitsButton, 0}, {0, 0}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name and its button

GCustomSizeNameWrapper::GCustomSizeNameWrapper(GUIContext* context)
    : GWrapper(new GCustomPaperSizeFeature(context), kNameControls) {}

// The state and the button's text change together here, so OnButton acts on what the user reads.
// Setting state_ directly would separate them.
void GCustomSizeNameWrapper::SetButtonState(uint16_t state) {
  state_ = state;
  SetControlText(GetWindow(), kCustomActionButton, ResourceString(state));
  // Enter saves or renames; once the size is saved it closes the dialog.
  SendMessageW(GetWindow(), DM_SETDEFID, state == kCustomStateDelete ? kCustomCloseButton : kCustomActionButton, 0);
}

void GCustomSizeNameWrapper::FillList() {
  // Emptying the list empties the name field too: what the user typed stays.
  RWCString typed;
  const int hadText = list_.GetEditText(typed);
  list_.ResetContent();
  // The id travels as the entry's data, which is how a size is later selected and read back
  // without comparing names.
  Feature()->EnumerateSaved([this](const RWCString& name, int16_t id) { list_.AddStringWithData(Wide(name), id); });
  if (hadText) list_.SetText(Wide(typed));
}

// A failed read counts as an empty field, so OnButton names the size with the placeholder rather
// than with nothing.
RWCString GCustomSizeNameWrapper::FieldName() {
  RWCString text;
  if (!list_.GetEditText(text) || text.isNull()) return ResourceStringAnsi(kUntitledString);
  return text;
}

// Writes the field and the feature together, so that the name shown and the name a save would use
// agree.
void GCustomSizeNameWrapper::SetUntitled() {
  RWCString untitled = ResourceStringAnsi(kUntitledString);
  list_.SetText(Wide(untitled));
  Feature()->SetName(untitled);
}

void GCustomSizeNameWrapper::InitControls() {
  // The helper must be bound to the control before FillList uses it.
  list_.Set(GetWindow(), kCustomNameControl);
  FillList();
  int16_t code = Feature()->GetValue();
  // Code 16386 lies within 16384 to 17383, so the dialog opens on that saved size with the button
  // at Delete. If no saved size has the code, the next Update moves the button to Save. A standard
  // paper code opens the dialog untitled and ready to save.
  if (IsCustomSizeCode(code)) {
    SetButtonState(kCustomStateDelete);
    list_.SelectByData(code);
    Feature()->LoadEditedSize(code);
    return;
  }
  SetUntitled();
  SetButtonState(kCustomStateSave);
}

namespace {

// The paper size settings that name a custom size: when the size is replaced under the same or
// a new name they name the replacement, rather than falling back to the default paper.
const int32_t kNamingKeys[] = {keys::document::kPaperCode, keys::document::kFitPaperCode};

// names[i] belongs to kNamingKeys[i]. All false is the state for "nothing replaced", with which
// PointAt writes nothing.
struct Naming {
  bool names[2] = {false, false};
};

// Call this before DeleteSaved: deletion moves these settings to the default paper, and afterwards
// nothing tells which of them named the size. A missing setting names no size.
Naming SettingsNaming(GCustomPaperSizeFeature& feature, const GCustomMediaSize* size) {
  Naming naming;
  if (!size) return naming;
  GAttributeCursor settings = feature.GetContext()->GetSettingsCursor();
  for (int i = 0; i < 2; ++i) {
    int16_t code = 0;
    naming.names[i] = settings.GetValue(kNamingKeys[i], &code) && code == size->GetId();
  }
  return naming;
}

// Only the settings flagged earlier are written, so a paper the user chose independently of the
// replaced size stays.
void PointAt(GCustomPaperSizeFeature& feature, const Naming& naming, int16_t id) {
  GAttributeCursor settings = feature.GetContext()->GetSettingsCursor();
  for (int i = 0; i < 2; ++i) {
    if (naming.names[i]) settings.SetValue(kNamingKeys[i], id);
  }
}

}  // namespace

// Replaces a size of the same name by deleting it and saving anew. False means that the user
// declined or that the form could not be written; RenameAction relies on this to know whether
// there is a new id.
bool GCustomSizeNameWrapper::SaveAction() {
  GCustomPaperSizeFeature* feature = Feature();
  Naming naming;
  if (const GCustomMediaSize* existing = feature->FindByName(feature->GetName())) {
    // Declining leaves the saved size untouched and puts the focus on the name, ready for another
    // one.
    if (Ask(GetWindow(), kNameExistsQuestion, kCustomPaperProblem, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      SetFocus(GetDlgItem(GetWindow(), kCustomNameControl));
      return false;
    }
    // The list owns the existing size, so its id is compared now; the pointer must not be used
    // once DeleteSaved has run.
    naming = SettingsNaming(*feature, existing);
    feature->DeleteSaved();
  }
  if (!feature->Save()) {
    Ask(GetWindow(), kTooManyCustomSizes, kCustomPaperProblem, MB_OK | MB_ICONSTOP);
    return false;
  }
  // The id is read after Save because a code follows the form's position in the printer's list, so
  // the replacement may get a different one.
  PointAt(*feature, naming, feature->GetId());
  SetButtonState(kCustomStateDelete);
  return true;
}

// A rename is a delete under the old name followed by a save under the new one. A new name that is
// already taken is refused before anything changes.
void GCustomSizeNameWrapper::RenameAction() {
  GCustomPaperSizeFeature* feature = Feature();
  RWCString newName = feature->GetName();
  if (feature->FindByName(newName)) {
    Ask(GetWindow(), kNameExistsNotice, kCustomPaperProblem, MB_OK | MB_ICONSTOP);
    return;
  }
  // DeleteSaved goes by the edited size's name, so the old name is put back for the deletion and
  // the new one set again before saving.
  feature->SetName(oldName_);
  Naming naming = SettingsNaming(*feature, feature->FindByName(oldName_));
  if (feature->FindByName(oldName_)) feature->DeleteSaved();
  feature->SetName(newName);
  // SaveAction finds no size of the new name and so redirects no settings itself. If paper code
  // 16385 named the old size and the new form gets 16387, this call writes 16387.
  if (SaveAction()) PointAt(*feature, naming, feature->GetId());
}

// The button is not changed here: the next Update finds the edited size no longer saved and
// returns to Save with an untitled name.
void GCustomSizeNameWrapper::DeleteAction() {
  if (Ask(GetWindow(), kDeleteQuestion, kWarningCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  Feature()->DeleteSaved();
  FillList();
}

// Delete skips the code page check, as it stores no name.
void GCustomSizeNameWrapper::OnButton() {
  // The size is kept under its name in the settings, which hold the code page's text: a name
  // the page cannot hold would be saved, listed and sent as '?'.
  if (state_ != kCustomStateDelete && !FitsCodePage(FieldText(GetWindow()))) {
    RefuseBeyondCodePage(GetWindow());
    SetFocus(GetDlgItem(GetWindow(), kCustomNameControl));
    return;
  }
  // Comes before the switch because the actions look up, save and delete by the feature's name,
  // not by the field.
  Feature()->SetName(FieldName());
  switch (state_) {
    case kCustomStateSave:
      SaveAction();
      return;
    case kCustomStateRename:
      RenameAction();
      return;
    case kCustomStateDelete:
      DeleteAction();
      return;
    default:
      return;
  }
}

int GCustomSizeNameWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const WORD control = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (control == kCustomNameControl) {
    switch (code) {
      case CBN_SELCHANGE: {
        LRESULT id = list_.GetSelectedData();
        // A negative value means that no entry is selected, so there is no id to load.
        if (id < 0) return 0;
        SetButtonState(kCustomStateDelete);
        Feature()->LoadEditedSize(static_cast<int16_t>(id));
        return 1;
      }
      case CBN_EDITCHANGE:
        // Only the first edit after a saved size was shown counts. The feature still holds the
        // saved name then, and later keystrokes find the state at Rename and leave oldName_ alone.
        if (state_ != kCustomStateDelete) return 0;
        oldName_ = Feature()->GetName();
        SetButtonState(kCustomStateRename);
        return 1;
      // Clicking the button moves the focus first, so the feature usually has the typed name
      // before OnButton runs; for a rename, oldName_ is then what still holds the saved one.
      case CBN_KILLFOCUS: {
        RWCString text;
        if (!list_.GetEditText(text) || text.isNull()) {
          SetUntitled();
          return 1;
        }
        Feature()->SetName(text);
        return 1;
      }
      default:
        return 0;
    }
  }
  if (code != BN_CLICKED) return 0;
  if (control == kCustomActionButton) {
    OnButton();
    return 1;
  }
  // Close chooses the size as the document's paper only while the button is at Delete, that is,
  // when the size is saved. In the other states the paper code stays as it was.
  if (control == kCustomCloseButton && state_ == kCustomStateDelete) {
    LRESULT id = list_.GetSelectedData();
    if (id >= 0)
      Feature()->GetContext()->GetSettingsCursor().SetValue(keys::document::kPaperCode, static_cast<int16_t>(id));
    return 1;
  }
  return 0;
}

void GCustomSizeNameWrapper::Update(int force) {
  GCustomPaperSizeFeature* feature = Feature();
  // The list may have been changed through another feature, so it is refilled before any entry is
  // selected below.
  if (force || feature->GetContext()->GetSettingsCursor().IsChanged(keys::settings::kCustomSizes)) FillList();
  const int saved = feature->IsSaved();
  // Changing a measure of a saved size begins a new size instead of altering the saved one: with
  // 400 by 600 saved, a width of 410 makes IsSaved false, and the button returns to Save with an
  // untitled name.
  if (!saved && state_ == kCustomStateDelete) {
    SetButtonState(kCustomStateSave);
    SetUntitled();
  }
  // Once the old size is gone there is nothing to rename, but the typed name can still be saved.
  if (state_ == kCustomStateRename && !feature->FindByName(oldName_)) SetButtonState(kCustomStateSave);
  // Selecting an entry puts its name into the field: only a new selection may, or a name being
  // typed for a rename would be lost.
  if (saved && list_.GetSelectedData() != feature->GetId()) list_.SelectByData(feature->GetId());
}

// ---------------------------------------------------------------------------------------------
// Width and height

GCustomDimensionWrapper::GCustomDimensionWrapper(GUIContext* context, const Controls& controls, bool height)
    : GWrapper(new GCustomPaperSizeFeature(context), height ? kHeightControls : kWidthControls),
      controls_(controls),
      height_(height) {}

std::optional<uint32_t> GCustomDimensionWrapper::ParseValue(const RWCString& text, int32_t unit,
                                                            char decimalSeparator) {
  std::string field = text.std().substr(0, kMaxFieldCharacters);
  size_t start = field.find_first_not_of(" \t");
  // The minus sign is tested by hand because strtoul accepts one and wraps the result to a large
  // positive number.
  if (start == std::string::npos || field[start] == '-') return std::nullopt;
  if (unit == kUnitsMillimetres) {
    char* end = nullptr;
    errno = 0;
    // Whole millimetres only: "210.5" stops at the point and gives 210000.
    unsigned long millimetres = std::strtoul(field.c_str() + start, &end, 10);
    if (end == field.c_str() + start) return std::nullopt;
    // A number too large for the field saturates; the limits bring it down.
    if (errno == ERANGE || millimetres > UINT32_MAX / 1000) return UINT32_MAX;
    return static_cast<uint32_t>(millimetres * 1000);
  }
  size_t separator = field.find(decimalSeparator);
  // sscanf reads '.' in the default C locale. With ',' as separator, "8,27" becomes 8.27, then
  // 827.5 after rounding is added, and is cut to 827.
  if (separator != std::string::npos) field[separator] = '.';
  float inches = 0;
  // "%f" also accepts "nan", which has no integer value. "inf" passes here and saturates below.
  if (std::sscanf(field.c_str(), "%f", &inches) != 1 || std::isnan(inches) || inches < 0) return std::nullopt;
  double hundredths = double(inches) * 100.0 + 0.5;
  // Must precede the cast, since converting a double beyond the integer's range is undefined.
  if (hundredths >= double(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(hundredths);
}

RWCString GCustomDimensionWrapper::FormatValue(uint32_t value, int32_t unit, char decimalSeparator) {
  char text[32];
  if (unit == kUnitsMillimetres) {
    // Rounds to the nearest millimetre: 215900 shows as 216. The sum is made in 64 bits so that
    // values near the 32-bit top do not wrap.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>((uint64_t(value) + 500) / 1000));
  } else {
    const char separator[2] = {decimalSeparator, '\0'};
    // Two digits are kept after the separator, so 1105 reads "11.05" and not "11.5".
    std::snprintf(text, sizeof text, "%lu%s%02lu", static_cast<unsigned long>(value / 100), separator,
                  static_cast<unsigned long>(value % 100));
  }
  return RWCString(text);
}

uint32_t GCustomDimensionWrapper::Value() { return height_ ? Feature()->GetHeight() : Feature()->GetWidth(); }

void GCustomDimensionWrapper::Write(uint64_t value) {
  GCustomPaperSizeFeature* feature = Feature();
  uint64_t low = height_ ? feature->GetMinHeight() : feature->GetMinWidth();
  uint64_t high = height_ ? feature->GetMaxHeight() : feature->GetMaxWidth();
  if (value < low) value = low;
  // A printer without a largest medium sets no upper limit.
  if (high != 0 && value > high) value = high;
  // Without an upper limit, a spin from the top of the 32-bit range would otherwise wrap in the
  // casts below.
  if (value > UINT32_MAX) value = UINT32_MAX;
  if (height_) {
    feature->SetHeight(static_cast<uint32_t>(value));
  } else {
    feature->SetWidth(static_cast<uint32_t>(value));
  }
}

// The buffer starts zeroed, so a field that cannot be read parses as empty text and gives no
// value.
std::optional<uint32_t> GCustomDimensionWrapper::ParseField() {
  char16_t text[kMaxFieldCharacters + 1] = {0};
  GetDlgItemTextW(GetWindow(), controls_.edit, text, INT(kMaxFieldCharacters + 1));
  RWCString narrow;
  WideToNarrow(text, narrow);
  return ParseValue(narrow, Feature()->GetUnits(), LocaleDecimalSeparator());
}

// Text without a usable number is dropped: the size keeps its last measure, and the next Display
// puts that back in the field.
void GCustomDimensionWrapper::Store() {
  std::optional<uint32_t> value = ParseField();
  if (value) Write(*value);
}

void GCustomDimensionWrapper::Spin(int delta) {
  // Takes in what was typed but not yet stored, so the step starts from the number on screen.
  Store();
  const bool inches = Feature()->GetUnits() == kUnitsInches;
  const int64_t step = inches ? kInchStep : kMillimetreStep;
  int64_t value = int64_t(Value()) + (delta > 0 ? step : -step);
  // Lands on full tenths of an inch: 853 goes up to 860 and down to 840. Millimetres step without
  // this.
  if (inches) value -= value % int64_t(kInchStep);
  // A negative result becomes 0 before the unsigned cast, and Write then raises it to the minimum.
  Write(value < 0 ? 0 : uint64_t(value));
  Display();
}

void GCustomDimensionWrapper::Display() {
  const int32_t unit = Feature()->GetUnits();
  RWCString text = FormatValue(Value(), unit, LocaleDecimalSeparator());
  SetControlText(GetWindow(), controls_.edit, Wide(text));
  const bool inches = unit == kUnitsInches;
  if (HWND label = GetDlgItem(GetWindow(), controls_.inchesLabel)) ShowWindow(label, inches ? SW_SHOW : SW_HIDE);
  if (HWND label = GetDlgItem(GetWindow(), controls_.millimetresLabel)) ShowWindow(label, inches ? SW_HIDE : SW_SHOW);
}

void GCustomDimensionWrapper::InitControls() {
  // Only the direction of each arrow click counts.
  SendDlgItemMessageW(GetWindow(), controls_.upDown, UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

// Redraws whether forced or not, because another wrapper may have changed the unit or the size.
void GCustomDimensionWrapper::Update(int) { Display(); }

void GCustomDimensionWrapper::UpdateState() { SetState(Feature()->GetState()); }

int GCustomDimensionWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != controls_.edit) return 0;
      if (HIWORD(wParam) == EN_SETFOCUS) {
        SendDlgItemMessageW(GetWindow(), controls_.edit, EM_SETSEL, 0, -1);
        return 0;
      }
      if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
      // Storing waits until the field is left, so a half-typed number is not clamped to the
      // minimum.
      Store();
      return 1;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMUPDOWN*>(lParam);
      // The notification code and control id are tested before iDelta is read, as other
      // notifications carry other structures behind the same pointer.
      if (!notice || notice->hdr.code != UDN_DELTAPOS || INT(notice->hdr.idFrom) != controls_.upDown) return 0;
      if (notice->iDelta == 0) return 0;
      Spin(notice->iDelta);
      return 1;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // A start of -1 removes the selection in the edit.
      SendDlgItemMessageW(GetWindow(), controls_.edit, EM_SETSEL, WPARAM(-1), 0);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Units

GCustomSizeUnitsWrapper::GCustomSizeUnitsWrapper(GUIContext* context)
    : GWrapper(new GCustomPaperSizeFeature(context), kUnitsControls) {}

void GCustomSizeUnitsWrapper::Update(int) {
  // The button offers the other unit, not the current one.
  const bool millimetres = Feature()->GetUnits() == kUnitsMillimetres;
  SetControlText(GetWindow(), kCustomUnitsButton,
                 ResourceString(millimetres ? kUseInchesString : kUseMillimetresString));
}

int GCustomSizeUnitsWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != kCustomUnitsButton || HIWORD(wParam) != BN_CLICKED) return 0;
  GCustomPaperSizeFeature* feature = Feature();
  // SetUnits converts the size and the limits together, so clamping goes on comparing like with
  // like.
  feature->SetUnits(feature->GetUnits() == kUnitsMillimetres ? kUnitsInches : kUnitsMillimetres);
  return 1;
}
