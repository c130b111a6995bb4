// The logo button wrapper.
#include "ui/pages/framework/logobutton.h"

#include "ui/pages/framework/uiresources.h"

namespace {

// The logo has no help topic.
constexpr GControlEntry kLogoControls[] = {{kLogoButtonId, -1}, {0, 0}};

// One opener serves every logo button in the program, and while it is null a click does nothing.
GAboutBoxOpener aboutBoxOpener = nullptr;

}  // namespace

GLogoButtonWrapper::GLogoButtonWrapper(GFeature* feature) : GWrapper(feature, kLogoControls) {}

void GLogoButtonWrapper::SetAboutBoxOpener(GAboutBoxOpener opener) { aboutBoxOpener = opener; }

int GLogoButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both messages carry the control's id in the low word of wParam, so one test covers drawing and
  // clicking.
  if (LOWORD(wParam) != kLogoButtonId) return 0;
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Focus and selection changes also send WM_DRAWITEM; they leave the picture as it is.
    if (item != nullptr && item->itemAction == ODA_DRAWENTIRE) {
      DrawControlBitmap(item->hwndItem, kLogoBitmapId, kLogoMaskId, kAlignVerticalCentre, kDrawTransparent);
    }
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == 0 && aboutBoxOpener != nullptr) {
    aboutBoxOpener(GetWindow(), GetFeature());
  }
  return 0;
}
