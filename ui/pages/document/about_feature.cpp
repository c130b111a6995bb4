// The About box: its extension lines, version and product lines, its dialog procedure and
// the Basics tab's button that opens it.
#include "ui/pages/document/about_feature.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/display_string.h"
#include "engine/devices/device_help.h"
#include "engine/services/string_convert.h"
#include "os/win32/resources.h"
#include "ui/core/display_string_loader.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

#include <string>

namespace {

constexpr char16_t kExtensionsOnSuffix[] = u" (Ostrel 2.0)";
constexpr char16_t kBuildPrefix[] = u"- Bld. ";

// Reads one attribute of an extension as text. The outcome of GetString is not checked, so callers
// judge by whether the text is empty.
RWCString TextOf(MPersistentObject* extension, GUIContext* context, int32_t key) {
  RWCString text;
  GAttributeCursor(extension, context, 1).GetString(key, &text);
  return text;
}

// Cut so that the line and its ending fit the line length; a surrogate pair stays whole.
RWWString Shortened(const RWCString& line) {
  // The cut is made after widening, so the limit counts UTF-16 units and not bytes of the narrow
  // text.
  RWWString wide;
  NarrowToWide(line, wide);
  std::u16string& text = wide.std();
  // A text of exactly kExtensionLineLength units is already too long: one unit is kept back for
  // the ending.
  if (text.size() < kExtensionLineLength) return wide;
  size_t keep = kExtensionLineLength - 1;
  // If the last unit kept is a high surrogate, its partner falls beyond the cut, so it is dropped
  // too and the line ends up two units under the limit.
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  return wide;
}

void CentreOnParent(HWND window) {
  // A box owned by a page has no parent of its own: it is centred on its owner.
  HWND parent = GetParent(window);
  if (parent == nullptr) parent = GetWindow(window, GW_OWNER);
  if (parent == nullptr) return;
  RECT outer{}, box{};
  if (!GetWindowRect(parent, &outer) || !GetWindowRect(window, &box)) return;
  LONG width = box.right - box.left;
  LONG height = box.bottom - box.top;
  // Half the spare width goes on each side: a parent from 100 to 900 and a box 300 wide give 100 +
  // (800 - 300) / 2 = 350. A box larger than its parent gets a negative offset and overhangs both
  // sides equally.
  LONG x = outer.left + ((outer.right - outer.left) - width) / 2;
  LONG y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  MoveWindow(window, x, y, width, height, FALSE);
}

}  // namespace

// Rebuilds lines_ from the installed extensions, five lines for each. Clearing first keeps lines
// left from an earlier call from appearing twice; without a context or an installed list, lines_
// stays empty.
void GAboutFeature::CollectExtensionLines() {
  lines_.clear();
  GUIContext* context = GetContext();
  if (context == nullptr) return;
  GAttributeCursor list = context->GetSettingsCursor();
  if (!list.EnterComposite(keys::extension::kInstalled)) return;
  deviceutil::ForEachChild(list.GetComposite(), [&](MPersistentObject* extension) {
    RWCString name = TextOf(extension, context, keys::extension::kIdentifier);
    // An extension without an identifier adds nothing, not even a separator.
    if (name.std().empty()) return true;
    RWCString version = TextOf(extension, context, keys::extension::kVersion);
    RWCString description = TextOf(extension, context, keys::extension::kName);
    RWCString support = TextOf(extension, context, keys::extension::kSupport);
    RWCString note = TextOf(extension, context, keys::extension::kNote);
    lines_.push_back(Shortened(RWCString(name.std() + "   " + version.std())));
    lines_.push_back(Shortened(RWCString("   " + description.std())));
    lines_.push_back(Shortened(RWCString("   Extension support: " + support.std())));
    lines_.push_back(Shortened(RWCString("   " + note.std())));
    lines_.push_back(Shortened(RWCString(std::string(kExtensionSeparatorLength, '-'))));
    return true;
  });
}

// Returns an empty text when the context or the attribute is missing, so the lines built from it
// simply lose that part.
RWWString GAboutFeature::CapabilityText(int32_t key) {
  GUIContext* context = GetContext();
  if (context == nullptr) return RWWString();
  auto* text =
      static_cast<GDisplayStringAttribute*>(context->GetCapabilitiesCursor().FindTyped(key, GDisplayStringAttributeId));
  if (text == nullptr) return RWWString();
  return GDisplayStringLoader(GetResourceModule()).GetText(text->GetDisplayString());
}

