// The orientation feature and its radio buttons.
#include "ui/pages/document/orientation.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/framework/ui_context.h"

namespace {

constexpr int16_t kDuplexFirstEdge = 1;
constexpr int16_t kDuplexSecondEdge = 2;

constexpr int kPortraitButton = 0;
constexpr int kLandscapeButton = 1;
constexpr int kRotatedBox = 2;

bool IsUpright(int32_t angle) { return angle == kPortrait || angle == kRotatedPortrait; }

}  // namespace

// The mode is read once into a local and both tests look at that copy, so a 1 just written as 2 is
// not turned back by the second test. A job without a duplex setting is left without one.
void GOrientationFeature::FlipDuplexMode() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t mode = 0;
  if (!settings.GetValue(keys::document::kDuplex, &mode)) return;
  if (mode == kDuplexFirstEdge) settings.SetValue(keys::document::kDuplex, kDuplexSecondEdge);
  if (mode == kDuplexSecondEdge) settings.SetValue(keys::document::kDuplex, kDuplexFirstEdge);
}

// A missing paper code leaves 0 for the lookup. The medium is only tested for null, so no pointer
// outlives the call.
int GOrientationFeature::IsAvailableAt(int32_t angle) {
  GUIContext* context = GetContext();
  int16_t paper = 0;
  context->GetSettingsCursor().GetValue(keys::document::kPaperCode, &paper);
  uint16_t resolution = uint16_t(context->GetDefaultResolution());
  return context->GetCapabilitiesCursor().FindMedia(paper, angle, resolution) != nullptr ? 1 : 0;
}

void GOrientationWrapper::Check(int landscape, int rotated) {
  CheckRadioButton(GetWindow(), GetControlId(kPortraitButton), GetControlId(kLandscapeButton),
                   GetControlId(landscape ? kLandscapeButton : kPortraitButton));
  CheckDlgButton(GetWindow(), GetControlId(kRotatedBox), rotated ? BST_CHECKED : BST_UNCHECKED);
}

void GOrientationWrapper::Update(int force) {
  if (!force && !orientation_->IsChanged()) return;
  int16_t angle = orientation_->GetValue();
  // A medium at 180 degrees means "Rotated" works with both buttons: 270, for example, shows
  // Landscape with the box ticked. Without one the box is disabled for Portrait and serves
  // Landscape alone.
  if (orientation_->IsAvailableAt(kRotatedPortrait)) {
    Check(!IsUpright(angle), angle == kRotatedPortrait || angle == kRotatedLandscape);
    // A paper that turns in both classes lets "Rotated" be ticked again after a paper that
    // did not.
    EnableControl(kRotatedBox, 1);
    return;
  }
  if (angle == kPortrait) {
    Check(0, 0);
    EnableControl(kRotatedBox, 0);
    return;
  }
  Check(1, angle == kRotatedLandscape);
  EnableControl(kRotatedBox, 1);
}

void GOrientationWrapper::Store() {
  HWND page = GetWindow();
  int rotated = IsDlgButtonChecked(page, GetControlId(kRotatedBox)) == BST_CHECKED;
  // Portrait at 0 stands when no button is checked, and when Portrait is checked for a paper
  // without a medium at 180, whatever the box says.
  int16_t angle = kPortrait;
  if (IsDlgButtonChecked(page, GetControlId(kLandscapeButton)) == BST_CHECKED) {
    angle = rotated ? kRotatedLandscape : kLandscape;
  } else if (IsDlgButtonChecked(page, GetControlId(kPortraitButton)) == BST_CHECKED &&
             orientation_->IsAvailableAt(kRotatedPortrait)) {
    angle = rotated ? kRotatedPortrait : kPortrait;
  }
  // The old angle has to be read before SetValue replaces it. Going from 0 to 90 flips the duplex
  // edge; going from 90 to 270 stays landscape and leaves it alone.
  int16_t before = orientation_->GetValue();
  if (!orientation_->SetValue(angle)) return;
  if (IsUpright(before) != IsUpright(angle)) orientation_->FlipDuplexMode();
}

void GOrientationWrapper::UpdateState() { SetState(orientation_->GetState()); }
