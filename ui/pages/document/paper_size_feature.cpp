// The paper size list, its description and the oversize-paper rules of the Paper tab.
#include "ui/pages/document/paper_size_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/devices/device_help.h"
#include "os/win32/resources.h"
#include "ui/pages/document/custom_size_wrappers.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Stands in for a resolution that is missing, zero or negative.
constexpr int16_t kDefaultResolution = 600;
constexpr int16_t kLetterCode = 1;
constexpr int16_t kA4Code = 23;
constexpr int16_t kTabloidCode = 21;
constexpr int16_t kA3Code = 22;
constexpr int16_t kB4Code = 39;
constexpr int16_t k8KCode = 44;
constexpr int16_t k16KCode = 43;

constexpr UINT kOversizeQuestion = 11014;
constexpr UINT kForYourInformation = 11909;
constexpr UINT kByText = 11020;
constexpr UINT kMillimetresText = 11021;
constexpr UINT kInchesText = 11022;

// The fallback is returned for a missing setting even if the failed read has touched the local.
int16_t ReadValue(GUIContext* context, int32_t key, int16_t fallback) {
  GAttributeCursor settings = context->GetSettingsCursor();
  int16_t value = fallback;
  if (!settings.GetValue(key, &value)) return fallback;
  return value;
}

// The smaller of the two resolutions of the resolution item.
uint16_t SmallerResolution(GUIContext* context) {
  // A resolution of 1200 by 600 gives 600. Missing settings or a missing item lead to the default,
  // so the media lookups get a positive resolution.
  GAttributeComposite* settings = context->GetSettings();
  MPersistentObject* item = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  int16_t x = deviceutil::ValueOf(item, keys::resolution::kX, kDefaultResolution);
  int16_t y = deviceutil::ValueOf(item, keys::resolution::kY, kDefaultResolution);
  int16_t smaller = std::min(x, y);
  return static_cast<uint16_t>(smaller > 0 ? smaller : kDefaultResolution);
}

struct PaperDots {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t resolutionX = 0;
  uint16_t resolutionY = 0;
};

// The medium's paper size, read at once: the medium of a custom size is replaced by the next
// lookup.
bool LookUpPaper(GUIContext* context, int16_t code, int32_t angle, uint16_t resolution, PaperDots& paper) {
  GMedia* media = context->GetCapabilitiesCursor().FindMedia(code, angle, resolution);
  if (!media) return false;
  paper.width = media->GetPaperSize().x;
  paper.height = media->GetPaperSize().y;
  paper.resolutionX = media->GetResolutionX();
  paper.resolutionY = media->GetResolutionY();
  return true;
}

// "%1.2lf" without trailing zeros and then without a trailing point.
std::string InchesText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2lf", value);
  std::string out(text);
  // Only digits after a point may be stripped: without this test a plain "100" would shrink to
  // "1". With it, 8.50 becomes "8.5", and 11.00 first "11." and then "11".
  if (out.find('.') == std::string::npos) return out;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// Rounded to whole millimetres: 8.5 inches are 215.9 and read "216", 11 inches are 279.4 and read
// "279".
std::string MillimetresText(double inches) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.0lf", inches * 25.4);
  return text;
}

std::u16string WithSeparator(const std::string& number, char separator) {
  std::u16string out;
  for (char c : number) {
    char shown = c == '.' ? separator : c;
    // The cast through unsigned char keeps a separator above 127 from being sign-extended into a
    // wrong UTF-16 unit. Digits pass unchanged, so "8.5" with a comma becomes "8,5".
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(shown)));
  }
  return out;
}

std::u16string StringOf(UINT id) {
  RWWString text;
  LoadResourceString(id, text);
  return text.std();
}

}  // namespace

// The size controls belong to page 0 of the selector and are hidden on the others.
int16_t GPaperSizeFeature::GetState() {
  return GetUIStateValue(UIStateKey(kUIStatePageSelector)) != 0 ? kControlHidden : kControlShown;
}

int GPaperSizeFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // Besides the paper itself, the orientation and the units alter the description, and the first
  // page's setting alters what the page selector offers.
  for (int32_t key : {keys::document::kPaperCode, keys::document::kOrientation, keys::pages::kSizeUnits,
                      keys::job::kOwnFirstPageSource}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

int GPaperSizeFeature::IsOutOfRange(int16_t code) {
  GUIContext* context = GetContext();
  // Code 0 asks about the paper now in the settings. SetValue relies on this to learn where it is
  // coming from.
  if (code == 0) code = GetValue();
  int32_t angle = ReadValue(context, keys::document::kOrientation, 0);
  uint16_t resolution = SmallerResolution(context);
  // All three papers are looked up at the same angle and resolution, so their dots compare
  // directly. One side beyond a limit is enough, a size equal to the limit is within it, and a
  // limit without a medium is not applied.
  PaperDots paper, largest, smallest;
  // Decided for codes the printer has no medium for: they count as within the limits, so that
  // nothing is forced for a paper nobody can measure.
  if (!LookUpPaper(context, code, angle, resolution, paper)) return 0;
  if (LookUpPaper(context, kLargestLimitCode, angle, resolution, largest) &&
      (paper.width > largest.width || paper.height > largest.height))
    return 1;
  if (LookUpPaper(context, kSmallestLimitCode, angle, resolution, smallest) &&
      (paper.width < smallest.width || paper.height < smallest.height))
    return 1;
  return 0;
}

// Expects a code already passed through MapCustomSizeToCode; a form's own code for one of these
// sizes would fall to the default paper.
int16_t GPaperSizeFeature::PrintOnSizeFor(int16_t mappedCode) {
  switch (mappedCode) {
    case kTabloidCode:
      return kLetterCode;
    case kA3Code:
    case kB4Code:
      return kA4Code;
    case k8KCode: {
      // A result of 0 means no custom size stands for the code, and the plain code is used
      // instead.
      int16_t sixteenK = MapCodeToCustomSize(GetContext(), k16KCode);
      return sixteenK ? sixteenK : k16KCode;
    }
    default:
      return GetContext()->GetDefaultPaper();
  }
}

int GPaperSizeFeature::SetValue(int16_t code) {
  GUIContext* context = GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  // Choosing the current paper counts as accepted but writes nothing, so it does not clear the
  // booklet setting either.
  if (code == GetValue()) return 1;
  const int out = IsOutOfRange(code);
  // Zero means no paper to print on is remembered yet. If the settings arrived with an oversize
  // paper, nothing was saved on the way in, and the first paper within the limits fills the gap
  // before it is written back below.
  if (printOnSize_ == 0 && !out) printOnSize_ = code;
  if (out) {
    int16_t pages = ReadValue(context, keys::document::kPagesPerSheet, 1);
    int16_t scale = ReadValue(context, keys::document::kScalePercent, 100);
    int16_t trueTypeBitmaps = ReadValue(context, keys::document::kTrueTypeAsBitmaps, 0);
    int16_t booklet = ReadValue(context, keys::document::kBooklet, 0);
    bool bitmapsScale = false;
    if (trueTypeBitmaps) {
      MPersistentObject* capabilities = context->GetCapabilities();
      MPersistentObject* item = capabilities ? capabilities->FindByKey(keys::printer::kCapabilitySets) : nullptr;
      const auto* bits = item ? DynCast<GCapabilities>(item->FindByKey(keys::printer::kPageCapabilities)) : nullptr;
      // Without the capability item the bit counts as clear, and TrueType as bitmaps then
      // conflicts with scaling.
      bitmapsScale = bits && bits->TestBit(0);
    }
    // The paper code in the settings is still the old one. The print-on values are saved only when
    // leaving a paper within the limits; going from one oversize paper to another must not
    // overwrite them with the forced values.
    if (!IsOutOfRange(0)) {
      printOnSize_ = ReadValue(context, keys::document::kFitPaperCode, 0);
      printOnState_ = ReadValue(context, keys::document::kFitToSize, 0);
      printOnScale_ = ReadValue(context, keys::document::kScaleToFit, 0);
    }
    const bool bitmapsConflict = trueTypeBitmaps && !bitmapsScale;
    // The user is asked only when a setting would be lost. One page per sheet at 100 percent, with
    // no booklet and no conflict, goes through without a question.
    if (pages != 1 || scale != 100 || bitmapsConflict || booklet) {
      int answer = ShowMessageBox(context->GetUpdateWindow(), RWWString(StringOf(kOversizeQuestion)),
                                  RWWString(StringOf(kForYourInformation)), MB_OKCANCEL | MB_ICONEXCLAMATION);
      // Cancel leaves before the first write, so the old paper and its settings stay. The 0 tells
      // the caller that the paper was refused.
      if (answer != IDOK) return 0;
      if (pages != 1) settings.SetValue(keys::document::kPagesPerSheet, 1);
      if (scale != 100) settings.SetValue(keys::document::kScalePercent, 100);
      if (bitmapsConflict) settings.SetValue(keys::document::kTrueTypeAsBitmaps, 0);
      if (booklet) settings.SetValue(keys::document::kBooklet, 0);
    }
    // A paper that maps to 22 is set to print on 23, and one that maps to 21 on 1.
    settings.SetValue(keys::document::kFitToSize, 1);
    settings.SetValue(keys::document::kFitPaperCode, PrintOnSizeFor(MapCustomSizeToCode(context, code)));
    // The printer cannot feed the paper: the whole page goes on the paper it prints on, scaled
    // to fit, rather than its middle at full size.  The box stays the user's to clear.
    settings.SetValue(keys::document::kScaleToFit, 1);
  } else if (IsOutOfRange(0)) {
    // Coming back within the limits restores the three values saved on the way out, so the forced
    // scaling ends with the oversize paper.
    settings.SetValue(keys::document::kFitPaperCode, printOnSize_);
    settings.SetValue(keys::document::kFitToSize, printOnState_);
    settings.SetValue(keys::document::kScaleToFit, printOnScale_);
  }
  // Written after the branches above because IsOutOfRange(0) in them must still see the old paper.
  settings.SetValue(keys::document::kPaperCode, code);
  // Booklets are made for the paper they were chosen with.
  settings.SetValue(keys::document::kBooklet, 0);
  return 1;
}

int GPaperSizeFeature::Enumerate(int (*callback)(GResourceMapping*, int32_t, int16_t, const RWWString&, void*),
                                 void* user) {
  // The flag is the inverse of the option: only a large-paper setting of exactly 1 turns the check
  // off.
  int check = ReadValue(GetContext(), keys::options::kLargePaperScaling, 0) == 1 ? 0 : 1;
  return GetContext()->EnumUsableForms(callback, user, check);
}

// With forOutput 1 the text describes the paper that is printed on, otherwise the chosen one. It
// is empty when the size cannot be found.
RWWString GPaperSizeFeature::Describe(int forOutput) {
  GUIContext* context = GetContext();
  int16_t code = GetValue();
  int32_t angle = ReadValue(context, keys::document::kOrientation, 0);
  if (forOutput == 1) {
    // Fitting to a size wins over a booklet; the booklet's paper counts only when fitting is off.
    // A booklet also turns the sheet, so 0 or 180 becomes 90, and 90 or 270 becomes 0.
    if (ReadValue(context, keys::document::kFitToSize, 0) == 1) {
      code = ReadValue(context, keys::document::kFitPaperCode, code);
    } else if (ReadValue(context, keys::document::kBooklet, 0) != 0) {
      code = ReadValue(context, keys::pages::kBookletPaper, code);
      angle = angle == 0 || angle == 180 ? 90 : 0;
    }
  }
  PaperDots paper;
  // A medium with a zero resolution is refused here because both are divisors below.
  if (!LookUpPaper(context, code, angle, SmallerResolution(context), paper) || paper.resolutionX == 0 ||
      paper.resolutionY == 0)
    return RWWString();
  double width = double(paper.width) / paper.resolutionX;
  double height = double(paper.height) / paper.resolutionY;
  // The sides are sorted first, so the order depends on the angle alone and not on how the medium
  // lists them. 8.5 by 11 inches reads 8.5 first at 0 or 180 degrees and 11 first at 90 or 270.
  double first = std::min(width, height);
  double second = std::max(width, height);
  if (angle != 0 && angle != 180) std::swap(first, second);
  if (forOutput == 1) {
    MPersistentObject* settings = context->GetSettings();
    MPersistentObject* nup = settings ? settings->FindByKey(keys::document::kPagesPerSheetGroup) : nullptr;
    int16_t pages = deviceutil::ValueOf(nup, keys::document::kPagesPerSheet, 1);
    // Two or six pages per sheet swap the sides once more, so an upright job reads as a sheet
    // lying on its side.
    if (nup && (pages == 2 || pages == 6)) std::swap(first, second);
  }
  int16_t units = ReadValue(context, keys::pages::kSizeUnits, 0);
  // Units 1 and 2 are the user's choice of inches or millimetres; another value, such as the
  // missing setting's 0, follows the locale.
  bool inches = units == 1 || (units != 2 && LocaleMeasuresInInches());
  char separator = LocaleDecimalSeparator();
  std::u16string text = WithSeparator(inches ? InchesText(first) : MillimetresText(first), separator);
  text += StringOf(kByText);
  text += WithSeparator(inches ? InchesText(second) : MillimetresText(second), separator);
  text += StringOf(inches ? kInchesText : kMillimetresText);
  return RWWString(text);
}

namespace {
const GControlEntry kSizeControls[] = {{kSizeListControl, 0}, {kSizeDescriptionControl, 0}, {0, 0}};
}  // namespace

GPaperSizeWrapper::GPaperSizeWrapper(GUIContext* context)
    : GWrapper(new GPaperSizeFeature(context), kSizeControls),
      custom_(new GCustomPaperSizeFeature(context)),
      context_(context) {}

// The constructor makes the custom size feature, and this wrapper owns it.
GPaperSizeWrapper::~GPaperSizeWrapper() { delete custom_; }

GPaperSizeFeature* GPaperSizeWrapper::GetSizeFeature() const { return static_cast<GPaperSizeFeature*>(GetFeature()); }

// The user pointer is the wrapper that Fill passes in, which lets a static function reach the
// list.
int GPaperSizeWrapper::MediaNameCallback(GResourceMapping*, int32_t, int16_t code, const RWWString& name, void* user) {
  if (user) static_cast<GPaperSizeWrapper*>(user)->AddMedia(code, name);
  return 1;
}

void GPaperSizeWrapper::AddMedia(int16_t code, const RWWString& name) {
  GTraySizeSupport trays(context_);
  // The trays are asked about the mapped code, but the list keeps the form's own code, which is
  // what Store puts in the settings.
  if (!trays.IsPaperSizeAllowed(MapCustomSizeToCode(context_, code))) return;
  list_.AddStringWithData(name, code);
}

void GPaperSizeWrapper::Fill() {
  list_.ResetContent();
  GetSizeFeature()->Enumerate(&GPaperSizeWrapper::MediaNameCallback, this);
}

void GPaperSizeWrapper::Update(int force) {
  GPaperSizeFeature* feature = GetSizeFeature();
  // Read before the list is touched. The list is refilled only when forced or when the custom
  // sizes changed; a new orientation or unit needs just the selection and the description.
  const int customChanged = custom_->IsChanged();
  if (!force && !feature->IsChanged() && !customChanged) return;
  if (force || customChanged) Fill();
  // The old selection is cleared first, so a negative index afterwards means that the paper is not
  // in the list.
  list_.SetCurSel(-1);
  list_.SelectByData(feature->GetValue());
  if (list_.GetCurSel() < 0) {
    // The fallback goes through SetValue so that the print-on settings of an oversize paper are
    // restored along with the change.
    feature->SetValue(1);
    list_.SelectByData(feature->GetValue());
  }
  // Comes last because the fallback above may have changed the paper being described.
  SetControlText(GetWindow(), kSizeDescriptionControl, feature->Describe(0));
}

void GPaperSizeWrapper::Store() {
  LRESULT selected = list_.GetSelectedData();
  // Without a selection the code is 1, the same fallback as in Update.
  GetSizeFeature()->SetValue(selected < 0 ? int16_t(1) : static_cast<int16_t>(selected));
}

void GPaperSizeWrapper::UpdateState() { SetState(GetSizeFeature()->GetState()); }

void GPaperSizeWrapper::ToggleUnits() {
  GAttributeCursor settings = context_->GetSettingsCursor();
  int16_t units = 0;
  settings.GetValue(keys::pages::kSizeUnits, &units);
  // Without a stored choice the toggle starts from what the description shows now. Where the
  // locale measures in inches, 0 becomes 1 and is stored as 2, so the first click already changes
  // the text.
  if (units != 1 && units != 2) units = LocaleMeasuresInInches() ? 1 : 2;
  settings.SetValue(keys::pages::kSizeUnits, units == 1 ? 2 : 1);
}

namespace {

// The notification of a static with SS_NOTIFY when it is clicked.
constexpr WORD kStaticClicked = 0;

// The description is a static with SS_NOTIFY: a click on it tells the dialog, which hands the
// notification to this wrapper inside an update of the context.  Statics of the window layer
// do not notify by themselves, so the description's procedure is wrapped to.
LRESULT DescriptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The predecessor is kept in the window's own user data, so each description finds its own
  // without a table.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_USERDATA));
  if (message == WM_LBUTTONDOWN) {
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(window)), kStaticClicked),
                 reinterpret_cast<LPARAM>(window));
  }
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                  : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void GPaperSizeWrapper::InitControls() {
  list_.Set(GetWindow(), kSizeListControl);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  HWND description = GetDlgItem(GetWindow(), kSizeDescriptionControl);
  // On a second attach the current procedure would be DescriptionProc itself; stored as its own
  // predecessor it would call itself without end.
  if (!description || GetWindowLongW(description, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&DescriptionProc)) return;
  LONG_PTR previous = SetWindowLongW(description, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DescriptionProc));
  SetWindowLongW(description, GWL_USERDATA, previous);
}

int GPaperSizeWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND description = GetDlgItem(GetWindow(), kSizeDescriptionControl);
  // Read-only access stops the unit toggle and the hand cursor.
  const bool writable = (GetFeature()->GetAccess() & kUIAccessReadOnly) == 0;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kSizeDescriptionControl && HIWORD(wParam) == kStaticClicked) {
        if (!writable) return 0;
        ToggleUnits();
        return 1;
      }
      if (LOWORD(wParam) != kSizeListControl || HIWORD(wParam) != CBN_SELCHANGE) return 0;
      Store();
      return 1;
    case WM_SETCURSOR:
      // WM_SETCURSOR names the window under the pointer in wParam, so the hand appears over the
      // description alone. The 1 reports the cursor as set.
      if (!writable || reinterpret_cast<HWND>(wParam) != description) return 0;
      SetCursor(LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursorId)));
      return 1;
    case WM_LBUTTONDOWN: {
      // A click the dialog routes here by its point counts when it falls on the description.
      RECT box{};
      if (!writable || !description || !GetWindowRect(description, &box)) return 0;
      // The point is relative to the page and the rectangle is in screen coordinates, so the point
      // is converted before the test. The macros keep the sign of coordinates left of or above the
      // page. The right and bottom edges lie outside the rectangle.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(GetWindow(), &point);
      if (point.x < box.left || point.x >= box.right || point.y < box.top || point.y >= box.bottom) return 0;
      ToggleUnits();
      return 1;
    }
    default:
      return 0;
  }
}