RWWString GAboutFeature::BuildVersionLine() {
  std::u16string build = ResourceString(kBuildStringId).std();
  std::u16string buildPart;
  if (build.empty() || build[0] != u'-') buildPart = kBuildPrefix + build;
  // Underscores stand for spaces in the build text: "12_a" becomes "- Bld. 12 a".
  for (char16_t& c : buildPart) {
    if (c == u'_') c = u' ';
  }
  std::u16string suffix = ResourceString(kVersionSuffixStringId).std();
  // Stays 0 without a context, so the extensions suffix is then left out; only the value 1 adds
  // it.
  int16_t extensionsOn = 0;
  if (GetContext() != nullptr)
    GetContext()->GetCapabilitiesCursor().GetValue(keys::printer::kExtensionsOn, &extensionsOn);
  if (extensionsOn == 1) suffix += kExtensionsOnSuffix;
  return RWWString(ResourceString(kVersionWordStringId).std() + ResourceString(kVersionNumberStringId).std() + u" " +
                   buildPart + suffix);
}

RWWString GAboutFeature::BuildProductLine() {
  return RWWString(CapabilityText(keys::ui::kProductName).std() + CapabilityText(keys::ui::kProductKind).std());
}

RWWString GAboutFeature::BuildCopyrightLine() {
  std::u16string line = CapabilityText(keys::ui::kProductCopyright).std();
  std::u16string more = ResourceString(kCopyrightSuffixStringId).std();
  if (!more.empty()) line += u" - " + more;
  return RWWString(line);
}

// The dialog is modal, so this object outlives the box that holds its pointer. The lines are
// collected anew on each call because InitDialog uses them up.
INT_PTR GAboutFeature::ShowAbout(HWND owner, UINT dialogId) {
  CollectExtensionLines();
  return DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(dialogId), owner, &GAboutFeature::AboutBoxProc,
                         reinterpret_cast<LPARAM>(this));
}

void GAboutFeature::InitDialog(HWND window) {
  SetDlgItemTextW(window, kAboutVersionLine, BuildVersionLine().data());
  SetDlgItemTextW(window, kAboutProductLine, BuildProductLine().data());
  SetDlgItemTextW(window, kAboutCopyrightLine, BuildCopyrightLine().data());
  // Moves the lines into the list box in order, leaving lines_ empty. A line is removed only after
  // the send returns, since the message carries a pointer to its text.
  while (!lines_.empty()) {
    SendDlgItemMessageW(window, kAboutExtensionList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines_.front().data()));
    lines_.pop_front();
  }
}

INT_PTR GAboutFeature::AboutBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Keeps the feature pointer passed by ShowAbout with the window.
      SetWindowLongW(window, DWL_USER, LONG_PTR(lParam));
      CentreOnParent(window);
      auto* feature = reinterpret_cast<GAboutFeature*>(lParam);
      if (feature != nullptr) {
        feature->InitDialog(window);
        return 1;
      }
      // Without a feature the lines that need none are still shown.
      GAboutFeature bare(nullptr);
      // With a null context the capability texts are empty and the version line comes from
      // resources alone. No extension lines were collected, so the list is disabled.
      bare.InitDialog(window);
      EnableWindow(GetDlgItem(window, kAboutExtensionList), FALSE);
      return 1;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HWND picture = GetDlgItem(window, kAboutPicture);
      // Only a request to draw the whole control paints the picture; focus and selection changes
      // do not.
      if (picture != nullptr && item != nullptr && item->itemAction == ODA_DRAWENTIRE) {
        DrawControlBitmap(picture, kAboutPictureBitmapId, kAboutPictureMaskId, kAlignCentre, kDrawTransparent);
      }
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The button's id becomes the result of ShowAbout. Escape also arrives here, as IDCANCEL.
        EndDialog(window, LOWORD(wParam));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// The base class gets the same feature; about_ keeps its full type so that ShowAbout can be called
// without a cast.
GAboutButtonWrapper::GAboutButtonWrapper(GAboutFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), about_(feature) {}

int GAboutButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // The first entry of the control table is the button. Its id is narrowed to 16 bits to match the
  // low word of wParam.
  if (message == WM_COMMAND && LOWORD(wParam) == uint16_t(GetControlId(0)) && HIWORD(wParam) == BN_CLICKED) {
    about_->ShowAbout(GetWindow(), kAboutDialogId);
  }
  return 0;
}

// The button takes its state from the feature.
void GAboutButtonWrapper::UpdateState() { SetState(about_->GetState()); }
