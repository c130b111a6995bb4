// The logo button wrapper.
#include "ui/pages/framework/logo_button.h"

#include "ui/pages/document/about_feature.h"
#include "ui/pages/framework/ui_resources.h"

namespace {

// The logo has no help topic.
constexpr GControlEntry kLogoControls[] = {{kLogoButtonId, -1}, {0, 0}};

}  // namespace

GLogoButtonWrapper::GLogoButtonWrapper(GFeature* feature) : GWrapper(feature, kLogoControls) {}

int GLogoButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != kLogoButtonId) return 0;
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item != nullptr && item->itemAction == ODA_DRAWENTIRE) {
      DrawControlBitmap(item->hwndItem, kLogoBitmapId, kLogoMaskId, kAlignVerticalCentre, kDrawTransparent);
    }
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  if (auto* about = dynamic_cast<GAboutFeature*>(GetFeature())) {
    about->ShowAbout(GetWindow(), kAboutDialogId);
    return 0;
  }
  // A logo made with another feature still opens the box, on that feature's context.
  GAboutFeature about(GetFeature() != nullptr ? GetFeature()->GetContext() : nullptr);
  about.ShowAbout(GetWindow(), kAboutDialogId);
  return 0;
}