namespace {
const GControlEntry kCustomButtonControls[] = {{kCustomSizeButtonControl, 0}, {0, 0}};
}  // namespace

GCustomSizeButtonWrapper::GCustomSizeButtonWrapper(GUIContext* context)
    : GWrapper(new GCustomPaperSizeFeature(context), kCustomButtonControls) {}

void GCustomSizeButtonWrapper::UpdateState() {
  // Only a shown button is turned into a disabled one, so a hidden button stays hidden whatever
  // the access level.
  int16_t state = Feature()->GetState();
  if (state == kControlShown && Feature()->GetUIStateValue(UIStateKey(kUIStateAccessLevel)) != kLevelNone)
    state = kControlDisabled;
  SetState(state);
}

int GCustomSizeButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != kCustomSizeButtonControl || HIWORD(wParam) != BN_CLICKED) return 0;
  GCustomPaperSizeFeature* feature = Feature();
  GUIContext* context = feature->GetContext();
  // The current paper is loaded as the edited size before the dialog's wrappers are made and the
  // dialog opens.
  feature->LoadEditedSize(feature->GetValue());
  // Saves and deletes reach the forms database at once: there is nothing to roll back.
  GModalDialog dialog(context, kCustomSizeDialogId, kCustomSizeDialogHelpId);
  dialog.AddWrapper(new GCustomSizeNameWrapper(context));
  dialog.AddWrapper(new GCustomWidthWrapper(context));
  dialog.AddWrapper(new GCustomHeightWrapper(context));
  dialog.AddWrapper(new GCustomSizeUnitsWrapper(context));
  // The dialog's result is not looked at: the click counts as handled with 1 however it was
  // closed.
  dialog.DoModal(GetWindow(), 0);
  return 1;
}
